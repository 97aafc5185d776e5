/*
 * Runs external hardware tools as child processes and turns their printed text into a Verdict. For
 * a simulation, the expected outputs and next states are computed here from the KISS2 rows and
 * written into a generated bench as literals, so the simulator only has to compare. The bench ends
 * by printing its own totals, and those are checked against the number of cycles planned. Tools
 * run in the folder of the file under check, which is why scripts and arguments use bare file
 * names. A tool that fails ends its check at once, while other findings pile up as problems.
 */
#include "HardwareChecks.h"
#include "ToolFiles.h"

#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>

namespace tcoder::cli::test {

namespace {

struct ToolRun {
    std::string failure; // the tool did not run, or ended with a failure
    std::string text;    // its standard output and error
};

// Blocks until the tool ends, with no time limit. An empty failure means that it ran and returned
// status 0; warnings may still be in text.
ToolRun RunHardwareTool(const std::string& name, const QStringList& args,
                        const std::string& folder) {
    const QString program = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (program.isEmpty())
        return {name + " is not installed", ""};
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(folder));
    // Merging the channels lets the one readAll below return errors and warnings along with normal
    // output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return {name + " did not run: " + p.errorString().toStdString(), ""};
    ToolRun r{"", p.readAll().toStdString()};
    // The text is kept beside the failure, since Failed quotes its end.
    if (p.exitCode() != 0)
        r.failure = name + " ended with status " + std::to_string(p.exitCode());
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A failed run's verdict: what it says, then its last lines.
Verdict Failed(const ToolRun& r) {
    Verdict v{{r.failure}};
    const std::vector<std::string> lines = Lines(r.text);
    // Starts at most ten lines from the end: 25 lines start at index 15, 4 lines at 0. The test
    // comes before the subtraction because the sizes are unsigned and would wrap.
    for (std::size_t i = lines.size() > 10 ? lines.size() - 10 : 0; i < lines.size(); ++i)
        v.problems.push_back(lines[i]);
    return v;
}

// A file's name as the tests give it, and back: UTF-8 on every system.
std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
std::string NameOf(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// A Verilog binary constant whose width is the string's length: 0101 becomes 4'b0101. The string
// must not be empty.
std::string Literal(const std::string& bits) {
    return std::to_string(bits.size()) + "'b" + bits;
}

// A file that cannot be opened reads as empty text, so ModuleName then finds no module.
std::string Text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The point must be at least as long as the cube. The cube 1-0 covers 110 but not 111, and an
// empty cube covers everything.
bool Covers(const std::string& cube, const std::string& point) {
    for (std::size_t k = 0; k < cube.size(); ++k)
        if (cube[k] != '-' && cube[k] != point[k])
            return false;
    return true;
}

// State numbers start at 1, so state p has the code codes[p - 1]. A row whose present state is 0
// applies in every state.
RowStep StepByRows(const Kiss2Machine& m, const std::vector<std::string>& codes,
                   const std::string& x, int32_t p) {
    RowStep r{codes[static_cast<std::size_t>(p - 1)],
              std::string(static_cast<std::size_t>(m.outputs), '0')};
    for (const Kiss2Row& row : m.table) {
        if ((row.present != 0 && row.present != p) || !Covers(row.input, x))
            continue;
        // A next state of 0 leaves the code as it is. Where several matching rows name one, the
        // last in the table wins.
        if (row.next != 0)
            r.next = codes[static_cast<std::size_t>(row.next - 1)];
        // Outputs gather over all matching rows: a 1 from one row stays, whatever the others say.
        for (std::size_t j = 0; j < r.out.size(); ++j)
            if (row.output[j] == '1')
                r.out[j] = '1';
    }
    return r;
}

std::string MissingTools(const std::vector<std::string>& names) {
    std::string missing;
    for (const std::string& name : names)
        if (QStandardPaths::findExecutable(QString::fromStdString(name)).isEmpty())
            missing += (missing.empty() ? "" : ", ") + name;
    return missing;
}

std::string ModuleName(const std::string& file) {
    std::istringstream in(Text(PathOf(file)));
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("module ")) {
            // The name starts after the 7 characters of "module " and ends at a space, parenthesis
            // or semicolon. In "module fsm(" the end is 10, which gives 3 characters; with no such
            // mark the rest of the line is taken.
            const std::size_t end = line.find_first_of(" (;", 7);
            return line.substr(7, end == std::string::npos ? end : end - 7);
        }
    }
    return "";
}

// Needs one code per state, all distinct and of equal length, with the start state first. The
// stages are planning the cycles, writing the bench, compiling it, running it and reading its
// summary.
Verdict SimulateAgainstRows(const Kiss2Machine& m, const std::vector<std::string>& codes,
                            const std::string& file, const Simulation& how) {
    const std::string module = ModuleName(file);
    if (module.empty())
        return {{file + ": no module"}};
    const std::filesystem::path path = PathOf(file);
    const std::string folder = NameOf(path.parent_path());
    const std::string stem = NameOf(path.stem());
    const auto inputs = static_cast<std::size_t>(m.inputs);
    const auto outputs = static_cast<std::size_t>(m.outputs);
    const std::size_t bits = codes.at(0).size();
    // A module without inputs or outputs has no such port; the bench keeps one bit of each.
    const std::string noInput(std::max<std::size_t>(inputs, 1) - inputs, '0');
    const std::string noOutput(std::max<std::size_t>(outputs, 1) - outputs, '0');
    // Leads from a code back to its state number, to follow the walk and to tell which codes no
    // state has.
    std::map<std::string, int32_t> stateOf;
    for (std::size_t s = 0; s < codes.size(); ++s)
        stateOf[codes[s]] = static_cast<int32_t>(s + 1);

    const bool netlist = !how.cells.empty();
    // One seed gives the same cycles everywhere: the generator's sequence is fixed by the C++
    // standard, and it is reduced with % instead of a library distribution.
    std::mt19937 rng(how.seed);
    // Replaces each - by a random bit and leaves fixed bits alone, so the result is a point inside
    // the cube.
    const auto fill = [&rng](std::string cube) {
        for (char& c : cube)
            if (c == '-')
                c = static_cast<char>('0' + rng() % 2);
        return cube;
    };
    // The steps are collected apart from the bench text, because they belong in its initial block,
    // after the task they call.
    std::ostringstream cycles;
    long planned = 0;
    // Here y is what the outputs must be before the clock edge and q what the state must be after
    // it.
    const auto cycle = [&](bool reset, const std::string& x, const std::string& y,
                           const std::string& q) {
        cycles << "        step(1'b" << reset << ", " << Literal(x + noInput) << ", "
               << Literal(y + noOutput) << ", " << Literal(q) << ");\n";
        ++planned;
    };
    // The walk: mostly inputs of a row of the present state, now and then any inputs.
    std::vector<std::vector<const Kiss2Row*>> rowsOf(codes.size() + 1);
    // Rows for any state are listed under every state. Index 0 stays empty so that state numbers
    // index directly.
    for (const Kiss2Row& row : m.table)
        for (std::size_t s = 1; s <= codes.size(); ++s)
            if (row.present == 0 || static_cast<std::size_t>(row.present) == s)
                rowsOf[s].push_back(&row);
    int32_t p = 1;
    for (std::size_t i = 0; i < how.walk; ++i) {
        const auto& rows = rowsOf[static_cast<std::size_t>(p)];
        // About one time in four, or when the state has no rows, all inputs are random. This also
        // reaches inputs that no row covers.
        const std::string x = rows.empty() || rng() % 4 == 0
                                  ? fill(std::string(inputs, '-'))
                                  : fill(rows[rng() % rows.size()]->input);
        const bool reset = rng() % 32 == 0;
        const RowStep r = StepByRows(m, codes, x, p);
        // A reset changes only the expected next state. The outputs still follow the present state
        // and inputs, as they are compared before the edge.
        const std::string& next = reset ? codes[0] : r.next;
        cycle(reset, x, r.out, next);
        p = stateOf.at(next);
    }
    // Every row where it applies, and the codes no state has: there the state holds and every
    // output is 0.
    for (std::size_t s = 1; s <= codes.size() && !netlist; ++s) {
        for (const Kiss2Row* row : rowsOf[s]) {
            const std::string x = fill(row->input);
            // The expectation comes from all the rows, not just this one, since another row may
            // cover the same point and add outputs or replace the next state.
            const RowStep r = StepByRows(m, codes, x, static_cast<int32_t>(s));
            // Set before the step, whose first delay lets the outputs settle on the new state.
            cycles << "        dut.q = " << Literal(codes[s - 1]) << ";\n";
            cycle(false, x, r.out, r.next);
        }
    }
    // Tries every code of this width, 16 for 4 bits, so the work doubles with each bit. The shift
    // needs fewer than 32 bits.
    for (uint32_t c = 0; c < (1u << bits) && !netlist; ++c) {
        std::string code(bits, '0');
        // Writes c with its highest bit first, in the order of a Verilog literal: c = 5 with 4
        // bits gives 0101.
        for (std::size_t k = 0; k < bits; ++k)
            code[k] = static_cast<char>('0' + ((c >> (bits - 1 - k)) & 1));
        if (stateOf.count(code))
            continue;
        // The code is set again in each round, so a wrong next state in one round cannot spoil the
        // following one.
        for (int round = 0; round < 4; ++round) {
            cycles << "        dut.q = " << Literal(code) << ";\n";
            cycle(false, fill(std::string(inputs, '-')), std::string(outputs, '0'), code);
        }
    }

    // Both widths are at least 1, which keeps the ranges [wi - 1:0] and [wo - 1:0] from wrapping
    // below zero.
    const std::size_t wi = inputs + noInput.size(), wo = outputs + noOutput.size();
    std::ostringstream bench;
    // The comparisons use !== so that an unknown or undriven bit counts as an error, where !=
    // would give an unknown result and skip the branch. Without outputs, y is tied to 0 to match
    // the padded expected bit. Messages stop after 20 errors, but the counting goes on.
    bench << "module tcoder_bench;\n"
          << "    reg clk = 1'b0, rst = 1'b0;\n"
          << "    reg [" << wi - 1 << ":0] x = " << wi << "'b0;\n"
          << "    wire [" << wo - 1 << ":0] y" << (outputs == 0 ? " = 1'b0" : "") << ";\n"
          << "    integer steps = 0, errors = 0;\n"
          << "    " << module << " dut (.clk(clk), .rst(rst)" << (inputs > 0 ? ", .x(x)" : "")
          << (outputs > 0 ? ", .y(y)" : "") << ");\n\n"
          << "    // One clock cycle: before the edge the outputs must be yv, after it the state "
             "qv.\n"
          << "    task step(input r, input [" << wi - 1 << ":0] xv, input [" << wo - 1
          << ":0] yv, input [" << bits - 1 << ":0] qv);\n"
          << "        begin\n"
          << "            rst = r;\n"
          << "            x = xv;\n"
          << "            #1;\n"
          << "            if (y !== yv) begin\n"
          << "                errors = errors + 1;\n"
          << "                if (errors <= 20)\n"
          << "                    $display(\"cycle %0d: x %b: y %b, not %b\", steps, x, y, yv);\n"
          << "            end\n"
          << "            clk = 1'b1;\n"
          << "            #1;\n"
          << "            clk = 1'b0;\n";
    // Goes into the task after the clock pulse, so it sees the state that the rising edge stored.
    if (!netlist)
        bench << "            if (dut.q !== qv) begin\n"
              << "                errors = errors + 1;\n"
              << "                if (errors <= 20)\n"
              << "                    $display(\"cycle %0d: x %b, rst %b: next state %b, not "
                 "%b\", steps, x, rst, dut.q, qv);\n"
              << "            end\n";
    bench << "            steps = steps + 1;\n"
          << "        end\n"
          << "    endtask\n\n"
          << "    initial begin\n"
          << "        #1;\n";
    // Runs before the first step, so it tests the register's initial value without the help of a
    // reset.
    if (!netlist)
        bench << "        if (dut.q !== " << Literal(codes[0]) << ") begin\n"
              << "            errors = errors + 1;\n"
              << "            $display(\"the state starts as %b, not " << codes[0]
              << "\", dut.q);\n"
              << "        end\n";
    // The result loop below parses this summary with sscanf, so the two formats must change
    // together.
    bench << cycles.str() << "        $display(\"cycles %0d mismatches %0d\", steps, errors);\n"
          << "        $finish;\n"
          << "    end\n"
          << "endmodule\n";
    const std::string benchFile = stem + ".bench.v";
    const std::string simulation = stem + ".vvp";
    {
        // The inner block closes the stream before iverilog opens the file. The explicit flush
        // brings out write errors while they can still be reported.
        std::ofstream out(path.parent_path() / benchFile, std::ios::binary | std::ios::trunc);
        out << bench.str();
        if (!out.flush())
            return {{"cannot write " + benchFile}};
    }
    // The cells' arguments replace the default ones entirely, so a netlist is compiled without
    // -Wall unless they include it.
    QStringList args = netlist ? QStrings(how.cells) : QStringList{"-g2005", "-Wall"};
    args << "-o" << QString::fromStdString(simulation) << QString::fromStdString(benchFile)
         << QString::fromStdString(NameOf(path.filename()));
    const ToolRun compiled = RunHardwareTool("iverilog", args, folder);
    if (!compiled.failure.empty())
        return Failed(compiled);
    // Warnings do not make iverilog fail, so whatever it prints on a successful run is taken as a
    // problem.
    Verdict v;
    for (const std::string& line : Lines(compiled.text))
        v.problems.push_back("iverilog: " + line);
    // With -n, a $stop ends the simulation instead of opening a prompt, which would leave the
    // unlimited wait hanging.
    const ToolRun ran = RunHardwareTool("vvp", {"-n", QString::fromStdString(simulation)}, folder);
    if (!ran.failure.empty())
        return Failed(ran);
    bool summed = false;
    for (const std::string& line : Lines(ran.text)) {
        long steps = 0, mismatches = 0;
        // Mismatch messages begin with "cycle 12:", which fails at the s of "cycles", so they fall
        // through and are recorded as problems.
        if (std::sscanf(line.c_str(), "cycles %ld mismatches %ld", &steps, &mismatches) == 2) {
            summed = true;
            v.checked = steps;
            if (steps != planned)
                v.problems.push_back(std::to_string(steps) + " cycles of " +
                                     std::to_string(planned));
            if (mismatches != 0)
                v.problems.push_back(std::to_string(mismatches) + " mismatches");
        } else if (!line.empty() && !line.starts_with("VCD info")) {
            v.problems.push_back(line);
        }
    }
    // A status of 0 is not enough: without the summary line there is no proof that the steps ran.
    if (!summed)
        v.problems.push_back("the simulation ended before its last cycle");
    return v;
}

Verdict Synthesize(const std::string& file, const std::string& command,
                   const std::string& netlist) {
    const std::string module = ModuleName(file);
    if (module.empty())
        return {{file + ": no module"}};
    const std::filesystem::path path = PathOf(file);
    // For fsm.v and synth this gives "read_verilog fsm.v; synth -top fsm; check -assert; stat".
    // The -assert makes yosys fail when its check finds problems, which then arrives as a failed
    // run.
    const std::string script = "read_verilog " + NameOf(path.filename()) + "; " + command +
                               " -top " + module + "; check -assert; stat" +
                               (netlist.empty() ? "" : "; write_verilog -noattr " + netlist);
    const ToolRun r = RunHardwareTool("yosys", {"-p", QString::fromStdString(script)},
                                      NameOf(path.parent_path()));
    if (!r.failure.empty())
        return Failed(r);
    const bool ice40 = command.starts_with("synth_ice40");
    Verdict v;
    const std::vector<std::string> lines = Lines(r.text);
    // The last statistics are those of the mapped module.
    std::size_t last = 0;
    // Warnings are taken from the whole output. The heading can appear more than once, as the
    // synthesis command prints statistics too, so later ones overwrite last; 0 means none was
    // found.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("Warning:"))
            v.problems.push_back(lines[i]);
        if (lines[i] == "=== " + module + " ===")
            last = i;
    }
    if (last == 0)
        v.problems.push_back("yosys gave no statistics of " + module);
    for (std::size_t i = last + 1; last != 0 && i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("End of script"))
            break;
        std::istringstream in(line);
        std::string type, rest;
        long count = 0;
        if (line.find("Number of processes:") != std::string::npos ||
            line.find("Number of memories:") != std::string::npos) {
            // Skips the label to reach the number after the colon. A number that cannot be read is
            // a problem, just like one above 0.
            in.ignore(std::numeric_limits<std::streamsize>::max(), ':');
            if (!(in >> count) || count != 0)
                v.problems.push_back(line);
        } else if (line.starts_with("     ") && (in >> type >> count) && !(in >> rest)) {
            // A cell line is indented and holds just a type and a count, such as "$_AND_ 12". A
            // line like "Number of cells: 12" drops out because its second word is no number. The
            // size test demands something between the opening $_ and the closing underscore.
            const bool mapped =
                ice40 ? type.starts_with("SB_")
                      : type.size() > 3 && type.starts_with("$_") && type.ends_with("_");
            if (!mapped)
                v.problems.push_back("a cell not mapped: " + line);
            // Unmapped cells are counted as well, so checked is the total of the cells listed.
            v.checked += count;
        }
    }
    return v;
}

