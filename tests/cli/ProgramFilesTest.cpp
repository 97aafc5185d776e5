// The tool's outputs where the names are tricky and its inputs where they are long: its own
// descriptors and closed standard streams as targets, two names of one target, writes ended
// by a signal, file names outside UTF-8 in JSON, notes by the million and machines of
// hundreds of megabytes.
#include "CliTestSupport.h"
#include "Kiss2.h"
#include "MessageSink.h"
#include "SkipReasons.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <streambuf>
#ifdef _WIN32
#include <windows.h>
#else
#include "FatMount.h"
#include "SyscallStop.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tcoder::cli::test {
namespace {

const std::string WriteText = FailureText(FileFailure::CannotWrite).toStdString();

const std::vector<TTransition> PathRows{{1, 2, 5}, {2, 3, 3}, {3, 4, 1}};
const std::string SmallMachine = ".i 1\n.o 1\n.s 3\n"
                                 "0 idle busy 1\n"
                                 "1 idle idle 0\n"
                                 "0 busy done 1\n"
                                 "1 done idle 0\n";

#ifndef _WIN32
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
#endif

// Every command that writes a file, with its target put in.
struct Command {
    const char* name;
    std::function<std::vector<std::string>(const TempFolder&, const std::string& target)> args;
    friend void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }
};

const Command Commands[] = {
    {"encode",
     [](const TempFolder& dir, const std::string& target) {
         return std::vector<std::string>{"encode", "--out", target, dir.path("path.prs")};
     }},
    {"import",
     [](const TempFolder& dir, const std::string& target) {
         return std::vector<std::string>{"import", dir.path("m.kiss2"), "-o", target};
     }},
    {"export",
     [](const TempFolder& dir, const std::string& target) {
         return std::vector<std::string>{"export", dir.path("m.kiss2"), "--format", "kiss2", "-o",
                                         target};
     }},
    {"draw",
     [](const TempFolder& dir, const std::string& target) {
         return std::vector<std::string>{"draw", dir.path("m.kiss2"), "-o", target};
     }},
};

class OwnDescriptor : public testing::TestWithParam<Command> {
protected:
    OwnDescriptor() {
        dir.put("path.prs", TableBytes(3, 4, PathRows));
        dir.put("m.kiss2", SmallMachine);
    }
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << tcoder::test::skip::NoDescriptorNames;
#endif
    }
    std::vector<std::string> args(const std::string& target) const {
        return GetParam().args(dir, target);
    }
    // What the command writes into a regular file of its own.
    QByteArray expected() const {
        const ProgramRun r = RunProgram(args(dir.path("plain")));
        EXPECT_EQ(r.status, ExitCoded) << r.err;
        return FileBytes(dir.path("plain"));
    }

    TempFolder dir;
};

// "--out /dev/stdout >> log.txt" adds to the log, which stays the same file; so for standard
// error and any other descriptor under its /dev and /proc names.
TEST_P(OwnDescriptor, IsWrittenThroughAppendingToWhatItHolds) {
#ifndef _WIN32
    const QByteArray bytes = expected();
    const std::string log = dir.put("log.txt", std::string("earlier lines\n"));
    const ino_t inode = Inode(log);
    // Opened as ">>" opens it, and left open into the program.
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 3);
    const std::string n = std::to_string(appending);
    struct Where {
        std::string target;
        bool onStdout, onStderr;
    };
    for (const Where& w : {Where{"/dev/stdout", true, false}, Where{"/proc/self/fd/1", true, false},
                           Where{"/dev/stderr", false, true}, Where{"/dev/fd/" + n, false, false},
                           Where{"/proc/self/fd/" + n, false, false}}) {
        SCOPED_TRACE(w.target);
        const QByteArray before = FileBytes(log);
        ProgramSetup setup;
        if (w.onStdout) {
            setup.output = ProgramSetup::Output::Given;
            setup.stdoutFd = ::dup(appending);
        }
        if (w.onStderr) {
            setup.error = ProgramSetup::Output::Given;
            setup.stderrFd = ::dup(appending);
        }
        const ProgramRun r = RunProgram(args(w.target), setup);
        ::close(setup.stdoutFd);
        ::close(setup.stderrFd);
        EXPECT_EQ(r.status, ExitCoded) << r.err;
        const QByteArray after = FileBytes(log);
        EXPECT_TRUE(after.startsWith(before + bytes)) << after.toStdString();
        EXPECT_EQ(Inode(log), inode);
    }
    ::close(appending);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"log.txt", "m.kiss2", "path.prs", "plain"}));
#endif
}

