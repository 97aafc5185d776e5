#include "CodeSearch.h"

#include "Automorphisms.h"
#include "Hungarian.h"
#include "Math_1.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tcoder::cli {

namespace {

constexpr std::size_t MaxCodes = std::size_t{1} << MaxSearchCodeLen;
constexpr int64_t Unbounded = INT64_MAX / 4;
using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

// The tree is walked by a fixed number of walkers, whatever the number of threads: each walks
// its part for a fixed number of nodes, then all of them share their best cost and hand work
// to the idle ones, so that the walk is the same for any number of threads.
constexpr std::size_t Walkers = 64;
constexpr uint64_t NodesPerTurn = 4096;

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

bool Has(uint64_t mask, std::size_t bit) {
    return ((mask >> bit) & 1u) != 0;
}

bool OutOfTime(const Deadline& deadline) {
    return deadline && Clock::now() >= *deadline;
}

// e^-y for y >= 0 from additions and multiplications alone, which round alike on every
// computer (a library's exp may differ in the last bit).
double ExpNegative(double y) {
    if (y > 40)
        return 0;
    const auto whole = static_cast<int>(y);
    const double part = y - whole;
    double sum = 1;
    double term = 1;
    for (int k = 1; k <= 18; ++k) {
        term *= -part / k;
        sum += term;
    }
    for (int k = 0; k < whole; ++k)
        sum *= 0.36787944117144233; // e^-1
    return sum;
}

// Runs jobs over the threads, the calling one among them.
class Pool {
public:
    explicit Pool(unsigned threads) {
        for (unsigned t = 1; t < threads; ++t)
            helpers_.emplace_back([this] { Serve(); });
    }

    ~Pool() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : helpers_)
            t.join();
    }

    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // job(0), ..., job(count - 1), each once; returns when all are done.
    void ForEach(std::size_t count, const std::function<void(std::size_t)>& job) {
        if (helpers_.empty() || count < 2) {
            for (std::size_t i = 0; i < count; ++i)
                job(i);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            job_ = &job;
            count_ = count;
            next_ = 0;
            working_ = helpers_.size();
            ++round_;
        }
        wake_.notify_all();
        Work(job, count);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return working_ == 0; });
        job_ = nullptr;
    }

private:
    void Work(const std::function<void(std::size_t)>& job, std::size_t count) {
        for (std::size_t i = next_++; i < count; i = next_++)
            job(i);
    }

    void Serve() {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(std::size_t)>* job = nullptr;
            std::size_t count = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || round_ != seen; });
                if (quit_)
                    return;
                seen = round_;
                job = job_;
                count = count_;
            }
            Work(*job, count);
            {
                const std::lock_guard lock(mutex_);
                --working_;
            }
            done_.notify_one();
        }
    }

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::size_t working_ = 0;
    uint64_t round_ = 0;
    bool quit_ = false;
};

struct Link {
    int v;
    int64_t w;
};

