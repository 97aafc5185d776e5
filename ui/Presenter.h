// The encoding run's results shown in the result window, with the encoding-error window
// before it when a state stayed uncoded.
#pragma once

#include "ResultPresenter.h"

class TError_form;
class TOut_form;

class WindowPresenter : public tcoder::ResultPresenter {
public:
    WindowPresenter(TOut_form& out, TError_form& error) : out_(out), error_(error) {}

    void ShowCodes(const std::vector<std::string>& lines, const std::string& qualityText) override;
    void ReportUncoded() override;
    void ShowResults() override;

private:
    TOut_form& out_;
    TError_form& error_;
};
