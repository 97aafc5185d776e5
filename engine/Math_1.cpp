#include "Math_1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace tcoder {

namespace {

__extension__ using U128 = unsigned __int128;

const TEdge EmptyEdge{-1, -1, -1};

bool IsBlank(const std::string& code) {
    return code.empty() || code[0] == '_';
}

char At(const std::string& code, int32_t pos) {
    return static_cast<std::size_t>(pos) < code.size() ? code[static_cast<std::size_t>(pos)] : '\0';
}

int64_t Distance(const std::string& a, const std::string& b, int32_t codeLen) {
    int64_t d = 0;
    for (int32_t i = 0; i < codeLen; ++i)
        if (At(a, i) != At(b, i))
            ++d;
    return d;
}

void Flip(std::string& code, int32_t pos) {
    char& c = code[static_cast<std::size_t>(pos)];
    c = c == '1' ? '0' : '1';
}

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

bool IsFree(const Store& s, const std::string& code) {
    for (int32_t st = 1; st <= s.StateCount; ++st)
        if (s.StateCodes[st] == code)
            return false;
    return true;
}

bool IsCorrectlyCoded(const std::string& code) {
    return !code.empty() && (code[0] == '0' || code[0] == '1');
}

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

// The plain readings, for stores the fast paths below do not cover: state numbers outside the
// table's range, or codes too long for a table indexed by code.
void OrderEdgesByScan(Store& s) {
    const int32_t count = s.EdgeCount;
    int64_t maxw = s.EdgeList[1].Weight;
    int32_t best = 1;
    for (int32_t k = 1; k <= count; ++k) {
        if (s.EdgeList[k].Weight > maxw) {
            maxw = s.EdgeList[k].Weight;
            best = k;
        }
    }
    s.EdgeOrder[1] = s.EdgeList[best];
    s.EdgeList[best] = TEdge{-1, -1, -1};
    for (int32_t m = 2; m <= count; ++m) {
        maxw = 0;
        best = 0;
        for (int32_t k = 1; k <= count; ++k) {
            const TEdge& e = s.EdgeList[k];
            const int32_t a = e.FromState;
            const int32_t b = e.ToState;
            if (a <= 0 || b <= 0)
                continue;
            bool touches = false;
            for (int32_t l = 1; l < m && !touches; ++l) {
                const TEdge& p = s.EdgeOrder[l];
                touches = p.FromState == a || p.FromState == b || p.ToState == a || p.ToState == b;
            }
            if (touches && e.Weight > maxw) {
                maxw = e.Weight;
                best = k;
            }
        }
        if (best == 0)
            throw RunFailure();
        s.EdgeOrder[m] = s.EdgeList[best];
        s.EdgeList[best] = TEdge{-1, -1, -1};
    }
}

void AssignCodesByStrings(Store& s) {
    const int32_t len = s.CodeLen;
    if (len < 1)
        throw RunFailure();
    // A repeated candidate can never win over its first copy, so the list keeps first copies
    // only; it may also outgrow the store's slots, which then hold its beginning.
    std::vector<std::string> candidates;
    auto append = [&](const std::string& t) {
        if (!IsFree(s, t))
            return;
        if (std::find(candidates.begin(), candidates.end(), t) != candidates.end())
            return;
        candidates.push_back(t);
    };
    for (;;) {
        bool found = false;
        while (s.EdgePos <= s.EdgeCount) {
            const TEdge& e = s.EdgeOrder[s.EdgePos];
            if (IsBlank(s.StateCodes[e.FromState])) {
                s.CurState = e.FromState;
                found = true;
                break;
            }
            if (IsBlank(s.StateCodes[e.ToState])) {
                s.CurState = e.ToState;
                found = true;
                break;
            }
            ++s.EdgePos;
        }
        if (!found)
            return;

        s.StateEdgeCount = 0;
        for (int32_t q = s.EdgePos; q <= s.EdgeCount; ++q) {
            const TEdge& e = s.EdgeOrder[q];
            if (e.FromState == s.CurState || e.ToState == s.CurState)
                s.StateEdges[++s.StateEdgeCount] = e;
        }

        s.NeighbourCount = 0;
        for (int32_t k = 1; k <= s.StateEdgeCount; ++k) {
            const TEdge e = s.StateEdges[k];
            for (const int32_t st : {e.FromState, e.ToState}) {
                if (!IsBlank(s.StateCodes[st])) {
                    ++s.NeighbourCount;
                    s.Neighbours[s.NeighbourCount] = TNeighbour{st, s.StateCodes[st]};
                }
            }
        }

        const std::string blank = BlankCode(len);
        s.Candidates.fill(blank);
        candidates.clear();
        for (int32_t k = 1; k <= s.NeighbourCount; ++k) {
            for (int32_t j = 0; j < len; ++j) {
                std::string t = s.Neighbours[k].Code;
                t.resize(static_cast<std::size_t>(len), '_');
                Flip(t, j);
                append(t);
            }
        }
        if (candidates.empty()) {
            for (int32_t k = 1; k <= s.NeighbourCount; ++k) {
                for (int32_t j = 0; j < len; ++j) {
                    for (int32_t l = 0; l < len; ++l) {
                        if (l == j)
                            continue;
                        std::string t = s.Neighbours[k].Code;
                        t.resize(static_cast<std::size_t>(len), '_');
                        Flip(t, j);
                        Flip(t, l);
                        append(t);
                    }
                }
            }
        }
        s.CandidateCount = static_cast<int32_t>(candidates.size());
        const int32_t stored = std::min(s.CandidateCount, MaxCandidates);
        for (int32_t i = 1; i <= stored; ++i)
            s.Candidates[i] = candidates[static_cast<std::size_t>(i - 1)];

        std::string chosen = candidates.empty() ? blank : candidates[0];
        int64_t bestCost = CodeCost(s, chosen);
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            const int64_t c = CodeCost(s, candidates[i]);
            if (c < bestCost) {
                bestCost = c;
                chosen = candidates[i];
            }
        }

        s.TotalCost = CheckedAdd(s.TotalCost, bestCost);
        s.StateCodes[s.CurState] = chosen;
        ++s.EdgePos;
    }
}

} // namespace

