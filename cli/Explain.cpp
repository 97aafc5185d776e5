/*
 * Runs the coding of one table or machine while taking notes, then tells from the notes how each
 * code came about, as Russian text or as one JSON object. ExplainFile loads the file into a Store
 * and passes it to ExplainRun, which gives RunEncoding a Recorder as both its observer and its
 * presenter. The Recorder fills an Explanation, and the printers work from that alone, without the
 * Store. Edges, rows, states and steps are numbered from 1 in the output but stored from index 0,
 * hence the many shifts by one. A run that fails leaves a partly filled Explanation, so parts that
 * need final codes depend on its completed flag.
 */
#include "Explain.h"

#include "CodedMachine.h"
#include "Coding.h"
#include "Columns.h"
#include "Printing.h"
#include "ResultFile.h"
#include "RunMessages.h"
#include "ToolFiles.h"
#include "Utf8.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>

namespace tcoder::cli {

bool ExplainedStep::coded() const {
    return ParseCode(decision.code).has_value();
}

// True when the chosen candidate won by its place in the list. The count includes the chosen one
// itself, so a tie means at least two: costs 5, 3, 3 with cost 3 chosen count 2 and give true,
// while 5, 3, 4 count 1 and give false.
bool ExplainedStep::decidedByOrder() const {
    const auto& c = decision.candidates;
    // Covers a step without candidates, where the list is empty and there is no choice to judge.
    if (decision.chosen >= c.size())
        return false;
    return std::count_if(c.begin(), c.end(), [this](const CandidateCode& other) {
               return other.cost == decision.cost;
           }) > 1;
}

// A code counts as missing when ParseCode rejects its text. With no codes recorded, as after a
// failed run, the answer is false, so callers have to look at completed first.
bool Explanation::uncoded() const {
    return std::any_of(codes.begin(), codes.end(),
                       [](const std::string& c) { return !ParseCode(c).has_value(); });
}

// Gives the step number from 1, 0 for a state that got its code before the first step, and nothing
// for a state found in neither place.
std::optional<std::size_t> Explanation::stepOf(int32_t state) const {
    // Goes backwards, so a state with several steps is given its latest one. Counting k down to 1
    // and reading k - 1 also keeps the unsigned index from wrapping below zero.
    for (std::size_t k = steps.size(); k > 0; --k)
        if (steps[k - 1].decision.state == state)
            return k;
    const bool seeded = std::any_of(seeds.begin(), seeds.end(),
                                    [state](const auto& seed) { return seed.first == state; });
    return seeded ? std::optional<std::size_t>(0) : std::nullopt;
}

int Explanation::orderChoices() const {
    return static_cast<int>(std::count_if(
        steps.begin(), steps.end(), [](const ExplainedStep& s) { return s.decidedByOrder(); }));
}

bool Explanation::edgeOrderTies() const {
    return std::any_of(order.begin(), order.end(),
                       [](const PlacedEdge& p) { return p.rival != 0; });
}

namespace {

// Watches the run and takes down what it hands to the windows.
class Recorder : public RunObserver, public ResultPresenter {
public:
    // Keeps references only: both the store and the Explanation must outlive the recorder.
    Recorder(const Store& store, Explanation& x) : store_(store), x_(x) {}

    // Store slots run from 1, the vector from 0, so edge number k is edges[k - 1] in all the code
    // below. The merged flag lets FailureReason tell a rejected table from a later failure.
    void EdgesMerged(const Store& s) override {
        x_.merged = true;
        for (int32_t k = 1; k <= s.EdgeCount; ++k)
            x_.edges.push_back(s.EdgeList[k]);
    }
    void EdgePlaced(const Store&, int32_t, int32_t listPos, int32_t rival) override {
        x_.order.push_back({listPos, rival});
    }
    // Takes the states whose code can already be parsed at this point; the others get theirs in
    // steps or stay uncoded.
    void CodesSeeded(const Store& s) override {
        for (int32_t st = 1; st <= s.StateCount; ++st)
            if (ParseCode(s.StateCodes[st]))
                x_.seeds.emplace_back(st, s.StateCodes[st]);
    }
    // The edge and the neighbours are copied at the time of the step, with the codes the
    // neighbours had then, so the record does not depend on what the store holds later.
    void StateCoded(const Store& s, const CodingStep& step) override {
        ExplainedStep e{step, s.EdgeOrder[step.edgePos], {}};
        for (int32_t k = 1; k <= s.NeighbourCount; ++k)
            e.neighbours.push_back(s.Neighbours[k]);
        x_.steps.push_back(std::move(e));
    }

