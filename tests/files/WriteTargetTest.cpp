// What the two writers do with whatever the path names: nothing yet, a regular file, a
// symlink, a special file, one of the process's own descriptors, a name in another
// encoding, and failures on the way; and which paths name one target.
#include "FileTestSupport.h"
#include "NonRegularFiles.h"
#include "SkipReasons.h"
#include "Writers.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tcoder {
namespace {

namespace fs = std::filesystem;
using test::SpecialFile;
using test::Writer;
using test::Writers;
using test::WriterTest;

// Makes the symlinks a test needs; false where the system cannot (Wine).
bool MakeSymlinks(std::initializer_list<std::pair<FsPath, FsPath>> links) {
    for (const auto& [target, link] : links) {
        std::error_code ec;
        fs::create_symlink(target, link, ec);
        if (ec)
            return false;
    }
    return true;
}

class WriteFailure : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    WriteFailure() : WriterTest(GetParam()) {}
};

TEST_P(WriteFailure, ParentIsARegularFile) {
    const QString parent = dir.filePath("parent");
    test::putFile(parent, earlier);
    test::RecordingSink sink;
    EXPECT_FALSE(write(ToFsPath(parent + "/out"), sink));
    EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotCreate});
    EXPECT_EQ(test::FileBytes(parent), earlier);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"parent"});
}

TEST_P(WriteFailure, TargetIsADirectory) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("out/inner"));
    for (const StreamTargets streams : {StreamTargets::Refuse, StreamTargets::WriteDirectly}) {
        test::RecordingSink sink;
        EXPECT_FALSE(write(at("out"), sink, streams));
        EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotCreate});
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("out")).isDir());
    EXPECT_EQ(test::dirEntries(dir.filePath("out")), QStringList{"inner"});
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

TEST_P(WriteFailure, WriteFailsPartWayAndEarlierFileSurvives) {
    if (!test::CanLimitFileSize())
        GTEST_SKIP() << tcoder::test::skip::NoFileSizeLimit;
    const FsPath target = at("out");
    test::putFile(dir.filePath("out"), earlier);
    const auto& writer = GetParam().write;
    const test::ChildResult child = test::runWithFileSizeLimit(
        16, [&](MessageSink& sink) { return writer(target, sink, StreamTargets::Refuse); });
    ASSERT_TRUE(child.exitedNormally);
    EXPECT_FALSE(child.returned);
    EXPECT_EQ(child.failures, test::Failures{FileFailure::CannotWrite});
    EXPECT_EQ(test::FileBytes(target), earlier);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

TEST_P(WriteFailure, SymlinkLoopIsNoPlaceForAFile) {
    if (!MakeSymlinks({{"b", at("a")}, {"a", at("b")}}))
        GTEST_SKIP() << tcoder::test::skip::NoSymlinks;
    test::RecordingSink sink;
    EXPECT_FALSE(write(at("a"), sink));
    EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotCreate});
    EXPECT_EQ(fs::read_symlink(at("a")), "b");
    EXPECT_EQ(fs::read_symlink(at("b")), "a");
    EXPECT_EQ(test::dirEntries(dir.path()), (QStringList{"a", "b"}));
}

// A file its owner made read-only is not replaced behind its back, although its folder
// would allow it. (Root writes anything, as it could into the file itself.)
TEST_P(WriteFailure, ReadOnlyFileStaysForAnOrdinaryUser) {
    test::putFile(dir.filePath("out"), earlier);
    fs::permissions(at("out"), fs::perms::owner_read | fs::perms::group_read);
    const FsPath target = at("out");
    const auto& writer = GetParam().write;
    const test::ChildResult child = asOrdinaryUser(
        [&](MessageSink& sink) { return writer(target, sink, StreamTargets::Refuse); }, {"out"});
    ASSERT_TRUE(child.exitedNormally);
    EXPECT_FALSE(child.returned);
    EXPECT_EQ(child.failures, test::Failures{FileFailure::CannotCreate});
    EXPECT_EQ(test::FileBytes(target), earlier);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

// Writing into a FIFO (a pipe) nobody reads would wait for a reader for ever.
TEST_P(WriteFailure, PipeWithoutReaderFailsAtOnce) {
    const test::SpecialFileFor pipe(test::UnreadPipe, ToFsPath(dir.path()));
    ASSERT_TRUE(pipe.made()) << std::strerror(errno);
    test::RecordingSink sink;
    EXPECT_FALSE(write(pipe.path(), sink, StreamTargets::WriteDirectly));
    EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotCreate});
    EXPECT_TRUE(pipe.unchanged());
    EXPECT_EQ(test::dirEntries(dir.path()), pipe.inFolder());
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFailure, ::testing::ValuesIn(Writers),
                         [](const auto& row) { return row.param.name; });

