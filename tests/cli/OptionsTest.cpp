// Reading a command's words against its options, and the search limits the code options give.
#include "Options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace tcoder::cli {
namespace {

// The words accepted and refused in the ReadWords tests depend on this table. A --fast option
// added here, for instance, would turn an expected refusal into a pass of parsing and fail
// RefusesWhatNoOptionIs.
const OptionSpec Specs[] = {{"--out", "-o", "PATH", "the file"},
                            {"--json", "", "", "as JSON"},
                            {"--budget", "", "SECONDS", "time"}};

// One command line and what reading it must give. The out field is a pointer so that a row can
// tell an option left out from one given a value.
struct WordsCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> files;
    bool json;
    const char* out; // nullptr: not given
};

TEST(ReadWords, TakesOptionsTheirValuesAndFiles) {
    const WordsCase cases[] = {
        {"files around a flag", {"a", "--json", "b"}, {"a", "b"}, true, nullptr},
        {"a value after its option", {"--out", "x", "f"}, {"f"}, false, "x"},
        {"the short name", {"-o", "x"}, {}, false, "x"},
        {"the short name with =", {"-o=x"}, {}, false, "x"},
        {"= in the value", {"--out=x=y"}, {}, false, "x=y"},
        {"a value that looks like an option", {"--out", "--json"}, {}, false, "--json"},
        {"the last value counts", {"--out", "a", "--out=b"}, {}, false, "b"},
        {"after -- every word is a file",
         {"--", "--json", "--help"},
         {"--json", "--help"},
         false,
         nullptr},
        {"- and the empty word are files", {"-", ""}, {"-", ""}, false, nullptr},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = ReadWords(c.words, Specs);
        // ReadWords gives an empty result when help is asked for, so this must hold before w is
        // dereferenced. A failure here leaves the whole test, and later rows do not run.
        ASSERT_TRUE(w);
        EXPECT_EQ(w->files(), c.files);
        EXPECT_EQ(w->has("--json"), c.json);
        EXPECT_EQ(w->has("--out"), c.out != nullptr);
        // The null check has to come first, because a std::string cannot be built from a null
        // pointer. Both arms end up as an optional, so "not given" compares equal to nullopt.
        EXPECT_EQ(w->value("--out"), c.out ? std::optional<std::string>(c.out) : std::nullopt);
    }
}

TEST(ReadWords, RefusesWhatNoOptionIs) {
    // The message repeats the spelling that was typed: "-o=" is reported as -o, not as --out.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--fast"}, "unknown option --fast"},
        {{"--outer"}, "unknown option --outer"},       // an option's name is whole
        {{"--json=yes"}, "unknown option --json=yes"}, // a flag takes no value
        {{"a", "--out"}, "--out needs a value"},
        {{"--out", ""}, "--out needs a value"},
        {{"-o="}, "-o needs a value"},
    };
    for (const auto& [words, says] : cases) {
        try {
            ReadWords(words, Specs);
            // ADD_FAILURE records the miss and lets the loop go on to the other rows, where FAIL
            // would return from the test.
            ADD_FAILURE() << "accepted: " << says;
        } catch (const UsageError& e) {
            EXPECT_EQ(e.text, says);
        }
    }
}

// The lines help2man makes the manual page from: each option's help in a column of its own, a
// name too long for it followed by two spaces, further lines of the help under the first.
TEST(PrintOptions, LaysTheHelpOutInItsColumn) {
    // The help column starts after 20 characters. "  -o, --out PATH" takes 16, so four spaces
    // follow; "  --a-very-long-name VALUE" takes 26, already past the column, so its help comes
    // after two spaces, at 28.
    const OptionSpec specs[] = {{"--out", "-o", "PATH", "the file"},
                                {"--json", "", "", "first line\nsecond line\nthird"},
                                {"--a-very-long-name", "", "VALUE", "help"}};
    std::ostringstream out;
    PrintOptions(specs, out);
    EXPECT_EQ(out.str(), "  -o, --out PATH    the file\n"
                         "  --json            first line\n"
                         "                    second line\n"
                         "                    third\n"
                         "  --a-very-long-name VALUE  help\n");
}

// Help is an empty result, not an exception. In the last line --help directly follows --out and is
// taken as its value, so the words are read as usual.
TEST(ReadWords, HelpWhereAnOptionCanStand) {
    EXPECT_FALSE(ReadWords(std::vector<std::string>{"a", "--help"}, Specs));
    EXPECT_FALSE(ReadWords(std::vector<std::string>{"-h"}, Specs));
    EXPECT_TRUE(ReadWords(std::vector<std::string>{"--out", "--help"}, Specs));
}

