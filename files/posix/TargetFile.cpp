#include "TargetFile.h"

#include "FileIdentity.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tcoder::detail {

using posix::IdOf;

namespace {

constexpr int MaxSymlinkHops = 40; // the kernel's own limit

// A short write (disk full, file-size limit) counts as a failure. A descriptor that someone
// else made non-blocking (a pipe shared with other programs) is waited on, as a blocking one
// would be.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

bool IsStream(const struct stat& st) {
    return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
}

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// What a path leads to, symlinks followed, as a folder open by descriptor and a name in it.
struct Target {
    using Kind = TargetKind;
    Kind kind = Kind::Unreachable;
    FileHandle folder; // open for paths only (O_PATH)
    std::string name;
    struct stat st {};   // Regular, Stream, Other
    int descriptor = -1; // Descriptor
};

FileHandle OpenFolder(int base, const FsPath& path) {
    return FileHandle(
        ::openat(base, path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// /proc/self/fd, whatever name led there (/dev/fd, /proc/<our pid>/fd).
bool IsOwnDescriptorFolder(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return false;
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat ownSt {};
        if (::stat(own, &ownSt) == 0 && ownSt.st_dev == st.st_dev && ownSt.st_ino == st.st_ino)
            return true;
    }
    return false;
}

std::optional<int> DescriptorNumber(const std::string& name) {
    int n = -1;
    const char* end = name.data() + name.size();
    const auto [p, ec] = std::from_chars(name.data(), end, n);
    if (name.empty() || name[0] < '0' || name[0] > '9' || ec != std::errc() || p != end)
        return std::nullopt;
    return n;
}

std::optional<std::string> ReadLink(int folder, const std::string& name) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(2 * text.size());
    }
}

Target Resolve(const FsPath& path) {
    Target t;
    FsPath next = path;
    FileHandle folder;
    int base = AT_FDCWD; // where a relative `next` starts: the folder of the last symlink
    for (int hop = 0; hop <= MaxSymlinkHops; ++hop) {
        const std::string name = next.filename().native();
        if (name.empty())
            return t;
        FileHandle parent = OpenFolder(base, next.parent_path());
        if (!parent.isOpen())
            return t;
        folder = std::move(parent);
        if (const auto n = DescriptorNumber(name); n && IsOwnDescriptorFolder(folder.fd())) {
            t.kind = Target::Kind::Descriptor;
            t.descriptor = *n;
            return t;
        }
        if (::fstatat(folder.fd(), name.c_str(), &t.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return t; // a symlink loop or an unreadable folder is no place for a file
            t.kind = Target::Kind::New;
        } else if (S_ISLNK(t.st.st_mode)) {
            const std::optional<std::string> link = ReadLink(folder.fd(), name);
            if (!link)
                return t;
            next = *link;
            base = next.is_absolute() ? AT_FDCWD : folder.fd();
            continue;
        } else if (S_ISREG(t.st.st_mode)) {
            t.kind = Target::Kind::Regular;
        } else {
            t.kind = IsStream(t.st) ? Target::Kind::Stream : Target::Kind::Other;
        }
        t.folder = std::move(folder);
        t.name = name;
        return t;
    }
    return t;
}

// The three signals that end a program by default, blocked in this thread for a few calls.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set, sig);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &set, &saved_) == 0;
    }
    ~SignalsBlocked() {
        if (blocked_)
            ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved_{};
    bool blocked_ = false;
};

// The temporary file that has a name, for the signal handler to remove.
std::atomic<int> pendingFolder{-1};
char pendingName[64];

void RemovePendingAndEnd(int sig) {
    const int folder = pendingFolder.load();
    if (folder >= 0)
        ::unlinkat(folder, pendingName, 0);
    // Ends the process of the signal, as it would have ended without us.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While a write runs, SIGINT, SIGTERM and SIGHUP remove its named temporary file before they
// end the process. Only signals that would end it anyway: a handler of the program's own, or
// an ignored signal, stays as it is.
class SignalCleanup {
public:
    SignalCleanup() {
        static_assert(std::atomic<int>::is_always_lock_free);
        struct sigaction ours {};
        ours.sa_handler = RemovePendingAndEnd;
        sigemptyset(&ours.sa_mask);
        for (const int sig : CleanedSignals)
            sigaddset(&ours.sa_mask, sig);
        for (std::size_t i = 0; i < std::size(CleanedSignals); ++i)
            installed_[i] = ::sigaction(CleanedSignals[i], nullptr, &saved_[i]) == 0 &&
                            !(saved_[i].sa_flags & SA_SIGINFO) && saved_[i].sa_handler == SIG_DFL &&
                            ::sigaction(CleanedSignals[i], &ours, nullptr) == 0;
    }
    ~SignalCleanup() {
        forget();
        for (std::size_t i = 0; i < std::size(CleanedSignals); ++i)
            if (installed_[i])
                ::sigaction(CleanedSignals[i], &saved_[i], nullptr);
    }
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

    // Call with the signals blocked, right after the name was made.
    void remember(int folder, const std::string& name) {
        std::memcpy(pendingName, name.c_str(), name.size() + 1);
        pendingFolder.store(folder);
    }
    void forget() { pendingFolder.store(-1); }

private:
    struct sigaction saved_[std::size(CleanedSignals)]{};
    bool installed_[std::size(CleanedSignals)] = {};
};

std::string TempName() {
    return ".tcoder-" + std::to_string(QRandomGenerator::global()->generate64());
}

// The new file; name is empty while it has none (O_TMPFILE).
struct NewFile {
    FileHandle file;
    std::string name;
};

// An unnamed file can be given a name by an ordinary user only through /proc.
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Gives the open file a fresh temporary name in folder; false (errno set) when it cannot.
bool LinkTempName(NewFile& f, int folder, SignalCleanup& cleanup) {
    const std::string self = ProcPath(f.file.fd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TempName();
        SignalsBlocked blocked;
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            cleanup.remember(folder, name);
            f.name = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A fresh file in the target's folder, so that the rename cannot cross file systems: unnamed
// where the file system allows, otherwise under a temporary name. The mode asked for is what
// the umask makes of it, as for any new file.
std::optional<NewFile> CreateInFolder(int folder, mode_t mode, SignalCleanup& cleanup) {
    if (CanNameUnnamedFiles()) {
        FileHandle file(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file.isOpen())
            return NewFile{std::move(file), {}};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TempName();
        SignalsBlocked blocked;
        FileHandle file(
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (file.isOpen()) {
            cleanup.remember(folder, name);
            return NewFile{std::move(file), name};
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Metadata that the file system cannot hold, or that the process may not set on it.
bool CannotHold(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
}

struct Attribute {
    std::string name;
    std::vector<char> value;
};

// Calls read(buffer, size) as the *xattr calls take it, growing the buffer as asked.
template <typename Read> bool ReadSized(std::vector<char>& out, Read read) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(static_cast<std::size_t>(size));
        const ssize_t n = size == 0 ? 0 : read(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) // ERANGE: it grew since we asked
            return false;
    }
    return false;
}

std::vector<std::string> SplitNames(const std::vector<char>& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size();) {
        const std::string name(list.data() + i);
        i += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// Extended attributes that are not the file's to keep: file capabilities go whenever a file
// is written into, as the kernel itself removes them.
bool Carried(const std::string& name) {
    return name != "security.capability";
}

// The extended attributes of the regular file name in folder, the ACL among them; none when
// the file system has none. Read through a descriptor, or, for a file the process may write
// but not read, through its /proc path.
std::optional<std::vector<Attribute>> ReadAttributes(int folder, const std::string& name) {
    FileHandle file(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string byPath;
    if (!file.isOpen()) {
        file = FileHandle(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!file.isOpen())
            return std::nullopt;
        byPath = ProcPath(file.fd());
    }
    std::vector<char> list;
    if (!ReadSized(list, [&](char* buffer, std::size_t size) {
            return byPath.empty() ? ::flistxattr(file.fd(), buffer, size)
                                  : ::listxattr(byPath.c_str(), buffer, size);
        }))
        return errno == ENOTSUP ? std::optional(std::vector<Attribute>()) : std::nullopt;
    std::vector<Attribute> attributes;
    for (const std::string& attribute : SplitNames(list)) {
        if (!Carried(attribute))
            continue;
        std::vector<char> value;
        if (ReadSized(value, [&](char* buffer, std::size_t size) {
                return byPath.empty() ? ::fgetxattr(file.fd(), attribute.c_str(), buffer, size)
                                      : ::getxattr(byPath.c_str(), attribute.c_str(), buffer, size);
            }))
            attributes.push_back({attribute, std::move(value)});
        else if (errno != ENODATA) // ENODATA: removed since it was listed
            return std::nullopt;
    }
    return attributes;
}

// Security and trusted attributes are the system's: where the process may not set one, the
// new file keeps what the system gave it. The others must arrive unless the file system has
// no room for their kind at all.
bool AttributeFailureTolerated(const std::string& name, int error) {
    return CannotHold(error) || name.starts_with("security.") || name.starts_with("trusted.");
}

bool WriteAttributes(int fd, const std::vector<Attribute>& earlier) {
    // What the new file took from its folder (a default ACL) and the earlier one lacked goes.
    std::vector<char> list;
    if (ReadSized(list, [fd](char* buffer, std::size_t size) {
            return ::flistxattr(fd, buffer, size);
        })) {
        for (const std::string& name : SplitNames(list)) {
            const bool kept = std::any_of(earlier.begin(), earlier.end(),
                                          [&name](const Attribute& a) { return a.name == name; });
            if (!kept && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA &&
                !AttributeFailureTolerated(name, errno))
                return false;
        }
    } else if (!CannotHold(errno)) {
        return false;
    }
    for (const Attribute& a : earlier)
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0 &&
            !AttributeFailureTolerated(a.name, errno))
            return false;
    return true;
}

struct Earlier {
    struct stat st;
    std::vector<Attribute> attributes;
};

bool KeepMetadata(int fd, const Earlier& earlier) {
    // Owner and group first, then the attributes (the ACL), then the mode: changing the owner
    // clears the set-ID bits, and the mode's group bits are the ACL's mask. Whatever the
    // process may not set (another user's file) stays as the new file has it.
    if (::fchown(fd, earlier.st.st_uid, earlier.st.st_gid) != 0 && !CannotHold(errno) &&
        errno != EINVAL) // EINVAL: an owner this user namespace cannot name
        return false;
    if (!WriteAttributes(fd, earlier.attributes))
        return false;
    return ::fchmod(fd, earlier.st.st_mode & 07777) == 0 || CannotHold(errno);
}

// Puts the complete file at name in folder, in place of whatever is there by then: a file
// another writer put there since the target was resolved is replaced as an earlier file is,
// so that the last writer's file is the one that stays. An unnamed new file is first simply
// given the name, which needs no temporary one while nothing is there.
bool Place(NewFile& f, int folder, const std::string& name, bool replacing,
           SignalCleanup& cleanup) {
    if (f.name.empty() && !replacing) {
        if (::linkat(AT_FDCWD, ProcPath(f.file.fd()).c_str(), folder, name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            if (f.file.close())
                return true;
            ::unlinkat(folder, name.c_str(), 0);
            return false;
        }
        if (errno != EEXIST)
            return false;
    }
    // An unnamed file needs a name to be renamed: for as long as the next two calls take.
    if (f.name.empty() && !LinkTempName(f, folder, cleanup))
        return false;
    bool ok = f.file.close();
    ok = ok && ::renameat(folder, f.name.c_str(), folder, name.c_str()) == 0;
    if (!ok)
        ::unlinkat(folder, f.name.c_str(), 0);
    cleanup.forget();
    f.name.clear();
    return ok;
}

// earlier: what the regular file being replaced had, or null for a new file. written: the
// file that took the target's place.
WriteOutcome WriteNewFile(const Target& target, const Earlier* earlier, const QByteArray& bytes,
                          std::optional<FileId>& written) {
    SignalCleanup cleanup;
    // A replacement is the owner's alone until it has the earlier file's permissions.
    std::optional<NewFile> f = CreateInFolder(target.folder.fd(), earlier ? 0600 : 0666, cleanup);
    if (!f)
        return WriteOutcome::CannotCreate;
    bool ok = WriteAll(f->file.fd(), bytes);
    ok = ok && (!earlier || KeepMetadata(f->file.fd(), *earlier));
    ok = ok && ::fsync(f->file.fd()) == 0;
    struct stat st {};
    ok = ok && ::fstat(f->file.fd(), &st) == 0;
    ok = ok && Place(*f, target.folder.fd(), target.name, earlier != nullptr, cleanup);
    if (ok) {
        written = IdOf(st);
        return WriteOutcome::Written;
    }
    if (!f->name.empty())
        ::unlinkat(target.folder.fd(), f->name.c_str(), 0);
    return WriteOutcome::CannotWrite;
}

std::optional<FileId> FolderId(const Target& t) {
    struct stat st {};
    if (::fstat(t.folder.fd(), &st) != 0)
        return std::nullopt;
    return IdOf(st);
}

} // namespace

struct TargetFile::State {
    FsPath path;
    Target target;
    std::optional<FileId> written;
};

TargetFile::TargetFile(const FsPath& path)
    : state_(std::make_unique<State>(State{path, Resolve(path), std::nullopt})) {}

TargetFile::~TargetFile() = default;

TargetKind TargetFile::kind() const {
    return state_->target.kind;
}

WriteTargetKey TargetFile::key() const {
    const Target& t = state_->target;
    struct stat st {};
    switch (t.kind) {
    case TargetKind::New:
        if (::fstat(t.folder.fd(), &st) == 0)
            return {WriteTargetKey::Kind::New, IdOf(st), t.name};
        break;
    case TargetKind::Regular:
    case TargetKind::Stream:
    case TargetKind::Other:
        return {WriteTargetKey::Kind::Existing, IdOf(t.st), {}};
    case TargetKind::Descriptor:
        if (::fstat(t.descriptor, &st) == 0)
            return {WriteTargetKey::Kind::Existing, IdOf(st), {}};
        break;
    case TargetKind::Unreachable:
        break;
    }
    return {WriteTargetKey::Kind::Unresolved, {}, state_->path.native()};
}

bool TargetFile::mayReplace() const {
    const Target& t = state_->target;
    return ::faccessat(t.folder.fd(), t.name.c_str(), W_OK, AT_EACCESS) == 0;
}

WriteOutcome TargetFile::writeNewFile(const QByteArray& bytes) {
    const Target& t = state_->target;
    if (t.kind == TargetKind::New)
        return WriteNewFile(t, nullptr, bytes, state_->written);
    std::optional<std::vector<Attribute>> attributes = ReadAttributes(t.folder.fd(), t.name);
    if (!attributes)
        return WriteOutcome::CannotCreate;
    const Earlier earlier{t.st, std::move(*attributes)};
    return WriteNewFile(t, &earlier, bytes, state_->written);
}

std::optional<NotedFile> TargetFile::existing() const {
    const Target& t = state_->target;
    struct stat st {};
    if (t.kind == TargetKind::Regular)
        return NotedFile{IdOf(t.st), FolderId(t), t.name};
    if (t.kind == TargetKind::Descriptor && ::fstat(t.descriptor, &st) == 0 && S_ISREG(st.st_mode))
        return NotedFile{IdOf(st), std::nullopt, {}};
    return std::nullopt;
}

std::optional<NotedFile> TargetFile::written() const {
    if (!state_->written)
        return std::nullopt;
    return NotedFile{*state_->written, FolderId(state_->target), state_->target.name};
}

bool TargetFile::listedByItsName() const {
    const Target& t = state_->target;
    // Unreadable: the name is taken as it is.
    const int fd = ::openat(t.folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return true;
    }
    bool listed = false;
    while (const dirent* e = ::readdir(folder))
        if (t.name == e->d_name) {
            listed = true;
            break;
        }
    ::closedir(folder);
    return listed;
}

// A FIFO nobody reads fails at once instead of waiting for a reader.
WriteOutcome TargetFile::writeInto(const QByteArray& bytes) {
    const Target& t = state_->target;
    FileHandle file(::openat(t.folder.fd(), t.name.c_str(),
                             O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    const int flags = file.isOpen() ? ::fcntl(file.fd(), F_GETFL) : -1;
    if (flags < 0 || ::fstat(file.fd(), &st) != 0 || !IsStream(st) ||
        ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return WriteOutcome::CannotCreate;
    return WriteAll(file.fd(), bytes) && file.close() ? WriteOutcome::Written
                                                      : WriteOutcome::CannotWrite;
}

// At the end when the descriptor appends. A closed or read-only descriptor fails as writing
// to it would.
WriteOutcome TargetFile::writeThrough(const QByteArray& bytes) {
    return WriteAll(state_->target.descriptor, bytes) ? WriteOutcome::Written
                                                      : WriteOutcome::CannotWrite;
}

} // namespace tcoder::detail
