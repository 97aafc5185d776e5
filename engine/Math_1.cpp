// The encoding routines, in the order a run calls them: the table store, the preparation of the
// transition graph, the code assignment, and the run with its quality figure.
#include "Math_1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <queue>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tcoder {

namespace {

const TEdge EmptyEdge{-1, -1, -1};

// Weights are summed and squared in 64 bits; a figure that would leave that range fails the run.
int64_t CheckedAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw RunFailure();
    return r;
}

int64_t CheckedMul(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw RunFailure();
    return r;
}

// A count beyond its table is refused before anything is changed.
void RequireWithin(int32_t count, int32_t capacity) {
    if (count > capacity)
        throw std::out_of_range("count beyond the table");
}

bool IsBlank(const std::string& code) {
    return code.empty() || code[0] == '_';
}

// A neighbour's code with the given bits (1-based) flipped: "1" becomes "0", anything else "1".
// A code of another length is first cut or filled up with "_" to codeLen characters.
std::string Flipped(std::string code, int32_t codeLen, std::initializer_list<int32_t> bits) {
    code.resize(static_cast<std::size_t>(codeLen), '_');
    for (const int32_t j : bits) {
        char& c = code[static_cast<std::size_t>(j) - 1];
        c = c == '1' ? '0' : '1';
    }
    return code;
}

} // namespace

std::string BlankCode(int32_t codeLen) {
    return std::string(static_cast<std::size_t>(std::max(codeLen, 0)), '_');
}

int64_t CodeDistance(const std::string& x, const std::string& y, int32_t codeLen) {
    int64_t d = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(codeLen, 0)); ++i)
        if ((i < x.size() ? x[i] : '\0') != (i < y.size() ? y[i] : '\0'))
            ++d;
    return d;
}

// ---- The table store ----

int32_t CodeLenFor(int32_t states) {
    if (states <= 2)
        return 1;
    if (states <= 4)
        return 2;
    if (states <= 8)
        return 3;
    if (states <= 16)
        return 4;
    return 5;
}

void CalcCodeLen(Store& s) {
    if (s.StateCount <= 32)
        s.CodeLen = CodeLenFor(s.StateCount);
}

void ResetWork(Store& s) {
    s.CodeLen = 0;
    s.RowCount = 0;
    s.StateCount = 0;
    s.StateCodes.fill("_");
    for (int32_t i = 1; i <= MaxRows; ++i) // the slots past MaxRows are left as they are
        s.Candidates[i].assign(1, '_');
    s.Table.fill(TTransition{-1, -1, -1});
    s.EdgeList.fill(EmptyEdge);
    s.EdgeOrder.fill(EmptyEdge);
    s.StateEdges.fill(EmptyEdge);
    s.Neighbours.fill(TNeighbour{-1, "_"});
    s.StateEdgeCount = -1;
    s.EdgeCount = -1;
    s.Quality = 0.0;
    s.TotalCost = 0;
    s.WeightSum = 0;
    s.EdgePos = 0;
}

// ---- Transition graph preparation ----

void OrderPairs(Store& s) {
    RequireWithin(s.RowCount, MaxRows);
    for (int32_t i = 1; i <= s.RowCount; ++i) {
        TTransition& r = s.Table[i];
        if (r.ToState > r.FromState)
            std::swap(r.FromState, r.ToState);
    }
}

void MergeEdges(Store& s) {
    RequireWithin(s.RowCount, MaxRows);
    const int32_t rows = std::max(s.RowCount, 0);
    // The summed weight of every row, exact: MaxRows 32-bit weights cannot leave 64 bits.
    std::vector<int64_t> sum(static_cast<std::size_t>(rows) + 1);
    // The rows with both state numbers positive, sorted by pair and then by row: the rows of a
    // pair come together, its first row in front. A row with a state number of 0 or below
    // merges with nothing.
    std::vector<std::array<int32_t, 3>> byPair; // FromState, ToState, row
    for (int32_t i = 1; i <= rows; ++i) {
        const TTransition& r = s.Table[i];
        sum[static_cast<std::size_t>(i)] = r.Weight;
        if (r.FromState > 0 && r.ToState > 0)
            byPair.push_back({r.FromState, r.ToState, i});
    }
    std::sort(byPair.begin(), byPair.end());
    int32_t dup = 0;
    int32_t first = 0; // the first row of the pair at hand
    for (std::size_t p = 0; p < byPair.size(); ++p) {
        const auto [from, to, row] = byPair[p];
        if (p == 0 || from != byPair[p - 1][0] || to != byPair[p - 1][1]) {
            first = row;
            continue;
        }
        sum[static_cast<std::size_t>(first)] += sum[static_cast<std::size_t>(row)];
        ++dup;
        s.Table[row].FromState = -from; // marked merged
        s.Table[row].ToState = -to;
    }
    s.EdgeCount = s.RowCount - dup;
    for (int32_t i = 1; i <= rows; ++i)
        s.EdgeList[i] = EmptyEdge;
    int32_t k = 0;
    for (int32_t i = 1; i <= rows; ++i) {
        TTransition& r = s.Table[i];
        if (r.FromState <= 0)
            continue;
        // Table rows are 32-bit: a merged weight beyond that range is saturated there, and
        // exact in EdgeList, which the run works on.
        const int64_t w = sum[static_cast<std::size_t>(i)];
        r.Weight = static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
        s.EdgeList[++k] = TEdge{r.FromState, r.ToState, w};
    }
}