// The machine as the search sees it, and which of its smaller machines is searched now.
//
// A Russian-doll search: the states that have edges are put in one fixed order, and the
// machines made of the last k of them are solved first, k = 1, 2, ... up to the whole
// machine, each by branch and bound. A search places the states in that order, so the edges
// among the states it has still to place cost at least the optimum already found for the
// smaller machine those states make up; the edges from them to the placed states are bounded
// by an assignment problem over the free codes.
struct Machine {
    Machine(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges)
        : n(states), len(codeLen), codes(std::size_t{1} << codeLen) {
        std::vector<int64_t> w(static_cast<std::size_t>(n * n), 0);
        int64_t magnitude = 0;
        for (const WeightedEdge& e : edges) {
            if (e.a < 1 || e.b < 1 || e.a > n || e.b > n)
                throw std::invalid_argument("edge outside the states");
            if (e.a == e.b)
                continue;
            w[static_cast<std::size_t>((e.a - 1) * n + e.b - 1)] += e.weight;
            w[static_cast<std::size_t>((e.b - 1) * n + e.a - 1)] += e.weight;
            magnitude += (e.weight < 0 ? -e.weight : e.weight) * len;
        }
        blocked = 2 * magnitude + 1;
        links.resize(static_cast<std::size_t>(n));
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v)
                if (const int64_t uv = w[static_cast<std::size_t>(u * n + v)]; u != v && uv != 0)
                    links[static_cast<std::size_t>(u)].push_back({v, uv});
        PlanOrder();
        levelFloor.assign(order.size() + 1, 0);
        PlanStars();
    }

    const std::vector<Link>& Links(int u) const { return links[static_cast<std::size_t>(u)]; }
    int Order(std::size_t k) const { return order[k]; }

    // In the machine now searched: order[from..].
    bool Member(int u) const {
        const int p = pos[static_cast<std::size_t>(u)];
        return p >= 0 && static_cast<std::size_t>(p) >= from;
    }

    // The least an edge can cost: distinct codes lie at distance 1 at least, len at most.
    int64_t Floor(int64_t weight) const { return weight > 0 ? weight : weight * len; }

    // The least the edges from order[k] to the states after it can cost: they go to distinct
    // codes, and only len codes lie at distance 1, len (len - 1) / 2 at distance 2, ...
    int64_t StarFloor(std::size_t k) const {
        std::vector<int64_t> heaviest;
        int64_t sum = 0;
        for (const Link& l : Links(order[k])) {
            if (static_cast<std::size_t>(pos[static_cast<std::size_t>(l.v)]) <= k)
                continue;
            if (l.w > 0)
                heaviest.push_back(l.w);
            else
                sum += Floor(l.w);
        }
        std::sort(heaviest.rbegin(), heaviest.rend());
        std::size_t rank = 0;
        for (int d = 1; d <= len; ++d) {
            int64_t codesAtD = 1; // len choose d
            for (int i = 0; i < d; ++i)
                codesAtD = codesAtD * (len - i) / (i + 1);
            for (int64_t c = 0; c < codesAtD && rank < heaviest.size(); ++c)
                sum += heaviest[rank++] * d;
        }
        return sum;
    }

    bool Valid(const std::vector<uint32_t>& assignment) const {
        if (static_cast<int32_t>(assignment.size()) != n)
            return false;
        uint64_t seen = 0;
        for (uint32_t c : assignment) {
            if (c >= codes || Has(seen, c))
                return false;
            seen |= uint64_t{1} << c;
        }
        return true;
    }

    // What the edges among the members cost.
    int64_t Cost(const std::vector<uint32_t>& assignment) const {
        int64_t sum = 0;
        for (std::size_t k = from; k < order.size(); ++k) {
            const int u = order[k];
            for (const Link& l : Links(u))
                if (l.v < u && Member(l.v))
                    sum += l.w * Distance(assignment[static_cast<std::size_t>(u)],
                                          assignment[static_cast<std::size_t>(l.v)]);
        }
        return sum;
    }

    // How the members' cost changes when u moves to code `to`, leaving out u's edge to skip.
    int64_t MoveDelta(const std::vector<uint32_t>& assignment, int u, uint32_t to, int skip) const {
        int64_t d = 0;
        const uint32_t at = assignment[static_cast<std::size_t>(u)];
        for (const Link& l : Links(u)) {
            if (l.v == skip || !Member(l.v))
                continue;
            const uint32_t cv = assignment[static_cast<std::size_t>(l.v)];
            d += l.w * (Distance(to, cv) - Distance(at, cv));
        }
        return d;
    }

    // The owner of each code among the members, -1 for a free one.
    std::array<int, MaxCodes> Owners(const std::vector<uint32_t>& assignment) const {
        std::array<int, MaxCodes> owner{};
        owner.fill(-1);
        for (std::size_t k = from; k < order.size(); ++k)
            owner[assignment[static_cast<std::size_t>(order[k])]] = order[k];
        return owner;
    }

    // The change of cost when u takes code c and whoever has c takes u's code. The u-v edge
    // keeps its length in a swap, so both deltas leave it out.
    int64_t SwapDelta(const std::vector<uint32_t>& assignment,
                      const std::array<int, MaxCodes>& owner, int u, uint32_t c) const {
        const int v = owner[c];
        return v < 0 ? MoveDelta(assignment, u, c, -1)
                     : MoveDelta(assignment, u, c, v) +
                           MoveDelta(assignment, v, assignment[static_cast<std::size_t>(u)], u);
    }

    static void Swap(std::vector<uint32_t>& assignment, std::array<int, MaxCodes>& owner, int u,
                     uint32_t c) {
        const int v = owner[c];
        const uint32_t cu = assignment[static_cast<std::size_t>(u)];
        assignment[static_cast<std::size_t>(u)] = c;
        owner[c] = u;
        owner[cu] = v;
        if (v >= 0)
            assignment[static_cast<std::size_t>(v)] = cu;
    }

    // Moves single members to free codes and swaps pairs while that lowers the cost.
    void Descend(std::vector<uint32_t>& assignment) const {
        std::array<int, MaxCodes> owner = Owners(assignment);
        for (bool improved = true; improved;) {
            improved = false;
            for (std::size_t k = from; k < order.size(); ++k) {
                const int u = order[k];
                for (uint32_t c = 0; c < codes; ++c) {
                    if (c == assignment[static_cast<std::size_t>(u)] ||
                        SwapDelta(assignment, owner, u, c) >= 0)
                        continue;
                    Swap(assignment, owner, u, c);
                    improved = true;
                }
            }
        }
    }

    // The best assignment of the machine one state smaller, with that state added at the
    // free code that costs least.
    std::vector<uint32_t> Extend(std::vector<uint32_t> assignment) const {
        const int x = order[from];
        uint64_t taken = 0;
        for (std::size_t k = from + 1; k < order.size(); ++k)
            taken |= uint64_t{1} << assignment[static_cast<std::size_t>(order[k])];
        std::vector<CodedNeighbour> neighbours;
        for (const Link& l : Links(x))
            if (Member(l.v))
                neighbours.push_back({assignment[static_cast<std::size_t>(l.v)], l.w});
        assignment[static_cast<std::size_t>(x)] =
            CheapestFreeCode(static_cast<uint32_t>(codes), taken, neighbours);
        return assignment;
    }

    // States without edges take the lowest codes the others leave free.
    void Complete(std::vector<uint32_t>& assignment) const {
        uint64_t used = 0;
        for (int u : order)
            used |= uint64_t{1} << assignment[static_cast<std::size_t>(u)];
        for (int u = 0; u < n; ++u) {
            if (pos[static_cast<std::size_t>(u)] >= 0)
                continue;
            const auto c = static_cast<uint32_t>(std::countr_one(used));
            assignment[static_cast<std::size_t>(u)] = c;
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
        std::vector<Standing> standing(static_cast<std::size_t>(n));
        for (int u = 0; u < n; ++u)
            standing[static_cast<std::size_t>(u)].neighbours = Links(u).size();
        pos.assign(static_cast<std::size_t>(n), -1);
        for (;;) {
            int pick = -1;
            for (int u = 0; u < n; ++u)
                if (pos[static_cast<std::size_t>(u)] < 0 && !Links(u).empty() &&
                    (pick < 0 || standing[static_cast<std::size_t>(u)] >
                                     standing[static_cast<std::size_t>(pick)]))
                    pick = u;
            if (pick < 0)
                break;
            pos[static_cast<std::size_t>(pick)] = static_cast<int>(order.size());
            order.push_back(pick);
            for (const Link& l : Links(pick)) {
                Standing& s = standing[static_cast<std::size_t>(l.v)];
                ++s.placedNeighbours;
                s.placedWeight += l.w > 0 ? l.w : -l.w;
            }
        }
    }

    // For each depth d, stars of the edges among order[d..], no two sharing a state: the
    // heaviest star's centre first, each with all the states left next to it; and the least the
    // other edges among order[d..] can cost.
    void PlanStars() {
        stars.assign(order.size() + 1, {});
        loose.assign(order.size() + 1, 0);
        for (std::size_t d = 0; d <= order.size(); ++d) {
            std::vector<bool> taken(order.size(), false);
            const auto place = [&](const Link& l) {
                return static_cast<std::size_t>(pos[static_cast<std::size_t>(l.v)]);
            };
            for (std::size_t a = d; a < order.size(); ++a)
                for (const Link& l : Links(order[a]))
                    if (place(l) > a)
                        loose[d] += Floor(l.w);
            for (;;) {
                std::size_t centre = order.size();
                int64_t heaviest = 0;
                for (std::size_t a = d; a < order.size(); ++a) {
                    int64_t weight = 0;
                    for (const Link& l : Links(order[a]))
                        if (l.w > 0 && !taken[a] && place(l) >= d && !taken[place(l)])
                            weight += l.w;
                    if (weight > heaviest) {
                        heaviest = weight;
                        centre = a;
                    }
                }
                if (centre == order.size())
                    break;
                Star star{centre, {}};
                taken[centre] = true;
                for (const Link& l : Links(order[centre]))
                    if (l.w > 0 && place(l) >= d && !taken[place(l)]) {
                        star.spokes.push_back({place(l), l.w});
                        taken[place(l)] = true;
                        loose[d] -= l.w;
                    }
                stars[d].push_back(std::move(star));
            }
        }
    }

    // The machine order[first..] is searched from now on. Of the assignments that its
    // automorphisms carry into each other, the search keeps those that give each state a
    // smaller code than every state that an automorphism fixing the states before it maps it
    // to. The first of each class in the order of the states, codes compared as numbers, is
    // among them, and it also has the first state at code 0 and alike bits in order.
    void Search(std::size_t first) {
        from = first;
        const std::size_t k = order.size() - from;
        WeightMatrix w(k, std::vector<int64_t>(k, 0));
        for (std::size_t i = 0; i < k; ++i)
            for (const Link& l : Links(order[from + i]))
                if (Member(l.v))
                    w[i][static_cast<std::size_t>(pos[static_cast<std::size_t>(l.v)]) - from] = l.w;
        const std::vector<std::vector<int>> orbits = StabiliserOrbits(w);
        above.assign(static_cast<std::size_t>(n), {});
        for (std::size_t i = 0; i < k; ++i)
            for (int j : orbits[i])
                above[static_cast<std::size_t>(order[from + i])].push_back(
                    order[from + static_cast<std::size_t>(j)]);
    }

    // The machine.
    const int32_t n;
    const int len;
    const std::size_t codes;
    std::vector<std::vector<Link>> links;
    int64_t blocked = 0; // the cost of a closed code: above any result
    // The order of the states with edges.
    std::vector<int> order;
    std::vector<int> pos; // index in order, -1 for a state without edges
    // The smaller machines.
    std::size_t from = 0; // the machine searched is order[from..]
    // levelFloor[k]: the optimum of the machine order[k..] (its floor while it is searched).
    std::vector<int64_t> levelFloor;
    // stars[d]: stars of edges among order[d..], no two sharing a state, each state by its
    // place in order; loose[d]: the floor of the other edges among order[d..].
    struct Spoke {
        std::size_t at;
        int64_t w;
    };
    struct Star {
        std::size_t centre;
        std::vector<Spoke> spokes;
    };
    std::vector<std::vector<Star>> stars;
    std::vector<int64_t> loose;
    // above[u]: the states that take higher codes than u in the machine searched.
    std::vector<std::vector<int>> above;
};

