/*
 * Takes a command line from its words to an exit status. RunCommand picks the command and turns
 * exceptions into messages and exit codes, and RunCli adds the check that standard output arrived.
 * The commands check their words and refuse an output that is also an input before they load or
 * write anything. EncodeOne loads one file into a fresh Store, runs the greedy coding and gathers
 * the result in an Outcome, which the printers, Compare and ChosenCodes then read. Export and draw
 * reach it through ChosenCodes, while import stops after loading and writes the table.
 */
#include "Cli.h"

#include "CodeSearch.h"
#include "Draw.h"
#include "Export.h"
#include "Kiss2.h"
#include "Math_1.h"
#include "Messages.h"
#include "NativeFile.h"
#include "ResultFile.h"
#include "TableFile.h"
#include "Utf8.h"
#include "WholeFile.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <unistd.h>

#ifndef TCODER_VERSION
#define TCODER_VERSION "unknown"
#endif

namespace tcoder::cli {

namespace {

// Laid out so that help2man makes the manual page from it: "or:" lines, sections ending in
// a colon, options indented.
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

// The FILE that names standard input.
const char* const StandardInput = "-";

// Applies when neither --budget nor --nodes is given; see Limits.
constexpr double DefaultBudgetSeconds = 5;
// Keeps the budget well inside a 64-bit count of nanoseconds: 1e6 seconds are 1e15, and the count
// ends near 9.2e18.
constexpr double MaxBudgetSeconds = 1e6;

// Thrown while the words are checked and caught in RunCommand, which prints the text with the
// usage and returns ExitUsage. It is not a std::exception, so it needs a handler of its own.
struct UsageError {
    std::string text;
};

// File names are bytes as the shell hands them over (on Windows UTF-8), passed on unchanged
// (ArgumentPath): a name in another encoding than UTF-8 must reach its own file.
bool IsKiss2Name(const std::string& file) {
    // The extension decides how a file is read, whatever its case: "M.KISS2" is a machine. "-" has
    // no extension, so encode reads standard input as a table.
    std::string suffix = ArgumentText(ArgumentPath(file).extension());
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == ".kiss2" || suffix == ".kiss";
}

QStringList QStrings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& t : texts)
        list.append(QString::fromStdString(t));
    return list;
}

// Reports each message on stderr under the name of the file it is about.
class PrefixedSink : public MessageSink {
public:
    PrefixedSink(std::ostream& err, std::string prefix) : err_(err), prefix_(std::move(prefix)) {}
    // The entry for the readers and writers that report through MessageSink; the number that comes
    // with the text is ignored.
    void error(const QString& text, int) override { say(text.toStdString()); }
    void say(const std::string& text) {
        err_ << prefix_ << ": " << text << '\n';
        remember(text);
    }
    // For a message already told in a form of its own.
    void remember(const std::string& text) {
        // Later messages are printed but do not replace the first, which becomes the message of
        // the Outcome. LoadTable also takes an empty first() as the sign that nothing went wrong.
        if (!first_)
            first_ = text;
    }
    const std::optional<std::string>& first() const { return first_; }

private:
    // A reference, so the stream must outlive the sink.
    std::ostream& err_;
    std::string prefix_;
    std::optional<std::string> first_;
};

// The status alone does not tell whether there is a result: WriteResult sets FileError after a
// completed run. Outcome::ran tells that.
enum class Status { Coded, Uncoded, RunFailure, FileError };

// These words are the "status" values of the JSON output, so changing one changes what its readers
// see.
const char* StatusName(Status s) {
    switch (s) {
    case Status::Coded:
        return "coded";
    case Status::Uncoded:
        return "uncoded";
    case Status::RunFailure:
        return "run-failure";
    case Status::FileError:
        return "file-error";
    }
    return "file-error";
}

// Characters on screen, counted as UTF-8 sequences (state names come from the user's files).
std::size_t Utf8Width(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a sequence and are not counted. "é" is C3 A9: C3 counts,
    // A9 does not, so the width is 1.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

// A message on one line: the dialog's line breaks and runs of spaces become one space.
std::string OneLine(const std::string& text) {
    // A run of blanks just sets gap, and the one space is written when the next other character
    // arrives, so "a \n b" becomes "a b".
    std::string line;
    bool gap = false;
    for (char ch : text) {
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
            gap = true;
            continue;
        }
        if (gap)
            line += ' ';
        gap = false;
        line += ch;
    }
    // A run at the end has no character after it and is written here; blanks at either end shrink
    // to one space but are not removed.
    if (gap)
        line += ' ';
    return line;
}

struct Comparison {
    std::optional<int64_t> greedy;        // none while a state is uncoded and not filled
    bool greedyFilled = false;            // --fill gave codes to uncoded states
    // One entry per state in number order. Where an uncoded state was not filled, these are the
    // run's own texts.
    std::vector<std::string> greedyCodes; // as costed, filled codes included
    int64_t binary = 0;
    std::optional<SearchResult> best; // none when no search ran
};

