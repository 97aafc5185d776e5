/*
 * Runs a writer callback under the requested conditions and reports what it returned and which
 * failures it signalled. On POSIX a forked child applies the setup, calls the writer and sends the
 * outcome as text through a pipe, which the parent reads to its end before collecting the exit
 * status. On Windows the callback runs in the same process.
 */
#include "FileTestSupport.h"

#include "NonRegularFiles.h"

#ifndef _WIN32
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tcoder::test {

#ifdef _WIN32

ChildResult runInChild(const ChildSetup& setup, const std::function<bool(MessageSink&)>& write) {
    ChildResult result;
    // A setup that cannot be applied leaves exitedNormally false, and the writer is not called.
    if (setup.fileSizeLimit >= 0 || setup.asNobody)
        return result;
    RecordingSink sink;
    result.returned = write(sink);
    result.exitedNormally = true;
    result.failures = sink.failures;
    return result;
}

bool CanLimitFileSize() {
    return false;
}

#else

bool CanLimitFileSize() {
    return true;
}

ChildResult runInChild(const ChildSetup& setup, const std::function<bool(MessageSink&)>& write) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    const pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        close(fds[0]);
        if (setup.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{};
            getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = static_cast<rlim_t>(setup.fileSizeLimit);
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
                _exit(3);
        }
        // Groups go first: once the user ID is no longer root's, the process may not change them.
        if (setup.asNobody && (::setgroups(0, nullptr) != 0 ||
                               ::setresgid(NobodyGid(), NobodyGid(), NobodyGid()) != 0 ||
                               ::setresuid(NobodyUid(), NobodyUid(), NobodyUid()) != 0))
            _exit(5);
        RecordingSink sink;
        const bool ok = write(sink);
        // The result, then one line per failure.
        QByteArray out = ok ? "1\n" : "0\n";
        for (const FileFailure f : sink.failures)
            out += QByteArray::number(static_cast<int>(f)) + '\n';
        const char* p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, static_cast<size_t>(left));
            if (n <= 0)
                _exit(4);
            p += n;
            left -= n;
        }
        // _exit skips the exit handlers and stdio buffers copied by fork, so pending test output
        // is not written twice.
        _exit(0);
    }
    // While the parent held this end open, read would never report the end.
    close(fds[1]);
    QByteArray in;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        in.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // "1\n2\n" splits into "1", "2" and an empty last piece: returned is true, with one failure of
    // value 2.
    const QList<QByteArray> lines = in.split('\n');
    if (!lines.isEmpty())
        result.returned = lines.first() == "1";
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            result.failures.append(static_cast<FileFailure>(lines[i].toInt()));
    return result;
}

#endif

} // namespace tcoder::test