class Replace : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    Replace() : WriterTest(GetParam()) {}
};

TEST_P(Replace, KeepsItsPermissions) {
    const QByteArray bytes = expected();
    for (const test::Permissions permissions : test::PermissionsToKeep()) {
        SCOPED_TRACE(testing::Message() << std::oct << permissions);
        test::putFile(dir.filePath("out"), earlier);
        ASSERT_TRUE(test::SetPermissions(at("out"), permissions));
        test::RecordingSink sink;
        EXPECT_TRUE(write(at("out"), sink));
        EXPECT_TRUE(sink.failures.isEmpty());
        EXPECT_EQ(test::FileBytes(at("out")), bytes);
        EXPECT_EQ(test::PermissionsOf(at("out")), permissions);
        EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
        ASSERT_TRUE(test::SetPermissions(at("out"), test::PermissionsToKeep().front()));
    }
}

TEST_P(Replace, KeepsOwnerAndGroup) {
#ifdef _WIN32
    GTEST_SKIP() << tcoder::test::skip::NoOwnerAndGroup;
#else
    if (!test::IsRoot())
        GTEST_SKIP() << "only root may give a file to another owner";
    test::putFile(dir.filePath("out"), earlier);
    const uid_t owner = 4321; // need not exist
    const gid_t group = 8765;
    ASSERT_EQ(::chown(at("out").c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(at("out").c_str(), 02640), 0);
    test::RecordingSink sink;
    EXPECT_TRUE(write(at("out"), sink));
    struct stat st {};
    ASSERT_EQ(::stat(at("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
#endif
}

TEST_P(Replace, WritesThroughSymlinksThatStay) {
    const QByteArray bytes = expected();
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    test::putFile(dir.filePath("real/file"), earlier);
    if (!MakeSymlinks({{"real/file", at("relative")},
                       {at("relative"), at("absolute")},   // a chain of two
                       {"real/not-yet", at("dangling")}})) // makes its target
        GTEST_SKIP() << tcoder::test::skip::NoSymlinks;
    for (const char* link : {"relative", "absolute", "dangling"}) {
        SCOPED_TRACE(link);
        const FsPath linkText = fs::read_symlink(at(link));
        test::RecordingSink sink;
        EXPECT_TRUE(write(at(link), sink));
        EXPECT_TRUE(sink.failures.isEmpty());
        EXPECT_EQ(fs::read_symlink(at(link)), linkText);
        EXPECT_EQ(test::FileBytes(at(link)), bytes);
    }
    EXPECT_EQ(test::dirEntries(dir.filePath("real")), (QStringList{"file", "not-yet"}));
    EXPECT_EQ(test::dirEntries(dir.path()),
              (QStringList{"absolute", "dangling", "real", "relative"}));
}

// POSIX: a name that is not UTF-8 arrives byte for byte. Windows: a name that no single
// code page holds arrives whole, in UTF-16.
TEST_P(Replace, NameInAnyEncodingReachesTheFileSystemAsItIs) {
    const FsPath::string_type& name = test::NameInAnotherEncoding;
    const FsPath path = ToFsPath(dir.path()) / name;
    test::RecordingSink sink;
    EXPECT_TRUE(write(path, sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    std::vector<FsPath::string_type> names;
    for (const auto& entry : fs::directory_iterator(ToFsPath(dir.path())))
        names.push_back(entry.path().filename().native());
    EXPECT_EQ(names, std::vector<FsPath::string_type>{name});
    EXPECT_EQ(test::FileBytes(path), expected());
    fs::remove(path); // QTemporaryDir knows names only as text
}

INSTANTIATE_TEST_SUITE_P(Writers, Replace, ::testing::ValuesIn(Writers),
                         [](const auto& row) { return row.param.name; });

// An existing special file at the path, with either policy.
class SpecialTarget : public WriterTest,
                      public ::testing::TestWithParam<std::tuple<Writer, SpecialFile>> {
protected:
    SpecialTarget() : WriterTest(std::get<0>(GetParam())) {}
    void SetUp() override {
        if (test::NeedsRoot(kind()) && !test::IsRoot())
            GTEST_SKIP() << "only root may make device nodes";
        special = std::make_unique<test::SpecialFileFor>(kind(), ToFsPath(dir.path()));
        ASSERT_TRUE(special->made()) << std::strerror(errno);
    }
    SpecialFile kind() const { return std::get<1>(GetParam()); }
    void expectStillThere() const {
        EXPECT_TRUE(special->unchanged());
        EXPECT_EQ(test::dirEntries(dir.path()), special->inFolder());
    }

    std::unique_ptr<test::SpecialFileFor> special;
};

// The windows: nothing is replaced, nothing is opened (so nothing waits for a reader).
TEST_P(SpecialTarget, IsRefusedAsNoPlaceToCreate) {
    test::RecordingSink sink;
    EXPECT_FALSE(write(special->path(), sink, StreamTargets::Refuse));
    EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotCreate});
    expectStillThere();
}

// The command-line tool: streams are written into as a shell redirect would; devices that
// could wait for ever are not opened.
TEST_P(SpecialTarget, StreamsAreWrittenDirectly) {
    const QByteArray bytes = expected();
    const test::WrittenInto written = test::WhenWrittenInto(kind());
#ifndef _WIN32
    // A FIFO needs a reader, or opening it for writing fails (and would otherwise wait).
    FileHandle reader;
    if (written == test::WrittenInto::Delivered)
        reader = FileHandle(::open(special->path().c_str(), O_RDONLY | O_NONBLOCK));
#endif
    test::RecordingSink sink;
    const bool ok = write(special->path(), sink, StreamTargets::WriteDirectly);
    switch (written) {
    case test::WrittenInto::Delivered: {
#ifndef _WIN32
        ASSERT_TRUE(reader.isOpen());
        EXPECT_TRUE(ok);
        QByteArray got(bytes.size() + 1, '\0');
        EXPECT_EQ(::read(reader.fd(), got.data(), static_cast<size_t>(got.size())), bytes.size());
        EXPECT_EQ(got.left(bytes.size()), bytes);
#endif
        break;
    }
    case test::WrittenInto::Swallowed:
        EXPECT_TRUE(ok);
        EXPECT_TRUE(sink.failures.isEmpty());
        break;
    case test::WrittenInto::WriteFails:
        EXPECT_FALSE(ok);
        EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotWrite});
        break;
    case test::WrittenInto::Refused:
        EXPECT_FALSE(ok);
        EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotCreate});
        break;
    }
    expectStillThere();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialTarget,
                         ::testing::Combine(::testing::ValuesIn(Writers),
                                            ::testing::ValuesIn(test::SpecialFiles)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    test::Name(std::get<1>(row.param));
                         });