namespace {

// Grows the order outwards from the heaviest edge, as Prim's algorithm grows a tree: a heap
// holds exactly the edges the next slot may take (unplaced, both state numbers positive, weight
// 1 or more, touching a placed state), heaviest first and the earliest in EdgeList among equals.
void OrderEdgesSeen(Store& s, RunObserver* observer) {
    RequireWithin(s.EdgeCount, MaxRows);
    const int32_t count = s.EdgeCount;
    int32_t best = 1;
    for (int32_t k = 1; k <= count; ++k)
        if (s.EdgeList[k].Weight > s.EdgeList[best].Weight)
            best = k;
    int32_t firstRival = 0;
    for (int32_t k = best + 1; observer && firstRival == 0 && k <= count; ++k)
        if (s.EdgeList[k].Weight == s.EdgeList[best].Weight)
            firstRival = k;

    // The edges that may follow the first, listed under each of their states.
    std::unordered_map<int32_t, std::vector<int32_t>> edgesAt;
    edgesAt.reserve(2 * static_cast<std::size_t>(std::max(count, 0)));
    for (int32_t k = 1; k <= count; ++k) {
        const TEdge& e = s.EdgeList[k];
        if (k == best || e.FromState <= 0 || e.ToState <= 0 || e.Weight <= 0)
            continue;
        edgesAt[e.FromState].push_back(k);
        if (e.ToState != e.FromState)
            edgesAt[e.ToState].push_back(k);
    }
    std::vector<bool> queued(static_cast<std::size_t>(std::max(count, 0)) + 1);
    std::priority_queue<std::pair<int64_t, int32_t>> touching; // (weight, -slot)
    auto reach = [&](int32_t state) {
        const auto at = edgesAt.find(state);
        if (at == edgesAt.end())
            return; // reached before, or no edge to follow
        for (const int32_t k : at->second) {
            if (queued[static_cast<std::size_t>(k)])
                continue; // reached from its other state already
            queued[static_cast<std::size_t>(k)] = true;
            touching.push({s.EdgeList[k].Weight, -k});
        }
        edgesAt.erase(at);
    };
    auto place = [&](int32_t m, int32_t k, int32_t rival) {
        const TEdge e = s.EdgeList[k];
        s.EdgeOrder[m] = e;
        s.EdgeList[k] = EmptyEdge;
        if (observer)
            observer->EdgePlaced(s, m, k, rival);
        reach(e.FromState);
        reach(e.ToState);
    };
    place(1, best, firstRival);
    for (int32_t m = 2; m <= count; ++m) {
        if (touching.empty())
            throw RunFailure(); // the graph is not connected
        const auto [weight, next] = touching.top();
        touching.pop();
        // The heap's next edge lost to this one only by its place in EdgeList when it is as heavy.
        const bool tie = !touching.empty() && touching.top().first == weight;
        place(m, -next, tie ? -touching.top().second : 0);
    }
}

} // namespace

void OrderEdges(Store& s) {
    OrderEdgesSeen(s, nullptr);
}

// ---- State code assignment ----

