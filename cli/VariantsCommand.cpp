// variants: tables for a class, each with its answer key, and a summary for the teacher.
#include "Columns.h"
#include "Commands.h"
#include "NativeFile.h"
#include "TableFile.h"
#include "ToolFiles.h"
#include "Variants.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <sstream>

namespace tcoder::cli {

namespace {

// Turns the option words into a VariantRequest, has every table made in memory, and only then
// writes files, so a request that cannot be met leaves no trace on disk. Read checks each option
// alone, ImpossibleRequest checks how they fit together, and MakeVariants supplies the tables with
// their runs. Variants then writes a table and its answer key for each one, and last the summary.
// The limits written out in the option texts must be kept in step with the constants that Read
// passes to WholeNumber.
constexpr OptionSpec Options[] = {
    {"--states", "", "N", "states in each table, 2 to 32, numbered 1..N"},
    {"--rows", "", "R", "rows in each table: from N-1 up to N(N-1) pairs, without self-loops"},
    {"--count", "", "K", "how many tables, 1 to 999"},
    {"--seed", "", "S", "the seed, a whole number: the same seed gives the same files"},
    {"--weights", "", "A..B", "the weights of the rows (default 1..9, at most 32)"},
    {"--max-order-choices", "", "M",
     "only tables in which at most M code choices are decided by the\n"
     "candidate order rather than by the cost"},
    {"--allow-edge-ties", "", "", "let equally heavy edges compete for a place in the edge order"},
    {"--out-dir", "", "DIR", "the folder to write into"},
};

// A whole number within lo..hi, as an option's value.
uint64_t WholeNumber(std::string_view name, const std::string& text, uint64_t lo, uint64_t hi) {
    uint64_t v = 0;
    const char* const end = text.data() + text.size();
    // from_chars stops at the first character that is no digit, so "12x" is caught by p != end,
    // and a number beyond 64 bits by ec.
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || p != end || v < lo ||
        v > hi)
        throw UsageError{std::string(name) + " takes a whole number from " + std::to_string(lo) +
                         " to " + std::to_string(hi) + ", not \"" + text + "\""};
    return v;
}

// Each option is held to its own range here, which also makes the narrowing casts lossless. How
// options relate is left to ImpossibleRequest: 5 states with 3 rows pass here and are refused
// there, since 5 states need at least 4 rows.
VariantRequest Read(const Words& words) {
    if (!words.files().empty())
        throw UsageError{"variants takes no FILE"};
    const auto needed = [&words](std::string_view name) {
        const std::optional<std::string> v = words.value(name);
        if (!v)
            throw UsageError{"variants needs --states, --rows, --count, --seed and --out-dir"};
        return *v;
    };
    VariantRequest q;
    q.states =
        static_cast<int32_t>(WholeNumber("--states", needed("--states"), 2, MaxVariantStates));
    q.rows = static_cast<int32_t>(WholeNumber("--rows", needed("--rows"), 1, tcoder::MaxRows));
    q.count = static_cast<int>(WholeNumber("--count", needed("--count"), 1, MaxVariants));
    q.seed = WholeNumber("--seed", needed("--seed"), 0, UINT64_MAX);
    // Called only for its check: Variants dereferences this value without testing it.
    needed("--out-dir");
    if (const auto w = words.value("--weights")) {
        // Splits at the first "..": "2..7" gives "2" and "7". A missing end, as in "3..", reaches
        // WholeNumber as empty text and is refused there.
        const std::size_t dots = w->find("..");
        if (dots == std::string::npos)
            throw UsageError{"--weights takes A..B, not \"" + *w + "\""};
        q.minWeight =
            static_cast<int32_t>(WholeNumber("--weights", w->substr(0, dots), 1, MaxVariantWeight));
        q.maxWeight = static_cast<int32_t>(
            WholeNumber("--weights", w->substr(dots + 2), 1, MaxVariantWeight));
    }
    if (const auto m = words.value("--max-order-choices"))
        q.maxOrderChoices =
            static_cast<int>(WholeNumber("--max-order-choices", *m, 0, tcoder::MaxRows));
    q.edgeTies = words.has("--allow-edge-ties");
    return q;
}

// Pads to the width of count, at least two digits, so that names sort in number order: 7 of 150
// gives "variant-007", 7 of 12 gives "variant-07". The number must not exceed count, or the
// unsigned subtraction below could wrap.
std::string Numbered(int number, int count) {
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    std::string digits = std::to_string(number);
    return "variant-" + std::string(width - digits.size(), '0') + digits;
}

// The command that makes these tables again, wherever the folder is.
std::string CommandLine(const VariantRequest& q) {
    // The weights are spelled out even when they are the defaults, so the line does not depend on
    // what the defaults are.
    std::string c = "tcoder-cli variants --states " + std::to_string(q.states) + " --rows " +
                    std::to_string(q.rows) + " --count " + std::to_string(q.count) + " --seed " +
                    std::to_string(q.seed) + " --weights " + std::to_string(q.minWeight) + ".." +
                    std::to_string(q.maxWeight);
    // Tests whether a limit was given, not its value: a limit of 0 is a real restriction and must
    // appear.
    if (q.maxOrderChoices)
        c += " --max-order-choices " + std::to_string(*q.maxOrderChoices);
    if (q.edgeTies)
        c += " --allow-edge-ties";
    return c;
}

std::string Summary(const VariantRequest& q, const std::vector<Variant>& made) {
    std::ostringstream out;
    out << "Варианты: " << CommandLine(q) << "\n\n";
    std::vector<std::vector<std::string>> rows{
        {"вариант", "состояний", "строк", "качество", "выборов по порядку", "коды"}};
    for (std::size_t k = 0; k < made.size(); ++k) {
        const Explanation& x = made[k].run;
        std::string codes;
        // Codes are listed from state 1, so index s belongs to state s + 1: codes 00 and 01 become
        // "1=00 2=01".
        for (std::size_t s = 0; s < x.codes.size(); ++s) {
            if (s > 0)
                codes += ' ';
            codes += std::to_string(s + 1); // "=" + ... makes GCC 12 -O3 warn of a false overlap
            codes += '=';
            codes += x.codes[s];
        }
        // substr(8) drops the eight characters of "variant-" and keeps the padded number; it must
        // change along with the prefix in Numbered.
        rows.push_back({Numbered(static_cast<int>(k + 1), q.count).substr(8),
                        std::to_string(x.states), std::to_string(x.rows.size()), x.qualityText,
                        std::to_string(x.orderChoices()), codes});
    }
    PrintColumns(rows, "", out);
    return out.str();
}

int Variants(const Words& words, const Io& io) {
    const VariantRequest q = Read(words);
    const std::string outDir = *words.value("--out-dir");
    // Must come before MakeVariants, which answers an impossible request with an empty list and no
    // reason.
    if (const auto why = ImpossibleRequest(q))
        throw UsageError{*why};
    const std::vector<Variant> made = MakeVariants(q, io.env);
    // The search may give up early. A short list is refused as a whole here, before the folder is
    // made.
    if (static_cast<int>(made.size()) < q.count)
        throw UsageError{"only " + std::to_string(made.size()) + " distinct variants of " +
                         std::to_string(q.states) + " states and " + std::to_string(q.rows) +
                         (q.rows == 1 ? " row" : " rows") + " could be made, not " +
                         std::to_string(q.count) +
                         "; allow more (--weights, --max-order-choices, --allow-edge-ties)"};

    std::error_code ignored; // a folder that cannot be made fails each write
    std::filesystem::create_directories(ArgumentPath(outDir), ignored);
    const auto at = [&outDir](const std::string& name) {
        return ArgumentText(ArgumentPath(outDir) / ArgumentPath(name));
    };
    // One table serves all variants: each has exactly q.rows rows, so filling slots 1 to q.rows
    // replaces everything the previous variant put there.
    auto table = std::make_unique<RowTable>();
    for (std::size_t k = 0; k < made.size(); ++k) {
        const Variant& v = made[k];
        const std::string name = Numbered(static_cast<int>(k + 1), q.count);
        for (std::size_t i = 0; i < v.rows.size(); ++i)
            (*table)[static_cast<int32_t>(i + 1)] = v.rows[i];
        const std::string prs = at(name + ".prs");
        const std::string txt = at(name + ".txt");
        // Each file has a sink of its own, so a failure is reported under the path it concerns.
        PrefixedSink prsSink(io.err, prs);
        PrefixedSink txtSink(io.err, txt);
        // The answer key is tried only after its table was written. The first failure ends the
        // command, and the files of earlier variants stay.
        if (!WriteTableFile(ArgumentPath(prs), static_cast<int32_t>(v.rows.size()), q.states,
                            *table, prsSink, StreamTargets::WriteDirectly) ||
            !WriteResult(txt, v.run.qualityText, v.run.codes, txtSink, io))
            return ExitFileOrRunFailure;
    }
    const std::string summary = Summary(q, made);
    // Written after all the variants, so a run that fails on one of them writes no new summary.
    if (!WriteOutput(at("summary.txt"), summary, io))
        return ExitFileOrRunFailure;
    io.out << summary;
    return ExitCoded;
}

} // namespace

// The promise that nothing is written on bad usage rests on the order in Variants: every
// UsageError is thrown before the folder is created.
constexpr Command VariantsCommand{
    "variants",
    "make tables for a class, each with its answer key",
    "--states N --rows R --count K --seed S [OPTION]... --out-dir DIR",
    "variants makes K distinct tables for a class and writes each as DIR/variant-01.prs, ...\n"
    "with its answer key beside it, the result file the program writes for it\n"
    "(variant-01.txt, ...), and DIR/summary.txt for the teacher: each variant's states, rows,\n"
    "quality, code choices decided by the candidate order, and codes. Each table is connected,\n"
    "has the states 1..N, distinct pairs without self-loops, and is coded fully. By default no\n"
    "two equally heavy edges compete for a place in the edge order, so that the program decides\n"
    "by order rather than by weight or cost only among candidates of equal cost; the summary\n"
    "counts those choices. The same seed gives the same files on every system. A request that\n"
    "cannot be met is bad usage (exit 64), and then nothing is written.",
    Options,
    "",
    Variants,
};

} // namespace tcoder::cli
