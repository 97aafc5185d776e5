/*
 * Reads a command's words in one pass, then checks them as a whole. ParseWords sorts the words
 * into FILEs and options and hands each option to the command's own lambda, which tries the
 * options it knows in turn. OptionValue fetches a value and moves the shared index onto it, so the
 * loop goes on at the right word. Rules that need the whole line, such as the number of FILEs or
 * which options go together, are tested after that pass. Bad usage leaves as a UsageError, so a
 * caller gets a complete options struct or none.
 */
#include "Options.h"

#include "NativeFile.h"
#include "ToolFiles.h"
#include "WholeFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <map>

namespace tcoder::cli {

// help2man reads it as "or:" lines, sections ending in a colon, and indented options.
const char* const UsageText =
    R"(Usage: tcoder-cli encode [OPTION]... FILE...
  or:  tcoder-cli import MACHINE.kiss2 -o TABLE.prs
  or:  tcoder-cli export FILE --format FORMAT [OPTION]... -o OUT
  or:  tcoder-cli draw FILE [OPTION]... -o GRAPH.svg
  or:  tcoder-cli --help | --version
Codes the states of finite automata for T flip-flops as the windowed program tcoder does,
compares the codes with the best possible ones, and writes them out for logic synthesis.

encode codes the states of each FILE, a .prs transition table or a .kiss2 machine, as the
windowed program does when it has just started, loads that file and calculates. It prints
what the result file would hold; messages go to standard error.

Options of encode:
  --json            one JSON object per FILE instead, one per line
  --compare         also give the switching cost (the sum over the transitions of weight x
                    bits that differ, i.e. flip-flop toggles) of the greedy codes, of plain
                    binary codes (state n gets n-1) and of the best codes an exact search
                    finds, with its proven lower bound and the codes themselves
  --fill            for --compare: first give each uncoded state, in number order, the free
                    code that adds the least switching cost (the result stays as it was)
  --budget SECONDS  time the exact search may take for each FILE (default 5; 0: no search)
  --nodes N         stop the search after N nodes: the same result on every computer
                    (with --budget too, whichever comes first; 0: no search)
  --out PATH        write the result file to PATH (one FILE only)
  --out-dir DIR     write the result file of each FILE to DIR/<name>.txt

quality is the windowed program's coding quality, total_cost / weight_sum (all three in
JSON): total_cost adds weight x weight x differing bits over the merged transitions as the
greedy coding gives their second state its code (the pair coded first is left out);
weight_sum adds the weights of the first N merged transitions in the program's order, N the
number of states. None of them is the switching cost.

import writes a KISS2 machine as a .prs transition table and prints each state's number and
name.

Options of import:
  -o, --out PATH    the table file to write

export writes the states of FILE with their codes for other tools.

