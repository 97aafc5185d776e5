#include "Math_1.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tcoder {

namespace {

__extension__ using U128 = unsigned __int128;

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

TEdge ToEdge(const TTransition& t) {
    return {t.FromState, t.ToState, t.Weight};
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
    const TTransition emptyRow{-1, -1, -1};
    const TEdge emptyEdge{-1, -1, -1};
    for (int32_t i = 1; i <= MaxRows; ++i) {
        s.StateCodes[i] = "_";
        s.Candidates[i] = "_";
    }
    s.Table.fill(emptyRow);
    s.EdgeList.fill(emptyEdge);
    s.EdgeOrder.fill(emptyEdge);
    s.StateEdges.fill(emptyEdge);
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

void OrderPairs(Store& s) {
    for (int32_t i = 1; i <= s.RowCount; ++i) {
        TTransition& r = s.Table[i];
        if (r.ToState > r.FromState)
            std::swap(r.FromState, r.ToState);
    }
}

void MergeEdges(Store& s) {
    const int32_t n = s.RowCount;
    // Merged weights can leave the 32-bit range of a table row; EdgeList keeps them exact.
    std::vector<int64_t> merged(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    int32_t dup = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const TTransition acc = s.Table[i];
        int64_t weight = acc.Weight;
        for (int32_t j = 1; j <= n; ++j) {
            if (j == i)
                continue;
            TTransition& r = s.Table[j];
            if (r.FromState == acc.FromState && r.ToState == acc.ToState && r.FromState > 0 &&
                r.ToState > 0) {
                weight = CheckedAdd(weight, r.Weight);
                ++dup;
                r.FromState = -r.FromState;
                r.ToState = -r.ToState;
            }
        }
        merged[static_cast<std::size_t>(i)] = weight;
        s.Table[i].Weight = SaturateToInt32(weight);
    }
    s.EdgeCount = n - dup;
    for (int32_t i = 1; i <= n; ++i)
        s.EdgeList[i] = TEdge{-1, -1, -1};
    int32_t k = 1;
    for (int32_t i = 1; i <= n; ++i) {
        if (s.Table[i].FromState > 0) {
            TEdge e = ToEdge(s.Table[i]);
            e.Weight = merged[static_cast<std::size_t>(i)];
            s.EdgeList[k] = e;
            ++k;
        }
    }
}

void OrderEdges(Store& s) {
    const int32_t count = s.EdgeCount;
    if (count < 1)
        throw RunFailure();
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

void AssignCodes(Store& s) {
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
        if (e > 60) // far beyond any cost quotient of 64-bit figures
            return negative ? "-inf" : "inf";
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
        if (s.RowCount < 1 || s.RowCount > MaxRows || s.StateCount > MaxRows || s.CodeLen < 1)
            throw RunFailure();
        for (int32_t i = 1; i <= s.RowCount; ++i) {
            const TTransition& r = s.Table[i];
            if (r.FromState < 1 || r.FromState > s.StateCount || r.ToState < 1 ||
                r.ToState > s.StateCount)
                throw RunFailure();
        }
        OrderPairs(s);
        MergeEdges(s);
        OrderEdges(s);
        SeedCodes(s);
        AssignCodes(s);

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
