#include "CodeSearch.h"
#include "Kiss2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <set>

namespace tcoder::cli {
namespace {

struct Instance {
    int32_t states;
    int codeLen;
    std::vector<WeightedEdge> edges;
};

// Visits each pair once with a > b, so the list has no self-loops and no duplicates. A lightest
// below 1 allows zero and negative weights.
Instance RandomInstance(std::mt19937& rng, int32_t states, int codeLen, double density,
                        int64_t lightest = 1) {
    Instance in{states, codeLen, {}};
    std::uniform_real_distribution<double> coin(0, 1);
    std::uniform_int_distribution<int64_t> weight(lightest, 9);
    for (int32_t a = 2; a <= states; ++a)
        for (int32_t b = 1; b < a; ++b)
            if (coin(rng) < density)
                in.edges.push_back({a, b, weight(rng)});
    return in;
}

// The same with symmetry: each copy takes another state's edges, as a twin (joined to it or
// not) or, with a neighbour of it copied too, as one of a pair.
Instance WithCopies(std::mt19937& rng, Instance in, int copies) {
    for (int k = 0; k < copies; ++k) {
        const int32_t u = std::uniform_int_distribution<int32_t>(1, in.states)(rng);
        const std::vector<WeightedEdge> before = in.edges;
        const int32_t copy = ++in.states;
        std::optional<WeightedEdge> toPartner;
        for (const WeightedEdge& e : before)
            if (k % 2 == 1 && (e.a == u || e.b == u))
                toPartner = e;
        const int32_t partner = !toPartner ? 0 : toPartner->a == u ? toPartner->b : toPartner->a;
        const int32_t partnerCopy = partner != 0 ? ++in.states : 0;
        for (const WeightedEdge& e : before) {
            for (const auto& [from, to] : {std::pair{u, copy}, std::pair{partner, partnerCopy}}) {
                if (from == 0 || (e.a != from && e.b != from))
                    continue;
                const int32_t other = e.a == from ? e.b : e.a;
                if (partner != 0 && other == (from == u ? partner : u))
                    continue; // the pair's own edge goes between the copies
                in.edges.push_back({to, other, e.weight});
            }
        }
        if (partner != 0)
            in.edges.push_back({partnerCopy, copy, toPartner->weight});
        else if (k % 4 == 2)
            in.edges.push_back({copy, u, 1 + k});
    }
    return in;
}

// The work grows factorially, so this suits small instances: 8 states in 3 bits take 7! = 5040
// assignments, 6 states in 4 bits 15 x 14 x 13 x 12 x 11 = 360360.
int64_t ExhaustiveBest(const Instance& in) {
    // Every injective assignment with state 1 at code 0, state by state: XORing every code
    // with one value leaves each distance as it is.
    std::vector<uint32_t> codes(static_cast<std::size_t>(in.states));
    std::vector<bool> taken(1u << in.codeLen, false);
    taken[0] = true;
    int64_t best = INT64_MAX;
    const auto place = [&](const auto& self, std::size_t s) -> void {
        if (s == codes.size()) {
            best = std::min(best, SwitchingCost(in.edges, codes));
            return;
        }
        for (uint32_t c = 0; c < taken.size(); ++c) {
            if (taken[c])
                continue;
            taken[c] = true;
            codes[s] = c;
            self(self, s + 1);
            // Gives the code back before the next candidate is tried; codes[s] needs no reset
            // because the next choice overwrites it.
            taken[c] = false;
        }
    };
    place(place, 1);
    return best;
}

// Distinct codes make a set as large as the vector. The ASSERT leaves just this helper, so the
// calling test goes on after a wrong size.
void ExpectValid(const SearchResult& r, const Instance& in) {
    ASSERT_EQ(r.codes.size(), static_cast<std::size_t>(in.states));
    EXPECT_EQ(std::set<uint32_t>(r.codes.begin(), r.codes.end()).size(), r.codes.size());
    for (uint32_t c : r.codes)
        EXPECT_LT(c, 1u << in.codeLen);
    EXPECT_EQ(SwitchingCost(in.edges, r.codes), r.cost);
}

// The ways to run the search that must all give the same proven optimum, codes included: with
// the annealing (which solves small machines alone) and without it, so that the tree search
// has to find the optimum itself, on one thread and on several.
struct Way {
    bool anneal;
    unsigned jobs;
};
constexpr Way Ways[] = {{true, 1}, {false, 1}, {false, 3}, {true, 4}};

SearchLimits LimitsOf(const Way& way, std::optional<uint64_t> nodes = std::nullopt) {
    SearchLimits l;
    l.nodes = nodes;
    l.jobs = way.jobs;
    l.anneal = way.anneal;
    return l;
}

TEST(ExactSearch, MatchesExhaustiveEnumerationWithTheSameCodesEveryWay) {
    struct Shape {
        int32_t states;
        int codeLen;
        double density;
        int64_t lightest; // below 1: some edges want their states far apart
        int copies = 0;   // states made symmetric to others
    };
    // Full and sparse code spaces, dense and sparse graphs, isolated states and several
    // components, states that automorphisms exchange included.
    const Shape shapes[] = {
        {2, 1, 1.0, 1},     {3, 2, 0.7, 1},    {4, 2, 1.0, 1},    {4, 3, 0.6, 1},
        {5, 3, 0.5, 1},     {6, 3, 0.6, 1},    {7, 3, 0.4, 1},    {8, 3, 0.5, 1},
        {8, 3, 0.9, 1},     {6, 3, 0.8, -4},   {8, 3, 0.7, -2},   {5, 4, 0.6, 1},
        {6, 4, 0.5, 1},     {6, 4, 0.3, -3},   {2, 3, 1.0, 1, 2}, {3, 3, 0.8, 1, 3},
        {4, 3, 0.7, -2, 2}, {2, 3, 1.0, 1, 4}, {2, 4, 0.9, 1, 2}};
    std::mt19937 rng(7);
    for (const Shape& s : shapes) {
        for (int round = 0; round < 4; ++round) {
            Instance in = RandomInstance(rng, s.states, s.codeLen, s.density, s.lightest);
            in = WithCopies(rng, in, s.copies);
            SCOPED_TRACE(testing::Message()
                         << in.states << " states, " << s.codeLen << " bits, lightest "
                         << s.lightest << ", " << s.copies << " copies, round " << round);
            const int64_t best = ExhaustiveBest(in);
            std::optional<std::vector<uint32_t>> first;
            for (const Way& way : Ways) {
                SCOPED_TRACE(testing::Message()
                             << "anneal " << way.anneal << ", " << way.jobs << " threads");
                const SearchResult r =
                    FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf(way));
                ExpectValid(r, in);
                EXPECT_TRUE(r.optimal);
                EXPECT_EQ(r.stop, SearchStop::Finished);
                EXPECT_EQ(r.cost, best);
                EXPECT_EQ(r.lowerBound, r.cost);
                if (!first)
                    first = r.codes;
                EXPECT_EQ(r.codes, *first);
            }
        }
    }
}

TEST(ExactSearch, NodeLimitStopsTheSameWayForAnyThreads) {
    std::mt19937 rng(3);
    for (int round = 0; round < 12; ++round) {
        // Stops in each of the smaller machines and in the whole one.
        const Instance in = RandomInstance(rng, 8, 3, 0.8, round % 3 == 0 ? -2 : 1);
        const uint64_t nodes = 1 + 5 * static_cast<uint64_t>(round);
        const int64_t best = ExhaustiveBest(in);
        for (const bool anneal : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", anneal " << anneal);
            const SearchResult r =
                FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({anneal, 1}, nodes));
            ExpectValid(r, in);
            EXPECT_LE(r.nodes, nodes);
            // Stopped or not, the bound holds and the cost is reached.
            EXPECT_LE(r.lowerBound, best);
            EXPECT_GE(r.cost, best);
            EXPECT_EQ(r.optimal, r.cost == r.lowerBound);
            // A run the limit did not stop is through: the optimum proven.
            if (r.stop == SearchStop::Nodes)
                EXPECT_EQ(r.nodes, nodes);
            else
                EXPECT_TRUE(r.optimal);
            for (const unsigned jobs : {1u, 2u, 5u}) {
                const SearchResult again =
                    FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({anneal, jobs}, nodes));
                EXPECT_EQ(again.codes, r.codes) << jobs << " threads";
                EXPECT_EQ(again.cost, r.cost) << jobs << " threads";
                EXPECT_EQ(again.lowerBound, r.lowerBound) << jobs << " threads";
                EXPECT_EQ(again.nodes, r.nodes) << jobs << " threads";
                EXPECT_EQ(again.stop, r.stop) << jobs << " threads";
            }
        }
    }
}

