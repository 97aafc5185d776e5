// A deliberately literal, slow reading of the encoding routines: the reference the engine is
// compared against. It works on the same store; only its candidate list is a plain vector,
// because a state with many coded neighbours can produce more than the store's 1024 slots.
// Quality rounding and formatting are shared with the engine.
#pragma once

#include "Math_1.h"

namespace tcoder::oracle {

void CalcCodeLen(Store& s);
void ResetWork(Store& s);
void OrderPairs(Store& s);
void MergeEdges(Store& s);
void OrderEdges(Store& s);
void SeedCodes(Store& s);
void AssignCodes(Store& s);
int64_t CodeCost(const Store& s, const std::string& code);
void RunEncoding(Store& s, ResultPresenter& presenter, const std::string& decimalSeparator);

} // namespace tcoder::oracle
