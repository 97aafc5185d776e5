#include "Kiss2.h"

#include "Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace tcoder::cli {

namespace {

// Longer lines are refused rather than read into memory: no real machine comes near, and
// a file without line ends must not take memory in proportion to its size.
constexpr std::size_t MaxLineBytes = 64 * 1024;
// A row has at most four fields, a header line two.
constexpr std::size_t MaxFields = 16;

bool IsBlank(char c) {
    // CR anywhere, not only before LF: files written on other systems carry them.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The field as a message may show it, in quotes: control characters and bytes outside UTF-8
// as \xHH.
std::string Shown(std::string_view field) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < field.size();) {
        const auto b = static_cast<unsigned char>(field[i]);
        const std::size_t n = IsControl(b) ? 0 : Utf8SequenceLength(field, i);
        if (n == 0) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
            ++i;
        } else {
            out.append(field, i, n);
            i += n;
        }
    }
    return out + '"';
}

bool IsUnspecified(std::string_view name) {
    return name == "*" || name == "ANY";
}

// The input's lines, a buffer at a time, each without its LF. Runs of empty lines are
// counted in bulk: a file of nothing but line ends takes no longer than its bytes.
class Lines {
public:
    enum class Result { Line, End, TooLong };

    explicit Lines(std::istream& in) : in_(in) {}

    // number counts every line, the one returned included. End also when reading failed.
    Result Next(std::string_view& line, int64_t& number) {
        for (;;) {
            char* const data = buffer_.data();
            std::size_t p = begin_;
            while (p < end_ && data[p] == '\n') {
                ++p;
                ++number;
            }
            begin_ = p;
            if (const void* lf = std::memchr(data + p, '\n', end_ - p)) {
                const auto length =
                    static_cast<std::size_t>(static_cast<const char*>(lf) - (data + p));
                begin_ = p + length + 1;
                ++number;
                line = std::string_view(data + p, length);
                return length > MaxLineBytes ? Result::TooLong : Result::Line;
            }
            if (end_ - p > MaxLineBytes) {
                ++number;
                return Result::TooLong;
            }
            if (atEnd_) {
                if (p == end_)
                    return Result::End;
                ++number;
                line = std::string_view(data + p, end_ - p);
                begin_ = end_;
                return Result::Line;
            }
            // The unfinished line to the front, then as much more as fits.
            std::memmove(data, data + p, end_ - p);
            end_ -= p;
            begin_ = 0;
            in_.read(data + end_, static_cast<std::streamsize>(buffer_.size() - end_));
            const auto got = static_cast<std::size_t>(in_.gcount());
            end_ += got;
            atEnd_ = got == 0;
        }
    }

private:
    static constexpr std::size_t Chunk = 256 * 1024;
    std::istream& in_;
    // A whole line of the longest length, its LF, and a chunk more.
    std::vector<char> buffer_ = std::vector<char>(MaxLineBytes + 1 + Chunk);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

// The number of states a pair may name: 1..32, and 0 for "every state".
constexpr std::size_t StateSlots = MaxMachineStates + 1;
// A state number (0 for "*") as the index of its slot.
constexpr std::size_t Slot(int32_t state) {
    return static_cast<std::size_t>(state);
}

class Reader {
public:
    explicit Reader(const Kiss2Reading& reading) : reading_(reading) {}

    Kiss2Machine Run(std::istream& in) {
        Lines lines(in);
        std::string_view line;
        for (;;) {
            const Lines::Result r = lines.Next(line, line_);
            if (r == Lines::Result::End)
                break;
            if (r == Lines::Result::TooLong)
                Fail("line longer than " + std::to_string(MaxLineBytes) + " bytes");
            if (line_ == 1 && line.starts_with("\xEF\xBB\xBF"))
                line.remove_prefix(3); // the byte-order mark some editors write
            if (const auto hash = line.find('#'); hash != std::string_view::npos)
                line = line.substr(0, hash);
            Fields(line);
            if (fields_.empty())
                continue;
            if (fields_[0][0] == '.')
                Header(fields_);
            else
                Row(fields_);
            if (ended_)
                break;
        }
        if (in.bad())
            throw Kiss2Error(0, "read error");
        return Finish();
    }

private:
    using Words = std::vector<std::string_view>;

    [[noreturn]] void Fail(const std::string& what) const { throw Kiss2Error(line_, what); }

    void Note(int64_t line, std::string text) {
        Kiss2Note note{line, std::move(text)};
        if (reading_.note)
            reading_.note(note);
        else
            m_.notes.push_back(std::move(note));
    }

