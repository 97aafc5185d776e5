// Helpers shared by the file tests: a message recorder, preparing files, and a way to run
// a writer under a real file-size limit.
#pragma once

#include "FileBytes.h"
#include "MessageSink.h"
#include "Store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <sys/types.h>

namespace tcoder {

inline void PrintTo(const TTransition& t, std::ostream* os) {
    *os << '(' << t.FromState << ',' << t.ToState << ',' << t.Weight << ')';
}

namespace test {

struct Message {
    QString text;
    int helpContext = 0;
    friend bool operator==(const Message&, const Message&) = default;
    friend void PrintTo(const Message& m, std::ostream* os) {
        *os << m.helpContext << " \"" << m.text.toStdString() << '"';
    }
};

class RecordingSink : public MessageSink {
public:
    QList<Message> messages;
    void error(const QString& text, int helpContext) override {
        messages.append({text, helpContext});
    }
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
    QList<Message> messages;
};

struct ChildSetup {
    // Files may not grow beyond this (SIGXFSZ ignored, so the write system call fails with
    // EFBIG as on a full disk); negative: no limit.
    long fileSizeLimit = -1;
    // Runs as the user nobody, with no groups: the ordinary user's case when the tests run
    // as root.
    bool asNobody = false;
};

// Runs write in a forked child set up so.
ChildResult runInChild(const ChildSetup& setup, const std::function<bool(MessageSink&)>& write);

inline ChildResult runWithFileSizeLimit(long limitBytes,
                                        const std::function<bool(MessageSink&)>& write) {
    return runInChild({limitBytes, false}, write);
}

// The user and group nobody runs as (ChildSetup::asNobody).
uid_t NobodyUid();
gid_t NobodyGid();

} // namespace test
} // namespace tcoder