    // Takes the final figures from the store along with the lines shown. CodeLen is read again
    // here, replacing the value ExplainRun noted before the run.
    void ShowCodes(const std::vector<std::string>& lines, const std::string& qualityText) override {
        x_.codes = lines;
        x_.qualityText = qualityText;
        x_.codeLen = store_.CodeLen;
        x_.totalCost = store_.TotalCost;
        x_.weightSum = store_.WeightSum;
        x_.quality = store_.Quality;
        // Keeps one denominator term for each state, padded with 0 beyond the slots that count.
        // With 5 states and 4 slots the fifth term is 0, which leaves the sum alone but keeps the
        // list as long as the states.
        for (int32_t i = 1; i <= store_.StateCount; ++i)
            x_.weightTerms.push_back(i <= WeightSumSlots(store_) ? store_.EdgeOrder[i].Weight : 0);
    }
    // Nothing to note here: Explanation::uncoded() works this out from the recorded codes.
    void ReportUncoded() override {}
    void ShowResults() override {}

private:
    const Store& store_;
    Explanation& x_;
};

} // namespace

// Notes the input first, then runs the coding, so the rows are there for the report even if the
// run fails at its start.
Explanation ExplainRun(Store& store, const Environment& env, std::vector<std::string> names) {
    Explanation x;
    // The run has not checked the table yet, so RowCount may exceed the limit; MaxRows bounds the
    // copy.
    for (int32_t i = 1; i <= store.RowCount && i <= MaxRows; ++i)
        x.rows.push_back(store.Table[i]);
    x.states = store.StateCount;
    x.codeLen = store.CodeLen;
    x.names = std::move(names);
    Recorder recorder(store, x);
    try {
        // The recorder goes in twice, once as presenter and once as observer. It must be the same
        // object, because both halves fill the same Explanation.
        RunEncoding(store, recorder, env.decimalSeparator, recorder);
        x.completed = true;
    } catch (const RunFailure&) {
        // What was recorded before the failure stays in x, and FailureReason reads the cause from
        // how much there is. Exceptions of other types pass through to the caller.
        x.completed = false;
    }
    return x;
}

// Returns nothing when the file cannot be loaded. A run that fails after loading still returns an
// Explanation, with completed false.
std::optional<Explanation> ExplainFile(const std::string& file, const Environment& env,
                                       std::ostream& err) {
    auto store = std::make_unique<Store>(); // as a freshly started program has it
    PrefixedSink sink(err, file);
    std::vector<std::string> names;
    // Only a machine brings state names; for a transition table the list stays empty.
    if (IsKiss2Name(file)) {
        std::optional<Kiss2Machine> m = LoadKiss2(file, *store, sink, err, false);
        if (!m)
            return std::nullopt;
        names = std::move(m->names);
    } else if (!LoadTable(file, *store, sink)) {
        return std::nullopt;
    }
    return ExplainRun(*store, env, std::move(names));
}

namespace {

using Json = nlohmann::ordered_json;

// States count from 1 and StateLabel takes an index from 0, so state 1 asks for index 0.
std::string Label(const Explanation& x, int32_t state) {
    return StateLabel(static_cast<std::size_t>(state - 1), x.names);
}

std::string Pair(const Explanation& x, const TEdge& e) {
    return Label(x, e.FromState) + "–" + Label(x, e.ToState);
}

// The prefix is a Cyrillic letter, like the text around it: searching the output for a Latin p
// finds no edge.
std::string EdgeName(int32_t number) {
    return "р" + std::to_string(number);
}

// Valid only after a completed run, because ShowCodes is what fills codes; before that the index
// would lie outside the vector. Both printers check completed before they get here.
const std::string& CodeOf(const Explanation& x, int32_t state) {
    return x.codes[static_cast<std::size_t>(state - 1)];
}

// The number in the edge list of the edge between two states.
class EdgeIndex {
public:
    explicit EdgeIndex(const Explanation& x) {
        for (std::size_t k = 0; k < x.edges.size(); ++k)
            numbers_[Key(x.edges[k].FromState, x.edges[k].ToState)] = static_cast<int32_t>(k + 1);
    }
    // Returns 0 when the two states share no edge. That cannot be mistaken for a number, since
    // edges count from 1, and callers test for e > 0 before they subtract 1.
    int32_t of(int32_t a, int32_t b) const {
        const auto it = numbers_.find(Key(a, b));
        return it == numbers_.end() ? 0 : it->second;
    }

private:
    // Puts the larger state first, so both directions meet in one key: (2, 5) and (5, 2) both
    // become (5, 2).
    static std::pair<int32_t, int32_t> Key(int32_t a, int32_t b) {
        return {std::max(a, b), std::min(a, b)};
    }
    std::map<std::pair<int32_t, int32_t>, int32_t> numbers_;
};

// The rows of the table that make up each edge, by row number from 1.
std::vector<std::vector<std::size_t>> RowsOfEdges(const Explanation& x, const EdgeIndex& index) {
    // Sized by the edges, so rows[k] belongs to edge k + 1. If the run failed before merging,
    // there are no edges, each lookup gives 0 and the result is empty.
    std::vector<std::vector<std::size_t>> rows(x.edges.size());
    for (std::size_t i = 0; i < x.rows.size(); ++i)
        if (const int32_t e = index.of(x.rows[i].FromState, x.rows[i].ToState); e > 0)
            rows[static_cast<std::size_t>(e - 1)].push_back(i + 1);
    return rows;
}

// Where the codes of two states differ, 1-based from the left; nothing unless both are coded.
std::optional<std::vector<int>> Toggles(const std::string& a, const std::string& b) {
    // An empty list and no list mean different things: equal codes give an empty one, a missing
    // code gives none. For 0110 and 0011 the result is 2 and 4.
    if (!ParseCode(a) || !ParseCode(b) || a.size() != b.size())
        return std::nullopt;
    std::vector<int> bits;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            bits.push_back(static_cast<int>(i + 1));
    return bits;
}

// Where each edge's share of the numerator was taken: the step (from 1) and the share.
std::vector<std::vector<std::pair<std::size_t, int64_t>>> ChargesOfEdges(const Explanation& x,
                                                                         const EdgeIndex& index) {
    // A cost term of a step belongs to the edge between the state coded there and the term's
    // neighbour. An edge may gather several shares or none; PrintTransitions says why when there
    // are none.
    std::vector<std::vector<std::pair<std::size_t, int64_t>>> charges(x.edges.size());
    for (std::size_t k = 0; k < x.steps.size(); ++k)
        for (const CostTerm& t : x.steps[k].decision.terms)
            if (const int32_t e = index.of(x.steps[k].decision.state, t.neighbour); e > 0)
                charges[static_cast<std::size_t>(e - 1)].emplace_back(k + 1, t.cost);
    return charges;
}

std::string Join(const std::vector<std::string>& parts, const std::string& between) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : between) + parts[i];
    return text;
}

