/*
 * Compares the bytes WriteResultFile puts on disk with texts built from fixed byte constants. The
 * parameterized test takes quality and lines from a list of cases; another gets them from a
 * RunEncoding run, collected by a presenter, and expects the same PathTableFile as the path_table
 * case, which ties the encoder's output to the file format. The last test saves twice to one path.
 * Each test writes into its own QTemporaryDir.
 */
#include "ResultFile.h"
#include "FileTestSupport.h"
#include "Math_1.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace tcoder {
namespace {

// Windows-1251 bytes of the fixed texts, spelled out so the encoder is not its own judge.
const QByteArray Title =
    QByteArray::fromHex("d0e5e7f3ebfcf2e8f0f3fef9e0ff20f2e0e1ebe8f6e020e4ebff20"
                        "542df2f0e8e3e3e5f0e0"); // ...для T-триггера
const QByteArray QualityLabel = QByteArray::fromHex("cae0f7e5f1f2e2ee20eaeee4e8f0eee2e0ede8ff3a20");
const QByteArray State = QByteArray::fromHex("d1eef1f2eeffede8e520"); // "Состояние "

// The first run of the path table (1,2,5), (2,3,3), (3,4,1) with a comma separator.
const QByteArray PathTableFile = Title + "\r\n" + QualityLabel + "1,1111\r\n" + State +
                                 "1: 01\r\n" + State + "2: 00\r\n" + State + "3: 10\r\n" + State +
                                 "4: 11\r\n\r\n\r\n";

// The expected bytes are the title line, the label with the quality, one numbered record for each
// entry of lines (counting from 1), then two empty lines. With no entries the two empty lines
// follow the quality at once.
struct ResultCase {
    const char* name;
    QString quality;
    QStringList lines;
    QByteArray bytes;
    friend void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }
};

class ResultFileBytes : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultFileBytes, WritesExactBytes) {
    const ResultCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("result.txt");
    test::RecordingSink sink;
    ASSERT_TRUE(WriteResultFile(path, c.quality, c.lines, sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(test::FileBytes(path), c.bytes);
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"result.txt"});
}

// Longer than the 87 characters that fit after a 13-byte prefix (100 - 13), so the cut falls
// inside the text itself and the last 8 underscores go too.
const QString Long95 = QString(95, QChar('_'));

INSTANTIATE_TEST_SUITE_P(
    Results, ResultFileBytes,
    ::testing::Values(
        ResultCase{"path_table", QStringLiteral("1,1111"), {"01", "00", "10", "11"}, PathTableFile},
        ResultCase{
            "no_lines", QStringLiteral("0"), {}, Title + "\r\n" + QualityLabel + "0\r\n\r\n\r\n"},
        // "Состояние 1: " is 13 bytes, so the second record is cut to 100 bytes and loses its
        // line end; the records after it follow directly.
        ResultCase{"uncoded_and_cut_record",
                   QStringLiteral("2"),
                   {"__", Long95, "1"},
                   Title + "\r\n" + QualityLabel + "2\r\n" + State + "1: __\r\n" + State +
                       "2: " + Long95.left(87).toLatin1() + State + "3: 1\r\n\r\n\r\n"}),
    [](const auto& row) { return row.param.name; });

// What the result window would save after the first run of the path table.
TEST(ResultFile, FirstRunOfPathTableGivesGoldenFile) {
    struct Capture : ResultPresenter {
        QStringList lines;
        QString quality;
        // Codes are appended in the order given, so the first becomes state 1's record. Nothing
        // clears lines, so one Capture serves one run.
        void ShowCodes(const std::vector<std::string>& codes, const std::string& q) override {
            for (const std::string& c : codes)
                lines.append(QString::fromStdString(c));
            quality = QString::fromStdString(q);
        }
        void ReportUncoded() override {}
        void ShowResults() override {}
    } shown;
    auto store = std::make_unique<Store>();
    // Rows count from 1. As the table is filled directly, RowCount and StateCount must be set to
    // match it: three rows, naming states 1 to 4.
    store->Table[1] = {1, 2, 5};
    store->Table[2] = {2, 3, 3};
    store->Table[3] = {3, 4, 1};
    store->RowCount = 3;
    store->StateCount = 4;
    RunEncoding(*store, shown, ",");

    QTemporaryDir dir;
    const QString path = dir.filePath("result.txt");
    test::RecordingSink sink;
    ASSERT_TRUE(WriteResultFile(path, shown.quality, shown.lines, sink));
    EXPECT_EQ(test::FileBytes(path), PathTableFile);
}

// The second text is shorter than the first, so bytes left over from the five earlier records
// would show at its end.
TEST(ResultFile, SecondSaveReplacesFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath("result.txt");
    test::RecordingSink sink;
    ASSERT_TRUE(WriteResultFile(path, "1,25", {"0", "1", "0", "1", "0"}, sink));
    ASSERT_TRUE(WriteResultFile(path, "0", {}, sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(test::FileBytes(path), Title + "\r\n" + QualityLabel + "0\r\n\r\n\r\n");
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"result.txt"});
}

} // namespace
} // namespace tcoder
