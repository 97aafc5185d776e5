#include "Kiss2.h"

#include <algorithm>
#include <charconv>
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

// The length of the UTF-8 sequence at s[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char min = 0x80, max = 0xBF; // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        min = b == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        max = b == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        min = b == 0xF0 ? 0x90 : 0x80;
        max = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else
        return 0;
    if (i + n > s.size() || byte(i + 1) < min || byte(i + 1) > max)
        return 0;
    for (std::size_t k = i + 2; k < i + n; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return n;
}

// The field as a message may show it, in quotes: control characters and bytes outside UTF-8
// as \xHH.
std::string Shown(std::string_view field) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < field.size();) {
        const auto b = static_cast<unsigned char>(field[i]);
        const std::size_t n = IsControl(b) ? 0 : Utf8Length(field, i);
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

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8Length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool IsUnspecified(const std::string& name) {
    return name == "*" || name == "ANY";
}

class Reader {
public:
    Kiss2Machine Run(std::istream& in) {
        std::string line;
        while (ReadLine(in, line)) {
            if (line_ == 1 && line.starts_with("\xEF\xBB\xBF"))
                line.erase(0, 3); // the byte-order mark some editors write
            if (const auto hash = line.find('#'); hash != std::string::npos)
                line.erase(hash);
            const auto fields = Fields(line);
            if (fields.empty())
                continue;
            if (fields[0][0] == '.')
                Header(fields);
            else
                Row(fields);
            if (ended_)
                break;
        }
        if (in.bad())
            throw Kiss2Error(0, "read error");
        return Finish();
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw Kiss2Error(line_, what); }

    // The next line without its end; false at the end of the input or when reading failed.
    bool ReadLine(std::istream& in, std::string& line) {
        in.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad() || (got == 0 && in.eof()))
            return false;
        ++line_;
        // Without eof, a set failbit means the buffer filled before the line ended.
        const bool tooLong = in.fail() && !in.eof();
        const std::size_t length = in.eof() || tooLong ? got : got - 1; // less the LF
        if (tooLong || length > MaxLineBytes)
            Fail("line longer than " + std::to_string(MaxLineBytes) + " bytes");
        line.assign(buffer_.data(), length);
        return true;
    }

    // The white-space separated fields, each checked to be text a message can show.
    std::vector<std::string> Fields(std::string_view line) const {
        std::vector<std::string> out;
        std::size_t i = 0;
        for (;;) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i == line.size())
                return out;
            std::size_t j = i;
            while (j < line.size() && !IsBlank(line[j]))
                ++j;
            if (out.size() == MaxFields)
                Fail("more than " + std::to_string(MaxFields) + " fields");
            const std::string_view field = line.substr(i, j - i);
            for (const char c : field)
                if (IsControl(static_cast<unsigned char>(c)))
                    Fail(Shown(field) + " holds a control character");
            if (!IsValidUtf8(field))
                Fail(Shown(field) + " is not valid UTF-8");
            out.emplace_back(field);
            i = j;
        }
    }

    int32_t HeaderNumber(const std::vector<std::string>& t) const {
        if (t.size() != 2)
            Fail(t[0] + " takes one number");
        int32_t v = 0;
        const char* first = t[1].data();
        const char* last = first + t[1].size();
        const auto [p, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || p != last || v < 0)
            Fail(t[0] + " takes a non-negative number, not \"" + t[1] + "\"");
        return v;
    }

    void Once(std::optional<int32_t>& slot, const std::vector<std::string>& t) {
        if (slot)
            Fail("second " + t[0] + " line");
        slot = HeaderNumber(t);
        headerLine_[t[0]] = line_;
    }

    void Header(const std::vector<std::string>& t) {
        const std::string& d = t[0];
        if (d == ".e" || d == ".end_kiss") {
            if (t.size() != 1)
                Fail(d + " takes nothing after it");
            ended_ = true;
            return;
        }
        if (rowsSeen_ > 0)
            Fail(d + " after the first transition row");
        if (d == ".i")
            Once(inputs_, t);
        else if (d == ".o")
            Once(outputs_, t);
        else if (d == ".p")
            Once(products_, t);
        else if (d == ".s")
            Once(states_, t);
        else if (d == ".r") {
            if (resetSeen_)
                Fail("second .r line");
            if (t.size() != 2)
                Fail(".r takes one state name");
            if (IsUnspecified(t[1]))
                Fail("the reset state cannot be \"" + t[1] + "\"");
            resetSeen_ = true;
            StateNumber(t[1]);
        } else {
            // Other tools put lines of their own in the header (.type, .ilb, ...).
            m_.notes.push_back({line_, "header line " + d + " is not KISS2; ignored"});
        }
    }

    // The state's number, numbering it when it is new.
    int32_t StateNumber(const std::string& name) {
        if (const auto it = numbers_.find(name); it != numbers_.end())
            return it->second;
        if (static_cast<int32_t>(m_.names.size()) >= MaxMachineStates)
            Fail("more than " + std::to_string(MaxMachineStates) + " states (\"" + name +
                 "\" would be state " + std::to_string(m_.names.size() + 1) + ")");
        m_.names.push_back(name);
        const auto n = static_cast<int32_t>(m_.names.size());
        numbers_.emplace(name, n);
        return n;
    }

    static bool IsCube(const std::string& s) {
        for (char c : s)
            if (c != '0' && c != '1' && c != '-')
                return false;
        return true;
    }

    void Cube(const std::string& s, int32_t width, const char* what) const {
        if (static_cast<int64_t>(s.size()) != width)
            Fail(std::string(what) + " \"" + s + "\" has " + std::to_string(s.size()) +
                 " bits, the header says " + std::to_string(width));
        if (!IsCube(s))
            Fail(std::string(what) + " \"" + s + "\" holds characters other than 0, 1 and -");
    }

    void Row(const std::vector<std::string>& t) {
        if (!inputs_ || !outputs_)
            Fail("transition row before the .i and .o header lines");
        ++rowsSeen_;
        const bool hasIn = *inputs_ > 0;
        const bool hasOut = *outputs_ > 0;
        const std::size_t want = 2 + (hasIn ? 1 : 0) + (hasOut ? 1 : 0);
        if (t.size() != want)
            Fail("a transition row needs " + std::to_string(want) + " fields, this one has " +
                 std::to_string(t.size()));
        std::size_t k = 0;
        if (hasIn)
            Cube(t[k++], *inputs_, "input");
        const std::string& present = t[k++];
        const std::string& next = t[k++];
        if (hasOut)
            Cube(t[k], *outputs_, "output");

        // Number the states present then next, whatever becomes of the row.
        const int32_t from = IsUnspecified(present) ? 0 : StateNumber(present);
        const int32_t to = IsUnspecified(next) ? 0 : StateNumber(next);
        m_.table.push_back(
            {line_, hasIn ? t[0] : std::string(), from, to, hasOut ? t.back() : std::string()});
        if (to == 0) {
            m_.notes.push_back({line_, "next state \"" + next + "\" is unspecified; row skipped"});
            return;
        }
        // A present state "*" means the row is taken from every state; it can be expanded
        // only once all states are known.
        if (from == 0)
            m_.notes.push_back(
                {line_, "present state \"" + present + "\" stands for every state of the machine"});
        events_.push_back({line_, from, to});
    }

    void AddPair(int line, int32_t from, int32_t to) {
        const auto key = std::make_pair(from, to);
        if (const auto it = pairs_.find(key); it != pairs_.end()) {
            TTransition& r = m_.rows[it->second];
            if (r.Weight == std::numeric_limits<int32_t>::max())
                throw Kiss2Error(line, "too many rows for one transition");
            ++r.Weight;
            return;
        }
        if (static_cast<int32_t>(m_.rows.size()) >= MaxRows)
            throw Kiss2Error(line,
                             "more than " + std::to_string(MaxRows) + " distinct transitions");
        pairs_.emplace(key, m_.rows.size());
        m_.rows.push_back({from, to, 1});
    }

    Kiss2Machine Finish() {
        const auto states = static_cast<int32_t>(m_.names.size());
        for (const Event& e : events_) {
            if (e.from != 0)
                AddPair(e.line, e.from, e.to);
            else
                for (int32_t s = 1; s <= states; ++s)
                    AddPair(e.line, s, e.to);
        }
        if (m_.rows.empty()) // an empty file too: its one line is empty
            throw Kiss2Error(std::max(line_, 1), "no transitions");
        const auto note = [this](const char* d, const std::optional<int32_t>& declared,
                                 std::size_t found, const char* what) {
            if (declared && static_cast<std::size_t>(*declared) != found)
                m_.notes.push_back(
                    {headerLine_[d], std::string(d) + " says " + std::to_string(*declared) + " " +
                                         what + ", the machine has " + std::to_string(found)});
        };
        m_.inputs = *inputs_;
        m_.outputs = *outputs_;
        m_.hasReset = resetSeen_;
        note(".p", products_, rowsSeen_, "rows");
        note(".s", states_, m_.names.size(), "states");
        return std::move(m_);
    }

    struct Event {
        int line;
        int32_t from; // 0: every state
        int32_t to;
    };

    std::vector<char> buffer_ = std::vector<char>(MaxLineBytes + 2); // one byte more, and NUL
    Kiss2Machine m_;
    std::vector<Event> events_;
    std::map<std::string, int32_t> numbers_;
    std::map<std::pair<int32_t, int32_t>, std::size_t> pairs_;
    std::map<std::string, int> headerLine_;
    std::optional<int32_t> inputs_, outputs_, products_, states_;
    bool resetSeen_ = false;
    bool ended_ = false;
    std::size_t rowsSeen_ = 0;
    int line_ = 0;
};

} // namespace

Kiss2Machine ParseKiss2(std::istream& in) {
    return Reader().Run(in);
}

} // namespace tcoder::cli
