/*
 * Turns the words after a command into checked settings. ReadWords sorts them left to right into
 * options, keyed by long name, and FILEs; CodeWords::Read then picks the shared options out of
 * that map and parses their texts. What was not given stays unset, so limits() and forSet() can
 * tell a missing value from a zero when they decide whether a search runs and how far. Bad input
 * at any of these steps is thrown as UsageError, before any search limits are built.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

namespace tcoder::cli {

namespace {

constexpr double DefaultBudgetSeconds = 5;
// Also keeps the conversion in limits() in range: 1e6 seconds are 1e15 nanoseconds, well inside a
// signed 64-bit count.
constexpr double MaxBudgetSeconds = 1e6;
// Where an option's help starts, as help2man and a terminal's 80 columns like it.
constexpr std::size_t HelpColumn = 20;

// Decimal digits with at most one point: no sign, exponent, hexadecimal, "inf" or "nan".
double ParseBudget(const std::string& text) {
    const char* const end = text.data() + text.size();
    // ".5" and "5." pass, "1.5.2" has two points and "." has no digit. The test comes before
    // from_chars because that would also take a minus sign, "inf" and "nan".
    const bool decimal = text.find_first_not_of("0123456789.") == std::string::npos &&
                         std::count(text.begin(), text.end(), '.') <= 1 &&
                         text.find_first_of("0123456789") != std::string::npos;
    double v = 0;
    if (!decimal || std::from_chars(text.data(), end, v, std::chars_format::fixed).ptr != end ||
        v > MaxBudgetSeconds)
        throw UsageError{"--budget takes a number of seconds, not \"" + text + "\""};
    return v;
}

uint64_t ParseNodes(const std::string& text) {
    uint64_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [p, ec] = std::from_chars(first, last, v);
    // The empty test must stand before text[0] decides anything. "12k" leaves p short of last, and
    // a number above 2^64-1 sets ec, so neither is cut down to a smaller value. Zero passes:
    // limits() reads it as no search.
    if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || p != last)
        throw UsageError{"--nodes takes a whole number of search nodes, not \"" + text + "\""};
    return v;
}

unsigned ParseJobs(const std::string& text) {
    uint64_t v = 0;
    const char* last = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), last, v);
    // An empty text needs no test of its own: text[0] is then the terminating null, which is below
    // '0'. The upper bound of 1024 makes the cast to unsigned lossless.
    if (text[0] < '0' || text[0] > '9' || ec != std::errc() || p != last || v < 1 || v > 1024)
        throw UsageError{"--jobs takes a number of threads from 1 to 1024, not \"" + text + "\""};
    return static_cast<unsigned>(v);
}

// How the word names the option: as it is, or with "=value" after it; none when it does not.
std::optional<std::string_view> Spelling(std::string_view word, const OptionSpec& option) {
    // With "--out", the word "--out=x" matches but "--output" does not, as the character after the
    // name is neither the end nor '='. A flag takes no '=', so "--fill=1" matches nothing and ends
    // as an unknown option. The view returned is the option's own name, whose length tells
    // ReadWords where the value starts.
    for (const std::string_view name : {option.name, option.shortName})
        if (!name.empty() && word.starts_with(name) &&
            (word.size() == name.size() || (!option.value.empty() && word[name.size()] == '=')))
            return name;
    return std::nullopt;
}

} // namespace

std::optional<std::string> Words::value(std::string_view name) const {
    const auto it = given_.find(name);
    if (it == given_.end())
        return std::nullopt;
    return it->second;
}

std::optional<Words> ReadWords(std::span<const std::string> words,
                               std::span<const OptionSpec> options) {
    Words read;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // The empty test guards w[0]; an empty word counts as a FILE.
        if (optionsEnd || w.empty() || w[0] != '-' || w == "-") {
            read.files_.push_back(w);
            continue;
        }
        if (w == "--") {
            optionsEnd = true;
            continue;
        }
        // Returns at once, so words after it go unchecked, while a bad word before it has already
        // thrown. Behind an option that wants a value, "--help" is taken as that value and does
        // not get here.
        if (w == "--help" || w == "-h")
            return std::nullopt;
        const auto option = std::find_if(options.begin(), options.end(), [&w](const OptionSpec& o) {
            return Spelling(w, o).has_value();
        });
        if (option == options.end())
            throw UsageError{"unknown option " + w};
        const std::string_view spelled = *Spelling(w, *option);
        std::string value;
        if (!option->value.empty()) {
            // Either the text after '=' or the next word, which ++i consumes so that it is not
            // read again as a FILE or option. "--out=" and an option at the end of the line both
            // leave value empty and are refused.
            if (w.size() > spelled.size())
                value = w.substr(spelled.size() + 1);
            else if (i + 1 < words.size())
                value = words[++i];
            if (value.empty())
                throw UsageError{std::string(spelled) + " needs a value"};
        }
        // Stored under the long name whichever spelling was used, so "-o a --out b" leaves one
        // entry, "b". A flag is stored with an empty value, which is enough for has().
        read.given_[std::string(option->name)] = value;
    }
    return read;
}

void PrintOptions(std::span<const OptionSpec> options, std::ostream& out) {
    for (const OptionSpec& o : options) {
        std::string left = "  ";
        if (!o.shortName.empty())
            left.append(o.shortName).append(", ");
        left.append(o.name);
        if (!o.value.empty())
            left.append(" ").append(o.value);
        // "  --budget SECONDS" is 18 wide and is padded to 20. Anything longer still gets two
        // spaces, so that the help stays apart from the option, and its first help line then
        // starts further right.
        left.resize(std::max(HelpColumn, left.size() + 2), ' ');
        std::string_view help = o.help;
        for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
            out << left << help.substr(0, end) << '\n';
            left.assign(HelpColumn, ' ');
            help.remove_prefix(end + 1);
        }
        out << left << help << '\n';
    }
}

CodeWords CodeWords::Read(const Words& words) {
    CodeWords c;
    c.fill = words.has("--fill");
    if (const auto v = words.value("--codes")) {
        const CodeSet sets[] = {CodeSet::Greedy, CodeSet::Binary, CodeSet::Best};
        const auto it = std::find_if(std::begin(sets), std::end(sets),
                                     [&v](CodeSet s) { return *v == CodeSetName(s); });
        if (it == std::end(sets))
            throw UsageError{"--codes takes greedy, binary or best, not \"" + *v + "\""};
        c.set = *it;
    }
    if (const auto b = words.value("--budget"))
        c.budgetSeconds = ParseBudget(*b);
    if (const auto n = words.value("--nodes"))
        c.nodes = ParseNodes(*n);
    if (const auto j = words.value("--jobs"))
        c.jobs = ParseJobs(*j);
    return c;
}

std::optional<SearchLimits> CodeWords::limits() const {
    std::optional<double> seconds = budgetSeconds;
    // The default applies when neither limit was given: --nodes alone must not be cut short by the
    // clock, or its result would depend on the computer.
    if (!seconds && !nodes)
        seconds = DefaultBudgetSeconds;
    // A zero in either one wins over the other: "--budget 0 --nodes 100" runs no search.
    if ((seconds && *seconds == 0) || (nodes && *nodes == 0))
        return std::nullopt;
    SearchLimits l;
    if (seconds)
        l.time = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(*seconds));
    l.nodes = nodes;
    // hardware_concurrency may return 0 when the number is not known.
    l.jobs = jobs.value_or(std::max(1u, std::thread::hardware_concurrency()));
    return l;
}

CodeChoice CodeWords::forSet() const {
    // limits() is asked for the best codes alone, so "--codes greedy --budget 0" is accepted,
    // while the same budget with best throws below.
    const CodeChoice c{fill, set == CodeSet::Best ? limits() : std::nullopt};
    if (set == CodeSet::Best && !c.search)
        throw UsageError{"--codes best needs a search: --budget and --nodes above 0"};
    return c;
}

} // namespace tcoder::cli
