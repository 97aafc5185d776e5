/*
 * Checks the encoding engine against fixed expected values, first through single routines and then
 * through whole runs. A test loads rows into a Store, whose tables count from 1, and calls the
 * routines in the order they depend on each other: code length, pair order, merging, edge order,
 * seeds, codes. Whole runs go through RunEncoding, with a presenter that copies the figures while
 * the store still holds them and an observer that turns decisions into text. After a run, failed
 * or not, the store must be back at its blank values. The remaining tests give the routines
 * arbitrary or oversized contents and check the distance, rounding and formatting functions.
 */
#include "Math_1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tcoder {
namespace {

// Used as a weight, so that sums and squares leave 32 bits: two such rows already make 4294967294.
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// Puts a table into a store as the editor or a file would leave it.
void LoadTable(Store& s, const std::vector<TTransition>& rows, int32_t stateCount,
               int32_t codeLen = 0) {
    // Row 0 of the vector goes to slot 1 of the table. Slots behind the last row keep what they
    // held, and RowCount tells where the valid rows end.
    for (std::size_t i = 0; i < rows.size(); ++i)
        s.Table[static_cast<int32_t>(i) + 1] = rows[i];
    s.RowCount = static_cast<int32_t>(rows.size());
    s.StateCount = stateCount;
    s.CodeLen = codeLen;
}

// A fresh store, as after the program's start, holding the table.
std::unique_ptr<Store> MakeStore(const std::vector<TTransition>& rows, int32_t stateCount,
                                 int32_t codeLen = 0) {
    auto s = std::make_unique<Store>();
    LoadTable(*s, rows, stateCount, codeLen);
    return s;
}

// Records what a run hands over, and what the store holds at each call.
class RecordingPresenter : public ResultPresenter {
public:
    // throwAt counts calls from 1. With 0 no call throws, because a call is recorded before the
    // comparison and the size is then at least 1.
    explicit RecordingPresenter(const Store& s, int throwAt = 0) : store_(s), throwAt_(throwAt) {}

    void ShowCodes(const std::vector<std::string>& l, const std::string& q) override {
        // Comes before the copying, so a presenter told to fail here takes over no figures.
        record("ShowCodes");
        lines = l;
        quality = q;
        totalCost = store_.TotalCost;
        weightSum = store_.WeightSum;
        storedQuality = store_.Quality;
    }
    void ReportUncoded() override { record("ReportUncoded"); }
    void ShowResults() override {
        record("ShowResults");
        // By now the run has wiped the store, so ShowCodes is the one call in which the sums can
        // still be read. A few fields stand for the whole store here, while IsCleared looks closer
        // after the run.
        clearedBeforeResults = store_.RowCount == 0 && store_.TotalCost == 0 &&
                               store_.EdgeCount == -1 && store_.Table[1].FromState == -1;
    }