std::string BlankCode(int32_t codeLen) {
    return std::string(static_cast<std::size_t>(std::max(codeLen, 0)), '_');
}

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
    // Most slots already hold the marker from the previous run; comparing is cheaper than
    // assigning.
    auto mark = [](std::string& str) {
        if (str.size() != 1 || str[0] != '_')
            str.assign(1, '_');
    };
    std::string* codes = s.StateCodes.raw();
    for (int32_t i = 1; i <= MaxRows; ++i)
        mark(codes[i]);
    // The per-state lists are only cleared when something may have written them since the
    // last reset (a run does not fill them).
    if (s.Candidates.dirty()) {
        std::string* candidates = s.Candidates.raw();
        for (int32_t i = 1; i <= MaxRows; ++i)
            mark(candidates[i]);
        s.Candidates.markClean();
    }
    if (s.Neighbours.dirty()) {
        TNeighbour* neighbours = s.Neighbours.raw();
        for (int32_t i = 1; i <= MaxNeighbours; ++i) {
            neighbours[i].State = -1;
            mark(neighbours[i].Code);
        }
        s.Neighbours.markClean();
    }
    // The empty markers are -1 in every field, which is all bits set.
    static_assert(std::is_trivially_copyable_v<TTransition> && std::is_trivially_copyable_v<TEdge>);
    std::memset(static_cast<void*>(s.Table.raw() + 1), 0xFF, sizeof(TTransition) * MaxRows);
    std::memset(static_cast<void*>(s.EdgeList.raw() + 1), 0xFF, sizeof(TEdge) * MaxRows);
    std::memset(static_cast<void*>(s.EdgeOrder.raw() + 1), 0xFF, sizeof(TEdge) * MaxRows);
    if (s.StateEdges.dirty()) {
        std::memset(static_cast<void*>(s.StateEdges.raw() + 1), 0xFF, sizeof(TEdge) * MaxRows);
        s.StateEdges.markClean();
    }
    s.StateEdgeCount = -1;
    s.EdgeCount = -1;
    s.Quality = 0.0;
    s.TotalCost = 0;
    s.WeightSum = 0;
    s.EdgePos = 0;
}

void OrderPairs(Store& s) {
    if (s.RowCount > MaxRows)
        throw std::out_of_range("RowCount beyond the table");
    TTransition* rows = s.Table.raw();
    for (int32_t i = 1; i <= s.RowCount; ++i) {
        TTransition& r = rows[i];
        const int32_t hi = std::max(r.FromState, r.ToState);
        r.ToState = std::min(r.FromState, r.ToState);
        r.FromState = hi;
    }
}

