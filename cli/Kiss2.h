// Reading finite-state machines written in KISS2 as transition tables.
#pragma once

#include "Store.h"

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tcoder::cli {

inline constexpr int32_t MaxMachineStates = 32;

struct Kiss2Note {
    int line = 0;
    std::string text;
};

// A transition row: its cubes as written, its states by number.
struct Kiss2Row {
    int line = 0;
    std::string input;   // empty when .i is 0
    int32_t present = 0; // state number; 0 for "*" or "ANY": every state
    int32_t next = 0;    // state number; 0 for "*" or "ANY": unspecified
    std::string output;  // empty when .o is 0
};

struct Kiss2Machine {
    // names[n - 1] is the name of state n: the reset state first, then the rest in order of
    // first appearance (present state before next state, row by row).
    std::vector<std::string> names;
    // One directed row per distinct (present, next) pair in order of first appearance; the
    // weight is the number of KISS2 rows for the pair. Self-loops are kept.
    std::vector<TTransition> rows;
    int32_t inputs = 0;
    int32_t outputs = 0;
    bool hasReset = false; // a .r line named state 1
    // Every transition row in file order, those skipped above included.
    std::vector<Kiss2Row> table;
    // Things the reader let pass but the user should hear about (skipped rows and the like).
    std::vector<Kiss2Note> notes;
};

// A machine that cannot be read as KISS2 or cannot be coded: line is where it showed.
class Kiss2Error : public std::runtime_error {
public:
    Kiss2Error(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Throws Kiss2Error; a stream that fails while reading is reported as line 0. Reads a line
// at a time, so memory stays bounded whatever the input: a line longer than 64 KiB, more
// than 16 fields on a line, a field with a control character or one that is not UTF-8 is
// an error at its line. CR counts as white space; a UTF-8 byte-order mark is skipped.
Kiss2Machine ParseKiss2(std::istream& in);

} // namespace tcoder::cli
