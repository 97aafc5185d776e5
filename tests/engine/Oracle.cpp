/*
 * Gives the states of a weighted transition table binary codes, greedily keeping states on heavy
 * edges few bits apart. RunEncoding calls the steps in a fixed order, and they hand data on
 * through one-based arrays in the shared Store: Table is merged into EdgeList, EdgeList is moved
 * into EdgeOrder, and walking EdgeOrder fills StateCodes and TotalCost. Failed steps throw
 * RunFailure. The store is reset on success and failure alike, so results leave through the
 * presenter.
 */
#include "Oracle.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tcoder::oracle {

namespace {

// Looks at the first character alone, so the one-character mark that ResetWork writes counts as
// blank at any code length.
bool IsBlank(const std::string& code) {
    return code.empty() || code[0] == '_';
}

int64_t Add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw RunFailure();
    return r;
}

int64_t Mul(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw RunFailure();
    return r;
}

// Positions count from 1. One outside the code yields '\0' instead of reading past the string.
char CharAt(const std::string& code, int32_t pos) {
    return pos >= 1 && static_cast<std::size_t>(pos) <= code.size()
               ? code[static_cast<std::size_t>(pos) - 1]
               : '\0';
}

int64_t Dist(const std::string& x, const std::string& y, int32_t codeLen) {
    int64_t d = 0;
    for (int32_t i = 1; i <= codeLen; ++i)
        if (CharAt(x, i) != CharAt(y, i))
            d += 1;
    return d;
}

std::string FlipBit(std::string code, int32_t pos) {
    char& c = code[static_cast<std::size_t>(pos) - 1];
    c = c == '1' ? '0' : '1';
    return code;
}

bool IsFree(const Store& s, const std::string& t) {
    for (int32_t st = 1; st <= s.StateCount; ++st)
        if (s.StateCodes[st] == t)
            return false;
    return true;
}

// Negative states mark an unused slot, which OrderEdges skips through its a > 0 && b > 0 test.
const TEdge EmptyEdge{-1, -1, -1};

} // namespace

// Picks the fewest bits that tell n states apart, at least 1: 5 states need 3 bits, as 2 bits give
// 4 codes. Above 32 states no branch applies, and CodeLen keeps the value it had on entry.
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

// AssignCodes adds to TotalCost without clearing it, so it relies on the 0 left here. CodeLen
// becomes 0 too, so a later table of more than 32 states is refused unless a length is set again.
void ResetWork(Store& s) {
    s.CodeLen = 0;
    s.RowCount = 0;
    s.StateCount = 0;
    for (int32_t i = 1; i <= 1000; ++i) {
        s.StateCodes[i] = "_";
        s.Candidates[i] = "_";
        s.Table[i] = TTransition{-1, -1, -1};
        s.EdgeList[i] = EmptyEdge;
        s.EdgeOrder[i] = EmptyEdge;
        s.StateEdges[i] = EmptyEdge;
    }
    for (int32_t i = 1; i <= 2000; ++i) {
        s.Neighbours[i].State = -1;
        s.Neighbours[i].Code = "_";
    }
    s.StateEdgeCount = -1;
    s.EdgeCount = -1;
    s.Quality = 0;
    s.TotalCost = 0;
    s.WeightSum = 0;
    s.EdgePos = 0;
}

// Puts the larger state first, so 2 to 5 and 5 to 2 both become (5, 2) and MergeEdges can match
// them by plain comparison.
void OrderPairs(Store& s) {
    for (int32_t i = 1; i <= s.RowCount; ++i)
        if (s.Table[i].ToState > s.Table[i].FromState)
            std::swap(s.Table[i].FromState, s.Table[i].ToState);
}