template <class T>
std::string JoinNumbers(const std::vector<T>& numbers, const std::string& between) {
    std::vector<std::string> parts;
    for (const T& n : numbers)
        parts.push_back(std::to_string(n));
    return Join(parts, between);
}

// "1×3² + 2×1² = 11"; "0" without terms.
std::string CostText(const std::vector<CostTerm>& terms, int64_t cost) {
    std::vector<std::string> parts;
    for (const CostTerm& t : terms)
        parts.push_back(std::to_string(t.bits) + "×" + std::to_string(t.weight) + "²");
    return parts.empty() ? std::to_string(cost) : Join(parts, " + ") + " = " + std::to_string(cost);
}

// A long sum broken into lines of at most about 96 characters.
void PrintSum(const std::string& lead, const std::vector<std::string>& terms,
              const std::string& result, std::ostream& out) {
    // Widths come from TextWidth and not from size(), as a Cyrillic letter takes two bytes in
    // UTF-8. With 90 columns filled, a piece such as " + 1234" makes 97, so the line is closed
    // with " +" and 1234 opens the next one. The first term stays with the lead however long it
    // is, and the result is added unmeasured, which is why the limit is approximate.
    std::string line = lead;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const std::string piece = (i == 0 ? "" : " + ") + terms[i];
        if (i > 0 && TextWidth(line) + TextWidth(piece) > 96) {
            out << line << " +\n";
            line = "    " + terms[i];
        } else {
            line += piece;
        }
    }
    out << line << result << '\n';
}

