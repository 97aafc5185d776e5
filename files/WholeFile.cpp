#include "WholeFile.h"

#include "HelpContexts.h"
#include "Messages.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tcoder {

namespace {

constexpr int MaxSymlinkHops = 40; // the kernel's own limit

void ReportCreateFailure(MessageSink& sink) {
    sink.error(text::CreateFailed, help::FileMessages);
}

// A short write (disk full, file-size limit) counts as a failure.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Where a new file goes when path names nothing yet: path itself, or the end of the
// dangling symlink it is.
std::optional<FsPath> NewFileTarget(FsPath path) {
    for (int hop = 0; hop <= MaxSymlinkHops; ++hop) {
        if (path.filename().empty())
            return std::nullopt;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode))
            return std::nullopt; // appeared since we looked
        std::error_code ec;
        const FsPath link = std::filesystem::read_symlink(path, ec);
        if (ec)
            return std::nullopt;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return std::nullopt;
}

struct TempFile {
    FsPath path;
    FileHandle file;
};

// A fresh file in the target's folder, so that the rename cannot cross file systems. The
// mode asked for is what the umask makes of it, as for any new file.
std::optional<TempFile> CreateTempBeside(const FsPath& target) {
    const FsPath dir = target.has_parent_path() ? target.parent_path() : FsPath(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const FsPath path =
            dir / (".tcoder-" + std::to_string(QRandomGenerator::global()->generate64()));
        FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.isOpen())
            return TempFile{path, std::move(file)};
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool KeepMetadata(int fd, const struct stat& earlier) {
    // Owner and group before the mode: changing them clears the set-ID bits. Whatever the
    // process may not set (another user's file) stays as the new file has it.
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid);
    }
    return ::fchmod(fd, earlier.st_mode & 07777) == 0;
}

// earlier: the regular file at target that is replaced, or null for a new file.
bool ReplaceFile(const FsPath& target, const struct stat* earlier, const QByteArray& bytes,
                 MessageSink& sink) {
    std::optional<TempFile> temp = CreateTempBeside(target);
    if (!temp) {
        ReportCreateFailure(sink);
        return false;
    }
    bool ok = WriteAll(temp->file.fd(), bytes);
    ok = ok && (!earlier || KeepMetadata(temp->file.fd(), *earlier));
    ok = ok && ::fsync(temp->file.fd()) == 0;
    ok = temp->file.close() && ok;
    ok = ok && ::rename(temp->path.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp->path.c_str());
        ReportWriteFailure(sink);
    }
    return ok;
}

bool IsStream(const struct stat& st) {
    return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
}

// Into a FIFO or a device, as a shell redirect writes. A FIFO nobody reads fails at once
// instead of waiting for a reader.
bool WriteInto(const FsPath& path, const QByteArray& bytes, MessageSink& sink) {
    FileHandle file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    const int flags = file.isOpen() ? ::fcntl(file.fd(), F_GETFL) : -1;
    if (flags < 0 || ::fstat(file.fd(), &st) != 0 || !IsStream(st) ||
        ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ReportCreateFailure(sink);
        return false;
    }
    if (!WriteAll(file.fd(), bytes) || !file.close()) {
        ReportWriteFailure(sink);
        return false;
    }
    return true;
}

} // namespace

void ReportWriteFailure(MessageSink& sink) {
    sink.error(text::WriteFailed, help::FileMessages);
}

bool WriteWholeFile(const FsPath& path, const QByteArray& bytes, MessageSink& sink,
                    StreamTargets streams) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A symlink loop or an unreadable folder is no place for a new file either.
        const std::optional<FsPath> target = errno == ENOENT ? NewFileTarget(path) : std::nullopt;
        if (!target) {
            ReportCreateFailure(sink);
            return false;
        }
        return ReplaceFile(*target, nullptr, bytes, sink);
    }
    if (S_ISREG(st.st_mode)) {
        // The file itself is replaced, not the symlinks that lead to it. A file its owner
        // made read-only stays as it is, although its folder would let us replace it.
        std::error_code ec;
        const FsPath real = std::filesystem::canonical(path, ec);
        if (ec || ::faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0) {
            ReportCreateFailure(sink);
            return false;
        }
        return ReplaceFile(real, &st, bytes, sink);
    }
    if (IsStream(st) && streams == StreamTargets::WriteDirectly)
        return WriteInto(path, bytes, sink);
    ReportCreateFailure(sink);
    return false;
}

} // namespace tcoder