struct Outcome {
    std::string file;
    // Starts as the failure, so the early returns of EncodeOne for a file that cannot be loaded
    // need not set it.
    Status status = Status::FileError;
    // The first message about the file, or the notice on uncoded states; empty when all went well.
    std::optional<std::string> message;
    bool ran = false; // the run completed: the fields below hold its result
    int32_t codeLen = 0;
    // names[i] belongs to state i + 1, as codes[i] does.
    std::vector<std::string> names;      // KISS2 state names; empty for a table file
    std::optional<Kiss2Machine> machine; // a KISS2 input as read
    std::vector<TTransition> rows;       // the table as read
    int32_t states = 0;
    std::vector<std::string> codes;
    int64_t totalCost = 0;
    int64_t weightSum = 0;
    double quality = 0;
    std::string qualityText;
    std::optional<Comparison> comparison;
};

// Receives the result of RunEncoding and copies the store's figures during ShowCodes, while the
// store still holds them. Everything after the run reads the Outcome instead of the store.
class CapturingPresenter : public ResultPresenter {
public:
    CapturingPresenter(const Store& store, Outcome& outcome) : store_(store), o_(outcome) {}
    void ShowCodes(const std::vector<std::string>& lines, const std::string& qualityText) override {
        o_.codes = lines;
        o_.qualityText = qualityText;
        o_.codeLen = store_.CodeLen;
        o_.totalCost = store_.TotalCost;
        o_.weightSum = store_.WeightSum;
        o_.quality = store_.Quality;
    }
    void ReportUncoded() override { uncoded = true; }
    void ShowResults() override {}
    // Read by EncodeOne after the run to choose between Coded and Uncoded.
    bool uncoded = false;

private:
    const Store& store_;
    Outcome& o_;
};

// Reads a KISS2 file into the store as a freshly read table and returns the machine; nothing
// (reported) when the file cannot be read or is no machine we can code. keepTable: the
// machine's every row, for writing it out.
std::optional<Kiss2Machine> LoadKiss2(const std::string& file, Store& store, PrefixedSink& sink,
                                      std::ostream& err, bool keepTable) {
    // Only a regular file, so that opening never waits on a FIFO or a device.
    const FileHandle handle =
        file == StandardInput ? FileHandle() : OpenRegularFile(ArgumentPath(file));
    if (file != StandardInput && !handle.isOpen()) {
        sink.say(text::OpenFailed.toStdString());
        return std::nullopt;
    }
    // Reads through the descriptor that handle owns, so handle has to live as long as this input.
    DescriptorInput in(file == StandardInput ? STDIN_FILENO : handle.fd());
    Kiss2Machine m;
    Kiss2NoteWriter notes(err, file);
    try {
        // std::ref makes the parser call this very writer; with a copy, the flush below would not
        // see the notes it gathered.
        m = ParseKiss2(in, {.keepTable = keepTable, .note = std::ref(notes)});
    } catch (const Kiss2Error& e) {
        // Flushed before the error is reported, so that the notes on earlier lines come out first.
        notes.flush();
        if (e.line() == 0)
            sink.say(text::ReadFailed.toStdString());
        else {
            err << file << ':' << e.line() << ": " << e.what() << '\n';
            sink.remember("line " + std::to_string(e.line()) + ": " + e.what());
        }
        return std::nullopt;
    }
    notes.flush();
    store.RowCount = static_cast<int32_t>(m.rows.size());
    // The store's table counts from 1 and the parsed rows from 0, so rows[0] goes to Table[1].
    for (int32_t i = 1; i <= store.RowCount; ++i)
        store.Table[i] = m.rows[static_cast<std::size_t>(i - 1)];
    // Set before CalcCodeLen, which gets nothing but the store to work from.
    store.StateCount = static_cast<int32_t>(m.names.size());
    CalcCodeLen(store);
    return m;
}

// Reads a .prs table; false (reported) when it cannot be read.
bool LoadTable(const std::string& file, Store& store, PrefixedSink& sink) {
    // Both tests are needed: a read that returns true but reported a message is still taken as
    // failed.
    if (file != StandardInput)
        return ReadTableFile(ArgumentPath(file), store, sink) && !sink.first();
    QFile in;
    // DontCloseHandle leaves descriptor 0 open when this QFile is destroyed; it belongs to the
    // process.
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        sink.say(text::OpenFailed.toStdString());
        return false;
    }
    ReadTableData(in, store, sink);
    // No result is taken from ReadTableData, so a message in the sink is the one sign of failure
    // here.
    return !sink.first();
}

// The search's limits; none: run no search.
std::optional<SearchLimits> Limits(std::optional<double> budgetSeconds,
                                   std::optional<uint64_t> nodes) {
    // With --nodes alone no time limit is added; a default budget would make the result depend on
    // the computer's speed.
    if (!budgetSeconds && !nodes)
        budgetSeconds = DefaultBudgetSeconds;
    // One zero is enough to turn the search off: --budget 0 --nodes 100 runs none.
    if ((budgetSeconds && *budgetSeconds == 0) || (nodes && *nodes == 0))
        return std::nullopt;
    SearchLimits l;
    // Fractions are kept to the nanosecond: 0.5 becomes 500000000.
    if (budgetSeconds)
        l.time = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(*budgetSeconds));
    l.nodes = nodes;
    return l;
}

// Each state needs a code of its own, so a length of 3 allows at most 8 states. The length is
// tested first, which keeps the shift within range.
bool Searchable(int32_t states, int32_t codeLen) {
    return codeLen >= 1 && codeLen <= MaxSearchCodeLen && states >= 1 && states <= (1 << codeLen);
}

