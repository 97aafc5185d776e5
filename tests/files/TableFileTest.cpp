/*
 * Checks the binary table format in both directions: what WriteTableFile puts on disk, and what
 * ReadTableFile leaves in a Store and reports to its sink. A file is a row count, a state count
 * and then three 32-bit numbers per row, little-endian. The writing tests compare raw bytes and
 * the folder's listing. The reading tests first fill the Store with marker values, so that a field
 * the reader should leave alone can be told from one it set. Good and broken inputs are separate
 * parameter lists, because a broken one also states how far the reader got.
 */
#include "TableFile.h"
#include "FileTestSupport.h"
#include "NonRegularFiles.h"
#include "TableBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace tcoder {
namespace {

using test::RecordingSink;

using test::Int32Bytes;

// 3 rows, state count 3; the values show byte order and sign.
const QByteArray GoldenThreeRows = QByteArray::fromHex("03000000"
                                                       "03000000"
                                                       "01000000"
                                                       "02000000"
                                                       "05000000"
                                                       "02000000"
                                                       "03000000"
                                                       "feffffff"
                                                       "03000000"
                                                       "01000000"
                                                       "04030201");

// Rows are used from index 1. The weights are chosen for their bytes: -2 is stored as fe ff ff ff,
// and 0x01020304 as 04 03 02 01, so a wrong byte order or a lost sign changes the file.
RowTable goldenRows() {
    RowTable rows;
    rows[1] = {1, 2, 5};
    rows[2] = {2, 3, -2};
    rows[3] = {3, 1, 0x01020304};
    rows[4] = {9, 9, 9}; // beyond the row count: must not be written
    return rows;
}

class TableFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(TableFileTest, WritesExactLittleEndianLayout) {
    RecordingSink sink;
    ASSERT_TRUE(WriteTableFile(path("t.prs"), 3, 3, goldenRows(), sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(test::FileBytes(path("t.prs")).toHex(), GoldenThreeRows.toHex());
}

// The first file has 8 + 3 * 12 = 44 bytes and the second 8 + 12 = 20, so writing over the old
// file without shortening it would leave 24 old bytes behind.
TEST_F(TableFileTest, SecondSaveReplacesFirstAndLeavesNothingElse) {
    RecordingSink sink;
    ASSERT_TRUE(WriteTableFile(path("t.prs"), 3, 3, goldenRows(), sink));
    RowTable one;
    one[1] = {2, 1, 7};
    ASSERT_TRUE(WriteTableFile(path("t.prs"), 1, 2, one, sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(test::FileBytes(path("t.prs")).toHex(), Int32Bytes({1, 2, 2, 1, 7}).toHex());
    EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"t.prs"});
}

// The counts are the nearest ones outside the range on both sides, and the largest int32_t, for
// which 12 bytes a row would overflow 32-bit arithmetic. The earlier file is put back for each
// count, and must survive unchanged with no temporary file beside it.
TEST_F(TableFileTest, RefusesRowCountOutsideCapacityAndKeepsEarlierFile) {
    for (int32_t rowCount : {-1, MaxRows + 1, INT32_MAX}) {
        SCOPED_TRACE(rowCount);
        test::putFile(path("t.prs"), GoldenThreeRows);
        RecordingSink sink;
        EXPECT_FALSE(WriteTableFile(path("t.prs"), rowCount, 3, goldenRows(), sink));
        EXPECT_EQ(sink.failures, test::Failures{FileFailure::CannotWrite});
        EXPECT_EQ(test::FileBytes(path("t.prs")), GoldenThreeRows);
        EXPECT_EQ(test::dirEntries(dir.path()), QStringList{"t.prs"});
    }
}

// Rows are passed in although the count is 0: the count alone decides how many are written, so
// just the 8 bytes of counts are expected.
TEST_F(TableFileTest, WritesAnEmptyTable) {
    RecordingSink sink;
    ASSERT_TRUE(WriteTableFile(path("empty.prs"), 0, 0, goldenRows(), sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(test::FileBytes(path("empty.prs")).toHex(), Int32Bytes({0, 0}).toHex());
}

// MaxRows itself is still allowed. Each row has its own values, so a skipped or shifted row shows.
// Size and last row are checked as raw bytes before reading back, since a round trip alone would
// accept a writer and a reader that are wrong in the same way.
TEST_F(TableFileTest, WritesFullCapacity) {
    RowTable rows;
    for (int32_t i = 1; i <= MaxRows; ++i)
        rows[i] = {i, -i, i * 3};
    RecordingSink sink;
    ASSERT_TRUE(WriteTableFile(path("big.prs"), MaxRows, 32, rows, sink));
    const QByteArray bytes = test::FileBytes(path("big.prs"));
    ASSERT_EQ(bytes.size(), 8 + 12 * MaxRows);
    EXPECT_EQ(bytes.right(12).toHex(), Int32Bytes({MaxRows, -MaxRows, 3 * MaxRows}).toHex());

    auto store = std::make_unique<Store>();
    // The sink is the one the write used, so the next check covers both directions.
    EXPECT_TRUE(ReadTableFile(path("big.prs"), *store, sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(store->RowCount, MaxRows);
    for (int32_t i = 1; i <= MaxRows; ++i)
        ASSERT_EQ(store->Table[i], rows[i]) << "row " << i;
}

// The path is built as an FsPath throughout, since a QString could not carry this name unchanged.
// Checking the third row shows that the file was read to its end.
TEST_F(TableFileTest, ReadsANameInAnyEncoding) {
    const FsPath p = ToFsPath(dir.path()) / test::NameInAnotherEncoding;
    std::ofstream(p, std::ios::binary) << GoldenThreeRows.toStdString();
    auto store = std::make_unique<Store>();
    RecordingSink sink;
    EXPECT_TRUE(ReadTableFile(p, *store, sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(store->RowCount, 3);
    EXPECT_EQ(store->Table[3], (TTransition{3, 1, 0x01020304}));
    std::filesystem::remove(p); // QTemporaryDir knows names only as text
}

struct GoodFile {
    const char* name;
    QByteArray bytes;
    // Put into the store before the read, so a case can show whether the code length was replaced
    // or kept: forty_states starts with 4 and must still have 4, while empty_table goes from 4 to
    // 1.
    int32_t codeLenBefore;
    int32_t rowCount;
    int32_t stateCount;
    int32_t codeLen;
    // Must hold exactly rowCount rows, because the test expects the slot after the last one to be
    // untouched.
    std::vector<TTransition> rows;
    friend void PrintTo(const GoodFile& c, std::ostream* os) { *os << c.name; }
};

// TableFileTest is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReadGoodFile : public TableFileTest, public ::testing::WithParamInterface<GoodFile> {};

TEST_P(ReadGoodFile, TakesValuesAsStored) {
    const GoodFile& c = GetParam();
    test::putFile(path("in.prs"), c.bytes);
    auto store = std::make_unique<Store>();
    store->CodeLen = c.codeLenBefore;
    const TTransition untouched{77, 77, 77};
    store->Table.fill(untouched);

    RecordingSink sink;
    EXPECT_TRUE(ReadTableFile(path("in.prs"), *store, sink));
    EXPECT_TRUE(sink.failures.isEmpty());
    EXPECT_EQ(store->RowCount, c.rowCount);
    EXPECT_EQ(store->StateCount, c.stateCount);
    EXPECT_EQ(store->CodeLen, c.codeLen);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        EXPECT_EQ(store->Table[static_cast<int32_t>(i) + 1], c.rows[i]) << "row " << i + 1;
    // Catches a reader that goes on past the row count. In trailing_bytes the two 99s would land
    // in slot 2.
    EXPECT_EQ(store->Table[static_cast<int32_t>(c.rows.size()) + 1], untouched);
}

// The expected code length is the fewest bits that give every state its own code, and at least 1:
// 3 states need 2 bits, 5 need 3, and 0 states still give 1. Row values are not checked against
// the state count, so states 0 and -7 are taken as they stand.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadGoodFile,
    ::testing::Values(
        GoodFile{
            "golden", GoldenThreeRows, 0, 3, 3, 2, {{1, 2, 5}, {2, 3, -2}, {3, 1, 0x01020304}}},
        // Bytes after the last row are ignored.
        GoodFile{"trailing_bytes", Int32Bytes({1, 5, 0, -7, 1, 99, 99}), 0, 1, 5, 3, {{0, -7, 1}}},
        // A state count above 32 leaves the code length of the earlier table.
        GoodFile{"forty_states", Int32Bytes({1, 40, 40, 1, 2}), 4, 1, 40, 4, {{40, 1, 2}}},
        GoodFile{"empty_table", Int32Bytes({0, 0}), 4, 0, 0, 1, {}}),
    [](const auto& row) { return row.param.name; });

struct BrokenFile {
    const char* name;
    // Bytes, Directory and Special each have something made for them before the read; for Missing
    // nothing is created at the path.
    enum Kind { Bytes, Missing, Directory, Special } kind;
    QByteArray bytes;
    // The expected return value, and also the choice of end state. A file that opens but cannot be
    // read whole still returns true, with the failure in the sink and both counts at 0. One that
    // does not open returns false and leaves the counts as they were.
    bool opened;
    FileFailure failure;
    // The test starts with 4, so 4 here means the read did not change it.
    int32_t codeLen;
    std::vector<TTransition> rows;  // expected Table[1..]; the next slot must be untouched
    test::SpecialFile special = {}; // with Special
    friend void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }
};

class ReadBrokenFile : public TableFileTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(ReadBrokenFile, ReportsAndEndsInTheDocumentedState) {
    const BrokenFile& c = GetParam();
    const QString p = path("in.prs");
    std::unique_ptr<test::SpecialFileFor> special;
    if (c.kind == BrokenFile::Bytes) {
        test::putFile(p, c.bytes);
    } else if (c.kind == BrokenFile::Directory) {
        // On POSIX a plain open of a folder for reading succeeds and only the read fails, so
        // CannotOpen here needs more than a successful open call.
        ASSERT_TRUE(QDir(dir.path()).mkdir("in.prs"));
    } else if (c.kind == BrokenFile::Special) {
        // Opening any of these for reading would wait (a FIFO without writer, a serial port)
        // or read something that is no table.
        if (test::NeedsRoot(c.special) && !test::IsRoot())
            GTEST_SKIP() << "only root may make device nodes";
        // Held until the test ends, because the special file has to exist during the read. Its own
        // path() is used as the input, not the one built from the folder.
        special = std::make_unique<test::SpecialFileFor>(c.special, ToFsPath(dir.path()), "in.prs");
        ASSERT_TRUE(special->made());
    }
    const FsPath input = special ? special->path() : ToFsPath(p);

    auto store = std::make_unique<Store>();
    const TTransition untouched{77, 77, 77};
    store->Table.fill(untouched);
    // Neither 9 is a value the reader would set here, so 0 proves a reset and 9 proves the store
    // was left alone.
    store->RowCount = 9;
    store->StateCount = 9;
    store->CodeLen = 4;

    RecordingSink sink;
    EXPECT_EQ(ReadTableFile(input, *store, sink), c.opened);
    EXPECT_EQ(sink.failures, test::Failures{c.failure});
    EXPECT_EQ(store->RowCount, c.opened ? 0 : 9);
    EXPECT_EQ(store->StateCount, c.opened ? 0 : 9);
    EXPECT_EQ(store->CodeLen, c.codeLen);
    // Rows that were complete before the failure stay in the table although RowCount is 0 again.
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        EXPECT_EQ(store->Table[static_cast<int32_t>(i) + 1], c.rows[i]) << "row " << i + 1;
    EXPECT_EQ(store->Table[static_cast<int32_t>(c.rows.size()) + 1], untouched);
}

// Must equal the marker the test fills the table with: it stands for the fields of a partly read
// row that the reader never reached.
const TTransition U{77, 77, 77};

// In cut_mid_row the first row is whole, the second has its first number, 3, and two bytes of the
// next, which must not be stored. In row_count_1001 a whole row follows the counts but none is
// expected in the table, so the count has to be refused before any row is read. The state count
// still sets the code length in both: 5 states give 3, as 17 give 5 in row_count_minus_1.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadBrokenFile,
    ::testing::Values(
        BrokenFile{"cut_after_counts",
                   BrokenFile::Bytes,
                   Int32Bytes({2, 5}),
                   true,
                   FileFailure::CannotRead,
                   3,
                   {}},
        BrokenFile{"cut_mid_row",
                   BrokenFile::Bytes,
                   Int32Bytes({2, 5, 1, 2, 7, 3}) + QByteArray("\x04\x00", 2),
                   true,
                   FileFailure::CannotRead,
                   3,
                   {{1, 2, 7}, {3, U.ToState, U.Weight}}},
        BrokenFile{"five_rows_hold_three",
                   BrokenFile::Bytes,
                   Int32Bytes({5, 4, 1, 2, 5, 2, 3, 3, 3, 4, 1}),
                   true,
                   FileFailure::CannotRead,
                   2,
                   {{1, 2, 5}, {2, 3, 3}, {3, 4, 1}}},
        BrokenFile{"row_count_1001",
                   BrokenFile::Bytes,
                   Int32Bytes({1001, 5, 1, 2, 1}),
                   true,
                   FileFailure::CannotRead,
                   3,
                   {}},
        BrokenFile{"row_count_minus_1",
                   BrokenFile::Bytes,
                   Int32Bytes({-1, 17}),
                   true,
                   FileFailure::CannotRead,
                   5,
                   {}},
        // Without a complete state count there is nothing to derive a code length from.
        BrokenFile{"cut_in_counts",
                   BrokenFile::Bytes,
                   Int32Bytes({1}) + QByteArray("\x02\x00", 2),
                   true,
                   FileFailure::CannotRead,
                   4,
                   {}},
        BrokenFile{
            "zero_bytes", BrokenFile::Bytes, QByteArray(), true, FileFailure::CannotRead, 4, {}},
        BrokenFile{"missing", BrokenFile::Missing, {}, false, FileFailure::CannotOpen, 4, {}},
        BrokenFile{"directory", BrokenFile::Directory, {}, false, FileFailure::CannotOpen, 4, {}}),
    [](const auto& row) { return row.param.name; });

// Every special file of the system: never opened as a table, nothing waits.
std::vector<BrokenFile> SpecialInputs() {
    std::vector<BrokenFile> cases;
    // Each kind expects the same end as a missing file: false, CannotOpen and an untouched store.
    // The initializers follow BrokenFile's member order, so a member added there before special
    // shifts them.
    for (const test::SpecialFile kind : test::SpecialFiles)
        cases.push_back({test::Name(kind),
                         BrokenFile::Special,
                         {},
                         false,
                         FileFailure::CannotOpen,
                         4,
                         {},
                         kind});
    return cases;
}

// A second instantiation of the same test, so its prefix must differ from Files.
INSTANTIATE_TEST_SUITE_P(Specials, ReadBrokenFile, ::testing::ValuesIn(SpecialInputs()),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tcoder
