/*
 * Runs the table writer and the result writer through the same failures and expects the same
 * outcome from both: false, exactly one message, and everything that was on disk before still
 * there. A target that cannot be created gives the create message, while a failure after writing
 * has begun gives the write message.
 */
#include "FileTestSupport.h"
#include "ResultFile.h"
#include "TableFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace tcoder {
namespace {

using test::Message;

const QString CreateMessage = QStringLiteral(u"Ошибка создания файла ");
const QString WriteMessage = QStringLiteral(u"Ошибка записи в файл ");

// Brings both writers to one signature, with their data already bound, so a test supplies only the
// path and the sink.
struct Writer {
    const char* name;
    std::function<bool(const QString&, MessageSink&)> write;
    friend void PrintTo(const Writer& c, std::ostream* os) { *os << c.name; }
};

RowTable someRows() {
    RowTable rows;
    rows[1] = {1, 2, 5};
    rows[2] = {2, 3, 3};
    rows[3] = {3, 4, 1};
    return rows;
}

const Writer Writers[] = {
    {"table_file", [](const QString& path,
                      MessageSink& sink) { return WriteTableFile(path, 3, 4, someRows(), sink); }},
    {"result_file",
     [](const QString& path, MessageSink& sink) {
         return WriteResultFile(path, "1,1111", {"01", "00", "10", "11"}, sink);
     }},
};

class WriteFailure : public ::testing::TestWithParam<Writer> {
protected:
    QTemporaryDir dir;
    const QByteArray earlier = "the user's earlier file";
};

TEST_P(WriteFailure, ParentIsARegularFile) {
    const QString parent = dir.filePath("parent");
    test::putFile(parent, earlier);
    test::RecordingSink sink;
    EXPECT_FALSE(GetParam().write(parent + "/out", sink));
    EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
    EXPECT_EQ(test::FileBytes(parent), earlier);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"parent"});
}

// The inner folder makes the target non-empty, and the listing proves that its contents survive
// too.
TEST_P(WriteFailure, TargetIsADirectory) {
    const QString target = dir.filePath("out");
    ASSERT_TRUE(QDir(dir.path()).mkpath("out/inner"));
    test::RecordingSink sink;
    EXPECT_FALSE(GetParam().write(target, sink));
    EXPECT_EQ(sink.messages, (QList<Message>{{CreateMessage, 51}}));
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(test::dirEntries(target), QStringList{"inner"});
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

// The table file needs 8 + 3 * 12 = 44 bytes, so a limit of 16 stops it inside the first row. The
// limited write runs in a child, whose return value and messages come back in ChildResult; the
// files are then checked from here, outside the limit.
TEST_P(WriteFailure, WriteFailsPartWayAndEarlierFileSurvives) {
    const QString target = dir.filePath("out");
    test::putFile(target, earlier);
    const auto write = GetParam().write;
    const test::ChildResult child =
        test::runWithFileSizeLimit(16, [&](MessageSink& sink) { return write(target, sink); });
    ASSERT_TRUE(child.exitedNormally);
    EXPECT_FALSE(child.returned);
    EXPECT_EQ(child.messages, (QList<Message>{{WriteMessage, 51}}));
    EXPECT_EQ(test::FileBytes(target), earlier);
    // The partly written data must not remain under another name either.
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"out"});
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFailure, ::testing::ValuesIn(Writers),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tcoder
