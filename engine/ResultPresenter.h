// How an encoding run hands its result to whoever shows it.
#pragma once

#include <string>
#include <vector>

namespace tcoder {

class ResultPresenter {
public:
    virtual ~ResultPresenter() = default;
    // One code string per state, state 1 first; the quality already formatted.
    // Called while the store still holds the run's figures (TotalCost, WeightSum, Quality).
    virtual void ShowCodes(const std::vector<std::string>& lines,
                           const std::string& qualityText) = 0;
    // Some state stayed uncoded; returns when the user has closed the warning.
    virtual void ReportUncoded() = 0;
    // Called after the store has been cleared; returns when the user has closed the result.
    virtual void ShowResults() = 0;
};

} // namespace tcoder
