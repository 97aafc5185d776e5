#include "CodeSearch.h"

#include "Math_1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <utility>

namespace tcoder::cli {

namespace {

constexpr int MaxCodes = 1 << MaxSearchCodeLen;
constexpr int64_t Unbounded = INT64_MAX / 4;
using Clock = std::chrono::steady_clock;

// The codes' distances looked up: std::popcount, which CodeDistance counts with, is a library
// call on plain x86-64.
constexpr std::array<int, MaxCodes> BitCount = [] {
    std::array<int, MaxCodes> b{};
    for (uint32_t c = 0; c < MaxCodes; ++c)
        b[c] = CodeDistance(c, 0);
    return b;
}();

int Distance(uint32_t a, uint32_t b) {
    return BitCount[a ^ b];
}

// The local search's random numbers, and every draw from them, written out here: the
// standard library's shuffle and distributions differ from one library to the next, and a
// node limit must give the same codes everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    // SplitMix64.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    // Uniform in 0..bound-1: the values below 2^64 mod bound are drawn again, so that every
    // remainder is equally likely.
    uint64_t Below(uint64_t bound) {
        const uint64_t skip = (0 - bound) % bound;
        uint64_t x = Next();
        while (x < skip)
            x = Next();
        return x % bound;
    }

    // Fisher-Yates.
    template <class T> void Shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[Below(i)]);
    }

private:
    uint64_t state_;
};

// A Russian-doll search. The states that have edges are put in one fixed order, and the
// machines made of the last k of them are solved first, k = 1, 2, ... up to the whole
// machine, each by branch and bound. A search places the states in that order, so the
// edges among the states it has still to place cost at least the optimum already found for
// the smaller machine those states make up; the edges from them to the placed states are
// bounded by an assignment problem over the free codes.
class Searcher {
public:
    Searcher(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
             const SearchLimits& limits)
        : n_(states), len_(codeLen), codes_(1 << codeLen), nodeLimit_(limits.nodes) {
        if (codeLen < 1 || codeLen > MaxSearchCodeLen || states < 1 || states > codes_)
            throw std::invalid_argument("no assignment of that many states to that code length");
        if (limits.time)
            deadline_ =
                Clock::now() +
                std::min(*limits.time, std::chrono::nanoseconds(std::chrono::hours(24 * 365)));
        std::vector<int64_t> w(static_cast<std::size_t>(n_ * n_), 0);
        int64_t magnitude = 0;
        for (const WeightedEdge& e : edges) {
            if (e.a < 1 || e.b < 1 || e.a > n_ || e.b > n_)
                throw std::invalid_argument("edge outside the states");
            if (e.a == e.b)
                continue;
            w[static_cast<std::size_t>((e.a - 1) * n_ + e.b - 1)] += e.weight;
            w[static_cast<std::size_t>((e.b - 1) * n_ + e.a - 1)] += e.weight;
            magnitude += (e.weight < 0 ? -e.weight : e.weight) * len_;
        }
        blocked_ = 2 * magnitude + 1;
        adj_.resize(static_cast<std::size_t>(n_));
        for (int u = 0; u < n_; ++u)
            for (int v = 0; v < n_; ++v)
                if (const int64_t uv = w[static_cast<std::size_t>(u * n_ + v)]; u != v && uv != 0)
                    adj_[static_cast<std::size_t>(u)].push_back({v, uv});
    }

