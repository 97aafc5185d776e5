// Every machine given in every coding (greedy, binary and best codes, T and D flip-flops)
// exported as Verilog by the tool, then simulated by iverilog against its KISS2 rows, mapped
// by yosys synth_ice40 (the netlist simulated again, on the iCE40 cells' models, over the
// walk) and linted by verilator: one line per coding and the counts.
//
//   tcoder_verilog_sweep [--jobs N] [--cycles N] [--nodes N] [--keep DIR] MACHINE.kiss2...
//
// --cycles: the random walk's clock cycles (default 5000; each row in each state it is for
// comes on top); --nodes: the search's limit for the best codes (default 1000000); --keep: the
// folder the modules and benches are written to, kept afterwards (default: a temporary one).
#include "Cli.h"
#include "HardwareChecks.h"
#include "Kiss2.h"

#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using namespace tcoder::cli;
using namespace tcoder::cli::test;

struct Coding {
    std::string machine;
    std::string codes;
    std::string ff;
    Kiss2Machine m;
    std::vector<std::string> codeTexts;
    std::string module; // the file
    std::string exportFailure;
    Verdict simulated, mapped, mappedSimulated, linted;
};

std::string Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunCli(args, out, err, Environment{});
    return status == ExitCoded ? ""
                               : "export ended with " + std::to_string(status) + ": " + err.str();
}

std::string Problems(const Verdict& v) {
    std::string s;
    for (std::size_t i = 0; i < v.problems.size() && i < 5; ++i)
        s += "\n    " + v.problems[i];
    return s;
}

int Usage() {
    std::cerr << "usage: tcoder_verilog_sweep [--jobs N] [--cycles N] [--nodes N] [--keep DIR] "
                 "MACHINE.kiss2...\n";
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t jobs = std::max(1u, std::thread::hardware_concurrency());
    std::size_t cycles = 5000;
    std::string nodes = "1000000", keep;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool valued = a == "--jobs" || a == "--cycles" || a == "--nodes" || a == "--keep";
        if (valued && i + 1 == argc)
            return Usage();
        if (a == "--jobs")
            jobs = std::stoul(argv[++i]);
        else if (a == "--cycles")
            cycles = std::stoul(argv[++i]);
        else if (a == "--nodes")
            nodes = argv[++i];
        else if (a == "--keep")
            keep = argv[++i];
        else if (a.starts_with("-"))
            return Usage();
        else
            files.push_back(a);
    }
    if (files.empty() || jobs == 0)
        return Usage();
    if (const std::string missing = MissingTools({"iverilog", "vvp", "yosys", "verilator"});
        !missing.empty()) {
        std::cerr << "tcoder_verilog_sweep: " << missing << " not installed\n";
        return 2;
    }
    QTemporaryDir temporary;
    const std::filesystem::path folder = keep.empty() ? temporary.path().toStdString() : keep;
    std::filesystem::create_directories(folder);

    // The exports, one after the other: the tool's search runs in this thread.
    std::vector<Coding> codings;
    for (const std::string& file : files) {
        const std::string name = std::filesystem::path(file).stem().string();
        std::ifstream in(file);
        Kiss2Machine m;
        try {
            m = ParseKiss2(in);
        } catch (const Kiss2Error& e) {
            std::cout << name << ": not exported, " << e.what() << '\n';
            continue;
        }
        for (const char* codes : {"greedy", "binary", "best"}) {
            const std::string list = (folder / (name + "-" + codes + ".codes")).string();
            const std::string listed = Run({"export", file, "--fill", "--codes", codes, "--nodes",
                                            nodes, "--format", "codes", "-o", list});
            std::vector<std::string> codeTexts;
            std::ifstream listing(list);
            for (std::string number, state, code; listing >> number >> state >> code;)
                codeTexts.push_back(code);
            for (const char* ff : {"t", "d"}) {
                Coding c{name, codes, ff, m, codeTexts, "", listed, {}, {}, {}, {}};
                // A folder of its own: verilator and the bench want the module's own name.
                const std::filesystem::path own = folder / (name + "-" + codes + "-" + ff);
                std::filesystem::create_directories(own);
                c.module = (own / (name + ".v")).string();
                if (c.exportFailure.empty())
                    c.exportFailure =
                        Run({"export", file, "--fill", "--codes", codes, "--nodes", nodes,
                             "--format", "verilog", "--ff", ff, "-o", c.module});
                codings.push_back(std::move(c));
            }
        }
    }

    // The tools, jobs at a time.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < codings.size();) {
                Coding& c = codings[i];
                if (!c.exportFailure.empty())
                    continue;
                const auto seed = static_cast<uint32_t>(i + 1);
                c.simulated = SimulateAgainstRows(c.m, c.codeTexts, c.module, {cycles, seed, {}});
                const std::string netlist = c.machine + ".ice40.v";
                c.mapped = Synthesize(c.module, "synth_ice40", netlist);
                if (c.mapped.passed())
                    c.mappedSimulated = SimulateAgainstRows(
                        c.m, c.codeTexts,
                        (std::filesystem::path(c.module).parent_path() / netlist).string(),
                        {cycles, seed, Ice40Cells()});
                c.linted = Lint(c.module);
            }
        });
    for (std::thread& w : workers)
        w.join();

    std::size_t simulated = 0, mapped = 0, mappedSimulated = 0, linted = 0;
    long allCycles = 0;
    for (const Coding& c : codings) {
        std::cout << c.machine << ' ' << c.codes << ' ' << c.ff << ": ";
        if (!c.exportFailure.empty()) {
            std::cout << c.exportFailure << '\n';
            continue;
        }
        simulated += c.simulated.passed();
        mapped += c.mapped.passed();
        mappedSimulated += c.mapped.passed() && c.mappedSimulated.passed();
        linted += c.linted.passed();
        allCycles += c.simulated.checked;
        std::cout << c.simulated.checked << " cycles "
                  << (c.simulated.passed() ? "as the rows say" : "against the rows:")
                  << Problems(c.simulated) << "; synth_ice40 " << c.mapped.checked << " cells "
                  << (c.mapped.passed() ? "with no warning" : "and:") << Problems(c.mapped)
                  << ", mapped "
                  << (!c.mapped.passed()           ? "not simulated"
                      : c.mappedSimulated.passed() ? "as the rows say"
                                                   : "against the rows:")
                  << Problems(c.mappedSimulated) << "; verilator "
                  << (c.linted.passed() ? "clean" : "says:") << Problems(c.linted) << '\n';
    }
    std::cout << "simulate as their rows: " << simulated << " of " << codings.size() << " ("
              << allCycles << " cycles)\nmapped by synth_ice40 with no warning: " << mapped
              << " of " << codings.size()
              << "\nthe mapped netlists' walks as the rows say: " << mappedSimulated << " of "
              << codings.size() << "\nverilator lint clean: " << linted << " of " << codings.size()
              << '\n';
    const bool all = simulated == codings.size() && mapped == codings.size() &&
                     mappedSimulated == codings.size() && linted == codings.size();
    return all ? 0 : 1;
}
