// Running the tool on small files in a temporary folder: in-process, or the built program
// as a child where its start-up, standard descriptors and limits matter.
#pragma once

#include "Cli.h"
#include "FileBytes.h"
#include "Store.h"
#include "TableBytes.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

using tcoder::test::FileBytes;
using tcoder::test::TableBytes;

// A folder of its own, for files of any name (bytes, not necessarily UTF-8).
class TempFolder {
public:
    TempFolder() : root_(dir_.path().toStdString()) { EXPECT_TRUE(dir_.isValid()); }
    // QTemporaryDir knows names only as text and would leave the others behind.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string path(const std::string& name) const { return (root_ / name).native(); }
    std::string put(const std::string& name, const QByteArray& bytes) const {
        const std::filesystem::path p = root_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        if (!f.write(bytes.constData(), bytes.size()) || !f.flush())
            ADD_FAILURE() << "cannot write " << p;
        return p.native();
    }
    std::string put(const std::string& name, const std::string& text) const {
        return put(name, QByteArray::fromStdString(text));
    }
    // The names in the folder, sorted: a leftover temporary file shows up here.
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(root_))
            v.push_back(e.path().filename().native());
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

// How the tool's process is started: its standard input and output, and its limits.
struct ProgramSetup {
    int stdinFd = -1; // -1: an empty pipe
    enum class Output { Captured, Closed, Given } output = Output::Captured;
    int stdoutFd = -1;               // with Given
    Output error = Output::Captured; // standard error, likewise
    int stderrFd = -1;
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

struct ProgramRun {
    bool exited = false; // normally, not by a signal
    int status = -1;
    int signal = 0;
    std::string out;
    std::string err;
    long maxResidentKiB = 0;
};

// Runs the built tcoder-cli (with its own start-up, signals and descriptors) as a child.
inline ProgramRun RunProgram(const std::vector<std::string>& args, const ProgramSetup& setup = {}) {
    std::vector<std::string> words{TCODER_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The decimal comma of the in-process runs (Environment's default).
    std::vector<std::string> variables{"LC_ALL=ru_RU.UTF-8"};
    for (char** v = environ; *v != nullptr; ++v)
        if (!std::string_view(*v).starts_with("LC_ALL=") &&
            !std::string_view(*v).starts_with("LANGUAGE="))
            variables.emplace_back(*v);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(setup.stdinFd >= 0 ? setup.stdinFd : in[0], STDIN_FILENO);
        if (setup.output == ProgramSetup::Output::Captured)
            ::dup2(out[1], STDOUT_FILENO);
        else if (setup.output == ProgramSetup::Output::Given)
            ::dup2(setup.stdoutFd, STDOUT_FILENO);
        else
            ::close(STDOUT_FILENO);
        if (setup.error == ProgramSetup::Output::Captured)
            ::dup2(err[1], STDERR_FILENO);
        else if (setup.error == ProgramSetup::Output::Given)
            ::dup2(setup.stderrFd, STDERR_FILENO);
        else
            ::close(STDERR_FILENO);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1], setup.stdinFd,
                             setup.stdoutFd, setup.stderrFd})
            if (fd > STDERR_FILENO)
                ::close(fd);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = setup.fileSizeLimit;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[k]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        ADD_FAILURE() << "fork or wait";
        return r;
    }
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.maxResidentKiB = usage.ru_maxrss;
    return r;
}

} // namespace tcoder::cli::test