void PrintEdges(const Explanation& x, const EdgeIndex& index, std::ostream& out) {
    out << "\nРёбра\n"
           "  Для T-триггеров направление перехода не важно: строки a→b и b→a одной пары\n"
           "  состояний — одно ребро, и веса строк одной пары складываются.\n"
           "  Рёбра в порядке таблицы:\n";
    // Lets each merged weight be traced to the table. An edge from rows 2 and 5 with weights 3 and
    // 4 shows weight 7 and "(строки 2, 5: 3 + 4)"; an edge from a single row names just that row.
    const auto rows = RowsOfEdges(x, index);
    std::vector<std::vector<std::string>> lines;
    for (std::size_t k = 0; k < x.edges.size(); ++k) {
        const TEdge& e = x.edges[k];
        std::string from = rows[k].size() == 1 ? "строка " : "строки ";
        from += JoinNumbers(rows[k], ", ");
        if (rows[k].size() > 1) {
            std::vector<int32_t> weights;
            for (std::size_t r : rows[k])
                weights.push_back(x.rows[r - 1].Weight);
            from += ": " + JoinNumbers(weights, " + ");
        }
        lines.push_back({EdgeName(static_cast<int32_t>(k + 1)), Pair(x, e),
                         "вес " + std::to_string(e.Weight), "(" + from + ")"});
    }
    PrintColumns(lines, "  ", out);
}

void PrintOrder(const Explanation& x, std::ostream& out) {
    out << "\nПорядок рёбер\n"
           "  Первым идёт самое тяжёлое ребро, затем каждый раз самое тяжёлое из рёбер, "
           "касающихся\n"
           "  уже взятых; при равном весе — то, что раньше в списке рёбер.\n";
    std::vector<std::vector<std::string>> lines;
    for (std::size_t m = 0; m < x.order.size(); ++m) {
        const PlacedEdge& p = x.order[m];
        const TEdge& e = x.edges[static_cast<std::size_t>(p.edge - 1)];
        std::string why;
        // rival is the number of an equally heavy edge that lost to this one by standing later in
        // the list. With 0 there was none, and the column stays empty.
        if (p.rival != 0)
            why = "столько же весит " + EdgeName(p.rival) + " (" +
                  Pair(x, x.edges[static_cast<std::size_t>(p.rival - 1)]) + "), но " +
                  EdgeName(p.edge) + " раньше в списке";
        lines.push_back({std::to_string(m + 1) + ".", EdgeName(p.edge), Pair(x, e),
                         "вес " + std::to_string(e.Weight), why});
    }
    PrintColumns(lines, "  ", out);
}

// Has two cases, because the first edge of the order may be a self-loop. Such an edge has one end
// to give a code to, and the second starting code then goes to a state of the next edge.
void PrintSeeds(const Explanation& x, std::ostream& out) {
    if (x.order.empty() || x.seeds.empty())
        return;
    out << "\nНачальные коды\n";
    std::map<int32_t, std::string> seed(x.seeds.begin(), x.seeds.end());
    const TEdge& f = x.edges[static_cast<std::size_t>(x.order[0].edge - 1)];
    const auto is = [&](int32_t st) { return "состояние " + Label(x, st) + " = " + seed[st]; };
    if (f.FromState != f.ToState) {
        out << "  Концы первого ребра " << Pair(x, f) << " получают коды " << seed[f.FromState]
            << " и " << seed[f.ToState] << ": " << is(f.FromState) << ", " << is(f.ToState)
            << ".\n";
        return;
    }
    out << "  Первое ребро " << Pair(x, f) << " — петля: " << is(f.FromState);
    // Without a second seed or a second edge there is no other end to name, and x.order[1] below
    // would not exist.
    if (x.seeds.size() < 2 || x.order.size() < 2) {
        out << "; других начальных кодов нет.\n";
        return;
    }
    const TEdge& g = x.edges[static_cast<std::size_t>(x.order[1].edge - 1)];
    // Picks the end of the second edge that is not the loop's state. After loop 3–3, both edge 5–3
    // and edge 3–5 give state 5.
    const int32_t other = g.FromState != f.FromState ? g.FromState : g.ToState;
    out << ";\n  другой конец второго ребра " << Pair(x, g) << " получает " << seed[other] << ": "
        << is(other) << ".\n";
}

