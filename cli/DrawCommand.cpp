// draw: FILE's state graph with its codes, as SVG.
#include "Commands.h"
#include "Draw.h"
#include "NativeFile.h"
#include "ToolFiles.h"

namespace tcoder::cli {

// Codes the file, fills a GraphPicture from the result and renders it in memory; the write comes
// last, so a failed coding or drawing returns before the target is written.
int Draw(const DrawOptions& opt, const Io& io) {
    if (OverwritesAnInput({opt.file}, {opt.target}, io.err))
        return ExitFileOrRunFailure;
    const std::optional<CodedFile> f = CodeFile(opt.file, opt.set, opt.choice, io.env, io.err);
    if (!f)
        return ExitFileOrRunFailure;
    const Outcome& o = f->run;
    GraphPicture picture;
    // States count from 1 but the vectors from 0: with no names, i = 2 gets the label "3".
    for (std::size_t i = 0; i < f->codes.size(); ++i)
        picture.labels.push_back(i < o.names.size() ? o.names[i] : std::to_string(i + 1));
    picture.codes = CodeTexts(f->codes, o.codeLen);
    picture.edges = f->chosen.edges;
    const std::optional<std::vector<uint32_t>> complete = CompleteCodes(f->codes);
    picture.caption =
        ArgumentText(ArgumentPath(o.file).filename()) + ": " + CodeSetName(opt.set) + " codes";
    // The cost needs a code for every state, so a partial coding is still drawn but its caption
    // leaves the figure out.
    if (complete)
        picture.caption +=
            ", switching cost " + std::to_string(SwitchingCost(picture.edges, *complete));
    picture.caption += "\nedges: weight × bits that toggle";
    std::string svg;
    try {
        svg = DrawStateGraph(picture);
    } catch (const DrawError& e) {
        io.err << o.file << ": " << e.what() << '\n';
        return ExitFileOrRunFailure;
    }
    if (!WriteOutput(opt.target, svg, io.err))
        return ExitFileOrRunFailure;
    // Missing codes give ExitUncoded even though the picture was written.
    return complete ? ExitCoded : ExitUncoded;
}

} // namespace tcoder::cli
