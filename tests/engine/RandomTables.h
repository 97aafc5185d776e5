// Seeded random transition tables for the differential test and the benchmarks.
#pragma once

#include "Store.h"

#include <cstdint>
#include <vector>

namespace tcoder::test {

struct TableCase {
    std::vector<TTransition> rows;
    int32_t stateCount = 0;
    int32_t codeLenBefore = 0; // what an earlier table left in CodeLen
    int32_t rowCount = -1;     // -1: the number of rows
};

// Small, fast and the same on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    int32_t Uniform(int32_t lo, int32_t hi); // inclusive
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }

private:
    uint64_t state_;
};

// As typed in the editor: states 1..32, weights 1..32, StateCount the largest state number.
TableCase EditorTable(Rng& rng);
// As a file may hold it: up to 1000 rows and states, any weight, stray state numbers, self-loops,
// and a CodeLen left over from an earlier table.
TableCase FileTable(Rng& rng);

// Benchmark tables: 1000 rows over 32 states with many repeated pairs; and 1000 distinct edges
// over 1000 states with CodeLen 5 left over, so most states stay uncoded.
TableCase DuplicatePairsTable();
TableCase SparseStaleTable();

void Load(Store& s, const TableCase& c);

} // namespace tcoder::test
