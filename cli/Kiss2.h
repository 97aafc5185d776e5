// Reading finite-state machines written in KISS2 as transition tables.
#pragma once

#include "Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tcoder::cli {

inline constexpr int32_t MaxMachineStates = 32;

// Line numbers count in 64 bits: a file may have more lines than an int holds.
struct Kiss2Note {
    int64_t line = 0;
    std::string text;
};

// A transition row: its cubes as written, its states by number.
struct Kiss2Row {
    int64_t line = 0;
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
    // Every transition row in file order, those skipped above included (when kept, see
    // Kiss2Reading).
    std::vector<Kiss2Row> table;
    // Things the reader let pass but the user should hear about (skipped rows and the like),
    // unless they went to Kiss2Reading::note.
    std::vector<Kiss2Note> notes;
};

// A machine that cannot be read as KISS2 or cannot be coded: line is where it showed.
class Kiss2Error : public std::runtime_error {
public:
    Kiss2Error(int64_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int64_t line() const { return line_; }

private:
    int64_t line_;
};

// The most of a machine's table that is kept for writing the machine out.
inline constexpr std::size_t MaxKeptRows = 100000;
inline constexpr std::size_t MaxKeptCubeBytes = 16 << 20; // inputs and outputs together

// What the reader keeps of the file besides the machine itself.
struct Kiss2Reading {
    // Kiss2Machine::table, for writing the machine out: at most MaxKeptRows rows and
    // MaxKeptCubeBytes of cubes, more is an error at the line that goes beyond. Without it the
    // reader's memory is bounded by the machine (32 states, 1000 transitions), however long
    // the file is.
    bool keepTable = true;
    // Where each note goes as soon as it is found; unset: into Kiss2Machine::notes.
    std::function<void(const Kiss2Note&)> note;
};

// Throws Kiss2Error; a stream that fails while reading is reported as line 0. Reads a line
// at a time, so memory stays bounded whatever the input: a line longer than 64 KiB, more
// than 16 fields on a line, a field with a control character or one that is not UTF-8 is
// an error at its line. CR counts as white space; a UTF-8 byte-order mark is skipped.
Kiss2Machine ParseKiss2(std::istream& in, const Kiss2Reading& reading = {});

// Writes notes to err as "FILE:LINE: note: TEXT" lines, gathered and handed on a buffer at a
// time: standard error writes each piece it is given at once, and millions of notes would
// otherwise take a write call for each piece. Call flush before anything else goes to err.
class Kiss2NoteWriter {
public:
    Kiss2NoteWriter(std::ostream& err, std::string file) : err_(err), file_(std::move(file)) {}
    ~Kiss2NoteWriter() { flush(); }
    Kiss2NoteWriter(const Kiss2NoteWriter&) = delete;
    Kiss2NoteWriter& operator=(const Kiss2NoteWriter&) = delete;

    void operator()(const Kiss2Note& note);
    void flush();

private:
    std::ostream& err_;
    std::string file_;
    std::string buffer_;
};

} // namespace tcoder::cli
