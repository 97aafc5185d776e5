/*
 * Tests the command-line tool from its arguments to its exit status, output streams and files.
 * RunTool serves most tests; RunProgram and QProcess start the real program where its standard
 * streams, limits, memory or locale matter. The groups cover encode with its JSON and file
 * outputs, the compared search, import, usage errors and help, then special files, failing outputs
 * and outputs that would land on an input. Each test works in a temporary folder of its own, and
 * many compare the folder's names afterwards to show that no stray file was left.
 */
#include "CliTestSupport.h"
#include "CodedMachine.h"
#include "MessageSink.h"
#include "NativeFile.h"
#include "NonRegularFiles.h"
#include "Options.h"
#include "SkipReasons.h"
#include "Windows1251.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tcoder::cli::test {
namespace {

using Json = nlohmann::json;
using tcoder::test::SpecialFile;
using tcoder::test::SpecialFileFor;
using tcoder::test::WrittenInto;
namespace fs = std::filesystem;

// Taken from FailureText rather than spelled out, so that the tests on special files and failing
// outputs follow its wording.
const std::string CreateText = FailureText(FileFailure::CannotCreate).toStdString();
const std::string WriteText = FailureText(FileFailure::CannotWrite).toStdString();
const std::string OpenText = FailureText(FileFailure::CannotOpen).toStdString();

// A path 1-2-3-4 with weights 5, 3 and 1. The program's codes 01 00 10 11 put every edge one bit
// apart.
const std::vector<TTransition> PathRows{{1, 2, 5}, {2, 3, 3}, {3, 4, 1}};
// What encode prints for PathRows: UTF-8 with plain line feeds and a comma in the quality. The
// result file holds the same text in Windows-1251 with CRLF.
const std::string PathText = "Результирующая таблица для T-триггера\n"
                             "Качество кодирования: 1,1111\n"
                             "Состояние 1: 01\n"
                             "Состояние 2: 00\n"
                             "Состояние 3: 10\n"
                             "Состояние 4: 11\n"
                             "\n\n";

// In JSON the encoding-error window's notice comes on one line.
const std::string UncodedMessage =
    "Произошла ошибка кодирования и одно (или несколько) состояний не были закодированы. "
    "Проверьте правильность входных данных. Если данные верны то сохраните результаты "
    "работы программы для последующего анализа.";

// States are numbered as they first appear: idle 1, busy 2, done 3. The second row is a loop from
// idle to itself, which import must keep as a row.
const std::string SmallMachine = ".i 1\n.o 1\n.s 3\n"
                                 "0 idle busy 1\n"
                                 "1 idle idle 0\n"
                                 "0 busy done 1\n"
                                 "1 done idle 0\n";

TEST(Encode, PrintsWhatTheResultFileHolds) {
    TempFolder dir;
    const auto f = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const ToolRun r = RunTool({"encode", f});
    EXPECT_EQ(r.status, ExitCoded);
    EXPECT_EQ(r.out, PathText);
    EXPECT_EQ(r.err, "");
    // The second argument is the decimal separator, which changes the figure in the text from
    // 1,1111 to 1.1111.
    EXPECT_NE(RunTool({"encode", f}, ".").out.find(": 1.1111\n"), std::string::npos);
}

TEST(Encode, JsonHoldsTheFirstRunFigures) {
    TempFolder dir;
    const auto f = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const ToolRun r = RunTool({"encode", "--json", f});
    // The output is an array with one object per file, even for a single file.
    ASSERT_EQ(r.json().size(), 1u);
    const Json j = r.json()[0];
    EXPECT_EQ(j["file"], f);
    EXPECT_EQ(j["status"], "coded");
    EXPECT_TRUE(j["message"].is_null());
    EXPECT_EQ(j["code_length"], 2);
    // A .prs table has no state names, so each name is null here; a machine fills them in.
    EXPECT_EQ(j["states"], Json::parse(R"([{"number":1,"name":null,"code":"01","coded":true},
        {"number":2,"name":null,"code":"00","coded":true},
        {"number":3,"name":null,"code":"10","coded":true},
        {"number":4,"name":null,"code":"11","coded":true}])"));
    EXPECT_EQ(j["total_cost"], 10);
    EXPECT_EQ(j["weight_sum"], 9); // 5 + 3 + 1 + 0: a slot without edge counts 0 at first
    EXPECT_NEAR(j["quality"].get<double>(), 10.0 / 9.0, 1e-11);
    EXPECT_EQ(j["quality_text"], "1,1111");
    // The key is absent without --compare. With --compare it is there, but null when the run
    // failed.
    EXPECT_FALSE(j.contains("compare"));
}

TEST(Encode, EveryFileRunsAsInAFreshProgram) {
    // In one program a second run of this table fails (its quality denominator falls to 0);
    // each file here must get the first-run result.
    TempFolder dir;
    const auto a = dir.put("a.prs", TableBytes(1, 2, {{1, 2, 1}}));
    const auto b = dir.put("b.prs", TableBytes(1, 2, {{1, 2, 1}}));
    // The first path comes again at the end, so neither equal contents nor an equal path may carry
    // anything over from an earlier file.
    const ToolRun r = RunTool({"encode", "--json", a, b, a});
    EXPECT_EQ(r.status, ExitCoded);
    const auto js = r.json();
    ASSERT_EQ(js.size(), 3u);
    for (const Json& j : js) {
        EXPECT_EQ(j["status"], "coded");
        EXPECT_EQ(j["quality_text"], "0");
        // Two states need a single bit, so the codes are one character long.
        EXPECT_EQ(j["states"][0]["code"], "1");
        EXPECT_EQ(j["states"][1]["code"], "0");
    }
}

// One input file and what encode --json must make of it. An empty message stands for a run with
// nothing to report: null in the JSON and nothing on standard error.
struct StatusCase {
    const char* name;
    QByteArray bytes; // empty: the file does not exist
    const char* extension;
    const char* status;
    int exit;
    std::string message; // whole message, or for KISS2 its beginning
    std::string errHas;  // on stderr after the file name
    // GoogleTest finds this by argument lookup and prints the case's name instead of a dump of its
    // bytes.
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class EncodeStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(EncodeStatus, StatusExitAndMessage) {
    const StatusCase& c = GetParam();
    TempFolder dir;
    const std::string name = std::string(c.name) + c.extension;
    // Without bytes the file is not created, and its path leads nowhere.
    const std::string f = c.bytes.isEmpty() ? dir.path(name) : dir.put(name, c.bytes);
    const ToolRun r = RunTool({"encode", "--json", f});
    EXPECT_EQ(r.status, c.exit);
    ASSERT_EQ(r.json().size(), 1u);
    const Json j = r.json()[0];
    EXPECT_EQ(j["status"], c.status);
    // A clean result ends the test here; the checks below are for cases that must say something.
    if (c.message.empty()) {
        EXPECT_TRUE(j["message"].is_null());
        EXPECT_EQ(r.err, "");
        return;
    }
    ASSERT_TRUE(j["message"].is_string());
    EXPECT_EQ(j["message"].get<std::string>().substr(0, c.message.size()), c.message);
    EXPECT_NE(r.err.find(f + c.errHas), std::string::npos) << r.err;
    // An uncoded state still leaves a result to show, so quality and states are filled in. After a
    // run failure or a file error the quality is not a string and the list of states is empty.
    const bool ran = std::string(c.status) == "coded" || std::string(c.status) == "uncoded";
    EXPECT_EQ(j["quality_text"].is_string(), ran);
    EXPECT_EQ(j["states"].empty(), !ran);
}

// In "gap" state 3 occurs in no row; in "apart" the edges 1-2 and 3-4 do not meet; "zero" uses a
// state number 0; "short" announces five rows and holds three. The length 20 in "nul_in_name" is
// needed because the text has a NUL inside, where the constructor without a length would stop.
// Case names become test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeStatus,
    testing::Values(
        StatusCase{"path", TableBytes(3, 4, PathRows), ".prs", "coded", 0, "", ""},
        StatusCase{"gap", TableBytes(2, 4, {{1, 2, 1}, {2, 4, 1}}), ".prs", "uncoded", 3,
                   UncodedMessage, ": работы        программы       для      последующего"},
        StatusCase{"apart", TableBytes(2, 4, {{1, 2, 1}, {3, 4, 1}}), ".prs", "run-failure", 2,
                   "Ошибка в наборе данных", ": Ошибка в наборе данных"},
        StatusCase{"zero", TableBytes(1, 2, {{0, 1, 1}}), ".prs", "run-failure", 2,
                   "Ошибка в наборе данных", ": Ошибка в наборе данных"},
        StatusCase{"empty", TableBytes(0, 0, {}), ".prs", "run-failure", 2,
                   "Ошибка в наборе данных", ": Ошибка в наборе данных"},
        StatusCase{"short", TableBytes(5, 3, PathRows), ".prs", "file-error", 2,
                   "Ошибка чтения из файла ", ": Ошибка чтения из файла "},
        StatusCase{"missing", QByteArray(), ".prs", "file-error", 2, "Ошибка открытия файла ",
                   ": Ошибка открытия файла "},
        StatusCase{"machine", QByteArray::fromStdString(SmallMachine), ".kiss2", "coded", 0, "",
                   ""},
        StatusCase{"broken", QByteArray(".i 1\n.o 1\n0 a b 1 1\n"), ".kiss2", "file-error", 2,
                   "line 3: ", ":3: a transition row needs 4 fields"},
        StatusCase{"absent", QByteArray(), ".kiss2", "file-error", 2, "Ошибка открытия файла ",
                   ": Ошибка открытия файла "},
        StatusCase{"nul_in_name", QByteArray(".i 1\n.o 1\n0 a\0b c 1\n", 20), ".kiss2",
                   "file-error", 2, "line 3: ", ":3: \"a\\x00b\" holds a control character"},
        StatusCase{"cp1251_name", QByteArray(".i 1\n.o 1\n0 \xcf\xf0 c 1\n"), ".kiss2",
                   "file-error", 2, "line 3: ", ":3: \"\\xCF\\xF0\" is not valid UTF-8"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Encode, ExitStatusIsTheWorstOfAllFiles) {
    TempFolder dir;
    const auto ok = dir.put("ok.prs", TableBytes(3, 4, PathRows));
    const auto gap = dir.put("gap.prs", TableBytes(2, 4, {{1, 2, 1}, {2, 4, 1}}));
    const auto bad = dir.put("bad.prs", TableBytes(2, 4, {{1, 2, 1}, {3, 4, 1}}));
    EXPECT_EQ(RunTool({"encode", ok, gap, ok}).status, ExitUncoded);
    // Worst does not mean the highest number: a failure exits with 2 and an uncoded state with 3,
    // yet 2 wins here. The bad file stands in the middle, so neither the first nor the last file
    // decides.
    EXPECT_EQ(RunTool({"encode", gap, bad, ok}).status, ExitFileOrRunFailure);
    const ToolRun r = RunTool({"encode", ok, gap});
    // With more than one file each text gets a heading with the file's name.
    EXPECT_NE(r.out.find("==> " + ok + " <==\n"), std::string::npos);
    EXPECT_NE(r.out.find("Состояние 3: __\n"), std::string::npos); // shown as it is
    // On standard error the notice keeps the window's lines.
    EXPECT_NE(r.err.find(gap + ": работы        программы       для      последующего    анализа."),
              std::string::npos);
    const Json j = RunTool({"encode", "--json", gap}).json().at(0);
    // The state without a code shows one underscore per bit, two for four states, and "coded"
    // tells it apart without reading the code.
    EXPECT_EQ(j["states"][2]["code"], "__");
    EXPECT_EQ(j["states"][2]["coded"], false);
    EXPECT_EQ(j["states"][3]["coded"], true);
}

// The text puts the name in parentheses after the number, and the JSON has it as a field of its
// own beside the number.
TEST(Encode, MachineStatesShowTheirNames) {
    TempFolder dir;
    const auto f = dir.put("m.kiss2", SmallMachine);
    const ToolRun r = RunTool({"encode", f});
    EXPECT_NE(r.out.find("Состояние 1 (idle): "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Состояние 3 (done): "), std::string::npos) << r.out;
    const Json j = RunTool({"encode", "--json", f}).json().at(0);
    EXPECT_EQ(j["states"][1]["name"], "busy");
}

// Result files are written in Windows-1251, so expected texts are converted before they are
// compared with a file's bytes.
QByteArray Cp1251(const std::string& utf8) {
    return EncodeWindows1251(QString::fromStdString(utf8));
}

TEST(Encode, OutWritesTheResultFileOfTheResultWindow) {
    TempFolder dir;
    const auto f = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const auto target = dir.path("result.txt");
    // The target exists beforehand, so the command must replace the old contents and leave nothing
    // of them.
    dir.put("result.txt", std::string("an older file"));
    const ToolRun r = RunTool({"encode", "--out", target, f});
    EXPECT_EQ(r.status, ExitCoded);
    EXPECT_EQ(FileBytes(target), Cp1251("Результирующая таблица для T-триггера\r\n"
                                        "Качество кодирования: 1,1111\r\n"
                                        "Состояние 1: 01\r\nСостояние 2: 00\r\n"
                                        "Состояние 3: 10\r\nСостояние 4: 11\r\n\r\n\r\n"));
    // Names are the tool's addition: the file holds what the window would save.
    const auto m = dir.put("m.kiss2", SmallMachine);
    // Writes over the same target, this time with a machine, whose state names do appear in the
    // printed text.
    RunTool({"encode", "--out=" + target, m});
    EXPECT_FALSE(FileBytes(target).contains("idle"));
}

TEST(Encode, OutDirWritesOneFilePerInput) {
    TempFolder dir;
    const auto a = dir.put("a.prs", TableBytes(3, 4, PathRows));
    const auto b = dir.put("b.kiss2", SmallMachine);
    const auto bad = dir.put("bad.prs", TableBytes(2, 4, {{1, 2, 1}, {3, 4, 1}}));
    // Neither out nor sub exists yet; the command has to make both.
    const auto out = dir.path("out/sub");
    const ToolRun r = RunTool({"encode", "--out-dir", out, a, bad, b});
    // The failing table stands between two good ones: it decides the exit status and gets no file,
    // but b is still run and written.
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_TRUE(FileBytes(out + "/a.txt").startsWith(Cp1251("Результирующая")));
    EXPECT_TRUE(FileBytes(out + "/b.txt").startsWith(Cp1251("Результирующая")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out + "/bad.txt")));

    // Two inputs that would land on one output name are refused before anything runs.
    const auto a2 = dir.put("other/a.kiss2", SmallMachine);
    // An output name is the input's without its folder and extension, so a.prs and other/a.kiss2
    // both mean a.txt.
    const ToolRun clash = RunTool({"encode", "--out-dir", out, a, a2});
    EXPECT_EQ(clash.status, ExitUsage);
    EXPECT_EQ(clash.out, "");
}

TEST(Encode, WriteFailureIsAFileError) {
    TempFolder dir;
    const auto f = dir.put("path.prs", TableBytes(3, 4, PathRows));
    // --out does not make a missing folder, unlike --out-dir, so creating the file fails.
    const auto target = dir.path("no-such-folder/result.txt");
    const ToolRun r = RunTool({"encode", "--json", "--out", target, f});
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    const Json j = r.json().at(0);
    // The status tells of the failed write although the run went through; a reader of the JSON has
    // to expect a file error together with a quality.
    EXPECT_EQ(j["status"], "file-error");
    EXPECT_EQ(j["message"], "Ошибка создания файла ");
    EXPECT_EQ(j["quality_text"], "1,1111"); // the result itself was computed
    EXPECT_NE(r.err.find(target + ": Ошибка создания файла "), std::string::npos);
}

TEST(Compare, GreedyBinaryAndBest) {
    TempFolder dir;
    // Greedy 01 00 10 11: 5 + 3 + 1. Binary 00 01 10 11: 5 + 3*2 + 1. A path fits the square.
    const auto path = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const auto gap = dir.put("gap.prs", TableBytes(2, 4, {{1, 2, 1}, {2, 4, 1}}));
    const auto bad = dir.put("bad.prs", TableBytes(2, 4, {{1, 2, 1}, {3, 4, 1}}));
    // Three outcomes in one call: a full result, one with an uncoded state and one whose run
    // fails.
    const auto js = RunTool({"encode", "--json", "--compare", path, gap, bad}).json();
    ASSERT_EQ(js.size(), 3u);
    Json c = js[0]["compare"];
    ASSERT_TRUE(c["best_codes"].is_array());
    std::vector<std::string> best = c["best_codes"];
    // One code per state, in state order, so neighbours in this list are neighbours on the path.
    EXPECT_EQ(best.size(), 4u);
    // A path of four in the square: each edge one bit, so 1-2-3-4 walk round it.
    for (std::size_t i = 0; i + 1 < best.size(); ++i)
        EXPECT_EQ(std::popcount(*ParseCode(best[i]) ^ *ParseCode(best[i + 1])), 1) << i;
    // Several codings reach the best cost, and the node count belongs to the search, so neither is
    // pinned to a value. What remains is compared as a whole object, and an extra or missing key
    // would fail too.
    c.erase("best_codes");
    c.erase("nodes");
    EXPECT_EQ(c, Json::parse(R"({"greedy":9,"greedy_filled":false,"binary":12,"best":9,
                                 "best_is_optimal":true,"lower_bound":9,"stopped":null})"));
    // State 3 has no code in the greedy result, so there is no greedy cost to give. The search
    // still codes every state; its cost is 2, one bit for each of the two edges of weight 1.
    EXPECT_TRUE(js[1]["compare"]["greedy"].is_null());
    EXPECT_EQ(js[1]["compare"]["best"], 2);
    // After a run failure there is nothing to compare.
    EXPECT_TRUE(js[2]["compare"].is_null());

    // The text run has to agree with the JSON run down to the best code of state 1, which is
    // looked up through best[0].
    const ToolRun text = RunTool({"encode", "--compare", "--budget", "0.5", path, gap});
    EXPECT_NE(text.out.find("  greedy  9\n  binary  12\n  best    9 (optimal)\n  lower bound 9, "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  greedy  n/a\n"), std::string::npos);
    // The best codes beside the greedy ones, state by state.
    EXPECT_NE(text.out.find("  state  greedy  best\n  1      01      " + best[0] + "\n"),
              std::string::npos)
        << text.out;
}

TEST(Compare, FillGivesTheGreedyCodesAFigure) {
    TempFolder dir;
    // State 3 never occurs; filled, it takes the one code left, 11.
    const auto gap = dir.put("gap.prs", TableBytes(2, 4, {{1, 2, 1}, {2, 4, 1}}));
    // The used edges are 1-2 and 2-4. Filling state 3 adds no cost, because no edge touches it, so
    // the greedy figure is 2, the same as the best one above.
    const ToolRun r = RunTool({"encode", "--json", "--compare", "--fill", gap});
    EXPECT_EQ(r.status, ExitUncoded); // the program's result is what it was
    const Json j = r.json().at(0);
    // --fill changes the comparison alone: the list of states still shows the gap, and so does the
    // text below.
    EXPECT_EQ(j["states"][2]["code"], "__");
    EXPECT_EQ(j["compare"]["greedy_filled"], true);
    EXPECT_EQ(j["compare"]["greedy"], 2);
    const ToolRun text = RunTool({"encode", "--compare", "--fill", gap});
    EXPECT_NE(text.out.find("Состояние 3: __\n"), std::string::npos);
    EXPECT_NE(text.out.find("  greedy  2 (filled)\n"), std::string::npos) << text.out;
}

TEST(Compare, LimitsOfTheSearch) {
    // A benchmark machine whose search is still unfinished after 2000 nodes, which the checks at
    // the end of this test rely on.
    const std::string f = std::string(TCODER_LGSYNTH_DIR) + "/ex2.kiss2";
    // No search at all.
    for (const char* none : {"--budget=0", "--nodes=0"}) {
        // With either limit at 0 the figures that come from the search are null, while the binary
        // cost needs no search and stays.
        const Json c = RunTool({"encode", "--json", "--compare", none, f}).json().at(0)["compare"];
        EXPECT_TRUE(c["best"].is_null()) << none;
        EXPECT_TRUE(c["best_codes"].is_null());
        EXPECT_TRUE(c["lower_bound"].is_null());
        EXPECT_EQ(c["best_is_optimal"], false);
        EXPECT_EQ(c["nodes"], 0);
        EXPECT_TRUE(c["binary"].is_number());
    }
    EXPECT_NE(RunTool({"encode", "--compare", "--budget", "0", f})
                  .out.find("  best    n/a (no search)\n"),
              std::string::npos);
    // A node limit: the same answer each time, whatever the time it takes.
    const auto once = RunTool({"encode", "--json", "--compare", "--nodes", "2000", f}).json().at(0);
    // The same limit in the equals form, so this also shows that both spellings mean the same.
    const auto again = RunTool({"encode", "--json", "--compare", "--nodes=2000", f}).json().at(0);
    // Compares the whole object, the best codes and the node count included, not just the cost.
    EXPECT_EQ(once["compare"], again["compare"]);
    // And for any number of threads.
    for (const char* jobs : {"--jobs=1", "--jobs=3"})
        EXPECT_EQ(RunTool({"encode", "--json", "--compare", "--nodes", "2000", jobs, f})
                      .json()
                      .at(0)["compare"],
                  once["compare"])
            << jobs;
    // The limit is met exactly: the search neither stops short of it nor runs past it.
    EXPECT_EQ(once["compare"]["nodes"], 2000);
    EXPECT_EQ(once["compare"]["stopped"], "nodes");
    EXPECT_NE(RunTool({"encode", "--compare", "--nodes", "2000", f})
                  .out.find(" 2000 nodes searched, stopped by the node limit\n"),
              std::string::npos);
    // Stopped early, the search has a gap left between the lower bound and the best cost, so it
    // may not call the result optimal. The strict comparison below would fail if the machine
    // became easy enough to finish.
    EXPECT_EQ(once["compare"]["best_is_optimal"], false);
    EXPECT_LT(once["compare"]["lower_bound"], once["compare"]["best"]);
    EXPECT_LE(once["compare"]["best"], once["compare"]["greedy"]);
}

TEST(Import, WritesTheTableAndPrintsTheNames) {
    TempFolder dir;
    const auto m = dir.put("m.kiss2", SmallMachine);
    const auto t = dir.path("m.prs");
    const ToolRun r = RunTool({"import", m, "-o", t});
    EXPECT_EQ(r.status, ExitCoded);
    EXPECT_EQ(r.out, "1 idle\n2 busy\n3 done\n");
    // Four transitions and three states; each transition becomes a row of weight 1, in the order
    // of the machine, with the loop on idle as {1, 1, 1}.
    EXPECT_EQ(FileBytes(t), TableBytes(4, 3, {{1, 2, 1}, {1, 1, 1}, {2, 3, 1}, {3, 1, 1}}));
    // The imported table codes exactly as the machine does.
    const Json fromTable = RunTool({"encode", "--json", t}).json().at(0);
    const Json fromMachine = RunTool({"encode", "--json", m}).json().at(0);
    EXPECT_EQ(fromTable["quality_text"], fromMachine["quality_text"]);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(fromTable["states"][i]["code"], fromMachine["states"][i]["code"]);
}

TEST(Import, InvalidMachineWritesNothing) {
    TempFolder dir;
    std::string big = ".i 1\n.o 1\n";
    for (int i = 1; i <= 40; ++i)
        big += "0 s" + std::to_string(i) + " s" + std::to_string(i % 40 + 1) + " 1\n";
    const auto m = dir.put("big.kiss2", big);
    const auto t = dir.path("big.prs");
    const ToolRun r = RunTool({"import", m, "--out", t});
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_NE(r.err.find(m + ":34: more than 32 states"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The target must not exist afterwards, not even empty.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(t)));
}

// Arguments the tool must refuse, and a part of the error that has to name the reason.
struct UsageCase {
    std::vector<std::string> args;
    const char* says;
    // Prints the arguments, so a failing case shows the command that was run.
    friend void PrintTo(const UsageCase& c, std::ostream* os) {
        for (const std::string& a : c.args)
            *os << a << ' ';
    }
};

class Usage : public testing::TestWithParam<UsageCase> {};

// The error and where to read more, as git and coreutils do: not the whole usage text; once
// the command is known, its own help.
TEST_P(Usage, BadUsageExits64WithTheErrorAndAPointerToHelp) {
    const std::vector<std::string>& args = GetParam().args;
    const ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, ExitUsage);
    EXPECT_EQ(r.out, "");
    // Of the first words used below, just these have no help of their own; without a known command
    // the hint points to the general help.
    const bool known = !args.empty() && args[0] != "decode" && args[0] != "--fast";
    const std::string hint =
        "\nTry 'tcoder-cli " + (known ? args[0] + " " : "") + "--help' for more information.\n";
    // Has to stop the test on failure: the next line subtracts the hint's length from the
    // output's, which would wrap round if the output were shorter.
    ASSERT_TRUE(r.err.starts_with("tcoder-cli: ") && r.err.ends_with(hint)) << r.err;
    const std::string error = r.err.substr(0, r.err.size() - hint.size());
    // The error keeps to one line; the line break before the hint is part of the hint.
    EXPECT_EQ(error.find('\n'), std::string::npos) << r.err;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << r.err;
}

// --budget takes plain decimals alone: no exponent, sign, hex, blank or "inf", and 2000000 is
// beyond its range. An empty value counts as a missing one in both the separate and the equals
// form. --out - is refused together with --json or --compare. The last two rows show that an
// unknown option is reported even when the rest of the command is in order.
INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    testing::Values(UsageCase{{}, "no command"}, UsageCase{{"decode", "x"}, "unknown command"},
                    UsageCase{{"--fast"}, "unknown option --fast"},
                    UsageCase{{"encode", "--json=yes", "x.prs"}, "unknown option --json=yes"},
                    // An option's value is a value, whatever it looks like.
                    UsageCase{{"encode", "--budget", "--help", "a.prs"}, "not \"--help\""},
                    UsageCase{{"encode"}, "at least one FILE"},
                    UsageCase{{"encode", "--fast", "x.prs"}, "unknown option --fast"},
                    UsageCase{{"encode", "--out", "o.txt", "a.prs", "b.prs"}, "one FILE"},
                    UsageCase{{"encode", "--out", "o", "--out-dir", "d", "a.prs"}, "together"},
                    UsageCase{{"encode", "--json", "--out", "-", "a.prs"}, "--out - writes"},
                    UsageCase{{"encode", "--out=-", "--compare", "a.prs"}, "--out - writes"},
                    UsageCase{{"encode", "--budget", "soon", "a.prs"}, "--budget"},
                    UsageCase{{"encode", "--budget=-1", "a.prs"}, "--budget"},
                    UsageCase{{"encode", "a.prs", "--budget"}, "needs a value"},
                    UsageCase{{"encode", "--budget", "0x10", "a.prs"}, "not \"0x10\""},
                    UsageCase{{"encode", "--budget", "1e3", "a.prs"}, "not \"1e3\""},
                    UsageCase{{"encode", "--budget", "inf", "a.prs"}, "not \"inf\""},
                    UsageCase{{"encode", "--budget", "+5", "a.prs"}, "not \"+5\""},
                    UsageCase{{"encode", "--budget", " 5", "a.prs"}, "not \" 5\""},
                    UsageCase{{"encode", "--budget", "1.2.3", "a.prs"}, "not \"1.2.3\""},
                    UsageCase{{"encode", "--budget", ".", "a.prs"}, "not \".\""},
                    UsageCase{{"encode", "--budget", "2000000", "a.prs"}, "--budget"},
                    UsageCase{{"encode", "--budget=", "a.prs"}, "--budget needs a value"},
                    UsageCase{{"encode", "--out=", "a.prs"}, "--out needs a value"},
                    UsageCase{{"encode", "--out-dir", "", "a.prs"}, "--out-dir needs a value"},
                    UsageCase{{"import", "m.kiss2", "-o", ""}, "-o needs a value"},
                    UsageCase{{"encode", "--nodes", "1e6", "a.prs"}, "--nodes"},
                    UsageCase{{"encode", "--nodes=-5", "a.prs"}, "--nodes"},
                    UsageCase{{"encode", "--jobs", "0", "a.prs"}, "--jobs"},
                    UsageCase{{"encode", "--jobs=many", "a.prs"}, "not \"many\""},
                    UsageCase{{"export", "a.prs", "--jobs", "-1"}, "--jobs"},
                    UsageCase{{"import", "m.kiss2"}, "-o"},
                    UsageCase{{"import", "a.kiss2", "b.kiss2", "-o", "t.prs"}, "one KISS2"},
                    UsageCase{{"export", "m.kiss2", "--format", "pla", "--colour", "-o", "m.pla"},
                              "unknown option --colour"},
                    UsageCase{{"draw", "m.kiss2", "--dpi=96", "-o", "m.svg"},
                              "unknown option --dpi=96"}));

// A request for help, how its answer must begin, and texts it must and must not hold.
struct HelpCase {
    std::vector<std::string> args;
    const char* startsWith;
    std::vector<const char*> shows;
    std::vector<const char*> omits;
    friend void PrintTo(const HelpCase& c, std::ostream* os) {
        for (const std::string& a : c.args)
            *os << a << ' ';
    }
};

class Help : public testing::TestWithParam<HelpCase> {};

// The overview names the commands; a command's help gives its options and no other's.
TEST_P(Help, ShowsWhatWasAskedFor) {
    // Help is an ordinary outcome: it goes to standard output, and standard error stays empty.
    const ToolRun r = RunTool(GetParam().args);
    EXPECT_EQ(r.status, ExitCoded);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with(GetParam().startsWith)) << r.out;
    for (const char* text : GetParam().shows)
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " missing in\n" << r.out;
    for (const char* text : GetParam().omits)
        EXPECT_EQ(r.out.find(text), std::string::npos) << text << " shown in\n" << r.out;
}

// Many patterns begin with a line break and two blanks, so they match an option's own entry and
// not a mention of it in running text. The help option may stand before the command, as in "--help
// draw", or after other arguments, as in the export case. The general help leaves the options out;
// --help-all brings them back, grouped by command.
INSTANTIATE_TEST_SUITE_P(
    Cases, Help,
    testing::Values(
        HelpCase{{"--help"},
                 "Usage: tcoder-cli encode",
                 {"\nCommands:\n  encode  ", "\n  draw    ", "--help-all", "\nExit status:\n"},
                 {"\n  --json", "\n  --format"}},
        HelpCase{{"-h"}, "Usage: tcoder-cli encode", {"\nCommands:\n"}, {"\n  --json"}},
        HelpCase{{"encode", "--help"},
                 "Usage: tcoder-cli encode [OPTION]... FILE...\n",
                 {"\n  --json ", "\n  --out-dir DIR ", "\n  --budget SECONDS ", "\n  -h, --help "},
                 {"--format", "\nCommands:\n", "import"}},
        HelpCase{{"export", "x.kiss2", "--format", "pla", "-h"},
                 "Usage: tcoder-cli export ",
                 {"\n  --format blif ", "\n  --ff t|d ", "\n  --codes SET ", "\n  -o, --out OUT "},
                 {"--json", "--out-dir"}},
        HelpCase{{"--help", "draw"},
                 "Usage: tcoder-cli draw ",
                 {"\n  -o, --out GRAPH.svg "},
                 {"--format"}},
        HelpCase{{"import", "--help"}, "Usage: tcoder-cli import ", {"TABLE.prs"}, {"--codes"}},
        // The manual page's text: every command's options.
        HelpCase{{"--help-all"},
                 "Usage: tcoder-cli encode",
                 {"\nOptions of encode:\n", "\n  --out-dir DIR ", "\nOptions of import:\n",
                  "\n  --format kiss2 ", "\n  -o, --out GRAPH.svg ", "\nGlobal options:\n",
                  "\nExit status:\n"},
                 {}},
        HelpCase{{"--version"}, "tcoder-cli ", {}, {"Usage"}}));

TEST(Usage, HelpCountsOnlyWhereAnOptionCanStand) {
    // --out's value, and after "--" a FILE: the tool looks for a table of that name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"encode", "--out", "--help", "missing.prs"},
          {"encode", "--", "--help"}}) {
        // In the first call --help is the output name and missing.prs the input; in the second it
        // is the input. Both inputs are missing, so the outcome is a file error and neither help
        // nor a usage error.
        const ToolRun r = RunTool(args);
        EXPECT_EQ(r.status, ExitFileOrRunFailure) << args[1];
        EXPECT_EQ(r.out.find("Usage"), std::string::npos) << r.out;
    }
}

// Without --budget or --nodes the search has five seconds, on every core.
TEST(Usage, TheSearchHasFiveSecondsUnlessTold) {
    // Reads the words with the three search options known, as a command does, and gives the limits
    // that follow; no tool run and no search is needed.
    const OptionSpec options[] = {BudgetOption, NodesOption, JobsOption};
    const auto limitsOf = [&options](const std::vector<std::string>& words) {
        return CodeWords::Read(*ReadWords(words, options)).limits();
    };
    const std::optional<SearchLimits> plain = limitsOf({"a.prs"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->time, std::chrono::seconds(5));
    EXPECT_EQ(plain->nodes, std::nullopt);
    // hardware_concurrency may return 0 when the number is unknown, and then one thread is
    // expected.
    EXPECT_EQ(plain->jobs, std::max(1u, std::thread::hardware_concurrency()));
    // A node limit alone: no time limit.
    const std::optional<SearchLimits> nodes = limitsOf({"--nodes", "7", "--jobs", "2", "a.prs"});
    ASSERT_TRUE(nodes);
    // The five seconds are a default for when neither limit is given, not a cap that also holds
    // beside a node limit.
    EXPECT_EQ(nodes->time, std::nullopt);
    EXPECT_EQ(nodes->nodes, 7u);
    EXPECT_EQ(nodes->jobs, 2u);
}

TEST(Program, QualityUsesTheUsersDecimalSeparator) {
#ifdef _WIN32
    GTEST_SKIP() << "this system's user sets the separator in the Control Panel, not through "
                    "the environment; scripts/windows runs the tool with either";
#endif
    TempFolder dir;
    const auto f = dir.put("path.prs", TableBytes(3, 4, PathRows));
    // The program itself has to run here: the locale comes from its environment, which RunTool's
    // separator argument would bypass.
    for (const auto& [locale, quality] :
         {std::pair{"ru_RU.UTF-8", "1,1111"}, std::pair{"en_US.UTF-8", "1.1111"}}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables but not LANGUAGE, so that one is taken out.
        env.remove("LANGUAGE");
        env.insert("LC_ALL", locale);
        p.setProcessEnvironment(env);
        p.start(TCODER_CLI_PATH, {"encode", QString::fromStdString(f)});
        // Waits up to a minute, in milliseconds, and stops the test if the program has not ended
        // by then.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardOutput().contains(QByteArray("Качество кодирования: ") +
                                                       quality + "\n"))
            << locale;
    }
}

