#include "Cli.h"

#include "CodeSearch.h"
#include "Kiss2.h"
#include "Math_1.h"
#include "Messages.h"
#include "NativeFile.h"
#include "ResultFile.h"
#include "TableFile.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TCODER_VERSION
#define TCODER_VERSION "unknown"
#endif

namespace tcoder::cli {

namespace {

const char* const UsageText =
    R"(Usage:
  tcoder-cli encode [--json] [--compare] [--budget SECONDS] [--out PATH | --out-dir DIR] FILE...
  tcoder-cli import MACHINE.kiss2 -o TABLE.prs
  tcoder-cli --help | --version

encode  Codes the states of each FILE, a .prs transition table or a .kiss2 machine, as the
        windowed program does when it has just started, loads that file and calculates.
        Prints what the result file would hold; messages go to standard error.
  --json            one JSON object per FILE instead, one per line
  --compare         also give the switching cost (weighted flip-flop toggles) of the
                    greedy codes, of plain binary codes and of the best codes an exact
                    search finds
  --budget SECONDS  time the exact search may take for each FILE (default 5)
  --out PATH        write the result file to PATH (one FILE only)
  --out-dir DIR     write the result file of each FILE to DIR/<name>.txt

import  Writes a KISS2 machine as a .prs transition table and prints each state's number
        and name.
  -o, --out PATH    the table file to write

A FILE of - is standard input: a table for encode, a machine for import. Other files are
read only when they are regular files. An output replaces a regular file atomically, keeping
its permissions; a FIFO or a device (a pipe, a terminal, /dev/stdout) is written into. An
output that is one of the inputs is refused before anything is written.

Exit status: 0 every FILE coded; 3 some state stayed uncoded; 2 a file could not be read
or written, standard output failed, or a run failed; 64 bad usage.
)";

// The FILE that names standard input.
const char* const StandardInput = "-";

constexpr double DefaultBudgetSeconds = 5;
constexpr double MaxBudgetSeconds = 1e6;

struct UsageError {
    std::string text;
};

// File names are bytes as the shell hands them over, passed on unchanged (FsPath): a name
// in another encoding than UTF-8 must reach its own file.
bool IsKiss2Name(const std::string& file) {
    std::string suffix = FsPath(file).extension().string();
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
    void error(const QString& text, int) override { say(text.toStdString()); }
    void say(const std::string& text) {
        err_ << prefix_ << ": " << text << '\n';
        remember(text);
    }
    // For a message already told in a form of its own.
    void remember(const std::string& text) {
        if (!first_)
            first_ = text;
    }
    const std::optional<std::string>& first() const { return first_; }

private:
    std::ostream& err_;
    std::string prefix_;
    std::optional<std::string> first_;
};

enum class Status { Coded, Uncoded, RunFailure, FileError };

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

struct Comparison {
    std::optional<int64_t> greedy; // none while a state is uncoded
    int64_t binary = 0;
    int64_t best = 0;
    bool bestIsOptimal = false;
};

struct Outcome {
    std::string file;
    Status status = Status::FileError;
    std::optional<std::string> message;
    bool ran = false; // the run completed: the fields below hold its result
    int32_t codeLen = 0;
    std::vector<std::string> names; // KISS2 state names; empty for a table file
    std::vector<std::string> codes;
    int64_t totalCost = 0;
    int64_t weightSum = 0;
    double quality = 0;
    std::string qualityText;
    std::optional<Comparison> comparison;
};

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
    bool uncoded = false;

private:
    const Store& store_;
    Outcome& o_;
};