// A child of a node: a code for the node's next state and the least any assignment below
// costs; rank is its place among the node's children.
struct Child {
    int64_t floor;
    uint32_t code;
    uint32_t rank;
};

using CodeMasks = std::array<uint64_t, MaxCodes>; // per state: the codes it may still take

// A node on a walker's path and the children it has still to try.
struct Frame {
    std::array<Child, MaxCodes> children;
    uint32_t count = 0;
    uint32_t next = 0;
    int64_t cost = 0;    // of the edges among the placed states
    uint32_t starts = 0; // where runs of alike bits start, for Canonical
    CodeMasks openBefore{};
};

// One part of the tree at a time, depth first, from the node of its first frame down.
class Walker {
public:
    explicit Walker(const Machine& m) : m_(m) {}

    bool Busy() const { return frames_ > 0; }

    // The whole machine order[m.from..], from its root.
    void StartAtRoot(int64_t bound, bool firstLeaf) {
        Reset(m_.from, bound, firstLeaf);
        rootPath_.clear();
        open_.fill((uint64_t{1} << m_.codes) - 1);
        Enter(m_.from, 0, 1u);
    }

    // Takes the later half of the children left at the donor's shallowest node that has
    // some; false when it has none.
    bool TakeFrom(Walker& donor) {
        std::size_t i = 0;
        while (i < donor.frames_ && !donor.CanGiveAt(i))
            ++i;
        if (i == donor.frames_)
            return false;
        Frame& source = donor.stack_[i];
        const uint32_t left = source.count - source.next;
        const uint32_t split = source.next + left / 2;
        Reset(donor.rootDepth_ + i, donor.bound_, donor.firstLeaf_);
        rootPath_ = donor.rootPath_;
        for (std::size_t j = 0; j < i; ++j)
            rootPath_.push_back(donor.CurrentChild(j).rank);
        for (std::size_t k = m_.from; k < rootDepth_; ++k)
            Place(m_.Order(k), donor.code_[static_cast<std::size_t>(m_.Order(k))]);
        open_ = i + 1 < donor.frames_ ? donor.stack_[i + 1].openBefore : donor.open_;
        Frame& mine = stack_[0];
        mine.count = source.count - split;
        std::copy(source.children.begin() + split, source.children.begin() + source.count,
                  mine.children.begin());
        mine.next = 0;
        mine.cost = source.cost;
        mine.starts = source.starts;
        mine.openBefore = open_;
        frames_ = 1;
        source.count = split;
        return true;
    }

