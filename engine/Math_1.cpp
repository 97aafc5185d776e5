#include "Math_1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <stdexcept>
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

int32_t SaturateToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A count beyond its table is refused before anything is changed.
void RequireWithin(int32_t count, int32_t capacity) {
    if (count > capacity)
        throw std::out_of_range("count beyond the table");
}

bool IsBlank(const std::string& code) {
    return code.empty() || code[0] == '_';
}

bool IsCorrectlyCoded(const std::string& code) {
    return !code.empty() && (code[0] == '0' || code[0] == '1');
}

// Character i (1-based) of a code, '\0' past its end, so that codes of any length compare.
char CharAt(const std::string& code, int32_t i) {
    const auto at = static_cast<std::size_t>(i) - 1;
    return at < code.size() ? code[at] : '\0';
}

int64_t Distance(const std::string& x, const std::string& y, int32_t codeLen) {
    int64_t d = 0;
    for (int32_t i = 1; i <= codeLen; ++i)
        if (CharAt(x, i) != CharAt(y, i))
            ++d;
    return d;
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

// Each edge of the slots first..last listed under each of its states, as (state, slot) pairs
// in order: the edges at one state are one run of the list, in slot order.
using EdgeIndex = std::vector<std::pair<int32_t, int32_t>>;

EdgeIndex IndexByState(const Slots<TEdge, MaxRows>& edges, int32_t first, int32_t last) {
    EdgeIndex index;
    for (int32_t k = first; k <= last; ++k) {
        index.emplace_back(edges[k].FromState, k);
        if (edges[k].ToState != edges[k].FromState)
            index.emplace_back(edges[k].ToState, k);
    }
    std::sort(index.begin(), index.end());
    return index;
}

} // namespace

std::string BlankCode(int32_t codeLen) {
    return std::string(static_cast<std::size_t>(std::max(codeLen, 0)), '_');
}

// ---- The table store ----

void CalcCodeLen(Store& s) {
    const int32_t n = s.StateCount;
    if (n <= 2)
        s.CodeLen = 1;
    if (n >= 3 && n <= 4)
        s.CodeLen = 2;
    if (n >= 5 && n <= 8)
        s.CodeLen = 3;
    if (n >= 9 && n <= 16)
        s.CodeLen = 4;
    if (n >= 17 && n <= 32)
        s.CodeLen = 5;
}

void ResetWork(Store& s) {
    s.CodeLen = 0;
    s.RowCount = 0;
    s.StateCount = 0;
    for (int32_t i = 1; i <= MaxRows; ++i) {
        s.StateCodes[i] = "_";
        s.Candidates[i] = "_"; // the slots past MaxRows are left as they are
        s.Table[i] = TTransition{-1, -1, -1};
        s.EdgeList[i] = EmptyEdge;
        s.EdgeOrder[i] = EmptyEdge;
        s.StateEdges[i] = EmptyEdge;
    }
    for (int32_t i = 1; i <= MaxNeighbours; ++i) {
        s.Neighbours[i].State = -1;
        s.Neighbours[i].Code = "_";
    }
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
    // The first row of each pair of positive state numbers, which collects the group's weight.
    // A row with a state number of 0 or below merges with nothing.
    std::map<std::pair<int32_t, int32_t>, int32_t> firstRow;
    int32_t dup = 0;
    for (int32_t i = 1; i <= rows; ++i) {
        TTransition& r = s.Table[i];
        sum[static_cast<std::size_t>(i)] = r.Weight;
        if (r.FromState <= 0 || r.ToState <= 0)
            continue;
        const auto [first, isFirst] = firstRow.try_emplace({r.FromState, r.ToState}, i);
        if (isFirst)
            continue;
        sum[static_cast<std::size_t>(first->second)] += r.Weight;
        ++dup;
        r.FromState = -r.FromState; // marked merged
        r.ToState = -r.ToState;
    }
    // Table rows are 32-bit: a merged weight beyond that range is kept saturated there, and
    // exact in EdgeList, which the run works on.
    for (const auto& [pair, i] : firstRow)
        s.Table[i].Weight = SaturateToInt32(sum[static_cast<std::size_t>(i)]);
    s.EdgeCount = s.RowCount - dup;
    for (int32_t i = 1; i <= rows; ++i)
        s.EdgeList[i] = EmptyEdge;
    int32_t k = 0;
    for (int32_t i = 1; i <= rows; ++i) {
        const TTransition& r = s.Table[i];
        if (r.FromState > 0)
            s.EdgeList[++k] = TEdge{r.FromState, r.ToState, sum[static_cast<std::size_t>(i)]};
    }
}

