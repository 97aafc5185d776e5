// The symmetries of a machine's weighted graph of states.
#pragma once

#include <cstdint>
#include <vector>

namespace tcoder::cli {

// weights[u][v] == weights[v][u]: the weight of the edge between u and v, 0 for none.
using WeightMatrix = std::vector<std::vector<int64_t>>;

// With the vertices taken in the order 0, 1, ..., n - 1: orbits[i] holds, in increasing order,
// the vertices j > i to which some automorphism that fixes 0 .. i - 1 maps i. Of every class
// of assignments of distinct values that automorphisms carry into each other, the least in
// the order of the vertices gives i a smaller value than each of orbits[i], for every i.
std::vector<std::vector<int>> StabiliserOrbits(const WeightMatrix& weights);

} // namespace tcoder::cli