TEST(Encode, EmptyMachineHasNoTransitions) {
    TempFolder dir;
    const auto f = dir.put("empty.kiss2", std::string());
    const ToolRun r = RunTool({"encode", "--json", f});
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_EQ(r.json().at(0)["message"], "line 1: no transitions");
    EXPECT_NE(r.err.find(f + ":1: no transitions"), std::string::npos) << r.err;
}

// Files that are not plain regular files, names in other encodings, outputs onto inputs.

// The names, and those the special files put in the folder, sorted.
std::vector<std::string> WithNamesOf(std::vector<std::string> names,
                                     const std::vector<const SpecialFileFor*>& specials) {
    // A special file may carry the name of one already listed, so duplicates are skipped. The
    // result is sorted because it is compared with the folder's names element by element.
    for (const SpecialFileFor* special : specials)
        for (const QString& name : special->inFolder())
            if (std::find(names.begin(), names.end(), name.toStdString()) == names.end())
                names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputTarget : public testing::TestWithParam<SpecialFile> {};

// What a shell redirect writes into is written into; nothing else is touched.
TEST_P(OutputTarget, StreamsAreWrittenIntoOthersRefused) {
    const SpecialFile kind = GetParam();
    // Kinds that only root can make are skipped for other users.
    if (tcoder::test::NeedsRoot(kind) && !tcoder::test::IsRoot())
        GTEST_SKIP() << "only root may make device nodes";
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const auto machine = dir.put("m.kiss2", SmallMachine);
    const SpecialFileFor special(kind, dir.root(), "target");
    ASSERT_TRUE(special.made()) << std::strerror(errno);
    const std::string target = NameOf(special.path());
    const WrittenInto written = tcoder::test::WhenWrittenInto(kind);
    // An empty message means the write must succeed. Otherwise the two failures stay apart: a
    // target that is refused reports the create message, and one that opens but takes no data
    // reports the write message.
    const std::string message = written == WrittenInto::WriteFails ? WriteText
                                : written == WrittenInto::Refused  ? CreateText
                                                                   : "";
    // Two writers with different contents, a result file and a table, must treat the target alike.
    const std::vector<std::vector<std::string>> commands{{"encode", "--out", target, table},
                                                         {"import", machine, "-o", target}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        // What a regular file would get.
        std::vector<std::string> plain = command;
        // Runs the same command into an ordinary file, so the expected bytes come from the tool
        // and need not be spelled out for either command.
        std::replace(plain.begin(), plain.end(), target, dir.path("plain"));
        ASSERT_EQ(RunTool(plain).status, ExitCoded);
        const QByteArray expected = FileBytes(dir.path("plain"));
#ifndef _WIN32
        // A FIFO needs a reader, or opening it for writing fails (and would otherwise wait).
        const FileHandle reader(written == WrittenInto::Delivered
                                    ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                    : -1);
#endif

        const ToolRun r = RunTool(command);
        if (message.empty()) {
            EXPECT_EQ(r.status, ExitCoded) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, ExitFileOrRunFailure);
            EXPECT_NE(r.err.find(target + ": " + message), std::string::npos) << r.err;
        }
#ifndef _WIN32
        // The buffer is one byte longer than expected, so a surplus byte would show in the count.
        // A single read is enough, as these few bytes fit the pipe's buffer and have been written
        // by now.
        if (reader.isOpen()) {
            QByteArray got(expected.size() + 1, '\0');
            EXPECT_EQ(::read(reader.fd(), got.data(), static_cast<size_t>(got.size())),
                      expected.size());
            EXPECT_EQ(got.left(expected.size()), expected);
        }
#endif
        // The target must still be the special file it was, and not a regular file put in its
        // place.
        EXPECT_TRUE(special.unchanged());
    }
    // Also shows that no temporary file stays behind, whether the write worked or not.
    EXPECT_EQ(dir.names(), WithNamesOf({"m.kiss2", "path.prs", "plain"}, {&special}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputTarget, testing::ValuesIn(tcoder::test::SpecialFiles),
                         [](const auto& row) { return tcoder::test::Name(row.param); });

TEST(OutputTarget, PipeWithoutReaderFailsAtOnce) {
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    // Unlike the test above, nothing opens the pipe for reading, where an ordinary open for
    // writing would wait for a reader. The command has to come back with the create message
    // instead.
    const SpecialFileFor pipe(tcoder::test::UnreadPipe, dir.root(), "pipe");
    ASSERT_TRUE(pipe.made()) << std::strerror(errno);
    const std::string target = NameOf(pipe.path());
    const ToolRun r = RunTool({"encode", "--out", target, table});
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_NE(r.err.find(target + ": " + CreateText), std::string::npos) << r.err;
    EXPECT_TRUE(pipe.unchanged());
}

// The expected result file for PathRows. The separator is a parameter because the started program
// takes it from the system it runs on.
QByteArray Cp1251Result(const std::string& separator = ",") {
    return Cp1251("Результирующая таблица для T-триггера\r\n"
                  "Качество кодирования: 1" +
                  separator +
                  "1111\r\n"
                  "Состояние 1: 01\r\nСостояние 2: 00\r\n"
                  "Состояние 3: 10\r\nСостояние 4: 11\r\n\r\n\r\n");
}

TEST(Program, OutToStandardOutputThroughAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << tcoder::test::skip::NoDescriptorNames;
#endif
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    // The result file and the printed text share one stream here, so they must come whole and one
    // after the other.
    const ProgramRun r = RunProgram({"encode", "--out", "/dev/stdout", table});
    EXPECT_EQ(r.status, ExitCoded) << r.err;
    // The result file, then the text.
    EXPECT_EQ(r.out, Cp1251Result().toStdString() + PathText);
}

// One way for standard output to fail. The setup fills in how the program is started and returns
// an empty string, or the reason to skip the case.
struct StdoutCase {
    const char* name;
    // Sets the case up, target holding what standard output is; or says why it cannot.
    std::function<std::string(const TempFolder&, FileHandle& target, ProgramSetup&)> setup;
    friend void PrintTo(const StdoutCase& c, std::ostream* os) { *os << c.name; }
};

class StandardOutput : public testing::TestWithParam<StdoutCase> {};

TEST_P(StandardOutput, FailureIsReportedWithExit2) {
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    // Kept here and not in the setup function: ProgramSetup holds a bare descriptor number, which
    // has to stay open until both programs have run.
    FileHandle target;
    ProgramSetup setup;
    if (const std::string cannot = GetParam().setup(dir, target, setup); !cannot.empty())
        GTEST_SKIP() << cannot;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"encode", table}, {"encode", "--json", table, table}}) {
        const ProgramRun r = RunProgram(args, setup);
        // A program ended by a signal, as SIGPIPE does by default on a pipe without reader, would
        // have no exit status to compare.
        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        // The tables themselves are coded without trouble; the lost output alone has to turn the
        // status into a failure.
        EXPECT_EQ(r.status, ExitFileOrRunFailure);
        EXPECT_NE(r.err.find("tcoder-cli: standard output: " + WriteText), std::string::npos)
            << r.err;
    }
}