    SearchResult Run(const std::vector<std::vector<uint32_t>>& starts) {
        PlanOrder();
        assigned_.assign(static_cast<std::size_t>(n_), false);
        code_.assign(static_cast<std::size_t>(n_), 0);

        // An answer for the whole machine before any search, so that a stop has one.
        from_ = 0;
        best_ = BinaryCodes(n_);
        bestCost_ = Cost(best_);
        for (const auto& s : starts)
            if (Valid(s))
                Offer(s);
        Offer(BinaryCodes(n_));
        LocalSearch();

        SearchResult r;
        r.codes = best_;
        r.cost = bestCost_;
        r.lowerBound = bestCost_;
        r.optimal = true;
        const std::vector<uint32_t> start = best_;
        const int64_t startCost = bestCost_;
        rds_.assign(order_.size() + 1, 0);
        for (std::size_t from = order_.size(); from-- > 0;) {
            from_ = from;
            // Until it is solved, the machine's floor: the smaller one's optimum and the
            // least the new state's edges can cost.
            rds_[from] = rds_[from + 1];
            for (const Link& l : Links(order_[from]))
                if (Member(l.v))
                    rds_[from] += Floor(l.w);
            best_ = Extend(best_);
            bestCost_ = Cost(best_);
            Offer(best_);
            if (from == 0 && startCost < bestCost_) {
                best_ = start;
                bestCost_ = startCost;
            }
            open_.fill((uint64_t{1} << codes_) - 1);
            frontier_ = Unbounded;
            Dfs(from, 0, 1u);
            if (stopped_) {
                // The edges outside this smaller machine, each counted at its end that comes
                // first in the order, add at least their stars' floors.
                int64_t outside = 0;
                for (std::size_t k = 0; k < from; ++k)
                    outside += StarFloor(k);
                if (from == 0 && bestCost_ < r.cost) {
                    r.codes = best_;
                    r.cost = bestCost_;
                }
                r.lowerBound = std::min(
                    r.cost, std::max(rds_[from], std::min(bestCost_, frontier_)) + outside);
                r.optimal = r.lowerBound == r.cost; // the bound may prove it all the same
                break;
            }
            rds_[from] = bestCost_;
            if (from == 0) {
                r.codes = best_;
                r.cost = r.lowerBound = bestCost_;
            }
        }
        Complete(r.codes);
        r.nodes = nodes_;
        return r;
    }

private:
    struct Link {
        int v;
        int64_t w;
    };

    const std::vector<Link>& Links(int u) const { return adj_[static_cast<std::size_t>(u)]; }

    // In the machine now searched: order_[from_..].
    bool Member(int u) const {
        const int p = pos_[static_cast<std::size_t>(u)];
        return p >= 0 && static_cast<std::size_t>(p) >= from_;
    }

    // The least an edge can cost: distinct codes lie at distance 1 at least, len_ at most.
    int64_t Floor(int64_t w) const { return w > 0 ? w : w * len_; }

    // The least the edges from order_[k] to the states after it can cost: they go to distinct
    // codes, and only len_ codes lie at distance 1, len_ (len_ - 1) / 2 at distance 2, ...
    int64_t StarFloor(std::size_t k) const {
        std::vector<int64_t> heaviest;
        int64_t sum = 0;
        for (const Link& l : Links(order_[k])) {
            if (static_cast<std::size_t>(pos_[static_cast<std::size_t>(l.v)]) <= k)
                continue;
            if (l.w > 0)
                heaviest.push_back(l.w);
            else
                sum += Floor(l.w);
        }
        std::sort(heaviest.rbegin(), heaviest.rend());
        std::size_t rank = 0;
        for (int d = 1; d <= len_; ++d) {
            int64_t codesAtD = 1; // len_ choose d
            for (int i = 0; i < d; ++i)
                codesAtD = codesAtD * (len_ - i) / (i + 1);
            for (int64_t c = 0; c < codesAtD && rank < heaviest.size(); ++c)
                sum += heaviest[rank++] * d;
        }
        return sum;
    }

    bool Valid(const std::vector<uint32_t>& codes) const {
        if (static_cast<int32_t>(codes.size()) != n_)
            return false;
        uint64_t seen = 0;
        for (uint32_t c : codes) {
            if (c >= static_cast<uint32_t>(codes_) || ((seen >> c) & 1u))
                return false;
            seen |= uint64_t{1} << c;
        }
        return true;
    }