// Grows the order outwards from the heaviest edge, as Prim's algorithm grows a tree: a heap
// holds exactly the edges the next slot may take (unplaced, both state numbers positive, weight
// 1 or more, touching a placed state), heaviest first and the earliest in EdgeList among equals.
void OrderEdges(Store& s) {
    RequireWithin(s.EdgeCount, MaxRows);
    const int32_t count = s.EdgeCount;
    int32_t best = 1;
    for (int32_t k = 1; k <= count; ++k)
        if (s.EdgeList[k].Weight > s.EdgeList[best].Weight)
            best = k;

    const EdgeIndex edgesAt = IndexByState(s.EdgeList, 1, count);
    std::vector<bool> reached(edgesAt.size()); // by the first entry of a state's run
    std::vector<bool> queued(static_cast<std::size_t>(std::max(count, 0)) + 1);
    std::priority_queue<std::pair<int64_t, int32_t>> touching; // (weight, -slot)
    auto reach = [&](int32_t state) {
        auto at = std::lower_bound(edgesAt.begin(), edgesAt.end(), std::pair{state, 0});
        if (at == edgesAt.end() || at->first != state || reached[at - edgesAt.begin()])
            return;
        reached[at - edgesAt.begin()] = true;
        for (; at != edgesAt.end() && at->first == state; ++at) {
            const int32_t k = at->second;
            const TEdge& e = s.EdgeList[k]; // a placed edge holds the empty marker
            if (!queued[static_cast<std::size_t>(k)] && e.FromState > 0 && e.ToState > 0 &&
                e.Weight > 0) {
                queued[static_cast<std::size_t>(k)] = true;
                touching.push({e.Weight, -k});
            }
        }
    };
    auto place = [&](int32_t m, int32_t k) {
        const TEdge e = s.EdgeList[k];
        s.EdgeOrder[m] = e;
        s.EdgeList[k] = EmptyEdge;
        reach(e.FromState);
        reach(e.ToState);
    };
    place(1, best);
    for (int32_t m = 2; m <= count; ++m) {
        if (touching.empty())
            throw RunFailure(); // the graph is not connected
        const int32_t next = -touching.top().second;
        touching.pop();
        place(m, next);
    }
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

// Step 1: from EdgePos on, the first edge with a blank end, FromState end first; that end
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

// Steps 2 and 3: CurState's edges from EdgePos on, and the coded states at their ends.
// edgesAt: the edges of EdgeOrder by state.
void CollectEdgesAndNeighbours(Store& s, const EdgeIndex& edgesAt) {
    s.StateEdgeCount = 0;
    for (auto at = std::lower_bound(edgesAt.begin(), edgesAt.end(),
                                    std::pair{s.CurState, s.EdgePos});
         at != edgesAt.end() && at->first == s.CurState; ++at)
        s.StateEdges[++s.StateEdgeCount] = s.EdgeOrder[at->second];
    s.NeighbourCount = 0;
    for (int32_t k = 1; k <= s.StateEdgeCount; ++k) {
        const TEdge& e = s.StateEdges[k];
        for (const int32_t state : {e.FromState, e.ToState})
            if (!IsBlank(s.StateCodes[state]))
                s.Neighbours[++s.NeighbourCount] = TNeighbour{state, s.StateCodes[state]};
    }
}

// Steps 4 to 6: the free codes one bit away from a neighbour's code or, when there is none,
// two bits away, in the order offered. A code offered again is left out: it could never win
// the choice over its first offer.
std::vector<std::string> FreeCodesNear(const Store& s, const CodeSet& taken) {
    const int32_t len = s.CodeLen;
    std::vector<std::string> found;
    CodeSet offered;
    auto offer = [&](std::string t) {
        if (!taken.contains(t) && offered.insert(t).second)
            found.push_back(std::move(t));
    };
    for (int32_t k = 1; k <= s.NeighbourCount; ++k)
        for (int32_t j = 1; j <= len; ++j)
            offer(Flipped(s.Neighbours[k].Code, len, {j}));
    if (!found.empty())
        return found;
    for (int32_t k = 1; k <= s.NeighbourCount; ++k)
        for (int32_t j = 1; j <= len; ++j)
            for (int32_t l = 1; l <= len; ++l)
                if (l != j)
                    offer(Flipped(s.Neighbours[k].Code, len, {j, l}));
    return found;
}

// The candidate list as the store holds it: the first MaxCandidates codes found and BlankCode
// in every other slot. Slots past `used` hold BlankCode already; returns the new `used`.
int32_t KeepCandidates(Store& s, const std::vector<std::string>& found, int32_t used) {
    const std::string blank = BlankCode(s.CodeLen);
    const auto stored = static_cast<int32_t>(std::min<std::size_t>(found.size(), MaxCandidates));
    for (int32_t i = 1; i <= std::max(stored, used); ++i)
        s.Candidates[i] = i <= stored ? found[static_cast<std::size_t>(i) - 1] : blank;
    s.CandidateCount = static_cast<int32_t>(found.size());
    return stored;
}

// Step 7: the cheapest candidate, the earliest among equals; BlankCode when there is none.
std::pair<std::string, int64_t> Cheapest(const Store& s, const std::vector<std::string>& found) {
    std::string best = found.empty() ? BlankCode(s.CodeLen) : found.front();
    int64_t bestCost = CodeCost(s, best);
    for (std::size_t i = 1; i < found.size(); ++i) {
        const int64_t cost = CodeCost(s, found[i]);
        if (cost < bestCost) {
            best = found[i];
            bestCost = cost;
        }
    }
    return {best, bestCost};
}

} // namespace