std::string ClosedOutput(const TempFolder&, FileHandle&, ProgramSetup& s) {
    // The program starts with no standard output at all, so no handle is needed.
    s.output = ProgramSetup::Output::Closed;
    return "";
}

std::string PipeWithoutReader(const TempFolder&, FileHandle& target, ProgramSetup& s) {
    // Taking the write end out of the temporary leaves the read end to be closed at the end of
    // this statement; naming the pipe would keep a reader alive and make the write succeed.
    target = std::move(MakePipe().write); // the read end is gone with the pipe
    s.output = ProgramSetup::Output::Given;
    s.stdoutFd = target.fd();
    return "";
}

std::string FullDevice([[maybe_unused]] const TempFolder& dir, [[maybe_unused]] FileHandle& target,
                       [[maybe_unused]] ProgramSetup& s) {
#ifdef _WIN32
    return "this system has no device that is always full";
#else
    if (!tcoder::test::IsRoot())
        return "only root may make device nodes";
    // Makes the device in the test's own folder. Opening it works and the writes fail, so the
    // error first shows when the output is written.
    EXPECT_TRUE(tcoder::test::MakeSpecialFile(SpecialFile::FullDevice, dir.path("full")));
    target = FileHandle(::open(dir.path("full").c_str(), O_WRONLY | O_CLOEXEC));
    s.output = ProgramSetup::Output::Given;
    s.stdoutFd = target.fd();
    return "";
#endif
}