    // What the edges among the members cost.
    int64_t Cost(const std::vector<uint32_t>& codes) const {
        int64_t sum = 0;
        for (std::size_t k = from_; k < order_.size(); ++k) {
            const int u = order_[k];
            for (const Link& l : Links(u))
                if (l.v < u && Member(l.v))
                    sum += l.w * Distance(codes[static_cast<std::size_t>(u)],
                                          codes[static_cast<std::size_t>(l.v)]);
        }
        return sum;
    }

    void Offer(std::vector<uint32_t> codes) {
        Descend(codes);
        const int64_t c = Cost(codes);
        if (c < bestCost_) {
            bestCost_ = c;
            best_ = std::move(codes);
        }
    }

    // Moves single members to free codes and swaps pairs while that lowers the cost.
    void Descend(std::vector<uint32_t>& codes) const {
        std::array<int, MaxCodes> owner{};
        owner.fill(-1);
        for (std::size_t k = from_; k < order_.size(); ++k)
            owner[codes[static_cast<std::size_t>(order_[k])]] = order_[k];
        const auto moveDelta = [&](int u, uint32_t to, int skip) {
            int64_t d = 0;
            const uint32_t from = codes[static_cast<std::size_t>(u)];
            for (const Link& l : Links(u)) {
                if (l.v == skip || !Member(l.v))
                    continue;
                const uint32_t cv = codes[static_cast<std::size_t>(l.v)];
                d += l.w * (Distance(to, cv) - Distance(from, cv));
            }
            return d;
        };
        for (bool improved = true; improved;) {
            improved = false;
            for (std::size_t k = from_; k < order_.size(); ++k) {
                const int u = order_[k];
                for (uint32_t c = 0; c < static_cast<uint32_t>(codes_); ++c) {
                    const uint32_t cu = codes[static_cast<std::size_t>(u)];
                    if (c == cu)
                        continue;
                    const int v = owner[c];
                    // The u-v edge keeps its length in a swap, so both deltas leave it out.
                    const int64_t d =
                        v < 0 ? moveDelta(u, c, -1) : moveDelta(u, c, v) + moveDelta(v, cu, u);
                    if (d >= 0)
                        continue;
                    codes[static_cast<std::size_t>(u)] = c;
                    owner[c] = u;
                    owner[cu] = v;
                    if (v >= 0)
                        codes[static_cast<std::size_t>(v)] = cu;
                    improved = true;
                }
            }
        }
    }

    bool OutOfTime() const { return deadline_ && Clock::now() >= *deadline_; }

    // Descents from random assignments, then from small random changes of the best one
    // (a change that is no worse is kept, so the walk crosses plateaus). A fixed seed and
    // fixed round counts: the same result on every computer.
    void LocalSearch() {
        constexpr int Restarts = 64;
        constexpr int Kicks = 1000;
        constexpr int MovesPerKick = 2;
        Random random(20261222u);
        std::vector<uint32_t> all(static_cast<std::size_t>(codes_));
        for (int c = 0; c < codes_; ++c)
            all[static_cast<std::size_t>(c)] = static_cast<uint32_t>(c);
        std::vector<uint32_t> codes(static_cast<std::size_t>(n_), 0);
        for (int round = 0; round < Restarts && !OutOfTime(); ++round) {
            random.Shuffle(all);
            for (std::size_t k = 0; k < order_.size(); ++k)
                codes[static_cast<std::size_t>(order_[k])] = all[k];
            Offer(codes);
        }
        if (order_.size() < 2)
            return;
        std::vector<uint32_t> current = best_;
        int64_t currentCost = bestCost_;
        for (int round = 0; round < Kicks && !(round % 64 == 0 && OutOfTime()); ++round) {
            codes = current;
            for (int k = 0; k < MovesPerKick; ++k) {
                // The member takes the code; whoever had it takes the member's.
                const auto u = static_cast<std::size_t>(order_[random.Below(order_.size())]);
                const auto c = static_cast<uint32_t>(random.Below(static_cast<uint64_t>(codes_)));
                for (int v : order_)
                    if (codes[static_cast<std::size_t>(v)] == c)
                        codes[static_cast<std::size_t>(v)] = codes[u];
                codes[u] = c;
            }
            Descend(codes);
            const int64_t cost = Cost(codes);
            if (cost > currentCost)
                continue;
            current = codes;
            currentCost = cost;
            if (cost < bestCost_) {
                bestCost_ = cost;
                best_ = codes;
            }
        }
    }

