/*
 * Builds transition tables from a seeded generator and loads them into a Store, so that a run can
 * be repeated on the same input. EditorTable and FileTable draw from the caller's Rng, while the
 * two fixed tables seed their own and come out the same at each call. The usual pattern is a tree
 * that connects the states, further rows up to the wanted size, and a shuffle that mixes the two.
 * Some tables cannot be encoded, because they are disconnected or break a limit.
 */
#include "RandomTables.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace tcoder::test {

// One SplitMix64 step: the state advances by a constant, and the output is mixed from it with
// unsigned wraparound. Equal seeds give equal sequences.
uint64_t Rng::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Both ends are included: -3 to 0 has span 4. The span needs 64 bits, since the full int32_t range
// gives 2^32. lo must not exceed hi, as hi = lo - 1 would make the divisor 0.
int32_t Rng::Uniform(int32_t lo, int32_t hi) {
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
}

namespace {

// Fisher-Yates from the back: the last open position swaps with a random one up to and including
// itself.
void Shuffle(std::vector<TTransition>& rows, Rng& rng) {
    for (std::size_t i = rows.size(); i > 1; --i)
        std::swap(rows[i - 1],
                  rows[static_cast<std::size_t>(rng.Uniform(0, static_cast<int32_t>(i) - 1))]);
}

// A random spanning tree over the given states, one row per tree edge, random directions.
template <class Weight>
void AddTree(std::vector<TTransition>& rows, std::vector<int32_t> states, Rng& rng, Weight weight) {
    for (std::size_t i = states.size(); i > 1; --i)
        std::swap(states[i - 1],
                  states[static_cast<std::size_t>(rng.Uniform(0, static_cast<int32_t>(i) - 1))]);
    // Linking to a state earlier in the shuffled order keeps all of them joined: n states give n -
    // 1 rows, and one state gives none.
    for (std::size_t i = 1; i < states.size(); ++i) {
        const int32_t other =
            states[static_cast<std::size_t>(rng.Uniform(0, static_cast<int32_t>(i) - 1))];
        if (rng.Chance(50))
            rows.push_back({states[i], other, weight(rng)});
        else
            rows.push_back({other, states[i], weight(rng)});
    }
}

// Of the tables, 60% have up to 40 rows, 35% have 41 to 300, and 5% have more.
int32_t RowTotal(Rng& rng) {
    const int bucket = rng.Uniform(1, 100);
    if (bucket <= 60)
        return rng.Uniform(1, 40);
    if (bucket <= 95)
        return rng.Uniform(41, 300);
    return rng.Uniform(301, MaxRows);
}

int32_t EditorWeight(Rng& rng) {
    return rng.Uniform(1, 32);
}

// Each file table draws its weights from one range, up to where squared costs near 64 bits.
int32_t FileWeight(Rng& rng, int range) {
    switch (range) {
    case 0:
        return rng.Uniform(1, 32);
    case 1:
        return rng.Uniform(1, 1000000);
    case 2:
        return rng.Uniform(1, 1000000000);
    default:
        // Squared, such a weight is about 4.6e18. Two bit differences at this cost still fit a
        // signed 64-bit sum; three overflow, and the oracle throws RunFailure.
        return rng.Uniform(std::numeric_limits<int32_t>::max() - 1000,
                           std::numeric_limits<int32_t>::max());
    }
}

// Zero and negative weights: such an edge can only be placed first, unless merging with other
// rows of its pair makes it positive.
int32_t SignedWeight(Rng& rng) {
    if (rng.Chance(50))
        return rng.Uniform(-3, 0);
    return rng.Uniform(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

std::vector<int32_t> Iota(int32_t n) {
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

} // namespace

// Mode 2 adds no tree, so its states may fall into separate groups, which OrderEdges answers with
// RunFailure.
TableCase EditorTable(Rng& rng) {
    TableCase c;
    const int32_t total = RowTotal(rng);
    // A tree over n states takes n - 1 rows, so total rows can join at most total + 1 states.
    const int32_t states = rng.Uniform(1, std::min<int32_t>(32, total + 1));
    const int mode = rng.Uniform(1, 3);
    if (mode != 2) // connected: a tree first, then more rows
        AddTree(c.rows, Iota(states), rng, EditorWeight);
    // mode 3 draws the remaining rows from a few pairs, which merge into heavy edges
    std::vector<TTransition> hot;
    for (int i = rng.Uniform(1, 4); i > 0; --i)
        hot.push_back({rng.Uniform(1, states), rng.Uniform(1, states), 0});
    while (static_cast<int32_t>(c.rows.size()) < total) {
        TTransition r{rng.Uniform(1, states), rng.Uniform(1, states), EditorWeight(rng)};
        if (mode == 3) {
            const TTransition& h =
                hot[static_cast<std::size_t>(rng.Uniform(0, static_cast<int32_t>(hot.size()) - 1))];
            r.FromState = h.FromState;
            r.ToState = h.ToState;
        }
        // Nine in ten loops get a second draw of ToState, which may hit the same state again.
        if (r.FromState == r.ToState && !rng.Chance(10))
            r.ToState = rng.Uniform(1, states);
        c.rows.push_back(r);
    }
    c.rows.resize(static_cast<std::size_t>(total));
    Shuffle(c.rows, rng);
    // Follows the highest state that occurs, which can be lower than the number drawn above.
    for (const TTransition& r : c.rows)
        c.stateCount = std::max({c.stateCount, r.FromState, r.ToState});
    // Has no effect on the codes, as CalcCodeLen sets a new length for up to 32 states.
    c.codeLenBefore = rng.Uniform(0, 5);
    return c;
}

TableCase FileTable(Rng& rng) {
    TableCase c;
    const int32_t total = RowTotal(rng);
    // State counts spread over 1..1000, small ones as often as large ones.
    const int32_t states = rng.Chance(50) ? rng.Uniform(1, 40) : rng.Uniform(1, MaxRows);
    c.stateCount = states;
    // The cap of total + 1 lets the tree fit into total rows. States left out of the pool are
    // given no row by the loops below.
    const int32_t used = std::min(states, rng.Chance(50) ? total + 1 : rng.Uniform(1, total + 1));
    std::vector<int32_t> pool = Iota(states);
    // Shuffling and then cutting the list to its first entries picks distinct states at random.
    for (std::size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1],
                  pool[static_cast<std::size_t>(rng.Uniform(0, static_cast<int32_t>(i) - 1))]);
    pool.resize(static_cast<std::size_t>(used));
    const int d = rng.Uniform(1, 100);
    // Half the tables use range 0, 30% range 1, 12% range 2 and 8% range 3.
    const int range = d <= 50 ? 0 : d <= 80 ? 1 : d <= 92 ? 2 : 3;
    auto weight = [range](Rng& r) { return FileWeight(r, range); };
    if (rng.Chance(70))
        AddTree(c.rows, pool, rng, weight);
    const bool signedWeights = rng.Chance(20);
    while (static_cast<int32_t>(c.rows.size()) < total) {
        if (signedWeights && !c.rows.empty() && rng.Chance(20)) {
            // Repeats an earlier pair, reversed or not, so that the weights merge.
            TTransition r = c.rows[static_cast<std::size_t>(
                rng.Uniform(0, static_cast<int32_t>(c.rows.size()) - 1))];
            if (rng.Chance(50))
                std::swap(r.FromState, r.ToState);
            r.Weight = SignedWeight(rng);
            c.rows.push_back(r);
            continue;
        }
        const int32_t a = pool[static_cast<std::size_t>(rng.Uniform(0, used - 1))];
        const int32_t b =
            rng.Chance(15) ? a : pool[static_cast<std::size_t>(rng.Uniform(0, used - 1))];
        c.rows.push_back({a, b, weight(rng)});
    }
    c.rows.resize(static_cast<std::size_t>(total));
    Shuffle(c.rows, rng);
    if (rng.Chance(5)) { // a stray state number: the run must refuse the table
        TTransition& r = c.rows[static_cast<std::size_t>(rng.Uniform(0, total - 1))];
        const int32_t stray[] = {0, -1, states + 1, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max()};
        (rng.Chance(50) ? r.FromState : r.ToState) = stray[rng.Uniform(0, 4)];
    }
    // RunEncoding refuses both: MaxRows + 1 breaks the upper limit, and with 0 or less no state is
    // in range.
    if (rng.Chance(3))
        c.stateCount = rng.Chance(50) ? MaxRows + 1 : rng.Uniform(-2, 0);
    // Above 32 states CalcCodeLen keeps this length, so it decides the run: 0 is refused, 5 bits
    // give 32 codes, and 8 bits give 256, too few for 1000 states.
    const int kind = rng.Uniform(1, 100);
    if (kind <= 80)
        c.codeLenBefore = rng.Uniform(0, 5);
    else if (kind <= 97)
        c.codeLenBefore = rng.Uniform(6, 8);
    else
        c.codeLenBefore = rng.Uniform(9, 20);
    // Overrides the real number of rows; RunEncoding refuses either value.
    if (rng.Chance(2))
        c.rowCount = rng.Chance(50) ? 0 : MaxRows + 1;
    return c;
}

// The tree takes 31 rows. Swapped copies of a pair still merge, because OrderPairs puts both into
// the same order.
TableCase DuplicatePairsTable() {
    Rng rng(1);
    TableCase c;
    AddTree(c.rows, Iota(32), rng, EditorWeight);
    // Rows drawn from 120 pairs, so most rows repeat an earlier pair.
    std::vector<TTransition> pairs;
    for (int i = 0; i < 120; ++i)
        pairs.push_back({rng.Uniform(1, 32), rng.Uniform(1, 32), 0});
    while (c.rows.size() < static_cast<std::size_t>(MaxRows)) {
        TTransition r = pairs[static_cast<std::size_t>(rng.Uniform(0, 119))];
        if (rng.Chance(50))
            std::swap(r.FromState, r.ToState);
        r.Weight = EditorWeight(rng);
        c.rows.push_back(r);
    }
    Shuffle(c.rows, rng);
    c.stateCount = 32;
    c.codeLenBefore = 5;
    return c;
}

// CalcCodeLen leaves the length of 5 in place for 1000 states. With 32 codes to give out, at least
// 968 states stay blank, so AssignCodes goes through its path without candidates.
TableCase SparseStaleTable() {
    Rng rng(2);
    TableCase c;
    AddTree(c.rows, Iota(MaxRows), rng, EditorWeight);
    // One more edge that is not yet in the tree makes 1000 distinct edges.
    for (;;) {
        // a and b may be equal: the tree holds no loops, so a loop counts as a new edge too.
        const int32_t a = rng.Uniform(1, MaxRows);
        const int32_t b = rng.Uniform(1, MaxRows);
        const bool known = std::any_of(c.rows.begin(), c.rows.end(), [&](const TTransition& r) {
            return (r.FromState == a && r.ToState == b) || (r.FromState == b && r.ToState == a);
        });
        if (!known) {
            c.rows.push_back({a, b, EditorWeight(rng)});
            break;
        }
    }
    Shuffle(c.rows, rng);
    c.stateCount = MaxRows;
    c.codeLenBefore = 5;
    return c;
}

// Fills slots from 1 up; slots past the last row keep what they held.
void Load(Store& s, const TableCase& c) {
    if (c.rows.size() > static_cast<std::size_t>(MaxRows))
        throw std::out_of_range("more rows than the table holds");
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        s.Table[static_cast<int32_t>(i) + 1] = c.rows[i];
    // A rowCount of 0 or more replaces the real size, so RowCount can disagree with the rows
    // loaded; a negative one means the rows are counted.
    s.RowCount = c.rowCount >= 0 ? c.rowCount : static_cast<int32_t>(c.rows.size());
    s.StateCount = c.stateCount;
    s.CodeLen = c.codeLenBefore;
}

} // namespace tcoder::test
