/*
 * Hands a run's results to the result window as UTF-8 text turned into QStrings; filling that
 * window and opening it are separate calls.
 */
#include "Presenter.h"

#include "Out_U.h"
#include "err.h"

void WindowPresenter::ShowCodes(const std::vector<std::string>& lines,
                                const std::string& qualityText) {
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        shown << QString::fromStdString(line);
    out_.showCodes(shown, QString::fromStdString(qualityText));
}

void WindowPresenter::ReportUncoded() {
    // exec() returns only once the window is closed, so the caller waits here.
    error_.exec();
}

void WindowPresenter::ShowResults() {
    out_.exec();
}
