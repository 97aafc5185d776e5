// Another program at the target while a write runs: a file that appears there, goes or is
// replaced between the write's start and its end. The write succeeds, and its file is the one
// that stays: the last writer's, whatever the target was when the write began.
#include "FileTestSupport.h"
#include "SkipReasons.h"
#include "Writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#ifndef _WIN32
#include "FatMount.h"
#include "SyscallStop.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tcoder {
namespace {

using test::Writer;
using test::Writers;
using test::WriterTest;

struct Meanwhile {
    const char* name;
    bool existed; // the target when the write begins: an earlier file, or nothing
    // What the other program does while the new file is going to disk, given the target.
    void (*act)(const FsPath& target);
    friend void PrintTo(const Meanwhile& c, std::ostream* os) { *os << c.name; }
};

const QByteArray OtherWriters = "another writer's file";

void PutOthers(const FsPath& target) {
    std::ofstream(target, std::ios::binary) << OtherWriters.toStdString();
}

const Meanwhile Cases[] = {
    {"new_target_appears", false, PutOthers},
    {"target_goes", true, [](const FsPath& target) { std::filesystem::remove(target); }},
    {"target_is_replaced", true,
     [](const FsPath& target) {
         const FsPath others = target.parent_path() / "others";
         PutOthers(others);
         std::filesystem::rename(others, target);
     }},
};

class OtherWriter : public WriterTest,
                    public ::testing::TestWithParam<std::tuple<Writer, Meanwhile>> {
protected:
    OtherWriter() : WriterTest(std::get<0>(GetParam())) {}

    void expectLastWriterWins(const FsPath& folder) {
#ifdef _WIN32
        (void)folder;
        GTEST_SKIP() << tcoder::test::skip::NoSystemCallStops;
#else
        const Meanwhile& c = std::get<1>(GetParam());
        const FsPath target = folder / "out";
        if (c.existed)
            test::putFile(QFile::decodeName(target.c_str()), earlier);
        const QByteArray bytes = expected();
        const auto& writer = std::get<0>(GetParam()).write;
        // The first fsync is the new file's, before it takes the target's place.
        const test::SignalledRun run = test::StopAtSystemCall(
            SYS_fsync, 1, [&](pid_t) { c.act(target); },
            [&] {
                test::RecordingSink sink;
                const bool ok = writer(target, sink, StreamTargets::Refuse);
                ::_exit(ok && sink.failures.isEmpty() ? 0 : 1);
            });
        if (!run.cannot.empty())
            GTEST_SKIP() << run.cannot;
        ASSERT_TRUE(run.reached) << "the writer never made that call";
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << "status " << run.status;
        EXPECT_EQ(test::FileBytes(target), bytes);
        EXPECT_EQ(test::dirEntries(QFile::decodeName(folder.c_str())), QStringList{"out"});
#endif
    }
};

TEST_P(OtherWriter, LastWriterWins) {
    expectLastWriterWins(ToFsPath(dir.path()));
}

// There the new file has a temporary name from the start.
TEST_P(OtherWriter, LastWriterWinsOnFat) {
#ifdef _WIN32
    GTEST_SKIP() << tcoder::test::skip::NoFuseFat;
#else
    const test::FatMount fat(ToFsPath(dir.path()));
    if (!fat.cannot().empty())
        GTEST_SKIP() << fat.cannot();
    expectLastWriterWins(fat.path());
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherWriter,
                         ::testing::Combine(::testing::ValuesIn(Writers),
                                            ::testing::ValuesIn(Cases)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    std::get<1>(row.param).name;
                         });

} // namespace
} // namespace tcoder
