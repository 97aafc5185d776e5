// What the two writers do with whatever the path names: nothing yet, a regular file, a
// symlink, a special file, one of the process's own descriptors, a name in another
// encoding, and failures on the way; and which paths name one target.
#include "FileTestSupport.h"
#include "NonRegularFiles.h"
#include "Writers.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace tcoder {
namespace {

namespace fs = std::filesystem;
using test::CreateMessage;
using test::Message;
using test::SpecialFile;
using test::WriteMessage;
using test::Writer;
using test::Writers;
using test::WriterTest;

class WriteFailure : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    WriteFailure() : WriterTest(GetParam()) {}
};

TEST_P(WriteFailure, ParentIsARegularFile) {
    const QString parent = dir.filePath("parent");
    test::putFile(parent, earlier);
    test::RecordingSink sink;
    EXPECT_FALSE(write(ToFsPath(parent + "/out"), sink));
    EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
    EXPECT_EQ(test::FileBytes(parent), earlier);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"parent"});
}

TEST_P(WriteFailure, TargetIsADirectory) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("out/inner"));
    for (const StreamTargets streams : {StreamTargets::Refuse, StreamTargets::WriteDirectly}) {
        test::RecordingSink sink;
        EXPECT_FALSE(write(at("out"), sink, streams));
        EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("out")).isDir());
    EXPECT_EQ(test::dirEntries(dir.filePath("out")), QStringList{"inner"});
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

TEST_P(WriteFailure, WriteFailsPartWayAndEarlierFileSurvives) {
    const FsPath target = at("out");
    test::putFile(dir.filePath("out"), earlier);
    const auto& writer = GetParam().write;
    const test::ChildResult child = test::runWithFileSizeLimit(
        16, [&](MessageSink& sink) { return writer(target, sink, StreamTargets::Refuse); });
    ASSERT_TRUE(child.exitedNormally);
    EXPECT_FALSE(child.returned);
    EXPECT_EQ(child.messages, (QList<Message>{{WriteMessage, 51}}));
    EXPECT_EQ(test::FileBytes(target), earlier);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

TEST_P(WriteFailure, SymlinkLoopIsNoPlaceForAFile) {
    fs::create_symlink("b", at("a"));
    fs::create_symlink("a", at("b"));
    test::RecordingSink sink;
    EXPECT_FALSE(write(at("a"), sink));
    EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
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
    EXPECT_EQ(child.messages, (QList<Message>{{CreateMessage, 51}}));
    EXPECT_EQ(test::FileBytes(target), earlier);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

// Writing into a FIFO nobody reads would wait for a reader for ever.
TEST_P(WriteFailure, FifoWithoutReaderFailsAtOnce) {
    ASSERT_TRUE(test::MakeSpecialFile(SpecialFile::Fifo, at("out")));
    test::RecordingSink sink;
    EXPECT_FALSE(write(at("out"), sink, StreamTargets::WriteDirectly));
    EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
    EXPECT_EQ(test::FileType(at("out")), S_IFIFO);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFailure, ::testing::ValuesIn(Writers),
                         [](const auto& info) { return info.param.name; });

class Replace : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    Replace() : WriterTest(GetParam()) {}
};

TEST_P(Replace, KeepsThePermissionBits) {
    // Read-only modes need root (see ReadOnlyFileStaysUnlessRoot); the set-ID bits show that
    // the mode is set after the owner.
    std::vector<mode_t> modes{0600, 0640, 0604, 0660, 0755, 04755, 02750};
    if (test::IsRoot())
        modes.insert(modes.end(), {0444, 0400, 0});
    const QByteArray bytes = expected();
    for (const mode_t mode : modes) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        test::putFile(dir.filePath("out"), earlier);
        ASSERT_EQ(::chmod(at("out").c_str(), mode), 0);
        test::RecordingSink sink;
        EXPECT_TRUE(write(at("out"), sink));
        EXPECT_TRUE(sink.messages.isEmpty());
        EXPECT_EQ(test::FileBytes(at("out")), bytes);
        struct stat st {};
        ASSERT_EQ(::stat(at("out").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
    }
}

TEST_P(Replace, KeepsOwnerAndGroup) {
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
}

TEST_P(Replace, WritesThroughSymlinksThatStay) {
    const QByteArray bytes = expected();
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    test::putFile(dir.filePath("real/file"), earlier);
    fs::create_symlink("real/file", at("relative"));
    fs::create_symlink(at("relative"), at("absolute")); // a chain of two
    fs::create_symlink("real/not-yet", at("dangling")); // makes its target
    for (const char* link : {"relative", "absolute", "dangling"}) {
        SCOPED_TRACE(link);
        const FsPath linkText = fs::read_symlink(at(link));
        test::RecordingSink sink;
        EXPECT_TRUE(write(at(link), sink));
        EXPECT_TRUE(sink.messages.isEmpty());
        EXPECT_EQ(fs::read_symlink(at(link)), linkText);
        EXPECT_EQ(test::FileBytes(at(link)), bytes);
    }
    EXPECT_EQ(test::dirEntries(dir.filePath("real")), (QStringList{"file", "not-yet"}));
    EXPECT_EQ(test::dirEntries(dir.path()),
              (QStringList{"absolute", "dangling", "real", "relative"}));
}

TEST_P(Replace, NameOutsideUtf8ReachesTheFileSystemByteForByte) {
    const std::string name = "\xcf\xf0\xee\xe1\xe0.prs"; // "Проба.prs" in Windows-1251
    const FsPath path = ToFsPath(dir.path()) / name;
    test::RecordingSink sink;
    EXPECT_TRUE(write(path, sink));
    EXPECT_TRUE(sink.messages.isEmpty());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ToFsPath(dir.path())))
        names.push_back(entry.path().filename().native());
    EXPECT_EQ(names, std::vector<std::string>{name});
    EXPECT_EQ(test::FileBytes(path), expected());
    fs::remove(path); // QTemporaryDir knows names only as text
}