// A closed standard stream named as the output: the write fails, as writing to standard
// output does, instead of vanishing into a placeholder.
TEST_P(OwnDescriptor, ClosedStandardStreamIsAWriteFailure) {
    ProgramSetup closedOut;
    closedOut.output = ProgramSetup::Output::Closed;
    const ProgramRun out = RunProgram(args("/dev/stdout"), closedOut);
    EXPECT_EQ(out.status, ExitFileOrRunFailure);
    EXPECT_NE(out.err.find("/dev/stdout: " + WriteText), std::string::npos) << out.err;

    ProgramSetup closedErr;
    closedErr.error = ProgramSetup::Output::Closed;
    for (const char* target : {"/dev/stderr", "/dev/fd/2"}) {
        SCOPED_TRACE(target);
        const ProgramRun err = RunProgram(args(target), closedErr);
        ASSERT_TRUE(err.exited) << "signal " << err.signal;
        EXPECT_EQ(err.status, ExitFileOrRunFailure);
    }
    // Standard input, open for reading only, is no output either.
    const ProgramRun in = RunProgram(args("/dev/stdin"));
    EXPECT_EQ(in.status, ExitFileOrRunFailure);
    EXPECT_NE(in.err.find("/dev/stdin: " + WriteText), std::string::npos) << in.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"m.kiss2", "path.prs"}));
}

INSTANTIATE_TEST_SUITE_P(Commands, OwnDescriptor, testing::ValuesIn(Commands),
                         [](const auto& row) { return std::string(row.param.name); });

class StandardOutputTarget : public OwnDescriptor {
protected:
    void SetUp() override {}
};

// "-" as the output is standard output, as "-" as a FILE is standard input: the very bytes
// the file holds (no line end made CR LF on the way), and nothing besides.
TEST_P(StandardOutputTarget, GetsTheFilesBytesAlone) {
    const ProgramRun r = RunProgram(args("-"));
    if (!CanDraw && GetParam().name == std::string("draw")) {
        EXPECT_EQ(r.status, ExitFileOrRunFailure);
        EXPECT_EQ(r.out, "");
        return;
    }
    EXPECT_EQ(r.status, ExitCoded) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(QByteArray::fromStdString(r.out), expected());
}

INSTANTIATE_TEST_SUITE_P(Commands, StandardOutputTarget, testing::ValuesIn(Commands),
                         [](const auto& row) { return std::string(row.param.name); });

// Names that lead to one file are one target, whatever their text: refused before anything
// is written.
TEST(OutDir, TwoNamesOfOneTargetAreRefused) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "existing target" : "new target");
        TempFolder dir;
        const auto a = dir.put("a.prs", TableBytes(3, 4, PathRows));
#ifdef _WIN32
        // Names without regard to case: b's result, od/A.txt, is a's.
        const auto b = dir.put("other/A.prs", TableBytes(3, 4, PathRows));
#else
        const auto b = dir.put("b.prs", TableBytes(3, 4, PathRows));
#endif
        std::filesystem::create_directory(dir.root() / "od");
        if (exists)
            dir.put("od/a.txt", std::string("a's earlier result"));
#ifndef _WIN32
        std::filesystem::create_symlink("a.txt", dir.root() / "od" / "b.txt");
#endif
        const ToolRun r = RunTool({"encode", a, b, "--out-dir", dir.path("od")});
        EXPECT_EQ(r.status, ExitUsage);
        EXPECT_NE(r.err.find(a + " and " + b + " would both be written to"), std::string::npos)
            << r.err;
        EXPECT_EQ(FileBytes(dir.path("od/a.txt")), exists ? "a's earlier result" : "<unreadable>");
    }
}

// Outputs that only the file system makes one file: FAT ignores case (Windows too, Cyrillic
// included), and Windows also takes a short name for the file of its long one. What the names
// do not show is found as the batch writes: it stops before the second output, naming both
// inputs, and the first one's result stays. Windows sees some of them before writing.
struct OneFileCase {
    const char* name;
    std::string first, second;         // the inputs, in folders of their own
    enum { Missing, Empty, Full } dir; // the out-dir before the run
    int status;                        // 2: stopped while writing; 64: refused before
    friend void PrintTo(const OneFileCase& c, std::ostream* os) { *os << c.name; }
};

// The second input's name in a case where its output's name is the short name of the first
// one's output.
const std::string ShortNameOfFirst = "<short name of the first output>";