    // The white-space separated fields into fields_, each checked to be text a message can
    // show. They point into the line: nothing is allocated for a line.
    void Fields(std::string_view line) {
        fields_.clear();
        std::size_t i = 0;
        for (;;) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i == line.size())
                return;
            std::size_t j = i;
            while (j < line.size() && !IsBlank(line[j]))
                ++j;
            if (fields_.size() == MaxFields)
                Fail("more than " + std::to_string(MaxFields) + " fields");
            const std::string_view field = line.substr(i, j - i);
            for (const char c : field)
                if (IsControl(static_cast<unsigned char>(c)))
                    Fail(Shown(field) + " holds a control character");
            if (!IsValidUtf8(field))
                Fail(Shown(field) + " is not valid UTF-8");
            fields_.push_back(field);
            i = j;
        }
    }

    int32_t HeaderNumber(const Words& t) const {
        const std::string d(t[0]);
        if (t.size() != 2)
            Fail(d + " takes one number");
        int32_t v = 0;
        const char* first = t[1].data();
        const char* last = first + t[1].size();
        const auto [p, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || p != last || v < 0)
            Fail(d + " takes a non-negative number, not \"" + std::string(t[1]) + "\"");
        return v;
    }

    void Once(std::optional<int32_t>& slot, int64_t& where, const Words& t) {
        if (slot)
            Fail("second " + std::string(t[0]) + " line");
        slot = HeaderNumber(t);
        where = line_;
    }

    void Header(const Words& t) {
        const std::string d(t[0]);
        if (d == ".e" || d == ".end_kiss") {
            if (t.size() != 1)
                Fail(d + " takes nothing after it");
            ended_ = true;
            return;
        }
        if (rowsSeen_ > 0)
            Fail(d + " after the first transition row");
        if (d == ".i")
            Once(inputs_, inputsLine_, t);
        else if (d == ".o")
            Once(outputs_, outputsLine_, t);
        else if (d == ".p")
            Once(products_, productsLine_, t);
        else if (d == ".s")
            Once(states_, statesLine_, t);
        else if (d == ".r") {
            if (resetSeen_)
                Fail("second .r line");
            if (t.size() != 2)
                Fail(".r takes one state name");
            if (IsUnspecified(t[1]))
                Fail("the reset state cannot be \"" + std::string(t[1]) + "\"");
            resetSeen_ = true;
            StateNumber(t[1]);
        } else {
            // Other tools put lines of their own in the header (.type, .ilb, ...).
            Note(line_, "header line " + d + " is not KISS2; ignored");
        }
    }

    // The state's number, numbering it when it is new.
    int32_t StateNumber(std::string_view name) {
        if (const auto it = numbers_.find(name); it != numbers_.end())
            return it->second;
        if (static_cast<int32_t>(m_.names.size()) >= MaxMachineStates)
            Fail("more than " + std::to_string(MaxMachineStates) + " states (\"" +
                 std::string(name) + "\" would be state " + std::to_string(m_.names.size() + 1) +
                 ")");
        m_.names.emplace_back(name);
        const auto n = static_cast<int32_t>(m_.names.size());
        numbers_.emplace(std::string(name), n);
        return n;
    }

    static bool IsCube(std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return c == '0' || c == '1' || c == '-'; });
    }

    void Cube(std::string_view s, int32_t width, const char* what) const {
        if (static_cast<int64_t>(s.size()) != width)
            Fail(std::string(what) + " \"" + std::string(s) + "\" has " + std::to_string(s.size()) +
                 " bits, the header says " + std::to_string(width));
        if (!IsCube(s))
            Fail(std::string(what) + " \"" + std::string(s) +
                 "\" holds characters other than 0, 1 and -");
    }

    void Keep(Kiss2Row row) {
        keptBytes_ += row.input.size() + row.output.size();
        if (m_.table.size() == MaxKeptRows)
            Fail("more than " + std::to_string(MaxKeptRows) + " transition rows to write out");
        if (keptBytes_ > MaxKeptCubeBytes)
            Fail("more than " + std::to_string(MaxKeptCubeBytes >> 20) +
                 " MiB of transition rows to write out");
        m_.table.push_back(std::move(row));
    }

    void Row(const Words& t) {
        if (!inputs_ || !outputs_)
            Fail("transition row before the .i and .o header lines");
        ++rowsSeen_;
        const bool hasIn = *inputs_ > 0;
        const bool hasOut = *outputs_ > 0;
        const std::size_t want = 2u + (hasIn ? 1u : 0u) + (hasOut ? 1u : 0u);
        if (t.size() != want)
            Fail("a transition row needs " + std::to_string(want) + " fields, this one has " +
                 std::to_string(t.size()));
        std::size_t k = 0;
        if (hasIn)
            Cube(t[k++], *inputs_, "input");
        const std::string_view present = t[k++];
        const std::string_view next = t[k++];
        if (hasOut)
            Cube(t[k], *outputs_, "output");

        // Number the states present then next, whatever becomes of the row.
        const int32_t from = IsUnspecified(present) ? 0 : StateNumber(present);
        const int32_t to = IsUnspecified(next) ? 0 : StateNumber(next);
        if (reading_.keepTable)
            Keep({line_, hasIn ? std::string(t[0]) : std::string(), from, to,
                  hasOut ? std::string(t.back()) : std::string()});
        if (to == 0) {
            Note(line_, "next state \"" + std::string(next) + "\" is unspecified; row skipped");
            return;
        }
        // A present state "*" means the row is taken from every state; it can be expanded
        // only once all states are known.
        if (from == 0)
            Note(line_, "present state \"" + std::string(present) +
                            "\" stands for every state of the machine");
        Count(from, to);
    }

    // A row's pair, counted. Its table row is made where the pair first appears, which is
    // where a "*" row for its next state first appears if that came earlier: so only the
    // first appearances are kept, and memory does not grow with the file.
    void Count(int32_t from, int32_t to) {
        const std::size_t f = Slot(from), n = Slot(to);
        if (!appeared_[f][n] && !appeared_[0][n]) {
            appeared_[f][n] = true;
            firsts_.push_back({line_, from, to});
        }
        // A pair's weight is its own rows plus the "*" rows to its next state.
        int64_t heaviest = 0;
        if (from == 0) {
            ++everyState_[n];
            heaviest = heaviestOwn_[n] + everyState_[n];
        } else {
            heaviest = ++own_[f][n] + everyState_[n];
            heaviestOwn_[n] = std::max(heaviestOwn_[n], own_[f][n]);
        }
        if (heaviest > std::numeric_limits<int32_t>::max() && !tooHeavyLine_)
            tooHeavyLine_ = line_;
    }

    // The pair's table row, made when it is new; the line it first appears at if that makes
    // more rows than a table holds.
    std::optional<int64_t> AddPair(int64_t line, int32_t from, int32_t to) {
        const std::size_t f = Slot(from), n = Slot(to);
        if (made_[f][n])
            return std::nullopt;
        if (static_cast<int32_t>(m_.rows.size()) >= MaxRows)
            return line;
        made_[f][n] = true;
        m_.rows.push_back({from, to,
                           static_cast<int32_t>(std::min<int64_t>(
                               own_[f][n] + everyState_[n], std::numeric_limits<int32_t>::max()))});
        return std::nullopt;
    }

    Kiss2Machine Finish() {
        const auto states = static_cast<int32_t>(m_.names.size());
        std::optional<int64_t> tooManyLine;
        for (const Appearance& a : firsts_) {
            for (int32_t s = a.from == 0 ? 1 : a.from; s <= (a.from == 0 ? states : a.from); ++s)
                if (!tooManyLine)
                    tooManyLine = AddPair(a.line, s, a.to);
            if (tooManyLine)
                break;
        }
        // The first of the two faults in the file's order.
        if (tooHeavyLine_ && (!tooManyLine || *tooHeavyLine_ < *tooManyLine))
            throw Kiss2Error(*tooHeavyLine_, "too many rows for one transition");
        if (tooManyLine)
            throw Kiss2Error(*tooManyLine,
                             "more than " + std::to_string(MaxRows) + " distinct transitions");
        if (m_.rows.empty()) // an empty file too: its one line is empty
            throw Kiss2Error(std::max<int64_t>(line_, 1), "no transitions");
        const auto note = [this](const char* d, const std::optional<int32_t>& declared,
                                 int64_t where, std::size_t found, const char* what) {
            if (declared && static_cast<std::size_t>(*declared) != found)
                Note(where, std::string(d) + " says " + std::to_string(*declared) + " " + what +
                                ", the machine has " + std::to_string(found));
        };
        m_.inputs = *inputs_;
        m_.outputs = *outputs_;
        m_.hasReset = resetSeen_;
        note(".p", products_, productsLine_, rowsSeen_, "rows");
        note(".s", states_, statesLine_, m_.names.size(), "states");
        return std::move(m_);
    }

    struct Appearance {
        int64_t line;
        int32_t from; // 0: every state
        int32_t to;
    };
    template <typename T> using PairTable = std::array<std::array<T, StateSlots>, StateSlots>;

    const Kiss2Reading& reading_;
    Kiss2Machine m_;
    Words fields_;
    std::vector<Appearance> firsts_; // at most one per pair: bounded by the machine
    PairTable<bool> appeared_{};     // [from][to], from 0: a "*" row
    PairTable<bool> made_{};
    PairTable<int64_t> own_{};                      // rows of the pair itself
    std::array<int64_t, StateSlots> everyState_{};  // "*" rows to each next state
    std::array<int64_t, StateSlots> heaviestOwn_{}; // the most own rows of a pair to it
    std::optional<int64_t> tooHeavyLine_;
    std::map<std::string, int32_t, std::less<>> numbers_;
    std::optional<int32_t> inputs_, outputs_, products_, states_;
    int64_t inputsLine_ = 0, outputsLine_ = 0, productsLine_ = 0, statesLine_ = 0;
    bool resetSeen_ = false;
    bool ended_ = false;
    std::size_t rowsSeen_ = 0;
    std::size_t keptBytes_ = 0;
    int64_t line_ = 0;
};

} // namespace

Kiss2Machine ParseKiss2(std::istream& in, const Kiss2Reading& reading) {
    return Reader(reading).Run(in);
}

void Kiss2NoteWriter::operator()(const Kiss2Note& note) {
    buffer_ += file_;
    buffer_ += ':';
    buffer_ += std::to_string(note.line);
    buffer_ += ": note: ";
    buffer_ += note.text;
    buffer_ += '\n';
    if (buffer_.size() >= 64 * 1024)
        flush();
}

void Kiss2NoteWriter::flush() {
    if (buffer_.empty())
        return;
    err_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

} // namespace tcoder::cli
