// The tool started as a child on POSIX, and the descriptors the tests hand it.
#include "CliTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tcoder::cli::test {

// O_CLOEXEC keeps this descriptor from passing through execve. RunProgram can still give it to the
// child, because the copy that dup2 makes does not carry the flag.
FileHandle OpenToRead(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

FileHandle OpenToWrite(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

FileHandle OpenFolder(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Pipe MakePipe() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        ADD_FAILURE() << "pipe";
    return Pipe{FileHandle(fds[0]), FileHandle(fds[1])};
}

qsizetype WriteSome(int fd, const char* p, qsizetype n) {
    return ::write(fd, p, static_cast<std::size_t>(n));
}

bool CanLimitFileSize() {
    return true;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const ProgramSetup& setup) {
    // words and variables own the characters, while argv and envp just point into them. Both
    // vectors must be complete before the pointers are taken, since a growing vector moves its
    // strings.
    std::vector<std::string> words{TCODER_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The decimal comma of the in-process runs (Environment's default).
    std::vector<std::string> variables{"LC_ALL=ru_RU.UTF-8"};
    // LC_ALL is left out because the list already has its own, and LANGUAGE because gettext
    // prefers it to LC_ALL when it picks the language of messages.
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
    // argv and envp are built before the fork, so the child does nothing but system calls until
    // execve and needs no lock that another thread may have held at that moment.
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
        // These pipes were made without O_CLOEXEC, so the spare copies must go by hand. A write
        // end of the input pipe left open in the child would keep its standard input from ending.
        // Numbers 0 to 2 are spared, being the streams just placed.
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1], setup.stdinFd,
                             setup.stdoutFd, setup.stderrFd})
            if (fd > STDERR_FILENO)
                ::close(fd);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur =
            setup.fileSizeLimit < 0 ? RLIM_INFINITY : static_cast<rlim_t>(setup.fileSizeLimit);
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
    // Both pipes are watched at once. Reading one to its end first could hang, because the child
    // blocks as soon as the other pipe is full.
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
                // poll skips a negative descriptor, so the finished stream is left alone while the
                // other goes on.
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
    // An exit code exists just for a normal exit. A child ended by a signal gets -1 here and its
    // signal number below.
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.maxResidentKiB = usage.ru_maxrss;
    return r;
}

std::string ProgramDecimalSeparator() {
    return ",";
}

std::string ProgramText(const std::string& text) {
    return text;
}

} // namespace tcoder::cli::test
