// A write ended by a signal (POSIX) or a kill (Windows) between creating its new file and
// putting it in place: the earlier file stays, no temporary file remains, and the process
// ends of the signal.
#include "FileTestSupport.h"
#include "Writers.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#else
#include "FatMount.h"
#include "SyscallStop.h"

#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tcoder {
namespace {

#ifdef _WIN32

// Where the writer to be killed writes, when this process is that writer.
const wchar_t* const KilledTarget = L"TCODER_TEST_KILLED_TARGET";
constexpr qsizetype KilledBytes = 256 << 20;

QStringList TemporaryFiles(const QString& folder) {
    return QDir(folder).entryList({".tcoder-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Run by KilledWriteLeavesNoTemporaryFile in a process of its own.
TEST(Interrupted, DISABLED_WriterToBeKilled) {
    wchar_t target[32768];
    if (::GetEnvironmentVariableW(KilledTarget, target, 32768) == 0)
        GTEST_SKIP() << "run by KilledWriteLeavesNoTemporaryFile";
    test::RecordingSink sink;
    WriteWholeFile(FsPath(target), QByteArray(KilledBytes, 'x'), sink);
}

// A process killed while it writes leaves no temporary file: the file goes with the last
// handle to it, as the system closes the handles of a killed process.
TEST(Interrupted, KilledWriteLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath("out");
    const QByteArray earlier = "the user's earlier file";
    test::putFile(target, earlier);

    wchar_t self[32768];
    ::GetModuleFileNameW(nullptr, self, 32768);
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_also_run_disabled_tests "
                           L"--gtest_filter=Interrupted.DISABLED_WriterToBeKilled";
    ::SetEnvironmentVariableW(KilledTarget, ToFsPath(target).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(KilledTarget, nullptr);
    ASSERT_TRUE(started);
    // Killed once its temporary file is there, unless it is done first.
    while (::WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT) {
        if (!TemporaryFiles(dir.path()).isEmpty()) {
            ::TerminateProcess(child.hProcess, 9);
            break;
        }
        ::SwitchToThread();
    }
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);

    EXPECT_EQ(TemporaryFiles(dir.path()), QStringList());
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
    // The earlier file, or the new one whole when the kill came after the move.
    const qint64 size = QFileInfo(target).size();
    EXPECT_TRUE(size == earlier.size() || size == KilledBytes) << size;
}

#else

using test::Writer;
using test::Writers;
using test::WriterTest;

struct Interruption {
    const char* name;
    long call; // the signal comes as this system call returns
    int signal;
    bool replacing;
    friend void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }
};

const Interruption Interruptions[] = {
    // While the bytes go to disk: the new file has no name yet (or a temporary one, which
    // the signal removes).
    {"sigterm_before_the_rename", SYS_fsync, SIGTERM, true},
    {"sighup_before_the_rename", SYS_fsync, SIGHUP, true},
    {"sigkill_before_the_rename", SYS_fsync, SIGKILL, true},
    {"sigkill_before_a_new_file_appears", SYS_fsync, SIGKILL, false},
    // Just after the complete file got the temporary name that it is renamed from.
    {"sigint_once_named", SYS_linkat, SIGINT, true},
};

class Interrupted : public WriterTest,
                    public ::testing::TestWithParam<std::tuple<Writer, Interruption>> {
protected:
    Interrupted() : WriterTest(std::get<0>(GetParam())) {}

    // Runs the writer at folder/out, signalled as the case says.
    void expectNothingLeft(const FsPath& folder, const Interruption& c) {
        const FsPath target = folder / "out";
        if (c.replacing)
            test::putFile(QFile::decodeName(target.c_str()), earlier);
        const auto& writer = std::get<0>(GetParam()).write;
        const test::SignalledRun run = test::SignalAtSystemCall(c.call, 1, c.signal, [&] {
            test::RecordingSink sink;
            writer(target, sink, StreamTargets::Refuse);
        });
        if (!run.cannot.empty())
            GTEST_SKIP() << run.cannot;
        ASSERT_TRUE(run.reached) << "the writer never made that call";
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal)
            << "status " << run.status;
        const QString where = QFile::decodeName(folder.c_str());
        if (c.replacing) {
            EXPECT_EQ(test::FileBytes(target), earlier);
            EXPECT_EQ(test::dirEntries(where), QStringList{"out"});
        } else {
            EXPECT_EQ(test::dirEntries(where), QStringList());
        }
    }
};

TEST_P(Interrupted, LeavesNoTemporaryFile) {
    const Interruption& c = std::get<1>(GetParam());
    if (c.call == SYS_linkat) {
        const FileHandle unnamed(::open(QFile::encodeName(dir.path()).constData(),
                                        O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (!unnamed.isOpen())
            GTEST_SKIP() << "the test folder's file system makes no unnamed files";
    }
    expectNothingLeft(ToFsPath(dir.path()), c);
}

// Where files cannot be made unnamed, the temporary name lasts the whole write, and the
// signal handler removes it.
const Interruption FatInterruptions[] = {
    {"sigterm_before_the_rename", SYS_fsync, SIGTERM, true},
    {"sighup_before_the_rename", SYS_fsync, SIGHUP, true},
    {"sigint_before_a_new_file_appears", SYS_fsync, SIGINT, false},
};

class InterruptedOnFat : public Interrupted {};

TEST_P(InterruptedOnFat, LeavesNoTemporaryFile) {
    const test::FatMount fat(ToFsPath(dir.path()));
    if (!fat.cannot().empty())
        GTEST_SKIP() << fat.cannot();
    expectNothingLeft(fat.path(), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupted,
                         ::testing::Combine(::testing::ValuesIn(Writers),
                                            ::testing::ValuesIn(Interruptions)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    std::get<1>(row.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedOnFat,
                         ::testing::Combine(::testing::ValuesIn(Writers),
                                            ::testing::ValuesIn(FatInterruptions)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    std::get<1>(row.param).name;
                         });

#endif

} // namespace
} // namespace tcoder