SearchResult SearchMachine(const char* machine, int32_t states, int codeLen,
                           const SearchLimits& limits) {
    std::ifstream in(std::string(TCODER_LGSYNTH_DIR) + "/" + machine + ".kiss2");
    return FindBestCodes(states, codeLen, MergeUndirected(ParseKiss2(in).rows), limits);
}

// Smaller machines cut short leave weaker floors to the larger ones: the optimum is proven all
// the same, with the same codes whatever the start and the number of threads. Machines and
// allowances for which the cut comes before the smaller machines' end: the count of nodes changes.
TEST(ExactSearch, SmallerMachinesCutShortStillGiveTheOptimum) {
    struct Case {
        const char* machine;
        int32_t states;
        int codeLen;
        uint64_t allowance;
        int64_t optimum;
    };
    const Case cases[] = {{"pma", 24, 5, 1, 96}, {"pma", 24, 5, 3000, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.machine << ", " << c.allowance << " nodes");
        SearchLimits limits = LimitsOf({false, 4});
        const SearchResult whole = SearchMachine(c.machine, c.states, c.codeLen, limits);
        limits.smallerMachineNodes = c.allowance;
        std::optional<std::vector<uint32_t>> first;
        for (const Way& way : Ways) {
            limits.jobs = way.jobs;
            limits.anneal = way.anneal;
            const SearchResult r = SearchMachine(c.machine, c.states, c.codeLen, limits);
            EXPECT_TRUE(r.optimal);
            EXPECT_EQ(r.cost, c.optimum);
            EXPECT_NE(r.nodes, whole.nodes);
            if (!first)
                first = r.codes;
            EXPECT_EQ(r.codes, *first) << "anneal " << way.anneal << ", " << way.jobs << " threads";
        }
    }
}

