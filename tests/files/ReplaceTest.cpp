// What a replaced file keeps (its ACL, its extended attributes, what an ordinary user may
// set), and replacing where the file system or the folder makes it hard: a FAT file system
// without chmod and chown, a folder deeper than any absolute name may be long.
#include "FileTestSupport.h"
#include "SkipReasons.h"
#include "Writers.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include "Attributes.h"
#include "FatMount.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace tcoder {
namespace {

namespace fs = std::filesystem;
using test::Writer;
using test::Writers;
using test::WriterTest;

#ifndef _WIN32
mode_t ModeOf(const FsPath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
#endif

class ReplacedFile : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    ReplacedFile() : WriterTest(GetParam()) {}

#ifndef _WIN32
    // False where the folder's file system holds no attributes of this kind.
    bool setAttribute(const FsPath& path, const char* name, const QByteArray& value) {
        if (test::SetAttribute(path, name, value))
            return true;
        EXPECT_EQ(errno, ENOTSUP) << std::strerror(errno);
        return false;
    }
#endif
};

// A file shared with another user by its ACL stays shared, and keeps the user's marks (a
// user attribute, the hidden attribute). POSIX: the mode's group bits are the ACL's mask, so
// without the ACL the owning group would gain what the named user loses.
TEST_P(ReplacedFile, KeepsTheAclAndExtendedAttributes) {
    const QByteArray bytes = expected();
    for (const bool ordinary : {false, true}) {
        SCOPED_TRACE(ordinary ? "as an ordinary user" : "as this user");
        test::putFile(dir.filePath("out"), earlier);
        if (!test::ShareWithAnotherUser(at("out")))
            GTEST_SKIP() << "the test folder's file system has no ACLs or user attributes";
        const QByteArray protection = test::ProtectionOf(at("out"));

        const FsPath target = at("out");
        const auto& writer = GetParam().write;
        const auto run = [&](MessageSink& sink) {
            return writer(target, sink, StreamTargets::Refuse);
        };
        const test::ChildResult child =
            ordinary ? asOrdinaryUser(run, {"out"}) : test::runInChild({}, run);
        ASSERT_TRUE(child.exitedNormally);
        EXPECT_TRUE(child.returned);
        EXPECT_TRUE(child.failures.isEmpty());
        EXPECT_EQ(test::FileBytes(target), bytes);
        EXPECT_EQ(test::ProtectionOf(target), protection);
        EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
        ASSERT_TRUE(test::SetPermissions(target, test::PermissionsToKeep().front()));
    }
}

// A folder's default ACL is for new files: a replaced file that had no ACL has none after.
TEST_P(ReplacedFile, GainsNoAclFromItsFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "this system gives a replaced file the ACL it had, inheritance and all";
#else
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
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(test::AttributeOf(at("out"), "system.posix_acl_access"), "<none>");
    EXPECT_EQ(ModeOf(at("out")), 0640u);
#endif
}

// What an ordinary user may not set is no failed save: a group the user is not in stays
// the user's own. A write-only file keeps its mode too, though it cannot be read.
TEST_P(ReplacedFile, KeepsWhatAnOrdinaryUserMaySet) {
#ifdef _WIN32
    GTEST_SKIP() << tcoder::test::skip::NoOwnerAndGroup;
#else
    const QByteArray bytes = expected();
    const FsPath target = at("out");
    const auto& writer = GetParam().write;
    for (const mode_t mode : {mode_t{0600}, mode_t{0200}, mode_t{0640}, mode_t{02750}}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        test::putFile(dir.filePath("out"), earlier);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const test::ChildResult child = asOrdinaryUser(
            [&](MessageSink& sink) { return writer(target, sink, StreamTargets::Refuse); },
            {"out"});
        ASSERT_TRUE(child.exitedNormally);
        EXPECT_TRUE(child.returned);
        EXPECT_TRUE(child.failures.isEmpty());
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
    EXPECT_TRUE(child.failures.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, test::NobodyUid());
    EXPECT_EQ(st.st_gid, test::NobodyGid());
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

#ifdef _WIN32
// Folders deeper than MAX_PATH, made and removed under their \\?\ names by the system's
// own calls (the C++ library reads such names as it likes).
class DeepFolder {
public:
    DeepFolder(const FsPath& root, const std::string& part, int depth) {
        std::wstring p = std::filesystem::absolute(root).native();
        for (wchar_t& c : p)
            if (c == L'/')
                c = L'\\';
        path_ = L"\\\\?\\" + p;
        for (int i = 0; i < depth; ++i) {
            path_ += L"\\" + std::wstring(part.begin(), part.end());
            if (!::CreateDirectoryW(path_.c_str(), nullptr))
                return;
            made_.push_back(path_);
        }
        ok_ = true;
    }
    ~DeepFolder() {
        for (const QString& name : names())
            ::DeleteFileW(at(name.toStdWString()).c_str());
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            ::RemoveDirectoryW(it->c_str());
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    bool ok() const { return ok_; }
    // The writer is given the plain absolute name, longer than MAX_PATH.
    bool enter() const { return true; }
    FsPath target(const char* name) const { return FsPath(at(Wide(name)).substr(4)); }

    void put(const char* name, const QByteArray& bytes) const {
        HANDLE h = ::CreateFileW(at(Wide(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        EXPECT_TRUE(
            ::WriteFile(h, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ::CloseHandle(h);
    }
    QByteArray bytes(const char* name) const {
        HANDLE h = ::CreateFileW(at(Wide(name)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QByteArray out(1 << 16, '\0');
        DWORD got = 0;
        if (h == INVALID_HANDLE_VALUE ||
            !::ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr))
            got = 0;
        ::CloseHandle(h);
        return out.left(got);
    }
    QStringList names() const {
        QStringList out;
        WIN32_FIND_DATAW found{};
        HANDLE h = ::FindFirstFileW(at(L"*").c_str(), &found);
        for (bool more = h != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(h, &found)) {
            const QString name = QString::fromWCharArray(found.cFileName);
            if (name != "." && name != "..")
                out.append(name);
        }
        if (h != INVALID_HANDLE_VALUE)
            ::FindClose(h);
        out.sort();
        return out;
    }

private:
    static std::wstring Wide(const char* name) {
        return std::wstring(name, name + std::strlen(name));
    }
    std::wstring at(const std::wstring& name) const { return path_ + L"\\" + name; }

    std::wstring path_;
    std::vector<std::wstring> made_;
    bool ok_ = false;
};
#else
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

    bool ok() const { return fd_ >= 0; }
    // The writer works in the deepest folder and is given a short relative name.
    bool enter() const { return ::fchdir(fd_) == 0; }
    FsPath target(const char* name) const { return name; }

    void put(const char* name, const QByteArray& bytes) const {
        const int f = ::openat(fd_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        EXPECT_EQ(::write(f, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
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
#endif

// In a folder whose absolute name is longer than the system's limit for names (PATH_MAX,
// MAX_PATH), a file is replaced (and written new) as anywhere else: on POSIX working there
// by a short relative name, on Windows by its long absolute name.
TEST_P(ReplacedFile, FromAFolderDeeperThanPathMax) {
    const std::string part(200, 'd');
#ifdef _WIN32
    const int depth = MAX_PATH / 200 + 2;
#else
    const int depth = PATH_MAX / 200 + 2;
#endif
    const DeepFolder deep(ToFsPath(dir.path()), part, depth);
    ASSERT_TRUE(deep.ok());
    deep.put("out", earlier);
    const QByteArray bytes = expected();
    const auto& writer = GetParam().write;
    for (const char* name : {"out", "new"}) {
        SCOPED_TRACE(name);
        const test::ChildResult child = test::runInChild({}, [&](MessageSink& sink) {
            return deep.enter() && writer(deep.target(name), sink, StreamTargets::Refuse);
        });
        ASSERT_TRUE(child.exitedNormally);
        EXPECT_TRUE(child.returned);
        EXPECT_TRUE(child.failures.isEmpty());
        EXPECT_EQ(deep.bytes(name), bytes);
    }
    EXPECT_EQ(deep.names(), (QStringList{"new", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Writers, ReplacedFile, ::testing::ValuesIn(Writers),
                         [](const auto& row) { return row.param.name; });

// FAT through FUSE: chmod and chown fail with ENOSYS, there are no attributes and no unnamed
// files. Saving over an existing file works as saving a new one.
class OnFat : public WriterTest, public ::testing::TestWithParam<Writer> {
protected:
    OnFat() : WriterTest(GetParam()) {}
#ifdef _WIN32
    void SetUp() override {
        GTEST_SKIP() << tcoder::test::skip::NoFuseFat;
    }
#else
    void SetUp() override {
        fat = std::make_unique<test::FatMount>(ToFsPath(dir.path()));
        if (!fat->cannot().empty())
            GTEST_SKIP() << fat->cannot();
    }
    void TearDown() override {
        fat.reset();
    }
    QStringList fatNames() const {
        return test::dirEntries(QFile::decodeName(fat->path().c_str()));
    }

    std::unique_ptr<test::FatMount> fat;
#endif
};

TEST_P(OnFat, NewAndExistingFilesAreWritten) {
#ifndef _WIN32
    const QByteArray bytes = expected();
    const FsPath target = fat->path() / "out.prs";
    for (const char* round : {"new", "replaced", "replaced again"}) {
        SCOPED_TRACE(round);
        test::RecordingSink sink;
        EXPECT_TRUE(write(target, sink));
        EXPECT_TRUE(sink.failures.isEmpty());
        EXPECT_EQ(test::FileBytes(target), bytes);
        EXPECT_EQ(fatNames(), QStringList{"out.prs"});
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Writers, OnFat, ::testing::ValuesIn(Writers),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace tcoder