namespace {

// Few states, as in every table typed in the editor: each pair's first row and summed weight
// sit in a table indexed by the pair, and EdgeList is filled in the same pass, weights last.
// The sums cannot overflow: at most MaxRows 32-bit weights. bound: as for MergeEdgesWithin,
// at most 64. InRun: on the way, refuse a row outside 1..bound with the run failure and do
// OrderPairs, as the run needs.
template <bool InRun> void MergeFewStates(Store& s, int32_t bound) {
    const int32_t n = s.RowCount;
    TTransition* rows = s.Table.raw();
    TEdge* list = s.EdgeList.raw();
    const auto side = static_cast<std::size_t>(bound) + 1;
    std::vector<int64_t> sum(side * side, 0);   // per pair
    std::vector<int32_t> first(side * side, 0); // per pair: its first row
    std::vector<uint32_t> pairOf(static_cast<std::size_t>(std::max(n, 0)) + 1); // per edge
    int32_t dup = 0;
    int32_t k = 0;
    for (int32_t i = 1; i <= n; ++i) {
        TTransition& r = rows[i];
        if constexpr (InRun) {
            if (static_cast<uint32_t>(r.FromState) - 1 >= static_cast<uint32_t>(bound) ||
                static_cast<uint32_t>(r.ToState) - 1 >= static_cast<uint32_t>(bound))
                throw RunFailure();
            const int32_t hi = std::max(r.FromState, r.ToState);
            r.ToState = std::min(r.FromState, r.ToState);
            r.FromState = hi;
        }
        if (!InRun && (r.FromState <= 0 || r.ToState <= 0)) { // merges with nothing
            if (r.FromState > 0) {
                list[++k] = TEdge{r.FromState, r.ToState, r.Weight};
                pairOf[static_cast<std::size_t>(k)] = 0;
            }
            continue;
        }
        const std::size_t at =
            static_cast<std::size_t>(r.FromState) * side + static_cast<std::size_t>(r.ToState);
        sum[at] += r.Weight;
        if (first[at] == 0) {
            first[at] = i;
            list[++k] = TEdge{r.FromState, r.ToState, 0};
            pairOf[static_cast<std::size_t>(k)] = static_cast<uint32_t>(at);
        } else {
            ++dup;
            r.FromState = -r.FromState;
            r.ToState = -r.ToState;
        }
    }
    for (int32_t e = 1; e <= k; ++e) {
        const std::size_t at = pairOf[static_cast<std::size_t>(e)];
        if (at != 0) {
            list[e].Weight = sum[at];
            rows[first[at]].Weight = SaturateToInt32(sum[at]);
        }
    }
    s.EdgeCount = n - dup;
    for (++k; k <= n; ++k)
        list[k] = EmptyEdge;
}

// bound: at least every state number of the rows with both numbers positive.
void MergeEdgesWithin(Store& s, int32_t bound) {
    if (bound <= 64) {
        MergeFewStates<false>(s, bound);
        return;
    }
    const int32_t n = s.RowCount;
    TTransition* rows = s.Table.raw();
    // Summed weight per row, exact; the first row of each pair collects its whole group.
    std::vector<int64_t> merged(static_cast<std::size_t>(std::max(n, 0)) + 1);
    int32_t dup = 0;
    // A row joins the first earlier row of its pair, which collects the weight of the group.
    auto join = [&](int32_t lead, TTransition& r) {
        int64_t& sum = merged[static_cast<std::size_t>(lead)];
        sum = CheckedAdd(sum, r.Weight);
        ++dup;
        r.FromState = -r.FromState;
        r.ToState = -r.ToState;
    };
    for (int32_t i = 1; i <= n; ++i)
        merged[static_cast<std::size_t>(i)] = rows[i].Weight;
    if (bound <= 4 * MaxRows) {
        // Rows grouped by FromState, in table order within a group; then a pair's first row is
        // found by ToState, stamped with the FromState it was last seen under.
        std::vector<int32_t> start(static_cast<std::size_t>(bound) + 2, 0);
        for (int32_t i = 1; i <= n; ++i)
            if (rows[i].FromState > 0 && rows[i].ToState > 0)
                ++start[static_cast<std::size_t>(rows[i].FromState) + 1];
        for (std::size_t v = 1; v < start.size(); ++v)
            start[v] += start[v - 1];
        std::vector<int32_t> byFrom(static_cast<std::size_t>(start.back()));
        for (int32_t i = 1; i <= n; ++i)
            if (rows[i].FromState > 0 && rows[i].ToState > 0)
                byFrom[static_cast<std::size_t>(
                    start[static_cast<std::size_t>(rows[i].FromState)]++)] = i;
        std::vector<int32_t> stamp(static_cast<std::size_t>(bound) + 1, 0);
        std::vector<int32_t> lead(static_cast<std::size_t>(bound) + 1, 0);
        for (const int32_t i : byFrom) {
            TTransition& r = rows[i];
            const auto to = static_cast<std::size_t>(r.ToState);
            const bool repeat = stamp[to] == r.FromState;
            const int32_t l = repeat ? lead[to] : i;
            lead[to] = l;
            stamp[to] = r.FromState;
            merged[static_cast<std::size_t>(l)] += repeat ? r.Weight : 0;
            dup += repeat ? 1 : 0;
            const int32_t sign = repeat ? -1 : 1;
            r.FromState *= sign;
            r.ToState *= sign;
        }
    } else {
        // Open addressing over the pairs: slot -> first row.
        constexpr uint32_t buckets = 2048; // a power of two, at least twice MaxRows
        std::vector<int32_t> first(buckets, 0);
        for (int32_t i = 1; i <= n; ++i) {
            TTransition& r = rows[i];
            if (r.FromState <= 0 || r.ToState <= 0)
                continue;
            const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(r.FromState)) << 32 |
                                 static_cast<uint32_t>(r.ToState);
            auto slot = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 53);
            for (;; slot = (slot + 1) & (buckets - 1)) {
                const int32_t l = first[slot];
                if (l == 0) {
                    first[slot] = i;
                    break;
                }
                if (rows[l].FromState == r.FromState && rows[l].ToState == r.ToState) {
                    join(l, r);
                    break;
                }
            }
        }
    }
    // Table rows are 32-bit; a merged weight beyond that range is kept saturated there, and
    // exact in EdgeList, which is what the run works on. The first row of each pair becomes
    // the next edge; the loops avoid branches on which rows those are.
    s.EdgeCount = n - dup;
    TEdge* list = s.EdgeList.raw();
    int32_t k = 1;
    for (int32_t i = 1; i <= n; ++i) {
        TTransition& r = rows[i];
        const int64_t w = merged[static_cast<std::size_t>(i)];
        const bool edge = r.FromState > 0;
        r.Weight = edge ? SaturateToInt32(w) : r.Weight;
        list[k] = TEdge{r.FromState, r.ToState, w};
        k += edge ? 1 : 0;
    }
    for (; k <= n; ++k)
        list[k] = EmptyEdge;
}

} // namespace

