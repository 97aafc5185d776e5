// What the tool prints on standard output: encode's results as text or JSON, and import's
// state names.
#pragma once

#include "Coding.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tcoder::cli {

enum class Status { Coded, Uncoded, RunFailure, FileError };

// What encode tells of one FILE.
struct FileReport {
    std::string file;
    Encoding encoding;
    std::optional<std::string> writeFailure; // why the result file could not be written
    std::optional<ChosenCodes> comparison;   // --compare, for a run the search takes

    Status status() const;
    // The first message about the file, or the notice of its uncoded states.
    std::optional<std::string> message() const;
};

// The result file's lines, with a machine's state names and the comparison; under the file's
// name when withName.
void PrintText(const FileReport& r, bool withName, std::ostream& out);

// One JSON object on one line.
void PrintJson(const FileReport& r, bool withCompare, std::ostream& out);

// The states as the JSON of encode and explain gives them: number, name, code, coded.
nlohmann::ordered_json StatesJson(const std::vector<std::string>& codes,
                                  const std::vector<std::string>& names);

// "number name", one line per state.
void PrintStateNames(const std::vector<std::string>& names, std::ostream& out);

} // namespace tcoder::cli
