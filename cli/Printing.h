// What the tool prints on standard output: encode's results as text or JSON, and import's
// state names.
#pragma once

#include "Coding.h"

#include <ostream>
#include <string>
#include <vector>

namespace tcoder::cli {

// The result file's lines, with a machine's state names and the comparison; under the file's
// name when withName.
void PrintText(const Outcome& o, bool withName, std::ostream& out);

// One JSON object on one line.
void PrintJson(const Outcome& o, bool withCompare, std::ostream& out);

// "number name", one line per state.
void PrintStateNames(const std::vector<std::string>& names, std::ostream& out);

} // namespace tcoder::cli
