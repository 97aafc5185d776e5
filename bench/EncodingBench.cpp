// The encoding run against the literal reference on the same tables. Each iteration loads the
// table afresh, because a run leaves the store cleared.
#include "Math_1.h"
#include "Oracle.h"
#include "RandomTables.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tcoder;

// DoNotOptimize marks the results as used, so the compiler cannot drop the work that produced
// them.
class NullPresenter : public ResultPresenter {
public:
    void ShowCodes(const std::vector<std::string>& lines, const std::string& quality) override {
        benchmark::DoNotOptimize(lines.data());
        benchmark::DoNotOptimize(quality.data());
    }
    void ReportUncoded() override {}
    void ShowResults() override {}
};

// The implementation to run is a template argument, so both go through the same loop and carry the
// same cost for loading the table.
template <void (*Run)(Store&, ResultPresenter&, const std::string&)>
void Encode(benchmark::State& state, const test::TableCase& table) {
    // One store serves all iterations; test::Load refills it inside the timed part.
    auto store = std::make_unique<Store>();
    NullPresenter presenter;
    for (auto _ : state) {
        test::Load(*store, table);
        try {
            Run(*store, presenter, ",");
        } catch (const RunFailure&) {
            state.SkipWithError("the benchmark table does not encode");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        benchmark::ClobberMemory();
    }
}

// Registers the table twice, once per implementation, under names that differ in the prefix, so
// their times can be compared side by side.
void Register(const std::string& name, const test::TableCase& table) {
    for (auto* b : {benchmark::RegisterBenchmark(("BM_RunEncoding/" + name).c_str(),
                                                 Encode<RunEncoding>, table),
                    benchmark::RegisterBenchmark(("BM_Oracle/" + name).c_str(),
                                                 Encode<oracle::RunEncoding>, table)})
        b->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv) {
    Register("duplicate_pairs", test::DuplicatePairsTable());
    Register("sparse_stale_codelen", test::SparseStaleTable());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