Options of export:
  --format codes    one line per state: number, name (a table's: the number), code
  --format kiss2    the machine (KISS2 only) with one .code line per state
  --format pla      the excitation logic (KISS2 only) as a PLA of .type fr: inputs x1..
                    then the state bits q1.. (q1 is the code's first character), outputs
                    the flip-flop inputs then y1..; one product per row, a present state
                    "*" once per state; codes no state has and "-" outputs are don't-cares
  --format blif     the machine (KISS2 only) as a BLIF model: one latch per code bit,
                    starting at state 1's code, and its logic as .names tables (what the
                    machine leaves open is 0)
  --ff t|d          T flip-flops (default; t = present code xor next code, and the BLIF
                    latch takes q xor t) or D flip-flops (d = the next code)
  -o, --out OUT     the file to write

draw draws the state graph of FILE as SVG, laid out by Graphviz: each state with its code,
each transition pair as one edge with its weight and the bits that toggle on it; the dearer
the edge (weight x bits), the thicker and redder. Uncoded states are dashed.

Options of draw:
  -o, --out GRAPH.svg  the picture to write

Options of export and draw, for the codes they use:
  --codes SET       greedy (default; the codes encode gives), binary (state n gets n-1)
                    or best (the exact search's, limited by --budget and --nodes as above)
  --fill            give uncoded states codes first, as for --compare; without it a state
                    left uncoded stops kiss2, pla and blif (exit 3, nothing written)
  --budget SECONDS, --nodes N
                    the limits of the exact search for --codes best, as for encode

Files:
  A FILE of - is standard input: a table for encode, a machine for import. Other files are
  read only when they are regular files. An output replaces a regular file atomically,
  keeping its permissions, ACL and attributes; a FIFO, a device (a pipe, a terminal) or a
  name of the tool's own descriptor (/dev/stdout, /dev/fd/N) is written into. An output
  that is one of the inputs is refused before anything is written. Every option that takes a
  value also takes the form --option=value.

Exit status:
  0 every FILE coded; 3 some state stayed uncoded; 2 a file could not be read or written,
  standard output failed, or a run failed; 64 bad usage.
)";

namespace {

// Applies only when neither --budget nor --nodes is given. UsageText states the same number, so
// change both together.
constexpr double DefaultBudgetSeconds = 5;
// The limit itself is still accepted. It keeps the conversion in Limits within range: 1e6 seconds
// are 1e15 nanoseconds, which fit in 64 bits.
constexpr double MaxBudgetSeconds = 1e6;

// Splits "--name=value" and "--name value"; returns nullopt when arg is not that option.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name) {
    const std::string& a = args[i];
    std::optional<std::string> value;
    // The next word is the value whatever it looks like: in "--out --json" it is "--json". Moving
    // i keeps ParseWords from reading that word again as a FILE or an option. In the other form
    // the "=" is part of the match, so "--out-dir=d" is not mistaken for "--out"; for
    // "--out=r.txt" the value starts at position 6.
    if (a == name && i + 1 < args.size())
        value = args[++i];
    else if (a == name || a.starts_with(name + "="))
        value = a.substr(std::min(a.size(), name.size() + 1));
    // Catches "--out" as the last word (min keeps substr inside the word, which gives an empty
    // text), "--out=" and "--out" followed by an empty word. Callers can rely on a returned value
    // having at least one character.
    if (value && value->empty())
        throw UsageError{name + " needs a value"};
    return value;
}

// Decimal digits with at most one point: no sign, exponent, hexadecimal, "inf" or "nan".
double ParseBudget(const std::string& text) {
    const char* const end = text.data() + text.size();
    // from_chars alone would also take "-1", "inf" and "nan", so the characters are checked first.
    // One digit is required, which refuses a lone "."; "5", "0.5" and ".5" pass.
    const bool decimal = text.find_first_not_of("0123456789.") == std::string::npos &&
                         std::count(text.begin(), text.end(), '.') <= 1 &&
                         text.find_first_of("0123456789") != std::string::npos;
    double v = 0;
    // The number must use up the whole text. A result of 0 is valid here and tells Limits to run
    // no search.
    if (!decimal || std::from_chars(text.data(), end, v, std::chars_format::fixed).ptr != end ||
        v > MaxBudgetSeconds)
        throw UsageError{"--budget takes a number of seconds, not \"" + text + "\""};
    return v;
}

uint64_t ParseNodes(const std::string& text) {
    uint64_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [p, ec] = std::from_chars(first, last, v);
    // The number must start with a digit, use up the whole text and fit in 64 bits: "10k" stops at
    // the "k" and 18446744073709551616 sets an error code, so both are refused. 0 passes and means
    // no search.
    if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || p != last)
        throw UsageError{"--nodes takes a whole number of search nodes, not \"" + text + "\""};
    return v;
}

// The FILEs among the words after the command. Every other word is an option, which `take`
// consumes (moving i past its value) or refuses; after "--" every word is a FILE, and "-" is
// always one.
std::vector<std::string> ParseWords(const std::vector<std::string>& args,
                                    const std::function<bool(std::size_t& i)>& take) {
    std::vector<std::string> files;
    bool options = true;
    // args[0] is the command, so reading starts at 1. For "encode --out r.txt m.prs", take moves i
    // from 1 to 2, the loop steps to 3, and m.prs becomes the only FILE.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Emptiness is tested before a[0] is looked at, and an empty word counts as a FILE. Once
        // options is false, a second "--" is a FILE too.
        if (!options || a.empty() || a[0] != '-' || a == "-")
            files.push_back(a);
        else if (a == "--")
            options = false;
        else if (!take(i))
            throw UsageError{"unknown option " + a};
    }
    return files;
}

// The file an import, export or draw writes: -o PATH or --out PATH.
std::optional<std::string> OutputOption(const std::vector<std::string>& args, std::size_t& i) {
    // "-o=PATH" also works, through OptionValue, but "-oPATH" matches neither name and ends as an
    // unknown option.
    if (auto p = OptionValue(args, i, "-o"))
        return p;
    return OptionValue(args, i, "--out");
}

