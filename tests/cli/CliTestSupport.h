// Running the tool on small files in a temporary folder: in-process, or the built program
// as a child where its start-up, standard streams and limits matter.
#pragma once

#include "Cli.h"
#include "FileBytes.h"
#include "NativeFile.h"
#include "Store.h"
#include "TableBytes.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tcoder::cli::test {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;

    // The JSON objects printed, one a line.
    std::vector<nlohmann::json> json() const {
        std::vector<nlohmann::json> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            v.push_back(nlohmann::json::parse(line));
        return v;
    }
};

inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& separator = ",") {
    std::ostringstream out, err;
    Environment env;
    env.decimalSeparator = separator;
    ToolRun r;
    r.status = RunCli(args, out, err, env);
    r.out = out.str();
    r.err = err.str();
    return r;
}

using tcoder::test::TableBytes;

// A file name as the tool's arguments give it, and back: the bytes themselves on POSIX,
// UTF-8 on Windows.
inline std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
inline std::string NameOf(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

using tcoder::test::FileBytes;
inline QByteArray FileBytes(const std::string& name) {
    return tcoder::test::FileBytes(PathOf(name));
}

// A name that reaches the file system only as it is: on POSIX one that is not UTF-8
// ("Проба" in Windows-1251), on Windows one that no single code page holds.
#ifdef _WIN32
inline const std::string NameInAnotherEncoding = "Проба-αβγ";
#else
inline const std::string NameInAnotherEncoding = "\xcf\xf0\xee\xe1\xe0";
#endif

// A folder of its own, for files of any name.
class TempFolder {
public:
    TempFolder() : root_(PathOf(dir_.path().toStdString())) { EXPECT_TRUE(dir_.isValid()); }
    // QTemporaryDir knows names only as text and would leave the others behind.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& name) const { return NameOf(root_ / PathOf(name)); }
    std::string put(const std::string& name, const QByteArray& bytes) const {
        const std::filesystem::path p = root_ / PathOf(name);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        if (!f.write(bytes.constData(), bytes.size()) || !f.flush())
            ADD_FAILURE() << "cannot write " << NameOf(p);
        return NameOf(p);
    }
    std::string put(const std::string& name, const std::string& text) const {
        return put(name, QByteArray::fromStdString(text));
    }
    // The names in the folder, sorted: a leftover temporary file shows up here.
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(root_))
            v.push_back(NameOf(e.path().filename()));
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

// The Windows build has no Graphviz: its draw refuses.
#ifdef _WIN32
inline constexpr bool CanDraw = false;
#else
inline constexpr bool CanDraw = true;
#endif

// Checks that draw refused as a build without Graphviz does: exit status 2, saying so, and
// nothing written to target.
inline void ExpectDrawRefused(const ToolRun& r, const std::string& target) {
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_NE(r.err.find(": this tcoder-cli cannot draw: drawing needs Graphviz"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(PathOf(target)));
}

// Descriptors to hand to the program as its standard streams (C runtime ones on Windows),
// kept from any other child.
FileHandle OpenToRead(const std::string& path);
// A file made empty (or new) to write into.
FileHandle OpenToWrite(const std::string& path);
// A folder, open as a file that reading fails on.
FileHandle OpenFolder(const std::string& path);
struct Pipe {
    FileHandle read, write;
};
Pipe MakePipe();
// Writes some of the n bytes at p: how many, or 0 or less when the write fails.
qsizetype WriteSome(int fd, const char* p, qsizetype n);
// Writes them all; false when a write fails.
bool WriteAll(int fd, const QByteArray& bytes);

// Whether RunProgram can limit the size of the files the program writes: Windows has no
// such limit.
bool CanLimitFileSize();

// How the tool's process is started: its standard input and output, and its limits.
struct ProgramSetup {
    int stdinFd = -1; // -1: an empty pipe
    enum class Output { Captured, Closed, Given } output = Output::Captured;
    int stdoutFd = -1;               // with Given
    Output error = Output::Captured; // standard error, likewise
    int stderrFd = -1;
    long fileSizeLimit = -1; // bytes, where CanLimitFileSize(); negative: none
};

struct ProgramRun {
    bool exited = false; // normally, not by a signal
    int status = -1;
    int signal = 0;
    std::string out;
    std::string err;
    long maxResidentKiB = -1; // on Windows the peak working set; -1 where the system keeps none
};

inline constexpr const char* NoPeakMemory =
    "this system keeps no peak memory of a finished process (Wine)";

// Runs the built tcoder-cli (with its own start-up, signals and descriptors) as a child, on
// POSIX with the decimal comma of the in-process runs, on Windows with the user's own
// decimal separator (ProgramDecimalSeparator).
ProgramRun RunProgram(const std::vector<std::string>& args, const ProgramSetup& setup = {});
std::string ProgramDecimalSeparator();

// Text as the program writes it to standard output: on Windows every line ends in CR LF.
std::string ProgramText(const std::string& text);

} // namespace tcoder::cli::test
