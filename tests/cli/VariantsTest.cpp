/*
 * Runs the tool's variants command with given options and checks the folder it fills: a summary
 * plus a table and an answer key per variant. A shared helper makes the run and returns the sorted
 * file names, while the tests read the files back themselves. One test compares bytes between
 * runs, one decodes each table and holds it against what explain and encode say of it, and one
 * checks that refused requests leave no folder behind.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace tcoder::cli::test {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Takes args by value, so the caller's list stays as it was and can be run again. The sub folder
// keeps several runs apart inside one TempFolder.
std::vector<std::string> Variants(const TempFolder& dir, const std::string& sub,
                                  std::vector<std::string> args) {
    args.insert(args.begin(), "variants");
    args.push_back("--out-dir");
    args.push_back(dir.path(sub));
    const ToolRun r = RunTool(args);
    // EXPECT rather than ASSERT, since a fatal assertion returns void and cannot stand in a
    // function with a result.
    EXPECT_EQ(r.status, ExitCoded) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(PathOf(dir.path(sub))))
        names.push_back(NameOf(e.path().filename()));
    // A directory iterator promises no order, so the names are sorted before anyone compares them.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Variants, TheSameSeedGivesTheSameFilesEverywhere) {
    TempFolder dir;
    const std::vector<std::string> args{"--states", "6", "--rows", "8",
                                        "--count",  "3", "--seed", "1"};
    const auto names = Variants(dir, "a", args);
    EXPECT_EQ(names, (std::vector<std::string>{"summary.txt", "variant-01.prs", "variant-01.txt",
                                               "variant-02.prs", "variant-02.txt", "variant-03.prs",
                                               "variant-03.txt"}));
    // Same options, second folder: the names from the first run drive the comparison, so a
    // difference is reported with its file.
    Variants(dir, "b", args);
    for (const std::string& name : names)
        EXPECT_EQ(FileBytes(dir.path("a/" + name)), FileBytes(dir.path("b/" + name))) << name;
    // The generator and every draw from it are the tool's own: these rows on every system.
    EXPECT_EQ(FileBytes(dir.path("a/variant-01.prs")), TableBytes(8, 6,
                                                                  {{1, 4, 8},
                                                                   {2, 1, 9},
                                                                   {2, 4, 4},
                                                                   {3, 5, 3},
                                                                   {3, 6, 6},
                                                                   {4, 5, 8},
                                                                   {4, 6, 2},
                                                                   {5, 2, 1}}));
    Variants(dir, "c", {"--states", "6", "--rows", "8", "--count", "3", "--seed", "2"});
    EXPECT_NE(FileBytes(dir.path("a/variant-01.prs")), FileBytes(dir.path("c/variant-01.prs")));
}

// Each variant is a table the program codes fully, with the edge order it promises; its answer
// key is encode's result file and the summary says what explain says.
TEST(Variants, AreDistinctCodedTablesWithTheirAnswerKeys) {
    // The numbers repeat what args asks for, so the checks need not parse options. Without
    // --weights the expected range is 1 to 9.
    struct Case {
        std::vector<std::string> args;
        int states, rows, count, minWeight, maxWeight;
        bool edgeTies;
        int maxOrderChoices; // -1: any
    };
    const Case cases[] = {
        {{"--states", "8", "--rows", "12", "--count", "12", "--seed", "5"},
         8,
         12,
         12,
         1,
         9,
         false,
         -1},
        {{"--states", "4", "--rows", "3", "--count", "5", "--seed", "9", "--weights", "2..4"},
         4,
         3,
         5,
         2,
         4,
         false,
         -1},
        {{"--states", "6", "--rows", "9", "--count", "6", "--seed", "3", "--max-order-choices",
          "1"},
         6,
         9,
         6,
         1,
         9,
         false,
         1},
        {{"--states", "12", "--rows", "20", "--count", "4", "--seed", "1", "--weights=1..3",
          "--allow-edge-ties"},
         12,
         20,
         4,
         1,
         3,
         true,
         -1},
        {{"--states", "20", "--rows", "30", "--count", "2", "--seed", "11"},
         20,
         30,
         2,
         1,
         9,
         false,
         -1},
    };
    for (const Case& c : cases) {
        // Relies on each case listing --states first and --seed fourth, which puts their values at
        // indexes 1 and 7.
        SCOPED_TRACE(c.args[1] + " states, seed " + c.args[7]);
        TempFolder dir;
        Variants(dir, "v", c.args);
        std::set<QByteArray> tables;
        std::string summary = FileBytes(dir.path("v/summary.txt")).toStdString();
        // Gathered over all variants of the case: without --allow-edge-ties it must stay false
        // throughout, with it a single tie in any variant is enough.
        bool someTie = false;
        for (int k = 1; k <= c.count; ++k) {
            const std::string name =
                dir.path("v/variant-" + std::string(k < 10 ? "0" : "") + std::to_string(k));
            const QByteArray table = FileBytes(name + ".prs");
            EXPECT_TRUE(tables.insert(table).second) << "variant " << k << " made twice";
            // Fatal, because the lambda below reads raw memory at offsets computed from the row
            // count. Twelve rows make 8 + 144 = 152 bytes.
            ASSERT_EQ(table.size(), 8 + 12 * c.rows);

            const Json x = RunTool({"explain", "--json", name + ".prs"}).json().at(0);
            EXPECT_EQ(x["status"], "coded");
            ASSERT_EQ(x["states"].size(), static_cast<std::size_t>(c.states));
            std::set<std::pair<int, int>> pairs;
            for (int i = 0; i < c.rows; ++i) {
                // Fields 0 and 1 are the row's two states, field 2 its weight, each four bytes,
                // lowest first. Row i = 1, field 2 starts at 8 + 12 + 8 = 28; bytes 4 1 0 0 there
                // would read as 260. Unsigned char keeps bytes above 127 from turning negative.
                const auto at = [&](int field) {
                    const auto* p = reinterpret_cast<const unsigned char*>(table.constData()) + 8 +
                                    12 * i + 4 * field;
                    return static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
                };
                EXPECT_NE(at(0), at(1)) << "row " << i + 1 << " is a self-loop";
                EXPECT_GE(at(2), c.minWeight);
                EXPECT_LE(at(2), c.maxWeight);
                // The pairs are ordered, so 1 to 2 and 2 to 1 count as different rows.
                pairs.insert({at(0), at(1)});
            }
            EXPECT_EQ(pairs.size(), static_cast<std::size_t>(c.rows)) << "a pair twice";
            int orderChoices = 0;
            for (const Json& s : x["steps"])
                orderChoices += s["decided_by_order"] ? 1 : 0;
            if (c.maxOrderChoices >= 0) {
                EXPECT_LE(orderChoices, c.maxOrderChoices);
            }
            for (const Json& o : x["order"])
                someTie = someTie || !o["tie_with"].is_null();
            if (!c.edgeTies) {
                EXPECT_FALSE(someTie) << "equally heavy edges compete in variant " << k;
            }

            // The answer key is the result file encode writes.
            const std::string key = dir.path("v/key.txt");
            // The key file is overwritten for each variant; stopping on a failed encode avoids
            // comparing with the previous variant's key.
            ASSERT_EQ(RunTool({"encode", name + ".prs", "--out", key}).status, ExitCoded);
            EXPECT_EQ(FileBytes(name + ".txt"), FileBytes(key));

            // Pieces appended one by one: "x" + std::to_string(…) makes GCC 12 -O3 warn of a
            // false overlap.
            std::string codes;
            // Builds the text the summary row must end with, in the form 1=00 2=01.
            for (const Json& s : x["states"]) {
                if (!codes.empty())
                    codes += ' ';
                codes += std::to_string(s["number"].get<int>());
                codes += '=';
                codes += s["code"].get<std::string>();
            }
            std::string number = std::to_string(k);
            // Pads to two digits as in the file names: 7 becomes 07, 12 stays. The min keeps the
            // unsigned subtraction from wrapping for longer numbers.
            number.insert(0, 2 - std::min<std::size_t>(2, number.size()), '0');
            // The newline in front ties the number to the start of a line, so the same digits
            // further along a row do not match.
            const std::size_t line = summary.find('\n' + number + ' ');
            ASSERT_NE(line, std::string::npos) << "variant " << number << " in the summary";
            // The added leading space lets the searches below ask for a space on both sides of a
            // value, so 1 is not found inside 12.
            const std::string row =
                ' ' + summary.substr(line + 1, summary.find('\n', line + 1) - line - 1);
            const std::string quality = x["quality"]["text"];
            EXPECT_NE(row.find(' ' + quality + ' '), std::string::npos) << row;
            EXPECT_NE(row.find(' ' + std::to_string(orderChoices) + ' '), std::string::npos) << row;
            EXPECT_TRUE(row.ends_with(codes)) << row;
        }
        // Checked only after the loop, as no single variant has to contain a tie.
        if (c.edgeTies) {
            EXPECT_TRUE(someTie) << "with ties allowed, three weights among 20 rows compete";
        }
    }
}

TEST(Variants, RefusesWhatCannotBeMadeAndWritesNothing) {
    // Among the limits: four states with three rows are made above, five are refused; three states
    // have only 3 x 2 = 6 ordered pairs without self-loops, too few for seven rows. Weights may
    // neither run backwards nor reach 33, and the seed must be given and not negative.
    const std::vector<std::vector<std::string>> requests{
        {"--states", "33", "--rows", "40", "--count", "2", "--seed", "1"},
        {"--states", "5", "--rows", "3", "--count", "2", "--seed", "1"},
        {"--states", "3", "--rows", "7", "--count", "2", "--seed", "1"},
        {"--states", "4", "--rows", "3", "--count", "0", "--seed", "1"},
        {"--states", "4", "--rows", "3", "--count", "2", "--seed", "1", "--weights", "5..2"},
        {"--states", "4", "--rows", "3", "--count", "2", "--seed", "1", "--weights", "1..33"},
        {"--states", "4", "--rows", "3", "--count", "2", "--seed", "-1"},
        {"--states", "4", "--rows", "3", "--count", "2"},
        // Two states and one row make 2 directions x 9 weights, and no more.
        {"--states", "2", "--rows", "1", "--count", "19", "--seed", "1"},
        // Three bits leave the third state two free codes that cost the same.
        {"--states", "6", "--rows", "8", "--count", "1", "--seed", "1", "--max-order-choices", "0"},
    };
    // A copy, since the command and folder are added to it. With the command in front, args[2] and
    // args[4] are the states and rows.
    for (std::vector<std::string> args : requests) {
        TempFolder dir;
        args.insert(args.begin(), "variants");
        args.insert(args.end(), {"--out-dir", dir.path("v")});
        const ToolRun r = RunTool(args);
        EXPECT_EQ(r.status, ExitUsage) << args[2] << " " << args[4];
        EXPECT_NE(r.err.find("tcoder-cli: "), std::string::npos);
        // The folder is new for each request, so if v exists, this run created it.
        EXPECT_FALSE(fs::exists(PathOf(dir.path("v"))));
    }
}

} // namespace
} // namespace tcoder::cli::test
