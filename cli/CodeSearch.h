// The search for the state assignment of least switching cost.
#pragma once

#include "CodedMachine.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tcoder::cli {

inline constexpr int MaxSearchCodeLen = 5;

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