// Reads a KISS2 file into the store as a freshly read table. Returns false (reported) when
// the file cannot be read or is no machine we can code.
bool LoadKiss2(const std::string& file, Store& store, std::vector<std::string>& names,
               PrefixedSink& sink, std::ostream& err) {
    // Only a regular file, so that opening never waits on a FIFO or a device.
    const FileHandle handle = file == StandardInput ? FileHandle() : OpenRegularFile(file);
    if (file != StandardInput && !handle.isOpen()) {
        sink.say(text::OpenFailed.toStdString());
        return false;
    }
    DescriptorInput in(file == StandardInput ? STDIN_FILENO : handle.fd());
    Kiss2Machine m;
    try {
        m = ParseKiss2(in);
    } catch (const Kiss2Error& e) {
        if (e.line() == 0)
            sink.say(text::ReadFailed.toStdString());
        else {
            err << file << ':' << e.line() << ": " << e.what() << '\n';
            sink.remember("line " + std::to_string(e.line()) + ": " + e.what());
        }
        return false;
    }
    for (const Kiss2Note& n : m.notes)
        err << file << ':' << n.line << ": note: " << n.text << '\n';
    store.RowCount = static_cast<int32_t>(m.rows.size());
    for (int32_t i = 1; i <= store.RowCount; ++i)
        store.Table[i] = m.rows[static_cast<std::size_t>(i - 1)];
    store.StateCount = static_cast<int32_t>(m.names.size());
    CalcCodeLen(store);
    names = std::move(m.names);
    return true;
}

// Reads a .prs table; false (reported) when it cannot be read.
bool LoadTable(const std::string& file, Store& store, PrefixedSink& sink) {
    if (file != StandardInput)
        return ReadTableFile(FsPath(file), store, sink) && !sink.first();
    QFile in;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        sink.say(text::OpenFailed.toStdString());
        return false;
    }
    ReadTableData(in, store, sink);
    return !sink.first();
}

std::optional<Comparison> Compare(const std::vector<TTransition>& rows, int32_t states,
                                  int32_t codeLen, const std::vector<std::string>& greedyCodes,
                                  std::chrono::nanoseconds budget) {
    if (codeLen < 1 || codeLen > MaxSearchCodeLen || states < 1 || states > (1 << codeLen))
        return std::nullopt;
    const auto edges = MergeUndirected(rows);
    Comparison c;
    std::vector<std::vector<uint32_t>> starts;
    std::vector<uint32_t> greedy;
    for (const std::string& text : greedyCodes)
        if (const auto code = ParseCode(text))
            greedy.push_back(*code);
    if (greedy.size() == greedyCodes.size() && static_cast<int32_t>(greedy.size()) == states) {
        c.greedy = SwitchingCost(edges, greedy);
        starts.push_back(greedy);
    }
    c.binary = SwitchingCost(edges, BinaryCodes(states));
    const SearchResult r = FindBestCodes(states, codeLen, edges, budget, starts);
    c.best = r.cost;
    c.bestIsOptimal = r.optimal;
    return c;
}

struct EncodeOptions {
    bool json = false;
    bool compare = false;
    double budgetSeconds = DefaultBudgetSeconds;
    std::optional<std::string> out;
    std::optional<std::string> outDir;
    std::vector<std::string> files;
};

Outcome EncodeOne(const std::string& file, const EncodeOptions& opt, const Environment& env,
                  std::ostream& err) {
    Outcome o;
    o.file = file;
    // A fresh store for every file: the first-run figures of a freshly started program.
    auto store = std::make_unique<Store>();
    PrefixedSink sink(err, file);
    if (IsKiss2Name(file)) {
        if (!LoadKiss2(file, *store, o.names, sink, err)) {
            o.message = sink.first();
            return o;
        }
    } else if (!LoadTable(file, *store, sink)) {
        o.message = sink.first();
        return o;
    }

    std::vector<TTransition> rows;
    for (int32_t i = 1; i <= store->RowCount && i <= MaxRows; ++i)
        rows.push_back(store->Table[i]);
    const int32_t states = store->StateCount;

    CapturingPresenter presenter(*store, o);
    try {
        RunEncoding(*store, presenter, env.decimalSeparator);
    } catch (const RunFailure&) {
        o.status = Status::RunFailure;
        sink.say(text::RunFailed.toStdString());
        o.message = text::RunFailed.toStdString();
        return o;
    }
    o.ran = true;
    o.status = presenter.uncoded ? Status::Uncoded : Status::Coded;
    if (presenter.uncoded) {
        const std::string notice = text::UncodedNotice.toStdString();
        std::istringstream lines(notice);
        for (std::string line; std::getline(lines, line);)
            err << file << ": " << line << '\n';
        o.message = notice;
    }
    if (opt.compare)
        o.comparison = Compare(rows, states, o.codeLen, o.codes,
                               std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::duration<double>(opt.budgetSeconds)));
    return o;
}

