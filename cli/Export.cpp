/*
 * Writes a KISS2 machine and the codes of its states as text: a plain listing, KISS2 with the
 * codes added, a PLA of the excitation logic, BLIF and Verilog. State numbers count from 1, with 0
 * for "*", so state s has its name and code at index s - 1, and the codes must all be as long as
 * the first. The PLA and BLIF writers first expand the rows into one cube per present state, while
 * the Verilog writer walks the rows itself inside a case on the state. BLIF and Verilog both test
 * whether the rows with a next state cover every input and code, and add logic that holds the
 * state when they may not. The writers build and return strings and share no changing state.
 */
#include "Export.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <sstream>

namespace tcoder::cli {

namespace {

std::string Names(char prefix, std::size_t count) {
    std::string s;
    // The parentheses make prefix join the string first; without them ' ' + prefix would add two
    // characters as integers.
    for (std::size_t k = 1; k <= count; ++k)
        s += ' ' + (prefix + std::to_string(k));
    return s;
}

// One cube of the excitation logic: a row of the machine taken from one present state.
struct Product {
    std::string input;   // the row's input cube
    std::string present; // the present state's code
    bool known = false;  // the row gives the next state
    std::string excite;  // per code bit: 0, 1 or - when the row has no next state
    std::string output;  // the row's output cube
};

// Expands the table in row order and, within a row, by state number. A row whose present state is
// "*" gives one product per state, so with 3 states it becomes 3 products. A state without an
// entry in codes makes at() throw.
std::vector<Product> Products(const Kiss2Machine& m, const std::vector<std::string>& codes,
                              FlipFlop ff) {
    std::vector<Product> products;
    // The first code sets the width for all; the bits of the present code are then read without a
    // bounds check, so a shorter code would be read past its end.
    const std::size_t bits = codes.empty() ? 0 : codes[0].size();
    for (const Kiss2Row& row : m.table) {
        const int32_t first = row.present == 0 ? 1 : row.present;
        const int32_t last = row.present == 0 ? static_cast<int32_t>(m.names.size()) : row.present;
        for (int32_t s = first; s <= last; ++s) {
            // excite starts as all dashes and stays so when row.next is 0, which leaves the next
            // state open.
            Product p{row.input, codes.at(static_cast<std::size_t>(s - 1)), row.next != 0,
                      std::string(bits, '-'), row.output};
            if (p.known) {
                const std::string& next = codes.at(static_cast<std::size_t>(row.next - 1));
                for (std::size_t k = 0; k < bits; ++k) {
                    // Going from 01 to 11, the T inputs are 10, the bits that differ, and the D
                    // inputs are 11, the next code itself.
                    const char toggle = p.present[k] == next[k] ? '0' : '1';
                    p.excite.at(k) = ff == FlipFlop::D ? next[k] : toggle;
                }
            }
            products.push_back(std::move(p));
        }
    }
    return products;
}

char ExciteName(FlipFlop ff) {
    return ff == FlipFlop::T ? 't' : 'd';
}

// Whether the cubes cover every point: split on a variable both phases use, after dropping
// the cubes that a variable used in one phase only makes redundant. A cover that takes more
// than `work` cube visits to settle counts as not covering, which only costs a constant its
// short form.
bool CoversAll(std::vector<std::string> cubes, long& work) {
    // work is one budget shared by the whole recursion through the reference. Once it falls below
    // zero each further call returns false at once, so the search unwinds quickly. An empty list
    // covers nothing, and returning here also keeps cubes[0] below valid.
    work -= static_cast<long>(cubes.size());
    if (cubes.empty() || work < 0)
        return false;
    const std::size_t n = cubes[0].size();
    // For each column, how many cubes ask for a 0 there and how many for a 1. Both the choice of
    // the split and the redundancy test rest on these counts.
    std::vector<int> zeros(n), ones(n);
    double share = 0; // of the points, counting overlaps twice
    for (const std::string& c : cubes) {
        int dashes = 0;
        for (std::size_t k = 0; k < n; ++k) {
            dashes += c[k] == '-';
            zeros.at(k) += c[k] == '0';
            ones.at(k) += c[k] == '1';
        }
        if (static_cast<std::size_t>(dashes) == n)
            return true;
        // A cube with d dashes in n columns holds 2^(d-n) of the points: 1-0 has one dash in three
        // columns, so 0.25.
        share += std::ldexp(1.0, dashes - static_cast<int>(n));
    }
    // Overlaps only raise the sum, so a sum below 1 proves a gap, while 1 or more proves nothing
    // and the search goes on. The small margin keeps rounding from turning a full cover into a
    // gap.
    if (share < 1 - 1e-9)
        return false;
    // split == n means no column chosen yet. Of the columns used in both phases the one with the
    // most literals wins, the first on a tie, as it leaves fewer cubes to copy into both halves.
    std::size_t split = n;
    for (std::size_t k = 0; k < n; ++k)
        if (zeros[k] > 0 && ones[k] > 0 &&
            (split == n || zeros[k] + ones[k] > zeros[split] + ones[split]))
            split = k;
    // Here the point that takes the opposite value in each used column lies outside all the cubes,
    // because a cube of dashes has already returned true above.
    if (split == n) // every variable in one phase: only a cube of dashes covers all
        return false;
    // The cubes cover everything only if they do so both where the split variable is 0 and where
    // it is 1, so one failing half settles the answer.
    for (const char phase : {'0', '1'}) {
        std::vector<std::string> half;
        for (const std::string& c : cubes) {
            if (c[split] == '-' || c[split] == phase) {
                bool redundant = false;
                // A literal in a column of one phase cannot help fill the side where that column
                // has the other value, and what covers that side covers this one too. With 0-, 1-
                // and -1 the split is on the first column and -1 is dropped; each half is then a
                // single --, so the cover is full.
                for (std::size_t k = 0; k < n && !redundant; ++k)
                    redundant = c[k] != '-' && (zeros[k] == 0 || ones[k] == 0);
                if (!redundant) {
                    half.push_back(c);
                    // With the split column cleared it cannot be chosen again further down, so the
                    // recursion goes no deeper than the number of columns.
                    half.back()[split] = '-';
                }
            }
        }
        if (!CoversAll(std::move(half), work))
            return false;
    }
    return true;
}

bool CoversAll(const std::vector<std::string>& cubes) {
    // The budget is 4194304 cube visits for one question, counted afresh for each call from
    // outside the recursion.
    long work = 1L << 22;
    return CoversAll(cubes, work);
}

// A single-output .names table from the cubes where the output is 1, all else 0. A constant
// has no inputs, as readers such as abc refuse inputs without a cover.
void NamesTable(std::ostream& out, const std::string& inputs, const std::string& output,
                const std::vector<std::string>& cubes) {
    // In BLIF a .names without rows is constant 0, and one whose only row is 1 is constant 1.
    // Otherwise inputs is written straight after the keyword, so it must start with a space, as
    // Names gives it.
    if (cubes.empty()) {
        out << ".names " << output << '\n';
    } else if (CoversAll(cubes)) {
        out << ".names " << output << "\n1\n";
    } else {
        out << ".names" << inputs << ' ' << output << '\n';
        for (const std::string& c : cubes)
            out << c << " 1\n";
    }
}

// The cubes (inputs, then present state) of the products with a 1 at bit of part.
std::vector<std::string> OnSet(const std::vector<Product>& products,
                               const std::string Product::*part, std::size_t bit) {
    // The member pointer lets the same loop serve the excite and output columns. A dash is not a
    // 1, so an open value adds no cube and becomes 0 in the table made from this list.
    std::vector<std::string> cubes;
    for (const Product& p : products)
        if ((p.*part)[bit] == '1')
            cubes.push_back(p.input + p.present);
    return cubes;
}

// The words Verilog reserves, SystemVerilog's too: tools such as verilator read a .v file as
// SystemVerilog.
bool Reserved(const std::string& word) {
    // The set is built on the first call and kept, so later calls only look the word up.
    static const std::set<std::string> words = [] {
        std::istringstream in(
            "accept_on alias always always_comb always_ff always_latch and assert assign assume "
            "automatic before begin bind bins binsof bit break buf bufif0 bufif1 byte case casex "
            "casez cell chandle checker class clocking cmos config const constraint context "
            "continue cover covergroup coverpoint cross deassign default defparam design disable "
            "dist do edge else end endcase endchecker endclass endclocking endconfig endfunction "
            "endgenerate endgroup endinterface endmodule endpackage endprimitive endprogram "
            "endproperty endsequence endspecify endtable endtask enum event eventually expect "
            "export extends extern final first_match for force foreach forever fork forkjoin "
            "function generate genvar global highz0 highz1 if iff ifnone ignore_bins "
            "illegal_bins implements implies import incdir include initial inout input inside "
            "instance int integer interconnect interface intersect join join_any join_none large "
            "let liblist library local localparam logic longint macromodule matches medium "
            "modport module nand negedge nettype new nexttime nmos nor noshowcancelled not "
            "notif0 notif1 null or output package packed parameter pmos posedge primitive "
            "priority program property protected pull0 pull1 pulldown pullup pulsestyle_ondetect "
            "pulsestyle_onevent pure rand randc randcase randsequence rcmos real realtime ref "
            "reg reject_on release repeat restrict return rnmos rpmos rtran rtranif0 rtranif1 "
            "s_always s_eventually s_nexttime s_until s_until_with scalared sequence shortint "
            "shortreal showcancelled signed small soft solve specify specparam static string "
            "strong strong0 strong1 struct super supply0 supply1 sync_accept_on sync_reject_on "
            "table tagged task this throughout time timeprecision timeunit tran tranif0 tranif1 "
            "tri tri0 tri1 triand trior trireg type typedef union unique unique0 unsigned until "
            "until_with untyped use uwire var vectored virtual void wait wait_order wand weak "
            "weak0 weak1 while wildcard wire with within wor xnor xor");
        // The {} is the end-of-stream iterator, so the set takes each word up to the end of the
        // text.
        return std::set<std::string>(std::istream_iterator<std::string>(in), {});
    }();
    return words.count(word) > 0;
}

// text in the characters of a Verilog identifier: ASCII letters, digits and _ stay, anything
// else becomes _ (a character of several UTF-8 bytes one _).
std::string IdentifierCharacters(const std::string& text) {
    std::string id;
    for (const char ch : text) {
        // char may be signed, and a UTF-8 byte would then be negative and fail the comparison with
        // 0xc0 below. Bytes from 0x80 to 0xbf continue a character and are skipped: "я1", three
        // bytes, becomes _1.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            id += ch;
        else if (c < 0x80 || c >= 0xc0) // not a continuation byte
            id += '_';
    }
    return id;
}

// text as a Verilog identifier: one that would start with a digit, or be empty, starts with
// _, and a reserved word ends in _.
std::string Identifier(const std::string& text) {
    std::string id = IdentifierCharacters(text);
    // So "3bit" becomes _3bit and "case" becomes case_. The test for an empty string comes first
    // because id[0] would have no character to read.
    if (id.empty() || (id[0] >= '0' && id[0] <= '9'))
        id.insert(0, "_");
    if (Reserved(id))
        id += '_';
    return id;
}

// A binary literal of the bits, the first character the highest bit.
std::string Literal(const std::string& bits) {
    // "0101" gives 4'b0101. The bits must not be empty, as Verilog has no literal of width 0.
    return std::to_string(bits.size()) + "'b" + bits;
}

// The condition that x is in the cube; empty when every x is.
std::string InCube(const std::string& cube) {
    // An empty cube, from a machine without inputs, also ends here and counts as holding for every
    // x.
    if (cube.find_first_not_of('-') == std::string::npos)
        return "";
    if (cube.find('-') == std::string::npos)
        return "x == " + Literal(cube);
    // The mask keeps the columns the cube fixes: 1-0 gives (x & 3'b101) == 3'b100. The parentheses
    // are needed because == binds tighter than & in Verilog.
    std::string mask, value;
    for (const char c : cube) {
        mask += c == '-' ? '0' : '1';
        value += c == '-' ? '0' : c;
    }
    return "(x & " + Literal(mask) + ") == " + Literal(value);
}

} // namespace

std::string CodesListing(const std::vector<std::string>& names,
                         const std::vector<std::string>& codes) {
    // The loop follows codes, not names: a state beyond the end of names is listed with its number
    // in place of a name.
    std::ostringstream out;
    for (std::size_t i = 0; i < codes.size(); ++i)
        out << i + 1 << ' ' << (i < names.size() ? names[i] : std::to_string(i + 1)) << ' '
            << codes[i] << '\n';
    return out.str();
}

std::string Kiss2WithCodes(const Kiss2Machine& m, const std::vector<std::string>& codes) {
    std::ostringstream out;
    const auto state = [&m](int32_t s) {
        return s == 0 ? std::string("*") : m.names.at(static_cast<std::size_t>(s - 1));
    };
    out << ".i " << m.inputs << "\n.o " << m.outputs << "\n.p " << m.table.size() << "\n.s "
        << m.names.size() << '\n';
    // The reset state is the first name, which is state 1; the BLIF and Verilog writers start from
    // the same one.
    if (m.hasReset)
        out << ".r " << m.names.at(0) << '\n';
    for (std::size_t i = 0; i < codes.size(); ++i)
        out << ".code " << m.names.at(i) << ' ' << codes[i] << '\n';
    for (const Kiss2Row& row : m.table) {
        // A machine without inputs or outputs has empty cubes; skipping them avoids a stray space
        // and an empty field in the row.
        if (!row.input.empty())
            out << row.input << ' ';
        out << state(row.present) << ' ' << state(row.next);
        if (!row.output.empty())
            out << ' ' << row.output;
        out << '\n';
    }
    out << ".e\n";
    return out.str();
}

std::string ExcitationPla(const Kiss2Machine& m, const std::vector<std::string>& codes,
                          FlipFlop ff) {
    const std::size_t bits = codes.empty() ? 0 : codes[0].size();
    const std::vector<Product> products = Products(m, codes, ff);
    std::ostringstream out;
    out << "# excitation logic for " << (ff == FlipFlop::T ? 'T' : 'D') << " flip-flops\n";
    // The columns are the machine's inputs followed by the present code, and on the output side
    // the excitation bits followed by the machine's outputs. Each product below is written in that
    // order.
    out << ".i " << static_cast<std::size_t>(m.inputs) + bits << "\n.o "
        << bits + static_cast<std::size_t>(m.outputs) << '\n';
    out << ".ilb" << Names('x', static_cast<std::size_t>(m.inputs)) << Names('q', bits) << '\n';
    out << ".ob" << Names(ExciteName(ff), bits) << Names('y', static_cast<std::size_t>(m.outputs))
        << '\n';
    // Under type fr a 1 puts the cube in the on-set and a 0 in the off-set, so dashes and points
    // no row covers stay free for a minimizer. The count is of products, which exceeds the number
    // of rows when a "*" row was expanded for several states.
    out << ".type fr\n.p " << products.size() << '\n';
    for (const Product& p : products)
        out << p.input << p.present << ' ' << p.excite << p.output << '\n';
    out << ".e\n";
    return out.str();
}

std::string MachineBlif(const Kiss2Machine& m, const std::vector<std::string>& codes, FlipFlop ff,
                        const std::string& model) {
    // Without codes the width is 0, and then no latch is written and codes.at(0) below is not
    // reached.
    const std::size_t bits = codes.empty() ? 0 : codes[0].size();
    const auto inputs = static_cast<std::size_t>(m.inputs);
    const auto outputs = static_cast<std::size_t>(m.outputs);
    const std::vector<Product> products = Products(m, codes, ff);
    const std::string sources = Names('x', inputs) + Names('q', bits);
    const char e = ExciteName(ff);
    std::ostringstream out;
    out << ".model " << model << '\n';
    if (inputs > 0)
        out << ".inputs" << Names('x', inputs) << '\n';
    if (outputs > 0)
        out << ".outputs" << Names('y', outputs) << '\n';
    // Where no row gives the next state, the state holds: t = 0 does that, d must be replaced
    // by q. So every coding of the machine behaves alike with either flip-flop.
    std::vector<std::string> known;
    for (const Product& p : products)
        if (p.known)
            known.push_back(p.input + p.present);
    // A code that no state has lies in no cube, so three states in 2-bit codes make holds true
    // even if their rows are complete. When CoversAll gives up on its budget the answer is also
    // true, which costs extra logic but leaves the behaviour the same.
    const bool holds = ff == FlipFlop::D && !CoversAll(known);
    // The latch input: t or d turned into the next code where needed, else d itself.
    const char latchInput = ff == FlipFlop::T || holds ? 'n' : 'd';
    // The last field is the latch's initial value, taken from the code of state 1, so the circuit
    // starts in the reset state. q1 is the first character of a code.
    for (std::size_t k = 1; k <= bits; ++k)
        out << ".latch " << latchInput << k << " q" << k << ' ' << codes.at(0)[k - 1] << '\n';
    if (holds) {
        out << "# known: a row gives the next state; elsewhere the state holds\n";
        NamesTable(out, sources, "known", known);
    }
    for (std::size_t k = 1; k <= bits; ++k) {
        const std::string name = e + std::to_string(k);
        NamesTable(out, sources, name, OnSet(products, &Product::excite, k - 1));
        const std::string gate = " q" + std::to_string(k) + " n" + std::to_string(k) + '\n';
        // For T the next bit is t xor q, hence the rows 10 and 01. For D with holding the inputs
        // are known, d and q: the bit is 1 where d is, or where known is 0 and q is 1. The row -1-
        // need not test known, because d has cubes only from products that give a next state.
        if (ff == FlipFlop::T)
            out << ".names " << name << gate << "10 1\n01 1\n";
        else if (holds)
            out << ".names known " << name << gate << "-1- 1\n0-1 1\n";
    }
    for (std::size_t j = 1; j <= outputs; ++j)
        NamesTable(out, sources, 'y' + std::to_string(j), OnSet(products, &Product::output, j - 1));
    out << ".end\n";
    return out.str();
}

std::string MachineVerilog(const Kiss2Machine& m, const std::vector<std::string>& codes,
                           FlipFlop ff, const std::string& name) {
    // Unlike the other writers this one needs at least one code; an empty list makes at(0) throw.
    const std::size_t bits = codes.at(0).size();
    const auto inputs = static_cast<std::size_t>(m.inputs);
    const auto outputs = static_cast<std::size_t>(m.outputs);
    const bool t = ff == FlipFlop::T;
    const std::string zeros = Literal(std::string(bits, '0'));
    // Each state's parameter: S_ and its name, so that no name is a reserved word, and its
    // number where two names would become one.
    std::vector<std::string> states;
    std::set<std::string> taken;
    // Names a-b and a_b of states 1 and 2 both reduce to S_a_b, so the second becomes S_a_b_2. The
    // loop repeats because the longer name may be taken as well. The prefix also keeps these names
    // apart from clk, rst, x, y, q, t, d and known.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::string id = "S_" + IdentifierCharacters(m.names.at(i));
        while (!taken.insert(id).second)
            id += '_' + std::to_string(i + 1);
        states.push_back(id);
    }
    const auto state = [&m](int32_t s) {
        return s == 0 ? std::string("*") : m.names.at(static_cast<std::size_t>(s - 1));
    };
    // Where no row gives the next state the D flip-flops must hold it, as t = 0 does.
    std::vector<std::string> known;
    // Builds the same cubes as the BLIF writer's known list, input first and then the code, with a
    // "*" row repeated for each state.
    for (const Kiss2Row& row : m.table)
        if (row.next != 0)
            for (std::size_t s = 0; s < codes.size(); ++s)
                if (row.present == 0 || static_cast<std::size_t>(row.present) == s + 1)
                    known.push_back(row.input + codes[s]);
    const bool holds = !t && !CoversAll(known);