void MergeEdges(Store& s) {
    if (s.RowCount > MaxRows)
        throw std::out_of_range("RowCount beyond the table");
    int32_t bound = 0;
    const TTransition* rows = s.Table.raw();
    for (int32_t i = 1; i <= s.RowCount; ++i)
        if (rows[i].FromState > 0 && rows[i].ToState > 0)
            bound = std::max({bound, rows[i].FromState, rows[i].ToState});
    MergeEdgesWithin(s, bound);
}

namespace {

// Edge weights below this fit a heap key beside the EdgeList position.
constexpr int64_t MaxKeyedWeight = int64_t{1} << 52;

// bound: at least every state number of EdgeList[1..EdgeCount], and at most 4 * MaxRows;
// weights below MaxKeyedWeight.
void OrderEdgesWithin(Store& s, int32_t bound) {
    const int32_t count = s.EdgeCount;
    TEdge* list = s.EdgeList.raw();
    TEdge* order = s.EdgeOrder.raw();
    if (count < 1) { // nothing to order: slot 1 is copied as it stands
        order[1] = list[1];
        list[1] = EmptyEdge;
        return;
    }
    int32_t best = 1;
    for (int32_t k = 1; k <= count; ++k)
        if (list[k].Weight > list[best].Weight)
            best = k;

    // Grow the placed set like Prim's algorithm. The heap holds every unplaced edge that
    // touches a placed state and is heavier than 0: exactly the edges the next slot may take.
    // One buffer: per state the start of its incident edges (in EdgeList order) and whether it
    // is placed; the incident edges; per edge whether it has been queued.
    const auto states = static_cast<std::size_t>(bound) + 1;
    const auto edges = static_cast<std::size_t>(count) + 1;
    std::vector<int32_t> buffer(2 * states + 1 + 2 * edges + edges, 0);
    int32_t* start = buffer.data();         // states + 1 entries
    int32_t* placed = start + states + 1;   // states
    int32_t* incident = placed + states;    // up to 2 per edge
    int32_t* queued = incident + 2 * edges; // edges
    auto eligible = [](const TEdge& e) { return e.FromState > 0 && e.ToState > 0; };
    for (int32_t k = 1; k <= count; ++k) {
        const TEdge& e = list[k];
        if (!eligible(e))
            continue;
        ++start[e.FromState + 1];
        if (e.ToState != e.FromState)
            ++start[e.ToState + 1];
    }
    for (std::size_t v = 1; v <= states; ++v)
        start[v] += start[v - 1];
    const int32_t total = start[states];
    for (int32_t k = count; k >= 1; --k) { // backwards, so that the lists come out ascending
        const TEdge& e = list[k];
        if (!eligible(e))
            continue;
        incident[--start[e.FromState + 1]] = k;
        if (e.ToState != e.FromState)
            incident[--start[e.ToState + 1]] = k;
    }
    // start[v + 1] now is where v's list begins; v's list ends where v + 1's begins.
    auto first = [&](int32_t v) { return start[v + 1]; };
    auto last = [&](int32_t v) {
        return static_cast<std::size_t>(v) + 1 < states ? start[v + 2] : total;
    };

    // Key: weight, then the earlier EdgeList position first.
    std::vector<uint64_t> heap;
    heap.reserve(static_cast<std::size_t>(count));
    auto place = [&](int32_t v) {
        if (v <= 0 || placed[v])
            return;
        placed[v] = 1;
        for (int32_t i = first(v); i < last(v); ++i) {
            const int32_t k = incident[i];
            if (queued[k] || list[k].Weight <= 0)
                continue;
            queued[k] = 1;
            heap.push_back(static_cast<uint64_t>(list[k].Weight) << 11 |
                           static_cast<uint64_t>(2047 - k));
            std::push_heap(heap.begin(), heap.end());
        }
    };
    auto take = [&](int32_t m, int32_t k) {
        order[m] = list[k];
        list[k] = EmptyEdge;
        queued[k] = 1;
        place(order[m].FromState);
        place(order[m].ToState);
    };
    take(1, best);
    for (int32_t m = 2; m <= count; ++m) {
        if (heap.empty())
            throw RunFailure();
        std::pop_heap(heap.begin(), heap.end());
        const auto k = static_cast<int32_t>(2047 - (heap.back() & 2047));
        heap.pop_back();
        take(m, k);
    }
}

} // namespace