// Rows (5,2) weight 3, (5,2) weight 4 and (3,1) weight 1 give two edges, of weight 7 and 1. States
// must be positive on entry, because the sign carries the absorbed mark.
void MergeEdges(Store& s) {
    // The summed weight of row i, exact; Table keeps it only where it fits 32 bits.
    std::vector<int64_t> sum(static_cast<std::size_t>(s.RowCount) + 1);
    int32_t dup = 0;
    for (int32_t i = 1; i <= s.RowCount; ++i) {
        const TTransition acc = s.Table[i];
        int64_t accWeight = acc.Weight;
        for (int32_t j = 1; j <= s.RowCount; ++j) {
            if (j == i)
                continue;
            TTransition& r = s.Table[j];
            if (r.FromState == acc.FromState && r.ToState == acc.ToState && r.FromState > 0 &&
                r.ToState > 0) {
                accWeight = Add(accWeight, r.Weight);
                dup += 1;
                // Negated states mark row j as absorbed. When i reaches it later nothing matches,
                // since a match needs positive states, and the packing loop passes over it.
                r.FromState = -r.FromState;
                r.ToState = -r.ToState;
            }
        }
        sum[static_cast<std::size_t>(i)] = accWeight;
        if (accWeight > std::numeric_limits<int32_t>::max())
            s.Table[i].Weight = std::numeric_limits<int32_t>::max();
        else if (accWeight < std::numeric_limits<int32_t>::min())
            s.Table[i].Weight = std::numeric_limits<int32_t>::min();
        else
            s.Table[i].Weight = static_cast<int32_t>(accWeight);
    }
    s.EdgeCount = s.RowCount - dup;
    for (int32_t i = 1; i <= s.RowCount; ++i)
        s.EdgeList[i] = EmptyEdge;
    int32_t k = 1;
    for (int32_t i = 1; i <= s.RowCount; ++i) {
        if (s.Table[i].FromState > 0) {
            s.EdgeList[k] =
                TEdge{s.Table[i].FromState, s.Table[i].ToState, sum[static_cast<std::size_t>(i)]};
            k += 1;
        }
    }
}

// Places the heaviest edge first, then repeatedly the heaviest one that shares a state with a
// placed edge. From (2,1) weight 5, (4,3) weight 9 and (3,2) weight 1 comes (4,3), (3,2), (2,1):
// the 5 waits until state 2 is reached.
void OrderEdges(Store& s) {
    // Starting from an edge's own weight lets a zero or negative one win here; later rounds start
    // from 0 and need a positive weight.
    int64_t maxw = s.EdgeList[1].Weight;
    int32_t best = 1;
    for (int32_t k = 1; k <= s.EdgeCount; ++k) {
        if (s.EdgeList[k].Weight > maxw) {
            maxw = s.EdgeList[k].Weight;
            best = k;
        }
    }
    s.EdgeOrder[1] = s.EdgeList[best];
    s.EdgeList[best] = EmptyEdge;
    for (int32_t m = 2; m <= s.EdgeCount; ++m) {
        maxw = 0;
        best = 0;
        for (int32_t k = 1; k <= s.EdgeCount; ++k) {
            const int32_t a = s.EdgeList[k].FromState;
            const int32_t b = s.EdgeList[k].ToState;
            bool touches = false;
            if (a > 0 && b > 0) {
                for (int32_t l = 1; l <= m - 1 && !touches; ++l) {
                    const TEdge& p = s.EdgeOrder[l];
                    if (p.FromState == a || p.FromState == b || p.ToState == a || p.ToState == b)
                        touches = true;
                }
            }
            if (touches && s.EdgeList[k].Weight > maxw) {
                maxw = s.EdgeList[k].Weight;
                best = k;
            }
        }
        // No remaining edge of positive weight touches the placed ones, as when the states fall
        // into two unconnected groups.
        if (best == 0)
            throw RunFailure();
        s.EdgeOrder[m] = s.EdgeList[best];
        s.EdgeList[best] = EmptyEdge;
    }
}