class DescriptorTarget : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    DescriptorTarget() : WriterTest(GetParam()) {}
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << tcoder::test::skip::NoDescriptorNames;
#endif
    }
};

#ifndef _WIN32
ino_t Inode(const FsPath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
#endif

// /dev/stdout and its kin, when the descriptor is a regular file (a redirect into a log):
// the tool writes through the descriptor, appending as the redirect asked, and never puts a
// new file in the old one's place; the windows refuse such a name as any stream.
TEST_P(DescriptorTarget, IsWrittenThroughNeverReplaced) {
#ifndef _WIN32
    const QByteArray bytes = expected();
    test::putFile(dir.filePath("log"), earlier);
    const FileHandle log(::open(at("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(log.isOpen());
    const ino_t inode = Inode(at("log"));
    const std::string fd = std::to_string(log.fd());
    fs::create_symlink("/proc/self/fd/" + fd, at("link"));
    QByteArray want = earlier;
    for (const std::string& name :
         {"/proc/self/fd/" + fd, "/dev/fd/" + fd,
          "/proc/" + std::to_string(::getpid()) + "/fd/" + fd, at("link").native()}) {
        SCOPED_TRACE(name);
        test::RecordingSink sink;
        EXPECT_TRUE(write(name, sink, StreamTargets::WriteDirectly));
        EXPECT_TRUE(sink.failures.isEmpty());
        want += bytes;
        EXPECT_EQ(test::FileBytes(at("log")), want);
        EXPECT_EQ(Inode(at("log")), inode);

        test::RecordingSink refused;
        EXPECT_FALSE(write(name, refused, StreamTargets::Refuse));
        EXPECT_EQ(refused.failures, test::Failures{FileFailure::CannotCreate});
        EXPECT_EQ(test::FileBytes(at("log")), want);
    }
    EXPECT_EQ(test::dirEntries(dir.path()), (QStringList{"link", "log"}));
#endif
}

// A descriptor open for reading only, or not open at all, fails as writing to it does.
TEST_P(DescriptorTarget, ThatCannotBeWrittenGivesTheWriteMessage) {
#ifndef _WIN32
    test::putFile(dir.filePath("log"), earlier);
    const FileHandle readOnly(::open(at("log").c_str(), O_RDONLY | O_CLOEXEC));
    FileHandle closed(::open(at("log").c_str(), O_RDONLY | O_CLOEXEC));
    const int closedNumber = closed.fd();
    closed.close();
    for (const int fd : {readOnly.fd(), closedNumber}) {
        SCOPED_TRACE(fd);
        test::RecordingSink sink;
        EXPECT_FALSE(write("/dev/fd/" + std::to_string(fd), sink, StreamTargets::WriteDirectly));
        EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotWrite});
        EXPECT_EQ(test::FileBytes(at("log")), earlier);
    }
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"log"});
#endif
}