    // The name also goes into a // comment, where a line break would end the comment and leave the
    // rest as code.
    const std::string module = Identifier(name); // a file's name may hold a line break
    std::ostringstream out;
    out << "// " << module << ": " << codes.size() << (codes.size() == 1 ? " state" : " states")
        << " in " << bits << "-bit codes on " << (t ? 'T' : 'D')
        << " flip-flops, written by tcoder-cli.\n"
        << "// y follows x and the state q; each rising edge of clk takes q to the next state,\n"
        << "// or with rst to the reset state. Where no row gives the next state q holds, an\n"
        << "// output no row sets is 0, and rows that overlap add up (or).\n";
    out << "module " << module << " (\n    input clk,\n";
    // Verilog allows no comma after the last port, so rst gets one only when x or y follows, and x
    // only when y does.
    out << "    input rst" << (inputs + outputs > 0 ? "," : "")
        << " // synchronous, active high: to the reset state\n";
    // The highest index goes to the first column because Literal writes a cube's first character
    // as the highest bit; the masks of InCube depend on this order.
    if (inputs > 0)
        out << "    input [" << inputs - 1 << ":0] x" << (outputs > 0 ? "," : "") << " // x["
            << inputs - 1 << "] is an input cube's first column\n";
    if (outputs > 0)
        out << "    output reg [" << outputs - 1 << ":0] y // y[" << outputs - 1
            << "] is an output cube's first column\n";
    out << ");\n    // The states' codes, q[" << bits - 1 << "] a code's first character.\n";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        out << "    localparam [" << bits - 1 << ":0] " << states[i] << " = " << Literal(codes[i])
            << "; // state " << i + 1 << ", " << m.names[i];
        out << (i == 0 ? ", the reset state\n" : "\n");
    }
    // The initial value puts a simulation in the reset state even before rst is used, like the
    // latch values in the BLIF.
    out << "\n    reg [" << bits - 1 << ":0] q = " << states[0] << ";\n";
    if (t) {
        out << "    reg [" << bits - 1
            << ":0] t; // the T flip-flops' inputs: the bits that toggle\n";
    } else {
        out << "    reg [" << bits - 1 << ":0] d; // the D flip-flops' inputs: the next code\n";
        if (holds)
            out << "    reg known; // a row gives the next state\n";
    }
    // The block first gives each signal it drives a default, so that no path leaves one unassigned
    // and a latch is inferred. The steps of the rows then only add ones to these zeros.
    out << "\n    always @* begin\n";
    out << "        " << (t ? 't' : 'd') << " = " << zeros << ";\n";
    if (holds)
        out << "        known = 1'b0;\n";
    if (outputs > 0)
        out << "        y = " << Literal(std::string(outputs, '0')) << ";\n";
    out << "        case (q)\n";
    for (std::size_t s = 0; s < codes.size(); ++s) {
        // The branch is collected first, so that a state no row mentions gets no case item and
        // falls to the default.
        std::ostringstream branch;
        for (const Kiss2Row& row : m.table) {
            if (row.present != 0 && static_cast<std::size_t>(row.present) != s + 1)
                continue;
            std::vector<std::string> steps;
            if (row.next != 0) {
                const std::string& next = states[static_cast<std::size_t>(row.next - 1)];
                if (holds)
                    steps.push_back("known = 1'b1;");
                // Overlapping rows are or-ed, which matches the sum of cubes in the BLIF. With T
                // flip-flops a row that keeps the code adds no step, since its xor would be zero.
                if (!t)
                    steps.push_back("d = d | " + next + ";");
                else if (codes[s] != codes[static_cast<std::size_t>(row.next - 1)])
                    steps.push_back("t = t | (" + states[s] + " ^ " + next + ");");
            }
            if (row.output.find('1') != std::string::npos) {
                std::string ones = row.output;
                // A dash is not a digit of a binary literal, and an open output counts as 0 here:
                // 1-0 becomes 3'b100. A row without a 1 adds nothing to y and gets no step.
                std::replace(ones.begin(), ones.end(), '-', '0');
                steps.push_back("y = y | " + Literal(ones) + ";");
            }
            // Puts the row back together in KISS2 form, to be the comment beside the code it
            // produced.
            std::string text = row.input.empty() ? "" : row.input + ' ';
            text += state(row.present) + ' ' + state(row.next);
            if (!row.output.empty())
                text += ' ' + row.output;
            const std::string condition = InCube(row.input);
            // This takes rows that leave the next state open, or keep the code on T flip-flops,
            // and set no output. They remain visible as a comment only.
            if (steps.empty()) {
                branch << "            // " << text << ": nothing changes\n";
            } else if (condition.empty()) {
                branch << "            // " << text << '\n';
                for (const std::string& step : steps)
                    branch << "            " << step << '\n';
            } else {
                branch << "            if (" << condition << ") begin // " << text << '\n';
                for (const std::string& step : steps)
                    branch << "                " << step << '\n';
                branch << "            end\n";
            }
        }
        if (!branch.str().empty())
            out << "        " << states[s] << ": begin\n" << branch.str() << "        end\n";
    }
    // On such a code the defaults stand, so T toggles nothing and D with known at 0 keeps q. D
    // without known has no such code, since its rows were found to cover them all.
    out << "        default: ; // a code no state has\n        endcase\n    end\n\n";
    out << "    always @(posedge clk)\n        if (rst)\n            q <= " << states[0] << ";\n";
    // Reset is tested first and so wins over the next state. In the known form there is no final
    // else, which is what makes q keep its value when no row applies.
    if (t)
        out << "        else\n            q <= q ^ t;\n";
    else if (holds)
        out << "        else if (known)\n            q <= d;\n";
    else
        out << "        else\n            q <= d;\n";
    out << "endmodule\n";
    return out.str();
}

} // namespace tcoder::cli
