// The Verilog export as the hardware tools of Debian take it: each machine's module
// simulates under iverilog as its KISS2 rows say, yosys synthesizes it into gates with no
// warning, and verilator finds nothing to lint. Machines with odd names, no inputs or no
// outputs go through the same tools.
#include "CliTestSupport.h"
#include "HardwareChecks.h"
#include "Kiss2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tcoder::cli::test {
namespace {

// The tools are Linux programs; the Windows build's modules are the Linux build's bytes.
#ifdef _WIN32
constexpr bool HardwareToolsRunHere = false;
#else
constexpr bool HardwareToolsRunHere = true;
#endif

// Why the tools' checks cannot run here; empty when they can.
std::string NoHardwareTools() {
    if (!HardwareToolsRunHere)
        return "iverilog, yosys and verilator run on Linux only, where the Verilog is checked";
    const std::string missing = MissingTools({"iverilog", "vvp", "yosys", "verilator"});
    return missing.empty() ? "" : missing + " not installed (scripts/deps test installs it)";
}

Kiss2Machine Read(const std::string& file) {
    std::ifstream in(PathOf(file));
    return ParseKiss2(in);
}

// The codes the tool gives the machine, from its codes listing.
std::vector<std::string> CodesOf(const std::string& list) {
    std::vector<std::string> codes;
    std::istringstream in(FileBytes(list).toStdString());
    for (std::string number, name, code; in >> number >> name >> code;)
        codes.push_back(code);
    return codes;
}

// Exports the machine in file as Verilog for the flip-flops ff into out with the code options
// given, and its codes.
std::vector<std::string> ExportVerilog(const std::string& file, const std::string& out,
                                       const std::vector<std::string>& options, const char* ff) {
    std::vector<std::string> codes{"export", file, "--format", "codes", "-o", out + ".codes"};
    std::vector<std::string> verilog{"export", file, "--format", "verilog", "--ff", ff, "-o", out};
    codes.insert(codes.end(), options.begin(), options.end());
    verilog.insert(verilog.end(), options.begin(), options.end());
    const ToolRun c = RunTool(codes);
    EXPECT_EQ(c.status, ExitCoded) << c.err;
    const ToolRun v = RunTool(verilog);
    EXPECT_EQ(v.status, ExitCoded) << v.err;
    return CodesOf(out + ".codes");
}

// Lints, simulates and synthesizes the module in file of the machine m with codes.
void ExpectHardwareToolsTakeIt(const Kiss2Machine& m, const std::vector<std::string>& codes,
                               const std::string& file, std::size_t walk) {
    const Verdict lint = Lint(file);
    EXPECT_TRUE(lint.passed()) << "verilator:\n" << testing::PrintToString(lint.problems);
    const Verdict sim = SimulateAgainstRows(m, codes, file, {walk, 29, {}});
    EXPECT_TRUE(sim.passed()) << "iverilog:\n" << testing::PrintToString(sim.problems);
    EXPECT_GE(sim.checked, static_cast<long>(walk));
    const Verdict synth = Synthesize(file, "synth");
    EXPECT_TRUE(synth.passed()) << "yosys:\n" << testing::PrintToString(synth.problems);
}

struct Coding {
    std::string machine;
    const char* codes;
    const char* ff;
    friend void PrintTo(const Coding& c, std::ostream* os) {
        *os << c.machine << ' ' << c.codes << ' ' << c.ff;
    }
};

// Every LGSynth91 machine of at most 32 states, the code sets and flip-flops taken in turn,
// so that each machine has one coding and each coding a third of the machines.
std::vector<Coding> EveryMachine() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(TCODER_LGSYNTH_DIR)) {
        if (e.path().extension() != ".kiss2")
            continue;
        try {
            Read(NameOf(e.path()));
            names.push_back(NameOf(e.path().stem()));
        } catch (const Kiss2Error&) { // more than 32 states
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<Coding> v;
    const char* sets[] = {"greedy", "binary", "best"};
    for (std::size_t i = 0; i < names.size(); ++i)
        v.push_back({names[i], sets[i % 3], i / 3 % 2 == 0 ? "t" : "d"});
    return v;
}

class VerilogOfEveryMachine : public testing::TestWithParam<Coding> {};

TEST_P(VerilogOfEveryMachine, SimulatesAsItsRowsAndSynthesizes) {
    if (const std::string why = NoHardwareTools(); !why.empty())
        GTEST_SKIP() << why;
    const Coding& c = GetParam();
    const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/" + c.machine + ".kiss2";
    TempFolder dir;
    const std::string out = dir.path(c.machine + ".v");
    const std::vector<std::string> codes =
        ExportVerilog(file, out, {"--codes", c.codes, "--fill", "--nodes", "5000"}, c.ff);
    const Kiss2Machine m = Read(file);
    ASSERT_EQ(codes.size(), m.names.size());
    EXPECT_EQ(ModuleName(out), c.machine);
    ExpectHardwareToolsTakeIt(m, codes, out, 3000);
}

INSTANTIATE_TEST_SUITE_P(Lgsynth91, VerilogOfEveryMachine, testing::ValuesIn(EveryMachine()),
                         [](const auto& row) {
                             return row.param.machine + "_" + row.param.codes + "_" + row.param.ff;
                         });

struct OddMachine {
    const char* name;
    std::string file; // the machine's file name
    std::string kiss2;
    std::string module;                   // the module's name
    std::vector<std::string> localparams; // the states' parameters, in state order
    friend void PrintTo(const OddMachine& c, std::ostream* os) { *os << c.name; }
};

class VerilogOfOddMachines : public testing::TestWithParam<OddMachine> {};

// Names that are no identifiers, or reserved ones, become identifiers; a module without
// inputs or outputs has no such port.
TEST_P(VerilogOfOddMachines, NamesBecomeIdentifiersTheToolsTake) {
    const OddMachine& c = GetParam();
    TempFolder dir;
    const std::string file = dir.put(c.file, c.kiss2);
    const std::string out = dir.path(c.name + std::string(".v"));
    for (const char* ff : {"t", "d"}) {
        SCOPED_TRACE(ff);
        const std::vector<std::string> codes = ExportVerilog(file, out, {"--codes", "binary"}, ff);
        const std::string text = FileBytes(out).toStdString();
        EXPECT_EQ(ModuleName(out), c.module);
        std::vector<std::string> localparams;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (const auto at = line.find("localparam ["); at != std::string::npos)
                localparams.push_back(line.substr(line.find("] ", at) + 2,
                                                  line.find(" =") - line.find("] ", at) - 2));
        EXPECT_EQ(localparams, c.localparams);
        if (const std::string why = NoHardwareTools(); !why.empty())
            GTEST_SKIP() << why;
        ExpectHardwareToolsTakeIt(Read(file), codes, out, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerilogOfOddMachines,
    testing::Values(
        OddMachine{"odd_names",
                   "2 stage-FSM.kiss2",
                   ".i 1\n.o 1\n.r a-b\n0 a-b a_b 1\n1 a-b reg 0\n- a_b 1 -\n- reg a-b 1\n"
                   "- 1 Ж 0\n- Ж a-b 1\n",
                   "_2_stage_FSM",
                   {"S_a_b", "S_a_b_2", "S_reg", "S_1", "S__"}},
        OddMachine{"reserved_module",
                   "module.kiss2",
                   ".i 1\n.o 1\n0 idle busy 0\n1 busy idle 1\n",
                   "module_",
                   {"S_idle", "S_busy"}},
        OddMachine{"no_inputs",
                   "count.kiss2",
                   ".i 0\n.o 1\na b 0\nb c 0\nc a 1\n",
                   "count",
                   {"S_a", "S_b", "S_c"}},
        OddMachine{"no_outputs",
                   "walk.kiss2",
                   ".i 2\n.o 0\n1- a b\n01 b a\n-0 b *\n",
                   "walk",
                   {"S_a", "S_b"}},
        OddMachine{"one_state", "one.kiss2", ".i 0\n.o 0\na a\n", "one", {"S_a"}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tcoder::cli::test