INSTANTIATE_TEST_SUITE_P(Writers, DescriptorTarget, ::testing::ValuesIn(Writers),
                         [](const auto& row) { return row.param.name; });

// Two paths are one target exactly when a write to either would put its bytes into the same
// file: an existing one under any of its names, or a new one under its folder and name.
TEST(WriteTargetOf, NamesOfOneFileAreOneTarget) {
    QTemporaryDir dir;
    const FsPath root = ToFsPath(dir.path());
    test::putFile(dir.filePath("a"), "a");
    test::putFile(dir.filePath("b"), "b");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    fs::create_hard_link(root / "a", root / "hard");
    const auto key = [&root](const std::string& name) { return WriteTargetOf(root / name); };
    for (const char* name : {"hard", "sub/../a", "./a"})
        EXPECT_EQ(key(name), key("a")) << name;
    EXPECT_EQ(key("sub/../new"), key("new"));
    if (MakeSymlinks(
            {{"a", root / "soft"}, {"../a", root / "sub/up"}, {"new", root / "dangling"}})) {
        EXPECT_EQ(key("soft"), key("a"));
        EXPECT_EQ(key("sub/up"), key("a"));
        EXPECT_EQ(key("dangling"), key("new"));
    }
#ifdef _WIN32
    EXPECT_EQ(key("NEW"), key("new")); // names without regard to case
#else
    const FileHandle open(::open((root / "a").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(WriteTargetOf("/dev/fd/" + std::to_string(open.fd())), key("a"));
#endif
    EXPECT_NE(key("a"), key("b"));
    EXPECT_NE(key("new"), key("a"));
    EXPECT_NE(key("new"), key("sub/new"));
    EXPECT_NE(key("new"), key("other"));
    EXPECT_EQ(key("missing/x"), key("missing/x"));
    EXPECT_NE(key("missing/x"), key("missing/y"));
}

} // namespace
} // namespace tcoder