// The two states of the first edge get codes one bit apart: with 3 bits, "000" and "001".
void SeedCodes(Store& s) {
    for (int32_t st = 1; st <= s.StateCount; ++st)
        s.StateCodes[st] = BlankCode(s.CodeLen);
    const std::string zeros(static_cast<std::size_t>(s.CodeLen), '0');
    const std::string one = zeros.substr(0, zeros.size() - 1) + "1";
    const TEdge f = s.EdgeOrder[1];
    s.StateCodes[f.FromState] = zeros;
    if (f.FromState != f.ToState) {
        s.StateCodes[f.ToState] = one;
    } else if (s.EdgeCount >= 2) {
        // The first edge is a loop, so the second code goes to the far end of edge 2. That edge
        // touches the first and, after merging, cannot be the same loop, so one end is a different
        // state.
        const TEdge g = s.EdgeOrder[2];
        if (f.FromState != g.FromState)
            s.StateCodes[g.FromState] = one;
        else if (f.FromState != g.ToState)
            s.StateCodes[g.ToState] = one;
    }
    s.EdgePos = 2;
}

// Sums distance times squared weight over StateEdges, skipping blank neighbours: "011" against
// "000" at weight 3 adds 2 * 3 * 3 = 18. AssignCodes must have set CurState and StateEdges first.
int64_t CodeCost(const Store& s, const std::string& code) {
    int64_t sum = 0;
    for (int32_t k = 1; k <= s.StateEdgeCount; ++k) {
        const TEdge& e = s.StateEdges[k];
        int64_t d = 0;
        if (e.ToState == s.CurState && !IsBlank(s.StateCodes[e.FromState]))
            d += Dist(code, s.StateCodes[e.FromState], s.CodeLen);
        if (e.FromState == s.CurState && !IsBlank(s.StateCodes[e.ToState]))
            d += Dist(code, s.StateCodes[e.ToState], s.CodeLen);
        sum = Add(sum, Mul(Mul(d, e.Weight), e.Weight));
    }
    return sum;
}

void AssignCodes(Store& s) {
    const int32_t len = s.CodeLen;
    const std::string blank = BlankCode(len);
    std::vector<std::string> candidates; // index 0 is unused: slots are one-based
    for (;;) {
        bool found = false;
        while (s.EdgePos <= s.EdgeCount && !found) {
            const TEdge e = s.EdgeOrder[s.EdgePos];
            if (IsBlank(s.StateCodes[e.FromState])) {
                s.CurState = e.FromState;
                found = true;
            } else if (IsBlank(s.StateCodes[e.ToState])) {
                s.CurState = e.ToState;
                found = true;
            } else {
                s.EdgePos += 1;
            }
        }
        if (!found)
            return;

        s.StateEdgeCount = 0;
        for (int32_t q = s.EdgePos; q <= s.EdgeCount; ++q) {
            if (s.EdgeOrder[q].FromState == s.CurState || s.EdgeOrder[q].ToState == s.CurState) {
                s.StateEdgeCount += 1;
                s.StateEdges[s.StateEdgeCount] = s.EdgeOrder[q];
            }
        }

        // CurState is still blank, so an edge yields at most one neighbour and a loop yields none.
        s.NeighbourCount = 0;
        for (int32_t k = 1; k <= s.StateEdgeCount; ++k) {
            const int32_t ends[2] = {s.StateEdges[k].FromState, s.StateEdges[k].ToState};
            for (const int32_t st : ends) {
                if (!IsBlank(s.StateCodes[st])) {
                    s.NeighbourCount += 1;
                    s.Neighbours[s.NeighbourCount] = TNeighbour{st, s.StateCodes[st]};
                }
            }
        }

        for (int32_t i = 1; i <= MaxCandidates; ++i)
            s.Candidates[i] = blank;
        candidates.assign(1, blank);
        auto append = [&](const std::string& t) {
            if (IsFree(s, t))
                candidates.push_back(t);
        };
        // Free codes one bit from a neighbour come first: "000" offers "100", "010" and "001". Two
        // flips are tried if none of those is free.
        for (int32_t k = 1; k <= s.NeighbourCount; ++k)
            for (int32_t j = 1; j <= len; ++j)
                append(FlipBit(s.Neighbours[k].Code, j));
        if (candidates.size() == 1) {
            for (int32_t k = 1; k <= s.NeighbourCount; ++k)
                for (int32_t j = 1; j <= len; ++j)
                    for (int32_t l = 1; l <= len; ++l)
                        if (l != j)
                            append(FlipBit(FlipBit(s.Neighbours[k].Code, j), l));
        }
        s.CandidateCount = static_cast<int32_t>(candidates.size()) - 1;
        for (int32_t i = 1; i <= std::min(s.CandidateCount, MaxCandidates); ++i)
            s.Candidates[i] = candidates[static_cast<std::size_t>(i)];
        // Without this entry candidates[1] below would not exist. The state stays blank, yet its
        // cost still goes into TotalCost.
        if (candidates.size() == 1)
            candidates.push_back(blank); // slot 1 still holds the blank code

        std::size_t best = 1;
        int64_t bestCost = oracle::CodeCost(s, candidates[1]);
        for (std::size_t i = 2; i < candidates.size(); ++i) {
            const int64_t c = oracle::CodeCost(s, candidates[i]);
            if (c < bestCost) {
                best = i;
                bestCost = c;
            }
        }

        s.TotalCost = Add(s.TotalCost, bestCost);
        s.StateCodes[s.CurState] = candidates[best];
        // Moves on even if the state stayed blank, so the loop ends. A later edge with that state
        // tries it again.
        s.EdgePos += 1;
    }
}

