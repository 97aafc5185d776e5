// Stops a child process at the moment it enters a given system call, so that a test can kill
// a writer, or do what another program would, exactly between two of its steps instead of at
// some random time.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <sys/user.h>
#endif

namespace tcoder::test {

struct SignalledRun {
    std::string cannot;   // why this machine cannot stop a process at a system call, if so
    bool reached = false; // the call was entered and atStop ran
    int status = 0;       // as waitpid gives it
};

// Runs body in a forked child (body ends it: _exit or exec) and calls atStop with the child's
// id the `nth` time (from 1) the child enters the system call numbered `call`, which then
// runs untraced.
inline SignalledRun StopAtSystemCall(long call, int nth, const std::function<void(pid_t)>& atStop,
                                     const std::function<void()>& body) {
    SignalledRun run;
#if !defined(__x86_64__)
    (void)call, (void)nth, (void)atStop, (void)body;
    run.cannot = "system call numbers are read for x86-64 only";
    return run;
#else
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.cannot = "fork failed";
        return run;
    }
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(120);
        ::raise(SIGSTOP);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) {
        run.cannot = "this machine does not let a process be traced (ptrace)";
        run.status = status;
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    bool entering = false; // syscall stops alternate: entry, exit
    int pass = 0;          // a signal the child got, handed on when it goes on
    int seen = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
        pass = 0;
        if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) {
            run.status = status;
            return run;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // After exec the child stops with a plain SIGTRAP, which is ours, not its own.
            if (WSTOPSIG(status) != SIGTRAP)
                pass = WSTOPSIG(status);
            continue;
        }
        entering = !entering;
        if (!entering)
            continue;
        user_regs_struct regs{};
        ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        if (static_cast<long>(regs.orig_rax) == call && ++seen == nth) {
            atStop(pid);
            ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
            run.reached = true;
            ::waitpid(pid, &status, 0);
            run.status = status;
            return run;
        }
    }
#endif
}

// Sends signal the `nth` time the child enters the call; it arrives as the call returns. The
// child takes the signal as a program started from a terminal would: a shell gives a job it
// starts in the background SIGINT ignored, and the writer under test would then run on.
inline SignalledRun SignalAtSystemCall(long call, int nth, int signal,
                                       const std::function<void()>& body) {
    return StopAtSystemCall(
        call, nth, [signal](pid_t pid) { ::kill(pid, signal); },
        [signal, &body] {
            std::signal(signal, SIG_DFL);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
            body();
        });
}

} // namespace tcoder::test
