// The command-line tool: batch encoding of tables and KISS2 machines, KISS2 import, the codes
// exported for other tools and the state graph drawn.
#pragma once

#include "Environment.h"

#include <ostream>
#include <string>
#include <vector>

namespace tcoder::cli {

enum ExitStatus : int {
    ExitCoded = 0,
    ExitFileOrRunFailure = 2,
    ExitUncoded = 3,
    ExitUsage = 64,
};

// args without the program name. Results go to out (UTF-8), messages to err.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Environment& env);

} // namespace tcoder::cli