INSTANTIATE_TEST_SUITE_P(Writers, Replace, ::testing::ValuesIn(Writers),
                         [](const auto& info) { return info.param.name; });

// An existing special file at the path, with either policy.
class SpecialTarget : public WriterTest,
                      public ::testing::TestWithParam<std::tuple<Writer, SpecialFile>> {
protected:
    SpecialTarget() : WriterTest(std::get<0>(GetParam())) {}
    void SetUp() override {
        if (test::NeedsRoot(kind()) && !test::IsRoot())
            GTEST_SKIP() << "only root may make device nodes";
        ASSERT_TRUE(test::MakeSpecialFile(kind(), at("out"))) << std::strerror(errno);
        type = test::FileType(at("out"));
    }
    SpecialFile kind() const { return std::get<1>(GetParam()); }
    void expectStillThere() const {
        EXPECT_EQ(test::FileType(at("out")), type);
        EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
    }

    mode_t type = 0;
};

// The windows: nothing is replaced, nothing is opened (so nothing waits for a reader).
TEST_P(SpecialTarget, IsRefusedAsNoPlaceToCreate) {
    test::RecordingSink sink;
    EXPECT_FALSE(write(at("out"), sink, StreamTargets::Refuse));
    EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
    expectStillThere();
}

// The command-line tool: streams are written into as a shell redirect would.
TEST_P(SpecialTarget, StreamsAreWrittenDirectly) {
    const QByteArray bytes = expected();
    // A FIFO needs a reader, or opening it for writing fails (and would otherwise wait).
    FileHandle reader;
    if (kind() == SpecialFile::Fifo)
        reader = FileHandle(::open(at("out").c_str(), O_RDONLY | O_NONBLOCK));
    test::RecordingSink sink;
    const bool ok = write(at("out"), sink, StreamTargets::WriteDirectly);
    switch (kind()) {
    case SpecialFile::Fifo: {
        ASSERT_TRUE(reader.isOpen());
        EXPECT_TRUE(ok);
        QByteArray got(bytes.size() + 1, '\0');
        EXPECT_EQ(::read(reader.fd(), got.data(), got.size()), bytes.size());
        EXPECT_EQ(got.left(bytes.size()), bytes);
        break;
    }
    case SpecialFile::NullDevice:
        EXPECT_TRUE(ok);
        EXPECT_TRUE(sink.messages.isEmpty());
        break;
    case SpecialFile::FullDevice:
        EXPECT_FALSE(ok);
        EXPECT_EQ(sink.messages, (QList<Message>{{WriteMessage, 51}}));
        break;
    case SpecialFile::Socket:
    case SpecialFile::BlockDevice:
        EXPECT_FALSE(ok);
        EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
        break;
    }
    expectStillThere();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialTarget,
    ::testing::Combine(::testing::ValuesIn(Writers),
                       ::testing::Values(SpecialFile::Fifo, SpecialFile::Socket,
                                         SpecialFile::NullDevice, SpecialFile::FullDevice,
                                         SpecialFile::BlockDevice)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               test::Name(std::get<1>(info.param));
    });

