#include "CodeSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

namespace tcoder::cli {

std::vector<WeightedEdge> MergeUndirected(const std::vector<TTransition>& rows) {
    std::vector<WeightedEdge> edges;
    std::map<std::pair<int32_t, int32_t>, std::size_t> where;
    for (const TTransition& r : rows) {
        if (r.FromState == r.ToState)
            continue;
        const int32_t a = std::max(r.FromState, r.ToState);
        const int32_t b = std::min(r.FromState, r.ToState);
        const auto [it, fresh] = where.try_emplace({a, b}, edges.size());
        if (fresh)
            edges.push_back({a, b, r.Weight});
        else
            edges[it->second].weight += r.Weight;
    }
    return edges;
}

int64_t SwitchingCost(const std::vector<WeightedEdge>& edges, const std::vector<uint32_t>& codes) {
    int64_t sum = 0;
    for (const WeightedEdge& e : edges) {
        const uint32_t x = codes.at(static_cast<std::size_t>(e.a - 1));
        const uint32_t y = codes.at(static_cast<std::size_t>(e.b - 1));
        sum += e.weight * std::popcount(x ^ y);
    }
    return sum;
}

std::vector<uint32_t> BinaryCodes(int32_t states) {
    std::vector<uint32_t> codes;
    for (int32_t s = 0; s < states; ++s)
        codes.push_back(static_cast<uint32_t>(s));
    return codes;
}

std::optional<uint32_t> ParseCode(const std::string& text) {
    if (text.empty() || text.size() > 31)
        return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            return std::nullopt;
        v = (v << 1) | static_cast<uint32_t>(c - '0');
    }
    return v;
}

std::string CodeText(uint32_t code, int codeLen) {
    std::string s(static_cast<std::size_t>(codeLen), '0');
    for (int i = 0; i < codeLen; ++i)
        if ((code >> i) & 1u)
            s[static_cast<std::size_t>(codeLen - 1 - i)] = '1';
    return s;
}

namespace {

constexpr int MaxCodes = 1 << MaxSearchCodeLen;
using Clock = std::chrono::steady_clock;

class Searcher {
public:
    Searcher(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
             std::chrono::nanoseconds budget)
        : n_(states), len_(codeLen), codes_(1 << codeLen),
          deadline_(Clock::now() +
                    std::min(budget, std::chrono::nanoseconds(std::chrono::hours(24 * 365)))) {
        if (codeLen < 1 || codeLen > MaxSearchCodeLen || states < 1 || states > codes_)
            throw std::invalid_argument("no assignment of that many states to that code length");
        w_.assign(static_cast<std::size_t>(n_ * n_), 0);
        adj_.resize(static_cast<std::size_t>(n_));
        for (const WeightedEdge& e : edges) {
            if (e.a < 1 || e.b < 1 || e.a > n_ || e.b > n_)
                throw std::invalid_argument("edge outside the states");
            if (e.a != e.b)
                W(e.a - 1, e.b - 1) += e.weight, W(e.b - 1, e.a - 1) += e.weight;
        }
        for (int u = 0; u < n_; ++u)
            for (int v = 0; v < n_; ++v)
                if (u != v && W(u, v) != 0)
                    adj_[static_cast<std::size_t>(u)].push_back({v, W(u, v)});
    }

    SearchResult Run(const std::vector<std::vector<uint32_t>>& starts) {
        SearchResult r;
        best_ = BinaryCodes(n_);
        bestCost_ = Cost(best_);
        for (const auto& s : starts)
            if (Valid(s))
                Offer(s);
        Offer(BinaryCodes(n_));
        LocalSearches();

        PlanOrder();
        Prepare();
        Dfs(0, 0, 1u);

        r.codes = best_;
        r.cost = bestCost_;
        r.optimal = !timedOut_;
        r.nodes = nodes_;
        return r;
    }

private:
    struct Link {
        int v;
        int64_t w;
    };

    int64_t& W(int u, int v) { return w_[static_cast<std::size_t>(u * n_ + v)]; }

