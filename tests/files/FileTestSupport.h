// Helpers shared by the file tests: a message recorder, preparing files, and a way to run a
// writer under a real file-size limit or as an ordinary user.
#pragma once

#include "FileBytes.h"
#include "MessageSink.h"
#include "NativeFile.h"
#include "Protection.h"
#include "Store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <vector>
#ifndef _WIN32
#include <sys/types.h>
#endif

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tcoder {

inline void PrintTo(FileFailure f, std::ostream* os) {
    *os << '"' << FailureText(f).toStdString() << '"';
}

inline void PrintTo(const TTransition& t, std::ostream* os) {
    *os << '(' << t.FromState << ',' << t.ToState << ',' << t.Weight << ')';
}

namespace test {

using Failures = QList<FileFailure>;

class RecordingSink : public MessageSink {
public:
    Failures failures;
    void failed(FileFailure failure) override { failures.append(failure); }
};

inline void putFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot prepare %s", qPrintable(path));
}

// Everything in dir, hidden files included: a leftover temporary file shows up here.
inline QStringList dirEntries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct ChildResult {
    bool exitedNormally = false;
    bool returned = false;
    Failures failures;
};

struct ChildSetup {
    // Files may not grow beyond this (SIGXFSZ ignored, so the write system call fails with
    // EFBIG as on a full disk); negative: no limit.
    long fileSizeLimit = -1;
    // Runs as the user nobody, with no groups: the ordinary user's case when the tests run
    // as root.
    bool asNobody = false;
};

// Runs write in a forked child set up so. Windows has neither fork nor limits nor users to
// become: write runs in the test's own process there.
ChildResult runInChild(const ChildSetup& setup, const std::function<bool(MessageSink&)>& write);

inline ChildResult runWithFileSizeLimit(long limitBytes,
                                        const std::function<bool(MessageSink&)>& write) {
    return runInChild({limitBytes, false}, write);
}

// Whether runInChild can limit the size of files: Windows has no such limit.
bool CanLimitFileSize();

// A file name that only reaches the file system as it is: POSIX a name that is not UTF-8
// ("Проба.prs" in Windows-1251), Windows one that no single code page holds (Проба-αβγ.prs).
#ifdef _WIN32
inline const FsPath::string_type NameInAnotherEncoding =
    L"\u041F\u0440\u043E\u0431\u0430-\u03B1\u03B2\u03B3.prs";
#else
inline const FsPath::string_type NameInAnotherEncoding = "\xcf\xf0\xee\xe1\xe0.prs";
#endif

} // namespace test
} // namespace tcoder