void AssignCodes(Store& s) {
    if (s.EdgePos <= s.EdgeCount && s.CodeLen < 1)
        throw RunFailure(); // a code has at least one bit
    CodeSet taken;
    for (int32_t st = 1; st <= s.StateCount; ++st)
        if (!IsBlank(s.StateCodes[st]))
            taken.insert(s.StateCodes[st]);
    const EdgeIndex edgesAt = IndexByState(s.EdgeOrder, s.EdgePos, s.EdgeCount);
    int32_t used = MaxCandidates; // Candidates slots that may hold other than BlankCode
    while (FindBlankState(s)) {
        CollectEdgesAndNeighbours(s, edgesAt);
        const std::vector<std::string> found = FreeCodesNear(s, taken);
        used = KeepCandidates(s, found, used);
        const auto [code, cost] = Cheapest(s, found);
        // Step 8: commit. Only states 1..StateCount keep a code from being offered again.
        s.TotalCost = CheckedAdd(s.TotalCost, cost);
        s.StateCodes[s.CurState] = code;
        if (s.CurState <= s.StateCount && !IsBlank(code))
            taken.insert(code);
        ++s.EdgePos;
    }
}

int64_t CodeCost(const Store& s, const std::string& code) {
    int64_t sum = 0;
    for (int32_t k = 1; k <= s.StateEdgeCount; ++k) {
        const TEdge& e = s.StateEdges[k];
        int64_t d = 0;
        if (e.ToState == s.CurState && !IsBlank(s.StateCodes[e.FromState]))
            d += Distance(code, s.StateCodes[e.FromState], s.CodeLen);
        if (e.FromState == s.CurState && !IsBlank(s.StateCodes[e.ToState]))
            d += Distance(code, s.StateCodes[e.ToState], s.CodeLen);
        sum = CheckedAdd(sum, CheckedMul(CheckedMul(d, e.Weight), e.Weight));
    }
    return sum;
}

