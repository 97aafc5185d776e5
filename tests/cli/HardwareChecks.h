// A coded machine against its KISS2 rows, and an exported Verilog module through Debian's
// hardware tools: iverilog simulates it against the rows, yosys synthesizes it, verilator
// lints it. Shared by the tests and by tcoder_verilog_sweep, which runs every LGSynth91
// machine in every coding.
#pragma once

#include "Kiss2.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tcoder::cli::test {

// Whether the point (0 and 1) lies in the cube (0, 1 and -).
bool Covers(const std::string& cube, const std::string& point);

// What the rows say in state p (a state number) on the inputs x: the next code is the one of
// a row's next state (the present code where no row gives one), an output is 1 where a row
// says 1, else 0.
struct RowStep {
    std::string next;
    std::string out;
};
RowStep StepByRows(const Kiss2Machine& m, const std::vector<std::string>& codes,
                   const std::string& x, int32_t p);

// The tools that this machine lacks among names, as "iverilog, vvp"; empty when it has them.
std::string MissingTools(const std::vector<std::string>& names);

// What a check found: nothing when the module passed.
struct Verdict {
    std::vector<std::string> problems;
    long checked = 0; // clock cycles simulated, or cells mapped
    bool passed() const { return problems.empty(); }
};

// The name of the module in a Verilog file of one module; empty when there is none.
std::string ModuleName(const std::string& file);

// How a module is simulated.
struct Simulation {
    std::size_t walk = 1000; // clock cycles of the random walk
    uint32_t seed = 1;
    // For a netlist mapped into a library's cells: iverilog's arguments that bring the cells'
    // models. Mapping may keep no register named q, so then only the walk runs and only the
    // outputs count.
    std::vector<std::string> cells;
};

// Simulates the module of file with iverilog against the rows: a random walk from the
// register's start, with a reset now and then, then each row in each state it is for and a
// few inputs in each code no state has, each entered by setting q. Every cycle checks every
// output before the clock edge and the state after it. The bench and the simulation go
// beside file.
Verdict SimulateAgainstRows(const Kiss2Machine& m, const std::vector<std::string>& codes,
                            const std::string& file, const Simulation& how);

// yosys reads file and runs command on its module (synth or synth_ice40, with -top), then
// stat. A problem is every warning, every cell that is not of the command's gate library
// ($_..._ cells, or SB_ cells for synth_ice40), a process or memory left, a failed run.
// With a netlist name, the mapped module is written there beside file.
Verdict Synthesize(const std::string& file, const std::string& command,
                   const std::string& netlist = "");

// iverilog's arguments for the simulation models of the iCE40's cells that come with yosys.
std::vector<std::string> Ice40Cells();

// verilator --lint-only -Wall, but for the rule that a file be named after its module.
Verdict Lint(const std::string& file);

} // namespace tcoder::cli::test