// Says which neighbour's code the candidate was made from and which bits were changed. The code is
// looked up among the neighbours recorded with this step, and a secondBit of 0 means that one bit
// was changed.
std::string Origin(const Explanation& x, const ExplainedStep& s, const CandidateCode& c) {
    std::string code;
    for (const TNeighbour& n : s.neighbours)
        if (n.State == c.neighbour)
            code = n.Code;
    std::string text = "от " + Label(x, c.neighbour) + " = " + code + ", ";
    if (c.secondBit == 0)
        return text + "бит " + std::to_string(c.bit);
    return text + "биты " + std::to_string(c.bit) + " и " + std::to_string(c.secondBit);
}

void PrintStep(const Explanation& x, std::size_t number, const ExplainedStep& s,
               std::ostream& out) {
    const CodingStep& d = s.decision;
    out << "\nШаг " << number << ". Ребро " << Pair(x, s.edge) << " (вес " << s.edge.Weight << ", №"
        << d.edgePos << " в порядке): кодируется состояние " << Label(x, d.state) << ".\n";
    std::vector<std::string> neighbours;
    for (const TNeighbour& n : s.neighbours)
        neighbours.push_back(Label(x, n.State) + " = " + n.Code);
    out << (neighbours.empty() ? "  Закодированных соседей нет.\n"
                               : "  Закодированные соседи: " + Join(neighbours, ", ") + ".\n");
    // Returning here matters: the code below reads candidates.front(), which an empty list does
    // not have.
    if (d.candidates.empty()) {
        out << "  Свободных кодов в одном и в двух битах от соседей нет.\n  Состояние "
            << Label(x, d.state) << " остаётся незакодированным (" << d.code << "); его стоимость "
            << CostText(d.terms, d.cost) << " всё равно входит в сумму.\n";
        return;
    }
    // The first candidate speaks for the whole list, since codes two bits away are considered only
    // when there are none one bit away.
    out << (d.candidates.front().secondBit == 0
                ? "  Кандидаты — свободные коды в одном бите от кодов соседей:\n"
                : "  Свободных кодов в одном бите от соседей нет; кандидаты — в двух битах:\n");
    std::vector<std::vector<std::string>> lines;
    for (const CandidateCode& c : d.candidates)
        lines.push_back({c.code, Origin(x, s, c), CostText(c.terms, c.cost)});
    PrintColumns(lines, "    ", out);
    // Gathers the other candidates as cheap as the chosen one, the same ties that decidedByOrder()
    // counts. They are named in the last branch below, after the cases of a lone candidate and of
    // a single cheapest one.
    std::vector<std::string> equal;
    for (std::size_t i = 0; i < d.candidates.size(); ++i)
        if (i != d.chosen && d.candidates[i].cost == d.cost)
            equal.push_back(d.candidates[i].code);
    out << "  Выбран " << d.code << ": ";
    if (d.candidates.size() == 1)
        out << "единственный кандидат, стоимость " << d.cost << ".\n";
    else if (equal.empty())
        out << "наименьшая стоимость, " << d.cost << ".\n";
    else
        out << "стоимость " << d.cost << ", как и у " << Join(equal, ", ")
            << ";\n  при равной стоимости берётся первый по порядку кандидатов.\n";
}

void PrintSteps(const Explanation& x, std::ostream& out) {
    out << "\nШаги\n"
           "  Рёбра проходятся в этом порядке. У ребра с незакодированным концом (сначала\n"
           "  смотрится первый конец, затем второй) кодируется этот конец. Кандидаты — свободные\n"
           "  коды в одном бите от кода закодированного соседа (а если таких нет — в двух битах),\n"
           "  по соседям и по битам слева направо. Стоимость кода — сумма по рёбрам состояния от\n"
           "  текущего ребра порядка и дальше: число битов, в которых код отличается от кода\n"
           "  соседа, × вес². Выбирается самый дешёвый кандидат, при равной стоимости — первый.\n";
    if (x.steps.empty())
        out << "  Все состояния получили коды сразу: шагов нет.\n";
    for (std::size_t k = 0; k < x.steps.size(); ++k)
        PrintStep(x, k + 1, x.steps[k], out);
}