    // The best assignment of the machine one state smaller, with that state added at the
    // free code that costs least (the lowest of equals).
    std::vector<uint32_t> Extend(std::vector<uint32_t> codes) const {
        const int x = order_[from_];
        uint64_t used = 0;
        for (std::size_t k = from_ + 1; k < order_.size(); ++k)
            used |= uint64_t{1} << codes[static_cast<std::size_t>(order_[k])];
        int64_t least = Unbounded;
        for (uint32_t c = 0; c < static_cast<uint32_t>(codes_); ++c) {
            if ((used >> c) & 1u)
                continue;
            int64_t cost = 0;
            for (const Link& l : Links(x))
                if (Member(l.v))
                    cost += l.w * Distance(c, codes[static_cast<std::size_t>(l.v)]);
            if (cost < least) {
                least = cost;
                codes[static_cast<std::size_t>(x)] = c;
            }
        }
        return codes;
    }

    // States without edges take the lowest codes the others leave free.
    void Complete(std::vector<uint32_t>& codes) const {
        uint64_t used = 0;
        for (int u : order_)
            used |= uint64_t{1} << codes[static_cast<std::size_t>(u)];
        for (int u = 0; u < n_; ++u) {
            if (pos_[static_cast<std::size_t>(u)] >= 0)
                continue;
            const auto c = static_cast<uint32_t>(std::countr_one(used));
            codes[static_cast<std::size_t>(u)] = c;
            used |= uint64_t{1} << c;
        }
    }

    // Each next state is the one with the most neighbours placed before it, then the
    // heaviest edges to them, then the most neighbours: bounds bite early, and each smaller
    // machine of the last states stays close to what the larger one adds to it.
    void PlanOrder() {
        struct Standing {
            int placedNeighbours = 0;
            int64_t placedWeight = 0;
            std::size_t neighbours = 0;
            auto operator<=>(const Standing&) const = default;
        };
        std::vector<Standing> standing(static_cast<std::size_t>(n_));
        for (int u = 0; u < n_; ++u)
            standing[static_cast<std::size_t>(u)].neighbours = Links(u).size();
        pos_.assign(static_cast<std::size_t>(n_), -1);
        for (;;) {
            int pick = -1;
            for (int u = 0; u < n_; ++u)
                if (pos_[static_cast<std::size_t>(u)] < 0 && !Links(u).empty() &&
                    (pick < 0 || standing[static_cast<std::size_t>(u)] >
                                     standing[static_cast<std::size_t>(pick)]))
                    pick = u;
            if (pick < 0)
                break;
            pos_[static_cast<std::size_t>(pick)] = static_cast<int>(order_.size());
            order_.push_back(pick);
            for (const Link& l : Links(pick)) {
                Standing& s = standing[static_cast<std::size_t>(l.v)];
                ++s.placedNeighbours;
                s.placedWeight += l.w > 0 ? l.w : -l.w;
            }
        }
    }

    // Counts a node; false once a limit is reached.
    bool Tick() {
        if (stopped_)
            return false;
        if ((nodeLimit_ && nodes_ >= *nodeLimit_) || ((nodes_ & 1023u) == 0 && OutOfTime())) {
            stopped_ = true;
            return false;
        }
        ++nodes_;
        return true;
    }

    bool Free(int u, int c) const {
        return ((used_ >> c) & 1u) == 0 && ((open_[static_cast<std::size_t>(u)] >> c) & 1u) != 0;
    }

