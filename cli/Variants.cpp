#include "Variants.h"

#include "Math_1.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <numeric>
#include <set>
#include <utility>

namespace tcoder::cli {

namespace {

// How long the search for the tables may go on, in runs of the engine: enough for every request
// we have seen succeed, and a bounded wait for one that cannot.
constexpr int BaseRuns = 5000;
constexpr int RunsPerVariant = 2000;
// A search that has met only tables it has already made this many times in a row has exhausted
// what the request allows.
constexpr int RepeatsInARow = 1000;
// Steps of the search that parts equally heavy edges competing in the order, for each table.
constexpr int Steps = 400;

using Pair = std::pair<int32_t, int32_t>;

int64_t MaxRows(int32_t states) {
    return std::min<int64_t>(int64_t{states} * (states - 1), tcoder::MaxRows);
}

// A random tree over the states, so that the table is connected and uses every state, and then
// further pairs; each row's direction and weight at random.
std::vector<TTransition> DrawTable(const VariantRequest& q, SplitMix64& random) {
    std::vector<int32_t> order(static_cast<std::size_t>(q.states));
    std::iota(order.begin(), order.end(), 1);
    random.Shuffle(order);
    std::set<Pair> used;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int32_t parent = order[random.Below(i)];
        used.insert(random.Below(2) == 0 ? Pair{parent, order[i]} : Pair{order[i], parent});
    }
    std::vector<Pair> others;
    for (int32_t a = 1; a <= q.states; ++a)
        for (int32_t b = 1; b <= q.states; ++b)
            if (a != b && !used.contains({a, b}))
                others.emplace_back(a, b);
    random.Shuffle(others);
    const auto extra = static_cast<std::size_t>(q.rows - (q.states - 1));
    used.insert(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(extra));
    std::vector<TTransition> rows;
    for (const auto& [from, to] : used) // by source state, then destination
        rows.push_back({from, to, random.Between(q.minWeight, q.maxWeight)});
    return rows;
}

Explanation RunOf(const std::vector<TTransition>& rows, int32_t states, const Environment& env) {
    auto store = std::make_unique<Store>(); // as a freshly started program has it
    for (std::size_t i = 0; i < rows.size(); ++i)
        store->Table[static_cast<int32_t>(i + 1)] = rows[i];
    store->RowCount = static_cast<int32_t>(rows.size());
    store->StateCount = states;
    CalcCodeLen(*store);
    return ExplainRun(*store, env);
}

// How far a table is from what a variant must be: the places in the edge order that equally
// heavy edges compete for; a table the run cannot code at all is as far as can be.
int Distance(const Explanation& x) {
    if (!x.completed || x.uncoded())
        return std::numeric_limits<int>::max();
    return static_cast<int>(
        std::count_if(x.order.begin(), x.order.end(), [](const PlacedEdge& p) { return p.rival; }));
}

// One step of the search: a row of one of two edges that competed for a place either moves its
// weight one step up or down, within the range, or becomes a row of another pair.
void Step(std::vector<TTransition>& rows, const Explanation& x, const VariantRequest& q,
          SplitMix64& random) {
    std::vector<const PlacedEdge*> ties;
    for (const PlacedEdge& p : x.order)
        if (p.rival != 0)
            ties.push_back(&p);
    const PlacedEdge& tie = *ties[random.Below(ties.size())];
    const TEdge& e =
        x.edges[static_cast<std::size_t>((random.Below(2) == 0 ? tie.edge : tie.rival) - 1)];
    std::vector<std::size_t> ofEdge;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::max(rows[i].FromState, rows[i].ToState) == e.FromState &&
            std::min(rows[i].FromState, rows[i].ToState) == e.ToState)
            ofEdge.push_back(i);
    TTransition& row = rows[ofEdge[random.Below(ofEdge.size())]];
    if (random.Below(3) != 0 && q.minWeight < q.maxWeight) {
        const bool up = row.Weight == q.minWeight || (row.Weight < q.maxWeight && random.Below(2));
        row.Weight += up ? 1 : -1;
        return;
    }
    std::set<Pair> used;
    for (const TTransition& r : rows)
        used.insert({r.FromState, r.ToState});
    std::vector<Pair> free;
    for (int32_t a = 1; a <= q.states; ++a)
        for (int32_t b = 1; b <= q.states; ++b)
            if (a != b && !used.contains({a, b}))
                free.emplace_back(a, b);
    if (free.empty())
        return;
    const auto [from, to] = free[random.Below(free.size())];
    row = {from, to, random.Between(q.minWeight, q.maxWeight)};
    std::sort(rows.begin(), rows.end(), [](const TTransition& l, const TTransition& r) {
        return std::pair(l.FromState, l.ToState) < std::pair(r.FromState, r.ToState);
    });
}