const OptionSpec CodeSpecs[] = {BudgetOption, NodesOption, JobsOption, CodesOption,
                                FillCodesOption};

// The result of ReadWords is dereferenced unchecked, so the words given here must not ask for
// help.
CodeWords Codes(const std::vector<std::string>& words) {
    return CodeWords::Read(*ReadWords(words, CodeSpecs));
}

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(CodeWords, GiveTheSearchItsLimits) {
    // When search is false, limits() must be empty and the time and nodes of the row are not
    // compared.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        bool search;
        std::optional<std::chrono::nanoseconds> time;
        std::optional<uint64_t> nodes;
    };
    // The five seconds apply only when neither limit is given. A zero in either option turns the
    // search off, even beside a positive value in the other: budget 0 with 5 nodes gives no
    // limits.
    const Case cases[] = {
        {"five seconds unless told", {}, true, seconds(5), std::nullopt},
        {"a node limit alone has no time limit", {"--nodes", "9"}, true, std::nullopt, 9},
        {"both", {"--budget", "0.5", "--nodes", "90"}, true, milliseconds(500), 90},
        {"the longest budget", {"--budget", "1000000"}, true, seconds(1000000), std::nullopt},
        {"no time: no search", {"--budget", "0", "--nodes", "5"}, false, {}, {}},
        {"no nodes: no search", {"--nodes", "0"}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = Codes(c.words).limits();
        ASSERT_EQ(l.has_value(), c.search);
        if (!l)
            continue;
        EXPECT_EQ(l->time, c.time);
        EXPECT_EQ(l->nodes, c.nodes);
        // No row gives --jobs, so only the lower bound of the default is checked.
        EXPECT_GE(l->jobs, 1u);
    }
    EXPECT_EQ(Codes({"--jobs", "1024"}).limits()->jobs, 1024u);
    EXPECT_EQ(Codes({"--jobs", "9"}).limits()->jobs, 9u);
    // A leading zero is a digit like the others.
    EXPECT_EQ(Codes({"--jobs", "08"}).limits()->jobs, 8u);
    // Read as octal, 007 would still be 7; it is the 08 above that shows the digits are decimal,
    // since 8 is no octal digit.
    EXPECT_EQ(Codes({"--nodes", "007"}).limits()->nodes, 7u);
}

// Several rows sit just outside a bound: 1025 threads where 1024 is accepted, and
// 18446744073709551616, which is 2^64, one more than a uint64_t holds. Zero threads is an error,
// unlike zero nodes, which means no search.
TEST(CodeWords, RefuseValuesOutsideTheirRange) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--budget", "1000000.5"}, "--budget takes a number of seconds, not \"1000000.5\""},
        {{"--nodes", "-1"}, "--nodes takes a whole number of search nodes, not \"-1\""},
        {{"--nodes", "18446744073709551616"},
         "--nodes takes a whole number of search nodes, not \"18446744073709551616\""},
        {{"--jobs", "0"}, "--jobs takes a number of threads from 1 to 1024, not \"0\""},
        {{"--jobs", "1025"}, "--jobs takes a number of threads from 1 to 1024, not \"1025\""},
        {{"--jobs", "+2"}, "--jobs takes a number of threads from 1 to 1024, not \"+2\""},
        {{"--codes", "fast"}, "--codes takes greedy, binary or best, not \"fast\""},
    };
    for (const auto& [words, says] : cases) {
        try {
            // Neither limits() nor forSet() is called, so the refusal has to come while the words
            // are read.
            Codes(words);
            ADD_FAILURE() << "accepted: " << says;
        } catch (const UsageError& e) {
            EXPECT_EQ(e.text, says);
        }
    }
}

// A budget given with binary codes is accepted but starts no search. With best, the same
// five-second default as in limits() applies.
TEST(CodeWords, SearchOnlyForTheBestCodes) {
    EXPECT_FALSE(Codes({}).forSet().search);
    EXPECT_FALSE(Codes({"--codes", "binary", "--budget", "3"}).forSet().search);
    const CodeChoice best = Codes({"--codes", "best", "--fill"}).forSet();
    ASSERT_TRUE(best.search);
    EXPECT_EQ(best.search->time, seconds(5));
    EXPECT_TRUE(best.fill);
    // Zero nodes alone only leaves limits() empty; together with best it is a usage error, because
    // that choice cannot do without a search.
    try {
        Codes({"--codes", "best", "--nodes", "0"}).forSet();
        ADD_FAILURE() << "a best set without a search";
    } catch (const UsageError& e) {
        EXPECT_EQ(e.text, "--codes best needs a search: --budget and --nodes above 0");
    }
}

} // namespace
} // namespace tcoder::cli