    int64_t MinFree(int u) const {
        int64_t m = blocked_;
        for (int c = 0; c < codes_; ++c)
            if (Free(u, c))
                m = std::min(m, partial_[static_cast<std::size_t>(u)][static_cast<std::size_t>(c)]);
        return m;
    }

    // Codes that bits of equal standing cannot tell apart are tried once: within a run of
    // bits that every code so far has alike, the ones must come first.
    bool Canonical(uint32_t c, uint32_t starts) const {
        for (int p = 0; p + 1 < len_; ++p)
            if (!((starts >> (p + 1)) & 1u) && !((c >> p) & 1u) && ((c >> (p + 1)) & 1u))
                return false;
        return true;
    }

    uint32_t Refine(uint32_t starts, uint32_t c) const {
        for (int p = 1; p < len_; ++p)
            if (((c >> p) & 1u) != ((c >> (p - 1)) & 1u))
                starts |= 1u << p;
        return starts;
    }

    // partial_[v][c]: what v's edges to the placed states cost with v at code c.
    void Place(int x, uint32_t c, int sign) {
        for (const Link& l : Links(x)) {
            const auto v = static_cast<std::size_t>(l.v);
            if (assigned_[v] || !Member(l.v))
                continue;
            for (int cc = 0; cc < codes_; ++cc)
                partial_[v][static_cast<std::size_t>(cc)] +=
                    sign * l.w * Distance(static_cast<uint32_t>(cc), c);
        }
        assigned_[static_cast<std::size_t>(x)] = sign > 0;
        code_[static_cast<std::size_t>(x)] = c;
        if (sign > 0)
            used_ |= uint64_t{1} << c;
        else
            used_ &= ~(uint64_t{1} << c);
    }

    // The least sum of partial costs over the states order_[from..] when no two of them may
    // share a code and each keeps to its open free codes: an assignment problem, solved with
    // the Hungarian method. Leaves in extra_[k][c] how much more at least it is when
    // order_[from + k] takes the free code c (the reduced cost).
    int64_t MatchingFloor(std::size_t from) {
        const std::size_t rows = order_.size() - from;
        std::array<int, MaxCodes> cols{};
        std::size_t m = 0;
        for (int c = 0; c < codes_; ++c)
            if (!((used_ >> c) & 1u))
                cols[m++] = c;
        // 1-based, as the method is usually written; row i is order_[from + i - 1].
        std::array<std::array<int64_t, MaxCodes + 1>, MaxCodes + 1> a;
        for (std::size_t i = 1; i <= rows; ++i) {
            const int u = order_[from + i - 1];
            for (std::size_t j = 1; j <= m; ++j) {
                const int c = cols[j - 1];
                a[i][j] = Free(u, c)
                              ? partial_[static_cast<std::size_t>(u)][static_cast<std::size_t>(c)]
                              : blocked_;
            }
        }
        std::array<int64_t, MaxCodes + 1> pu{}, pv{};
        std::array<std::size_t, MaxCodes + 1> match{}, way{};
        for (std::size_t i = 1; i <= rows; ++i) {
            match[0] = i;
            std::size_t j0 = 0;
            std::array<int64_t, MaxCodes + 1> minv;
            minv.fill(Unbounded);
            std::array<bool, MaxCodes + 1> done{};
            do {
                done[j0] = true;
                const std::size_t i0 = match[j0];
                int64_t delta = Unbounded;
                std::size_t j1 = 0;
                for (std::size_t j = 1; j <= m; ++j) {
                    if (done[j])
                        continue;
                    const int64_t red = a[i0][j] - pu[i0] - pv[j];
                    if (red < minv[j])
                        minv[j] = red, way[j] = j0;
                    if (minv[j] < delta)
                        delta = minv[j], j1 = j;
                }
                for (std::size_t j = 0; j <= m; ++j) {
                    if (done[j]) {
                        pu[match[j]] += delta;
                        pv[j] -= delta;
                    } else {
                        minv[j] -= delta;
                    }
                }
                j0 = j1;
            } while (match[j0] != 0);
            do {
                const std::size_t j1 = way[j0];
                match[j0] = match[j1];
                j0 = j1;
            } while (j0 != 0);
        }
        for (std::size_t i = 1; i <= rows; ++i)
            for (std::size_t j = 1; j <= m; ++j)
                extra_[i - 1][static_cast<std::size_t>(cols[j - 1])] = a[i][j] - pu[i] - pv[j];
        return -pv[0];
    }

