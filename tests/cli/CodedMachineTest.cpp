// The helpers that describe a coded machine.
#include "CodedMachine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tcoder::cli {
namespace {

TEST(SwitchingCost, MergesBothDirectionsAndIgnoresSelfLoops) {
    const auto edges = MergeUndirected({{1, 2, 3}, {2, 1, 4}, {3, 3, 9}, {3, 1, 1}, {1, 3, 2}});
    EXPECT_EQ(edges, (std::vector<WeightedEdge>{{2, 1, 7}, {3, 1, 3}}));
    // States 1, 2, 3 at 00, 11, 01: 7 x 2 + 3 x 1.
    EXPECT_EQ(SwitchingCost(edges, {0b00, 0b11, 0b01}), 17);
    EXPECT_EQ(SwitchingCost(edges, BinaryCodes(3)), 7 * 1 + 3 * 1);
}

TEST(CodeText, RoundTrip) {
    EXPECT_EQ(ParseCode("0110"), 6u);
    EXPECT_EQ(CodeText(6, 4), "0110");
    EXPECT_EQ(ParseCode("0_1"), std::nullopt);
    EXPECT_EQ(ParseCode(""), std::nullopt);
    // An uncoded state reads and writes as the engine's blank code.
    EXPECT_EQ(ParseCodes({"01", "__"}), (Assignment{1u, std::nullopt}));
    EXPECT_EQ(CodeTexts({1u, std::nullopt}, 2), (std::vector<std::string>{"01", "__"}));
    EXPECT_EQ(CompleteCodes({1u, std::nullopt}), std::nullopt);
    EXPECT_EQ(CompleteCodes({1u, 0u}), (std::vector<uint32_t>{1, 0}));
}

TEST(FillUncoded, EachStateInTurnTakesTheCheapestFreeCode) {
    // 1 at 000 and 2 at 011; 3 is tied to both, 4 only to 3.
    const std::vector<WeightedEdge> edges{{3, 1, 2}, {3, 2, 1}, {4, 3, 5}};
    // 3: 001 and 010 cost 2 + 1 alike, the smaller wins; 4 then goes next to 3, at 101.
    EXPECT_EQ(FillUncoded({0b000, 0b011, std::nullopt, std::nullopt}, 3, edges),
              (std::vector<uint32_t>{0b000, 0b011, 0b001, 0b101}));
    // Nothing to go by: the smallest free code.
    EXPECT_EQ(FillUncoded({std::nullopt, 0b00}, 1, {}), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(FillUncoded({0b10, 0b01}, 2, {{2, 1, 1}}), (std::vector<uint32_t>{0b10, 0b01}));
}

TEST(FillUncoded, CountsExactlyTheEdgesOfTheStateBeingFilled) {
    struct Case {
        const char* name;
        Assignment codes;
        std::vector<WeightedEdge> edges;
        std::vector<uint32_t> filled;
    };
    const Case cases[] = {
        // Of the codes one bit from 00001, 00000 is the smallest.
        {"code 0 is a choice", {std::nullopt, 0b00001}, {{2, 1, 1}}, {0b00000, 0b00001}},
        {"an edge to state 1 counts", {0b10110, std::nullopt}, {{2, 1, 1}}, {0b10110, 0b00110}},
        // 3 is tied to 2 alone; the heavy edge between 4 and 1 must not pull it.
        {"the edges of other states do not count",
         {0b11111, 0b00000, std::nullopt, 0b11110},
         {{3, 2, 1}, {4, 1, 9}},
         {0b11111, 0b00000, 0b00001, 0b11110}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillUncoded(c.codes, 5, c.edges), c.filled) << c.name;
    EXPECT_THROW(FillUncoded({0u, std::nullopt, std::nullopt}, 1, {}), std::invalid_argument);
}

TEST(FillUncoded, TakesCodesOfZeroToSixBitsOnly) {
    EXPECT_EQ(FillUncoded({std::nullopt}, 0, {}), (std::vector<uint32_t>{0}));
    Assignment sixBits(64);
    sixBits[0] = 63;
    EXPECT_EQ(FillUncoded(sixBits, 6, {}).back(), 62u);
    EXPECT_THROW(FillUncoded({std::nullopt}, -1, {}), std::invalid_argument);
    EXPECT_THROW(FillUncoded({std::nullopt}, 7, {}), std::invalid_argument);
    EXPECT_THROW(FillUncoded({4u, std::nullopt}, 2, {}), std::invalid_argument); // 4 needs 3 bits
    EXPECT_EQ(FillUncoded({3u, std::nullopt}, 2, {}), (std::vector<uint32_t>{3, 0}));
}

} // namespace
} // namespace tcoder::cli