// The search's limits; none: run no search.
std::optional<SearchLimits> Limits(std::optional<double> budgetSeconds,
                                   std::optional<uint64_t> nodes) {
    // With --nodes alone no time limit is added, since one would make the result depend on the
    // computer's speed.
    if (!budgetSeconds && !nodes)
        budgetSeconds = DefaultBudgetSeconds;
    // A zero in either limit turns the search off even when the other is positive, as in --budget
    // 10 --nodes 0.
    if ((budgetSeconds && *budgetSeconds == 0) || (nodes && *nodes == 0))
        return std::nullopt;
    SearchLimits l;
    // The cast cuts to whole nanoseconds: 0.5 seconds become 500000000.
    if (budgetSeconds)
        l.time = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(*budgetSeconds));
    l.nodes = nodes;
    return l;
}

// What --fill, --budget and --nodes say, and for export and draw --codes.
struct CodeWords {
    CodeSet set = CodeSet::Greedy;
    bool fill = false;
    // Both limits stay unset until given, because Limits must tell "not given" from 0.
    std::optional<double> budgetSeconds;
    std::optional<uint64_t> nodes;

    // Takes args[i] when it is one of these options (--codes only when asked).
    bool take(const std::vector<std::string>& args, std::size_t& i, bool withSet) {
        // True means the word was used and i may have moved onto its value. False leaves i where
        // it was, so the caller can try its own options on the same word. Without withSet, --codes
        // is not matched here, which makes it an unknown option for encode.
        if (args[i] == "--fill") {
            fill = true;
        } else if (auto v = withSet ? OptionValue(args, i, "--codes") : std::nullopt) {
            // The accepted spellings come from CodeSetName. A new set must be added to this array,
            // and to the message below, before it can be chosen.
            const CodeSet sets[] = {CodeSet::Greedy, CodeSet::Binary, CodeSet::Best};
            const auto it = std::find_if(std::begin(sets), std::end(sets),
                                         [&v](CodeSet s) { return *v == CodeSetName(s); });
            if (it == std::end(sets))
                throw UsageError{"--codes takes greedy, binary or best, not \"" + *v + "\""};
            set = *it;
        } else if (auto b = OptionValue(args, i, "--budget")) {
            budgetSeconds = ParseBudget(*b);
        } else if (auto n = OptionValue(args, i, "--nodes")) {
            nodes = ParseNodes(*n);
        } else {
            return false;
        }
        return true;
    }

    // For export and draw: a search only for the best codes, and there it must run.
    CodeChoice forSet() const {
        // With greedy or binary codes, --budget and --nodes are still checked for form in take,
        // but the choice carries no search.
        const CodeChoice c{fill,
                           set == CodeSet::Best ? Limits(budgetSeconds, nodes) : std::nullopt};
        // Limits fills in the default time, so the search is absent here only when a limit is 0:
        // --codes best alone is accepted, --codes best --nodes 0 is refused.
        if (set == CodeSet::Best && !c.search)
            throw UsageError{"--codes best needs a search: --budget and --nodes above 0"};
        return c;
    }
};

std::string OutDirPath(const std::string& dir, const std::string& file) {
    // stem drops the directory and the last extension, and ".txt" is appended, not swapped in for
    // another extension: with DIR out, a/m.v2.prs gives out/m.v2.txt, where a swap would give
    // out/m.txt.
    return ArgumentText(ArgumentPath(dir) / ArgumentPath(file).stem().concat(".txt"));
}

} // namespace

EncodeOptions ParseEncode(const std::vector<std::string>& args) {
    EncodeOptions o;
    CodeWords codes;
    o.files = ParseWords(args, [&](std::size_t& i) {
        const std::string& a = args[i];
        if (a == "--json")
            o.json = true;
        else if (a == "--compare")
            o.compare = true;
        else if (codes.take(args, i, false))
            return true;
        else if (auto p = OptionValue(args, i, "--out"))
            o.out = *p;
        else if (auto d = OptionValue(args, i, "--out-dir"))
            o.outDir = *d;
        else
            return false;
        return true;
    });
    if (o.files.empty())
        throw UsageError{"encode needs at least one FILE"};
    if (o.out && o.outDir)
        throw UsageError{"--out and --out-dir cannot be used together"};
    // With exactly one FILE, the single path put into targets below matches files one to one.
    if (o.out && o.files.size() != 1)
        throw UsageError{"--out takes one FILE; use --out-dir for several"};
    // Filled in whether or not --compare was given; with no limit words it holds a search of 5
    // seconds.
    o.choice = {codes.fill, Limits(codes.budgetSeconds, codes.nodes)};
    if (o.out)
        o.targets = {*o.out};
    if (o.outDir) {
        // The value is the FILE that claimed the target first, kept so that the message can name
        // both.
        std::map<WriteTargetKey, std::string> taken; // two names of one file are one target
        for (const std::string& f : o.files) {
            const std::string t = OutDirPath(*o.outDir, f);
            // emplace leaves an existing entry alone, so it->second is still the earlier FILE.
            // With --out-dir out, a/m.prs and b/m.kiss2 both lead to out/m.txt and are refused; so
            // is one FILE listed twice.
            if (const auto [it, fresh] = taken.emplace(WriteTargetOf(ArgumentPath(t)), f); !fresh)
                throw UsageError{it->second + " and " + f + " would both be written to " + t};
            o.targets.push_back(t);
        }
    }
    return o;
}