// Any exception, the presenter's included, leaves as RunFailure after the store has been reset.
void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator) {
    try {
        oracle::CalcCodeLen(s);
        // StateCount needs no lower bound here: with a count below 1, no row can pass the range
        // test in the loop.
        bool ok =
            s.RowCount >= 1 && s.RowCount <= MaxRows && s.StateCount <= MaxRows && s.CodeLen >= 1;
        for (int32_t i = 1; ok && i <= s.RowCount; ++i) {
            const TTransition& r = s.Table[i];
            ok = r.FromState >= 1 && r.FromState <= s.StateCount && r.ToState >= 1 &&
                 r.ToState <= s.StateCount;
        }
        if (!ok)
            throw RunFailure();
        oracle::OrderPairs(s);
        oracle::MergeEdges(s);
        oracle::OrderEdges(s);
        oracle::SeedCodes(s);
        oracle::AssignCodes(s);
        s.WeightSum = 0;
        // Adds the first StateCount edges in placing order: with 3 states and 5 edges, the first
        // three weights count.
        for (int32_t i = 1; i <= s.StateCount; ++i) {
            const int64_t w = i <= s.EdgeCount ? s.EdgeOrder[i].Weight : 0;
            s.WeightSum = Add(s.WeightSum, w);
        }
        if (s.WeightSum == 0)
            throw RunFailure();
        s.Quality = RoundQuality(s.TotalCost, s.WeightSum);
        std::vector<std::string> lines;
        for (int32_t st = 1; st <= s.StateCount; ++st)
            lines.push_back(s.StateCodes[st]);
        presenter.ShowCodes(lines, FormatQuality(s.Quality, decimalSeparator));
        // Has to read StateCodes before ResetWork blanks them.
        bool uncoded = false;
        for (int32_t st = 1; st <= s.StateCount; ++st) {
            const char c = CharAt(s.StateCodes[st], 1);
            if (c != '0' && c != '1')
                uncoded = true;
        }
        if (uncoded)
            presenter.ReportUncoded();
        oracle::ResetWork(s);
        presenter.ShowResults();
    } catch (...) {
        oracle::ResetWork(s);
        throw RunFailure();
    }
}

} // namespace tcoder::oracle
