// draw: FILE's state graph with its codes, as SVG.
#include "Commands.h"
#include "Draw.h"
#include "NativeFile.h"
#include "ToolFiles.h"

namespace tcoder::cli {

namespace {

constexpr OptionSpec Options[] = {
    CodesOption,  FillCodesOption,
    BudgetOption, NodesOption,
    JobsOption,   {"--out", "-o", "GRAPH.svg", "the picture to write (-: standard output)"},
};

// Usage errors are thrown before FILE is read. From then on a failure returns
// ExitFileOrRunFailure, while an incomplete coding still yields a picture and is told apart by the
// exit status alone.
int Draw(const Words& words, const Io& io) {
    const CodeWords codeWords = CodeWords::Read(words);
    if (words.files().size() != 1)
        throw UsageError{"draw takes one FILE"};
    const std::string file = words.files()[0];
    const std::optional<std::string> target = words.value("--out");
    if (!target)
        throw UsageError{"draw needs -o GRAPH.svg"};
    const CodeChoice choice = codeWords.forSet();

    // This has to come before the coding and the write: with FILE and the target being the same
    // file, the picture would replace the table it was drawn from.
    if (OverwritesAnInput({file}, {*target}, io.err))
        return ExitFileOrRunFailure;
    const std::optional<CodedFile> f = CodeFile(file, codeWords.set, choice, io.env, io.err);
    if (!f)
        return ExitFileOrRunFailure;
    const Run& o = f->run;
    GraphPicture picture;
    // The number of codes decides how many labels there are. A state without a name is labelled by
    // its number, so index 2 becomes "3".
    for (std::size_t i = 0; i < f->codes.size(); ++i)
        picture.labels.push_back(i < o.names.size() ? o.names[i] : std::to_string(i + 1));
    picture.codes = CodeTexts(f->codes, o.codeLen);
    picture.edges = f->chosen.edges;
    // Holds a value when the codes can be costed as a whole. Without it the caption leaves the
    // switching cost out and the command ends with ExitUncoded.
    const std::optional<std::vector<uint32_t>> complete = CompleteCodes(f->codes);
    picture.caption = ArgumentText(ArgumentPath(o.file).filename()) + ": " +
                      CodeSetName(codeWords.set) + " codes";
    if (complete)
        picture.caption +=
            ", switching cost " + std::to_string(SwitchingCost(picture.edges, *complete));
    picture.caption += "\nedges: weight × bits that toggle";
    std::string svg;
    try {
        // The whole SVG is built in memory first, so a DrawError returns before WriteOutput is
        // called for the target.
        svg = DrawStateGraph(picture);
    } catch (const DrawError& e) {
        io.err << o.file << ": " << e.what() << '\n';
        return ExitFileOrRunFailure;
    }
    if (!WriteOutput(*target, svg, io))
        return ExitFileOrRunFailure;
    return complete ? ExitCoded : ExitUncoded;
}

} // namespace

constexpr Command DrawCommand{
    "draw",
    "draw the state graph with its codes as SVG",
    "FILE [OPTION]... -o GRAPH.svg",
    "draw draws the state graph of FILE as SVG, laid out by Graphviz: each state with its code,\n"
    "each transition pair as one edge with its weight and the bits that toggle on it; the dearer\n"
    "the edge (weight x bits), the thicker and redder. Uncoded states are dashed.",
    Options,
    "",
    Draw,
};

} // namespace tcoder::cli