    // At most `allowed` nodes; the ones it took are in Taken(). Stops early, with stop set,
    // when the deadline has passed or stop is set.
    void Walk(uint64_t allowed, std::atomic<bool>& stop, const Deadline& deadline) {
        taken_ = 0;
        while (frames_ > 0) {
            Frame& f = stack_[frames_ - 1];
            if (f.next == f.count || f.children[f.next].floor >= bound_) {
                Leave();
                continue;
            }
            if (taken_ == allowed || stop.load(std::memory_order_relaxed))
                return;
            if ((taken_ & 255u) == 255u && OutOfTime(deadline)) {
                stop = true;
                return;
            }
            ++taken_;
            const Child child = f.children[f.next++];
            const std::size_t depth = rootDepth_ + frames_ - 1;
            const int x = m_.Order(depth);
            const int64_t added = partial_[static_cast<std::size_t>(x)][child.code];
            Place(x, child.code);
            if (!Enter(depth + 1, f.cost + added, Refine(f.starts, child.code)))
                Unplace(x, child.code);
            if (firstLeaf_ && found_) {
                Abandon();
                return;
            }
        }
    }

    uint64_t Taken() const { return taken_; }

    // The least floor of what it has left; Unbounded when nothing.
    int64_t Frontier() const {
        int64_t least = Unbounded;
        for (std::size_t i = 0; i < frames_; ++i)
            if (stack_[i].next < stack_[i].count)
                least = std::min(least, stack_[i].children[stack_[i].next].floor);
        return least;
    }

    // The shallowest depth at which it has work to give; SIZE_MAX when none.
    std::size_t DonorDepth() const {
        for (std::size_t i = 0; i < frames_; ++i)
            if (CanGiveAt(i))
                return rootDepth_ + i;
        return SIZE_MAX;
    }

    // Some child left to try below its bound.
    bool HasWork() const {
        for (std::size_t i = 0; i < frames_; ++i)
            if (HasWorkAt(i))
                return true;
        return false;
    }

    // The ranks of the children on its path: everything it has left comes after them.
    std::vector<uint32_t> Path() const {
        std::vector<uint32_t> path = rootPath_;
        for (std::size_t j = 0; j + 1 < frames_; ++j)
            path.push_back(CurrentChild(j).rank);
        return path;
    }

    void SetBound(int64_t bound) { bound_ = bound; }
    // Drops what it has left; the next start or take sets it up afresh.
    void Abandon() { frames_ = 0; }

    // The leaf it found below its bound since the last Forget.
    bool Found() const { return found_; }
    int64_t FoundCost() const { return foundCost_; }
    const std::vector<uint32_t>& FoundCodes() const { return foundCodes_; }
    const std::vector<uint32_t>& FoundPath() const { return foundPath_; }
    void Forget() { found_ = false; }

private:
    bool HasWorkAt(std::size_t i) const {
        const Frame& f = stack_[i];
        return f.next < f.count && f.children[f.next].floor < bound_;
    }

    // A child that is not the only one left to the node it works on now: the walker
    // would take that one next itself.
    bool CanGiveAt(std::size_t i) const {
        return HasWorkAt(i) && (i + 1 < frames_ || stack_[i].count - stack_[i].next > 1);
    }

    const Child& CurrentChild(std::size_t i) const {
        return stack_[i].children[stack_[i].next - 1];
    }

    void Reset(std::size_t rootDepth, int64_t bound, bool firstLeaf) {
        for (auto& row : partial_)
            row.fill(0);
        assigned_ = 0;
        used_ = 0;
        frames_ = 0;
        rootDepth_ = rootDepth;
        bound_ = bound;
        firstLeaf_ = firstLeaf;
        found_ = false;
        code_.assign(static_cast<std::size_t>(m_.n), 0);
    }

    bool Free(int u, std::size_t c) const {
        return !Has(used_, c) && Has(open_[static_cast<std::size_t>(u)], c);
    }

    uint64_t FreeCodes(int u) const { return open_[static_cast<std::size_t>(u)] & ~used_; }

    int64_t MinFree(int u) const {
        int64_t least = m_.blocked;
        for (uint64_t free = FreeCodes(u); free != 0; free &= free - 1)
            least = std::min(least, partial_[static_cast<std::size_t>(u)]
                                            [static_cast<std::size_t>(std::countr_zero(free))]);
        return least;
    }

    // Codes that bits of equal standing cannot tell apart are tried once: within a run of
    // bits that every code so far has alike, the ones must come first.
    bool Canonical(uint32_t c, uint32_t starts) const {
        for (int p = 0; p + 1 < m_.len; ++p)
            if (!((starts >> (p + 1)) & 1u) && !((c >> p) & 1u) && ((c >> (p + 1)) & 1u))
                return false;
        return true;
    }

    uint32_t Refine(uint32_t starts, uint32_t c) const {
        for (int p = 1; p < m_.len; ++p)
            if (((c >> p) & 1u) != ((c >> (p - 1)) & 1u))
                starts |= 1u << p;
        return starts;
    }