// A disk that fills up behind a redirect, made by a file-size limit.
std::string FileThatCannotGrow(const TempFolder& dir, FileHandle& target, ProgramSetup& s) {
    if (!CanLimitFileSize())
        return tcoder::test::skip::NoFileSizeLimit;
    target = OpenToWrite(dir.path("out.txt"));
    s.output = ProgramSetup::Output::Given;
    s.stdoutFd = target.fd();
    // In bytes, and well below what either command prints, so the write fails although the file
    // was opened without trouble.
    s.fileSizeLimit = 16;
    return "";
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardOutput,
                         testing::Values(StdoutCase{"closed", ClosedOutput},
                                         StdoutCase{"pipe_without_reader", PipeWithoutReader},
                                         StdoutCase{"full_device", FullDevice},
                                         StdoutCase{"file_that_cannot_grow", FileThatCannotGrow}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Program, ClosedStandardOutputStillWritesTheResultFile) {
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    ProgramSetup setup;
    setup.output = ProgramSetup::Output::Closed;
    // The result file is written in full even though the text has nowhere to go, and the exit
    // status still reports the lost text.
    const ProgramRun r = RunProgram({"encode", "--out", dir.path("r.txt"), table}, setup);
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_EQ(FileBytes(dir.path("r.txt")), Cp1251Result(ProgramDecimalSeparator()));
}

// Under "ulimit -f" a write fails as on a full disk: reported, earlier file intact, no
// temporary file; the program is not killed by SIGXFSZ.
TEST(Program, FileSizeLimitIsAWriteFailure) {
    if (!CanLimitFileSize())
        GTEST_SKIP() << tcoder::test::skip::NoFileSizeLimit;
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const auto machine = dir.put("m.kiss2", SmallMachine);
    const auto earlier = dir.put("earlier", std::string("an earlier file"));
    ProgramSetup setup;
    // Both outputs are longer than these 16 bytes: the table alone has 8 + 12 * 4 = 56.
    setup.fileSizeLimit = 16;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"encode", "--out", earlier, table},
          {"import", machine, "-o", earlier}}) {
        SCOPED_TRACE(args[0]);
        const ProgramRun r = RunProgram(args, setup);
        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, ExitFileOrRunFailure);
        EXPECT_NE(r.err.find(earlier + ": " + WriteText), std::string::npos) << r.err;
        // The old contents must survive whole, so the command may not shorten or overwrite the
        // target before the new contents are complete.
        EXPECT_EQ(FileBytes(earlier), "an earlier file");
        // The same three names as before the run, so an unfinished temporary file has been
        // removed.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"earlier", "m.kiss2", "path.prs"}));
    }
}

