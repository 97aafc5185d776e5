// explain: the greedy run of one FILE step by step.
#include "Commands.h"
#include "Explain.h"
#include "RunMessages.h"

namespace tcoder::cli {

namespace {

constexpr OptionSpec Options[] = {
    {"--json", "", "",
     "one JSON object instead: states (as encode --json gives them), steps\n"
     "and quality, with the edges, their order, the seeds and the transitions"},
};

// The exit code tells the outcomes apart: a file that cannot be read and a run that stopped early
// give ExitFileOrRunFailure, a finished run gives ExitUncoded or ExitCoded. A wrong number of
// files throws instead, before anything is read.
int Explain(const Words& words, const Io& io) {
    if (words.files().size() != 1)
        throw UsageError{"explain takes one FILE"};
    const std::string& file = words.files()[0];
    // ExplainFile reports a file it cannot read on io.err itself, so the return below adds no
    // message of its own.
    const std::optional<Explanation> x = ExplainFile(file, io.env, io.err);
    if (!x)
        return ExitFileOrRunFailure;
    if (words.has("--json"))
        PrintExplanationJson(*x, file, io.out);
    else
        PrintExplanation(*x, file, io.out);
    // Tested only after printing, so the steps of a run that broke off still reach io.out. The
    // message goes to io.err, which keeps the --json output a single object.
    if (!x->completed) {
        io.err << file << ": " << std::string(text::RunFailed) << '\n';
        return ExitFileOrRunFailure;
    }
    return x->uncoded() ? ExitUncoded : ExitCoded;
}

} // namespace

constexpr Command ExplainCommand{
    "explain",
    "show the greedy run step by step, in Russian, for hand work",
    "FILE [--json]",
    "explain shows, in Russian, how the program codes FILE (a .prs table or a KISS2 machine),\n"
    "step by step in the terms of the greedy algorithm: the edges (rows of one pair of states\n"
    "merged, their weights added) and their order with the weights, the seed codes, then for\n"
    "each state coded the edge, every candidate code with its cost and why the one chosen won\n"
    "(the lowest cost; on a tie the first candidate), or that it stayed uncoded; then the\n"
    "transitions with both codes, the bits that toggle, weight and cost, and the quality's\n"
    "numerator, denominator and value. Its codes and quality are encode's: it watches the\n"
    "same run.",
    Options,
    "",
    Explain,
};

} // namespace tcoder::cli