    // partial_[v][c]: what v's edges to the placed states cost with v at code c.
    void Shift(int x, uint32_t c, int sign) {
        for (const Link& l : m_.Links(x)) {
            const auto v = static_cast<std::size_t>(l.v);
            if (Has(assigned_, v) || !m_.Member(l.v))
                continue;
            for (std::size_t cc = 0; cc < m_.codes; ++cc)
                partial_[v][cc] += sign * l.w * Distance(static_cast<uint32_t>(cc), c);
        }
    }

    void Place(int x, uint32_t c) {
        Shift(x, c, +1);
        assigned_ |= uint64_t{1} << x;
        code_[static_cast<std::size_t>(x)] = c;
        used_ |= uint64_t{1} << c;
    }

    void Unplace(int x, uint32_t c) {
        Shift(x, c, -1);
        assigned_ &= ~(uint64_t{1} << x);
        used_ &= ~(uint64_t{1} << c);
    }

    // The least sum of partial costs over the states order[from..] when no two of them may
    // share a code and each keeps to its open free codes. Extra(k, c) is then how much more at
    // least it is when order[from + k] takes the free code c.
    int64_t MatchingFloor(std::size_t from) {
        std::size_t columns = 0;
        for (uint64_t free = ~used_ & ((uint64_t{1} << m_.codes) - 1); free != 0; free &= free - 1)
            column_[static_cast<std::size_t>(std::countr_zero(free))] = columns++;
        matrix_.rows = m_.order.size() - from;
        matrix_.columns = columns;
        for (std::size_t i = 0; i < matrix_.rows; ++i) {
            const auto u = static_cast<std::size_t>(m_.Order(from + i));
            std::fill_n(matrix_.cost[i].begin(), columns, m_.blocked);
            for (uint64_t free = FreeCodes(m_.Order(from + i)); free != 0; free &= free - 1) {
                const auto c = static_cast<std::size_t>(std::countr_zero(free));
                matrix_.cost[i][column_[c]] = partial_[u][c];
            }
        }
        SolveAssignment(matrix_, prices_);
        return prices_.total;
    }

    int64_t Extra(std::size_t k, std::size_t c) const { return prices_.reduced[k][column_[c]]; }

    // A second floor from MatchingFloor's prices: its total for the edges to the placed states,
    // and in place of the smaller machine's optimum each star of stars[from] at the codes where
    // its edges and its states' extras cost least, its ends free to share codes but not with
    // the centre, the other edges at their least. Where the placed states draw the ends of an
    // edge to codes of one distance from theirs, those codes lie two apart at least: the
    // smaller machine's optimum, taken over all codes and without the placed states, cannot see
    // that. Returns the stars' sum; with row i at code c its star costs at least
    // withCode_[i][c], and at least starLeast_[i] (0 for a row in no star: a star costs 1 at
    // least).
    int64_t StarsFloor(std::size_t from) {
        std::fill_n(starLeast_.begin(), m_.order.size() - from, 0);
        int64_t sum = 0;
        for (const Machine::Star& star : m_.stars[from]) {
            const std::size_t r = star.centre - from;
            const uint64_t centreCodes = FreeCodes(m_.Order(star.centre));
            // spokeLeast_[s][c]: spoke s with the centre at c.
            for (std::size_t s = 0; s < star.spokes.size(); ++s) {
                const std::size_t j = star.spokes[s].at - from;
                const uint64_t codes = FreeCodes(m_.Order(star.spokes[s].at));
                for (uint64_t cs = centreCodes; cs != 0; cs &= cs - 1) {
                    const auto c = static_cast<uint32_t>(std::countr_zero(cs));
                    int64_t best = Unbounded;
                    for (uint64_t es = codes & ~(uint64_t{1} << c); es != 0; es &= es - 1) {
                        const auto e = static_cast<uint32_t>(std::countr_zero(es));
                        best = std::min(best, Extra(j, e) + star.spokes[s].w * Distance(c, e));
                    }
                    spokeLeast_[s][c] = best;
                }
            }
            int64_t least = Unbounded;
            for (uint64_t cs = centreCodes; cs != 0; cs &= cs - 1) {
                const auto c = static_cast<uint32_t>(std::countr_zero(cs));
                int64_t total = Extra(r, c);
                for (std::size_t s = 0; s < star.spokes.size() && total < Unbounded; ++s)
                    total = std::min(Unbounded, total + spokeLeast_[s][c]);
                withCode_[r][c] = total;
                least = std::min(least, total);
            }
            for (std::size_t s = 0; s < star.spokes.size(); ++s) {
                const std::size_t j = star.spokes[s].at - from;
                for (uint64_t es = FreeCodes(m_.Order(star.spokes[s].at)); es != 0; es &= es - 1) {
                    const auto e = static_cast<uint32_t>(std::countr_zero(es));
                    int64_t best = Unbounded;
                    for (uint64_t cs = centreCodes & ~(uint64_t{1} << e); cs != 0; cs &= cs - 1) {
                        const auto c = static_cast<uint32_t>(std::countr_zero(cs));
                        if (withCode_[r][c] < Unbounded)
                            best = std::min(best, withCode_[r][c] - spokeLeast_[s][c] +
                                                      star.spokes[s].w * Distance(c, e));
                    }
                    withCode_[j][e] = std::min(Unbounded, best + Extra(j, e));
                    starLeast_[j] = least;
                }
            }
            starLeast_[r] = least;
            sum = std::min(Unbounded, sum + least);
        }
        return sum;
    }

    void Leaf(int64_t cost) {
        if (cost >= bound_)
            return;
        found_ = true;
        foundCost_ = cost;
        foundCodes_ = code_;
        if (firstLeaf_) {
            foundPath_ = rootPath_;
            for (std::size_t j = 0; j < frames_; ++j)
                foundPath_.push_back(CurrentChild(j).rank);
        } else {
            bound_ = cost;
        }
    }