#ifdef _WIN32
// The short name the system gives a file of that long name.
std::string ShortName(const std::string& longName) {
    TempFolder scratch;
    const std::wstring path = ArgumentPath(scratch.put(longName, std::string("x"))).native();
    std::wstring shortPath(MAX_PATH, L'\0');
    const DWORD n = ::GetShortPathNameW(path.c_str(), shortPath.data(), MAX_PATH);
    shortPath.resize(n);
    return ArgumentText(FsPath(shortPath).filename());
}
#endif

class OneFile : public testing::TestWithParam<OneFileCase> {
protected:
    void SetUp() override {
#ifdef _WIN32
        out = root.path("od");
#else
        fat = std::make_unique<tcoder::test::FatMount>(root.root());
        if (!fat->cannot().empty())
            GTEST_SKIP() << fat->cannot();
        out = NameOf(fat->path() / "od");
#endif
    }

    TempFolder root;
    std::string out;
#ifndef _WIN32
    std::unique_ptr<tcoder::test::FatMount> fat;
#endif
};

TEST_P(OneFile, StopsTheBatchBeforeTheSecondOutput) {
    const OneFileCase& c = GetParam();
    const auto first = root.put("in1/" + c.first, TableBytes(3, 4, PathRows));
    std::string secondName = c.second;
#ifdef _WIN32
    if (secondName == ShortNameOfFirst) {
        const std::string output = NameOf(PathOf(c.first).stem()) + ".txt";
        const std::string shortOutput = ShortName(output);
        if (shortOutput == output)
            GTEST_SKIP() << "this file system gives no short names";
        secondName = NameOf(PathOf(shortOutput).stem()) + ".prs";
    }
#endif
    const auto second =
        root.put("in2/" + secondName, TableBytes(3, 4, {{1, 2, 5}, {2, 3, 3}, {3, 4, 9}}));
    const auto result = [&](const std::string& input) {
        const std::string scratch = root.path("scratch.txt");
        EXPECT_EQ(RunTool({"encode", "--out", scratch, input}).status, ExitCoded);
        return FileBytes(scratch);
    };
    const QByteArray firstResult = result(first);
    if (c.dir != OneFileCase::Missing)
        std::filesystem::create_directory(PathOf(out));
    const std::string firstOut = out + "/" + NameOf(PathOf(c.first).stem()) + ".txt";
    if (c.dir == OneFileCase::Full)
        root.put(NameOf(std::filesystem::relative(PathOf(firstOut), root.root())),
                 std::string("earlier"));

    const ToolRun r = RunTool({"encode", "--out-dir", out, first, second});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(first + " and " + second + " would both be written to"), std::string::npos)
        << r.err;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(PathOf(out), ec))
        names.push_back(NameOf(e.path().filename()));
    if (c.status == ExitUsage) {
        EXPECT_EQ(names.size(), c.dir == OneFileCase::Full ? 1u : 0u);
    } else {
        EXPECT_EQ(names, std::vector<std::string>{NameOf(PathOf(firstOut).filename())});
        EXPECT_EQ(FileBytes(firstOut), firstResult);
    }
}

const OneFileCase OneFileCases[] = {
#ifdef _WIN32
    {"case_new_out_dir", "A.prs", "a.prs", OneFileCase::Missing, ExitFileOrRunFailure},
    {"cyrillic_case_new_out_dir", "Ж.prs", "ж.prs", OneFileCase::Missing, ExitFileOrRunFailure},
    {"case_empty_out_dir", "A.prs", "a.prs", OneFileCase::Empty, ExitUsage},
    {"case_full_out_dir", "A.prs", "a.prs", OneFileCase::Full, ExitUsage},
    {"short_name_new_out_dir", "longname-table.prs", ShortNameOfFirst, OneFileCase::Missing,
     ExitFileOrRunFailure},
    {"short_name_full_out_dir", "longname-table.prs", ShortNameOfFirst, OneFileCase::Full,
     ExitUsage},
#else
    {"fat_case_new_out_dir", "A.prs", "a.prs", OneFileCase::Missing, ExitFileOrRunFailure},
    {"fat_case_empty_out_dir", "A.prs", "a.prs", OneFileCase::Empty, ExitFileOrRunFailure},
    {"fat_case_full_out_dir", "A.prs", "a.prs", OneFileCase::Full, ExitFileOrRunFailure},
#endif
};

