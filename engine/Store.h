// The shared table store: every table and count the windows and the engine work on.
// One instance lives for the whole program and is passed by reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tcoder {

inline constexpr int32_t MaxRows = 1000;
inline constexpr int32_t MaxNeighbours = 2000;
inline constexpr int32_t MaxCandidates = 1024;

// One row of a transition table. In the engine's arrays a row stands for an undirected
// edge whose FromState is the larger of the two state numbers.
struct TTransition {
    int32_t FromState = 0;
    int32_t ToState = 0;
    int32_t Weight = 0;
    friend bool operator==(const TTransition&, const TTransition&) = default;
};

// A merged edge. Merging many rows of one pair can leave the 32-bit range, so the
// engine keeps merged weights in 64 bits.
struct TEdge {
    int32_t FromState = 0;
    int32_t ToState = 0;
    int64_t Weight = 0;
    friend bool operator==(const TEdge&, const TEdge&) = default;
};

struct TNeighbour {
    int32_t State = 0;
    std::string Code;
};

// Fixed-capacity table with one-based slots 1..N. Slot 0 does not exist for callers;
// an index outside 1..N throws std::out_of_range rather than touching memory.
template <class T, int32_t N> class Slots {
public:
    static constexpr int32_t Capacity = N;

    T& operator[](int32_t i) { return data_[check(i)]; }
    const T& operator[](int32_t i) const { return data_[check(i)]; }

    void fill(const T& v) {
        for (int32_t i = 1; i <= N; ++i)
            data_[static_cast<std::size_t>(i)] = v;
    }

private:
    static std::size_t check(int32_t i) {
        if (i < 1 || i > N)
            throw std::out_of_range("slot index out of range");
        return static_cast<std::size_t>(i);
    }
    std::array<T, static_cast<std::size_t>(N) + 1> data_{};
};

using RowTable = Slots<TTransition, MaxRows>;

struct Store {
    // The current transition table, rows 1..RowCount over the states 1..StateCount. A run
    // reorders it in place and at its end clears it and the three counts.
    RowTable Table;
    int32_t RowCount = 0;
    int32_t StateCount = 0;
    // Bits per code, set by CalcCodeLen (which leaves it as it was above 32 states) or by the
    // table editor.
    int32_t CodeLen = 0;
    // The table editor's working copy of Table, and during a run the table as it was before
    // the run reordered Table (which the encoding-error window saves).
    RowTable WorkTable;
    int32_t EdCount = 0; // the rows of WorkTable in use
    int32_t CurRow = 0;  // the editor's current row of WorkTable, 1-based; 0 while it is empty

    // Engine's working store.
    Slots<TEdge, MaxRows> EdgeList;
    int32_t EdgeCount = 0;
    Slots<TEdge, MaxRows> EdgeOrder;
    Slots<TEdge, MaxRows> StateEdges;
    int32_t StateEdgeCount = 0;
    Slots<TNeighbour, MaxNeighbours> Neighbours;
    int32_t NeighbourCount = 0;
    Slots<std::string, MaxRows> StateCodes;
    Slots<std::string, MaxCandidates> Candidates;
    int32_t CandidateCount = 0;
    // The EdgeOrder slot the coding has reached: the edges before it have both ends coded, but
    // for an end that found no free code.
    int32_t EdgePos = 0;
    int32_t CurState = 0; // the state being given a code
    int64_t TotalCost = 0;
    int64_t WeightSum = 0;
    double Quality = 0.0;
};

} // namespace tcoder