void OrderEdges(Store& s) {
    if (s.EdgeCount > MaxRows)
        throw std::out_of_range("EdgeCount beyond the table");
    int32_t bound = 0;
    const TEdge* list = s.EdgeList.raw();
    bool keyed = true;
    for (int32_t k = 1; k <= s.EdgeCount; ++k) {
        bound = std::max({bound, list[k].FromState, list[k].ToState});
        keyed = keyed && list[k].Weight < MaxKeyedWeight;
    }
    if (bound > 4 * MaxRows || !keyed)
        OrderEdgesByScan(s);
    else
        OrderEdgesWithin(s, bound);
}

void SeedCodes(Store& s) {
    if (s.CodeLen < 1 || s.EdgeCount < 1)
        throw RunFailure();
    const std::string blank = BlankCode(s.CodeLen);
    for (int32_t st = 1; st <= s.StateCount; ++st)
        s.StateCodes[st] = blank;
    const std::string zeros(static_cast<std::size_t>(s.CodeLen), '0');
    std::string one = zeros;
    one.back() = '1';
    const TEdge f = s.EdgeOrder[1];
    s.StateCodes[f.FromState] = zeros;
    if (f.FromState != f.ToState) {
        s.StateCodes[f.ToState] = one;
    } else if (s.EdgeCount >= 2) {
        const TEdge g = s.EdgeOrder[2];
        if (f.FromState != g.FromState)
            s.StateCodes[g.FromState] = one;
        else if (f.FromState != g.ToState)
            s.StateCodes[g.ToState] = one;
    }
    s.EdgePos = 2;
}

