/*
 * Tests the check command, which compares a result file with the codes the program itself gives
 * for a table. A right result exits with 0, a wrong one with 1 and a verdict on standard output,
 * and a result or table that cannot be used with ExitFileOrRunFailure and a message on standard
 * error. The class form, with a folder of tables and a folder of results, puts one line per result
 * on standard output instead and ends with a total.
 */
#include "CliTestSupport.h"
#include "Windows1251.h"

#include <gtest/gtest.h>

namespace tcoder::cli::test {
namespace {

// Edges 1-2, 2-3 and 3-4 with weights 5, 3 and 1. The program codes the states 01, 00, 10 and 11
// with quality 1,1111; the cases below start from that answer and alter it.
const std::vector<TTransition> PathRows{{1, 2, 5}, {2, 3, 3}, {3, 4, 1}};

// For the cases with Russian text in the encoding of a saved result file; bare lists of codes are
// ASCII and need no conversion.
QByteArray Cp1251(const std::string& utf8) {
    return EncodeWindows1251(QString::fromStdString(utf8));
}

TEST(Check, TakesTheProgramsOwnResultsAndPlainLists) {
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const auto key = dir.path("key.txt");
    // Writes the key that the first case hands back to check, so nothing after this makes sense if
    // it fails.
    ASSERT_EQ(RunTool({"encode", table, "--out", key}).status, ExitCoded);
    const std::string machine = ".i 1\n.o 1\n0 idle busy 1\n1 busy idle 0\n0 busy done 1\n";
    const auto m = dir.put("m.kiss2", machine);
    // The forms taken as right: a saved result file, bare codes in state order, numbered codes in
    // another order with stray blanks and CRLF, numbered and bare lines mixed, and the text encode
    // prints for a machine, with state names in it. A quality of 1.11110 passes for 1,1111, so
    // neither the separator nor a trailing zero matters.
    const struct {
        std::string table;
        QByteArray result;
        const char* says;
    } cases[] = {
        {table, FileBytes(key),
         ": верно: коды 4 состояний и качество 1,1111 совпадают с программой\n"},
        {table, "01\n00\n10\n11\n",
         ": верно: коды 4 состояний совпадают с программой (качества в файле нет)\n"},
        {table, "1: 01\r\n 3 :10\r\n4: 11\r\n2: 00\r\n", ": верно"},
        {table, Cp1251("Качество кодирования: 1.11110\nСостояние 1: 01\n00\n10\n11\n"), ": верно"},
        {m, QByteArray::fromStdString(RunTool({"encode", m}).out), ": верно: коды 3 состояний и"},
    };
    for (const auto& c : cases) {
        const auto result = dir.put("result.txt", c.result);
        const ToolRun r = RunTool({"check", c.table, result});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(result + c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(Check, NamesTheFirstCodeThatDiffersAndTheStepThatChoseIt) {
    // Tree (3,4,9), (4,2,5), (2,1,1): the seeds code 4 and 3, step 1 state 2, step 2 state 1.
    const std::vector<TTransition> late{{3, 4, 9}, {4, 2, 5}, {2, 1, 1}};
    // Eight states need three bits, and the run leaves state 6 without a code, so its code reads
    // ___ instead of __.
    const std::vector<TTransition> full{{1, 5, 3}, {2, 7, 8}, {3, 2, 3}, {4, 2, 6},
                                        {5, 2, 9}, {6, 2, 3}, {8, 7, 8}};
    // The verdict names the first difference and lists the other states after it. For 01 00 11 10
    // against 01 00 10 11 that is state 3, chosen at step 1, with state 4 as the remaining one.
    // Cases that give no state count use 4.
    const struct {
        const char* name;
        std::vector<TTransition> rows;
        std::string result;
        const char* says;
        int32_t states = 4;
    } cases[] = {
        {"a step", PathRows, "01\n00\n11\n10\n",
         "неверно: состояние 3 — код 11, а у программы 10, выбранный на шаге 1 разбора; не "
         "совпадают ещё состояние 4\n"},
        {"a seed", PathRows, "00\n01\n10\n11\n",
         "неверно: состояние 1 — код 00, а у программы 01, начальный код разбора; не совпадают ещё "
         "состояние 2\n"},
        {"in the order of the run, not of the numbers", late, "00\n11\n01\n00\n",
         "неверно: состояние 2 — код 11, а у программы 10, выбранный на шаге 1 разбора; не "
         "совпадают ещё состояние 1\n"},
        {"a code left out", PathRows, "01\n00\n10\n",
         "неверно: нет кода состояния 4; у программы "
         "11, выбранный на шаге 2 разбора\n"},
        {"a state too many", PathRows, "01\n00\n10\n11\n00\n",
         "неверно: в таблице 4 состояний, а в результате есть состояние 5\n"},
        {"the quality", PathRows, "Качество кодирования: 1,25\n01\n00\n10\n11\n",
         "неверно: коды совпадают, но качество 1,25, а у программы 1,1111\n"},
        {"a state left uncoded",
         {{1, 2, 1}, {2, 4, 1}},
         "01\n00\n11\n10\n",
         "неверно: состояние 3 — код 11, а у программы __: программа не встречала это состояние\n"},
        {"a state the run found no code for", full, "100\n001\n010\n011\n000\n110\n101\n111\n",
         "неверно: состояние 6 — код 110, а у программы ___: на шаге 6 разбора свободного кода не "
         "нашлось\n",
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const auto table =
            dir.put("t.prs", TableBytes(static_cast<int32_t>(c.rows.size()), c.states, c.rows));
        const auto result = dir.put("r.txt", c.result);
        const ToolRun r = RunTool({"check", table, result});
        EXPECT_EQ(r.status, 1);
        // The whole output is compared, so the pointer to explain must follow each kind of
        // verdict, with the table's path as it was given.
        EXPECT_EQ(r.out, result + ": " + c.says +
                             "  Как программа кодирует таблицу: tcoder-cli explain " + table +
                             "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Check, SaysWhereAResultCannotBeRead) {
    const struct {
        const char* name;
        // Because empty bytes stand for a missing file, the case of a file without codes holds two
        // line ends instead.
        QByteArray bytes; // empty: no such file
        const char* says;
    } cases[] = {
        {"missing", QByteArray(), ": Ошибка открытия файла \n"},
        {"empty", "\n\n", ": в файле нет ни одного кода состояния\n"},
        {"a word", "01\n00\n1x\n",
         ":3: строка не похожа ни на код состояния, ни на строку файла результата: «1x»\n"},
        {"not a code", Cp1251("Состояние 1: 0а\n"),
         ":1: «0а» — не код состояния: код пишется из 0 и 1\n"},
        {"twice", "1: 01\n2: 00\n1: 10\n", ":3: состояние 1 уже было в строке 1\n"},
        {"no number", Cp1251("Качество кодирования: много\n01\n"),
         ":1: «много» — не число: качество пишется как 1,1111\n"},
        {"a control character", QByteArray("01\n\x1b[2J\n"),
         ":2: строка не похожа ни на код состояния, ни на строку файла результата: «?[2J»\n"},
        {"too big", QByteArray(1 << 21, '0'), ": больше 1 МиБ: это не результат\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const auto table = dir.put("path.prs", TableBytes(3, 4, PathRows));
        const std::string result =
            c.bytes.isEmpty() ? dir.path("r.txt") : dir.put("r.txt", c.bytes);
        const ToolRun r = RunTool({"check", table, result});
        EXPECT_EQ(r.status, ExitFileOrRunFailure);
        EXPECT_EQ(r.err, result + c.says);
        EXPECT_EQ(r.out, "");
    }
    // Edges 1-2 and 3-4 do not meet, so the run itself fails; the message names the table, not the
    // result.
    TempFolder dir;
    const auto apart = dir.put("apart.prs", TableBytes(2, 4, {{1, 2, 1}, {3, 4, 1}}));
    const ToolRun r = RunTool({"check", apart, dir.put("r.txt", std::string("0\n1\n"))});
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_EQ(r.err, apart + ": Ошибка в наборе данных\n");
}

TEST(Check, GoesThroughAClassOneLinePerResult) {
    TempFolder dir;
    // Makes three tables and, beside them, the result files that serve as right answers below.
    ASSERT_EQ(RunTool({"variants", "--states", "5", "--rows", "6", "--count", "3", "--seed", "4",
                       "--out-dir", dir.path("class")})
                  .status,
              ExitCoded);
    // A result belongs to a table when its name is the table's, alone or followed by a blank or
    // hyphen and more text. variant-1 is not taken for variant-01, and the hidden file gets no
    // line at all.
    dir.put("results/variant-01-ivanov.txt", FileBytes(dir.path("class/variant-01.txt")));
    dir.put("results/variant-01 petrov.txt", std::string("0\n"));
    dir.put("results/variant-02.txt", std::string("zz\n"));
    dir.put("results/variant-1.txt", FileBytes(dir.path("class/variant-01.txt")));
    dir.put("results/.hidden", std::string("zz\n"));
    const ToolRun r =
        RunTool({"check", "--tables", dir.path("class"), "--results", dir.path("results")});
    // An unreadable result outweighs a wrong one, which alone would give 1.
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    // Results come in name order, where a blank sorts before a hyphen, then the tables without a
    // result, then the total. The two errors are variant-02 and variant-1; the missing result for
    // variant-03 has its line but is not counted.
    const std::vector<std::string> starts{
        "variant-01 petrov.txt: неверно: ",
        "variant-01-ivanov.txt: верно: коды 5 состояний и качество ",
        "variant-02.txt:1: строка не похожа ни на код состояния",
        "variant-1.txt: нет таблицы с таким именем в " + dir.path("class"),
        "variant-03.prs: результата нет",
        "Итого: верно 1, неверно 1, ошибок 2.",
    };
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), starts.size()) << r.out;
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_TRUE(got[i].starts_with(starts[i])) << got[i];

    dir.put("fixed/variant-01-ivanov.txt", FileBytes(dir.path("class/variant-01.txt")));
    const ToolRun right =
        RunTool({"check", "--tables", dir.path("class"), "--results", dir.path("fixed")});
    // Tables 02 and 03 have no result here, and that alone does not make the run fail.
    EXPECT_EQ(right.status, 0);
    EXPECT_NE(right.out.find("Итого: верно 1, неверно 0, ошибок 0.\n"), std::string::npos);
}

TEST(Check, TakesOneFormOrTheOther) {
    // Either a table with one result, or --tables together with --results; half of a form or a mix
    // of both is refused. Two dashes are refused too, since standard input can be read once.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"check"},
                                               {"check", "t.prs"},
                                               {"check", "t.prs", "r.txt", "--tables", "d"},
                                               {"check", "--tables", "d"},
                                               {"check", "-", "-"}}) {
        const ToolRun r = RunTool(args);
        EXPECT_EQ(r.status, ExitUsage) << args.size();
        EXPECT_NE(r.err.find("Try 'tcoder-cli check --help'"), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace tcoder::cli::test