TEST(Program, HugeLineTakesNoMemoryToSpeakOf) {
    TempFolder dir;
    const std::size_t size = 32 << 20;
    const auto huge =
        dir.put("huge.kiss2", ".i 1\n.o 1\n0 " + std::string(size, 'a') + " b 1\n0 b a 1\n");
    const auto small = dir.put("small.kiss2", SmallMachine);
    // A run on a tiny machine gives the memory the program needs anyway; the check below looks at
    // the difference.
    const ProgramRun baseline = RunProgram({"encode", small});
    ASSERT_EQ(baseline.status, ExitCoded) << baseline.err;
    const ProgramRun r = RunProgram({"encode", "--json", huge});
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_NE(r.err.find(huge + ":3: line longer than 65536 bytes"), std::string::npos) << r.err;
    // A negative peak means this system gives no figure. The status and the message have been
    // checked by then, so the skip drops the memory check alone.
    if (baseline.maxResidentKiB < 0)
        GTEST_SKIP() << NoPeakMemory;
    // Holding the line even once would take 32 MiB: the reader keeps at most the 64 KiB it allows.
    EXPECT_LT(r.maxResidentKiB, baseline.maxResidentKiB + 4096)
        << "baseline " << baseline.maxResidentKiB << " KiB";
}

class SpecialInput : public testing::TestWithParam<SpecialFile> {};