// The greedy codes, uncoded states as none.
std::vector<std::optional<uint32_t>> GreedyCodes(const std::vector<std::string>& texts) {
    // Entry i is for state i + 1. A text that ParseCode does not accept becomes an empty entry,
    // which is how the rest of the code recognizes an uncoded state.
    std::vector<std::optional<uint32_t>> codes;
    for (const std::string& t : texts)
        codes.push_back(ParseCode(t));
    return codes;
}

std::optional<Comparison> Compare(const std::vector<TTransition>& rows, int32_t states,
                                  int32_t codeLen, const std::vector<std::string>& greedyCodes,
                                  bool fill, const std::optional<SearchLimits>& limits) {
    // No comparison at all for machines the search cannot represent, even when no search was asked
    // for; JSON then shows null for "compare".
    if (!Searchable(states, codeLen) || static_cast<int32_t>(greedyCodes.size()) != states)
        return std::nullopt;
    const auto edges = MergeUndirected(rows);
    Comparison c;
    std::vector<std::vector<uint32_t>> starts;
    const auto given = GreedyCodes(greedyCodes);
    const bool complete =
        std::all_of(given.begin(), given.end(), [](auto g) { return g.has_value(); });
    // A switching cost needs a code for each state, so an incomplete coding is costed just when
    // --fill allows the gaps to be filled. The filled codes go into the Comparison alone; the
    // Outcome keeps what the run gave.
    if (complete || fill) {
        const std::vector<uint32_t> greedy = FillUncoded(given, codeLen, edges);
        c.greedy = SwitchingCost(edges, greedy);
        c.greedyFilled = !complete;
        for (uint32_t code : greedy)
            c.greedyCodes.push_back(CodeText(code, codeLen));
        // Gives the search a complete coding to begin with. When the greedy one has gaps and is
        // not filled, starts stays empty.
        starts.push_back(greedy);
    } else {
        // Keeps the texts as they are, gaps included, so that PrintComparison can still show them
        // beside the best codes.
        c.greedyCodes = greedyCodes;
    }
    c.binary = SwitchingCost(edges, BinaryCodes(states));
    // Without limits the greedy and binary costs are still given and best stays empty.
    if (limits)
        c.best = FindBestCodes(states, codeLen, edges, *limits, starts);
    return c;
}

// Filled by ParseEncode for encode. ChosenCodes builds one with the defaults and sets keepTable
// alone, so no comparison runs for export and draw.
struct EncodeOptions {
    bool json = false;
    bool compare = false;
    bool fill = false;
    std::optional<double> budgetSeconds;
    std::optional<uint64_t> nodes;
    std::optional<std::string> out;
    std::optional<std::string> outDir;
    std::vector<std::string> files;
    bool keepTable = false; // a KISS2 machine's every row, for export
};

// Loads, runs and, if asked, compares one file. Failures to load or to run come back in the
// Outcome instead of as exceptions, so Encode can go on with the next file.
Outcome EncodeOne(const std::string& file, const EncodeOptions& opt, const Environment& env,
                  std::ostream& err) {
    Outcome o;
    o.file = file;
    // A fresh store for every file: the first-run figures of a freshly started program.
    auto store = std::make_unique<Store>();
    PrefixedSink sink(err, file);
    // The machine is kept in the Outcome because its names label the states and export writes from
    // it.
    if (IsKiss2Name(file)) {
        o.machine = LoadKiss2(file, *store, sink, err, opt.keepTable);
        if (!o.machine) {
            o.message = sink.first();
            return o;
        }
        o.names = o.machine->names;
    } else if (!LoadTable(file, *store, sink)) {
        o.message = sink.first();
        return o;
    }

    // Table and state count are copied before the run, which gets the store to change as it likes.
    // The copy starts at index 1 of the table and at 0 of the vector.
    std::vector<TTransition> rows;
    for (int32_t i = 1; i <= store->RowCount && i <= MaxRows; ++i)
        rows.push_back(store->Table[i]);
    const int32_t states = store->StateCount;
    o.rows = rows;
    o.states = states;

    CapturingPresenter presenter(*store, o);
    try {
        RunEncoding(*store, presenter, env.decimalSeparator);
    } catch (const RunFailure&) {
        // ran stays false, so the printers leave out the result and JSON shows null for its
        // figures.
        o.status = Status::RunFailure;
        sink.say(text::RunFailed.toStdString());
        o.message = text::RunFailed.toStdString();
        return o;
    }
    o.ran = true;
    o.status = presenter.uncoded ? Status::Uncoded : Status::Coded;
    if (presenter.uncoded) {
        // The notice can have several lines, and each one gets the file name in front on the error
        // stream. The Outcome keeps it whole, and PrintJson folds it into one line.
        const std::string notice = text::UncodedNotice.toStdString();
        std::istringstream lines(notice);
        for (std::string line; std::getline(lines, line);)
            err << file << ": " << line << '\n';
        o.message = notice;
    }
    // Has to follow the run, because the code length and the codes come from the presenter.
    if (opt.compare)
        o.comparison = Compare(rows, states, o.codeLen, o.codes, opt.fill,
                               Limits(opt.budgetSeconds, opt.nodes));
    return o;
}

// A FIFO or a device (a pipe, a terminal, /dev/stdout) is written into, as a redirect would.
void WriteResult(Outcome& o, const std::string& path, std::ostream& err) {
    // The sink carries the output's name, since the message is about that path and not about the
    // input.
    PrefixedSink sink(err, path);
    if (!WriteResultFile(ArgumentPath(path), QString::fromStdString(o.qualityText),
                         QStrings(o.codes), sink, StreamTargets::WriteDirectly)) {
        // ran stays true: the codes are still printed, while the status makes Encode return
        // ExitFileOrRunFailure.
        o.status = Status::FileError;
        o.message = sink.first();
    }
}