    // The least an edge between two states still to be coded can cost: distinct codes lie
    // at distance 1 at least and len_ at most.
    int64_t PairFloor(int64_t w) const { return w > 0 ? w : w * len_; }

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

    int64_t Cost(const std::vector<uint32_t>& codes) const {
        int64_t sum = 0;
        for (int u = 0; u < n_; ++u)
            for (const Link& l : adj_[static_cast<std::size_t>(u)])
                if (l.v < u)
                    sum += l.w * std::popcount(codes[static_cast<std::size_t>(u)] ^
                                               codes[static_cast<std::size_t>(l.v)]);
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

    // Moves single states to free codes and swaps pairs while that lowers the cost.
    void Descend(std::vector<uint32_t>& codes) const {
        std::array<int, MaxCodes> owner{};
        owner.fill(-1);
        for (int u = 0; u < n_; ++u)
            owner[codes[static_cast<std::size_t>(u)]] = u;
        const auto moveDelta = [&](int u, uint32_t to, int skip) {
            int64_t d = 0;
            const uint32_t from = codes[static_cast<std::size_t>(u)];
            for (const Link& l : adj_[static_cast<std::size_t>(u)]) {
                if (l.v == skip)
                    continue;
                const uint32_t cv = codes[static_cast<std::size_t>(l.v)];
                d += l.w * (std::popcount(to ^ cv) - std::popcount(from ^ cv));
            }
            return d;
        };
        for (bool improved = true; improved;) {
            improved = false;
            for (int u = 0; u < n_; ++u) {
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

    void LocalSearches() {
        std::mt19937 rng(20261222u);
        std::vector<uint32_t> all(static_cast<std::size_t>(codes_));
        for (int c = 0; c < codes_; ++c)
            all[static_cast<std::size_t>(c)] = static_cast<uint32_t>(c);
        for (int round = 0; round < 64; ++round) {
            std::shuffle(all.begin(), all.end(), rng);
            Offer(std::vector<uint32_t>(all.begin(), all.begin() + n_));
            if (Clock::now() >= deadline_)
                break;
        }
    }

    // Most strongly tied states first: each next state is the one with the heaviest
    // edges into those already placed, so bounds bite early.
    void PlanOrder() {
        std::vector<int64_t> degree(static_cast<std::size_t>(n_), 0);
        std::vector<int64_t> tie(static_cast<std::size_t>(n_), 0);
        std::vector<bool> placed(static_cast<std::size_t>(n_), false);
        for (int u = 0; u < n_; ++u)
            for (const Link& l : adj_[static_cast<std::size_t>(u)])
                degree[static_cast<std::size_t>(u)] += l.w > 0 ? l.w : -l.w;
        for (;;) {
            int pick = -1;
            for (int u = 0; u < n_; ++u) {
                const auto su = static_cast<std::size_t>(u);
                if (placed[su] || adj_[su].empty())
                    continue;
                if (pick < 0) {
                    pick = u;
                    continue;
                }
                const auto sp = static_cast<std::size_t>(pick);
                if (tie[su] > tie[sp] || (tie[su] == tie[sp] && degree[su] > degree[sp]))
                    pick = u;
            }
            if (pick < 0)
                break;
            placed[static_cast<std::size_t>(pick)] = true;
            order_.push_back(pick);
            for (const Link& l : adj_[static_cast<std::size_t>(pick)])
                tie[static_cast<std::size_t>(l.v)] += l.w > 0 ? l.w : -l.w;
        }
    }

    void Prepare() {
        allPositive_ = true;
        byWeight_ = adj_;
        for (auto& links : byWeight_) {
            std::sort(links.begin(), links.end(),
                      [](const Link& x, const Link& y) { return x.w > y.w; });
            for (const Link& l : links)
                allPositive_ = allPositive_ && l.w > 0;
        }
        // distanceOfRank_[k]: the least distance the (k+1)-th nearest other code can have.
        distanceOfRank_.clear();
        for (int d = 1; d <= len_; ++d) {
            int64_t ways = 1;
            for (int i = 0; i < d; ++i)
                ways = ways * (len_ - i) / (i + 1);
            for (int64_t k = 0; k < ways; ++k)
                distanceOfRank_.push_back(d);
        }
        for (auto& row : partial_)
            row.fill(0);
        assigned_.assign(static_cast<std::size_t>(n_), false);
        code_.assign(static_cast<std::size_t>(n_), 0);
        used_ = 0;
        pairFloor_ = 0;
        for (int u = 0; u < n_; ++u)
            for (const Link& l : adj_[static_cast<std::size_t>(u)])
                if (l.v < u)
                    pairFloor_ += PairFloor(l.w);
    }

    // Edges between states still to be coded. Each costs its weight at least; and a state
    // has only len_ codes at distance 1, len_ * (len_ - 1) / 2 at distance 2 and so on, so
    // its heaviest edges beyond those must be longer.
    int64_t PairsFloor() const {
        if (!allPositive_)
            return pairFloor_;
        int64_t stars = 0;
        for (int u = 0; u < n_; ++u) {
            if (assigned_[static_cast<std::size_t>(u)])
                continue;
            int taken = 0;
            for (const Link& l : byWeight_[static_cast<std::size_t>(u)]) {
                if (assigned_[static_cast<std::size_t>(l.v)])
                    continue;
                stars += l.w * distanceOfRank_[static_cast<std::size_t>(taken)];
                ++taken;
            }
        }
        return std::max(pairFloor_, (stars + 1) / 2);
    }

    int64_t MinFree(int u) const {
        int64_t m = INT64_MAX;
        const auto& row = partial_[static_cast<std::size_t>(u)];
        for (int c = 0; c < codes_; ++c)
            if (!((used_ >> c) & 1u))
                m = std::min(m, row[static_cast<std::size_t>(c)]);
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

    void Place(int x, uint32_t c, int sign) {
        for (const Link& l : adj_[static_cast<std::size_t>(x)]) {
            const auto sv = static_cast<std::size_t>(l.v);
            if (assigned_[sv])
                continue;
            auto& row = partial_[sv];
            for (int cc = 0; cc < codes_; ++cc)
                row[static_cast<std::size_t>(cc)] +=
                    sign * l.w * std::popcount(static_cast<uint32_t>(cc) ^ c);
            pairFloor_ -= sign * PairFloor(l.w);
        }
        assigned_[static_cast<std::size_t>(x)] = sign > 0;
        code_[static_cast<std::size_t>(x)] = c;
        if (sign > 0)
            used_ |= uint64_t{1} << c;
        else
            used_ &= ~(uint64_t{1} << c);
    }

    // The least sum of partial costs over the states order_[from..] when no two of them may
    // share a free code: an assignment problem, solved with the Hungarian method.
    int64_t MatchingFloor(std::size_t from) const {
        constexpr int64_t Inf = INT64_MAX / 4;
        const auto rows = static_cast<int>(order_.size() - from);
        std::array<int, MaxCodes> cols{};
        int m = 0;
        for (int c = 0; c < codes_; ++c)
            if (!((used_ >> c) & 1u))
                cols[static_cast<std::size_t>(m++)] = c;
        const auto cost = [&](int i, int j) {
            return partial_[static_cast<std::size_t>(
                order_[from + static_cast<std::size_t>(i - 1)])]
                           [static_cast<std::size_t>(cols[static_cast<std::size_t>(j - 1)])];
        };
        std::array<int64_t, MaxCodes + 1> pu{}, pv{};
        std::array<int, MaxCodes + 1> match{}, way{};
        for (int i = 1; i <= rows; ++i) {
            match[0] = i;
            int j0 = 0;
            std::array<int64_t, MaxCodes + 1> minv;
            minv.fill(Inf);
            std::array<bool, MaxCodes + 1> done{};
            do {
                done[static_cast<std::size_t>(j0)] = true;
                const int i0 = match[static_cast<std::size_t>(j0)];
                int64_t delta = Inf;
                int j1 = 0;
                for (int j = 1; j <= m; ++j) {
                    const auto sj = static_cast<std::size_t>(j);
                    if (done[sj])
                        continue;
                    const int64_t red = cost(i0, j) - pu[static_cast<std::size_t>(i0)] - pv[sj];
                    if (red < minv[sj])
                        minv[sj] = red, way[sj] = j0;
                    if (minv[sj] < delta)
                        delta = minv[sj], j1 = j;
                }
                for (int j = 0; j <= m; ++j) {
                    const auto sj = static_cast<std::size_t>(j);
                    if (done[sj]) {
                        pu[static_cast<std::size_t>(match[sj])] += delta;
                        pv[sj] -= delta;
                    } else {
                        minv[sj] -= delta;
                    }
                }
                j0 = j1;
            } while (match[static_cast<std::size_t>(j0)] != 0);
            do {
                const int j1 = way[static_cast<std::size_t>(j0)];
                match[static_cast<std::size_t>(j0)] = match[static_cast<std::size_t>(j1)];
                j0 = j1;
            } while (j0 != 0);
        }
        return -pv[0];
    }

    void Leaf(int64_t cost) {
        if (cost >= bestCost_)
            return;
        std::vector<uint32_t> codes = code_;
        uint64_t used = used_;
        for (int u = 0; u < n_; ++u) {
            if (assigned_[static_cast<std::size_t>(u)])
                continue;
            const auto c = static_cast<uint32_t>(std::countr_one(used));
            codes[static_cast<std::size_t>(u)] = c;
            used |= uint64_t{1} << c;
        }
        bestCost_ = cost;
        best_ = std::move(codes);
    }

    void Dfs(std::size_t depth, int64_t cur, uint32_t starts) {
        if (timedOut_)
            return;
        if ((++nodes_ & 1023u) == 0 && Clock::now() >= deadline_) {
            timedOut_ = true;
            return;
        }
        if (depth == order_.size()) {
            Leaf(cur);
            return;
        }
        const int x = order_[depth];
        const int64_t pairs = PairsFloor();
        int64_t rest = pairs;
        for (std::size_t k = depth + 1; k < order_.size(); ++k)
            rest += MinFree(order_[k]);
        if (cur + rest + MinFree(x) >= bestCost_)
            return;
        if (order_.size() - depth >= 3 && cur + pairs + MatchingFloor(depth) >= bestCost_)
            return;

        std::array<std::pair<int64_t, uint32_t>, MaxCodes> cand;
        std::size_t count = 0;
        const auto& row = partial_[static_cast<std::size_t>(x)];
        for (uint32_t c = 0; c < static_cast<uint32_t>(codes_); ++c) {
            if (depth == 0 && c != 0)
                break; // every assignment has a twin (all codes XORed) with this state at 0
            if (((used_ >> c) & 1u) || !Canonical(c, starts))
                continue;
            cand[count++] = {row[c], c};
        }
        std::sort(cand.begin(), cand.begin() + static_cast<std::ptrdiff_t>(count));
        for (std::size_t i = 0; i < count && !timedOut_; ++i) {
            const auto [a, c] = cand[i];
            if (cur + a + rest >= bestCost_)
                break;
            Place(x, c, +1);
            Dfs(depth + 1, cur + a, Refine(starts, c));
            Place(x, c, -1);
        }
    }

    const int32_t n_;
    const int len_;
    const int codes_;
    const Clock::time_point deadline_;
    std::vector<int64_t> w_;
    std::vector<std::vector<Link>> adj_;
    std::vector<int> order_;
    std::array<std::array<int64_t, MaxCodes>, MaxCodes> partial_{};
    std::vector<bool> assigned_;
    std::vector<uint32_t> code_;
    uint64_t used_ = 0;
    int64_t pairFloor_ = 0;
    bool allPositive_ = true;
    std::vector<std::vector<Link>> byWeight_;
    std::vector<int64_t> distanceOfRank_;
    std::vector<uint32_t> best_;
    int64_t bestCost_ = 0;
    bool timedOut_ = false;
    uint64_t nodes_ = 0;
};

} // namespace

SearchResult FindBestCodes(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
                           std::chrono::nanoseconds budget,
                           const std::vector<std::vector<uint32_t>>& starts) {
    return Searcher(states, codeLen, edges, budget).Run(starts);
}

} // namespace tcoder::cli
