// Each system's own special files for the tests. POSIX: FIFOs, sockets and device nodes made
// in a test's own folder; the nodes carry the numbers of the system's null and full devices,
// so that writing into one behaves like them, but the system's own device files are never
// used. Windows: its devices, which no folder holds (NUL under its names, CON, COM1), and a
// named pipe of the test's own.
#pragma once

#include <QString>
#include <QStringList>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tcoder::test {

enum class SpecialFile {
#ifdef _WIN32
    NullDevice,        // NUL
    NullWithExtension, // nul.txt (or the name's extension) in the test's folder: still NUL
    NullDevicePath,    // \\.\NUL
    Console,           // CON
    SerialPort,        // COM1, which might wait for ever
    Pipe,              // \\.\pipe\..., with a server that never reads
#else
    Fifo,
    Socket,
    NullDevice,  // character device 1,3: takes every byte
    FullDevice,  // character device 1,7: every write fails with "no space left"
    BlockDevice, // block device 7,0 (a loop device), never opened
#endif
};

// What writing into it gives, where a shell redirect would write into it.
enum class WrittenInto {
    Delivered,  // a reader gets the bytes (a FIFO)
    Swallowed,  // every byte taken (a null device)
    WriteFails, // the write message (a full device)
    Refused,    // never opened: the create message
};

#ifdef _WIN32
inline const std::vector<SpecialFile> SpecialFiles = {
    SpecialFile::NullDevice, SpecialFile::NullWithExtension, SpecialFile::NullDevicePath,
    SpecialFile::Console,    SpecialFile::SerialPort,        SpecialFile::Pipe};

// The kind that, like a FIFO without a reader, nobody takes the bytes from.
inline constexpr SpecialFile UnreadPipe = SpecialFile::Pipe;

inline const char* Name(SpecialFile kind) {
    switch (kind) {
    case SpecialFile::NullDevice:
        return "nul";
    case SpecialFile::NullWithExtension:
        return "nul_with_extension";
    case SpecialFile::NullDevicePath:
        return "nul_device_path";
    case SpecialFile::Console:
        return "console";
    case SpecialFile::SerialPort:
        return "serial_port";
    case SpecialFile::Pipe:
        return "pipe";
    }
    return "?";
}

inline WrittenInto WhenWrittenInto(SpecialFile kind) {
    switch (kind) {
    case SpecialFile::NullDevice:
    case SpecialFile::NullWithExtension:
    case SpecialFile::NullDevicePath:
        return WrittenInto::Swallowed;
    case SpecialFile::Console:
    case SpecialFile::SerialPort:
    case SpecialFile::Pipe:
        return WrittenInto::Refused;
    }
    return WrittenInto::Refused;
}

inline bool IsRoot() {
    return false;
}

inline bool NeedsRoot(SpecialFile) {
    return false;
}
#else
inline const std::vector<SpecialFile> SpecialFiles = {
    SpecialFile::Fifo, SpecialFile::Socket, SpecialFile::NullDevice, SpecialFile::FullDevice,
    SpecialFile::BlockDevice};

inline constexpr SpecialFile UnreadPipe = SpecialFile::Fifo;

inline const char* Name(SpecialFile kind) {
    switch (kind) {
    case SpecialFile::Fifo:
        return "fifo";
    case SpecialFile::Socket:
        return "socket";
    case SpecialFile::NullDevice:
        return "null_device";
    case SpecialFile::FullDevice:
        return "full_device";
    case SpecialFile::BlockDevice:
        return "block_device";
    }
    return "?";
}

inline WrittenInto WhenWrittenInto(SpecialFile kind) {
    switch (kind) {
    case SpecialFile::Fifo:
        return WrittenInto::Delivered;
    case SpecialFile::NullDevice:
        return WrittenInto::Swallowed;
    case SpecialFile::FullDevice:
        return WrittenInto::WriteFails;
    case SpecialFile::Socket:
    case SpecialFile::BlockDevice:
        return WrittenInto::Refused;
    }
    return WrittenInto::Refused;
}

inline bool IsRoot() {
    return ::geteuid() == 0;
}

// Device nodes need root; the others anyone.
inline bool NeedsRoot(SpecialFile kind) {
    return kind == SpecialFile::NullDevice || kind == SpecialFile::FullDevice ||
           kind == SpecialFile::BlockDevice;
}

// False when the file could not be made (see errno).
inline bool MakeSpecialFile(SpecialFile kind, const std::filesystem::path& path) {
    switch (kind) {
    case SpecialFile::Fifo:
        return ::mkfifo(path.c_str(), 0644) == 0;
    case SpecialFile::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.native().size() >= sizeof address.sun_path)
            return false;
        std::strcpy(address.sun_path, path.c_str());
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound =
            s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (s >= 0)
            ::close(s);
        return bound;
    }
    case SpecialFile::NullDevice:
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case SpecialFile::FullDevice:
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    case SpecialFile::BlockDevice:
        return ::mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    }
    return false;
}

// The file type bits of what path names itself (a symlink is not followed), 0 when nothing.
inline mode_t FileType(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
#endif

inline void PrintTo(SpecialFile kind, std::ostream* os) {
    *os << Name(kind);
}

// A special file for a test whose folder is `folder`: made there under `name` (POSIX), or
// named (Windows, where a device is in no folder); gone with the object where it was made.
class SpecialFileFor {
public:
    SpecialFileFor(SpecialFile kind, const std::filesystem::path& folder,
                   const std::string& name = "out") {
#ifdef _WIN32
        switch (kind) {
        case SpecialFile::NullDevice:
            path_ = L"NUL";
            break;
        case SpecialFile::NullWithExtension: {
            const std::wstring extension = std::filesystem::path(name).extension().wstring();
            path_ = folder / (L"nul" + (extension.empty() ? std::wstring(L".txt") : extension));
            break;
        }
        case SpecialFile::NullDevicePath:
            path_ = L"\\\\.\\NUL";
            break;
        case SpecialFile::Console:
            path_ = L"CON";
            break;
        case SpecialFile::SerialPort:
            path_ = L"COM1";
            break;
        case SpecialFile::Pipe:
            path_ = L"\\\\.\\pipe\\tcoder-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::wstring(name.begin(), name.end());
            pipe_ = ::CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                       4096, 0, nullptr);
            made_ = pipe_ != INVALID_HANDLE_VALUE;
            return;
        }
        made_ = true;
#else
        path_ = folder / name;
        made_ = MakeSpecialFile(kind, path_);
        type_ = FileType(path_);
#endif
    }
    ~SpecialFileFor() {
#ifdef _WIN32
        if (pipe_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(pipe_);
#endif
    }
    SpecialFileFor(const SpecialFileFor&) = delete;
    SpecialFileFor& operator=(const SpecialFileFor&) = delete;

    bool made() const {
        return made_;
    }
    const std::filesystem::path& path() const {
        return path_;
    }
    // The names the test's folder holds because of it.
    QStringList inFolder() const {
#ifdef _WIN32
        return {};
#else
        return {QString::fromStdString(path_.filename().native())};
#endif
    }
    // Still the special file it was made as.
    bool unchanged() const {
#ifdef _WIN32
        return true; // a device cannot be replaced by a file
#else
        return FileType(path_) == type_;
#endif
    }

private:
    std::filesystem::path path_;
    bool made_ = false;
#ifdef _WIN32
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
#else
    mode_t type_ = 0;
#endif
};

} // namespace tcoder::test
