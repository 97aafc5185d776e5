// Tables for a class: one per student, each connected and fully coded by the program, with the
// program's own run of it as the answer key. The same seed gives the same tables everywhere.
#pragma once

#include "Cli.h"
#include "Explain.h"
#include "Store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tcoder::cli {

struct VariantRequest {
    int32_t states = 0;
    int32_t rows = 0;
    int count = 0;
    uint64_t seed = 0;
    int32_t minWeight = 1;
    int32_t maxWeight = 9;
    // At most this many code choices decided by candidate order rather than by cost.
    std::optional<int> maxOrderChoices;
    // Let equally heavy edges compete for a place in the edge order.
    bool edgeTies = false;
};

inline constexpr int32_t MaxVariantStates = 32;
inline constexpr int32_t MaxVariantWeight = 32; // what the table editor takes
inline constexpr int MaxVariants = 999;

// Why no such tables can be made at all; nothing when they may be.
std::optional<std::string> ImpossibleRequest(const VariantRequest& request);

struct Variant {
    std::vector<TTransition> rows; // by source state, then destination
    Explanation run;               // the program's run of it
};

// The first request.count distinct tables the seed gives, or fewer when the search for them ran
// out: each has the states 1..states, request.rows rows of distinct pairs without self-loops,
// weights in the range, and is connected and fully coded.
std::vector<Variant> MakeVariants(const VariantRequest& request, const Environment& env);

} // namespace tcoder::cli
