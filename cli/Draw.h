// A picture of the state graph: each state with its code, each merged edge with its weight
// and the bits that toggle on it, laid out and drawn as SVG by Graphviz.
#pragma once

#include "CodedMachine.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tcoder::cli {

struct GraphPicture {
    std::vector<std::string> labels; // labels[s - 1]: how state s is named
    std::vector<std::string> codes;  // codes[s - 1]: its code as text; not 0/1 when uncoded
    std::vector<WeightedEdge> edges; // undirected, self-loops dropped
    std::string caption;
};

class DrawError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SVG document; throws DrawError when Graphviz fails.
std::string DrawStateGraph(const GraphPicture& picture);

} // namespace tcoder::cli