ino_t Inode(const FsPath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DescriptorTarget : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    DescriptorTarget() : WriterTest(GetParam()) {}
};

// /dev/stdout and its kin, when the descriptor is a regular file (a redirect into a log):
// the tool writes through the descriptor, appending as the redirect asked, and never puts a
// new file in the old one's place; the windows refuse such a name as any stream.
TEST_P(DescriptorTarget, IsWrittenThroughNeverReplaced) {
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
        EXPECT_TRUE(sink.messages.isEmpty());
        want += bytes;
        EXPECT_EQ(test::FileBytes(at("log")), want);
        EXPECT_EQ(Inode(at("log")), inode);

        test::RecordingSink refused;
        EXPECT_FALSE(write(name, refused, StreamTargets::Refuse));
        EXPECT_EQ(refused.messages, (QList<Message>{{CreateMessage, 51}}));
        EXPECT_EQ(test::FileBytes(at("log")), want);
    }
    EXPECT_EQ(test::dirEntries(dir.path()), (QStringList{"link", "log"}));
}

// A descriptor open for reading only, or not open at all, fails as writing to it does.
TEST_P(DescriptorTarget, ThatCannotBeWrittenGivesTheWriteMessage) {
    test::putFile(dir.filePath("log"), earlier);
    const FileHandle readOnly(::open(at("log").c_str(), O_RDONLY | O_CLOEXEC));
    FileHandle closed(::open(at("log").c_str(), O_RDONLY | O_CLOEXEC));
    const int closedNumber = closed.fd();
    closed.close();
    for (const int fd : {readOnly.fd(), closedNumber}) {
        SCOPED_TRACE(fd);
        test::RecordingSink sink;
        EXPECT_FALSE(write("/dev/fd/" + std::to_string(fd), sink, StreamTargets::WriteDirectly));
        EXPECT_EQ(sink.messages, (QList<Message>{{WriteMessage, 51}}));
        EXPECT_EQ(test::FileBytes(at("log")), earlier);
    }
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"log"});
}

INSTANTIATE_TEST_SUITE_P(Writers, DescriptorTarget, ::testing::ValuesIn(Writers),
                         [](const auto& info) { return info.param.name; });

// Two paths are one target exactly when a write to either would put its bytes into the same
// file: an existing one under any of its names, or a new one under its folder and name.
TEST(WriteTargetOf, NamesOfOneFileAreOneTarget) {
    QTemporaryDir dir;
    const FsPath root = ToFsPath(dir.path());
    test::putFile(dir.filePath("a"), "a");
    test::putFile(dir.filePath("b"), "b");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    fs::create_hard_link(root / "a", root / "hard");
    fs::create_symlink("a", root / "soft");
    fs::create_symlink("../a", root / "sub/up");
    fs::create_symlink("new", root / "dangling");
    const FileHandle open(::open((root / "a").c_str(), O_RDONLY | O_CLOEXEC));
    const auto key = [&root](const std::string& name) { return WriteTargetOf(root / name); };

    for (const char* name : {"hard", "soft", "sub/up", "sub/../a", "./a"})
        EXPECT_EQ(key(name), key("a")) << name;
    EXPECT_EQ(WriteTargetOf("/dev/fd/" + std::to_string(open.fd())), key("a"));
    EXPECT_EQ(key("dangling"), key("new"));
    EXPECT_EQ(key("sub/../new"), key("new"));
    EXPECT_NE(key("a"), key("b"));
    EXPECT_NE(key("new"), key("a"));
    EXPECT_NE(key("new"), key("sub/new"));
    EXPECT_NE(key("new"), key("other"));
    EXPECT_EQ(key("missing/x"), key("missing/x"));
    EXPECT_NE(key("missing/x"), key("missing/y"));
}

} // namespace
} // namespace tcoder