    // The node at depth with the states order[from..depth - 1] placed: a leaf, a node the
    // bounds cut off, or a new frame with its children (true).
    bool Enter(std::size_t depth, int64_t cost, uint32_t starts) {
        if (depth == m_.order.size()) {
            Leaf(cost);
            return false;
        }
        const CodeMasks before = open_;
        if (depth > m_.from) {
            const int placed = m_.Order(depth - 1);
            const uint32_t at = code_[static_cast<std::size_t>(placed)];
            for (int u : m_.above[static_cast<std::size_t>(placed)])
                open_[static_cast<std::size_t>(u)] &= ~((uint64_t{2} << at) - 1);
        }
        // Edges among the placed states (cost), among the rest (levelFloor), between the two.
        int64_t quick = cost + m_.levelFloor[depth];
        for (std::size_t k = depth; k < m_.order.size(); ++k)
            quick += MinFree(m_.Order(k));
        if (quick >= bound_) {
            open_ = before;
            return false;
        }
        const int64_t floor = cost + m_.levelFloor[depth] + MatchingFloor(depth);
        const int64_t starred = cost + prices_.total + m_.loose[depth] + StarsFloor(depth);
        // The floor below the node when order[k] takes code c, by the greater of the two.
        const auto floorAt = [&](std::size_t k, uint32_t c) {
            const std::size_t i = k - depth;
            const int64_t star = starLeast_[i] == 0 ? Extra(i, c) : withCode_[i][c];
            return std::max(floor + Extra(i, c), starred - starLeast_[i] + star);
        };
        if (std::max(floor, starred) >= bound_) {
            open_ = before;
            return false;
        }
        Frame& f = stack_[frames_++];
        f.openBefore = before;
        // Below here a state never takes a code that lifts the floor to the bound.
        for (std::size_t k = depth; k < m_.order.size(); ++k) {
            const auto u = static_cast<std::size_t>(m_.Order(k));
            for (uint64_t free = FreeCodes(m_.Order(k)); free != 0; free &= free - 1) {
                const auto c = static_cast<uint32_t>(std::countr_zero(free));
                if (floorAt(k, c) >= bound_)
                    open_[u] &= ~(uint64_t{1} << c);
            }
        }
        const int x = m_.Order(depth);
        f.count = 0;
        for (uint32_t c = 0; c < m_.codes; ++c) {
            if (depth == m_.from && c != 0)
                break; // every assignment has a twin (all codes XORed) with this state at 0
            if (Free(x, c) && Canonical(c, starts))
                f.children[f.count++] = {floorAt(depth, c), c, 0};
        }
        std::sort(f.children.begin(), f.children.begin() + f.count,
                  [](const Child& a, const Child& b) {
                      return a.floor != b.floor ? a.floor < b.floor : a.code < b.code;
                  });
        for (uint32_t i = 0; i < f.count; ++i)
            f.children[i].rank = i;
        f.next = 0;
        f.cost = cost;
        f.starts = starts;
        return true;
    }

    // Back to the node above: its masks again, and the state it placed taken off.
    void Leave() {
        open_ = stack_[--frames_].openBefore;
        if (frames_ > 0)
            Unplace(m_.Order(rootDepth_ + frames_ - 1), CurrentChild(frames_ - 1).code);
    }

    const Machine& m_;
    // The walk: the path's nodes, the placed states and what they cost the others.
    std::array<Frame, MaxCodes + 1> stack_;
    std::size_t frames_ = 0;
    std::size_t rootDepth_ = 0;      // the depth of stack_[0]
    std::vector<uint32_t> rootPath_; // the ranks of the children that lead to stack_[0]
    std::vector<uint32_t> code_;
    uint64_t assigned_ = 0; // states
    uint64_t used_ = 0;     // codes
    CodeMasks open_{};
    std::array<std::array<int64_t, MaxCodes>, MaxCodes> partial_{};
    // The assignment bound's work space.
    std::array<std::size_t, MaxCodes> column_{}; // of each free code in the matrix
    CostMatrix matrix_{};
    AssignmentPrices prices_{};
    std::array<std::array<int64_t, MaxCodes>, MaxCodes> spokeLeast_{};
    std::array<std::array<int64_t, MaxCodes>, MaxCodes> withCode_{};
    std::array<int64_t, MaxCodes> starLeast_{};
    // What it looks for: a leaf below bound_, the first in the tree's order with firstLeaf_.
    int64_t bound_ = 0;
    bool firstLeaf_ = false;
    bool found_ = false;
    int64_t foundCost_ = 0;
    std::vector<uint32_t> foundCodes_;
    std::vector<uint32_t> foundPath_;
    uint64_t taken_ = 0;
};

class Searcher {
public:
    Searcher(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
             const SearchLimits& limits)
        : m_(Checked(states, codeLen), codeLen, edges), nodeLimit_(limits.nodes),
          smallerNodes_(limits.smallerMachineNodes), anneal_(limits.anneal),
          pool_(std::max(1u, limits.jobs)) {
        if (limits.time) {
            const auto time =
                std::min(*limits.time, std::chrono::nanoseconds(std::chrono::hours(24 * 365)));
            const Clock::time_point now = Clock::now();
            deadline_ = now + time;
            annealDeadline_ = now + time / 5;
        }
        for (std::size_t i = 0; i < Walkers; ++i)
            walkers_.push_back(std::make_unique<Walker>(m_));
    }

