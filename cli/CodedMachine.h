// A coded machine: the codes of its states and the switching cost they give.
//
// On T flip-flops a transition toggles one flip-flop for every bit in which the codes of its
// two states differ, so an assignment costs the sum over the undirected edges of
// weight x Hamming distance. Codes here are integers, bit i flip-flop i; as text the leftmost
// character is the highest bit.
#pragma once

#include "Store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tcoder::cli {

struct WeightedEdge {
    int32_t a = 0; // state numbers, 1-based, a != b
    int32_t b = 0;
    int64_t weight = 0;
    friend bool operator==(const WeightedEdge&, const WeightedEdge&) = default;
};

// Merges directed rows into undirected edges (a > b), weights summed, in order of first
// appearance. Self-loops are dropped: they never toggle anything.
std::vector<WeightedEdge> MergeUndirected(const std::vector<TTransition>& rows);

// codes[s - 1] is the code of state s.
int64_t SwitchingCost(const std::vector<WeightedEdge>& edges, const std::vector<uint32_t>& codes);

// State n gets n - 1.
std::vector<uint32_t> BinaryCodes(int32_t states);

// codes[s - 1] is the code of state s; none while s is uncoded.
using Assignment = std::vector<std::optional<uint32_t>>;

// The codes when every state has one.
std::optional<std::vector<uint32_t>> CompleteCodes(const Assignment& codes);

struct CodedNeighbour {
    uint32_t code = 0;
    int64_t weight = 0; // of the edge to it
};

// The code below codeCount (at most 64) that is not in the mask `taken` and costs least beside
// the neighbours, the smallest of equals. Some code must be free.
uint32_t CheapestFreeCode(uint32_t codeCount, uint64_t taken,
                          const std::vector<CodedNeighbour>& neighbours);

// Gives each state without a code, in number order, the free code that adds the least
// switching cost towards the codes given so far (CheapestFreeCode). There must be no more
// states than codes of codeLen bits.
std::vector<uint32_t> FillUncoded(const Assignment& codes, int codeLen,
                                  const std::vector<WeightedEdge>& edges);

// "0101" -> 5; nullopt for anything but 0/1 text.
std::optional<uint32_t> ParseCode(const std::string& text);
std::string CodeText(uint32_t code, int codeLen);

// The codes as the engine writes them, an uncoded state's as its blank code, and back.
Assignment ParseCodes(const std::vector<std::string>& texts);
std::vector<std::string> CodeTexts(const Assignment& codes, int codeLen);

} // namespace tcoder::cli
