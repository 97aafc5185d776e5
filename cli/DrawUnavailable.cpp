// The Windows build has no Graphviz: draw reports that instead of a picture.
#include "Draw.h"

namespace tcoder::cli {

std::string DrawStateGraph(const GraphPicture&) {
    throw DrawError("this tcoder-cli cannot draw: drawing needs Graphviz, which the Windows "
                    "build does not have; draw the graph with the Linux build");
}

} // namespace tcoder::cli
