// What the two writers do with whatever the path names: nothing yet, a regular file, a
// symlink, a special file, a name in another encoding, and failures on the way.
#include "FileTestSupport.h"
#include "NonRegularFiles.h"
#include "ResultFile.h"
#include "TableFile.h"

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
using test::Message;
using test::SpecialFile;

const QString CreateMessage = QStringLiteral(u"Ошибка создания файла ");
const QString WriteMessage = QStringLiteral(u"Ошибка записи в файл ");

struct Writer {
    const char* name;
    std::function<bool(const FsPath&, MessageSink&, StreamTargets)> write;
    friend void PrintTo(const Writer& c, std::ostream* os) { *os << c.name; }
};

RowTable someRows() {
    RowTable rows;
    rows[1] = {1, 2, 5};
    rows[2] = {2, 3, 3};
    rows[3] = {3, 4, 1};
    return rows;
}

const Writer Writers[] = {
    {"table_file",
     [](const FsPath& path, MessageSink& sink, StreamTargets streams) {
         return WriteTableFile(path, 3, 4, someRows(), sink, streams);
     }},
    {"result_file",
     [](const FsPath& path, MessageSink& sink, StreamTargets streams) {
         return WriteResultFile(path, "1,1111", {"01", "00", "10", "11"}, sink, streams);
     }},
};

// A folder of its own and the writer under test.
class WriterTest {
protected:
    explicit WriterTest(const Writer& writer) : writer_(writer) {}

    FsPath at(const QString& name) const { return ToFsPath(dir.filePath(name)); }
    bool write(const FsPath& path, MessageSink& sink,
               StreamTargets streams = StreamTargets::Refuse) const {
        return writer_.write(path, sink, streams);
    }
    // What the writer puts into a new plain file.
    QByteArray expected() const {
        QTemporaryDir elsewhere;
        const FsPath path = ToFsPath(elsewhere.filePath("plain"));
        test::RecordingSink sink;
        EXPECT_TRUE(write(path, sink));
        return test::FileBytes(path);
    }

    QTemporaryDir dir;
    const QByteArray earlier = "the user's earlier file";

private:
    const Writer& writer_;
};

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

// A file its owner made read-only is not replaced behind its back; root writes anything,
// as it could into the file itself.
TEST_P(WriteFailure, ReadOnlyFileStaysUnlessRoot) {
    if (test::IsRoot())
        GTEST_SKIP() << "root may write a read-only file";
    test::putFile(dir.filePath("out"), earlier);
    fs::permissions(at("out"), fs::perms::owner_read | fs::perms::group_read);
    test::RecordingSink sink;
    EXPECT_FALSE(write(at("out"), sink));
    EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
    EXPECT_EQ(test::FileBytes(at("out")), earlier);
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

} // namespace
} // namespace tcoder