// Sets the final codes beside what the steps charged. The charge was taken when a step ran and is
// listed with that step's number, so it need not follow from the toggling bits shown in the same
// row.
void PrintTransitions(const Explanation& x, const EdgeIndex& index, std::ostream& out) {
    out << "\nПереходы с кодами\n";
    const auto charges = ChargesOfEdges(x, index);
    const std::map<int32_t, std::string> seeded(x.seeds.begin(), x.seeds.end());
    std::vector<std::vector<std::string>> lines{
        {"ребро", "состояния", "коды", "биты меняются", "вес", "стоимость"}};
    for (std::size_t k = 0; k < x.edges.size(); ++k) {
        const TEdge& e = x.edges[k];
        const std::string& a = CodeOf(x, e.FromState);
        const std::string& b = CodeOf(x, e.ToState);
        const auto toggles = Toggles(a, b);
        // A dash means that the codes cannot be compared; "нет" means that they are equal and no
        // bit changes.
        std::string bits = !toggles ? "—" : toggles->empty() ? "нет" : JoinNumbers(*toggles, ", ");
        std::vector<std::string> where;
        for (const auto& [step, cost] : charges[k])
            where.push_back(std::to_string(cost) + ", шаг " + std::to_string(step));
        std::string cost = Join(where, "; ");
        const bool seededEdge = seeded.contains(e.FromState) && seeded.contains(e.ToState);
        // Explains an edge that no step was charged for. The loop test must come first: a loop on
        // a seeded state has both ends among the seeds too and would otherwise be put down to the
        // starting codes.
        if (where.empty())
            cost = e.FromState == e.ToState ? "— петля" : seededEdge ? "— начальные коды" : "—";
        lines.push_back({EdgeName(static_cast<int32_t>(k + 1)), Pair(x, e),
                         e.FromState == e.ToState ? a : a + " " + b, bits, std::to_string(e.Weight),
                         cost});
    }
    PrintColumns(lines, "  ", out);
}

void PrintQuality(const Explanation& x, std::ostream& out) {
    out << "\nКачество кодирования\n";
    std::vector<std::string> costs;
    for (const ExplainedStep& s : x.steps)
        costs.push_back(std::to_string(s.decision.cost));
    // With one step its cost already is the numerator, and with none it is 0, so a sum followed by
    // "=" is printed from two steps on.
    if (costs.size() < 2)
        out << "  Числитель — сумма стоимостей шагов: "
            << (costs.empty() ? "шагов нет, 0" : costs.front()) << ".\n";
    else
        PrintSum("  Числитель — сумма стоимостей шагов: ", costs,
                 " = " + std::to_string(x.totalCost) + ".", out);
    // The terms include the zeros added for states beyond the counted slots, so weights 5, 3 and 0
    // print as "5 + 3 + 0 = 8".
    std::vector<std::string> weights;
    for (int64_t w : x.weightTerms)
        weights.push_back(std::to_string(w));
    out << "  Знаменатель — веса рёбер порядка с №1 по №" << x.weightTerms.size()
        << ", по одному на состояние (где ребра нет, 0):\n";
    PrintSum("    ", weights, " = " + std::to_string(x.weightSum) + ".", out);
    // The quotient is the text the run itself produced, with the user's decimal separator.
    // Computing it again here could round it differently from the result file.
    out << "  Качество: " << x.totalCost << " / " << x.weightSum << " = " << x.qualityText << ".\n";
}

void PrintResult(const Explanation& x, std::ostream& out) {
    out << '\n';
    // The result file's lines, as encode prints them.
    for (const QStringList& record :
         ResultRecords(QString::fromStdString(x.qualityText), QStrings(x.codes), QStrings(x.names)))
        for (const QString& line : record)
            out << line.toStdString() << '\n';
}