std::string StateLabel(std::size_t index, const std::vector<std::string>& names) {
    // Index 0 named "idle" gives "1 (idle)"; a table file has no names and gives "1".
    std::string label = std::to_string(index + 1);
    if (index < names.size())
        label += " (" + names[index] + ')';
    return label;
}

// Prints the costs, then a table of greedy and best codes. Without a search it stops after the
// costs, as there is nothing to set beside the greedy codes.
void PrintComparison(const Comparison& c, const std::vector<std::string>& names,
                     std::ostream& out) {
    out << "Switching cost (weighted flip-flop toggles):\n";
    out << "  greedy  "
        << (c.greedy ? std::to_string(*c.greedy) + (c.greedyFilled ? " (filled)" : "") : "n/a")
        << '\n';
    out << "  binary  " << c.binary << '\n';
    if (!c.best) {
        out << "  best    n/a (no search)\n\n";
        return;
    }
    const SearchResult& b = *c.best;
    out << "  best    " << b.cost << (b.optimal ? " (optimal)" : " (best found)") << '\n';
    out << "  lower bound " << b.lowerBound << ", " << b.nodes << " nodes searched\n\n";

    // The best codes beside the greedy ones.
    const std::size_t codeLen = c.greedyCodes.empty() ? 0 : c.greedyCodes[0].size();
    // Starts from the width of the heading, so that short labels do not make the column narrower
    // than its title.
    std::size_t labelWidth = std::string("state").size();
    for (std::size_t i = 0; i < c.greedyCodes.size(); ++i)
        labelWidth = std::max(labelWidth, Utf8Width(StateLabel(i, names)));
    const std::size_t codeWidth = std::max(codeLen, std::string("greedy").size());
    // Pads to the column's width plus two spaces. In a column of 6, "101" gets 5 spaces and ends
    // at 8; a text wider than the column still gets 2, because min keeps the unsigned subtraction
    // from wrapping.
    const auto cell = [&out](const std::string& text, std::size_t width) {
        out << text << std::string(width + 2 - std::min(width, Utf8Width(text)), ' ');
    };
    out << "  ";
    cell("state", labelWidth);
    cell("greedy", codeWidth);
    out << "best\n";
    for (std::size_t i = 0; i < c.greedyCodes.size() && i < b.codes.size(); ++i) {
        out << "  ";
        cell(StateLabel(i, names), labelWidth);
        cell(c.greedyCodes[i], codeWidth);
        // The best codes are numbers and are written with as many digits as the greedy texts have.
        out << CodeText(b.codes[i], static_cast<int>(codeLen)) << '\n';
    }
    out << '\n';
}

void PrintText(const Outcome& o, bool withName, std::ostream& out) {
    if (withName)
        out << "==> " << o.file << " <==\n";
    // A failed file still has its heading when several are printed; the reason went to the error
    // stream.
    if (!o.ran)
        return;
    // The result file's lines, whole, with a machine's state names.
    for (const QStringList& record :
         ResultRecords(QString::fromStdString(o.qualityText), QStrings(o.codes), QStrings(o.names)))
        for (const QString& line : record)
            out << line.toStdString() << '\n';
    if (o.comparison)
        PrintComparison(*o.comparison, o.names, out);
}

// Writes one object per line with the same main keys for a failed file as for a coded one, null
// where there is no result. ordered_json keeps the keys in the order they are set here.
void PrintJson(const Outcome& o, bool withCompare, std::ostream& out) {
    using Json = nlohmann::ordered_json;
    Json j;
    j["file"] = o.file;
    // Bytes that are not UTF-8 are replaced when the object is written, so the hexadecimal form is
    // what still identifies such a file.
    if (const auto hex = HexUnlessUtf8(o.file))
        j["file_hex"] = *hex;
    j["status"] = StatusName(o.status);
    j["message"] = o.message ? Json(OneLine(*o.message)) : Json(nullptr);
    Json states = Json::array();
    if (o.ran) {
        j["code_length"] = o.codeLen;
        for (std::size_t i = 0; i < o.codes.size(); ++i)
            states.push_back(Json{{"number", i + 1},
                                  {"name", i < o.names.size() ? Json(o.names[i]) : Json(nullptr)},
                                  {"code", o.codes[i]},
                                  {"coded", ParseCode(o.codes[i]).has_value()}});
        j["states"] = states;
        j["total_cost"] = o.totalCost;
        j["weight_sum"] = o.weightSum;
        j["quality"] = o.quality;
        j["quality_text"] = o.qualityText;
    } else {
        j["code_length"] = nullptr;
        j["states"] = states;
        j["total_cost"] = nullptr;
        j["weight_sum"] = nullptr;
        j["quality"] = nullptr;
        j["quality_text"] = nullptr;
    }
    // Without --compare the key is absent. With it, null means that the file gave no comparison.
    if (withCompare) {
        if (const auto& c = o.comparison) {
            const auto& b = c->best;
            // Stays null when no search ran, which a reader can tell from an empty array.
            Json bestCodes = nullptr;
            if (b) {
                bestCodes = Json::array();
                for (uint32_t code : b->codes)
                    bestCodes.push_back(CodeText(code, o.codeLen));
            }
            j["compare"] = Json{{"greedy", c->greedy ? Json(*c->greedy) : Json(nullptr)},
                                {"greedy_filled", c->greedyFilled},
                                {"binary", c->binary},
                                {"best", b ? Json(b->cost) : Json(nullptr)},
                                {"best_codes", bestCodes},
                                {"best_is_optimal", b && b->optimal},
                                {"lower_bound", b ? Json(b->lowerBound) : Json(nullptr)},
                                {"nodes", b ? b->nodes : 0}};
        } else
            j["compare"] = nullptr;
    }
    // Names come from the user's files as bytes; never let one stop the output.
    out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Splits "--name=value" and "--name value"; returns nullopt when arg is not that option.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name) {
    // Refers to the option word itself, so it still names that word after i has moved on to the
    // value.
    const std::string& a = args[i];
    std::optional<std::string> value;
    // Takes the next word whatever it looks like, so in "--out --json" the path is "--json". i
    // moves just in this form, because the value is a word of its own.
    if (a == name && i + 1 < args.size())
        value = args[++i];
    else if (a == name || a.starts_with(name + "="))
        value = a.substr(std::min(a.size(), name.size() + 1));
    // Catches "--out=" and also "--out" as the last word, where the substr above starts at the end
    // and gives an empty text. "--out-dir=x" is not mistaken for "--out", as the name must be
    // followed by "=".
    if (value && value->empty())
        throw UsageError{name + " needs a value"};
    return value;
}