// Only regular files are read: a FIFO without writer (or a serial port) would block the open
// for ever.
TEST_P(SpecialInput, IsRefusedWithTheOpenMessage) {
    const SpecialFile kind = GetParam();
    if (tcoder::test::NeedsRoot(kind) && !tcoder::test::IsRoot())
        GTEST_SKIP() << "only root may make device nodes";
    TempFolder dir;
    // The same kind of file under both extensions, since tables and machines have separate readers
    // and each must refuse it.
    const SpecialFileFor table(kind, dir.root(), "in.prs");
    const SpecialFileFor machine(kind, dir.root(), "in.kiss2");
    for (const SpecialFileFor* in : {&table, &machine}) {
        SCOPED_TRACE(NameOf(in->path()));
        ASSERT_TRUE(in->made()) << std::strerror(errno);
        const ToolRun r = RunTool({"encode", "--json", NameOf(in->path())});
        EXPECT_EQ(r.status, ExitFileOrRunFailure);
        // The message is the one for a file that cannot be opened, so the refusal comes before any
        // attempt to read.
        EXPECT_EQ(r.json().at(0)["message"], OpenText);
    }
    const std::string in = NameOf(machine.path());
    const ToolRun r = RunTool({"import", in, "-o", dir.path("t.prs")});
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_NE(r.err.find(in + ": " + OpenText), std::string::npos) << r.err;
    // The import has left no t.prs; what is there are the names of the special files.
    EXPECT_EQ(dir.names(), WithNamesOf({}, {&table, &machine}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialInput, testing::ValuesIn(tcoder::test::SpecialFiles),
                         [](const auto& row) { return tcoder::test::Name(row.param); });

// "-" reads standard input, whatever it is: here a pipe.
TEST(Program, DashReadsStandardInput) {
    TempFolder dir;
    for (const auto& [args, input] :
         {std::pair{std::vector<std::string>{"encode", "-"}, TableBytes(3, 4, PathRows)},
          std::pair{std::vector<std::string>{"import", "-", "-o", dir.path("m.prs")},
                    QByteArray::fromStdString(SmallMachine)}}) {
        SCOPED_TRACE(args[0]);
        // The whole input is written before the program starts, which works because it is small
        // enough for the pipe's buffer; a larger one would block here with nobody reading.
        Pipe pipe = MakePipe();
        ASSERT_TRUE(WriteAll(pipe.write.fd(), input));
        // The program sees the end of its input once every write end is closed. Left open, this
        // one would keep it waiting.
        pipe.write.close();
        ProgramSetup setup;
        setup.stdinFd = pipe.read.fd();
        const ProgramRun r = RunProgram(args, setup);
        EXPECT_EQ(r.status, ExitCoded) << r.err;
        std::string text = PathText;
        // The first comma in PathText is the one in 1,1111, so this changes the quality and
        // nothing else.
        text.replace(text.find(','), 1, ProgramDecimalSeparator());
        EXPECT_EQ(r.out, ProgramText(args[0] == "encode" ? text : "1 idle\n2 busy\n3 done\n"));
    }
    // Written in the second round; the same bytes as when the machine comes from a named file.
    EXPECT_EQ(FileBytes(dir.path("m.prs")),
              TableBytes(4, 3, {{1, 2, 1}, {1, 1, 1}, {2, 3, 1}, {3, 1, 1}}));
}

TEST(Program, StandardInputThatCannotBeReadIsAReadFailure) {
    TempFolder dir;
    dir.put("sub/x", std::string()); // a folder: reading it fails
    // A folder can be opened but not read as a file, so the failure comes from the read. That is
    // why the message is the read one and not the open one.
    const FileHandle folder = OpenFolder(dir.path("sub"));
    ASSERT_TRUE(folder.isOpen());
    ProgramSetup setup;
    setup.stdinFd = folder.fd();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"encode", "-"}, {"import", "-", "-o", dir.path("m.prs")}}) {
        SCOPED_TRACE(args[0]);
        const ProgramRun r = RunProgram(args, setup);
        EXPECT_EQ(r.status, ExitFileOrRunFailure);
        // Standard input is called "-" in the message, as on the command line.
        EXPECT_NE(r.err.find("-: " + FailureText(FileFailure::CannotRead).toStdString()),
                  std::string::npos)
            << r.err;
    }
    // The folder made above is all there is, so the failed import has not created its table.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"sub"});
}

