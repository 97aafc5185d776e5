// The two writers that the file tests run through the same cases, and a folder for each
// case.
#pragma once

#include "FileTestSupport.h"
#include "NonRegularFiles.h"
#include "ResultFile.h"
#include "TableFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tcoder::test {

struct Writer {
    const char* name;
    std::function<bool(const FsPath&, MessageSink&, StreamTargets)> write;
    friend void PrintTo(const Writer& c, std::ostream* os) { *os << c.name; }
};

inline RowTable someRows() {
    RowTable rows;
    rows[1] = {1, 2, 5};
    rows[2] = {2, 3, 3};
    rows[3] = {3, 4, 1};
    return rows;
}

inline const Writer Writers[] = {
    {"table_file",
     [](const FsPath& path, MessageSink& sink, StreamTargets streams) {
         return WriteTableFile(path, 3, 4, someRows(), sink, streams);
     }},
    {"result_file",
     [](const FsPath& path, MessageSink& sink, StreamTargets streams) {
         return WriteResultFile(path, "1,1111", {"01", "00", "10", "11"}, sink, streams);
     }},
};

// A folder of its own and the writer under test.
class WriterTest {
protected:
    explicit WriterTest(const Writer& writer) : writer_(writer) {}

    FsPath at(const QString& name) const { return ToFsPath(dir.filePath(name)); }
    bool write(const FsPath& path, MessageSink& sink,
               StreamTargets streams = StreamTargets::Refuse) const {
        return writer_.write(path, sink, streams);
    }
    // What the writer puts into a new plain file.
    QByteArray expected() const {
        QTemporaryDir elsewhere;
        const FsPath path = ToFsPath(elsewhere.filePath("plain"));
        RecordingSink sink;
        EXPECT_TRUE(write(path, sink));
        return FileBytes(path);
    }

    // Runs write in a child as an ordinary user: nobody when the tests run as root, and then
    // the folder and the named files in it become nobody's.
    ChildResult asOrdinaryUser(const std::function<bool(MessageSink&)>& write,
                               const QStringList& names = {}) const {
#ifndef _WIN32
        if (IsRoot()) {
            EXPECT_EQ(::chown(QFile::encodeName(dir.path()).constData(), NobodyUid(), NobodyGid()),
                      0);
            for (const QString& name : names) {
                // A new owner clears the set-ID bits, which the test may want.
                const Permissions p = PermissionsOf(at(name));
                EXPECT_EQ(::chown(at(name).c_str(), NobodyUid(), NobodyGid()), 0);
                EXPECT_TRUE(SetPermissions(at(name), p));
            }
        }
#else
        (void)names;
#endif
        return runInChild({-1, IsRoot()}, write);
    }

    QTemporaryDir dir;
    const QByteArray earlier = "the user's earlier file";

private:
    const Writer& writer_;
};

} // namespace tcoder::test