void SeedCodes(Store& s) {
    if (s.CodeLen < 1 || s.EdgeCount < 1)
        throw RunFailure();
    for (int32_t st = 1; st <= s.StateCount; ++st)
        s.StateCodes[st] = BlankCode(s.CodeLen);
    const std::string zeros(static_cast<std::size_t>(s.CodeLen), '0');
    const std::string one = zeros.substr(1) + "1";
    const TEdge f = s.EdgeOrder[1];
    s.StateCodes[f.FromState] = zeros;
    if (f.FromState != f.ToState) {
        s.StateCodes[f.ToState] = one;
    } else if (s.EdgeCount >= 2) { // a self-loop first: the second edge gives the other state
        const TEdge g = s.EdgeOrder[2];
        if (f.FromState != g.FromState)
            s.StateCodes[g.FromState] = one;
        else if (f.FromState != g.ToState)
            s.StateCodes[g.ToState] = one;
    }
    s.EdgePos = 2;
}

namespace {

// The codes of the states 1..StateCount that are coded: a candidate must be none of them.
// Blank codes need not be held, since no candidate is blank: its first character is a coded
// neighbour's, kept or flipped.
using CodeSet = std::set<std::string>;

// The search: from EdgePos on, the first edge with a blank end, FromState end first; that end
// becomes CurState. False when the search runs past the last edge.
bool FindBlankState(Store& s) {
    for (; s.EdgePos <= s.EdgeCount; ++s.EdgePos) {
        const TEdge& e = s.EdgeOrder[s.EdgePos];
        for (const int32_t state : {e.FromState, e.ToState}) {
            if (IsBlank(s.StateCodes[state])) {
                s.CurState = state;
                return true;
            }
        }
    }
    return false;
}

// The positions of EdgeOrder from EdgePos on under each state at their ends, ascending. Only
// states 1..MaxRows have a code slot, so only they can become CurState.
using PositionsByState = std::vector<std::vector<int32_t>>;

PositionsByState IndexPositions(const Store& s) {
    PositionsByState positions(MaxRows + 1);
    for (int32_t q = s.EdgePos; q <= s.EdgeCount; ++q) {
        const TEdge& e = s.EdgeOrder[q];
        if (e.FromState >= 1 && e.FromState <= MaxRows)
            positions[static_cast<std::size_t>(e.FromState)].push_back(q);
        if (e.ToState >= 1 && e.ToState <= MaxRows && e.ToState != e.FromState)
            positions[static_cast<std::size_t>(e.ToState)].push_back(q);
    }
    return positions;
}

// CurState's edges from EdgePos on, and the coded states at their ends.
void CollectEdgesAndNeighbours(Store& s, const PositionsByState& positions) {
    const std::vector<int32_t>& at = positions[static_cast<std::size_t>(s.CurState)];
    s.StateEdgeCount = 0;
    for (auto q = std::lower_bound(at.begin(), at.end(), s.EdgePos); q != at.end(); ++q)
        s.StateEdges[++s.StateEdgeCount] = s.EdgeOrder[*q];
    s.NeighbourCount = 0;
    for (int32_t k = 1; k <= s.StateEdgeCount; ++k) {
        const TEdge& e = s.StateEdges[k];
        for (const int32_t state : {e.FromState, e.ToState})
            if (!IsBlank(s.StateCodes[state]))
                s.Neighbours[++s.NeighbourCount] = TNeighbour{state, s.StateCodes[state]};
    }
}

// The free codes one bit away from a neighbour's code or, when there is none, two bits away,
// in the order offered. A code offered again is left out: it could never win the choice over
// its first offer.
std::vector<CandidateCode> FreeCodesNear(const Store& s, const CodeSet& taken) {
    const int32_t len = s.CodeLen;
    std::vector<CandidateCode> found;
    CodeSet offered;
    auto offer = [&](std::string t, int32_t k, int32_t j, int32_t l) {
        if (!taken.contains(t) && offered.insert(t).second)
            found.push_back({std::move(t), s.Neighbours[k].State, j, l, 0, {}});
    };
    for (int32_t k = 1; k <= s.NeighbourCount; ++k)
        for (int32_t j = 1; j <= len; ++j)
            offer(Flipped(s.Neighbours[k].Code, len, {j}), k, j, 0);
    if (!found.empty())
        return found;
    for (int32_t k = 1; k <= s.NeighbourCount; ++k)
        for (int32_t j = 1; j <= len; ++j)
            for (int32_t l = 1; l <= len; ++l)
                if (l != j)
                    offer(Flipped(s.Neighbours[k].Code, len, {j, l}), k, j, l);
    return found;
}

// The candidate list as the store holds it: the first MaxCandidates codes found and BlankCode
// in every other slot. Slots past `used` hold BlankCode already; returns the new `used`.
int32_t KeepCandidates(Store& s, const std::vector<CandidateCode>& found, int32_t used) {
    const std::string blank = BlankCode(s.CodeLen);
    const auto stored = static_cast<int32_t>(std::min<std::size_t>(found.size(), MaxCandidates));
    for (int32_t i = 1; i <= std::max(stored, used); ++i)
        s.Candidates[i] = i <= stored ? found[static_cast<std::size_t>(i) - 1].code : blank;
    s.CandidateCount = static_cast<int32_t>(found.size());
    return stored;
}

// CodeCost, handing each edge's term to onTerm as it is added.
template <class OnTerm> int64_t SumCost(const Store& s, const std::string& code, OnTerm onTerm) {
    int64_t sum = 0;
    for (int32_t k = 1; k <= s.StateEdgeCount; ++k) {
        const TEdge& e = s.StateEdges[k];
        int64_t d = 0;
        int32_t other = 0;
        if (e.ToState == s.CurState && !IsBlank(s.StateCodes[e.FromState])) {
            d += CodeDistance(code, s.StateCodes[e.FromState], s.CodeLen);
            other = e.FromState;
        }
        if (e.FromState == s.CurState && !IsBlank(s.StateCodes[e.ToState])) {
            d += CodeDistance(code, s.StateCodes[e.ToState], s.CodeLen);
            other = e.ToState;
        }
        const int64_t cost = CheckedMul(CheckedMul(d, e.Weight), e.Weight);
        if (other != 0)
            onTerm(CostTerm{other, e.Weight, d, cost});
        sum = CheckedAdd(sum, cost);
    }
    return sum;
}

// Costs every candidate and picks the cheapest, the earliest among equals: its index, or
// found.size() with the cost of BlankCode when there is none. With terms, every candidate keeps
// the terms of its cost, and terms gets those of the code taken.
std::pair<std::size_t, int64_t> Cheapest(const Store& s, std::vector<CandidateCode>& found,
                                         std::vector<CostTerm>* terms) {
    auto costOf = [&s, terms](const std::string& code, std::vector<CostTerm>& into) {
        return SumCost(s, code, [&into, terms](const CostTerm& t) {
            if (terms)
                into.push_back(t);
        });
    };
    std::vector<CostTerm> none;
    if (found.empty())
        return {0, costOf(BlankCode(s.CodeLen), terms ? *terms : none)};
    std::size_t best = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i].cost = costOf(found[i].code, found[i].terms);
        if (found[i].cost < found[best].cost)
            best = i;
    }
    if (terms)
        *terms = found[best].terms;
    return {best, found[best].cost};
}

