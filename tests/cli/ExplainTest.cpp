/*
 * Runs the explain command on small tables and checks its account of a coding run in three ways:
 * against fixed text, through its JSON form, and against what encode reports for the same file.
 * One test pins the whole text for a simple path, and others use tables where a tie, a self-loop,
 * a gap or a failure changes the wording or the exit status. The last one compares explain with
 * encode over 150 generated tables and adds up the printed costs. Each table is written to a
 * temporary folder and the tool is started on it as a user would, so what is tested is its output
 * and not its internals.
 */
#include "CliTestSupport.h"
#include "RandomTables.h"

#include <gtest/gtest.h>

namespace tcoder::cli::test {
namespace {

using Json = nlohmann::json;

// Each row is source state, target state and weight. The weights fall along the chain, so the
// edges are taken in table order, and each step is left with a single free candidate.
const std::vector<TTransition> PathRows{{1, 2, 5}, {2, 3, 3}, {3, 4, 1}};

// The figures can be followed by hand. State 3 differs from state 2 in one bit at weight 3, which
// costs 1×3² = 9; state 4 adds 1×1² = 1. The weights 5 + 3 + 1 make 9, and 10 / 9 is printed as
// 1,1111.
TEST(Explain, GoesThroughThePathTableStepByStep) {
    TempFolder dir;
    const auto f = dir.put("path.prs", TableBytes(3, 4, PathRows));
    const ToolRun r = RunTool({"explain", f});
    EXPECT_EQ(r.status, ExitCoded);
    EXPECT_EQ(r.err, "");
    // The output is compared as a whole, so any change to wording, spacing or blank lines has to
    // be made here too.
    const std::string expected =
        "Разбор кодирования: " + f +
        "\n"
        "Состояний 4, строк 3, длина кода 2.\n"
        "\n"
        "Рёбра\n"
        "  Для T-триггеров направление перехода не важно: строки a→b и b→a одной пары\n"
        "  состояний — одно ребро, и веса строк одной пары складываются.\n"
        "  Рёбра в порядке таблицы:\n"
        "  р1  2–1  вес 5  (строка 1)\n"
        "  р2  3–2  вес 3  (строка 2)\n"
        "  р3  4–3  вес 1  (строка 3)\n"
        "\n"
        "Порядок рёбер\n"
        "  Первым идёт самое тяжёлое ребро, затем каждый раз самое тяжёлое из рёбер, касающихся\n"
        "  уже взятых; при равном весе — то, что раньше в списке рёбер.\n"
        "  1.  р1  2–1  вес 5\n"
        "  2.  р2  3–2  вес 3\n"
        "  3.  р3  4–3  вес 1\n"
        "\n"
        "Начальные коды\n"
        "  Концы первого ребра 2–1 получают коды 00 и 01: состояние 2 = 00, состояние 1 = 01.\n"
        "\n"
        "Шаги\n"
        "  Рёбра проходятся в этом порядке. У ребра с незакодированным концом (сначала\n"
        "  смотрится первый конец, затем второй) кодируется этот конец. Кандидаты — свободные\n"
        "  коды в одном бите от кода закодированного соседа (а если таких нет — в двух битах),\n"
        "  по соседям и по битам слева направо. Стоимость кода — сумма по рёбрам состояния от\n"
        "  текущего ребра порядка и дальше: число битов, в которых код отличается от кода\n"
        "  соседа, × вес². Выбирается самый дешёвый кандидат, при равной стоимости — первый.\n"
        "\n"
        "Шаг 1. Ребро 3–2 (вес 3, №2 в порядке): кодируется состояние 3.\n"
        "  Закодированные соседи: 2 = 00.\n"
        "  Кандидаты — свободные коды в одном бите от кодов соседей:\n"
        "    10  от 2 = 00, бит 1  1×3² = 9\n"
        "  Выбран 10: единственный кандидат, стоимость 9.\n"
        "\n"
        "Шаг 2. Ребро 4–3 (вес 1, №3 в порядке): кодируется состояние 4.\n"
        "  Закодированные соседи: 3 = 10.\n"
        "  Кандидаты — свободные коды в одном бите от кодов соседей:\n"
        "    11  от 3 = 10, бит 2  1×1² = 1\n"
        "  Выбран 11: единственный кандидат, стоимость 1.\n"
        "\n"
        "Переходы с кодами\n"
        "  ребро  состояния  коды   биты меняются  вес  стоимость\n"
        "  р1     2–1        00 01  2              5    — начальные коды\n"
        "  р2     3–2        10 00  1              3    9, шаг 1\n"
        "  р3     4–3        11 10  2              1    1, шаг 2\n"
        "\n"
        "Качество кодирования\n"
        "  Числитель — сумма стоимостей шагов: 9 + 1 = 10.\n"
        "  Знаменатель — веса рёбер порядка с №1 по №4, по одному на состояние (где ребра нет, "
        "0):\n"
        "    5 + 3 + 1 + 0 = 9.\n"
        "  Качество: 10 / 9 = 1,1111.\n"
        "\n"
        "Результирующая таблица для T-триггера\n"
        "Качество кодирования: 1,1111\n"
        "Состояние 1: 01\n"
        "Состояние 2: 00\n"
        "Состояние 3: 10\n"
        "Состояние 4: 11\n"
        "\n"
        "\n";
    EXPECT_EQ(r.out, expected);
}

TEST(Explain, SaysWhatTheOrderOfEdgesAndOfCandidatesDecided) {
    // A self-loop first, two edges of weight 1 competing for the third place, and two
    // candidates of equal cost.
    TempFolder dir;
    // The self-loop is heaviest and goes first, then 2–1 as the heaviest edge touching state 1.
    // Edges 3–2 and 3–1 then tie at weight 1. For state 3, code 11 is one bit from 01 and two from
    // 00, and 10 is the reverse, so both cost 3.
    const auto f =
        dir.put("loop.prs", TableBytes(4, 3, {{1, 1, 4}, {1, 2, 2}, {2, 3, 1}, {3, 1, 1}}));
    const ToolRun text = RunTool({"explain", f});
    // Only the fragments that depend on a tie or the loop are looked for; the fixed layout is
    // pinned by the path test.
    for (const char* line :
         {"  Первое ребро 1–1 — петля: состояние 1 = 00;\n"
          "  другой конец второго ребра 2–1 получает 01: состояние 2 = 01.\n",
          "  3.  р3  3–2  вес 1  столько же весит р4 (3–1), но р3 раньше в списке\n",
          "    11  от 2 = 01, бит 1  1×1² + 2×1² = 3\n"
          "    10  от 1 = 00, бит 1  2×1² + 1×1² = 3\n"
          "  Выбран 11: стоимость 3, как и у 10;\n"
          "  при равной стоимости берётся первый по порядку кандидатов.\n",
          "  р1     1–1        00     нет            4    — петля\n",
          "  р2     2–1        01 00  2              2    — начальные коды\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin\n" << text.out;

    // The JSON output is an array, and the one file given is its first element.
    const Json j = RunTool({"explain", "--json", f}).json().at(0);
    // Indexes count from 0, but tie_with holds an edge's number in the list, counted from 1. The
    // fourth place has no rival because only one edge is left by then.
    EXPECT_EQ(j["order"][2]["tie_with"], 4);
    EXPECT_TRUE(j["order"][3]["tie_with"].is_null());
    // The first two edges already give states 1 and 2 their codes, and the last edge joins two
    // coded states, so only state 3 takes a step.
    ASSERT_EQ(j["steps"].size(), 1u);
    EXPECT_EQ(j["steps"][0]["decided_by_order"], true);
    EXPECT_EQ(j["steps"][0]["code"], "11");
    EXPECT_EQ(j["steps"][0]["candidates"][1]["code"], "10");
    EXPECT_EQ(j["seeds"], Json::parse(R"([{"state":1,"code":"00"},{"state":2,"code":"01"}])"));

    // The first edge's rival as the last edge of the list.
    const auto tie = dir.put("tie.prs", TableBytes(3, 3, {{1, 2, 3}, {2, 3, 1}, {3, 1, 3}}));
    // Edges 1 and 3 both weigh 3 with a lighter one between them, so the rival is found only if
    // the search runs to the end of the list.
    const ToolRun tied = RunTool({"explain", tie});
    EXPECT_NE(
        tied.out.find("  1.  р1  2–1  вес 3  столько же весит р3 (3–1), но р1 раньше в списке\n"),
        std::string::npos)
        << tied.out;
}

TEST(Explain, EndsAsEncodeEnds) {
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no such file
        int exit;
        const char* outHas;
        // Looked for right after the file's path; an empty string means that nothing at all may be
        // written to the error stream.
        const char* errHas;
    };
    // A KISS2 machine with named states. They are numbered as they first appear, so done is state
    // 3, and the explanation has to show the name beside the number.
    const std::string machine = ".i 1\n.o 1\n0 idle busy 1\n1 busy idle 0\n0 busy done 1\n";
    // In apart.prs the two edges share no state, stray.prs points to state 5 of 2, and in gap.prs
    // no row mentions state 3. In full.prs state 6 is tied only to state 2. Seven of the eight
    // 3-bit codes lie within two bits of state 2's code, counting that code itself, and the other
    // seven states hold them all, so state 6 is charged three bits: 3×3² = 27.
    const Case cases[] = {
        {"apart.prs", TableBytes(2, 4, {{1, 2, 1}, {3, 4, 1}}), ExitFileOrRunFailure,
         "Ошибка в наборе данных:\n  граф переходов не связен: ни одно из оставшихся рёбер (р2 "
         "4–3)\n",
         ": Ошибка в наборе данных\n"},
        {"stray.prs", TableBytes(1, 2, {{1, 5, 1}}), ExitFileOrRunFailure,
         "  таблица не подходит для кодирования", ": Ошибка в наборе данных\n"},
        {"gap.prs", TableBytes(2, 4, {{1, 2, 1}, {2, 4, 1}}), ExitUncoded, "Состояние 3: __\n", ""},
        {"missing.prs", QByteArray(), ExitFileOrRunFailure, "", ": Ошибка открытия файла \n"},
        {"full.prs",
         TableBytes(7, 8,
                    {{1, 5, 3}, {2, 7, 8}, {3, 2, 3}, {4, 2, 6}, {5, 2, 9}, {6, 2, 3}, {8, 7, 8}}),
         ExitUncoded,
         "  Свободных кодов в одном и в двух битах от соседей нет.\n  Состояние 6 остаётся "
         "незакодированным (___); его стоимость 3×3² = 27 всё равно входит в сумму.\n",
         ""},
        {"m.kiss2", QByteArray::fromStdString(machine), ExitCoded,
         "кодируется состояние 3 (done).\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // With no bytes the path is passed on without creating the file, which makes the tool fail
        // to open it.
        const std::string f = c.bytes.isEmpty() ? dir.path(c.name) : dir.put(c.name, c.bytes);
        const ToolRun r = RunTool({"explain", f});
        EXPECT_EQ(r.status, c.exit);
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
        if (*c.errHas == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(f + c.errHas), std::string::npos) << r.err;
        }
    }
}

// The explanation watches the run that encode makes: the same codes and figures on any table,
// and its steps add up to them.
TEST(Explain, IsTheRunThatEncodeMakes) {
    TempFolder dir;
    int coded = 0;
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        // Each table has its own generator, so the seed shown by the trace is enough to reproduce
        // a failure.
        tcoder::test::Rng rng(seed);
        const tcoder::test::TableCase c = tcoder::test::EditorTable(rng);
        const auto f =
            dir.put("t.prs", TableBytes(static_cast<int32_t>(c.rows.size()), c.stateCount, c.rows));
        const ToolRun encode = RunTool({"encode", "--json", f});
        const ToolRun explain = RunTool({"explain", "--json", f});
        EXPECT_EQ(explain.status, encode.status);
        const Json e = encode.json().at(0);
        const Json x = explain.json().at(0);
        EXPECT_EQ(x["status"], e["status"]);
        EXPECT_EQ(x["states"], e["states"]);
        // A failed run has no quality figures to compare, so the check ends with the status and
        // the states.
        if (e["status"] == "run-failure")
            continue;
        ++coded;
        const Json& q = x["quality"];
        EXPECT_EQ(q["total_cost"], e["total_cost"]);
        EXPECT_EQ(q["weight_sum"], e["weight_sum"]);
        EXPECT_EQ(q["text"], e["quality_text"]);
        // The sums are built from the bottom up: the terms must give each step's cost, and the
        // steps must give the total that encode reports.
        int64_t steps = 0;
        for (const Json& s : x["steps"]) {
            steps += s["cost"].get<int64_t>();
            int64_t terms = 0;
            for (const Json& t : s["terms"])
                terms += t["cost"].get<int64_t>();
            EXPECT_EQ(terms, s["cost"]);
        }
        EXPECT_EQ(steps, q["total_cost"]);
        int64_t weights = 0;
        for (const Json& w : q["weight_terms"])
            weights += w.get<int64_t>();
        EXPECT_EQ(weights, q["weight_sum"]);
        // Every state's code comes from the seeds or from the last step that coded it.
        std::map<int, std::string> last;
        // Seeds go in first and steps follow in order, so a later entry for the same state
        // replaces an earlier one.
        for (const Json& s : x["seeds"])
            last[s["state"]] = s["code"];
        for (const Json& s : x["steps"])
            last[s["state"]] = s["code"];
        for (const Json& s : e["states"]) {
            // An uncoded state has no code to compare, so it is passed over.
            if (s["coded"]) {
                EXPECT_EQ(last[s["number"]], s["code"]) << "state " << s["number"];
            }
        }
    }
    // Failed runs skip most of the checks, so at least 100 of the 150 tables have to get past that
    // point for the comparison to mean something. Runs that leave some states uncoded count as
    // well.
    EXPECT_GE(coded, 100);
}

} // namespace
} // namespace tcoder::cli::test