INSTANTIATE_TEST_SUITE_P(Names, OneFile, testing::ValuesIn(OneFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Where two names in other cases are two files, the batch writes both, also over the files
// of an earlier run.
TEST(OutDir, NamesInOtherCasesAreTwoFilesWhereTheSystemSaysSo) {
#ifdef _WIN32
    GTEST_SKIP() << "this system's names ignore case";
#else
    TempFolder dir;
    const auto a = dir.put("in1/A.prs", TableBytes(3, 4, PathRows));
    const auto b = dir.put("in2/a.prs", TableBytes(3, 4, PathRows));
    for (const char* round : {"first run", "again"}) {
        SCOPED_TRACE(round);
        const ToolRun r = RunTool({"encode", "--out-dir", dir.path("od"), a, b});
        EXPECT_EQ(r.status, ExitCoded) << r.err;
        EXPECT_EQ(FileBytes(dir.path("od/A.txt")), FileBytes(dir.path("od/a.txt")));
        EXPECT_TRUE(FileBytes(dir.path("od/a.txt")).startsWith("\xd0\xe5")) // "Ре"
            << FileBytes(dir.path("od/a.txt")).toStdString();
    }
#endif
}

// A SIGTERM, SIGINT or SIGHUP in the middle of a batch removes the temporary file of the
// write under way, and ends the program of the signal; SIGKILL finds no named one to leave.
struct Kill {
    const char* name;
    long call;
    int nth; // the call of which file: the odd ones are new, the even ones replaced
    int signal;
    friend void PrintTo(const Kill& c, std::ostream* os) { *os << c.name; }
};

#ifdef _WIN32
TEST(KilledBatch, LeavesNoTemporaryFile) {
    GTEST_SKIP() << "this system ends a process without a signal; "
                    "Interrupted.KilledWriteLeavesNoTemporaryFile kills a writer here";
}
#else
class KilledBatch : public testing::TestWithParam<Kill> {};

TEST_P(KilledBatch, LeavesNoTemporaryFile) {
    const Kill& k = GetParam();
    TempFolder dir;
    std::vector<std::string> args{TCODER_CLI_PATH, "encode", "--out-dir", dir.path("od")};
    std::filesystem::create_directory(dir.path("od"));
    const int files = 20;
    for (int i = 0; i < files; ++i) {
        std::string name = "t"; // "t" + std::to_string(i) makes GCC 12 -O3 warn of a false overlap
        name += std::to_string(i);
        args.push_back(dir.put(name + ".prs", TableBytes(3, 4, PathRows)));
        if (i % 2 == 0) // half of them replaced, half new
            dir.put("od/" + name + ".txt", std::string("earlier"));
    }
    const tcoder::test::SignalledRun run =
        tcoder::test::SignalAtSystemCall(k.call, k.nth, k.signal, [&] {
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execv(argv[0], argv.data());
        });
    if (!run.cannot.empty())
        GTEST_SKIP() << run.cannot;
    ASSERT_TRUE(run.reached);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == k.signal)
        << "status " << run.status;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("od"))) {
        const std::string name = entry.path().filename().native();
        EXPECT_FALSE(name.starts_with(".tcoder-")) << name;
        const QByteArray bytes = FileBytes(entry.path());
        EXPECT_TRUE(bytes == "earlier" || bytes == FileBytes(dir.path("od/t0.txt"))) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledBatch,
                         testing::Values(Kill{"sigterm", SYS_fsync, 10, SIGTERM},
                                         Kill{"sighup", SYS_fsync, 9, SIGHUP},
                                         Kill{"sigint_once_named", SYS_linkat, 9, SIGINT},
                                         Kill{"sigkill", SYS_fsync, 9, SIGKILL}),
                         [](const auto& row) { return std::string(row.param.name); });
#endif

// A name that is not UTF-8 comes in JSON with U+FFFD in it, and as its bytes beside.
TEST(Json, FileNameOutsideUtf8AlsoComesAsItsBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "this system's names are UTF-16, which the tool's arguments carry as UTF-8";
#endif
    TempFolder dir;
    const auto cp1251 = dir.put("\xcf\xf0\xee\xe1\xe0.prs", TableBytes(3, 4, PathRows));
    const auto utf8 = dir.put("Проба.prs", TableBytes(3, 4, PathRows));
    const ToolRun r = RunTool({"encode", "--json", cp1251, utf8});
    ASSERT_EQ(r.status, ExitCoded) << r.err;
    const auto objects = r.json();
    ASSERT_EQ(objects.size(), 2u);
    std::string hex;
    for (const char c : cp1251)
        hex += QByteArray(1, c).toHex().toStdString();
    EXPECT_EQ(objects[0]["file_hex"], hex);
    EXPECT_EQ(QByteArray::fromHex(QByteArray::fromStdString(hex)).toStdString(), cp1251);
    EXPECT_FALSE(objects[1].contains("file_hex"));
    EXPECT_EQ(objects[1]["file"], utf8);
}