// Decimal digits with at most one point: no sign, exponent, hexadecimal, "inf" or "nan".
double ParseBudget(const std::string& text) {
    const char* const end = text.data() + text.size();
    // "1.5" and ".5" pass; "1.2.3" has two points, "." has no digit and "1e3" has a letter.
    const bool decimal = text.find_first_not_of("0123456789.") == std::string::npos &&
                         std::count(text.begin(), text.end(), '.') <= 1 &&
                         text.find_first_of("0123456789") != std::string::npos;
    double v = 0;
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
    // The test for an empty text comes before the look at its first character. "10k" fails because
    // parsing stops at the k, and a number above 64 bits fails through ec.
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
    // Starts at 1 because args[0] is the command.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Once "--" has been seen, this test takes all the words that follow: in "encode --
        // --json" the FILE is "--json".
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
    // Encode does not use this function and knows --out but not -o.
    if (auto p = OptionValue(args, i, "-o"))
        return p;
    return OptionValue(args, i, "--out");
}

// Collects the options in any order; one given twice keeps its last value. Combinations are
// checked after all words are read, because --out may come before the FILEs it is checked against.
EncodeOptions ParseEncode(const std::vector<std::string>& args) {
    EncodeOptions o;
    o.files = ParseWords(args, [&](std::size_t& i) {
        const std::string& a = args[i];
        if (a == "--json")
            o.json = true;
        else if (a == "--compare")
            o.compare = true;
        else if (a == "--fill")
            o.fill = true;
        else if (auto b = OptionValue(args, i, "--budget"))
            o.budgetSeconds = ParseBudget(*b);
        else if (auto n = OptionValue(args, i, "--nodes"))
            o.nodes = ParseNodes(*n);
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
    if (o.out && o.files.size() != 1)
        throw UsageError{"--out takes one FILE; use --out-dir for several"};
    return o;
}

std::string OutDirPath(const std::string& dir, const std::string& file) {
    // Drops the folder and the last extension: "x/a.kiss2" with the folder "out" gives
    // "out/a.txt", and "-" gives "out/-.txt".
    return ArgumentText(ArgumentPath(dir) / ArgumentPath(file).stem().concat(".txt"));
}

// The regular file a FILE names, symlinks followed; "-" is whatever standard input reads.
std::optional<FileId> RegularFileId(const std::string& file) {
    // Empty for what is not a regular file, such as a pipe or an output that does not exist yet.
    return file == StandardInput ? StandardInputFileId()
                                 : tcoder::RegularFileId(ArgumentPath(file));
}

// Refuses, before anything is written, an output that is one of the inputs under any name.
bool OverwritesAnInput(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs, std::ostream& err) {
    for (const std::string& output : outputs) {
        const auto target = RegularFileId(output);
        // target is tested first because two empty ids compare equal: a new output and a piped
        // input would otherwise pass for the same file.
        for (const std::string& input : inputs)
            if (target && target == RegularFileId(input)) {
                err << "tcoder-cli: " << output << " is the input " << input
                    << "; nothing written\n";
                return true;
            }
    }
    return false;
}

int Encode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Environment& env) {
    const EncodeOptions opt = ParseEncode(args);
    std::vector<std::string> targets;
    if (opt.outDir) {
        // a/m.kiss2 and b/m.kiss2 both lead to m.txt, and the second would replace the first one's
        // result, so the call is refused as a usage error.
        std::map<WriteTargetKey, std::string> taken; // two names of one file are one target
        for (const std::string& f : opt.files) {
            const std::string t = OutDirPath(*opt.outDir, f);
            if (const auto [it, fresh] = taken.emplace(WriteTargetOf(ArgumentPath(t)), f); !fresh)
                throw UsageError{it->second + " and " + f + " would both be written to " + t};
            // targets[k] is the output of files[k]; the loop below relies on the two lists running
            // in step.
            targets.push_back(t);
        }
    }
    // Done before the folder is created, so a refused call leaves no new folder behind.
    if (OverwritesAnInput(opt.files, opt.out ? std::vector{*opt.out} : targets, err))
        return ExitFileOrRunFailure;
    if (opt.outDir) {
        std::error_code ignored; // a folder that cannot be made fails each write
        std::filesystem::create_directories(ArgumentPath(*opt.outDir), ignored);
    }

    // The worst outcome over all files, ranked by the tests below and not by number: a failure
    // exits with 2 and outranks uncoded states, which exit with 3.
    int worst = ExitCoded;
    for (std::size_t k = 0; k < opt.files.size(); ++k) {
        Outcome o = EncodeOne(opt.files[k], opt, env, err);
        // Written before anything is printed, because a failed write changes the status and
        // message that PrintJson shows.
        if (o.ran && (opt.out || opt.outDir))
            WriteResult(o, opt.out ? *opt.out : targets[k], err);
        if (opt.json)
            PrintJson(o, opt.compare, out);
        else
            PrintText(o, opt.files.size() > 1, out);
        // With standard output gone, coding further files would serve no one. The stream keeps its
        // error state, so the flush in RunCli fails as well and sets the exit status.
        if (!out.flush())
            break; // RunCli reports it
        if (o.status == Status::FileError || o.status == Status::RunFailure)
            worst = ExitFileOrRunFailure;
        else if (o.status == Status::Uncoded && worst == ExitCoded)
            worst = ExitUncoded;
    }
    return worst;
}

int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> target;
    // The output option is the one option import knows; for any other word the function returns
    // false and ParseWords refuses it.
    const std::vector<std::string> files = ParseWords(args, [&](std::size_t& i) {
        const auto p = OutputOption(args, i);
        if (p)
            target = *p;
        return p.has_value();
    });
    if (files.size() != 1)
        throw UsageError{"import takes one KISS2 file"};
    if (!target)
        throw UsageError{"import needs -o TABLE.prs"};

    const std::string& file = files[0];
    if (OverwritesAnInput(files, {*target}, err))
        return ExitFileOrRunFailure;
    auto store = std::make_unique<Store>();
    PrefixedSink sink(err, file);
    // The rows in the store are enough for a table file, so the machine's full table is not kept.
    // The machine is needed afterwards for its names.
    const std::optional<Kiss2Machine> machine = LoadKiss2(file, *store, sink, err, false);
    if (!machine)
        return ExitFileOrRunFailure;
    // A second sink, so that a failed write is reported under the output's name.
    PrefixedSink writeSink(err, *target);
    if (!WriteTableFile(ArgumentPath(*target), store->RowCount, store->StateCount, store->Table,
                        writeSink, StreamTargets::WriteDirectly))
        return ExitFileOrRunFailure;
    // The list of numbers and names comes after the write, so it does not appear for a table that
    // was not written.
    for (std::size_t i = 0; i < machine->names.size(); ++i)
        out << i + 1 << ' ' << machine->names[i] << '\n';
    return ExitCoded;
}

