// A FAT file system mounted through FUSE (fusefat) in a test's own folder: a file system on
// which chmod and chown fail with ENOSYS, extended attributes are not supported, and files
// cannot be created unnamed.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tcoder::test {

class FatMount {
public:
    // Makes an 8 MiB FAT image in folder and mounts it at folder/mnt; cannot() tells why not.
    explicit FatMount(const std::filesystem::path& folder)
        : image_(folder / "fat.img"), point_(folder / "mnt") {
        for (const char* tool : {"mkfs.vfat", "fusefat", "fusermount"})
            if (!Found(tool)) {
                cannot_ = std::string(tool) +
                          " is not installed (Debian's dosfstools, fusefat and fuse hold them)";
                return;
            }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            cannot_ = "this machine has no usable /dev/fuse";
            return;
        }
        std::error_code ec;
        std::filesystem::create_directory(point_, ec);
        std::ofstream(image_, std::ios::binary).close();
        std::filesystem::resize_file(image_, 8 << 20, ec);
        if (ec || Run({"mkfs.vfat", image_.native()}) != 0) {
            cannot_ = "mkfs.vfat could not make an image";
            return;
        }
        // fusefat returns once the file system is mounted (and goes on in the background).
        if (Run({"fusefat", "-o", "rw+", image_.native(), point_.native()}) != 0) {
            cannot_ = "fusefat could not mount (is FUSE allowed on this machine?)";
            return;
        }
        mounted_ = true;
    }
    ~FatMount() {
        if (mounted_)
            Run({"fusermount", "-u", point_.native()});
    }
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;

    const std::string& cannot() const { return cannot_; }
    const std::filesystem::path& path() const { return point_; }

private:
    static bool Found(const std::string& tool) {
        for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"})
            if (::access((std::string(dir) + "/" + tool).c_str(), X_OK) == 0)
                return true;
        return false;
    }

    // The tool's exit status; its output goes nowhere.
    static int Run(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"})
                ::execv((dir + words[0]).c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::filesystem::path image_;
    std::filesystem::path point_;
    std::string cannot_;
    bool mounted_ = false;
};

} // namespace tcoder::test