TEST(Encode, NamesInAnotherEncodingReachTheirFiles) {
    TempFolder dir;
    const std::string& name = NameInAnotherEncoding;
    // The name has to survive each way into and out of the tool: as an input, as the stem of a
    // name under --out-dir, and as a target given in full.
    const auto table = dir.put(name + ".prs", TableBytes(3, 4, PathRows));
    const auto machine = dir.put(name + ".kiss2", SmallMachine);
    EXPECT_EQ(RunTool({"encode", table}).out, PathText);
    EXPECT_EQ(RunTool({"encode", "--out-dir", dir.path("out"), table}).status, ExitCoded);
    EXPECT_EQ(FileBytes(dir.path("out/" + name + ".txt")), Cp1251Result());
    EXPECT_EQ(RunTool({"encode", "--out", dir.path(name + ".txt"), machine}).status, ExitCoded);
    EXPECT_EQ(RunTool({"import", machine, "-o", dir.path(name + "2.prs")}).status, ExitCoded);
    // Compares the names themselves, so an output whose name was converted on the way would show
    // up as a different entry.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"out", name + ".kiss2", name + ".prs",
                                                     name + ".txt", name + "2.prs"}));
}

// A command whose output is one of its inputs, perhaps under another name.
struct SameFileCase {
    const char* name;
    // The command, given the folder; the file that must survive is "in".
    std::function<std::vector<std::string>(const TempFolder&)> args;
    // Set for the one case that goes through the symbolic link, so that a system without such
    // links skips that case and still runs the others.
    bool throughSymlink = false;
    friend void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }
};

