/*
 * Tests FindBestCodes against answers found another way. RandomInstance builds a small weighted
 * graph from a seeded generator, ExhaustiveBest finds its true minimum by trying the assignments
 * one by one, and ExpectValid checks that a result is a legal coding whose reported cost is the
 * one SwitchingCost gives. Searches that run to the end must reach that minimum. Searches stopped
 * by nodes or time are held to what stays true without finishing: a valid coding, a bound below or
 * at the cost, and the same answer for the same node limit.
 */
#include "CodeSearch.h"
#include "Kiss2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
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

TEST(ExactSearch, MatchesExhaustiveEnumeration) {
    struct Shape {
        int32_t states;
        int codeLen;
        double density;
        int64_t lightest; // below 1: some edges want their states far apart
    };
    // Full and sparse code spaces, dense and sparse graphs, isolated states and several
    // components included.
    const Shape shapes[] = {{2, 1, 1.0, 1}, {3, 2, 0.7, 1},  {4, 2, 1.0, 1},  {4, 3, 0.6, 1},
                            {5, 3, 0.5, 1}, {6, 3, 0.6, 1},  {7, 3, 0.4, 1},  {8, 3, 0.5, 1},
                            {8, 3, 0.9, 1}, {6, 3, 0.8, -4}, {8, 3, 0.7, -2}, {5, 4, 0.6, 1},
                            {6, 4, 0.5, 1}, {6, 4, 0.3, -3}};
    std::mt19937 rng(7);
    for (const Shape& s : shapes) {
        for (int round = 0; round < 4; ++round) {
            const Instance in = RandomInstance(rng, s.states, s.codeLen, s.density, s.lightest);
            const SearchResult r = FindBestCodes(in.states, in.codeLen, in.edges, {});
            SCOPED_TRACE(testing::Message()
                         << s.states << " states, " << s.codeLen << " bits, lightest " << s.lightest
                         << ", round " << round);
            ExpectValid(r, in);
            EXPECT_TRUE(r.optimal);
            EXPECT_EQ(r.cost, ExhaustiveBest(in));
            // A finished search has to prove its result: the bound must meet the cost.
            EXPECT_EQ(r.lowerBound, r.cost);
        }
    }
}

TEST(ExactSearch, NodeLimitStopsTheSameWayEveryTime) {
    std::mt19937 rng(3);
    for (int round = 0; round < 12; ++round) {
        // Stops in each of the smaller machines and in the whole one.
        const Instance in = RandomInstance(rng, 8, 3, 0.8, round % 3 == 0 ? -2 : 1);
        SearchLimits limits;
        // The limits run from 1 in the first round to 56 in the last.
        limits.nodes = 1 + 5 * round;
        const SearchResult r = FindBestCodes(in.states, in.codeLen, in.edges, limits);
        const SearchResult again = FindBestCodes(in.states, in.codeLen, in.edges, limits);
        SCOPED_TRACE(round);
        ExpectValid(r, in);
        EXPECT_EQ(r.codes, again.codes);
        EXPECT_EQ(r.nodes, again.nodes);
        EXPECT_LE(r.nodes, *limits.nodes);
        // Stopped or not, the bound holds and the cost is reached.
        const int64_t best = ExhaustiveBest(in);
        EXPECT_LE(r.lowerBound, best);
        EXPECT_GE(r.cost, best);
        // The optimal flag must agree with the bound even in a stopped search, which may already
        // have closed the gap.
        EXPECT_EQ(r.optimal, r.cost == r.lowerBound);
    }
}

// The search's random numbers are its own, so these are the codes with any compiler and
// standard library.
TEST(ExactSearch, NodeLimitGivesTheseCodesEverywhere) {
    std::ifstream in(std::string(TCODER_LGSYNTH_DIR) + "/bbsse.kiss2");
    const Kiss2Machine m = ParseKiss2(in);
    SearchLimits limits;
    limits.nodes = 100;
    const SearchResult r = FindBestCodes(16, 4, MergeUndirected(m.rows), limits);
    EXPECT_EQ(r.codes,
              (std::vector<uint32_t>{9, 8, 10, 11, 13, 15, 3, 2, 6, 14, 4, 0, 12, 5, 7, 1}));
    EXPECT_EQ(r.cost, 79);
    EXPECT_EQ(r.lowerBound, 77);
    EXPECT_EQ(r.nodes, 100u);
}

TEST(ExactSearch, OutOfTimeStillGivesAnAssignmentNoWorseThanTheStart) {
    std::mt19937 rng(11);
    const Instance in = RandomInstance(rng, 32, 5, 0.5);
    const std::vector<uint32_t> start = [] {
        std::vector<uint32_t> c(32);
        // Filling from the back gives state 1 code 31 and state 32 code 0, a valid coding that
        // uses all 32 codes.
        std::iota(c.rbegin(), c.rend(), 0u);
        return c;
    }();
    const SearchResult r = FindBestCodes(in.states, in.codeLen, in.edges,
                                         {std::chrono::milliseconds(50), {}}, {start});
    ExpectValid(r, in);
    EXPECT_FALSE(r.optimal);
    EXPECT_LE(r.cost, SwitchingCost(in.edges, start));
    EXPECT_LT(r.lowerBound, r.cost);
}

TEST(ExactSearch, RejectsMoreStatesThanCodes) {
    // Two bits give four codes, one too few for five states.
    EXPECT_THROW(FindBestCodes(5, 2, {}, {}), std::invalid_argument);
}

} // namespace
} // namespace tcoder::cli
