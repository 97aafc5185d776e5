// One table's greedy run step by step, as the engine's observer saw it: for a student who codes
// the table by hand and wants to see where the hand work parted from the program's.
#pragma once

#include "Cli.h"
#include "Math_1.h"
#include "Store.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tcoder::cli {

// An edge as the order took it.
struct PlacedEdge {
    int32_t edge = 0;  // its number in the edge list, from 1
    int32_t rival = 0; // an edge as heavy that lost only by coming later in the list; 0: none
};

struct ExplainedStep {
    CodingStep decision;
    TEdge edge;                         // the edge of the order at which the state was met
    std::vector<TNeighbour> neighbours; // the coded states at the other ends of its edges
    bool coded() const;
    // Another candidate costs as little as the one taken, which won by coming first.
    bool decidedByOrder() const;
};

struct Explanation {
    // The table as read.
    std::vector<TTransition> rows;
    int32_t states = 0;
    int32_t codeLen = 0;
    std::vector<std::string> names; // a machine's state names

    // What the run did, as far as it got.
    bool merged = false;      // the run took the table and merged its rows into edges
    std::vector<TEdge> edges; // merged, in table order
    std::vector<PlacedEdge> order;
    std::vector<std::pair<int32_t, std::string>> seeds; // state and code, by state number
    std::vector<ExplainedStep> steps;

    // The result, as encode gives it; only when the run completed.
    bool completed = false;
    std::vector<std::string> codes;
    int64_t totalCost = 0;
    int64_t weightSum = 0;
    std::vector<int64_t> weightTerms; // what the denominator adds, one term per state
    double quality = 0;
    std::string qualityText;

    bool uncoded() const; // a state without a code
    // The last step that gave the state (from 1) a code, or found none for it, as a 1-based
    // number; 0 when the seeds gave it its code, nullopt when the run never met it.
    std::optional<std::size_t> stepOf(int32_t state) const;
    // How many code choices the candidate order decided.
    int orderChoices() const;
    // Whether equally heavy edges competed for a place in the order.
    bool edgeOrderTies() const;
};

// Runs the engine on the table the store holds, loaded as a file loads it into a fresh store,
// and watches it; the store is left as the run leaves it.
Explanation ExplainRun(Store& store, const Environment& env, std::vector<std::string> names = {});

// FILE (a .prs table, a KISS2 machine or - for standard input) loaded as encode loads it and its
// run explained; nothing when it cannot be read, which is reported on err under its name.
std::optional<Explanation> ExplainFile(const std::string& file, const Environment& env,
                                       std::ostream& err);

// The explanation as text, in the terms of the algorithm, for a terminal or a report.
void PrintExplanation(const Explanation& x, const std::string& file, std::ostream& out);

// One JSON object on one line: states as encode --json gives them, steps and quality, with the
// edges, the order, the seeds and the transitions.
void PrintExplanationJson(const Explanation& x, const std::string& file, std::ostream& out);

// "шаг 3", or "начальные коды" for a seed, or "—" for a state the run never met.
std::string StepName(const Explanation& x, int32_t state);

} // namespace tcoder::cli
