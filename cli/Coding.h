// Coding one FILE: the windowed program's run on it, and the codes a command works with
// (the greedy ones, filled or not, binary ones and the search's best), chosen in one place
// for encode --compare, export and draw alike.
#pragma once

#include "CodeSearch.h"
#include "Environment.h"
#include "Kiss2.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace tcoder::cli {

enum class CodeSet { Greedy, Binary, Best };

const char* CodeSetName(CodeSet set);

// What to work out besides the greedy and the binary codes.
struct CodeChoice {
    bool fill = false;                  // give the states the run left uncoded a code first
    std::optional<SearchLimits> search; // none: no search
};

struct ChosenCodes {
    std::vector<WeightedEdge> edges;
    Assignment greedy;                 // the run's codes, with the filled ones
    bool greedyFilled = false;         // the fill gave some state a code
    std::optional<int64_t> greedyCost; // none while a state is uncoded
    std::vector<uint32_t> binary;      // state n gets n - 1
    int64_t binaryCost = 0;
    std::optional<SearchResult> best; // none when no search ran

    // The codes of that set; Best only when a search ran.
    Assignment of(CodeSet set) const;
};

// A run that completed: what it ran on, and the codes and figures the result window shows.
struct Run {
    std::string file;
    int32_t codeLen = 0;
    int32_t states = 0;
    std::vector<std::string> names;      // KISS2 state names; empty for a table file
    std::optional<Kiss2Machine> machine; // a KISS2 input as read
    std::vector<TTransition> rows;       // the table as read
    std::vector<std::string> codes;      // as the run wrote them, an uncoded state's blank
    int64_t totalCost = 0;
    int64_t weightSum = 0;
    double quality = 0;
    std::string qualityText;
    bool uncoded = false; // the run told of a state it could not code
};

// A FILE that could not be read, or is no table or machine the run takes.
struct Unreadable {
    std::string message; // the first one told about it
};

// A run that stopped with the run failure.
struct RunFailed {};

using Encoding = std::variant<Run, Unreadable, RunFailed>;

// "3 (idle)" for the third state of a machine, "3" for a table's.
std::string StateLabel(std::size_t index, const std::vector<std::string>& names);

// FILE coded exactly as the windowed program codes it right after start. What stops the run
// is reported on err under the file's name; the notice of an uncoded state is the caller's.
// keepTable: a KISS2 machine's every row in machine->table, for writing the machine out;
// without it the memory a long file takes stays bounded by the machine.
Encoding EncodeOne(const std::string& file, const Environment& env, std::ostream& err,
                   bool keepTable = false);

// The codes of a completed run. Nothing for a machine beyond the search's code lengths, which
// a completed run never is: it has 1 to 32 states and their code length.
std::optional<ChosenCodes> ChooseCodes(const Run& run, const CodeChoice& choice);

// What export and draw work on: FILE coded as encode codes it and the codes of the set.
struct CodedFile {
    Run run;
    ChosenCodes chosen;
    Assignment codes;
};

// Nothing (reported on err) when the run or the search cannot give the codes. Says on err in
// one line which states the greedy run left uncoded when --fill filled them, or which states
// the codes of the set leave uncoded.
std::optional<CodedFile> CodeFile(const std::string& file, CodeSet set, const CodeChoice& choice,
                                  const Environment& env, std::ostream& err,
                                  bool keepTable = false);

} // namespace tcoder::cli