// What stopped the run, said from how far it got.
std::string FailureReason(const Explanation& x) {
    // The checks follow the order of the run: merging the rows, ordering the edges, computing the
    // quality. The first stage that left its record unfinished is the one that failed. Meant only
    // for a run whose completed flag is false.
    if (!x.merged)
        return "таблица не подходит для кодирования: в ней нет строк или их больше 1000,\n"
               "  состояний больше 32, или номер состояния в строке не из 1…" +
               std::to_string(x.states) + ".";
    if (x.order.size() < x.edges.size()) {
        // Marks the edges that found a place and names the rest. With four edges and an order
        // holding numbers 1 and 3, the message lists р2 and р4.
        std::vector<bool> placed(x.edges.size());
        for (const PlacedEdge& p : x.order)
            placed[static_cast<std::size_t>(p.edge - 1)] = true;
        std::vector<std::string> rest;
        for (std::size_t k = 0; k < x.edges.size(); ++k)
            if (!placed[k])
                rest.push_back(EdgeName(static_cast<int32_t>(k + 1)) + " " + Pair(x, x.edges[k]));
        return "граф переходов не связен: ни одно из оставшихся рёбер (" + Join(rest, ", ") +
               ")\n  не касается взятых, или вес касающихся меньше 1.";
    }
    return "сумма весов в знаменателе качества равна 0 (или стоимости вышли за пределы 64 бит).";
}

Json TermsJson(const std::vector<CostTerm>& terms) {
    Json j = Json::array();
    for (const CostTerm& t : terms)
        j.push_back(
            Json{{"state", t.neighbour}, {"bits", t.bits}, {"weight", t.weight}, {"cost", t.cost}});
    return j;
}

// Gives states and edges by number, not by label as the text does; the state names go to
// StatesJson for the "states" array.
Json StepsJson(const Explanation& x, const EdgeIndex& index) {
    Json steps = Json::array();
    for (std::size_t k = 0; k < x.steps.size(); ++k) {
        const ExplainedStep& s = x.steps[k];
        const CodingStep& d = s.decision;
        Json neighbours = Json::array();
        for (const TNeighbour& n : s.neighbours)
            neighbours.push_back(Json{{"state", n.State}, {"code", n.Code}});
        Json candidates = Json::array();
        for (const CandidateCode& c : d.candidates) {
            // The list has one or two bit positions; a secondBit of 0 stands for no second bit and
            // is left out.
            Json bits = Json::array({c.bit});
            if (c.secondBit != 0)
                bits.push_back(c.secondBit);
            candidates.push_back(Json{{"code", c.code},
                                      {"from_state", c.neighbour},
                                      {"bits", bits},
                                      {"cost", c.cost},
                                      {"terms", TermsJson(c.terms)}});
        }
        // "bits_away" is read from the first candidate, as in PrintStep, and is 0 when the step
        // had none. "slot" is the place in the edge order, whereas "edge" is the number in the
        // edge list.
        steps.push_back(Json{{"step", k + 1},
                             {"slot", d.edgePos},
                             {"edge", index.of(s.edge.FromState, s.edge.ToState)},
                             {"state", d.state},
                             {"neighbours", neighbours},
                             {"bits_away", d.candidates.empty()                  ? 0
                                           : d.candidates.front().secondBit == 0 ? 1
                                                                                 : 2},
                             {"candidates", candidates},
                             {"code", d.code},
                             {"coded", s.coded()},
                             {"cost", d.cost},
                             {"terms", TermsJson(d.terms)},
                             {"decided_by_order", s.decidedByOrder()}});
    }
    return steps;
}

} // namespace

// Step 0 from stepOf stands for the starting codes, so it must be told apart from no step at all,
// which gives a dash.
std::string StepName(const Explanation& x, int32_t state) {
    const std::optional<std::size_t> step = x.stepOf(state);
    if (!step)
        return "—";
    return *step == 0 ? "начальные коды" : "шаг " + std::to_string(*step);
}

