// A write ended by a signal between creating its new file and putting it in place: the
// earlier file stays, no temporary file remains, and the process ends of the signal.
#include "FatMount.h"
#include "FileTestSupport.h"
#include "SyscallStop.h"
#include "Writers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace tcoder {
namespace {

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
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedOnFat,
                         ::testing::Combine(::testing::ValuesIn(Writers),
                                            ::testing::ValuesIn(FatInterruptions)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace tcoder
