// The least-cost assignment of rows to distinct columns, by the Hungarian method.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tcoder::cli {

inline constexpr std::size_t MaxAssignmentSide = 32;

struct CostMatrix {
    std::size_t rows = 0;
    std::size_t columns = 0; // at least rows
    std::array<std::array<int64_t, MaxAssignmentSide>, MaxAssignmentSide> cost;
};

struct AssignmentPrices {
    int64_t total = 0; // the least sum over the rows of the cost of each row's column
    // reduced[row][column] >= 0: how much more at least an assignment costs that gives the row
    // that column; 0 where the least one does.
    std::array<std::array<int64_t, MaxAssignmentSide>, MaxAssignmentSide> reduced;
};

// Costs must stay far enough from the int64_t limits to add up over a row and a column.
void SolveAssignment(const CostMatrix& m, AssignmentPrices& out);

} // namespace tcoder::cli