    std::vector<std::string> calls;
    std::vector<std::string> lines;
    std::string quality;
    // The figures start at -1, so a sum of 0 that was really delivered can be told from one that
    // was not.
    int64_t totalCost = -1;
    int64_t weightSum = -1;
    double storedQuality = -1;
    bool clearedBeforeResults = false;

private:
    void record(const char* name) {
        calls.emplace_back(name);
        if (static_cast<int>(calls.size()) == throwAt_)
            throw std::runtime_error("window failed");
    }
    const Store& store_;
    int throwAt_;
};

// True if the store looks as ResetWork leaves it. CurState, NeighbourCount and CandidateCount are
// not looked at, and Candidates is checked just up to MaxRows.
bool IsCleared(const Store& s) {
    for (int32_t i = 1; i <= MaxRows; ++i) {
        const TTransition& r = s.Table[i];
        if (r.FromState != -1 || r.ToState != -1 || r.Weight != -1)
            return false;
        // For the edge tables one field stands for the record, whereas the rows of Table are
        // checked in full.
        if (s.EdgeList[i].Weight != -1 || s.EdgeOrder[i].FromState != -1 ||
            s.StateEdges[i].ToState != -1 || s.StateCodes[i] != "_" || s.Candidates[i] != "_")
            return false;
    }
    for (int32_t i = 1; i <= MaxNeighbours; ++i)
        if (s.Neighbours[i].State != -1 || s.Neighbours[i].Code != "_")
            return false;
    // The two edge counts are blank at -1, while RowCount, StateCount and the sums are blank at 0.
    return s.RowCount == 0 && s.StateCount == 0 && s.CodeLen == 0 && s.EdgeCount == -1 &&
           s.StateEdgeCount == -1 && s.TotalCost == 0 && s.WeightSum == 0 && s.Quality == 0 &&
           s.EdgePos == 0;
}

TEST(CalcCodeLen, FollowsTheStateCountThresholds) {
    struct Case {
        int32_t states, before, expected;
    };
    // Up to 32 states the length is the smallest one with enough codes, and at least 1: 4 states
    // fit into 2 bits, 5 need 3. Above 32 the earlier length stays, so 40 states keep 3, and 33
    // states with nothing set before stay at 0.
    const Case cases[] = {{-7, 4, 1}, {0, 4, 1},  {1, 0, 1},  {2, 0, 1},  {3, 0, 2},
                          {4, 0, 2},  {5, 0, 3},  {8, 0, 3},  {9, 0, 4},  {16, 0, 4},
                          {17, 0, 5}, {32, 0, 5}, {33, 0, 0}, {40, 3, 3}, {1000, 5, 5}};
    for (const Case& c : cases) {
        Store s;
        s.StateCount = c.states;
        s.CodeLen = c.before;
        CalcCodeLen(s);
        EXPECT_EQ(s.CodeLen, c.expected) << "StateCount " << c.states;
    }
}

TEST(ResetWork, WipesTheEngineStoreAndTableButKeepsTheEditorCopy) {
    auto s = MakeStore({{1, 2, 5}, {2, 3, 3}}, 3, 2);
    s->WorkTable[7] = {3, 1, 12};
    s->EdCount = 7;
    s->CurRow = 4;
    s->TotalCost = 99;
    // This slot lies past MaxRows, the last one IsCleared reads, so the marker can survive the
    // reset without upsetting that check.
    s->Candidates[MaxCandidates] = "01";
    ResetWork(*s);
    EXPECT_TRUE(IsCleared(*s));
    EXPECT_EQ(s->WorkTable[7], (TTransition{3, 1, 12}));
    EXPECT_EQ(s->EdCount, 7);
    EXPECT_EQ(s->CurRow, 4);
    EXPECT_EQ(s->Candidates[MaxCandidates], "01"); // slots past 1000 are left alone
}

TEST(GraphPreparation, MergesPairsAndOrdersEdgesHeaviestTouchingFirst) {
    struct Case {
        const char* name;
        std::vector<TTransition> rows;
        // Pairs are first turned so that the larger state comes first. A repeated pair then adds
        // its weight to the first such row and stays behind with negated states: {1,2,1} and
        // {2,1,1} become {2,1,2} and {-2,-1,1}.
        std::vector<TTransition> tableAfterMerge;
        // Holds just the surviving rows, in table order and without gaps.
        std::vector<TEdge> edgeList;  // after MergeEdges
        std::vector<TEdge> edgeOrder; // empty: OrderEdges fails
    };
    // In the self-loop case 1-1 with weight 4 goes first. Next comes the heaviest edge at state 1,
    // which is 3-1 with 2, although 3-2 with 3 is heavier but does not touch state 1. Once state 3
    // is reached 3-2 follows, and 2-1 is last. In the 32-bit case the table row stops at Max32,
    // while the 64-bit edge holds the full 4294967294.
    const Case cases[] = {
        {"reverse rows merge, ties go to the earlier edge",
         {{1, 2, 1}, {2, 1, 1}, {2, 3, 2}, {3, 1, 1}},
         {{2, 1, 2}, {-2, -1, 1}, {3, 2, 2}, {3, 1, 1}},
         {{2, 1, 2}, {3, 2, 2}, {3, 1, 1}},
         {{2, 1, 2}, {3, 2, 2}, {3, 1, 1}}},
        {"repeated rows become one edge",
         {{2, 1, 1}, {2, 1, 1}, {2, 1, 1}},
         {{2, 1, 3}, {-2, -1, 1}, {-2, -1, 1}},
         {{2, 1, 3}},
         {{2, 1, 3}}},
        {"a heaviest self-loop goes first, then the heaviest edge at its state",
         {{2, 3, 3}, {1, 1, 4}, {1, 2, 1}, {3, 1, 2}},
         {{3, 2, 3}, {1, 1, 4}, {2, 1, 1}, {3, 1, 2}},
         {{3, 2, 3}, {1, 1, 4}, {2, 1, 1}, {3, 1, 2}},
         {{1, 1, 4}, {3, 1, 2}, {3, 2, 3}, {2, 1, 1}}},
        {"a merged weight beyond 32 bits stays exact in the edge list",
         {{1, 2, Max32}, {2, 1, Max32}, {2, 3, 1}},
         {{2, 1, Max32}, {-2, -1, Max32}, {3, 2, 1}},
         {{2, 1, 2LL * Max32}, {3, 2, 1}},
         {{2, 1, 2LL * Max32}, {3, 2, 1}}},
        {"disconnected graph",
         {{1, 2, 1}, {3, 4, 1}},
         {{2, 1, 1}, {4, 3, 1}},
         {{2, 1, 1}, {4, 3, 1}},
         {}},
        {"an edge of weight 0 is never placed",
         {{1, 2, 5}, {2, 3, 0}},
         {{2, 1, 5}, {3, 2, 0}},
         {{2, 1, 5}, {3, 2, 0}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeStore(c.rows, 4);
        OrderPairs(*s);
        MergeEdges(*s);
        for (std::size_t i = 0; i < c.tableAfterMerge.size(); ++i)
            EXPECT_EQ(s->Table[static_cast<int32_t>(i) + 1], c.tableAfterMerge[i]) << "row " << i;
        ASSERT_EQ(s->EdgeCount, static_cast<int32_t>(c.edgeList.size()));
        for (std::size_t i = 0; i < c.edgeList.size(); ++i)
            EXPECT_EQ(s->EdgeList[static_cast<int32_t>(i) + 1], c.edgeList[i]) << "edge " << i;
        if (c.edgeOrder.empty()) {
            // No edge left can be placed: either none touches the states reached so far, as with
            // 2-1 and 4-3, or the one that does has weight 0.
            EXPECT_THROW(OrderEdges(*s), RunFailure);
            continue;
        }
        OrderEdges(*s);
        for (std::size_t i = 0; i < c.edgeOrder.size(); ++i) {
            EXPECT_EQ(s->EdgeOrder[static_cast<int32_t>(i) + 1], c.edgeOrder[i]) << "slot " << i;
            // A placed edge is wiped from EdgeList, which keeps it from being picked again. After
            // a full ordering the slots that held edges are therefore blank.
            EXPECT_EQ(s->EdgeList[static_cast<int32_t>(i) + 1], (TEdge{-1, -1, -1}));
        }
    }
}

TEST(CodeAssignment, LeavesTheListsOfTheLastStateCodedWithEachCandidateOnce) {
    struct Case {
        const char* name;
        std::vector<TTransition> rows;
        int32_t stateCount;
        // The state handled last. StateEdges, Neighbours and Candidates are filled anew for a
        // state, so after AssignCodes they still describe this one.
        int32_t curState;
        std::vector<TEdge> stateEdges;
        std::vector<TNeighbour> neighbours;
        std::vector<std::string> candidates;
        std::string code;
    };
    // In the first case state 1 has 01, state 2 has 00 and state 3 has 11. State 4 borders on 2
    // and 3, and flipping one bit of either code gives 10 or the taken 01, so 10 must be listed
    // once. In the second, the one-bit neighbours of 000 are 001, 100 and 010, all taken by states
    // 1, 3 and 4. State 5 therefore gets two-bit changes, and the first of them wins the tie.
    const Case cases[] = {
        {"neighbours 00 and 11 both offer 10",
         {{2, 1, 9}, {3, 1, 8}, {4, 2, 1}, {4, 3, 1}},
         4,
         4,
         {{4, 2, 1}, {4, 3, 1}},
         {{2, "00"}, {3, "11"}},
         {"10"},
         "10"},
        {"pass two offers each pair of bits twice",
         {{2, 1, 9}, {3, 2, 8}, {4, 2, 7}, {5, 2, 6}},
         5,
         5,
         {{5, 2, 6}},
         {{2, "000"}},
         {"110", "101", "011"},
         "110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeStore(c.rows, c.stateCount);
        // The order matters: SeedCodes needs the code length and the ordered edges, OrderEdges
        // needs the merged list, and MergeEdges needs the pairs already turned the same way.
        CalcCodeLen(*s);
        OrderPairs(*s);
        MergeEdges(*s);
        OrderEdges(*s);
        SeedCodes(*s);
        AssignCodes(*s);
        EXPECT_EQ(s->CurState, c.curState);
        EXPECT_EQ(s->StateCodes[c.curState], c.code);
        ASSERT_EQ(s->StateEdgeCount, static_cast<int32_t>(c.stateEdges.size()));
        for (std::size_t i = 0; i < c.stateEdges.size(); ++i)
            EXPECT_EQ(s->StateEdges[static_cast<int32_t>(i) + 1], c.stateEdges[i]);
        ASSERT_EQ(s->NeighbourCount, static_cast<int32_t>(c.neighbours.size()));
        for (std::size_t i = 0; i < c.neighbours.size(); ++i) {
            EXPECT_EQ(s->Neighbours[static_cast<int32_t>(i) + 1].State, c.neighbours[i].State);
            EXPECT_EQ(s->Neighbours[static_cast<int32_t>(i) + 1].Code, c.neighbours[i].Code);
        }
        ASSERT_EQ(s->CandidateCount, static_cast<int32_t>(c.candidates.size()));
        // Goes through the whole array, not just the counted part: behind the last candidate the
        // slots must hold the blank code of the current length, such as ___ for 3, and no
        // leftovers.
        for (int32_t i = 1; i <= MaxCandidates; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) - 1;
            EXPECT_EQ(s->Candidates[i],
                      at < c.candidates.size() ? c.candidates[at] : BlankCode(s->CodeLen))
                << "slot " << i;
        }
    }
}

TEST(EncodingRun, CodesStatesAndReportsTheSameFiguresInEveryRun) {
    struct Case {
        const char* name;
        std::vector<TTransition> rows;
        int32_t stateCount;
        int32_t codeLenBefore;
        std::vector<std::string> lines;
        int64_t totalCost;
        int64_t weightSum;
        const char* quality;
    };
    // In the path case the first edge 2-1 seeds 01 and 00 and is not charged. State 3 gets 10, one
    // bit from 00 over weight 3, which costs 9. State 4 gets 11, one bit from 10 over weight 1,
    // which costs 1. The total is 10, the weights 5, 3 and 1 make 9, and 10/9 is shown as 1,1111.
    const Case cases[] = {
        {"path: the last edge is still examined",
         {{1, 2, 5}, {2, 3, 3}, {3, 4, 1}},
         4,
         0,
         {"01", "00", "10", "11"},
         10,
         9,
         "1,1111"},
        {"pass two when every one-bit code is taken",
         {{2, 1, 9}, {3, 2, 8}, {4, 2, 7}, {5, 2, 6}, {6, 1, 5}, {7, 1, 4}, {8, 6, 3}, {8, 3, 1}},
         8,
         0,
         {"001", "000", "100", "010", "110", "101", "011", "111"},
         237,
         43,
         "5,5116"},
        {"self-loop first; a cost tie goes to the first candidate",
         {{1, 1, 4}, {1, 2, 2}, {2, 3, 1}, {3, 1, 1}},
         3,
         0,
         {"00", "01", "11"},
         3,
         7,
         "0,4286"},
        {"single edge", {{1, 2, 1}}, 2, 0, {"1", "0"}, 0, 1, "0"},
        {"single self-loop", {{1, 1, 5}}, 1, 0, {"0"}, 0, 5, "0"},
        {"a negative sole weight gives 0, not -0", {{1, 2, -2}}, 2, 0, {"1", "0"}, 0, -2, "0"},
        {"a state that never occurs stays blank",
         {{1, 2, 1}, {2, 4, 1}},
         4,
         0,
         {"01", "00", "__", "10"},
         1,
         2,
         "0,5"},
        // State 33 finds both codes taken and is charged the blank code: length 1 x weight 2².
        {"33 states keep a stale code length 1",
         {{1, 2, 3}, {2, 33, 2}},
         33,
         1,
         [] {
             // State 33 ends with the blank code, just like the states that occur in no row. Only
             // states 1 and 2, the ends of the first edge, have codes.
             std::vector<std::string> lines(33, "_");
             lines[0] = "1";
             lines[1] = "0";
             return lines;
         }(),
         4,
         5,
         "0,8"},
        {"costs beyond 32 bits are exact",
         {{1, 2, Max32}, {2, 3, Max32}, {3, 4, 1}},
         4,
         0,
         {"01", "00", "10", "11"},
         int64_t{Max32} * Max32 + 1,
         2LL * Max32 + 1,
         "1073741823,25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_unique<Store>();
        // The second run uses the same store, so anything the first one left behind that matters
        // would change its figures.
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            // The code length is set again for both runs, because the reset puts it to 0 and the
            // case with 33 states depends on it.
            LoadTable(*s, c.rows, c.stateCount, c.codeLenBefore);
            RecordingPresenter p(*s);
            ASSERT_NO_THROW(RunEncoding(*s, p, ","));
            // A line starting with an underscore belongs to a state without a code. One such line
            // is enough for the run to call ReportUncoded between the other two calls.
            bool uncoded = false;
            for (const std::string& l : c.lines)
                uncoded = uncoded || l[0] == '_';
            const std::vector<std::string> calls =
                uncoded ? std::vector<std::string>{"ShowCodes", "ReportUncoded", "ShowResults"}
                        : std::vector<std::string>{"ShowCodes", "ShowResults"};
            EXPECT_EQ(p.calls, calls);
            EXPECT_EQ(p.lines, c.lines);
            EXPECT_EQ(p.quality, c.quality);
            EXPECT_EQ(p.totalCost, c.totalCost);
            EXPECT_EQ(p.weightSum, c.weightSum);
            // The store keeps the rounded quotient, so the expected value comes from RoundQuality
            // and not from a plain division.
            EXPECT_EQ(p.storedQuality, RoundQuality(c.totalCost, c.weightSum));
            EXPECT_TRUE(p.clearedBeforeResults);
            EXPECT_TRUE(IsCleared(*s));
        }
    }
}

TEST(EncodingRun, FailsOnUnusableTablesAndLeavesTheStoreCleared) {
    struct Case {
        const char* name;
        std::vector<TTransition> rows;
        int32_t stateCount;
        int32_t codeLenBefore;
        int32_t rowCount; // -1: the number of rows
    };
    // Each case is meant to fail for its own reason. The one with too many states has a code
    // length of 5, so a missing length cannot be the cause. In the last case the second edge has
    // the merged weight 4294967294, whose square is about 1.8e19, while 64 signed bits end near
    // 9.2e18.
    const Case cases[] = {
        {"no rows", {}, 2, 0, -1},
        {"more rows than the table holds", {{1, 2, 1}}, 2, 0, MaxRows + 1},
        {"state number 0", {{0, 1, 1}}, 1, 0, -1},
        {"negative state number", {{1, -2, 1}}, 2, 0, -1},
        {"state number above the state count", {{1, 5, 1}}, 4, 0, -1},
        {"negative state count", {{1, 2, 1}}, -3, 0, -1},
        {"state count above the capacity", {{1, 2, 1}}, MaxRows + 1, 5, -1},
        {"no code length for a large table", {{1, 40, 1}}, 40, 0, -1},
        {"disconnected graph", {{1, 2, 1}, {3, 4, 1}}, 4, 0, -1},
        {"zero weight sum", {{1, 2, 0}}, 2, 0, -1},
        {"cost beyond 64 bits",
         {{1, 2, Max32}, {1, 2, Max32}, {1, 2, Max32}, {2, 3, Max32}, {2, 3, Max32}},
         3,
         0,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeStore(c.rows, c.stateCount, c.codeLenBefore);
        // Set after loading, because a table with MaxRows + 1 real rows could not be put into the
        // store.
        if (c.rowCount >= 0)
            s->RowCount = c.rowCount;
        RecordingPresenter p(*s);
        EXPECT_THROW(RunEncoding(*s, p, ","), RunFailure);
        // The failure must come before the first presenter call, so that no half-finished result
        // is shown.
        EXPECT_TRUE(p.calls.empty());
        EXPECT_TRUE(IsCleared(*s));
    }
}

TEST(EncodingRun, AFailingPresenterEndsTheRunWithTheRunFailure) {
    for (int throwAt = 1; throwAt <= 3; ++throwAt) {
        SCOPED_TRACE(throwAt);
        auto s = MakeStore({{1, 2, 1}, {2, 4, 1}}, 4); // state 3 uncoded: all three calls
        RecordingPresenter p(*s, throwAt);
        // The presenter throws std::runtime_error, but the caller must see RunFailure. The calls
        // that would follow the failing one must not happen, and the store must be cleared all the
        // same.
        EXPECT_THROW(RunEncoding(*s, p, ","), RunFailure);
        EXPECT_EQ(static_cast<int>(p.calls.size()), throwAt);
        EXPECT_TRUE(IsCleared(*s));
    }
}

// Writes down every decision a run reports, one line each.
class DecisionLog : public RunObserver {
public:
    // slot is the place in EdgeOrder and listPos the place in EdgeList the edge came from, already
    // wiped when this is called. rival is the EdgeList position of another edge of the same
    // weight, or 0 if there is none.
    void EdgePlaced(const Store& s, int32_t slot, int32_t listPos, int32_t rival) override {
        const TEdge& e = s.EdgeOrder[slot];
        EXPECT_EQ(s.EdgeList[listPos].Weight, -1) << "taken from EdgeList";
        std::string line = "order " + std::to_string(slot) + ": " + Edge(e);
        if (rival != 0) {
            EXPECT_EQ(s.EdgeList[rival].Weight, e.Weight) << "a rival is as heavy";
            line += " tie " + Edge(s.EdgeList[rival]);
        }
        lines.push_back(line);
    }
    // Lists the states that already have a code at this point, so blank ones are passed over.
    void CodesSeeded(const Store& s) override {
        std::string line = "seeds:";
        for (int32_t st = 1; st <= s.StateCount; ++st)
            if (s.StateCodes[st][0] != '_')
                line += " " + std::to_string(st) + "=" + s.StateCodes[st];
        lines.push_back(line);
    }
    // Writes a step such as "slot 2 state 3: 10(2/1)=9 -> 10 +9 [2:1x3]". Code 10 comes from
    // neighbour 2 by flipping bit 1 and costs 9. It is chosen, and the bracket splits the cost by
    // neighbour: one differing bit over weight 3.
    void StateCoded(const Store& s, const CodingStep& step) override {
        EXPECT_EQ(s.StateCodes[step.state], step.code);
        std::string line =
            "slot " + std::to_string(step.edgePos) + " state " + std::to_string(step.state) + ":";
        for (const CandidateCode& c : step.candidates) {
            line += " " + c.code + "(" + std::to_string(c.neighbour) + "/" + std::to_string(c.bit);
            // A second bit is named only for codes made by flipping two bits. 0 means that one bit
            // was flipped.
            if (c.secondBit != 0)
                line += "," + std::to_string(c.secondBit);
            line += ")=" + std::to_string(c.cost);
        }
        // chosen is an index into candidates, so it may be used only if there are some.
        if (step.candidates.empty())
            line += " none";
        else
            EXPECT_EQ(step.candidates[step.chosen].code, step.code);
        line += " -> " + step.code + " +" + std::to_string(step.cost) + " [";
        int64_t sum = 0;
        for (const CostTerm& t : step.terms) {
            // The weight counts squared: two differing bits over weight 3 would cost 2 x 3 x 3 =
            // 18.
            EXPECT_EQ(t.cost, t.bits * t.weight * t.weight);
            sum += t.cost;
            // For the first term the running sum equals the term's own cost, so no blank is put
            // before it.
            line += (sum == t.cost ? "" : " ") + std::to_string(t.neighbour) + ":" +
                    std::to_string(t.bits) + "x" + std::to_string(t.weight);
        }
        EXPECT_EQ(sum, step.cost) << "the terms make up the cost";
        lines.push_back(line + "]");
        // Added up over the run and compared at the end with the total the presenter received.
        stepCosts += step.cost;
    }
    std::vector<std::string> lines;
    int64_t stepCosts = 0;

private:
    static std::string Edge(const TEdge& e) {
        return std::to_string(e.FromState) + "-" + std::to_string(e.ToState) + " w" +
               std::to_string(e.Weight);
    }
};

TEST(RunObserver, SeesEveryDecisionAsTheRunMakesIt) {
    struct Case {
        const char* name;
        std::vector<TTransition> rows;
        int32_t stateCount;
        int32_t codeLenBefore;
        bool whole; // the whole log; otherwise these lines among others, in this order
        std::vector<std::string> lines;
    };
    // In the merged case state 3 borders on state 2 (00) with weight 2 and on state 1 (01) with
    // weight 1. Code 10 costs 1x4 + 2x1 = 6 and code 11 costs 2x4 + 1x1 = 9, so 10 is taken.
    const Case cases[] = {
        {"path",
         {{1, 2, 5}, {2, 3, 3}, {3, 4, 1}},
         4,
         0,
         true,
         {"order 1: 2-1 w5", "order 2: 3-2 w3", "order 3: 4-3 w1", "seeds: 1=01 2=00",
          "slot 2 state 3: 10(2/1)=9 -> 10 +9 [2:1x3]",
          "slot 3 state 4: 11(3/2)=1 -> 11 +1 [3:1x1]"}},
        {"merged pairs: the earlier of two equally heavy edges first",
         {{1, 2, 1}, {2, 1, 1}, {2, 3, 2}, {3, 1, 1}},
         3,
         0,
         true,
         {"order 1: 2-1 w2 tie 3-2 w2", "order 2: 3-2 w2", "order 3: 3-1 w1", "seeds: 1=01 2=00",
          "slot 2 state 3: 10(2/1)=6 11(1/1)=9 -> 10 +6 [2:1x2 1:2x1]"}},
        {"self-loop first; a cost tie goes to the first candidate",
         {{1, 1, 4}, {1, 2, 2}, {2, 3, 1}, {3, 1, 1}},
         3,
         0,
         true,
         {"order 1: 1-1 w4", "order 2: 2-1 w2", "order 3: 3-2 w1 tie 3-1 w1", "order 4: 3-1 w1",
          "seeds: 1=00 2=01", "slot 3 state 3: 11(2/1)=3 10(1/1)=3 -> 11 +3 [2:1x1 1:2x1]"}},
        {"pass two, each code once",
         {{2, 1, 9}, {3, 2, 8}, {4, 2, 7}, {5, 2, 6}, {6, 1, 5}, {7, 1, 4}, {8, 6, 3}, {8, 3, 1}},
         8,
         0,
         false,
         {"seeds: 1=001 2=000", "slot 2 state 3: 100(2/1)=64 010(2/2)=64 -> 100 +64 [2:1x8]",
          "slot 4 state 5: 110(2/1,2)=72 101(2/1,3)=72 011(2/2,3)=72 -> 110 +72 [2:2x6]"}},
        {"no free code: the state stays blank and costs its blank code",
         {{1, 2, 3}, {2, 33, 2}},
         33,
         1,
         true,
         {"order 1: 2-1 w3", "order 2: 33-2 w2", "seeds: 1=1 2=0",
          "slot 2 state 33: none -> _ +4 [2:1x2]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeStore(c.rows, c.stateCount, c.codeLenBefore);
        RecordingPresenter p(*s);
        DecisionLog log;
        ASSERT_NO_THROW(RunEncoding(*s, p, ",", log));
        if (c.whole) {
            EXPECT_EQ(log.lines, c.lines);
        } else {
            auto at = log.lines.begin();
            for (const std::string& line : c.lines) {
                // The search goes on from the last match, which checks the order as well. After a
                // miss it stands at the end, so the lines still to come are reported as missing
                // too.
                at = std::find(at, log.lines.end(), line);
                EXPECT_NE(at, log.lines.end()) << line;
            }
        }
        EXPECT_EQ(log.stepCosts, p.totalCost);
    }
}

// Each routine on its own, on a store no run would prepare: it may refuse, but must neither
// touch memory outside the tables nor do anything undefined (the sanitizer build checks).
TEST(Routines, SurviveArbitraryStores) {
    // A fixed start value gives the same stores each time, so a failure can be repeated.
    uint64_t state = 7;
    auto next = [&](int32_t lo, int32_t hi) {
        // The arithmetic wraps modulo 2 to the power 64. The low bits of such a generator repeat
        // quickly, hence the shift that keeps the upper 31. Both lo and hi can come out.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int32_t>(
            lo + static_cast<int64_t>((state >> 33) % static_cast<uint64_t>(hi - lo + 1)));
    };
    auto number = [&] {
        const int32_t picks[] = {-1, 0, 1, 2, 3, Max32, std::numeric_limits<int32_t>::min()};
        // About one in four numbers is an extreme or borderline value. The others run from -2 to
        // 40 and so mix valid and invalid states.
        return next(0, 3) == 0 ? picks[next(0, 6)] : next(-2, 40);
    };
    // Texts too short, too long, partly blank or with a character that is no bit. The draws below
    // use 0 to 10, so that range must follow the size of this array.
    const std::string codes[] = {"", "_", "0", "1", "01", "10", "__", "0_1", "111", "2", "0000"};
    void (*const routines[])(Store&) = {OrderPairs, MergeEdges,  OrderEdges,
                                        SeedCodes,  AssignCodes, ResetWork};
    auto s = std::make_unique<Store>();
    for (int round = 0; round < 400; ++round) {
        // Row and edge counts stop at 60 because the loop below fills slots 1 to 64. StateCount
        // may go far beyond that in about one round of five.
        s->RowCount = next(-2, 60);
        s->StateCount = next(0, 4) == 0 ? number() : next(-2, 60);
        s->CodeLen = next(-2, 12);
        s->EdgeCount = next(-2, 60);
        s->EdgePos = next(-2, 8);
        s->StateEdgeCount = next(-2, 60);
        s->CurState = number();
        // Starting from the largest value, adding a positive cost would overflow, so this reaches
        // the overflow handling.
        s->TotalCost = next(0, 9) == 0 ? std::numeric_limits<int64_t>::max() : 0;
        for (int32_t i = 1; i <= 64; ++i) {
            s->Table[i] = {number(), number(), number()};
            s->EdgeList[i] = {number(), number(), number()};
            // One factor is widened first, so that the product is formed in 64 bits. Even the
            // smallest 32-bit number squared, 2 to the power 62, fits.
            s->EdgeOrder[i] = {number(), number(), int64_t{number()} * number()};
            s->StateEdges[i] = {number(), number(), number()};
            s->StateCodes[i] = codes[next(0, 10)];
        }
        // The routines share the store, so each works on what the one before left, and ResetWork
        // comes last. CodeCost is tried after each of them.
        for (auto* routine : routines) {
            try {
                // Nothing is compared here. Returning or throwing one of the two listed exceptions
                // passes, and another exception fails the test.
                routine(*s);
            } catch (const RunFailure&) {
            } catch (const std::out_of_range&) {
            }
            try {
                (void)CodeCost(*s, codes[next(0, 10)]);
            } catch (const RunFailure&) {
            } catch (const std::out_of_range&) {
            }
        }
    }
}

TEST(EncodingRun, TheHighestStateNumberOfTheStoreIsCodedToo) {
    // A code length kept from an earlier table lets the states go up to the store's last.
    auto s = MakeStore({{1, 2, 3}, {2, MaxRows, 2}, {MaxRows, MaxRows, 1}}, MaxRows, 5);
    RecordingPresenter p(*s);
    RunEncoding(*s, p, ",");
    // One line for each state up to the highest, including the many that no row mentions.
    ASSERT_EQ(p.lines.size(), static_cast<std::size_t>(MaxRows));
    EXPECT_EQ(p.lines[0], "00001");
    EXPECT_EQ(p.lines[1], "00000");
    // Lines count from 0, so this is state MaxRows. Its neighbour is state 2 with 00000, and
    // flipping the first bit gives 10000. The self-loop at the state does not stand in the way.
    EXPECT_EQ(p.lines[MaxRows - 1], "10000");
    EXPECT_EQ(p.lines[2], "_____");
}

TEST(CodeDistance, CountsThePositionsUpToTheCodeLength) {
    struct Case {
        const char* x;
        const char* y;
        int32_t codeLen;
        int64_t distance;
    };
    // 0110 and 0101 differ in the third and fourth position, which makes 2. A length of 0 or below
    // leaves no position to compare, so the distance is 0.
    const Case cases[] = {
        {"0110", "0101", 4, 2}, {"01", "01", 2, 0},
        {"011", "010", 2, 0}, // what lies past codeLen is no position
        {"01", "0", 2, 1},    // past its end a text differs from a bit
        {"__", "01", 2, 2},   // and so does a blank code
        {"1", "0", 0, 0},       {"1", "0", -3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeDistance(c.x, c.y, c.codeLen), c.distance)
            << c.x << " " << c.y << " " << c.codeLen;
    EXPECT_EQ(BlankCode(3), "___");
    EXPECT_EQ(BlankCode(0), "");
    // A negative length is taken as 0 and gives an empty text.
    EXPECT_EQ(BlankCode(-1), "");
}

TEST(Routines, RefuseACountBeyondTheTableBeforeChangingAnything) {
    struct Case {
        const char* name;
        void (*routine)(Store&);
        bool countsEdges; // EdgeCount, else RowCount
    };
    const Case cases[] = {{"OrderPairs", OrderPairs, false},
                          {"MergeEdges", MergeEdges, false},
                          {"OrderEdges", OrderEdges, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_unique<Store>();
        // The full tables are filled with entries the routines would change, so work done before
        // the refusal would show up in the comparison.
        for (int32_t i = 1; i <= MaxRows; ++i) {
            s->Table[i] = {1, 2, i};    // each row would be turned round, and all merged
            s->EdgeList[i] = {2, 1, i}; // each edge would move to EdgeOrder
        }
        (c.countsEdges ? s->EdgeCount : s->RowCount) = MaxRows + 1;
        // Copied after the oversized count is set, so the count itself is part of what must stay
        // the same.
        const auto before = std::make_unique<Store>(*s);
        // A count past the table's end is reported as std::out_of_range, not as the RunFailure
        // that a whole run gives for such a table.
        EXPECT_THROW(c.routine(*s), std::out_of_range);
        for (int32_t i = 1; i <= MaxRows; ++i) {
            ASSERT_EQ(s->Table[i], before->Table[i]) << "row " << i;
            ASSERT_EQ(s->EdgeList[i], before->EdgeList[i]) << "edge " << i;
            ASSERT_EQ(s->EdgeOrder[i], before->EdgeOrder[i]) << "slot " << i;
        }
        EXPECT_EQ(s->EdgeCount, before->EdgeCount);
    }
}

TEST(RoundQuality, KeepsFortySignificantBitsWithHalvesAwayFromZero) {
    struct Case {
        int64_t totalCost, weightSum;
        double quality;
    };
    // 2 to the power 41 has 42 binary digits, so with 40 kept the neighbouring values lie 4 apart.
    // Adding 1 is below the half and falls back, while adding 2 is exactly the half and goes up by
    // 4. The negative case mirrors this.
    const Case cases[] = {
        {170, 29, 5.8620689655144815}, // the plain quotient is 5.862068965517241
        {1, 3, 0.3333333333334849},
        {10, 9, 1.1111111111113132},
        {-170, 29, -5.8620689655144815},
        {7, 1, 7},
        {0, 5, 0},
        {(int64_t{1} << 41) + 1, 1, 0x1p41},              // below the half: down
        {(int64_t{1} << 41) + 2, 1, 0x1p41 + 4},          // the half, to even would go down
        {-(int64_t{1} << 41) - 2, 1, -0x1p41 - 4},        // away from zero below it too
        {std::numeric_limits<int64_t>::max(), 1, 0x1p63}, // every bit set rounds up
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundQuality(c.totalCost, c.weightSum), c.quality)
            << c.totalCost << " / " << c.weightSum;
    // A weight sum of 0 has no quotient, so it is refused instead of giving infinity.
    EXPECT_THROW(RoundQuality(1, 0), RunFailure);
}

TEST(FormatQuality, ShowsAtMostFourRoundedDecimalsWithTheGivenSeparator) {
    struct Case {
        double quality;
        const char* separator;
        const char* text;
    };
    // 5/32 is exactly 0.15625, a true half at the fourth decimal, and goes away from zero to
    // 0,1563. Trailing zeros are dropped, and the separator with them, so 0.99996 becomes 1. What
    // rounds to zero loses its minus sign. Large values are written out in full, without an
    // exponent.
    const Case cases[] = {
        {10.0 / 9, ",", "1,1111"},
        {1.25, ",", "1,25"},
        {2, ",", "2"},
        {0, ",", "0"},
        {-0.0, ",", "0"},
        {-0.5, ",", "-0,5"},
        {5.0 / 32, ",", "0,1563"},
        {-5.0 / 32, ",", "-0,1563"},
        {0.99996, ",", "1"},
        {0.00004, ",", "0"},
        {-0.00004, ",", "0"},
        {1.5, ".", "1.5"},
        {123456.0001, ".", "123456.0001"},
        {0x1p80, ",", "1208925819614629174706176"},
        {0x1p220, ",", "1684996666696914987166688442938726917102321526408785780068975640576"},
        {-0x1p62, ",", "-4611686018427387904"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatQuality(c.quality, c.separator), c.text) << c.quality;
}

} // namespace
} // namespace tcoder