void AssignCodesSeen(Store& s, RunObserver* observer) {
    if (s.EdgePos > s.EdgeCount)
        return; // every edge passed already
    if (s.CodeLen < 1)
        throw RunFailure(); // a code has at least one bit
    CodeSet taken;
    for (int32_t st = 1; st <= s.StateCount; ++st)
        if (!IsBlank(s.StateCodes[st]))
            taken.insert(s.StateCodes[st]);
    const PositionsByState positions = IndexPositions(s);
    int32_t used = MaxCandidates; // Candidates slots that may hold other than BlankCode
    while (FindBlankState(s)) {
        CollectEdgesAndNeighbours(s, positions);
        std::vector<CandidateCode> found = FreeCodesNear(s, taken);
        used = KeepCandidates(s, found, used);
        std::vector<CostTerm> terms;
        const auto [best, cost] = Cheapest(s, found, observer ? &terms : nullptr);
        const std::string code = best < found.size() ? found[best].code : BlankCode(s.CodeLen);
        s.TotalCost = CheckedAdd(s.TotalCost, cost);
        s.StateCodes[s.CurState] = code;
        // A code counts as taken only when a state 1..StateCount holds it.
        if (s.CurState <= s.StateCount && !IsBlank(code))
            taken.insert(code);
        if (observer)
            observer->StateCoded(
                s, {s.EdgePos, s.CurState, std::move(found), best, code, cost, std::move(terms)});
        ++s.EdgePos;
    }
}

} // namespace

void AssignCodes(Store& s) {
    AssignCodesSeen(s, nullptr);
}

int64_t CodeCost(const Store& s, const std::string& code) {
    return SumCost(s, code, [](const CostTerm&) {});
}

// ---- Encoding run and quality ----