    void Dfs(std::size_t depth, int64_t cur, uint32_t starts) {
        if (depth == order_.size()) {
            if (cur < bestCost_) {
                bestCost_ = cur;
                best_ = code_;
            }
            return;
        }
        // Edges among the placed states (cur), among the rest (rds_), between the two.
        int64_t quick = cur + rds_[depth];
        for (std::size_t k = depth; k < order_.size(); ++k)
            quick += MinFree(order_[k]);
        if (quick >= bestCost_)
            return;
        const int64_t floor = cur + rds_[depth] + MatchingFloor(depth);
        if (floor >= bestCost_)
            return;
        // Below here a state never takes a code that lifts the floor to the best cost.
        const std::array<uint64_t, MaxCodes> open = open_;
        for (std::size_t k = depth; k < order_.size(); ++k)
            for (int c = 0; c < codes_; ++c)
                if (floor + extra_[k - depth][static_cast<std::size_t>(c)] >= bestCost_)
                    open_[static_cast<std::size_t>(order_[k])] &= ~(uint64_t{1} << c);

        const int x = order_[depth];
        std::array<std::pair<int64_t, uint32_t>, MaxCodes> cand;
        std::size_t count = 0;
        for (uint32_t c = 0; c < static_cast<uint32_t>(codes_); ++c) {
            if (depth == from_ && c != 0)
                break; // every assignment has a twin (all codes XORed) with this state at 0
            if (Free(x, static_cast<int>(c)) && Canonical(c, starts))
                cand[count++] = {floor + extra_[0][c], c};
        }
        std::sort(cand.begin(), cand.begin() + static_cast<std::ptrdiff_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const auto [childFloor, c] = cand[i];
            if (childFloor >= bestCost_)
                break;
            if (!Tick()) {
                frontier_ = std::min(frontier_, childFloor);
                break;
            }
            const int64_t a = partial_[static_cast<std::size_t>(x)][c];
            Place(x, c, +1);
            Dfs(depth + 1, cur + a, Refine(starts, c));
            Place(x, c, -1);
        }
        open_ = open;
    }

    const int32_t n_;
    const int len_;
    const int codes_;
    std::optional<Clock::time_point> deadline_;
    const std::optional<uint64_t> nodeLimit_;
    std::vector<std::vector<Link>> adj_;
    std::vector<int> order_;
    std::vector<int> pos_; // index in order_, -1 for a state without edges
    // rds_[k]: the optimum of the machine order_[k..] (its floor while it is searched).
    std::vector<int64_t> rds_;
    std::size_t from_ = 0; // the machine searched is order_[from_..]
    std::array<std::array<int64_t, MaxCodes>, MaxCodes> partial_{};
    std::array<std::array<int64_t, MaxCodes>, MaxCodes> extra_{};
    std::array<uint64_t, MaxCodes> open_{}; // open_[u]: the codes u may still take
    int64_t blocked_ = 0;                   // the cost of a closed code: above any result
    std::vector<bool> assigned_;
    std::vector<uint32_t> code_;
    uint64_t used_ = 0;
    std::vector<uint32_t> best_;
    int64_t bestCost_ = 0;
    int64_t frontier_ = Unbounded; // the least floor of the nodes a stop left unexplored
    bool stopped_ = false;
    uint64_t nodes_ = 0;
};

} // namespace

SearchResult FindBestCodes(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
                           const SearchLimits& limits,
                           const std::vector<std::vector<uint32_t>>& starts) {
    return Searcher(states, codeLen, edges, limits).Run(starts);
}

} // namespace tcoder::cli
