// Files as the operating system hands them: names as bytes (POSIX) or UTF-16 (Windows),
// descriptors that close themselves, and opening for reading that never waits on a FIFO or a
// device. The system calls behind it live in files/posix and files/windows.
#pragma once

#include <QString>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace tcoder {

// A name as the file system takes it: on POSIX byte for byte, whatever encoding it is in (a
// name that is not valid UTF-8 must still reach the file it names); on Windows in UTF-16.
using FsPath = std::filesystem::path;

// A name from the windows, in Qt's file-name encoding.
FsPath ToFsPath(const QString& path);

// The command line's arguments after the program's name: bytes as given on POSIX, UTF-8 on
// Windows (taken in UTF-16, whatever the code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// An argument naming a file, as the file system takes it, and a name back as the tool
// prints it: the bytes themselves on POSIX, UTF-8 on Windows.
FsPath ArgumentPath(const std::string& argument);
std::string ArgumentText(const FsPath& path);

// An open file descriptor (on Windows a C runtime one), closed when the handle goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // False when closing reported an error: written data may not have reached the file.
    bool close();

private:
    int fd_ = -1;
};

// Both programs call this at start-up: under a file-size limit a write then fails with its
// message (old file intact) instead of the process being killed by SIGXFSZ.
void IgnoreFileSizeSignal();

// The command-line tool calls this at start-up. POSIX: a closed pipe makes a write fail
// instead of ending the program; a standard descriptor the caller closed stays taken, so that the
// next file opened does not become, say, standard output; and it stays useless, so that reading or
// writing it, under any name, fails as it would have. Windows: standard input passes bytes
// unchanged. The console's code pages stay as they are (see WriteSome).
void PrepareStandardStreams();

// Which file an open file is, so that two names of one file compare equal.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};

// The regular file that standard input reads, and that standard output writes; none when
// it is anything else.
std::optional<FileId> StandardInputFileId();
std::optional<FileId> StandardOutputFileId();

// Standard output passes bytes on unchanged from now on, for a file written there: Windows
// otherwise writes a console program's "\n" as "\r\n". Flush what went before first.
void BinaryStandardOutput();

// Opens path for reading when it names a regular file, symlinks followed. A FIFO, a device
// (on Windows also CON, NUL, COM1, ... and \\.\ names), a folder or a socket gives a closed
// handle, without waiting for a writer or a device.
FileHandle OpenRegularFile(const FsPath& path);

// Reads at most size bytes of an open descriptor: their number, 0 at its end, -1 when the
// read fails (one that a signal interrupts is tried again).
long ReadSome(int fd, char* into, std::size_t size);

// Writes UTF-8 text to an open descriptor: how many of the bytes were written, -1 when the
// write fails (one that a signal interrupts is tried again). On Windows a console takes the
// text as characters, whatever its code page, since a code page cannot show every character;
// a file or a pipe takes the bytes with each LF written as CR LF; standard output, once it
// passes bytes on unchanged (BinaryStandardOutput), takes them as they are, console or not.
long WriteSome(int fd, const char* from, std::size_t size);

// Writes an open descriptor as a std::ostream, a buffer at a time, never cutting a UTF-8
// character in two but at a flush. A failing write sets badbit.
class DescriptorOutput : public std::ostream {
public:
    explicit DescriptorOutput(int fd);
    ~DescriptorOutput() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd);

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        // Writes the buffer up to `end`, and keeps what follows for later.
        bool writeUpTo(char* end);

        int fd_;
        std::vector<char> bytes_;
    };
    Buffer buffer_;
};

// Reads an open descriptor as a std::istream, a buffer at a time. A failing read sets badbit.
class DescriptorInput : public std::istream {
public:
    explicit DescriptorInput(int fd);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd);

    protected:
        int_type underflow() override;

    private:
        int fd_;
        std::vector<char> bytes_;
    };
    Buffer buffer_;
};

} // namespace tcoder