class OutputOntoInput : public testing::TestWithParam<SameFileCase> {};

TEST_P(OutputOntoInput, IsRefusedBeforeAnythingIsWritten) {
    TempFolder dir;
    const QByteArray table = TableBytes(3, 4, PathRows);
    dir.put("in", table);
    dir.put("other.prs", table);
    dir.put("m.kiss2", SmallMachine);
    std::error_code noSymlink;
    // The link's target is relative and is looked up from the link's own folder, so it leads to
    // "in" beside it.
    fs::create_symlink("in", dir.root() / "link", noSymlink);
    if (noSymlink && GetParam().throughSymlink)
        GTEST_SKIP() << tcoder::test::skip::NoSymlinks;
    fs::create_hard_link(dir.root() / "in", dir.root() / "hard");
    // The case may rename and copy files while it builds its arguments, so the folder's names are
    // taken after this call and not before.
    const std::vector<std::string> args = GetParam().args(dir);
    const auto before = dir.names();
    const ToolRun r = RunTool(args);
    // The arguments are well formed, so this counts as a file failure and not as bad usage.
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(FileBytes(dir.path("in")), table);
    EXPECT_EQ(FileBytes(dir.path("m.kiss2")), QByteArray::fromStdString(SmallMachine));
    // No output for another input may have appeared either: the check covers all inputs before the
    // first write.
    EXPECT_EQ(dir.names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputOntoInput,
    testing::Values(
        SameFileCase{
            "out",
            [](const TempFolder& d) {
                return std::vector<std::string>{"encode", "--out", d.path("in"), d.path("in")};
            }},
        SameFileCase{
            "out_through_symlink",
            [](const TempFolder& d) {
                return std::vector<std::string>{"encode", "--out", d.path("link"), d.path("in")};
            },
            true},
        SameFileCase{
            "out_hard_link",
            [](const TempFolder& d) {
                // A hard link has a path of its own and no link to follow, so comparing paths,
                // even resolved ones, would miss it. The files themselves must be compared.
                return std::vector<std::string>{"encode", "--out=" + d.path("hard"), d.path("in")};
            }},
        // other.prs would go to DIR/in.txt... so the input is named in.txt here.
        SameFileCase{"out_dir_onto_a_later_input",
                     [](const TempFolder& d) {
                         // The result for in.txt would be named in.txt and land on the input
                         // itself. As it is the second input, the result of other.prs must be held
                         // back as well; other.txt would show in the folder's names.
                         fs::rename(d.root() / "other.prs", d.root() / "in.txt");
                         fs::copy_file(d.root() / "in", d.root() / "other.prs");
                         return std::vector<std::string>{"encode", "--out-dir", d.path(""),
                                                         d.path("other.prs"), d.path("in.txt")};
                     }},
        SameFileCase{"import_onto_the_machine",
                     [](const TempFolder& d) {
                         return std::vector<std::string>{"import", d.path("m.kiss2"), "-o",
                                                         d.path("m.kiss2")};
                     }},
        SameFileCase{"export_onto_the_machine",
                     [](const TempFolder& d) {
                         // Export to KISS2 gives the same kind of file as its input, which makes
                         // this an easy slip; it is refused all the same.
                         return std::vector<std::string>{"export",   d.path("m.kiss2"),
                                                         "--format", "kiss2",
                                                         "-o",       d.path("m.kiss2")};
                     }},
        SameFileCase{
            "draw_onto_a_hard_link_of_the_table",
            [](const TempFolder& d) {
                // Shows that draw has the check too, here for a table reached through its other
                // name.
                return std::vector<std::string>{"draw", d.path("in"), "-o", d.path("hard")};
            }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Program, OutputOntoStandardInputsFileIsRefused) {
    TempFolder dir;
    const auto table = dir.put("t.prs", TableBytes(3, 4, PathRows));
    // The command line gives the input as "-" alone, so the tool can find the clash only by
    // looking at which file its standard input is.
    const FileHandle in = OpenToRead(table);
    ProgramSetup setup;
    setup.stdinFd = in.fd();
    const ProgramRun r = RunProgram({"encode", "--out", table, "-"}, setup);
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_NE(r.err.find(table + " is the input -; nothing written"), std::string::npos) << r.err;
    // The target is also open as the input, so emptying it on opening would have lost the table
    // before it was read.
    EXPECT_EQ(FileBytes(table), TableBytes(3, 4, PathRows));
}

TEST(Usage, EveryValueOptionTakesTheEqualsForm) {
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const auto machine = dir.put("m.kiss2", SmallMachine);
    // Between them the calls give --budget, --out-dir and --out a value after an equals sign, and
    // --budget also as a separate word. ".5" without a leading digit is a number, and --budget is
    // accepted without --compare.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"encode", "--compare", "--budget=0.5",
                                   "--out-dir=" + dir.path("d"), table},
          {"encode", "--budget", "10", "--out=" + dir.path("r.txt"), table},
          {"encode", "--budget", ".5", "--compare", table},
          {"import", machine, "--out=" + dir.path("m.prs")}}) {
        SCOPED_TRACE(args[1]);
        const ToolRun r = RunTool(args);
        EXPECT_EQ(r.status, ExitCoded) << r.err;
    }
    EXPECT_EQ(FileBytes(dir.path("d/path.txt")), Cp1251Result());
    EXPECT_EQ(FileBytes(dir.path("r.txt")), Cp1251Result());
    // A table is a header of 8 bytes and 12 bytes for each row, and the machine has four
    // transitions.
    EXPECT_EQ(FileBytes(dir.path("m.prs")).size(), 8 + 12 * 4);
}

} // namespace
} // namespace tcoder::cli::test
