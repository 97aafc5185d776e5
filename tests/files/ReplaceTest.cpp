// What a replaced file keeps (its ACL, its extended attributes, what an ordinary user may
// set), and replacing where the file system or the folder makes it hard: a FAT file system
// without chmod and chown, a folder deeper than any absolute name may be long.
#include "Attributes.h"
#include "FatMount.h"
#include "FileTestSupport.h"
#include "Writers.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tcoder {
namespace {

namespace fs = std::filesystem;
using test::CreateMessage;
using test::Message;
using test::Writer;
using test::Writers;
using test::WriterTest;

mode_t ModeOf(const FsPath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The 0600 file of the attack: its owner and the user nobody may read and write it.
QByteArray NobodyMayReadAndWrite() {
    return test::OwnerAndUserMayReadAndWrite(static_cast<uint32_t>(test::NobodyUid()));
}

class ReplacedFile : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    ReplacedFile() : WriterTest(GetParam()) {}

    // False where the folder's file system holds no attributes of this kind.
    bool setAttribute(const FsPath& path, const char* name, const QByteArray& value) {
        if (test::SetAttribute(path, name, value))
            return true;
        EXPECT_EQ(errno, ENOTSUP) << std::strerror(errno);
        return false;
    }
};

// The ACL and a user attribute survive, and so does the mode, whose group bits are the
// ACL's mask: without the ACL the owning group would gain what the named user loses.
TEST_P(ReplacedFile, KeepsTheAclAndExtendedAttributes) {
    const QByteArray bytes = expected();
    const QByteArray acl = NobodyMayReadAndWrite();
    for (const bool ordinary : {false, true}) {
        SCOPED_TRACE(ordinary ? "as an ordinary user" : "as this user");
        test::putFile(dir.filePath("out"), earlier);
        ASSERT_EQ(::chmod(at("out").c_str(), 0600), 0);
        if (!setAttribute(at("out"), "system.posix_acl_access", acl))
            GTEST_SKIP() << "the test folder's file system has no ACLs";
        if (!setAttribute(at("out"), "user.origin", "lab 3"))
            GTEST_SKIP() << "the test folder's file system has no user attributes";
        const mode_t mode = ModeOf(at("out"));
        ASSERT_EQ(mode, 0660u);

        const FsPath target = at("out");
        const auto& writer = GetParam().write;
        const auto run = [&](MessageSink& sink) {
            return writer(target, sink, StreamTargets::Refuse);
        };
        const test::ChildResult child =
            ordinary ? asOrdinaryUser(run, {"out"}) : test::runInChild({}, run);
        ASSERT_TRUE(child.exitedNormally);
        EXPECT_TRUE(child.returned);
        EXPECT_TRUE(child.messages.isEmpty());
        EXPECT_EQ(test::FileBytes(target), bytes);
        EXPECT_EQ(test::AttributeOf(target, "system.posix_acl_access").toHex(), acl.toHex());
        EXPECT_EQ(test::AttributeOf(target, "user.origin"), "lab 3");
        EXPECT_EQ(ModeOf(target), mode);
        EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
    }
}

// A folder's default ACL is for new files: a replaced file that had no ACL has none after.
TEST_P(ReplacedFile, GainsNoAclFromItsFolder) {
    test::putFile(dir.filePath("out"), earlier);
    ASSERT_EQ(::chmod(at("out").c_str(), 0640), 0);
    const QByteArray folderDefault =
        test::AclBytes({{test::UserObj, 7},
                        {test::User, 7, static_cast<uint32_t>(test::NobodyUid())},
                        {test::GroupObj, 5},
                        {test::Mask, 7},
                        {test::Other, 5}});
    if (!setAttribute(ToFsPath(dir.path()), "system.posix_acl_default", folderDefault))
        GTEST_SKIP() << "the test folder's file system has no ACLs";
    test::RecordingSink sink;
    EXPECT_TRUE(write(at("out"), sink));
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(test::AttributeOf(at("out"), "system.posix_acl_access"), "<none>");
    EXPECT_EQ(ModeOf(at("out")), 0640u);
}

// What an ordinary user may not set is no failed save: a group the user is not in stays
// the user's own. A write-only file keeps its mode too, though it cannot be read.
TEST_P(ReplacedFile, KeepsWhatAnOrdinaryUserMaySet) {
    const QByteArray bytes = expected();
    const FsPath target = at("out");
    const auto& writer = GetParam().write;
    for (const mode_t mode : {0600, 0200, 0640, 02750}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        test::putFile(dir.filePath("out"), earlier);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const test::ChildResult child = asOrdinaryUser(
            [&](MessageSink& sink) { return writer(target, sink, StreamTargets::Refuse); },
            {"out"});
        ASSERT_TRUE(child.exitedNormally);
        EXPECT_TRUE(child.returned);
        EXPECT_TRUE(child.messages.isEmpty());
        EXPECT_EQ(ModeOf(target), mode);
        ASSERT_EQ(::chmod(target.c_str(), mode | 0400), 0); // to read it back
        EXPECT_EQ(test::FileBytes(target), bytes);
    }
    if (!test::IsRoot())
        GTEST_SKIP() << "only root can give a file a group its owner is not in";
    test::putFile(dir.filePath("out"), earlier);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::chown(target.c_str(), test::NobodyUid(), 0), 0);
    const test::ChildResult child = test::runInChild(
        {-1, true}, [&](MessageSink& sink) { return writer(target, sink, StreamTargets::Refuse); });
    ASSERT_TRUE(child.exitedNormally);
    EXPECT_TRUE(child.returned);
    EXPECT_TRUE(child.messages.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, test::NobodyUid());
    EXPECT_EQ(st.st_gid, test::NobodyGid());
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Folders made and removed relative to open descriptors: their absolute names are too long
// for any call that takes a name.
class DeepFolder {
public:
    DeepFolder(const FsPath& root, const std::string& part, int depth) : part_(part) {
        int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            const int inner = ::mkdirat(fd, part.c_str(), 0700) == 0
                                  ? ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                  : -1;
            ::close(fd);
            fd = inner;
            depth_ += inner >= 0 ? 1 : 0;
        }
        fd_ = fd;
    }
    ~DeepFolder() {
        if (fd_ < 0)
            return;
        if (DIR* d = ::fdopendir(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
            while (const dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    ::unlinkat(fd_, e->d_name, 0);
            ::closedir(d);
        }
        int fd = fd_;
        for (int i = 0; i < depth_; ++i) {
            const int outer = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            ::unlinkat(outer, part_.c_str(), AT_REMOVEDIR);
            fd = outer;
        }
        ::close(fd);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    int fd() const { return fd_; }

    void put(const char* name, const QByteArray& bytes) const {
        const int f = ::openat(fd_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        EXPECT_EQ(::write(f, bytes.constData(), bytes.size()), bytes.size());
        ::close(f);
    }
    QByteArray bytes(const char* name) const {
        QByteArray out;
        const int f = ::openat(fd_, name, O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t n = 0;
        while (f >= 0 && (n = ::read(f, buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        if (f >= 0)
            ::close(f);
        return out;
    }
    QStringList names() const {
        QStringList out;
        if (DIR* d = ::fdopendir(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
            while (const dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    out.append(QString::fromLocal8Bit(e->d_name));
            ::closedir(d);
        }
        out.sort();
        return out;
    }

private:
    std::string part_;
    int depth_ = 0;
    int fd_ = -1;
};

// Working in a folder whose absolute name is longer than PATH_MAX, a short relative name
// is replaced (and written new) as anywhere else.
TEST_P(ReplacedFile, FromAFolderDeeperThanPathMax) {
    const std::string part(200, 'd');
    const DeepFolder deep(ToFsPath(dir.path()), part, PATH_MAX / 200 + 2);
    ASSERT_GE(deep.fd(), 0);
    deep.put("out", earlier);
    const QByteArray bytes = expected();
    const auto& writer = GetParam().write;
    for (const char* name : {"out", "new"}) {
        SCOPED_TRACE(name);
        const test::ChildResult child = test::runInChild({}, [&](MessageSink& sink) {
            return ::fchdir(deep.fd()) == 0 && writer(name, sink, StreamTargets::Refuse);
        });
        ASSERT_TRUE(child.exitedNormally);
        EXPECT_TRUE(child.returned);
        EXPECT_TRUE(child.messages.isEmpty());
        EXPECT_EQ(deep.bytes(name), bytes);
    }
    EXPECT_EQ(deep.names(), (QStringList{"new", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Writers, ReplacedFile, ::testing::ValuesIn(Writers),
                         [](const auto& info) { return info.param.name; });

// FAT through FUSE: chmod and chown fail with ENOSYS, there are no attributes and no unnamed
// files. Saving over an existing file works as saving a new one.
class OnFat : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    OnFat() : WriterTest(GetParam()) {}
    void SetUp() override {
        fat = std::make_unique<test::FatMount>(ToFsPath(dir.path()));
        if (!fat->cannot().empty())
            GTEST_SKIP() << fat->cannot();
    }
    void TearDown() override { fat.reset(); }
    QStringList fatNames() const {
        return test::dirEntries(QFile::decodeName(fat->path().c_str()));
    }

    std::unique_ptr<test::FatMount> fat;
};

TEST_P(OnFat, NewAndExistingFilesAreWritten) {
    const QByteArray bytes = expected();
    const FsPath target = fat->path() / "out.prs";
    for (const char* round : {"new", "replaced", "replaced again"}) {
        SCOPED_TRACE(round);
        test::RecordingSink sink;
        EXPECT_TRUE(write(target, sink));
        EXPECT_TRUE(sink.messages.isEmpty());
        EXPECT_EQ(test::FileBytes(target), bytes);
        EXPECT_EQ(fatNames(), QStringList{"out.prs"});
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, OnFat, ::testing::ValuesIn(Writers),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tcoder
