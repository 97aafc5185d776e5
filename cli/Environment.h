// What the tool takes from the system it runs on, for the commands and the coding alike.
#pragma once

#include <string>

namespace tcoder::cli {

struct Environment {
    // The user's decimal separator, as the windows show the quality.
    std::string decimalSeparator = ",";
    // Makes the out stream pass bytes on unchanged from then on, for a file written to
    // standard output; none where it always does.
    void (*binaryOutput)() = nullptr;
};

} // namespace tcoder::cli
