// Coded machines for other tools: the codes as a list, a state-assigned KISS2 file, the
// excitation logic as a PLA, and the whole machine as BLIF and as a clocked Verilog module.
//
// codes[s - 1] is the code of state s as text, its first character the highest bit; in the
// PLA and BLIF files that character is state bit q1, the next q2, and so on.
#pragma once

#include "Kiss2.h"

#include <string>
#include <vector>

namespace tcoder::cli {

enum class FlipFlop { T, D };

// "number name code", one line per state; without names the name is the number.
std::string CodesListing(const std::vector<std::string>& names,
                         const std::vector<std::string>& codes);

// The machine with one .code line per state after its header.
std::string Kiss2WithCodes(const Kiss2Machine& m, const std::vector<std::string>& codes);

// The excitation logic as a PLA of type fr: inputs x1.. then q1..; outputs the flip-flop
// inputs (t1.. or d1..) then y1... One product per row, a row of present state "*" once per
// state; what no row specifies, unused codes among it, is a don't-care.
std::string ExcitationPla(const Kiss2Machine& m, const std::vector<std::string>& codes,
                          FlipFlop ff);

// The machine as a BLIF model: one latch per code bit starting at state 1's code, the
// excitation logic and the outputs as .names tables, and for T flip-flops the toggle, latch
// input = q xor t. Where no row gives the next state the state holds, whatever the codes and
// the flip-flops; an output no row sets is 0; a constant is a .names without inputs.
std::string MachineBlif(const Kiss2Machine& m, const std::vector<std::string>& codes, FlipFlop ff,
                        const std::string& model);

// The machine as a synthesizable Verilog-2005 module named after name (made an identifier):
// ports clk, rst (synchronous, active high: to state 1, the reset state), x[NI-1:0] and
// y[NO-1:0], x[NI-1] and y[NO-1] a cube's first column, and the state register q[L-1:0],
// q[L-1] a code's first character, starting at state 1's code. It is the BLIF model's
// machine: rows that overlap add up, where no row gives the next state the state holds, and
// an output no row sets is 0; T flip-flops toggle by t (q <= q ^ t), D ones load the next code.
std::string MachineVerilog(const Kiss2Machine& m, const std::vector<std::string>& codes,
                           FlipFlop ff, const std::string& name);

} // namespace tcoder::cli