namespace {

// Rounds to a 40-bit mantissa, halves away from zero.
long double Round40(long double v) {
    if (!std::isfinite(v) || v == 0)
        return v;
    int exp2 = 0;
    const long double frac = std::frexp(std::fabs(v), &exp2); // [0.5, 1)
    const long double m = std::floor(std::ldexp(frac, 40) + 0.5L);
    const long double r = std::ldexp(m, exp2 - 40);
    return v < 0 ? -r : r;
}

// The digits of a whole number, all of them.
std::string WholeDigits(long double v) {
    const int n = std::snprintf(nullptr, 0, "%.0Lf", v);
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.0Lf", v);
    return text;
}

// The table can be coded only when it lies within the store: rows 1..MaxRows, states
// 1..MaxRows (the slots of StateCodes), a code length, and every state number of every row
// among the states.
bool FitsTheStore(const Store& s) {
    if (s.RowCount < 1 || s.RowCount > MaxRows || s.StateCount < 1 || s.StateCount > MaxRows ||
        s.CodeLen < 1)
        return false;
    for (int32_t i = 1; i <= s.RowCount; ++i) {
        const TTransition& r = s.Table[i];
        if (r.FromState < 1 || r.FromState > s.StateCount || r.ToState < 1 ||
            r.ToState > s.StateCount)
            return false;
    }
    return true;
}

void ComputeQuality(Store& s) {
    s.WeightSum = 0;
    for (int32_t i = 1; i <= WeightSumSlots(s); ++i)
        s.WeightSum = CheckedAdd(s.WeightSum, s.EdgeOrder[i].Weight);
    s.Quality = RoundQuality(s.TotalCost, s.WeightSum);
}

void RunEncodingSeen(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator,
                     RunObserver* observer) {
    try {
        CalcCodeLen(s);
        if (!FitsTheStore(s))
            throw RunFailure();
        OrderPairs(s);
        MergeEdges(s);
        if (observer)
            observer->EdgesMerged(s);
        OrderEdgesSeen(s, observer);
        SeedCodes(s);
        if (observer)
            observer->CodesSeeded(s);
        AssignCodesSeen(s, observer);
        ComputeQuality(s);

        std::vector<std::string> lines;
        bool uncoded = false;
        for (int32_t st = 1; st <= s.StateCount; ++st) {
            lines.push_back(s.StateCodes[st]);
            uncoded = uncoded || (s.StateCodes[st][0] != '0' && s.StateCodes[st][0] != '1');
        }
        presenter.ShowCodes(lines, FormatQuality(s.Quality, decimalSeparator));
        // The order is the run's, around its reset: the encoding-error window saves the table
        // with the store's StateCount, which the reset clears, and the result window shows
        // only what ShowCodes handed it.
        if (uncoded)
            presenter.ReportUncoded();
        ResetWork(s);
        presenter.ShowResults();
    } catch (...) {
        ResetWork(s); // whatever went wrong, the next run starts from a cleared store
        throw RunFailure();
    }
}

} // namespace

// The slots past EdgeCount count 0 rather than what an earlier run left there, so that every
// run of a table agrees.
int32_t WeightSumSlots(const Store& s) {
    return std::max(std::min(s.StateCount, s.EdgeCount), 0);
}

double RoundQuality(int64_t totalCost, int64_t weightSum) {
    if (weightSum == 0)
        throw RunFailure();
    return static_cast<double>(
        Round40(static_cast<long double>(totalCost) / static_cast<long double>(weightSum)));
}

std::string FormatQuality(double quality, const std::string& decimalSeparator) {
    const long double q = Round40(static_cast<long double>(quality));
    if (!std::isfinite(q))
        return "0";
    // Exact: a 40-bit mantissa times 10^4 fits a long double, and so do its parts below.
    static_assert(std::numeric_limits<long double>::digits >= 54);
    const long double scaled = std::round(std::fabs(q) * 10000); // halves up
    if (scaled == 0)
        return "0";
    const long double fraction = std::fmod(scaled, 10000);
    std::string out = q < 0 ? "-" : "";
    out += WholeDigits((scaled - fraction) / 10000);
    if (fraction != 0) {
        std::string digits = WholeDigits(fraction + 10000).substr(1); // with leading zeros
        digits.erase(digits.find_last_not_of('0') + 1);
        out += decimalSeparator + digits;
    }
    return out;
}

void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator) {
    RunEncodingSeen(s, presenter, decimalSeparator, nullptr);
}

void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator,
                 RunObserver& observer) {
    RunEncodingSeen(s, presenter, decimalSeparator, &observer);
}

} // namespace tcoder