// Counts the pieces written: standard error hands on each piece at once.
class Pieces : public std::streambuf {
public:
    std::vector<std::string> pieces;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pieces.emplace_back(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pieces.emplace_back(1, traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
};

// Notes come in whole lines, many to a write: millions of them must not take a write call
// for every piece of every line.
TEST(Notes, ComeInWholeLinesManyToAWrite) {
    TempFolder dir;
    std::string machine = ".i 1\n.o 1\n0 a b 1\n";
    const int notes = 20000;
    for (int i = 0; i < notes; ++i)
        machine += "1 a * 0\n";
    const auto file = dir.put("m.kiss2", machine);
    Pieces pieces;
    std::ostream err(&pieces);
    std::ostringstream out;
    ASSERT_EQ(RunCli({"import", file, "-o", dir.path("m.prs")}, out, err, Environment()),
              ExitCoded);
    std::string all;
    for (const std::string& p : pieces.pieces) {
        EXPECT_TRUE(p.ends_with('\n')) << p;
        all += p;
    }
    EXPECT_LT(pieces.pieces.size(), 40u);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), notes);
    EXPECT_TRUE(all.starts_with(file + ":4: note: next state \"*\" is unspecified; row skipped\n"))
        << all.substr(0, 200);
}

// Long machines take memory bounded by the machine, not the file: a machine of 32 states
// and 990 transitions written out to more than 100 MB, and for draw (whose layout takes
// long for so many edges) a small machine as long.
std::string Repeated(const std::string& header, const std::string& rows, std::size_t bytes) {
    std::string out = header;
    out.reserve(bytes + rows.size());
    while (out.size() < bytes)
        out += rows;
    return out;
}

TEST(LongMachine, TakesMemoryBoundedByTheMachine) {
    TempFolder dir;
    std::string rows;
    for (int k = 0; k < 990; ++k) // 32 x 31 pairs, less 2
        rows += std::string(k % 2 ? "0101" : "1-10") + " s" + std::to_string(k / 31) + " s" +
                std::to_string((k / 31 * 7 + k % 31) % 32) + " 1" + std::to_string(k % 2) + "\n";
#if defined(__SANITIZE_ADDRESS__)
    // A quarter as much shows the bound as well, in the sanitizer's slower build.
    const std::size_t bytes = 26'000'000;
#else
    const std::size_t bytes = 105'000'000;
#endif
    const auto big = dir.put("big.kiss2", Repeated(".i 4\n.o 2\n", rows, bytes));
    const auto small = dir.put("small.kiss2", Repeated(".i 1\n.o 1\n",
                                                       "0 idle busy 1\n1 idle idle 0\n"
                                                       "0 busy done 1\n1 done idle 0\n",
                                                       bytes));
    // After the big strings: the sanitizer keeps what they took, and each child starts as a
    // copy of this process.
    const ProgramRun baseline = RunProgram({"encode", dir.put("tiny.kiss2", SmallMachine)});
    ASSERT_EQ(baseline.status, ExitCoded) << baseline.err;
    const bool measured = baseline.maxResidentKiB >= 0;
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
    // The sanitizer's own memory grows with what the program allocates and frees; a
    // Windows process's peak working set holds the system's DLLs besides.
    const long limitKiB = baseline.maxResidentKiB + 32 * 1024;
#else
    const long limitKiB = 64 * 1024;
#endif
    const FileHandle bigInput = OpenToRead(big);
    struct Run {
        const char* name;
        std::vector<std::string> args;
        int stdinFd = -1;
    };
    std::vector<Run> runs{
        Run{"encode", {"encode", big}},
        Run{"import from standard input", {"import", "-", "-o", dir.path("b.prs")}, bigInput.fd()}};
    if (CanDraw)
        runs.push_back(Run{"draw", {"draw", small, "-o", dir.path("s.svg")}});
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        ProgramSetup setup;
        setup.stdinFd = run.stdinFd;
        const ProgramRun r = RunProgram(run.args, setup);
        EXPECT_EQ(r.status, ExitCoded) << r.err.substr(0, 500);
        if (!measured)
            continue;
        EXPECT_LE(r.maxResidentKiB, limitKiB) << "baseline " << baseline.maxResidentKiB << " KiB";
        std::cout << "[ peak RSS ] " << run.name << ": " << r.maxResidentKiB << " KiB on "
                  << bytes / 1000000 << " MB (baseline " << baseline.maxResidentKiB << " KiB)\n";
    }
    if (!measured)
        GTEST_SKIP() << NoPeakMemory;
}

} // namespace
} // namespace tcoder::cli::test