// A local search for a table in which no two equally heavy edges compete for a place in the
// edge order: a step that brings the table no further from it is kept.
void PartEqualEdges(std::vector<TTransition>& rows, Explanation& x, const VariantRequest& q,
                    const Environment& env, SplitMix64& random, int& runs) {
    int distance = Distance(x);
    for (int step = 0; distance > 0 && step < Steps && runs > 0; ++step) {
        std::vector<TTransition> tried = rows;
        Step(tried, x, q, random);
        Explanation y = RunOf(tried, q.states, env);
        --runs;
        if (const int d = Distance(y); d <= distance) {
            distance = d;
            rows = std::move(tried);
            x = std::move(y);
        }
    }
}

} // namespace

std::optional<std::string> ImpossibleRequest(const VariantRequest& q) {
    const std::string n = std::to_string(q.states);
    if (q.states < 2 || q.states > MaxVariantStates)
        return "--states takes 2 to " + std::to_string(MaxVariantStates) + " states, not " + n;
    if (q.rows < q.states - 1)
        return n + " states need at least " + std::to_string(q.states - 1) +
               " rows to be connected, not " + std::to_string(q.rows);
    if (q.rows > MaxRows(q.states))
        return n + " states have at most " + std::to_string(MaxRows(q.states)) +
               " rows of distinct pairs without self-loops, not " + std::to_string(q.rows);
    if (q.count < 1 || q.count > MaxVariants)
        return "--count takes 1 to " + std::to_string(MaxVariants) + " variants, not " +
               std::to_string(q.count);
    if (q.minWeight < 1 || q.minWeight > q.maxWeight || q.maxWeight > MaxVariantWeight)
        return "--weights takes A..B with 1 <= A <= B <= " + std::to_string(MaxVariantWeight);
    if (q.maxOrderChoices && *q.maxOrderChoices < 0)
        return "--max-order-choices takes 0 or more";
    return std::nullopt;
}

std::vector<Variant> MakeVariants(const VariantRequest& q, const Environment& env) {
    std::vector<Variant> made;
    if (ImpossibleRequest(q))
        return made;
    SplitMix64 random(q.seed);
    std::set<std::vector<std::array<int32_t, 3>>> seen;
    int runs = BaseRuns + RunsPerVariant * q.count;
    int repeats = 0;
    while (static_cast<int>(made.size()) < q.count && runs > 0 && repeats < RepeatsInARow) {
        std::vector<TTransition> rows = DrawTable(q, random);
        Explanation x = RunOf(rows, q.states, env);
        --runs;
        if (!q.edgeTies && Distance(x) != std::numeric_limits<int>::max() && x.edgeOrderTies())
            PartEqualEdges(rows, x, q, env, random, runs);
        if (!x.completed || x.uncoded() || (!q.edgeTies && x.edgeOrderTies()) ||
            (q.maxOrderChoices && x.orderChoices() > *q.maxOrderChoices))
            continue;
        std::vector<std::array<int32_t, 3>> key;
        for (const TTransition& r : rows)
            key.push_back({r.FromState, r.ToState, r.Weight});
        if (!seen.insert(std::move(key)).second) {
            ++repeats;
            continue;
        }
        repeats = 0;
        made.push_back({std::move(rows), std::move(x)});
    }
    return made;
}

} // namespace tcoder::cli