// A stop in a smaller machine bounds the edges outside it by each state's star: states tied
// to all others, whose heaviest edges must share the few codes near theirs.
TEST(ExactSearch, TheBoundOfAStopInASmallerMachineIsAFloor) {
    std::mt19937 rng(19);
    std::uniform_int_distribution<int64_t> weight(1, 9);
    for (int round = 0; round < 6; ++round) {
        Instance in{8, 3, {}};
        for (int32_t hub = 1; hub <= 3; ++hub)
            for (int32_t other = hub + 1; other <= in.states; ++other)
                in.edges.push_back({other, hub, weight(rng)});
        const int64_t best = ExhaustiveBest(in);
        for (const uint64_t nodes : {1u, 2u, 4u, 8u, 16u}) {
            const SearchResult r =
                FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({false, 1}, nodes));
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << nodes << " nodes");
            EXPECT_LE(r.lowerBound, best);
            EXPECT_GE(r.cost, best);
        }
    }
}

// States without edges, the first one among them, take the lowest codes the others leave.
// A stopped search keeps the codes it found, which may leave code 0 free (a proven optimum
// never does: its first state is at 0); the states without edges still take the lowest left.
TEST(ExactSearch, StatesWithoutEdgesOfAStoppedSearchTakeTheLowestCodesLeft) {
    std::mt19937 rng(5);
    Instance in = RandomInstance(rng, 12, 4, 0.5);
    in.states = 14; // 13 and 14 without edges
    const SearchResult found =
        FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({false, 1}, 1000));
    // The same distances, and so the same cost, with every code moved off 0.
    uint32_t shift = 1;
    while (std::find(found.codes.begin(), found.codes.begin() + 12, shift) !=
           found.codes.begin() + 12)
        ++shift;
    std::vector<uint32_t> start = found.codes;
    for (uint32_t& c : start)
        c ^= shift;
    const SearchResult r =
        FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({false, 1}, 1), {start});
    ExpectValid(r, in);
    ASSERT_FALSE(r.optimal);
    std::vector<uint32_t> left;
    for (uint32_t c = 0; c < 16; ++c)
        if (std::find(r.codes.begin(), r.codes.begin() + 12, c) == r.codes.begin() + 12)
            left.push_back(c);
    ASSERT_EQ(left[0], 0u) << "the stopped search's codes take 0: no case";
    EXPECT_EQ(r.codes[12], left[0]);
    EXPECT_EQ(r.codes[13], left[1]);
}

