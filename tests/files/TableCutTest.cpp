// A table file cut short after any of its bytes.
#include "FileTestSupport.h"
#include "TableBytes.h"
#include "TableFile.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tcoder {
namespace {

// Every field of the table that is complete before the cut is in the store, every other one
// as it was; the read fails with its message and leaves an empty table, whose code length
// follows the state count once that is complete.
TEST(TableFileCut, KeepsEveryFieldBeforeTheCut) {
    // Each field's four bytes differ, so that a field taken from the wrong place shows.
    const std::vector<TTransition> rows{{0x01020304, -2, 0x7F000001}, {3, 0x00010000, -0x10000}};
    const QByteArray whole = test::TableBytes(2, 5, rows);
    const int32_t untouched = 77;
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        auto store = std::make_unique<Store>();
        store->Table.fill({untouched, untouched, untouched});
        store->RowCount = 9;
        store->StateCount = 9;
        store->CodeLen = 4;
        QBuffer in;
        in.setData(whole.left(cut));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        test::RecordingSink sink;
        ReadTableData(in, *store, sink);

        const bool complete = cut == whole.size();
        EXPECT_EQ(sink.failures,
                  complete ? test::Failures() : test::Failures{FileFailure::CannotRead});
        EXPECT_EQ(store->RowCount, complete ? 2 : 0);
        EXPECT_EQ(store->StateCount, complete ? 5 : 0);
        EXPECT_EQ(store->CodeLen, cut >= 8 ? 3 : 4);
        // Field k of the rows starts at byte 8 + 4k.
        const auto field = [cut](int k, int32_t value) {
            return cut >= 8 + 4 * (k + 1) ? value : untouched;
        };
        for (int r = 0; r < 2; ++r) {
            const TTransition& w = rows[static_cast<std::size_t>(r)];
            EXPECT_EQ(store->Table[r + 1],
                      (TTransition{field(3 * r, w.FromState), field(3 * r + 1, w.ToState),
                                   field(3 * r + 2, w.Weight)}))
                << "row " << r + 1;
        }
        EXPECT_EQ(store->Table[3], (TTransition{untouched, untouched, untouched}));
    }
}

} // namespace
} // namespace tcoder
