#include "Hungarian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tcoder::cli {
namespace {

// The cheapest of every assignment that gives `row` the column `column` (none: any column).
int64_t CheapestWith(const CostMatrix& m, std::size_t row, std::size_t column) {
    std::vector<std::size_t> columns(m.columns);
    for (std::size_t j = 0; j < m.columns; ++j)
        columns[j] = j;
    int64_t best = INT64_MAX;
    do {
        if (row < m.rows && columns[row] != column)
            continue;
        int64_t sum = 0;
        for (std::size_t i = 0; i < m.rows; ++i)
            sum += m.cost[i][columns[i]];
        best = std::min(best, sum);
    } while (std::next_permutation(columns.begin(), columns.end()));
    return best;
}

// Against every assignment: the least total, and for each row and column a reduced cost that
// is a true floor of the extra cost, reached where a least assignment takes that pair.
TEST(Assignment, LeastTotalAndReducedCostsAgainstEveryAssignment) {
    struct Shape {
        std::size_t rows, columns;
        int64_t lowest, highest;
    };
    const Shape shapes[] = {{1, 1, 0, 9},  {1, 4, -5, 5},  {3, 3, 0, 9}, {3, 6, 0, 3},
                            {5, 5, -9, 9}, {4, 7, 0, 100}, {6, 6, 0, 1}, {2, 7, -3, 0}};
    std::mt19937 rng(5);
    for (const Shape& s : shapes) {
        for (int round = 0; round < 5; ++round) {
            CostMatrix m;
            m.rows = s.rows;
            m.columns = s.columns;
            std::uniform_int_distribution<int64_t> cost(s.lowest, s.highest);
            for (std::size_t i = 0; i < s.rows; ++i)
                for (std::size_t j = 0; j < s.columns; ++j)
                    m.cost[i][j] = cost(rng);
            AssignmentPrices p;
            SolveAssignment(m, p);
            SCOPED_TRACE(testing::Message() << s.rows << "x" << s.columns << " round " << round);
            const int64_t least = CheapestWith(m, m.rows, 0);
            EXPECT_EQ(p.total, least);
            for (std::size_t i = 0; i < m.rows; ++i) {
                bool somewhereFree = false;
                for (std::size_t j = 0; j < m.columns; ++j) {
                    const int64_t with = CheapestWith(m, i, j);
                    EXPECT_GE(p.reduced[i][j], 0) << i << "," << j;
                    EXPECT_LE(least + p.reduced[i][j], with) << i << "," << j;
                    somewhereFree = somewhereFree || (p.reduced[i][j] == 0 && with == least);
                }
                EXPECT_TRUE(somewhereFree) << "row " << i;
            }
        }
    }
}

// The largest matrix: each row's own column is its cheapest, at |row - column|.
TEST(Assignment, FullSizeDiagonal) {
    CostMatrix m;
    m.rows = m.columns = MaxAssignmentSide;
    for (std::size_t i = 0; i < m.rows; ++i)
        for (std::size_t j = 0; j < m.columns; ++j)
            m.cost[i][j] = static_cast<int64_t>(i > j ? i - j : j - i);
    AssignmentPrices p;
    SolveAssignment(m, p);
    EXPECT_EQ(p.total, 0);
    for (std::size_t i = 0; i < m.rows; ++i) {
        EXPECT_EQ(p.reduced[i][i], 0) << i;
        for (std::size_t j = 0; j < m.columns; ++j)
            EXPECT_GE(p.reduced[i][j], 0) << i << "," << j;
    }
}

} // namespace
} // namespace tcoder::cli