TEST(ExactSearch, StatesWithoutEdgesTakeTheLowestCodesLeft) {
    const Instance in{5, 3, {{3, 2, 5}, {4, 3, 1}, {4, 2, 2}}};
    for (const Way& way : Ways) {
        const SearchResult r = FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf(way));
        ExpectValid(r, in);
        EXPECT_EQ(r.cost, ExhaustiveBest(in));
        std::vector<uint32_t> left;
        for (uint32_t c = 0; c < 8; ++c)
            if (c != r.codes[1] && c != r.codes[2] && c != r.codes[3])
                left.push_back(c);
        EXPECT_EQ(r.codes[0], left[0]);
        EXPECT_EQ(r.codes[4], left[1]);
    }
}

// The search keeps the cheapest start: with no annealing and a single node it has only the
// starts and binary codes to go by.
TEST(ExactSearch, TheCheapestStartIsTheFloorOfTheResult) {
    std::mt19937 rng(13);
    for (int round = 0; round < 6; ++round) {
        const Instance in = RandomInstance(rng, 8, 3, 0.9);
        const int64_t best = ExhaustiveBest(in);
        const SearchResult optimum =
            FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({true, 1}));
        ASSERT_EQ(optimum.cost, best);
        std::vector<uint32_t> worse = BinaryCodes(in.states);
        std::reverse(worse.begin(), worse.end());
        const SearchResult r =
            FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({false, 1}, 1),
                          {worse, optimum.codes, {0, 1}});
        SCOPED_TRACE(round);
        EXPECT_EQ(r.cost, best);
        EXPECT_LE(r.nodes, 1u);
    }
}

// The annealing finds the optimum of small machines before the tree search takes a node.
TEST(ExactSearch, TheAnnealingAloneSolvesSmallMachines) {
    std::mt19937 rng(17);
    for (int round = 0; round < 8; ++round) {
        const Instance in = RandomInstance(rng, 8, 3, 0.7, round % 2 == 0 ? 1 : -2);
        const SearchResult r =
            FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({true, 1}, 1));
        SCOPED_TRACE(round);
        ExpectValid(r, in);
        EXPECT_EQ(r.cost, ExhaustiveBest(in));
    }
}

