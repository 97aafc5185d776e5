// encode: each FILE coded as the windowed program codes it, its result printed and written.
#include "Commands.h"
#include "NativeFile.h"
#include "Printing.h"
#include "RunMessages.h"
#include "ToolFiles.h"
#include "WholeFile.h"

#include <filesystem>
#include <map>
#include <sstream>

namespace tcoder::cli {

namespace {

constexpr OptionSpec Options[] = {
    {"--json", "", "", "one JSON object per FILE instead, one per line"},
    {"--compare", "", "",
     "also give the switching cost (the sum over the transitions of weight x\n"
     "bits that differ, i.e. flip-flop toggles) of the greedy codes, of plain\n"
     "binary codes (state n gets n-1) and of the best codes an exact search\n"
     "finds, with its proven lower bound and the codes themselves"},
    {"--fill", "", "",
     "for --compare: first give each uncoded state, in number order, the free\n"
     "code that adds the least switching cost (the result stays as it was)"},
    BudgetOption,
    NodesOption,
    JobsOption,
    {"--out", "", "PATH",
     "write the result file to PATH (one FILE only; -: to standard output,\n"
     "instead of what it holds as text)"},
    {"--out-dir", "", "DIR", "write the result file of each FILE to DIR/<name>.txt"},
};

// The folder and the extension of the input are dropped: a/x.prs and b/x.kiss2 both lead to
// DIR/x.txt. Targets() refuses such a pair.
std::string OutDirPath(const std::string& dir, const std::string& file) {
    return ArgumentText(ArgumentPath(dir) / ArgumentPath(file).stem().concat(".txt"));
}

// targets[k]: where the result file of files[k] goes; none without --out or --out-dir.
std::vector<std::string> Targets(const Words& words) {
    const std::vector<std::string>& files = words.files();
    const std::optional<std::string> out = words.value("--out");
    const std::optional<std::string> outDir = words.value("--out-dir");
    if (out && outDir)
        throw UsageError{"--out and --out-dir cannot be used together"};
    if (out && files.size() != 1)
        throw UsageError{"--out takes one FILE; use --out-dir for several"};
    if (out == StandardOutput && (words.has("--json") || words.has("--compare")))
        throw UsageError{"--out - writes the result file where --json and --compare print"};
    if (out)
        return {*out};
    std::vector<std::string> targets;
    if (outDir) {
        // Maps each target to the input that claimed it first, so that the error can name both
        // inputs. The key comes from WriteTargetOf and not from the path text, because two
        // spellings can lead to one file.
        std::map<WriteTargetKey, std::string> taken; // two names of one file are one target
        for (const std::string& f : files) {
            const std::string t = OutDirPath(*outDir, f);
            if (const auto [it, fresh] = taken.emplace(WriteTargetOf(ArgumentPath(t)), f); !fresh)
                throw UsageError{BothWrittenTo(it->second, f, t)};
            targets.push_back(t);
        }
    }
    return targets;
}

// Handles the files one after another: code, compare if asked, write, print, then fold the status
// into the exit code. A file that fails does not end the loop; a stopped batch or a failed output
// stream does.
int Encode(const Words& words, const Io& io) {
    const bool json = words.has("--json");
    const bool compare = words.has("--compare");
    const CodeWords codes = CodeWords::Read(words);
    const std::vector<std::string>& files = words.files();
    if (files.empty())
        throw UsageError{"encode needs at least one FILE"};
    // Conflicting options and colliding targets throw here, before an input is coded or a folder
    // is made.
    const std::vector<std::string> targets = Targets(words);
    const CodeChoice choice{codes.fill, codes.limits()};

    // Shared by the check below and by each WriteBatchResult call in the loop, so it must outlive
    // the loop and not be created anew for each file.
    RunFiles written; // the inputs, and the outputs once written
    if (OverwritesAnInput(files, targets, written, io.err))
        return ExitFileOrRunFailure;
    if (const auto outDir = words.value("--out-dir")) {
        std::error_code ignored; // a folder that cannot be made fails each write
        std::filesystem::create_directories(ArgumentPath(*outDir), ignored);
    }

    // Only gets worse: a file or run failure overrides what was there, while an uncoded result
    // replaces nothing but ExitCoded. Uncoded then failed gives ExitFileOrRunFailure, and so does
    // failed then uncoded.
    int worst = ExitCoded;
    for (std::size_t k = 0; k < files.size(); ++k) {
        FileReport r{files[k], EncodeOne(files[k], io.env, io.err), std::nullopt, std::nullopt};
        bool stopped = false;
        // Comparison and writing need a finished run. When the encoding holds another alternative
        // they are skipped, but the report is still printed and counted below.
        if (const auto* run = std::get_if<Run>(&r.encoding)) {
            // The encoding-error window's notice, line by line as the window shows it.
            if (run->uncoded) {
                std::istringstream lines{std::string(text::UncodedNotice)};
                for (std::string line; std::getline(lines, line);)
                    io.err << r.file << ": " << line << '\n';
            }
            if (compare)
                r.comparison = ChooseCodes(*run, choice);
            if (!targets.empty()) {
                // Messages about the write carry the target's name, not the input's. The sink's
                // first message becomes the write failure in the report.
                PrefixedSink sink(io.err, targets[k]);
                const BatchWrite w = WriteBatchResult(files, k, targets[k], run->qualityText,
                                                      run->codes, written, sink, io);
                if (w != BatchWrite::Written)
                    r.writeFailure = sink.first();
                // Remembered instead of leaving at once, so that this file's report is still
                // printed and its status counted before the loop ends.
                stopped = w == BatchWrite::Stopped;
            }
        }
        // The text report is left out when the target is standard output, since the result file
        // itself has gone there. Targets() has already ruled out --json in that case.
        if (json)
            PrintJson(r, compare, io.out);
        else if (targets.empty() || targets[k] != StandardOutput)
            PrintText(r, files.size() > 1, io.out);
        // Flushing after each file brings its result out before the next one is coded, and shows a
        // broken output stream early enough to spare the remaining work.
        if (!io.out.flush())
            break; // RunCli reports it
        const Status s = r.status();
        if (s == Status::FileError || s == Status::RunFailure)
            worst = ExitFileOrRunFailure;
        else if (s == Status::Uncoded && worst == ExitCoded)
            worst = ExitUncoded;
        if (stopped)
            break;
    }
    return worst;
}

} // namespace

constexpr Command EncodeCommand{
    "encode",
    "code each table or machine as the windowed program does",
    "[OPTION]... FILE...",
    "encode codes the states of each FILE, a .prs transition table or a .kiss2 machine, as the\n"
    "windowed program does when it has just started, loads that file and calculates. It prints\n"
    "what the result file would hold; messages go to standard error.",
    Options,
    "quality is the windowed program's coding quality, total_cost / weight_sum (all three in\n"
    "JSON): total_cost adds weight x weight x differing bits over the merged transitions as the\n"
    "greedy coding gives their second state its code (the pair coded first is left out);\n"
    "weight_sum adds the weights of the first N merged transitions in the program's order, N the\n"
    "number of states. None of them is the switching cost.",
    Encode,
};

} // namespace tcoder::cli