// A FIFO or a device (a pipe, a terminal, /dev/stdout) is written into, as a redirect would.
void WriteResult(Outcome& o, const std::string& path, std::ostream& err) {
    PrefixedSink sink(err, path);
    if (!WriteResultFile(FsPath(path), QString::fromStdString(o.qualityText), QStrings(o.codes),
                         sink, StreamTargets::WriteDirectly)) {
        o.status = Status::FileError;
        o.message = sink.first();
    }
}

void PrintText(const Outcome& o, bool withName, std::ostream& out) {
    if (withName)
        out << "==> " << o.file << " <==\n";
    if (!o.ran)
        return;
    // The result file's lines, whole, with a machine's state names.
    for (const QStringList& record :
         ResultRecords(QString::fromStdString(o.qualityText), QStrings(o.codes), QStrings(o.names)))
        for (const QString& line : record)
            out << line.toStdString() << '\n';
    if (const auto& c = o.comparison) {
        out << "Switching cost (weighted flip-flop toggles):\n";
        out << "  greedy  " << (c->greedy ? std::to_string(*c->greedy) : "n/a") << '\n';
        out << "  binary  " << c->binary << '\n';
        out << "  best    " << c->best << (c->bestIsOptimal ? " (optimal)" : " (best found)")
            << "\n\n";
    }
}

void PrintJson(const Outcome& o, bool withCompare, std::ostream& out) {
    using Json = nlohmann::ordered_json;
    Json j;
    j["file"] = o.file;
    j["status"] = StatusName(o.status);
    j["message"] = o.message ? Json(*o.message) : Json(nullptr);
    Json states = Json::array();
    if (o.ran) {
        j["code_length"] = o.codeLen;
        for (std::size_t i = 0; i < o.codes.size(); ++i)
            states.push_back(Json{{"number", i + 1},
                                  {"name", i < o.names.size() ? Json(o.names[i]) : Json(nullptr)},
                                  {"code", o.codes[i]}});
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
    if (withCompare) {
        if (const auto& c = o.comparison)
            j["compare"] = Json{{"greedy", c->greedy ? Json(*c->greedy) : Json(nullptr)},
                                {"binary", c->binary},
                                {"best", c->best},
                                {"best_is_optimal", c->bestIsOptimal}};
        else
            j["compare"] = nullptr;
    }
    // Names come from the user's files as bytes; never let one stop the output.
    out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Splits "--name=value" and "--name value"; returns nullopt when arg is not that option.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name) {
    const std::string& a = args[i];
    std::optional<std::string> value;
    if (a == name && i + 1 < args.size())
        value = args[++i];
    else if (a == name || a.starts_with(name + "="))
        value = a.substr(std::min(a.size(), name.size() + 1));
    if (value && value->empty())
        throw UsageError{name + " needs a value"};
    return value;
}

// Decimal digits with at most one point: no sign, exponent, hexadecimal, "inf" or "nan".
double ParseBudget(const std::string& text) {
    const char* const end = text.data() + text.size();
    const bool decimal = text.find_first_not_of("0123456789.") == std::string::npos &&
                         std::count(text.begin(), text.end(), '.') <= 1 &&
                         text.find_first_of("0123456789") != std::string::npos;
    double v = 0;
    if (!decimal || std::from_chars(text.data(), end, v, std::chars_format::fixed).ptr != end ||
        v > MaxBudgetSeconds)
        throw UsageError{"--budget takes a number of seconds, not \"" + text + "\""};
    return v;
}

EncodeOptions ParseEncode(const std::vector<std::string>& args) {
    EncodeOptions o;
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            o.files.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--compare") {
            o.compare = true;
        } else if (auto b = OptionValue(args, i, "--budget")) {
            o.budgetSeconds = ParseBudget(*b);
        } else if (auto p = OptionValue(args, i, "--out")) {
            o.out = *p;
        } else if (auto d = OptionValue(args, i, "--out-dir")) {
            o.outDir = *d;
        } else {
            throw UsageError{"unknown option " + a};
        }
    }
    if (o.files.empty())
        throw UsageError{"encode needs at least one FILE"};
    if (o.out && o.outDir)
        throw UsageError{"--out and --out-dir cannot be used together"};
    if (o.out && o.files.size() != 1)
        throw UsageError{"--out takes one FILE; use --out-dir for several"};
    return o;
}

