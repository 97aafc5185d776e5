// The engine against the literal reading of the routines, on seeded random tables.
#include "Math_1.h"
#include "Oracle.h"
#include "RandomTables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tcoder {
namespace {

using test::Load;
using test::Rng;
using test::TableCase;

// What one run shows to the outside, gathered so that engine and oracle can be compared field by
// field. A run that fails before ShowCodes leaves the figures at their zeros.
struct Outcome {
    bool failed = false;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    std::string quality;
    int64_t totalCost = 0;
    int64_t weightSum = 0;
    double storedQuality = 0;
    int32_t curState = 0; // these two outlive the reset at the end of a run
    int32_t neighbourCount = 0;
};

// Copies the sums out of the store during ShowCodes, because the run wipes them before it ends. It
// holds references, so the store and the outcome must outlive it.
class Recorder : public ResultPresenter {
public:
    Recorder(const Store& s, Outcome& out) : s_(s), out_(out) {}
    void ShowCodes(const std::vector<std::string>& lines, const std::string& q) override {
        out_.calls.emplace_back("ShowCodes");
        out_.lines = lines;
        out_.quality = q;
        out_.totalCost = s_.TotalCost;
        out_.weightSum = s_.WeightSum;
        out_.storedQuality = s_.Quality;
    }
    void ReportUncoded() override { out_.calls.emplace_back("ReportUncoded"); }
    void ShowResults() override { out_.calls.emplace_back("ShowResults"); }

private:
    const Store& s_;
    Outcome& out_;
};

// Only RunFailure counts as an outcome. Another exception passes through and fails the test. The
// two fields after the try block are read in both cases, so failed runs are compared on them as
// well.
template <class Run> Outcome RunOn(Store& s, const TableCase& c, Run run) {
    Load(s, c);
    Outcome out;
    Recorder rec(s, out);
    try {
        run(s, rec);
    } catch (const RunFailure&) {
        out.failed = true;
    }
    out.curState = s.CurState;
    out.neighbourCount = s.NeighbourCount;
    return out;
}

// CompareSteps calls the routines directly, without RunEncoding around them, so tables with counts
// or state numbers out of range are kept from it. A negative rowCount means the number of rows
// given.
bool InModel(const TableCase& c) {
    const int32_t rows = c.rowCount >= 0 ? c.rowCount : static_cast<int32_t>(c.rows.size());
    if (rows < 1 || rows > MaxRows || c.stateCount > MaxRows)
        return false;
    for (const TTransition& r : c.rows)
        if (r.FromState < 1 || r.ToState < 1 || r.FromState > c.stateCount ||
            r.ToState > c.stateCount)
            return false;
    return true;
}

// Runs the routines one by one on both stores and compares what each leaves behind.
void CompareSteps(Store& e, Store& o, const TableCase& c) {
    Load(e, c);
    Load(o, c);
    CalcCodeLen(e);
    oracle::CalcCodeLen(o);
    OrderPairs(e);
    oracle::OrderPairs(o);
    MergeEdges(e);
    oracle::MergeEdges(o);
    // The counts must agree before the loops below use them as bounds for both stores.
    ASSERT_EQ(e.EdgeCount, o.EdgeCount);
    // The loop runs to RowCount and not to EdgeCount, so the EdgeList slots behind the last merged
    // edge must match too.
    for (int32_t i = 1; i <= e.RowCount; ++i) {
        ASSERT_EQ(e.Table[i], o.Table[i]) << "Table row " << i;
        ASSERT_EQ(e.EdgeList[i], o.EdgeList[i]) << "EdgeList slot " << i;
    }
    bool oracleFailed = false;
    try {
        // The oracle goes first and decides what is expected. If it fails, the engine must fail as
        // well, and what the two leave half done is not compared.
        oracle::OrderEdges(o);
    } catch (const RunFailure&) {
        oracleFailed = true;
    }
    if (oracleFailed) {
        ASSERT_THROW(OrderEdges(e), RunFailure);
        return;
    }
    ASSERT_NO_THROW(OrderEdges(e));
    for (int32_t i = 1; i <= e.EdgeCount; ++i) {
        ASSERT_EQ(e.EdgeOrder[i], o.EdgeOrder[i]) << "EdgeOrder slot " << i;
        ASSERT_EQ(e.EdgeList[i], o.EdgeList[i]) << "EdgeList slot " << i;
    }
    // Without a code length there is nothing to assign. This happens with more than 32 states and
    // no length kept from before.
    if (e.CodeLen < 1)
        return;
    SeedCodes(e);
    oracle::SeedCodes(o);
    try {
        oracle::AssignCodes(o);
    } catch (const RunFailure&) {
        oracleFailed = true;
    }
    if (oracleFailed) {
        ASSERT_THROW(AssignCodes(e), RunFailure);
        return;
    }
    ASSERT_NO_THROW(AssignCodes(e));
    EXPECT_EQ(e.TotalCost, o.TotalCost);
    EXPECT_EQ(e.EdgePos, o.EdgePos);
    EXPECT_EQ(e.CurState, o.CurState);
    EXPECT_EQ(e.StateEdgeCount, o.StateEdgeCount);
    EXPECT_EQ(e.NeighbourCount, o.NeighbourCount);
    for (int32_t i = 1; i <= e.StateCount; ++i)
        ASSERT_EQ(e.StateCodes[i], o.StateCodes[i]) << "state " << i;
    for (int32_t i = 1; i <= e.StateEdgeCount; ++i)
        ASSERT_EQ(e.StateEdges[i], o.StateEdges[i]) << "StateEdges slot " << i;
}

void Differential(const char* kind, TableCase (*make)(Rng&), int tables, uint64_t seedBase) {
    // Both stores live across all tables, as the program's one store does.
    auto engineStore = std::make_unique<Store>();
    auto oracleStore = std::make_unique<Store>();
    int failures = 0;
    // The loop stops at the first table that differs. Its seed is in the trace, and the seed alone
    // rebuilds the table.
    for (int n = 0; n < tables && !::testing::Test::HasFailure(); ++n) {
        const uint64_t seed = seedBase + static_cast<uint64_t>(n);
        Rng rng(seed);
        const TableCase c = make(rng);
        SCOPED_TRACE(std::string(kind) + " table, seed " + std::to_string(seed));
        const Outcome want = RunOn(
            *oracleStore, c, [](Store& s, ResultPresenter& p) { oracle::RunEncoding(s, p, ","); });
        // Every other run watched: an observer must change nothing.
        const Outcome got = RunOn(*engineStore, c, [n](Store& s, ResultPresenter& p) {
            RunObserver watcher;
            if (n % 2 == 0)
                RunEncoding(s, p, ",");
            else
                RunEncoding(s, p, ",", watcher);
        });
        failures += want.failed ? 1 : 0;
        EXPECT_EQ(got.failed, want.failed);
        EXPECT_EQ(got.calls, want.calls);
        EXPECT_EQ(got.lines, want.lines);
        EXPECT_EQ(got.quality, want.quality);
        EXPECT_EQ(got.totalCost, want.totalCost);
        EXPECT_EQ(got.weightSum, want.weightSum);
        // Compared without a tolerance, so the engine has to round exactly as the oracle does.
        EXPECT_EQ(got.storedQuality, want.storedQuality);
        EXPECT_EQ(got.curState, want.curState);
        EXPECT_EQ(got.neighbourCount, want.neighbourCount);
        // Multiples of 4 are even, so the tables taken step by step are among those run without a
        // watcher.
        if (n % 4 == 0 && InModel(c)) // step by step on a share of the tables
            CompareSteps(*engineStore, *oracleStore, c);
    }
    // Both outcomes must be represented, or the comparison proves little.
    if (tables >= 100) {
        // For 2000 tables this asks for 20 to 1500 failed runs, for 1000 tables 10 to 750.
        EXPECT_GE(failures, tables / 100) << kind;
        EXPECT_LE(failures, tables - tables / 4) << kind;
    }
}

TEST(Differential, EditorTablesAgreeWithTheLiteralReading) {
    Differential("editor", test::EditorTable, 2000, 1000000);
}

TEST(Differential, FileTablesAgreeWithTheLiteralReading) {
    Differential("file", test::FileTable, 1000, 2000000);
}

TEST(Differential, BenchmarkTablesAgreeWithTheLiteralReading) {
    // Two tables, from seeds 0 and 1, are too few for the check on the share of failures, which
    // starts at 100.
    Differential(
        "benchmark",
        [](Rng& rng) {
            return rng.Chance(50) ? test::DuplicatePairsTable() : test::SparseStaleTable();
        },
        2, 0);
}

} // namespace
} // namespace tcoder
