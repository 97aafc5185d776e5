#include "NativeFile.h"

#include "FileIdentity.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tcoder {

FsPath ToFsPath(const QString& path) {
    return FsPath(QFile::encodeName(path).toStdString());
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

FsPath ArgumentPath(const std::string& argument) {
    return FsPath(argument);
}

std::string ArgumentText(const FsPath& path) {
    return path.native();
}

bool FileHandle::close() {
    if (fd_ < 0)
        return true;
    // Linux frees the descriptor even when close fails; retrying could close another one.
    return ::close(std::exchange(fd_, -1)) == 0;
}

FileHandle OpenRegularFile(const FsPath& path) {
    // Non-blocking, so that a FIFO without a writer or a slow device returns at once; a
    // regular file reads the same either way.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        return file;
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileHandle();
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return FileHandle();
    return file;
}

long ReadSome(int fd, char* into, std::size_t size) {
    ssize_t n = 0;
    do
        n = ::read(fd, into, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long WriteSome(int fd, const char* from, std::size_t size) {
    ssize_t n = 0;
    do
        n = ::write(fd, from, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void PrepareStandardStreams() {
    // A reader that went away makes a write fail, reported as such, instead of ending the
    // program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // The lowest free number is taken, so in this order each closed one is filled in turn.
    // A path-only descriptor can be neither read nor written.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_PATH) < 0)
            return;
}

namespace {

std::optional<FileId> RegularId(const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    return posix::IdOf(st);
}

} // namespace

std::optional<FileId> StandardInputFileId() {
    struct stat st {};
    return ::fstat(STDIN_FILENO, &st) == 0 ? RegularId(st) : std::nullopt;
}

std::optional<FileId> StandardOutputFileId() {
    struct stat st {};
    return ::fstat(STDOUT_FILENO, &st) == 0 ? RegularId(st) : std::nullopt;
}

void BinaryStandardOutput() {
    // POSIX streams never translate line ends.
}

} // namespace tcoder