// The codes export and draw use.
enum class CodeSet { Greedy, Binary, Best };

// Serves both as the words --codes accepts and as the name in the picture's caption.
const char* CodeSetName(CodeSet set) {
    switch (set) {
    case CodeSet::Greedy:
        return "greedy";
    case CodeSet::Binary:
        return "binary";
    case CodeSet::Best:
        return "best";
    }
    return "greedy";
}

// Shared by export and draw. The defaults give the codes that encode prints, with uncoded states
// left as they are.
struct CodeOptions {
    CodeSet set = CodeSet::Greedy;
    bool fill = false;
    std::optional<double> budgetSeconds;
    std::optional<uint64_t> nodes;
    bool keepTable = false; // for the formats that write the machine's every row
};

// Takes an option that chooses the codes; false when args[i] is none of them.
bool TakeCodeOption(const std::vector<std::string>& args, std::size_t& i, CodeOptions& o) {
    if (args[i] == "--fill") {
        o.fill = true;
    } else if (auto v = OptionValue(args, i, "--codes")) {
        const CodeSet sets[] = {CodeSet::Greedy, CodeSet::Binary, CodeSet::Best};
        // Compares with CodeSetName, so the accepted words and the printed names cannot drift
        // apart.
        const auto it = std::find_if(std::begin(sets), std::end(sets),
                                     [&v](CodeSet s) { return *v == CodeSetName(s); });
        if (it == std::end(sets))
            throw UsageError{"--codes takes greedy, binary or best, not \"" + *v + "\""};
        o.set = *it;
    } else if (auto b = OptionValue(args, i, "--budget")) {
        o.budgetSeconds = ParseBudget(*b);
    } else if (auto n = OptionValue(args, i, "--nodes")) {
        o.nodes = ParseNodes(*n);
    } else {
        // i has not moved here, so the caller can try its own options on the same word.
        return false;
    }
    return true;
}

// Must run before ChosenCodes, which uses the limits for the best codes without testing that there
// are any. A search turned off with --budget 0 thus ends as a usage error.
void CheckCodeOptions(const CodeOptions& o) {
    if (o.set == CodeSet::Best && !Limits(o.budgetSeconds, o.nodes))
        throw UsageError{"--codes best needs a search: --budget and --nodes above 0"};
}

