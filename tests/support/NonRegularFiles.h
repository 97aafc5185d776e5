// Special files made in a test's own folder: FIFOs, sockets and device nodes. Device
// nodes carry the numbers of the system's null and full devices, so that writing into one
// behaves like them, but the system's own device files are never used.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace tcoder::test {

enum class SpecialFile {
    Fifo,
    Socket,
    NullDevice,  // character device 1,3: takes every byte
    FullDevice,  // character device 1,7: every write fails with "no space left"
    BlockDevice, // block device 7,0 (a loop device), never opened
};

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

} // namespace tcoder::test
