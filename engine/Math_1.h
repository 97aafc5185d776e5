// The encoding routines. Each works on the shared store passed to it.
#pragma once

#include "ResultPresenter.h"
#include "Store.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace tcoder {

// The one failure that stops a run. It carries no data.
class RunFailure : public std::exception {
public:
    const char* what() const noexcept override { return "encoding run failed"; }
};

// One edge's share of a code's cost: the bits in which the code differs from the coded state at
// the edge's other end, times the edge's weight squared.
struct CostTerm {
    int32_t neighbour = 0;
    int64_t weight = 0;
    int64_t bits = 0;
    int64_t cost = 0;
};

// A candidate code of the state being coded: the coded neighbour it was made from, the bits
// flipped to make it (1-based from the left; secondBit 0 when one bit was flipped), its cost and
// the terms of the cost.
struct CandidateCode {
    std::string code;
    int32_t neighbour = 0;
    int32_t bit = 0;
    int32_t secondBit = 0;
    int64_t cost = 0;
    std::vector<CostTerm> terms; // only when the run is observed
};

// One pass of the coding loop as the run decided it.
struct CodingStep {
    int32_t edgePos = 0; // the EdgeOrder slot at which the state was met
    int32_t state = 0;
    // Each candidate once, in the order offered; empty when no free code was near.
    std::vector<CandidateCode> candidates;
    std::size_t chosen = 0;      // into candidates; candidates.size() when BlankCode was taken
    std::string code;            // what the state got
    int64_t cost = 0;            // what TotalCost grew by
    std::vector<CostTerm> terms; // of that cost
};

// Sees a run's decisions as the run makes them, so that an explanation of a run is the run
// itself. Each call gets the store as the run has it at that point.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // MergeEdges has filled EdgeList and EdgeCount.
    virtual void EdgesMerged(const Store&) {}
    // EdgeOrder[slot] has been taken from EdgeList[listPos]. rival: the EdgeList position of an
    // edge just as heavy that could have taken the slot and lost by coming later; 0 when none.
    virtual void EdgePlaced(const Store&, int32_t /*slot*/, int32_t /*listPos*/,
                            int32_t /*rival*/) {}
    // SeedCodes has given the first codes.
    virtual void CodesSeeded(const Store&) {}
    // The state has its code (or BlankCode) and TotalCost the step's cost.
    virtual void StateCoded(const Store&, const CodingStep&) {}
};

// CodeLen underscores: the code of a state not coded yet.
std::string BlankCode(int32_t codeLen);

// The Hamming distance of two codes, the flip-flops that toggle between them: as the run's
// texts, the positions 1..codeLen at which they differ (past its end a text holds '\0', so a
// blank code differs from every bit); as numbers, the bits that differ.
int64_t CodeDistance(const std::string& x, const std::string& y, int32_t codeLen);
constexpr int CodeDistance(uint32_t x, uint32_t y) {
    return std::popcount(x ^ y);
}

// CodeLen from StateCount: the fewest bits, at least 1, that give 1..32 states a code each.
// Above 32 states CodeLen stays as it was, which callers rely on: a table file of more states
// keeps the code length shown before, and a fresh store's 0 makes the run refuse the table.
void CalcCodeLen(Store& s);
// The same thresholds for any count of states, 5 bits for every count above 16: the rule of
// the table editor, which takes no notice of the 32-state limit.
int32_t CodeLenFor(int32_t states);
void ResetWork(Store& s);

// Called on their own, the routines refuse a store they cannot work on: std::out_of_range for a
// count or a state number beyond the slots of the tables (every slot access is checked), and
// RunFailure where noted.
void OrderPairs(Store& s);
// Merged weights are exact in EdgeList; Table rows keep them saturated to 32 bits.
void MergeEdges(Store& s);
// Throws RunFailure when the graph is not connected.
void OrderEdges(Store& s);

void SeedCodes(Store& s); // throws RunFailure for EdgeCount or CodeLen below 1
// Leaves StateEdges, Neighbours and Candidates as the last state coded had them. Candidates
// holds each candidate code once (a repeat never wins over its first copy), at most the first
// MaxCandidates of them, and BlankCode in every other slot; CandidateCount counts every
// distinct candidate. Throws RunFailure for a CodeLen below 1 while edges remain, and for costs
// that would leave 64 bits.
void AssignCodes(Store& s);
int64_t CodeCost(const Store& s, const std::string& code); // RunFailure beyond 64 bits

// The quality's denominator adds the weights of EdgeOrder's first StateCount slots, of which
// those past EdgeCount hold no edge and count 0: the number of slots whose weights it adds.
int32_t WeightSumSlots(const Store& s);

// totalCost / weightSum rounded to a 40-bit mantissa (half away from zero); throws RunFailure
// for a zero weightSum.
double RoundQuality(int64_t totalCost, int64_t weightSum);

// quality rounded to a 40-bit mantissa, then "0.####" with the given decimal separator.
std::string FormatQuality(double quality, const std::string& decimalSeparator);

// The whole run: checks the table, codes the states, hands the result to the presenter
// and leaves the store cleared (also when it throws RunFailure, which is what any failure
// inside becomes, the presenter's included). ShowCodes sees the store as the coding left it:
// TotalCost, WeightSum and Quality, and the lists of the last state coded. An observer sees
// every decision on the way.
void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator);
void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator,
                 RunObserver& observer);

} // namespace tcoder
