// Switching cost of a state assignment and the search for the cheapest one.
//
// On T flip-flops a transition toggles one flip-flop for every bit in which the codes of its
// two states differ, so an assignment costs the sum over the undirected edges of
// weight x Hamming distance. Codes here are integers; bit i is flip-flop i.
#pragma once

#include "Store.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tcoder::cli {

inline constexpr int MaxSearchCodeLen = 5;

struct WeightedEdge {
    int32_t a = 0; // state numbers, 1-based, a != b
    int32_t b = 0;
    int64_t weight = 0;
    friend bool operator==(const WeightedEdge&, const WeightedEdge&) = default;
};

// Merges directed rows into undirected edges (a > b), weights summed, in order of first
// appearance. Self-loops are dropped: they never toggle anything.
std::vector<WeightedEdge> MergeUndirected(const std::vector<TTransition>& rows);

// codes[s - 1] is the code of state s.
int64_t SwitchingCost(const std::vector<WeightedEdge>& edges, const std::vector<uint32_t>& codes);

// State n gets n - 1.
std::vector<uint32_t> BinaryCodes(int32_t states);

// Gives each state without a code, in number order, the free code that adds the least
// switching cost towards the codes given so far (ties: the smallest code). codes[s - 1] is
// the code of state s; there must be no more states than codes of codeLen bits.
std::vector<uint32_t> FillUncoded(const std::vector<std::optional<uint32_t>>& codes, int codeLen,
                                  const std::vector<WeightedEdge>& edges);

// "0101" -> 5 (leftmost character is the highest bit); nullopt for anything but 0/1 text.
std::optional<uint32_t> ParseCode(const std::string& text);
std::string CodeText(uint32_t code, int codeLen);

// Where the search stops. With neither limit it runs to the end; with both, at whichever
// comes first. A node limit gives the same result on every computer.
struct SearchLimits {
    std::optional<std::chrono::nanoseconds> time;
    std::optional<uint64_t> nodes;
};

struct SearchResult {
    std::vector<uint32_t> codes; // codes[s - 1], all distinct, each below 2^codeLen
    int64_t cost = 0;
    int64_t lowerBound = 0; // no assignment costs less; equals cost when optimal
    bool optimal = false;   // proven: cost == lowerBound
    uint64_t nodes = 0;     // search nodes visited
};

// Branch and bound over injective assignments of the states 1..states to codes of codeLen
// bits (states <= 2^codeLen, codeLen <= MaxSearchCodeLen). Starts from the cheapest of the
// given assignments (and its own local search), so the result is never worse than any of
// them. Stops at its limits and returns the best assignment found so far.
SearchResult FindBestCodes(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
                           const SearchLimits& limits,
                           const std::vector<std::vector<uint32_t>>& starts = {});

} // namespace tcoder::cli
