// check: a student's result, or a class's, against the program's own run of each table.
#include "Check.h"
#include "Commands.h"
#include "MessageSink.h"
#include "NativeFile.h"
#include "RunMessages.h"
#include "ToolFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace tcoder::cli {

namespace {

// The two options work only as a pair and without positional files; Check enforces that, since
// this table merely describes them.
constexpr OptionSpec Options[] = {
    {"--tables", "", "DIR", "the class's tables (.prs, .kiss2), e.g. the variants"},
    {"--results", "", "DIR",
     "the students' results, each named as its table, or as its\n"
     "table followed by -, _, a space or a dot and more"},
};

// A result file is small; a bigger file is no result.
constexpr std::size_t MaxResultBytes = 1 << 20;

// The values double as exit statuses, and CheckClass keeps the maximum, so they must stay ordered
// from best to worst: one wrong and one broken result together give 2.
enum Outcome : int { Right = 0, Wrong = 1, Broken = ExitFileOrRunFailure };

// The bytes of a result, or the message that says why there are none.
std::variant<QByteArray, std::string> ReadResultFile(const std::string& file) {
    // The handle has to live as long as the reading does, because the stream below is given only
    // its descriptor number. For standard input it stays empty and STDIN_FILENO is used.
    const FileHandle handle =
        file == StandardInput ? FileHandle() : OpenRegularFile(ArgumentPath(file));
    if (file != StandardInput && !handle.isOpen())
        return FailureText(FileFailure::CannotOpen).toStdString();
    DescriptorInput in(file == StandardInput ? STDIN_FILENO : handle.fd());
    std::string bytes;
    char chunk[4096];
    // A short last block makes read fail although bytes arrived, so gcount is asked too: 5000
    // bytes come as 4096 and then 904. The next read brings nothing and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an endless pipe is given up at most one block past the
        // limit; a result of exactly 1048576 bytes still passes.
        if (bytes.size() > MaxResultBytes)
            return std::string("больше 1 МиБ: это не результат");
    }
    // Reaching the end of the input also leaves the stream failed, so only bad() tells a read
    // error from a normal end.
    if (in.bad())
        return FailureText(FileFailure::CannotRead).toStdString();
    return QByteArray::fromStdString(bytes);
}

// Checks the result in file against a run: the outcome, and what to say after the result's
// name (": верно: …", ":4: …" for a line of it).
std::pair<Outcome, std::string> Judge(const Explanation& run, const std::string& file) {
    const auto bytes = ReadResultFile(file);
    if (const auto* message = std::get_if<std::string>(&bytes))
        return {Broken, ": " + *message};
    const auto read = ReadStudentResult(std::get<QByteArray>(bytes));
    if (const auto* e = std::get_if<ResultError>(&read)) {
        std::string said; // built a piece at a time: GCC 12 -O3 warns of a false overlap else
        if (e->line != 0)
            said += ':' + std::to_string(e->line);
        said += ": ";
        said += e->text;
        return {Broken, said};
    }
    const StudentResult& r = std::get<StudentResult>(read);
    const Verdict v = Compare(run, r);
    return {v.right ? Right : Wrong, ": " + VerdictLine(run, r, v)};
}

// The run of a table, or the first message about it.
std::variant<Explanation, std::string> RunOfTable(const std::string& table, const Io& io) {
    // The messages are caught here rather than sent to io.err, so that the caller can choose the
    // stream and put the text inside a line of its own.
    std::ostringstream messages;
    std::optional<Explanation> x = ExplainFile(table, io.env, messages);
    if (x && x->completed)
        return std::move(*x);
    // An explanation whose run did not complete gets a message made here; with no explanation at
    // all, the caught messages say why. Without a newline find gives npos, and substr then keeps
    // the whole text.
    std::string first = x ? table + ": " + std::string(text::RunFailed) : messages.str();
    return first.substr(0, first.find('\n'));
}

// The table is run before the result is opened, so when both are bad only the table is reported.
// Verdicts go to standard output, failures to the error stream, and the outcome itself is the exit
// status.
int CheckOne(const std::string& table, const std::string& result, const Io& io) {
    // Standard input can be consumed only once, so it can supply one of the two files but not
    // both.
    if (table == StandardInput && result == StandardInput)
        throw UsageError{"the table and the result cannot both be standard input"};
    const auto run = RunOfTable(table, io);
    if (const auto* message = std::get_if<std::string>(&run)) {
        io.err << *message << '\n';
        return ExitFileOrRunFailure;
    }
    const auto [o, said] = Judge(std::get<Explanation>(run), result);
    (o == Broken ? io.err : io.out) << result << said << '\n';
    if (o == Wrong)
        io.out << "  Как программа кодирует таблицу: tcoder-cli explain " << table << '\n';
    return o;
}

// The parameter is unsigned char because tolower is undefined for negative values, which the bytes
// of non-ASCII names can be where char is signed.
std::string Lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// CheckClass uses this both to pick the tables and to leave them out of the results, so one folder
// may serve for both options.
bool IsTableName(const std::string& name) {
    return IsKiss2Name(name) || Lowered(ArgumentText(ArgumentPath(name).extension())) == ".prs";
}

// The regular files of a folder by name, hidden ones left out; nothing when it cannot be read.
std::optional<std::vector<std::string>> FilesIn(const std::string& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(ArgumentPath(dir), ec);
    if (ec)
        return std::nullopt;
    std::vector<std::string> names;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            return std::nullopt;
        const std::string name = ArgumentText(it->path().filename());
        // A separate error code: an entry whose type cannot be read is skipped and does not fail
        // the listing. Links are followed, so a link to a regular file counts.
        std::error_code kind;
        if (!name.starts_with('.') && it->is_regular_file(kind))
            names.push_back(name);
    }
    // A directory is listed in no particular order; sorting keeps the report the same from run to
    // run and settles ties in TableOf.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the last extension goes: "variant-07.petrov.txt" becomes "variant-07.petrov", whose
