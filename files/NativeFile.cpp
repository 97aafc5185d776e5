#include "NativeFile.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tcoder {

FsPath ToFsPath(const QString& path) {
    return FsPath(QFile::encodeName(path).toStdString());
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileHandle::~FileHandle() {
    close();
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

DescriptorInput::Buffer::Buffer(int fd) : fd_(fd), bytes_(64 * 1024) {}

std::streambuf::int_type DescriptorInput::Buffer::underflow() {
    ssize_t n = 0;
    do
        n = ::read(fd_, bytes_.data(), bytes_.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw std::runtime_error("read error"); // the stream turns this into badbit
    if (n == 0)
        return traits_type::eof();
    setg(bytes_.data(), bytes_.data(), bytes_.data() + n);
    return traits_type::to_int_type(bytes_[0]);
}

DescriptorInput::DescriptorInput(int fd) : std::istream(nullptr), buffer_(fd) {
    rdbuf(&buffer_);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tcoder
