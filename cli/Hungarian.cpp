#include "Hungarian.h"

#include <limits>

namespace tcoder::cli {

namespace {

constexpr int64_t Far = std::numeric_limits<int64_t>::max() / 4;
constexpr std::size_t NoRow = MaxAssignmentSide;

} // namespace

// Rows join one at a time. Each joins by the shortest augmenting path from an extra column
// (start) through the columns already taken; the prices of rows and columns keep every reduced
// cost non-negative and zero along the assignment, so the prices' sum is the least total.
void SolveAssignment(const CostMatrix& m, AssignmentPrices& out) {
    const std::size_t start = m.columns;
    std::array<int64_t, MaxAssignmentSide + 1> rowPrice{};
    std::array<int64_t, MaxAssignmentSide + 1> columnPrice{};
    std::array<std::size_t, MaxAssignmentSide + 1> rowIn;
    rowIn.fill(NoRow);
    std::array<std::size_t, MaxAssignmentSide + 1> cameFrom{};
    for (std::size_t row = 0; row < m.rows; ++row) {
        rowIn[start] = row;
        std::size_t column = start;
        std::array<int64_t, MaxAssignmentSide + 1> slack;
        slack.fill(Far);
        std::array<bool, MaxAssignmentSide + 1> reached{};
        do {
            reached[column] = true;
            const std::size_t from = rowIn[column];
            int64_t step = Far;
            std::size_t nearest = start;
            for (std::size_t j = 0; j < m.columns; ++j) {
                if (reached[j])
                    continue;
                const int64_t reduced = m.cost[from][j] - rowPrice[from] - columnPrice[j];
                if (reduced < slack[j]) {
                    slack[j] = reduced;
                    cameFrom[j] = column;
                }
                if (slack[j] < step) {
                    step = slack[j];
                    nearest = j;
                }
            }
            for (std::size_t j = 0; j <= m.columns; ++j) {
                if (reached[j]) {
                    rowPrice[rowIn[j]] += step;
                    columnPrice[j] -= step;
                } else {
                    slack[j] -= step;
                }
            }
            column = nearest;
        } while (rowIn[column] != NoRow);
        // Along the path back to start every column takes the row of the one before it.
        while (column != start) {
            const std::size_t before = cameFrom[column];
            rowIn[column] = rowIn[before];
            column = before;
        }
    }
    out.total = -columnPrice[start];
    for (std::size_t i = 0; i < m.rows; ++i)
        for (std::size_t j = 0; j < m.columns; ++j)
            out.reduced[i][j] = m.cost[i][j] - rowPrice[i] - columnPrice[j];
}

} // namespace tcoder::cli