// remaining dot TableOf accepts as a separator.
std::string Stem(const std::string& name) {
    return ArgumentText(ArgumentPath(name).stem());
}

// The table a result belongs to: the one whose name is the longest that the result's name
// starts with, followed by its end or a separator (variant-07.txt, variant-07-petrov.txt).
const std::string* TableOf(const std::string& result, const std::vector<std::string>& tables) {
    const std::string stem = Stem(result);
    // Points into tables, so the caller must keep that vector unchanged while it uses the answer;
    // null means that no table fits.
    const std::string* best = nullptr;
    for (const std::string& t : tables) {
        const std::string ts = Stem(t);
        // The separator test keeps variant-10.txt away from variant-1.prs, because '0' follows the
        // matched part. The size comparison comes first, so the index is read only when a
        // character is there.
        const bool fits = stem.starts_with(ts) &&
                          (stem.size() == ts.size() ||
                           std::string_view(" -_.,+(").find(stem[ts.size()]) != std::string::npos);
        // With tables variant-1 and variant-1-2, the result variant-1-2-petrov fits both and gets
        // the longer. Between equal stems, such as a.kiss2 and a.prs, the strict comparison keeps
        // the first in the list.
        if (fits && (!best || Stem(*best).size() < ts.size()))
            best = &t;
    }
    return best;
}

int CheckClass(const std::string& tablesDir, const std::string& resultsDir, const Io& io) {
    const auto inTables = FilesIn(tablesDir);
    const auto inResults = FilesIn(resultsDir);
    for (const auto& [dir, files] :
         {std::pair(tablesDir, inTables), std::pair(resultsDir, inResults)})
        if (!files) {
            io.err << dir << ": " << FailureText(FileFailure::CannotOpen).toStdString() << '\n';
            return ExitFileOrRunFailure;
        }
    std::vector<std::string> tables, results;
    for (const std::string& n : *inTables)
        if (IsTableName(n))
            tables.push_back(n);
    for (const std::string& n : *inResults)
        if (!IsTableName(n))
            results.push_back(n);
    const auto path = [](const std::string& dir, const std::string& name) {
        return ArgumentText(ArgumentPath(dir) / ArgumentPath(name));
    };

    // Each table is run at most once, when the first result that needs it turns up. A failure is
    // kept as well, so ten results of a bad table repeat its message without another run.
    std::map<std::string, std::variant<Explanation, std::string>> runs;
    std::map<std::string, int> resultsOf;
    int counts[3] = {0, 0, 0}; // right, wrong, broken
    int worst = Right;
    for (const std::string& result : results) {
        const std::string* table = TableOf(result, tables);
        // Starts as the answer for a result without a table. When the table itself fails, only the
        // text is replaced and the outcome stays Broken.
        std::pair<Outcome, std::string> judged{Broken,
                                               ": нет таблицы с таким именем в " + tablesDir};
        if (table) {
            ++resultsOf[*table];
            auto run = runs.find(*table);
            if (run == runs.end())
                run = runs.emplace(*table, RunOfTable(path(tablesDir, *table), io)).first;
            if (const auto* message = std::get_if<std::string>(&run->second))
                judged.second = ": таблица не кодируется: " + *message;
            else
                judged = Judge(std::get<Explanation>(run->second), path(resultsDir, result));
        }
        const Outcome o = judged.first;
        io.out << result << judged.second << '\n';
        // The slot is chosen by name, so the counters do not depend on the numeric value of
        // Broken, which comes from the exit status.
        ++counts[o == Right ? 0 : o == Wrong ? 1 : 2];
        worst = std::max<int>(worst, o);
    }
    // A missing result is reported but changes neither the counts nor the exit status. A table
    // whose only result was broken is not listed, since that result was counted for it.
    for (const std::string& t : tables)
        if (!resultsOf.contains(t))
            io.out << t << ": результата нет\n";
    io.out << "Итого: верно " << counts[0] << ", неверно " << counts[1] << ", ошибок " << counts[2]
           << ".\n";
    return worst;
}

// Any mixture of the two forms, such as one folder option alone or folders with files, ends in the
// usage error, which RunCommand turns into exit status 64.
int Check(const Words& words, const Io& io) {
    const auto tables = words.value("--tables");
    const auto results = words.value("--results");
    const std::vector<std::string>& files = words.files();
    if (!tables && !results && files.size() == 2)
        return CheckOne(files[0], files[1], io);
    if (tables && results && files.empty())
        return CheckClass(*tables, *results, io);
    throw UsageError{"check takes TABLE RESULT, or --tables DIR --results DIR"};
}

} // namespace

constexpr Command CheckCommand{
    "check",
    "check a student's result, or a class's, against the program",
    "TABLE RESULT | --tables DIR --results DIR",
    "check reads a student's RESULT, the result file the program writes (Windows-1251, or the\n"
    "same lines in UTF-8) or a plain list of codes, one per line or \"N: code\", and compares\n"
    "it with the program's own run of TABLE. It says, in Russian, that every code and the\n"
    "quality agree (exit 0), or names the first state whose code differs, in the order the\n"
    "program codes the states, with its right code and the step of explain at which the\n"
    "program chose it (exit 1). An unreadable or malformed result is an error naming the file\n"
    "and the line (exit 2). With --tables and --results it checks a class: each result\n"
    "against the table of its name, one line per result, then the tables without a result\n"
    "and the totals; the exit status is the worst.",
    Options,
    "",
    Check,
};

} // namespace tcoder::cli