void PrintExplanation(const Explanation& x, const std::string& file, std::ostream& out) {
    out << "Разбор кодирования: " << file << '\n'
        << "Состояний " << x.states << ", строк " << x.rows.size() << ", длина кода " << x.codeLen
        << ".\n";
    const EdgeIndex index(x);
    // merged and completed are tested separately, so a run that failed after merging still shows
    // its edges and the order as far as it got, followed by the reason.
    if (x.merged) {
        PrintEdges(x, index, out);
        PrintOrder(x, out);
    }
    if (x.completed) {
        PrintSeeds(x, out);
        PrintSteps(x, out);
        PrintTransitions(x, index, out);
        PrintQuality(x, out);
        PrintResult(x, out);
        return;
    }
    out << '\n' << std::string(text::RunFailed) << ":\n  " << FailureReason(x) << '\n';
}

void PrintExplanationJson(const Explanation& x, const std::string& file, std::ostream& out) {
    const EdgeIndex index(x);
    Json j;
    j["file"] = file;
    // The dump at the end replaces bytes that are not valid UTF-8, so "file" alone could not be
    // turned back into such a name; the hex form keeps it exact.
    if (const auto hex = HexUnlessUtf8(file))
        j["file_hex"] = *hex;
    // completed has to be tested first: a failed run has no codes, so uncoded() would say false
    // and the status would come out as "coded".
    j["status"] = !x.completed ? "run-failure" : x.uncoded() ? "uncoded" : "coded";
    j["message"] = x.completed ? Json(nullptr) : Json(std::string(text::RunFailed));
    // x.codeLen is filled even before the run, so a failed run needs the explicit null to keep
    // that early value from passing for a result.
    j["code_length"] = x.completed ? Json(x.codeLen) : Json(nullptr);
    const auto rows = RowsOfEdges(x, index);
    Json edges = Json::array();
    for (std::size_t k = 0; k < x.edges.size(); ++k)
        edges.push_back(Json{{"edge", k + 1},
                             {"from", x.edges[k].FromState},
                             {"to", x.edges[k].ToState},
                             {"weight", x.edges[k].Weight},
                             {"rows", rows[k]}});
    j["edges"] = edges;
    Json order = Json::array();
    for (std::size_t m = 0; m < x.order.size(); ++m)
        order.push_back(
            Json{{"slot", m + 1},
                 {"edge", x.order[m].edge},
                 {"tie_with", x.order[m].rival ? Json(x.order[m].rival) : Json(nullptr)}});
    j["order"] = order;
    Json seeds = Json::array();
    for (const auto& [state, code] : x.seeds)
        seeds.push_back(Json{{"state", state}, {"code", code}});
    j["seeds"] = seeds;
    j["steps"] = StepsJson(x, index);
    // A failed run keeps the same keys, with empty arrays and a null quality, so a reader need not
    // test whether they exist. It also keeps CodeOf from being called without codes.
    if (!x.completed) {
        j["transitions"] = Json::array();
        j["states"] = Json::array();
        j["quality"] = nullptr;
    } else {
        const auto charges = ChargesOfEdges(x, index);
        Json transitions = Json::array();
        for (std::size_t k = 0; k < x.edges.size(); ++k) {
            const TEdge& e = x.edges[k];
            // Becomes an empty array for equal codes, such as those of a loop on a coded state,
            // and null when a code is missing.
            const auto toggles = Toggles(CodeOf(x, e.FromState), CodeOf(x, e.ToState));
            Json charged = Json::array();
            for (const auto& [step, cost] : charges[k])
                charged.push_back(Json{{"step", step}, {"cost", cost}});
            transitions.push_back(Json{{"edge", k + 1},
                                       {"from_code", CodeOf(x, e.FromState)},
                                       {"to_code", CodeOf(x, e.ToState)},
                                       {"toggles", toggles ? Json(*toggles) : Json(nullptr)},
                                       {"weight", e.Weight},
                                       {"charged", charged}});
        }
        j["transitions"] = transitions;
        j["states"] = StatesJson(x.codes, x.names);
        j["quality"] = Json{{"total_cost", x.totalCost},
                            {"weight_sum", x.weightSum},
                            {"weight_terms", x.weightTerms},
                            {"value", x.quality},
                            {"text", x.qualityText}};
    }
    // An indent of -1 puts the object on one line, and false leaves non-ASCII letters unescaped.
    // The replace handler matters for names with invalid UTF-8, on which the default handler would
    // throw.
    out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

} // namespace tcoder::cli
