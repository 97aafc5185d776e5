// The search for the state assignment of least switching cost.
#pragma once

#include "CodedMachine.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tcoder::cli {

inline constexpr int MaxSearchCodeLen = 5;

// How the search runs and where it stops. With neither limit it runs to the end; with both,
// at whichever comes first. A node limit gives the same result on every computer and for any
// number of threads.
struct SearchLimits {
    std::optional<std::chrono::nanoseconds> time;
    std::optional<uint64_t> nodes;
    unsigned jobs = 1;  // threads that search
    bool anneal = true; // false: start from the given assignments and binary codes alone
    // Nodes for each smaller machine before the whole one; past them it keeps the floor it
    // reached.
    uint64_t smallerMachineNodes = uint64_t{1} << 24;
};

enum class SearchStop { Finished, Nodes, Time };

struct SearchResult {
    std::vector<uint32_t> codes; // codes[s - 1], all distinct, each below 2^codeLen
    int64_t cost = 0;
    int64_t lowerBound = 0;                 // no assignment costs less; equals cost when optimal
    bool optimal = false;                   // proven: cost == lowerBound
    uint64_t nodes = 0;                     // search nodes visited
    SearchStop stop = SearchStop::Finished; // what ended the search before it was through
};

// Branch and bound over injective assignments of the states 1..states to codes of codeLen
// bits (states <= 2^codeLen, codeLen <= MaxSearchCodeLen), after simulated annealing from
// random assignments; the floors of smaller machines, each made of the last states of an
// order, searched first, bound the larger ones. Starts from the cheapest of the given assignments,
// the annealed ones and binary codes, so the result is never worse than any of them. Stops at its
// limits and returns the best assignment found so far. A proven optimum comes with the codes of the
// first optimal assignment in the search's own order, whatever the starts, the threads and the time
// taken.
SearchResult FindBestCodes(int32_t states, int codeLen, const std::vector<WeightedEdge>& edges,
                           const SearchLimits& limits,
                           const std::vector<std::vector<uint32_t>>& starts = {});

} // namespace tcoder::cli
