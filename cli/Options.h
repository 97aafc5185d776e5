// The command line: the words after a command read against the options it takes, the help
// text those options make, and the option values several commands share. File names stay the
// bytes the shell gave (no conversion to text and back), so that a name in any encoding
// reaches its own file.
#pragma once

#include "Coding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tcoder::cli {

// Bad usage: the text says what is wrong.
struct UsageError {
    std::string text;
};

// One option a command takes, and its line in the command's help. An option whose values each
// want lines of their own has a row for each, its value named by the value itself.
struct OptionSpec {
    std::string_view name;      // "--out"
    std::string_view shortName; // "-o", or empty
    std::string_view value;     // what its value is called ("PATH"); empty: the option is a flag
    std::string_view help;      // a '\n' starts a further line, indented under the first
};

// A command's words, read: the options given (the last value of each) and the FILEs.
class Words {
public:
    bool has(std::string_view name) const { return given_.contains(std::string(name)); }
    // The value of an option that takes one; none when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    const std::vector<std::string>& files() const { return files_; }

private:
    friend std::optional<Words> ReadWords(std::span<const std::string>,
                                          std::span<const OptionSpec>);
    std::map<std::string, std::string, std::less<>> given_;
    std::vector<std::string> files_;
};

// The words after a command. An option takes its value as "--name value" or "--name=value",
// whatever the value looks like; after "--" every word is a FILE, and "-" always is one.
// None when -h or --help stands where an option can. Throws UsageError.
std::optional<Words> ReadWords(std::span<const std::string> words,
                               std::span<const OptionSpec> options);

// The options as help2man reads them: indented, each with its help in a column of its own.
void PrintOptions(std::span<const OptionSpec> options, std::ostream& out);

// --fill, --budget and --nodes, and for export and draw --codes: the codes a command works on.
struct CodeWords {
    CodeSet set = CodeSet::Greedy;
    bool fill = false;
    std::optional<double> budgetSeconds;
    std::optional<uint64_t> nodes;
    std::optional<unsigned> jobs;

    static CodeWords Read(const Words& words);
    // The search's limits; none: run no search.
    std::optional<SearchLimits> limits() const;
    // For export and draw: a search only for the best codes, and there it must run.
    CodeChoice forSet() const;
};

// The rows of the options that several commands take.
inline constexpr OptionSpec BudgetOption{
    "--budget", "", "SECONDS",
    "time the exact search may take for each FILE (default 5; 0: no search)"};
inline constexpr OptionSpec NodesOption{
    "--nodes", "", "N",
    "stop the search after N nodes: the same result on every computer\n"
    "(with --budget too, whichever comes first; 0: no search)"};
inline constexpr OptionSpec JobsOption{
    "--jobs", "", "N",
    "threads for the search (default: one per core); the same result for\n"
    "any number of them"};
inline constexpr OptionSpec CodesOption{
    "--codes", "", "SET",
    "greedy (default; the codes encode gives), binary (state n gets n-1)\n"
    "or best (the exact search's, limited by --budget and --nodes)"};
inline constexpr OptionSpec FillCodesOption{
    "--fill", "", "",
    "give uncoded states codes first, as encode --compare --fill does;\n"
    "without it a state left uncoded stops kiss2, pla, blif and verilog\n"
    "(exit 3, nothing written)"};

} // namespace tcoder::cli