namespace {

// A sum of squared weights that may have left the 64-bit range; only a candidate that actually
// pays it fails the run. Unchecked when the caller has shown that no cost can overflow.
template <bool Checked> struct CostSum {
    int64_t value = 0;
    bool over = false;
    void add(int64_t v, bool vOver) {
        if constexpr (Checked)
            over |= vOver | __builtin_add_overflow(value, v, &value);
        else
            value += v;
    }
};

constexpr int32_t MaxTableCodeLen = 16; // codes index a table of 2^CodeLen entries

// The coding loop on integer codes: bit (CodeLen - j) of a code is its character j. Equivalent
// to the plain reading: the free test becomes a lookup by code, a state's edges from EdgePos on
// come from a per-state list, and the cost of a candidate is summed per bit position, because
// sum over neighbours of dist(t, c) * w^2 = sum over bits b of (the w^2 of the neighbours whose
// bit b differs from t's).
template <bool Checked> void AssignCodesByBits(Store& s, bool keepLists) {
    const int32_t len = s.CodeLen;
    const int32_t states = s.StateCount;
    const int32_t edges = s.EdgeCount;
    const TEdge* order = s.EdgeOrder.raw();
    std::string* codes = s.StateCodes.raw();

    // One buffer: per state its code (-1: blank) and where its edges start and are passed up
    // to; the positions EdgePos..EdgeCount of EdgeOrder per state, ascending.
    const int32_t from = s.EdgePos;
    const auto slots = static_cast<std::size_t>(states) + 2;
    std::vector<int32_t> buffer(3 * slots + 2 * static_cast<std::size_t>(edges - from + 1), 0);
    int32_t* code = buffer.data();
    int32_t* start = code + slots;
    int32_t* next = start + slots; // first entry of the state's list not yet passed
    int32_t* at = next + slots;
    std::vector<uint8_t> mark(std::size_t{1} << len, 0);
    for (int32_t st = 1; st <= states; ++st) {
        const std::string& c = codes[st];
        code[st] = -1;
        if (IsBlank(c))
            continue;
        int32_t v = 0;
        for (char ch : c)
            v = v << 1 | (ch == '1' ? 1 : 0);
        code[st] = v;
        mark[static_cast<std::size_t>(v)] = 1;
    }
    for (int32_t q = from; q <= edges; ++q) {
        ++start[order[q].FromState + 1];
        if (order[q].ToState != order[q].FromState)
            ++start[order[q].ToState + 1];
    }
    for (std::size_t v = 1; v < slots; ++v)
        start[v] += start[v - 1];
    const int32_t total = start[states + 1];
    for (int32_t q = edges; q >= from; --q) { // backwards, so that the lists come out ascending
        at[--start[order[q].FromState + 1]] = q;
        if (order[q].ToState != order[q].FromState)
            at[--start[order[q].ToState + 1]] = q;
    }
    // Now start[v + 1] is where v's list begins, and it ends where v + 1's begins.
    for (int32_t v = 0; v <= states; ++v)
        next[v] = start[v + 1];
    auto endOf = [&](int32_t v) { return v < states ? start[v + 2] : total; };

    struct Neighbour {
        int32_t state;
        int32_t code;
    };
    std::vector<Neighbour> neighbours;
    std::vector<int32_t> candidates;
    auto bit = [len](int32_t j) { return 1 << (len - j); }; // character j, 1-based
    // mark: 1 for a code taken by a state, 2 for a code already offered to the current state.
    auto offer = [&](int32_t t) {
        if (mark[static_cast<std::size_t>(t)])
            return;
        mark[static_cast<std::size_t>(t)] = 2;
        candidates.push_back(t);
    };
    // Without the lists to fill in, short codes need no candidate list: a set will do.
    const bool bySet = !keepLists && len <= 6;
    uint64_t taken = 0; // with bySet: the codes the states hold
    for (int32_t st = 1; bySet && st <= states; ++st)
        taken |= code[st] >= 0 ? uint64_t{1} << code[st] : 0;
    CostSum<true> zeroSum[MaxTableCodeLen + 1];
    CostSum<true> oneSum[MaxTableCodeLen + 1];
    int64_t all = 0;
    int64_t one[MaxTableCodeLen + 1] = {};

    int32_t pos = from;
    int32_t cur = s.CurState;
    bool met = false;
    for (;;) {
        while (pos <= edges) {
            const TEdge& e = order[pos];
            if (code[e.FromState] < 0) {
                cur = e.FromState;
                break;
            }
            if (code[e.ToState] < 0) {
                cur = e.ToState;
                break;
            }
            ++pos;
        }
        if (pos > edges)
            break;
        met = true;
        s.CurState = cur;
        s.EdgePos = pos;
        int32_t& first = next[cur];
        const int32_t end = endOf(cur);
        while (first < end && at[static_cast<std::size_t>(first)] < pos)
            ++first;

        // Per bit position j: the squared weights of the coded neighbours whose bit j is 1
        // (one) and 0 (zero = all - one); a candidate pays zero[j] where its bit is 1 and
        // one[j] where it is 0.
        neighbours.clear();
        if constexpr (Checked) {
            for (int32_t j = 1; j <= len; ++j)
                zeroSum[j] = oneSum[j] = CostSum<true>{};
        } else {
            all = 0;
            for (int32_t j = 1; j <= len; ++j)
                one[j] = 0;
        }
        for (int32_t i = first; i < end; ++i) {
            const TEdge& e = order[at[static_cast<std::size_t>(i)]];
            const int32_t other = e.FromState == cur ? e.ToState : e.FromState;
            const int32_t c = code[other];
            if (c < 0) // the other end is blank, or a self-loop
                continue;
            neighbours.push_back({other, c});
            if constexpr (Checked) {
                int64_t w2 = 0;
                const bool over = __builtin_mul_overflow(e.Weight, e.Weight, &w2);
                for (int32_t j = 1; j <= len; ++j)
                    (c & bit(j) ? oneSum[j] : zeroSum[j]).add(w2, over);
            } else {
                const int64_t w2 = e.Weight * e.Weight;
                all += w2;
                for (int32_t j = 1; j <= len; ++j)
                    one[j] += (c & bit(j)) ? w2 : 0;
            }
        }

        // t < 0 is the blank code, which differs from every neighbour in every position.
        auto cost = [&](int32_t t) -> int64_t {
            if constexpr (Checked) {
                CostSum<true> sum;
                for (int32_t j = 1; j <= len; ++j) {
                    if (t < 0 || (t & bit(j)))
                        sum.add(zeroSum[j].value, zeroSum[j].over);
                    if (t < 0 || !(t & bit(j)))
                        sum.add(oneSum[j].value, oneSum[j].over);
                }
                if (sum.over)
                    throw RunFailure();
                return sum.value;
            } else {
                if (t < 0)
                    return all * len;
                int64_t sum = 0;
                for (int32_t j = 1; j <= len; ++j)
                    sum += (t & bit(j)) ? all - one[j] : one[j];
                return sum;
            }
        };
        // The counts outlive the run's reset, so they are kept even where the lists are not.
        s.NeighbourCount = static_cast<int32_t>(neighbours.size());
        int32_t chosen = -1;
        int64_t bestCost = 0;
        if (bySet) {
            // Codes of up to 6 bits: the candidates as a set. The choice is the same: the
            // lowest cost, and among equal costs the code offered first.
            uint64_t pool = 0;
            for (const Neighbour& n : neighbours)
                for (int32_t j = 1; j <= len; ++j)
                    pool |= uint64_t{1} << (n.code ^ bit(j));
            pool &= ~taken;
            const bool passTwo = pool == 0;
            if (passTwo) {
                for (const Neighbour& n : neighbours)
                    for (int32_t j = 1; j <= len; ++j)
                        for (int32_t l = 1; l <= len; ++l)
                            if (l != j)
                                pool |= uint64_t{1} << (n.code ^ bit(j) ^ bit(l));
                pool &= ~taken;
            }
            s.CandidateCount = __builtin_popcountll(pool);
            if (pool == 0) {
                bestCost = cost(-1);
            } else {
                uint64_t cheapest = 0; // the codes of the lowest cost so far
                for (uint64_t m = pool; m != 0; m &= m - 1) {
                    const int32_t t = __builtin_ctzll(m);
                    const int64_t c = cost(t);
                    if (cheapest == 0 || c < bestCost) {
                        bestCost = c;
                        cheapest = uint64_t{1} << t;
                    } else if (c == bestCost) {
                        cheapest |= uint64_t{1} << t;
                    }
                }
                if ((cheapest & (cheapest - 1)) == 0) {
                    chosen = __builtin_ctzll(cheapest);
                } else {
                    auto offered = [&](int32_t t) {
                        const bool hit = chosen < 0 && ((cheapest >> t) & 1) != 0;
                        chosen = hit ? t : chosen;
                    };
                    for (const Neighbour& n : neighbours) {
                        for (int32_t j = 1; j <= len; ++j) {
                            if (!passTwo) {
                                offered(n.code ^ bit(j));
                                continue;
                            }
                            for (int32_t l = 1; l <= len; ++l)
                                if (l != j)
                                    offered(n.code ^ bit(j) ^ bit(l));
                        }
                    }
                }
            }
        } else {
            candidates.clear();
            for (const Neighbour& n : neighbours)
                for (int32_t j = 1; j <= len; ++j)
                    offer(n.code ^ bit(j));
            if (candidates.empty())
                for (const Neighbour& n : neighbours)
                    for (int32_t j = 1; j <= len; ++j)
                        for (int32_t l = 1; l <= len; ++l)
                            if (l != j)
                                offer(n.code ^ bit(j) ^ bit(l));
            for (int32_t t : candidates)
                mark[static_cast<std::size_t>(t)] = 0;
            s.CandidateCount = static_cast<int32_t>(candidates.size());

            chosen = candidates.empty() ? -1 : candidates[0];
            bestCost = cost(chosen);
            for (std::size_t i = 1; i < candidates.size(); ++i) {
                const int64_t c = cost(candidates[i]);
                if (c < bestCost) {
                    bestCost = c;
                    chosen = candidates[i];
                }
            }
        }
        if (chosen >= 0)
            taken |= bySet ? uint64_t{1} << chosen : 0;

        s.TotalCost = CheckedAdd(s.TotalCost, bestCost);
        if (chosen >= 0) {
            code[cur] = chosen;
            mark[static_cast<std::size_t>(chosen)] = 1;
            std::string& text = codes[cur];
            text.resize(static_cast<std::size_t>(len));
            for (int32_t j = 1; j <= len; ++j)
                text[static_cast<std::size_t>(j) - 1] = chosen & bit(j) ? '1' : '0';
        }
        ++pos;
    }
    s.EdgePos = pos;
    if (!met || !keepLists)
        return;

    // Leave the working lists of the last state coded, as the plain loop does.
    s.StateEdgeCount = 0;
    for (int32_t i = next[cur]; i < endOf(cur); ++i)
        s.StateEdges.raw()[++s.StateEdgeCount] = order[at[static_cast<std::size_t>(i)]];
    auto text = [len, &bit](int32_t c) {
        std::string t(static_cast<std::size_t>(len), '_');
        for (int32_t j = 1; j <= len && c >= 0; ++j)
            t[static_cast<std::size_t>(j) - 1] = c & bit(j) ? '1' : '0';
        return t;
    };
    s.NeighbourCount = 0;
    for (const Neighbour& n : neighbours)
        s.Neighbours.raw()[++s.NeighbourCount] = TNeighbour{n.state, text(n.code)};
    const std::string blank = BlankCode(len);
    s.Candidates.fill(blank);
    s.CandidateCount = static_cast<int32_t>(candidates.size());
    for (int32_t i = 1; i <= std::min(s.CandidateCount, MaxCandidates); ++i)
        s.Candidates.raw()[i] = text(candidates[static_cast<std::size_t>(i) - 1]);
}

// seeded: the store is as SeedCodes left it for a table that passed the run's checks.
void AssignCodesWith(Store& s, bool keepLists, bool seeded) {
    if (s.EdgePos > s.EdgeCount) // every edge passed already
        return;
    const int32_t len = s.CodeLen;
    if (len < 1)
        throw RunFailure();
    // The integer loop needs every state it meets in 1..StateCount and every code it reads to
    // be blank or len characters 0/1; anything else takes the plain loop.
    bool bits = len <= MaxTableCodeLen && s.StateCount >= 1 && s.StateCount <= MaxRows &&
                s.EdgePos >= 1 && s.EdgeCount <= MaxRows;
    for (int32_t q = std::max(s.EdgePos, 1); bits && !seeded && q <= s.EdgeCount; ++q) {
        const TEdge& e = s.EdgeOrder.raw()[q];
        bits = e.FromState >= 1 && e.FromState <= s.StateCount && e.ToState >= 1 &&
               e.ToState <= s.StateCount;
    }
    for (int32_t st = 1; bits && !seeded && st <= s.StateCount; ++st) {
        const std::string& c = s.StateCodes.raw()[st];
        bits = IsBlank(c) ||
               (c.size() == static_cast<std::size_t>(len) &&
                std::all_of(c.begin(), c.end(), [](char ch) { return ch == '0' || ch == '1'; }));
    }
    if (bits) {
        // No cost can overflow when CodeLen times the sum of all squared weights fits.
        bool small = true;
        int64_t bound = 0;
        for (int32_t q = s.EdgePos; small && q <= s.EdgeCount; ++q) {
            const int64_t w = s.EdgeOrder.raw()[q].Weight;
            int64_t w2 = 0;
            small = !__builtin_mul_overflow(w, w, &w2) && !__builtin_mul_overflow(w2, len, &w2) &&
                    !__builtin_add_overflow(bound, w2, &bound);
        }
        if (small)
            AssignCodesByBits<false>(s, keepLists);
        else
            AssignCodesByBits<true>(s, keepLists);
    } else
        AssignCodesByStrings(s);
}

} // namespace