// The result is meant for Simulation::cells, where it also switches the simulation to its netlist
// form.
std::vector<std::string> Ice40Cells() {
    // yosys keeps them in the share folder beside its bin folder.
    const std::filesystem::path yosys =
        PathOf(QStandardPaths::findExecutable("yosys").toStdString());
    // With an error code, canonical returns an empty path instead of throwing, so a missing yosys
    // yields a relative path here.
    std::error_code ignored;
    // Links are resolved first, then the file name and its folder are dropped: /usr/bin/yosys
    // gives /usr.
    const std::filesystem::path prefix =
        std::filesystem::canonical(yosys, ignored).parent_path().parent_path();
    // Without the ports' default values, which iverilog cannot read.
    return {"-g2012", "-DNO_ICE40_DEFAULT_ASSIGNMENTS",
            NameOf(prefix / "share" / "yosys" / "ice40" / "cells_sim.v")};
}

Verdict Lint(const std::string& file) {
    const std::filesystem::path path = PathOf(file);
    const ToolRun r = RunHardwareTool("verilator",
                                      {"--lint-only", "-Wall", "-Wno-DECLFILENAME",
                                       QString::fromStdString(NameOf(path.filename()))},
                                      NameOf(path.parent_path()));
    // A failed run is reported by its status and last ten lines; after a successful one, every
    // line printed is a problem. The checked count stays 0 either way.
    Verdict v = r.failure.empty() ? Verdict{} : Failed(r);
    if (r.failure.empty())
        for (const std::string& line : Lines(r.text))
            v.problems.push_back(line);
    return v;
}

} // namespace tcoder::cli::test