ImportOptions ParseImport(const std::vector<std::string>& args) {
    std::optional<std::string> target;
    const std::vector<std::string> files = ParseWords(args, [&](std::size_t& i) {
        // For any other option this is empty, and the false returned below makes ParseWords refuse
        // the word by name.
        const auto p = OutputOption(args, i);
        if (p)
            target = *p;
        return p.has_value();
    });
    // Refuses none as well as several, so files[0] below exists.
    if (files.size() != 1)
        throw UsageError{"import takes one KISS2 file"};
    if (!target)
        throw UsageError{"import needs -o TABLE.prs"};
    return {files[0], *target};
}

ExportOptions ParseExport(const std::vector<std::string>& args) {
    CodeWords codes;
    // Optional, so that the checks after the pass can tell a missing --format from a chosen one,
    // and an explicit "--ff t" from the default.
    std::optional<Format> format;
    std::optional<FlipFlop> ff;
    std::optional<std::string> target;
    const std::vector<std::string> files = ParseWords(args, [&](std::size_t& i) {
        if (codes.take(args, i, true))
            return true;
        if (auto f = OptionValue(args, i, "--format")) {
            // Built on first use and kept for later calls. The match is exact, so "PLA" is
            // refused.
            static const std::map<std::string, Format> known{{"codes", Format::Codes},
                                                             {"kiss2", Format::Kiss2},
                                                             {"pla", Format::Pla},
                                                             {"blif", Format::Blif}};
            const auto it = known.find(*f);
            if (it == known.end())
                throw UsageError{"--format takes codes, kiss2, pla or blif, not \"" + *f + "\""};
            format = it->second;
        } else if (auto t = OptionValue(args, i, "--ff")) {
            if (*t != "t" && *t != "d")
                throw UsageError{"--ff takes t or d, not \"" + *t + "\""};
            ff = *t == "t" ? FlipFlop::T : FlipFlop::D;
        } else if (auto p = OutputOption(args, i)) {
            target = *p;
        } else {
            return false;
        }
        return true;
    });
    if (files.size() != 1)
        throw UsageError{"export takes one FILE"};
    if (!format)
        throw UsageError{"export needs --format codes, kiss2, pla or blif"};
    if (!target)
        throw UsageError{"export needs -o OUT"};
    // Judged by the FILE's name alone, without opening it. format can be dereferenced because the
    // check above has run.
    if (*format != Format::Codes && !IsKiss2Name(files[0]))
        throw UsageError{"--format kiss2, pla and blif need a KISS2 machine (.kiss2, .kiss)"};
    // Asks whether --ff was given, not what it says: --format codes --ff t is refused although T
    // is the default.
    if (ff && *format != Format::Pla && *format != Format::Blif)
        throw UsageError{"--ff is for --format pla and blif"};
    // forSet can still throw here, so its complaint about --codes best comes after all the checks
    // above.
    return {files[0], *format, ff.value_or(FlipFlop::T), codes.set, codes.forSet(), *target};
}

DrawOptions ParseDraw(const std::vector<std::string>& args) {
    CodeWords codes;
    std::optional<std::string> target;
    const std::vector<std::string> files = ParseWords(args, [&](std::size_t& i) {
        if (codes.take(args, i, true))
            return true;
        const auto p = OutputOption(args, i);
        if (p)
            target = *p;
        return p.has_value();
    });
    if (files.size() != 1)
        throw UsageError{"draw takes one FILE"};
    if (!target)
        throw UsageError{"draw needs -o GRAPH.svg"};
    // As in export, forSet refuses --codes best with a zero limit, so a returned struct that asks
    // for the best codes carries a search.
    return {files[0], codes.set, codes.forSet(), *target};
}

} // namespace tcoder::cli
