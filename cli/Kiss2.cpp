#include "Kiss2.h"

#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace tcoder::cli {

namespace {

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\v' || line[i] == '\f'))
            ++i;
        std::size_t j = i;
        while (j < n && line[j] != ' ' && line[j] != '\t' && line[j] != '\v' && line[j] != '\f')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool IsUnspecified(const std::string& name) {
    return name == "*" || name == "ANY";
}

class Reader {
public:
    Kiss2Machine Run(std::istream& in) {
        std::string raw;
        while (std::getline(in, raw)) {
            ++line_;
            if (ended_)
                continue;
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            if (const auto hash = raw.find('#'); hash != std::string::npos)
                raw.erase(hash);
            const auto tokens = Tokens(raw);
            if (tokens.empty())
                continue;
            if (tokens[0][0] == '.')
                Header(tokens);
            else
                Row(tokens);
        }
        if (in.bad())
            throw Kiss2Error(0, "read error");
        return Finish();
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw Kiss2Error(line_, what); }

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
        if (m_.rows.empty())
            throw Kiss2Error(line_, "no transitions");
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
