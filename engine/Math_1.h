// The encoding routines. Each works on the shared store passed to it.
#pragma once

#include "ResultPresenter.h"
#include "Store.h"

#include <cstdint>
#include <exception>
#include <string>

namespace tcoder {

// The one failure that stops a run. It carries no data.
class RunFailure : public std::exception {
public:
    const char* what() const noexcept override { return "encoding run failed"; }
};

// CodeLen underscores: the code of a state not coded yet.
std::string BlankCode(int32_t codeLen);

void CalcCodeLen(Store& s);
void ResetWork(Store& s);

void OrderPairs(Store& s);
void MergeEdges(Store& s);
void OrderEdges(Store& s); // throws RunFailure when the graph is not connected

void SeedCodes(Store& s);
void AssignCodes(Store& s);
int64_t CodeCost(const Store& s, const std::string& code);

// totalCost / weightSum rounded to a 40-bit mantissa (half away from zero); throws RunFailure
// for a zero weightSum.
double RoundQuality(int64_t totalCost, int64_t weightSum);

// quality rounded to a 40-bit mantissa, then "0.####" with the given decimal separator.
std::string FormatQuality(double quality, const std::string& decimalSeparator);

// The whole run: checks the table, codes the states, hands the result to the presenter
// and leaves the store cleared (also when it throws RunFailure).
void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator);

} // namespace tcoder
