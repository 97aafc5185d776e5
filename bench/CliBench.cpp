// Encoding the LGSynth91 machines end to end, the exact search on those of up to 20 states
// with the default budget, and exporting and drawing each machine.
#include "Cli.h"
#include "CodeSearch.h"
#include "Kiss2.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace tcoder::cli;

// The path goes to RunCli as a command-line argument, the name labels the benchmarks and the
// output file, and the parsed form feeds the exact search without reading the file again.
struct Machine {
    std::string path;
    std::string name;
    Kiss2Machine m;
};

// Built on the first call and unchanged afterwards, so the addresses of its elements, which the
// registered benchmarks keep, stay valid until the program ends. A folder that cannot be opened
// gives an empty list through ec instead of an exception.
const std::vector<Machine>& Machines() {
    static const std::vector<Machine> all = [] {
        std::vector<Machine> v;
        std::error_code ec;
        std::vector<fs::path> paths;
        for (const auto& e : fs::directory_iterator(TCODER_LGSYNTH_DIR, ec))
            if (e.path().extension() == ".kiss2")
                paths.push_back(e.path());
        // Directory iteration has no defined order; sorting gives the benchmarks the same order on
        // each machine.
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths) {
            std::ifstream in(p);
            try {
                v.push_back({p.string(), p.stem().string(), ParseKiss2(in)});
            } catch (const Kiss2Error&) {
                // more than 32 states: not a machine the program codes
            }
        }
        return v;
    }();
    return all;
}

// One RunCli call takes all the files, so reading, parsing and JSON output are in the measured
// time along with the coding.
void BM_EncodeAll(benchmark::State& state) {
    const auto& ms = Machines();
    if (ms.empty()) {
        state.SkipWithError("LGSynth91 machines not found");
        return;
    }
    std::vector<std::string> args{"encode", "--json"};
    for (const auto& m : ms)
        args.push_back(m.path);
    for (auto _ : state) {
        // New streams for each iteration, so that the text of earlier runs does not pile up and
        // slow later ones.
        std::ostringstream out, err;
        benchmark::DoNotOptimize(RunCli(args, out, err, Environment{}));
    }
    state.counters["machines"] = static_cast<double>(ms.size());
}
BENCHMARK(BM_EncodeAll)->Unit(benchmark::kMillisecond);

// With encode's default budget: the goal is a proven optimum for each of these.
void BM_ExactSearch(benchmark::State& state, const Machine* m) {
    // Merged before the loop, which leaves the search alone in the measured time.
    const auto edges = MergeUndirected(m->m.rows);
    const auto states = static_cast<int32_t>(m->m.names.size());
    // The shortest code length that gives each state its own code, at least 1: 16 states give 4,
    // and 20 give 5, as 1 << 4 is 16 and still too few.
    int len = 1;
    while ((1 << len) < states)
        ++len;
    // Declared outside the loop because the counters below report the result of the last
    // iteration.
    SearchResult r;
    for (auto _ : state) {
        r = FindBestCodes(states, len, edges, {std::chrono::seconds(5), {}});
        benchmark::DoNotOptimize(r.cost);
    }
    state.counters["states"] = states;
    state.counters["cost"] = static_cast<double>(r.cost);
    state.counters["lower_bound"] = static_cast<double>(r.lowerBound);
    state.counters["optimal"] = r.optimal ? 1 : 0;
    state.counters["nodes"] = static_cast<double>(r.nodes);
}

// One run of the tool, as from the command line, writing into a scratch folder.
void BM_Tool(benchmark::State& state, const Machine* m, std::vector<std::string> args) {
    // The folder and the output in it are deleted when the function returns. The library may call
    // this function several times with different iteration counts; args is taken by value, so each
    // call starts with the "OUT" placeholder still in place.
    QTemporaryDir dir;
    for (std::string& a : args)
        if (a == "OUT")
            a = dir.filePath(QString::fromStdString(m->name)).toStdString();
    // The input goes right after the subcommand: {"draw", "--fill", ...} becomes {"draw", path,
    // "--fill", ...}.
    args.insert(args.begin() + 1, m->path);
    int status = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        status = RunCli(args, out, err, Environment{});
    }
    if (status != ExitCoded)
        state.SkipWithError("the tool did not succeed");
}

// A batch of tables into its out-dir, first into a fresh one and then again over the results
// of an earlier run, which finds every output there: the second should cost little more.
class Batch {
public:
    // Writes the tables in/t0.prs, in/t1.prs and so on, each of 11 words or 44 bytes. The fifth
    // word runs from 1 to 50 and starts again, so table 49 has 50 and table 50 has 1.
    explicit Batch(int tables) {
        for (int i = 0; i < tables; ++i) {
            const std::string name =
                dir_.filePath("in/t" + QString::number(i) + ".prs").toStdString();
            fs::create_directories(fs::path(name).parent_path());
            const int32_t w = i % 50 + 1;
            const int32_t words[] = {3, 4, 1, 2, w, 2, 3, 3, 3, 4, 1};
            std::ofstream f(name, std::ios::binary);
            // Written byte by byte, lowest first, so the file does not depend on the byte order of
            // the host: 5 becomes 05 00 00 00.
            for (const int32_t v : words)
                for (int shift = 0; shift < 32; shift += 8)
                    f.put(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFFu));
            files_.push_back(name);
        }
    }
    // The constructor does not create this folder, so a new Batch has no results in it.
    std::string out() const { return dir_.filePath("out").toStdString(); }
    // The paths are passed inside the process, so the system's limit on the length of a command
    // line does not apply even to 10000 tables.
    int run() const {
        std::vector<std::string> args{"encode", "--out-dir", out()};
        args.insert(args.end(), files_.begin(), files_.end());
        std::ostringstream text, err;
        return RunCli(args, text, err, Environment{});
    }

private:
    QTemporaryDir dir_;
    std::vector<std::string> files_;
};

void BM_BatchFirstRun(benchmark::State& state) {
    const Batch batch(static_cast<int>(state.range(0)));
    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting the results of the previous iteration is kept off the clock; on the first
        // iteration there is nothing to delete and remove_all does nothing.
        fs::remove_all(batch.out());
        state.ResumeTiming();
        status = batch.run();
    }
    if (status != ExitCoded)
        state.SkipWithError("the tool did not succeed");
    state.counters["tables"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BatchFirstRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BatchRerun(benchmark::State& state) {
    const Batch batch(static_cast<int>(state.range(0)));
    // This run fills the out-dir. It is not timed, since the clock starts with the loop over
    // state.
    int status = batch.run();
    for (auto _ : state)
        status = batch.run();
    if (status != ExitCoded)
        state.SkipWithError("the tool did not succeed");
    state.counters["tables"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BatchRerun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The machines are known only at run time, so their benchmarks are registered while this constant
// is initialised, before main runs them. The value itself has no meaning.
const int registered = [] {
    for (const auto& m : Machines()) {
        if (m.m.names.size() <= 20)
            benchmark::RegisterBenchmark(("BM_ExactSearch/" + m.name).c_str(), BM_ExactSearch, &m)
                ->Unit(benchmark::kMillisecond);
        // Three exports per machine; BM_Tool replaces "OUT" with a path in its scratch folder.
        for (const char* format : {"pla", "blif", "kiss2"})
            benchmark::RegisterBenchmark(
                ("BM_Export/" + m.name + "/" + format).c_str(), BM_Tool, &m,
                std::vector<std::string>{"export", "--fill", "--format", format, "-o", "OUT"})
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Draw/" + m.name).c_str(), BM_Tool, &m,
                                     std::vector<std::string>{"draw", "--fill", "-o", "OUT"})
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