void AssignCodes(Store& s) {
    AssignCodesWith(s, true, false);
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
    const bool negative = q < 0;
    // |q| = m * 2^e exactly, m < 2^40; |q| * 10^4 rounded half up to an integer.
    int exp2 = 0;
    const long double frac = std::frexp(std::fabs(q), &exp2);
    const auto m = static_cast<uint64_t>(std::ldexp(frac, 40));
    const int e = exp2 - 40;
    const U128 x = static_cast<U128>(m) * 10000u;
    U128 scaled = 0;
    if (e >= 0) {
        // A whole number. Beyond 2^74 (far beyond any quotient of 64-bit figures) U128 would
        // overflow; printf prints such a value exactly.
        if (e > 74) {
            char text[64];
            std::snprintf(text, sizeof text, "%.0Lf", q);
            return text;
        }
        scaled = x << e;
    } else if (-e < 100) {
        scaled = (x + (static_cast<U128>(1) << (-e - 1))) >> -e;
    }
    if (scaled == 0)
        return "0";
    std::string out;
    U128 ip = scaled / 10000u;
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(ip % 10u)));
        ip /= 10u;
    } while (ip != 0);
    if (negative)
        out.insert(out.begin(), '-');
    auto fp = static_cast<unsigned>(scaled % 10000u);
    if (fp != 0) {
        std::string digits(4, '0');
        for (int i = 3; i >= 0; --i) {
            digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + fp % 10);
            fp /= 10;
        }
        while (digits.back() == '0')
            digits.pop_back();
        out += decimalSeparator;
        out += digits;
    }
    return out;
}