// The search's random numbers are its own, so these are the codes with any compiler and
// standard library.
TEST(ExactSearch, NodeLimitGivesTheseCodesEverywhere) {
    struct Case {
        const char* machine;
        int32_t states;
        int codeLen;
        std::optional<uint64_t> limit;
        bool anneal;
        std::vector<uint32_t> codes;
        int64_t cost;
        int64_t lowerBound;
        uint64_t nodes;
    };
    // The second walks many turns, its work handed round the walkers: how it is shared is
    // part of what a node limit gives. The third runs to the end: the optimum's codes and the
    // nodes of the proof and of the walk that picks the codes.
    const Case cases[] = {
        {"bbsse",
         16,
         4,
         40,
         true,
         {6, 4, 2, 14, 5, 7, 10, 8, 11, 3, 1, 0, 12, 15, 13, 9},
         79,
         78,
         40},
        {"dk16",
         27,
         5,
         300000,
         false,
         {8, 5,  16, 3,  1,  4,  2,  0,  27, 9,  12, 26, 13, 10,
          7, 28, 6,  17, 18, 22, 20, 21, 24, 30, 11, 23, 25},
         192,
         135,
         300000},
        {"bbsse",
         16,
         4,
         std::nullopt,
         false,
         {2, 1, 0, 3, 9, 11, 7, 6, 10, 8, 12, 4, 5, 13, 14, 15},
         79,
         79,
         80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        SearchLimits limits;
        limits.nodes = c.limit;
        limits.anneal = c.anneal;
        limits.jobs = 3;
        const SearchResult r = SearchMachine(c.machine, c.states, c.codeLen, limits);
        EXPECT_EQ(r.codes, c.codes);
        EXPECT_EQ(r.cost, c.cost);
        EXPECT_EQ(r.lowerBound, c.lowerBound);
        EXPECT_EQ(r.nodes, c.nodes);
        EXPECT_EQ(r.stop, c.limit ? SearchStop::Nodes : SearchStop::Finished);
    }
}

TEST(ExactSearch, OutOfTimeStillGivesAnAssignmentNoWorseThanTheStart) {
    std::mt19937 rng(11);
    const Instance in = RandomInstance(rng, 32, 5, 0.5);
    const std::vector<uint32_t> start = [] {
        std::vector<uint32_t> c(32);
        std::iota(c.rbegin(), c.rend(), 0u);
        return c;
    }();
    const SearchResult r = FindBestCodes(in.states, in.codeLen, in.edges,
                                         {std::chrono::milliseconds(50), {}}, {start});
    ExpectValid(r, in);
    EXPECT_FALSE(r.optimal);
    EXPECT_EQ(r.stop, SearchStop::Time);
    EXPECT_LE(r.cost, SwitchingCost(in.edges, start));
    EXPECT_LT(r.lowerBound, r.cost);
}

// A start that gives two states one code costs less than any assignment: taken, it would be
// the answer.
TEST(ExactSearch, AStartWithARepeatedCodeIsNoStart) {
    const Instance in{4, 2, {{2, 1, 5}, {3, 2, 3}, {4, 3, 1}, {4, 1, 2}}};
    const SearchResult r = FindBestCodes(in.states, in.codeLen, in.edges, LimitsOf({false, 1}, 1),
                                         {{0, 0, 0, 0}, {1, 2, 0, 3}});
    ExpectValid(r, in);
    EXPECT_GT(r.cost, 0);
}

TEST(ExactSearch, RefusesWhatNoMachineHas) {
    struct Row {
        const char* what;
        int32_t states;
        std::vector<WeightedEdge> edges;
        bool refused;
    };
    const Row rows[] = {
        {"more states than codes", 5, {}, true},
        {"first end 0", 3, {{0, 1, 1}}, true},
        {"second end 0", 3, {{2, 0, 1}}, true},
        {"first end past the states", 3, {{4, 1, 1}}, true},
        {"second end past the states", 3, {{2, 4, 1}}, true},
        {"the first and the last state", 3, {{1, 3, 1}, {3, 1, 2}, {2, 1, 1}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.refused)
            EXPECT_THROW(FindBestCodes(row.states, 2, row.edges, {}), std::invalid_argument);
        else
            EXPECT_NO_THROW(FindBestCodes(row.states, 2, row.edges, {}));
    }
}

} // namespace
} // namespace tcoder::cli