    SearchResult Run(const std::vector<std::vector<uint32_t>>& starts) {
        // An answer for the whole machine before any search, so that a stop has one.
        m_.Search(0);
        best_ = BinaryCodes(m_.n);
        bestCost_ = m_.Cost(best_);
        for (const auto& s : starts)
            if (m_.Valid(s))
                Offer(s);
        Offer(BinaryCodes(m_.n));
        if (anneal_)
            Anneal();

        SearchResult r;
        r.codes = best_;
        r.cost = bestCost_;
        r.lowerBound = bestCost_;
        r.optimal = true;
        const std::vector<uint32_t> start = best_;
        bool solved = m_.order.empty();
        for (std::size_t from = m_.order.size(); from-- > 0;) {
            m_.Search(from);
            // Until it is solved, the machine's floor: the smaller one's optimum and the
            // least the new state's edges can cost.
            m_.levelFloor[from] = m_.levelFloor[from + 1];
            for (const Link& l : m_.Links(m_.Order(from)))
                if (m_.Member(l.v))
                    m_.levelFloor[from] += m_.Floor(l.w);
            best_ = m_.Extend(best_);
            bestCost_ = m_.Cost(best_);
            Offer(best_);
            if (from == 0)
                Offer(start);
            // A smaller machine cut short keeps the floor its search reached: the larger
            // machines need that floor only near their root, where their trees have few
            // nodes, and the time is better spent on them.
            const int64_t frontier = SearchLevel(false, from > 0 ? smallerNodes_ : UINT64_MAX);
            // What the search proved of this machine: its optimum, or when it was cut short
            // the least floor of what it left.
            m_.levelFloor[from] = levelCut_ || stopped_ != SearchStop::Finished
                                      ? std::max(m_.levelFloor[from], std::min(bestCost_, frontier))
                                      : bestCost_;
            if (stopped_ != SearchStop::Finished) {
                if (from == 0 && bestCost_ < r.cost) {
                    r.codes = best_;
                    r.cost = bestCost_;
                }
                r.lowerBound = std::min(r.cost, Floor(from));
                r.optimal = r.lowerBound == r.cost; // the bound may prove it all the same
                break;
            }
            if (from == 0) {
                r.codes = best_;
                r.cost = r.lowerBound = bestCost_;
                solved = true;
            }
        }
        if (solved && !m_.order.empty()) {
            // Of the optima, the first in the search's order: the same codes however the
            // optimum was found.
            bestCost_ = r.cost + 1;
            SearchLevel(true);
            if (stopped_ == SearchStop::Finished)
                r.codes = best_;
        }
        m_.Complete(r.codes);
        r.nodes = nodes_;
        r.stop = stopped_;
        return r;
    }

private:
    static int32_t Checked(int32_t states, int codeLen) {
        if (codeLen < 1 || codeLen > MaxSearchCodeLen || states < 1 || states > (1 << codeLen))
            throw std::invalid_argument("no assignment of that many states to that code length");
        return states;
    }

    // The best floor of the whole machine from those of the smaller ones, order[k..] for
    // k >= from: the edges outside each, counted at their end that comes first in the order,
    // add at least their stars' floors.
    int64_t Floor(std::size_t from) const {
        int64_t outside = 0;
        for (std::size_t k = 0; k < from; ++k)
            outside += m_.StarFloor(k);
        int64_t floor = m_.levelFloor[from] + outside;
        for (std::size_t k = from; k < m_.order.size(); ++k) {
            outside += m_.StarFloor(k);
            floor = std::max(floor, m_.levelFloor[k + 1] + outside);
        }
        return floor;
    }

    void Offer(std::vector<uint32_t> codes) {
        m_.Descend(codes);
        const int64_t c = m_.Cost(codes);
        if (c < bestCost_) {
            bestCost_ = c;
            best_ = std::move(codes);
        }
    }

    // Simulated annealing from random assignments of the whole machine, each restart from a
    // seed of its own: the same result for any number of threads, when the time allows all.
    void Anneal() {
        const std::size_t members = m_.order.size();
        if (members < 2)
            return;
        const std::size_t Restarts = 8 * members;
        constexpr int Stages = 100;
        constexpr double Cooling = 0.95; // per stage: the last is 0.6 % of the first
        const uint64_t movesPerStage = members * m_.codes;
        int64_t weights = 0;
        std::size_t count = 0;
        for (int u : m_.order)
            for (const Link& l : m_.Links(u)) {
                weights += l.w > 0 ? l.w : -l.w;
                ++count;
            }
        const double hottest = static_cast<double>(weights) / static_cast<double>(count);
        std::vector<std::vector<uint32_t>> found(Restarts);
        std::vector<int64_t> foundCost(Restarts, Unbounded);
        pool_.ForEach(Restarts, [&](std::size_t restart) {
            SplitMix64 random(0x7c0de5eed + restart * 0x9e3779b97f4a7c15u);
            std::vector<uint32_t> all(m_.codes);
            for (std::size_t c = 0; c < m_.codes; ++c)
                all[c] = static_cast<uint32_t>(c);
            random.Shuffle(all);
            std::vector<uint32_t> codes(static_cast<std::size_t>(m_.n), 0);
            for (std::size_t k = 0; k < members; ++k)
                codes[static_cast<std::size_t>(m_.Order(k))] = all[k];
            std::array<int, MaxCodes> owner = m_.Owners(codes);
            int64_t cost = m_.Cost(codes);
            std::vector<uint32_t> least = codes;
            int64_t leastCost = cost;
            double temperature = hottest;
            for (int stage = 0; stage < Stages && !OutOfTime(annealDeadline_); ++stage) {
                for (uint64_t move = 0; move < movesPerStage; ++move) {
                    const int u = m_.Order(random.Below(members));
                    const auto c = static_cast<uint32_t>(random.Below(m_.codes));
                    if (c == codes[static_cast<std::size_t>(u)])
                        continue;
                    const int64_t d = m_.SwapDelta(codes, owner, u, c);
                    if (d > 0 && random.Unit() >= ExpNegative(static_cast<double>(d) / temperature))
                        continue;
                    Machine::Swap(codes, owner, u, c);
                    cost += d;
                    if (cost < leastCost) {
                        leastCost = cost;
                        least = codes;
                    }
                }
                temperature *= Cooling;
            }
            m_.Descend(least);
            foundCost[restart] = m_.Cost(least);
            found[restart] = std::move(least);
        });
        for (std::size_t restart = 0; restart < Restarts; ++restart)
            if (foundCost[restart] < bestCost_) {
                bestCost_ = foundCost[restart];
                best_ = found[restart];
            }
    }