void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator) {
    try {
        CalcCodeLen(s);
        // A state count below 1 leaves no valid state number; tested here because the row
        // test below compares unsigned.
        if (s.RowCount < 1 || s.RowCount > MaxRows || s.StateCount < 1 || s.StateCount > MaxRows ||
            s.CodeLen < 1)
            throw RunFailure();
        // Every state number must lie in 1..StateCount; unsigned, 0 and negative numbers wrap
        // above any state count.
        if (s.StateCount <= 64) {
            MergeFewStates<true>(s, s.StateCount); // checks and orders the rows too
        } else {
            const TTransition* rows = s.Table.raw();
            const auto limit = static_cast<uint32_t>(s.StateCount);
            bool inRange = true;
            for (int32_t i = 1; i <= s.RowCount; ++i)
                inRange &= static_cast<uint32_t>(rows[i].FromState) - 1 < limit &&
                           static_cast<uint32_t>(rows[i].ToState) - 1 < limit;
            if (!inRange)
                throw RunFailure();
            OrderPairs(s);
            MergeEdgesWithin(s, s.StateCount);
        }
        OrderEdgesWithin(s, s.StateCount);
        SeedCodes(s);
        // The run clears the working lists at its end anyway, so they are not filled in.
        AssignCodesWith(s, false, true);

        // Slots beyond EdgeCount hold no edge and count 0, so every run of a table agrees.
        s.WeightSum = 0;
        for (int32_t i = 1; i <= s.StateCount; ++i)
            if (i <= s.EdgeCount)
                s.WeightSum = CheckedAdd(s.WeightSum, s.EdgeOrder[i].Weight);
        if (s.WeightSum == 0)
            throw RunFailure();
        s.Quality = RoundQuality(s.TotalCost, s.WeightSum);

        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(s.StateCount));
        bool uncoded = false;
        for (int32_t st = 1; st <= s.StateCount; ++st) {
            lines.push_back(s.StateCodes[st]);
            if (!IsCorrectlyCoded(s.StateCodes[st]))
                uncoded = true;
        }
        presenter.ShowCodes(lines, FormatQuality(s.Quality, decimalSeparator));
        if (uncoded)
            presenter.ReportUncoded();
        ResetWork(s);
        presenter.ShowResults();
    } catch (...) {
        ResetWork(s);
        throw RunFailure();
    }
}

} // namespace tcoder
