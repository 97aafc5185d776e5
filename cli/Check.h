// A student's result against the program's own run of the table: which state's code is the
// first to differ, and at which step of the explanation the program chose its code.
#pragma once

#include "Explain.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tcoder::cli {

// What a student's result says: the codes by state number and the quality, as written.
struct StudentResult {
    std::map<int32_t, std::string> codes;
    std::optional<std::string> quality;
};

// What makes a result unreadable; line 0 for the whole file.
struct ResultError {
    std::size_t line = 0;
    std::string text;
};

// Reads the result file the program writes (Windows-1251, or the same lines in UTF-8, as
// encode prints them), or a plain list of codes, one per line or "N: code".
std::variant<StudentResult, ResultError> ReadStudentResult(const QByteArray& bytes);

// The result against the program's completed run.
struct Verdict {
    bool right = false;
    // The first state whose code differs, in the order the run codes the states: where the hand
    // work left the program's way.
    std::optional<int32_t> state;
    std::string given, expected; // its codes; given empty when the result has none for it
    std::string step;            // where explain shows the run choosing that code, said after it
    std::vector<int32_t> others; // the further states that differ
    bool qualityDiffers = false; // a quality given that is not the program's
    std::string givenQuality;
};

Verdict Compare(const Explanation& run, const StudentResult& result);

// The verdict in one line, without the name of the result.
std::string VerdictLine(const Explanation& run, const StudentResult& result, const Verdict& v);

} // namespace tcoder::cli