    // Searches the machine order[m_.from..] below bestCost_, keeping in best_ what it finds;
    // with firstLeaf, for the first assignment below bestCost_ in the tree's order. Past
    // `allowance` nodes it is cut short (levelCut_). Returns the least floor of what a stop
    // or a cut left unsearched.
    int64_t SearchLevel(bool firstLeaf, uint64_t allowance = UINT64_MAX) {
        const uint64_t before = nodes_;
        levelCut_ = false;
        for (auto& w : walkers_)
            w->Abandon();
        walkers_[0]->StartAtRoot(bestCost_, firstLeaf);
        std::optional<std::vector<uint32_t>> firstPath;
        std::vector<std::size_t> busy;
        for (;;) {
            // Idle walkers take work from the busy ones, the shallowest first.
            for (auto& idle : walkers_) {
                if (idle->Busy())
                    continue;
                Walker* donor = nullptr;
                std::size_t depth = SIZE_MAX;
                for (auto& w : walkers_)
                    if (w->Busy() && w->DonorDepth() < depth) {
                        depth = w->DonorDepth();
                        donor = w.get();
                    }
                if (!donor || !idle->TakeFrom(*donor))
                    break;
            }
            busy.clear();
            for (std::size_t i = 0; i < walkers_.size(); ++i)
                if (walkers_[i]->Busy())
                    busy.push_back(i);
            if (busy.empty())
                return Unbounded;
            // Few busy walkers: short turns, so that the others soon get work.
            const uint64_t turn = busy.size() < Walkers / 2 ? NodesPerTurn / 8 : NodesPerTurn;
            // Nodes for the walkers with work; the others only climb back to their start.
            std::vector<uint64_t> allowed(busy.size(), 0);
            uint64_t left = nodeLimit_ ? *nodeLimit_ - nodes_ : UINT64_MAX;
            for (std::size_t i = 0; i < busy.size(); ++i)
                if (walkers_[busy[i]]->HasWork()) {
                    allowed[i] = std::min(turn, left);
                    left -= allowed[i];
                }
            pool_.ForEach(busy.size(), [&](std::size_t i) {
                walkers_[busy[i]]->Walk(allowed[i], halt_, deadline_);
            });
            for (std::size_t i : busy)
                nodes_ += walkers_[i]->Taken();

            // The best cost found goes to every walker; of equals, the lowest walker's.
            for (auto& w : walkers_) {
                if (!w->Found())
                    continue;
                if (firstLeaf) {
                    if (!firstPath || w->FoundPath() < *firstPath) {
                        firstPath = w->FoundPath();
                        best_ = w->FoundCodes();
                    }
                } else if (w->FoundCost() < bestCost_) {
                    bestCost_ = w->FoundCost();
                    best_ = w->FoundCodes();
                }
                w->Forget();
            }
            for (auto& w : walkers_) {
                if (firstLeaf && firstPath && w->Busy() && w->Path() > *firstPath)
                    w->Abandon(); // all it has left comes after the leaf found
                w->SetBound(bestCost_);
            }
            const bool anyBusy = std::any_of(walkers_.begin(), walkers_.end(),
                                             [](const auto& w) { return w->Busy(); });
            if (!anyBusy)
                return Unbounded;
            if (halt_ || OutOfTime(deadline_)) {
                halt_ = true;
                return Stopped(SearchStop::Time);
            }
            if (nodes_ - before >= allowance) {
                levelCut_ = true;
                return LeastLeft();
            }
            if (nodeLimit_ && nodes_ == *nodeLimit_) {
                // A node limit stops only where a walker needs one more node.
                pool_.ForEach(busy.size(),
                              [&](std::size_t i) { walkers_[busy[i]]->Walk(0, halt_, deadline_); });
                if (std::any_of(walkers_.begin(), walkers_.end(),
                                [](const auto& w) { return w->Busy(); }))
                    return Stopped(SearchStop::Nodes);
            }
        }
    }

    int64_t Stopped(SearchStop why) {
        stopped_ = why;
        return LeastLeft();
    }

    int64_t LeastLeft() const {
        int64_t least = Unbounded;
        for (const auto& w : walkers_)
            least = std::min(least, w->Frontier());
        return least;
    }

    Machine m_;
    // Where the search stops.
    Deadline deadline_;
    Deadline annealDeadline_;
    const std::optional<uint64_t> nodeLimit_;
    const uint64_t smallerNodes_;
    const bool anneal_;
    std::atomic<bool> halt_{false};
    SearchStop stopped_ = SearchStop::Finished;
    bool levelCut_ = false;
    uint64_t nodes_ = 0;

    // Who walks the tree.
    Pool pool_;
    std::vector<std::unique_ptr<Walker>> walkers_;
    // The best assignment of the machine searched now.
    std::vector<uint32_t> best_;
    int64_t bestCost_ = 0;
};

} // namespace

SearchResult FindBestCodes(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
                           const SearchLimits& limits,
                           const std::vector<std::vector<uint32_t>>& starts) {
    return Searcher(states, codeLen, edges, limits).Run(starts);
}

} // namespace tcoder::cli