// ---- Encoding run and quality ----

namespace {

__extension__ using U128 = unsigned __int128;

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

// |q| * 10^4 rounded half up, for q = m * 2^e exactly with m < 2^40 and |q| below 2^64.
U128 TenThousandths(long double q) {
    int exp2 = 0;
    const long double frac = std::frexp(std::fabs(q), &exp2);
    const auto m = static_cast<uint64_t>(std::ldexp(frac, 40));
    const int e = exp2 - 40;
    const U128 x = static_cast<U128>(m) * 10000u;
    if (e >= 0)
        return x << e;
    if (-e >= 100)
        return 0;
    return (x + (static_cast<U128>(1) << (-e - 1))) >> -e;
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

// The quality step. The denominator runs over the first StateCount slots of EdgeOrder; the
// slots past EdgeCount hold no edge and count 0, so that every run of a table agrees.
void ComputeQuality(Store& s) {
    s.WeightSum = 0;
    for (int32_t i = 1; i <= std::min(s.StateCount, s.EdgeCount); ++i)
        s.WeightSum = CheckedAdd(s.WeightSum, s.EdgeOrder[i].Weight);
    s.Quality = RoundQuality(s.TotalCost, s.WeightSum);
}

} // namespace

double RoundQuality(int64_t totalCost, int64_t weightSum) {
    if (weightSum == 0)
        throw RunFailure();
    return static_cast<double>(
        Round40(static_cast<long double>(totalCost) / static_cast<long double>(weightSum)));
}

std::string FormatQuality(double quality, const std::string& decimalSeparator) {
    const long double q = Round40(static_cast<long double>(quality));
    if (!std::isfinite(q) || q == 0)
        return "0";
    // From 2^64 on (beyond any quotient of 64-bit figures) the 40-bit mantissa leaves a whole
    // number, which printf prints exactly.
    if (std::fabs(q) >= 0x1p64L) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0Lf", q);
        return text;
    }
    const U128 scaled = TenThousandths(q);
    if (scaled == 0)
        return "0";
    std::string out;
    U128 ip = scaled / 10000u;
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(ip % 10u)));
        ip /= 10u;
    } while (ip != 0);
    if (q < 0)
        out.insert(out.begin(), '-');
    auto fp = static_cast<unsigned>(scaled % 10000u);
    if (fp != 0) {
        std::string digits(4, '0');
        for (int i = 3; i >= 0; --i, fp /= 10)
            digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + fp % 10);
        while (digits.back() == '0')
            digits.pop_back();
        out += decimalSeparator + digits;
    }
    return out;
}

void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator) {
    try {
        CalcCodeLen(s);
        if (!FitsTheStore(s))
            throw RunFailure();
        OrderPairs(s);
        MergeEdges(s);
        OrderEdges(s);
        SeedCodes(s);
        AssignCodes(s);
        ComputeQuality(s);

        std::vector<std::string> lines;
        bool uncoded = false;
        for (int32_t st = 1; st <= s.StateCount; ++st) {
            lines.push_back(s.StateCodes[st]);
            uncoded = uncoded || !IsCorrectlyCoded(s.StateCodes[st]);
        }
        presenter.ShowCodes(lines, FormatQuality(s.Quality, decimalSeparator));
        if (uncoded)
            presenter.ReportUncoded();
        ResetWork(s);
        presenter.ShowResults();
    } catch (...) {
        ResetWork(s); // whatever went wrong, the next run starts from a cleared store
        throw RunFailure();
    }
}

} // namespace tcoder
