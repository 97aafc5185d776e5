#include "CodeSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

namespace tcoder::cli {
namespace {

TEST(SwitchingCost, MergesBothDirectionsAndIgnoresSelfLoops) {
    const auto edges = MergeUndirected({{1, 2, 3}, {2, 1, 4}, {3, 3, 9}, {3, 1, 1}, {1, 3, 2}});
    EXPECT_EQ(edges, (std::vector<WeightedEdge>{{2, 1, 7}, {3, 1, 3}}));
    // States 1, 2, 3 at 00, 11, 01: 7 x 2 + 3 x 1.
    EXPECT_EQ(SwitchingCost(edges, {0b00, 0b11, 0b01}), 17);
    EXPECT_EQ(SwitchingCost(edges, BinaryCodes(3)), 7 * 1 + 3 * 1);
}

TEST(SwitchingCost, CodeTextRoundTrip) {
    EXPECT_EQ(ParseCode("0110"), 6u);
    EXPECT_EQ(CodeText(6, 4), "0110");
    EXPECT_EQ(ParseCode("0_1"), std::nullopt);
    EXPECT_EQ(ParseCode(""), std::nullopt);
}

struct Instance {
    int32_t states;
    int codeLen;
    std::vector<WeightedEdge> edges;
};

Instance RandomInstance(std::mt19937& rng, int32_t states, int codeLen, double density) {
    Instance in{states, codeLen, {}};
    std::uniform_real_distribution<double> coin(0, 1);
    std::uniform_int_distribution<int64_t> weight(1, 9);
    for (int32_t a = 2; a <= states; ++a)
        for (int32_t b = 1; b < a; ++b)
            if (coin(rng) < density)
                in.edges.push_back({a, b, weight(rng)});
    return in;
}

int64_t ExhaustiveBest(const Instance& in) {
    // Every injective assignment: permutations of all codes, first `states` of them.
    std::vector<uint32_t> all(1u << in.codeLen);
    std::iota(all.begin(), all.end(), 0u);
    int64_t best = INT64_MAX;
    do {
        const std::vector<uint32_t> codes(all.begin(), all.begin() + in.states);
        best = std::min(best, SwitchingCost(in.edges, codes));
    } while (std::next_permutation(all.begin(), all.end()));
    return best;
}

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
    };
    // Full and sparse code spaces, dense and sparse graphs, isolated states included.
    const Shape shapes[] = {{2, 1, 1.0}, {3, 2, 0.7}, {4, 2, 1.0}, {4, 3, 0.6}, {5, 3, 0.5},
                            {6, 3, 0.6}, {7, 3, 0.4}, {8, 3, 0.5}, {8, 3, 0.9}};
    std::mt19937 rng(7);
    for (const Shape& s : shapes) {
        for (int round = 0; round < 4; ++round) {
            const Instance in = RandomInstance(rng, s.states, s.codeLen, s.density);
            const SearchResult r =
                FindBestCodes(in.states, in.codeLen, in.edges, std::chrono::seconds(30));
            SCOPED_TRACE(testing::Message()
                         << s.states << " states, " << s.codeLen << " bits, round " << round);
            ExpectValid(r, in);
            EXPECT_TRUE(r.optimal);
            EXPECT_EQ(r.cost, ExhaustiveBest(in));
        }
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
    const SearchResult r =
        FindBestCodes(in.states, in.codeLen, in.edges, std::chrono::milliseconds(50), {start});
    ExpectValid(r, in);
    EXPECT_FALSE(r.optimal);
    EXPECT_LE(r.cost, SwitchingCost(in.edges, start));
}

TEST(ExactSearch, RejectsMoreStatesThanCodes) {
    EXPECT_THROW(FindBestCodes(5, 2, {}, std::chrono::seconds(1)), std::invalid_argument);
}

} // namespace
} // namespace tcoder::cli