// FILE coded as encode codes it, then the chosen codes as text, an uncoded state's as the
// run left it. Nothing (reported) when the run or the search cannot give them.
std::optional<std::vector<std::string>> ChosenCodes(Outcome& o, const CodeOptions& c,
                                                    const Environment& env, std::ostream& err) {
    EncodeOptions load;
    load.keepTable = c.keepTable;
    // Replaces the whole Outcome; the caller has to set o.file beforehand and finds the names,
    // rows and machine in o afterwards.
    o = EncodeOne(o.file, load, env, err);
    if (!o.ran)
        return std::nullopt;
    const auto edges = MergeUndirected(o.rows);
    std::vector<std::string> texts;
    // Plain binary codes still need the run above, which gives the code length. They cover each
    // state, so --fill makes no difference.
    if (c.set == CodeSet::Binary) {
        for (uint32_t code : BinaryCodes(o.states))
            texts.push_back(CodeText(code, o.codeLen));
        return texts;
    }
    const auto given = GreedyCodes(o.codes);
    const bool complete =
        std::all_of(given.begin(), given.end(), [](auto g) { return g.has_value(); });
    // Returned as the run left them, gaps included; what a gap means is up to the caller.
    if (c.set == CodeSet::Greedy && !c.fill)
        return o.codes;
    // Reached for the greedy codes with --fill and for the best codes. In the second case the
    // filled codes serve as a start at most.
    const std::vector<uint32_t> greedy = FillUncoded(given, o.codeLen, edges);
    std::vector<uint32_t> chosen = greedy;
    if (c.set == CodeSet::Best) {
        if (!Searchable(o.states, o.codeLen)) {
            err << o.file << ": the exact search takes at most " << (1 << MaxSearchCodeLen)
                << " states\n";
            return std::nullopt;
        }
        std::vector<std::vector<uint32_t>> starts;
        // As in Compare, filled codes are given to the search just when the user asked for
        // filling.
        if (complete || c.fill)
            starts.push_back(greedy);
        const SearchResult r =
            FindBestCodes(o.states, o.codeLen, edges, *Limits(c.budgetSeconds, c.nodes), starts);
        // Codes not proven optimal are still used. This is a remark on the error stream and does
        // not change the exit status.
        if (!r.optimal)
            err << o.file << ": best codes found within the search's limits, cost " << r.cost
                << ", not proven optimal (lower bound " << r.lowerBound << ")\n";
        chosen = r.codes;
    }
    for (uint32_t code : chosen)
        texts.push_back(CodeText(code, o.codeLen));
    return texts;
}

// Reports the first state without a code; false when every state has one.
bool ReportUncoded(const Outcome& o, const std::vector<std::string>& codes, std::ostream& err) {
    // Stops at the first gap, since one state without a code is enough to refuse the output. The
    // label gives the number and, for a machine, the name.
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (!ParseCode(codes[i])) {
            err << o.file << ": state " << StateLabel(i, o.names)
                << " has no code; --fill gives each uncoded state one\n";
            return true;
        }
    return false;
}

// Takes the finished text as bytes, so nothing is opened for writing until the whole output has
// been built.
bool WriteOutput(const std::string& path, const std::string& bytes, std::ostream& err) {
    PrefixedSink sink(err, path);
    return WriteWholeFile(ArgumentPath(path), QByteArray::fromStdString(bytes), sink,
                          StreamTargets::WriteDirectly);
}

enum class Format { Codes, Kiss2, Pla, Blif };