std::string OutDirPath(const std::string& dir, const std::string& file) {
    return (FsPath(dir) / FsPath(file).stem().concat(".txt")).native();
}

// The regular file a FILE names, symlinks followed; "-" is whatever standard input reads.
std::optional<std::pair<dev_t, ino_t>> RegularFileId(const std::string& file) {
    struct stat st {};
    const int r = file == StandardInput ? ::fstat(STDIN_FILENO, &st) : ::stat(file.c_str(), &st);
    if (r != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// Refuses, before anything is written, an output that is one of the inputs under any name.
bool OverwritesAnInput(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs, std::ostream& err) {
    for (const std::string& output : outputs) {
        const auto target = RegularFileId(output);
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
        std::map<std::string, std::string> taken;
        for (const std::string& f : opt.files) {
            const std::string t = OutDirPath(*opt.outDir, f);
            if (const auto [it, fresh] = taken.emplace(t, f); !fresh)
                throw UsageError{it->second + " and " + f + " would both be written to " + t};
            targets.push_back(t);
        }
    }
    if (OverwritesAnInput(opt.files, opt.out ? std::vector{*opt.out} : targets, err))
        return ExitFileOrRunFailure;
    if (opt.outDir) {
        std::error_code ignored; // a folder that cannot be made fails each write
        std::filesystem::create_directories(*opt.outDir, ignored);
    }

    int worst = ExitCoded;
    for (std::size_t k = 0; k < opt.files.size(); ++k) {
        Outcome o = EncodeOne(opt.files[k], opt, env, err);
        if (o.ran && (opt.out || opt.outDir))
            WriteResult(o, opt.out ? *opt.out : targets[k], err);
        if (opt.json)
            PrintJson(o, opt.compare, out);
        else
            PrintText(o, opt.files.size() > 1, out);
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
    std::vector<std::string> files;
    std::optional<std::string> target;
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
        } else if (a == "--") {
            options = false;
        } else if (auto p = OptionValue(args, i, "-o")) {
            target = *p;
        } else if (auto q = OptionValue(args, i, "--out")) {
            target = *q;
        } else {
            throw UsageError{"unknown option " + a};
        }
    }
    if (files.size() != 1)
        throw UsageError{"import takes one KISS2 file"};
    if (!target)
        throw UsageError{"import needs -o TABLE.prs"};

    const std::string& file = files[0];
    if (OverwritesAnInput(files, {*target}, err))
        return ExitFileOrRunFailure;
    auto store = std::make_unique<Store>();
    std::vector<std::string> names;
    PrefixedSink sink(err, file);
    if (!LoadKiss2(file, *store, names, sink, err))
        return ExitFileOrRunFailure;
    PrefixedSink writeSink(err, *target);
    if (!WriteTableFile(FsPath(*target), store->RowCount, store->StateCount, store->Table,
                        writeSink, StreamTargets::WriteDirectly))
        return ExitFileOrRunFailure;
    for (std::size_t i = 0; i < names.size(); ++i)
        out << i + 1 << ' ' << names[i] << '\n';
    return ExitCoded;
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Environment& env) {
    try {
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
        if (args.empty())
            throw UsageError{"no command given"};
        if (args[0] == "encode")
            return Encode(args, out, err, env);
        if (args[0] == "import")
            return Import(args, out, err);
        throw UsageError{"unknown command " + args[0]};
    } catch (const UsageError& e) {
        err << "tcoder-cli: " << e.text << "\n\n" << UsageText;
        return ExitUsage;
    } catch (const std::bad_alloc&) {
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
    const int status = RunCommand(args, out, err, env);
    // Output that never arrived (a full disk, a closed or broken pipe) is no success.
    if (!out.flush()) {
        err << "tcoder-cli: standard output: " << text::WriteFailed.toStdString() << '\n';
        return ExitFileOrRunFailure;
    }
    return status;
}

} // namespace tcoder::cli