int Export(const std::vector<std::string>& args, std::ostream& err, const Environment& env) {
    CodeOptions codes;
    std::optional<Format> format;
    // Left empty when --ff is not given, so that --ff with a format that has no flip-flops can be
    // refused. T becomes the default further down.
    std::optional<FlipFlop> ff;
    std::optional<std::string> target;
    const std::vector<std::string> files = ParseWords(args, [&](std::size_t& i) {
        // The options shared with draw are tried first; a word they do not take falls through to
        // those of export.
        if (TakeCodeOption(args, i, codes))
            return true;
        if (auto f = OptionValue(args, i, "--format")) {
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
    // Also refuses "-", which has no extension: export can read standard input just as a table,
    // and a table lacks the inputs and outputs these formats need.
    if (*format != Format::Codes && !IsKiss2Name(files[0]))
        throw UsageError{"--format kiss2, pla and blif need a KISS2 machine (.kiss2, .kiss)"};
    if (ff && *format != Format::Pla && *format != Format::Blif)
        throw UsageError{"--ff is for --format pla and blif"};
    CheckCodeOptions(codes);
    if (OverwritesAnInput(files, {*target}, err))
        return ExitFileOrRunFailure;

    Outcome o;
    o.file = files[0];
    // Listing the codes does not need the machine's full table; the other three formats write from
    // it.
    codes.keepTable = *format != Format::Codes;
    const auto chosen = ChosenCodes(o, codes, env, err);
    if (!chosen)
        return ExitFileOrRunFailure;
    // These formats need a code for each state, so the command ends here with nothing written. The
    // codes listing goes on and shows the gap.
    if (*format != Format::Codes && ReportUncoded(o, *chosen, err))
        return ExitUncoded;
    std::string bytes;
    switch (*format) {
    case Format::Codes:
        bytes = CodesListing(o.names, *chosen);
        break;
    case Format::Kiss2:
        // The machine is present in this and the next two cases: the name was checked above, and a
        // machine that failed to load has already returned.
        bytes = Kiss2WithCodes(*o.machine, *chosen);
        break;
    case Format::Pla:
        bytes = ExcitationPla(*o.machine, *chosen, ff.value_or(FlipFlop::T));
        break;
    case Format::Blif: {
        // The model name is one word in BLIF, where blanks separate words, so "my fsm.kiss2"
        // becomes "my_fsm".
        std::string model = ArgumentText(ArgumentPath(o.file).stem());
        std::replace_if(
            model.begin(), model.end(), [](char ch) { return ch == ' ' || ch == '\t'; }, '_');
        bytes = MachineBlif(*o.machine, *chosen, ff.value_or(FlipFlop::T), model);
        break;
    }
    }
    if (!WriteOutput(*target, bytes, err))
        return ExitFileOrRunFailure;
    // Matters for the codes listing alone, since the other formats have already returned on a gap.
    // The file is written, and the status still tells that a state has no code.
    return std::any_of(chosen->begin(), chosen->end(),
                       [](const std::string& c) { return !ParseCode(c); })
               ? ExitUncoded
               : ExitCoded;
}

// Works for tables and machines alike, since the graph needs just the merged transitions. Uncoded
// states do not stop it; they change the caption and the exit status.
int Draw(const std::vector<std::string>& args, std::ostream& err, const Environment& env) {
    CodeOptions codes;
    std::optional<std::string> target;
    const std::vector<std::string> files = ParseWords(args, [&](std::size_t& i) {
        if (TakeCodeOption(args, i, codes))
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
    CheckCodeOptions(codes);
    if (OverwritesAnInput(files, {*target}, err))
        return ExitFileOrRunFailure;

    Outcome o;
    o.file = files[0];
    const auto chosen = ChosenCodes(o, codes, env, err);
    if (!chosen)
        return ExitFileOrRunFailure;
    GraphPicture picture;
    // States of a table have no names and are labelled by number, from 1.
    for (std::size_t i = 0; i < chosen->size(); ++i)
        picture.labels.push_back(i < o.names.size() ? o.names[i] : std::to_string(i + 1));
    picture.codes = *chosen;
    // The same merged edges are drawn and costed, so the cost in the caption matches the weights
    // in the picture.
    picture.edges = MergeUndirected(o.rows);
    const bool complete = std::all_of(chosen->begin(), chosen->end(), [](const std::string& c) {
        return ParseCode(c).has_value();
    });
    picture.caption =
        ArgumentText(ArgumentPath(o.file).filename()) + ": " + CodeSetName(codes.set) + " codes";
    // The cost is left out while a state has no code, because the toggles on its edges are not
    // defined. It also makes the dereference below valid.
    if (complete) {
        std::vector<uint32_t> values;
        for (const std::string& c : *chosen)
            values.push_back(*ParseCode(c));
        picture.caption +=
            ", switching cost " + std::to_string(SwitchingCost(picture.edges, values));
    }
    // The line break puts this explanation on a second line of the caption.
    picture.caption += "\nedges: weight × bits that toggle";
    std::string svg;
    try {
        // The picture is complete before the output is touched, so a layout that fails leaves an
        // existing file as it was.
        svg = DrawStateGraph(picture);
    } catch (const DrawError& e) {
        err << o.file << ": " << e.what() << '\n';
        return ExitFileOrRunFailure;
    }
    if (!WriteOutput(*target, svg, err))
        return ExitFileOrRunFailure;
    return complete ? ExitCoded : ExitUncoded;
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Environment& env) {
    try {
        // Looks for help and version in all words before "--", ahead of any other check, so
        // "encode --bogus --help" prints the help instead of an error.
        for (const std::string& a : args) {
            if (a == "--")
                break;
            if (a == "--help" || a == "-h") {
                out << UsageText;
                return ExitCoded;
            }
            if (a == "--version") {
                out << "tcoder-cli " << TCODER_VERSION << '\n';
                return ExitCoded;
            }
        }
        // Tested after the loop and before args[0] is used.
        if (args.empty())
            throw UsageError{"no command given"};
        if (args[0] == "encode")
            return Encode(args, out, err, env);
        if (args[0] == "import")
            return Import(args, out, err);
        // Export and draw get no output stream: their result goes to the file named by -o and
        // their messages to err.
        if (args[0] == "export")
            return Export(args, err, env);
        if (args[0] == "draw")
            return Draw(args, err, env);
        throw UsageError{"unknown command " + args[0]};
    } catch (const UsageError& e) {
        err << "tcoder-cli: " << e.text << "\n\n" << UsageText;
        return ExitUsage;
    } catch (const std::bad_alloc&) {
        // This handler has to precede the one for std::exception, from which std::bad_alloc
        // derives.
        err << "tcoder-cli: out of memory\n";
        return ExitFileOrRunFailure;
    } catch (const std::exception& e) {
        err << "tcoder-cli: " << e.what() << '\n';
        return ExitFileOrRunFailure;
    }
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Environment& env) {
    // The command's messages are out by now; the status can still be overruled by the check below.
    const int status = RunCommand(args, out, err, env);
    // Output that never arrived (a full disk, a closed or broken pipe) is no success.
    if (!out.flush()) {
        err << "tcoder-cli: standard output: " << text::WriteFailed.toStdString() << '\n';
        // Replaces whatever status the command returned, including success and uncoded states.
        return ExitFileOrRunFailure;
    }
    return status;
}

} // namespace tcoder::cli
