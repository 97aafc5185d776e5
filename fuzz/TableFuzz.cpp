#include "TableFuzz.h"

#include "Math_1.h"
#include "TableFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tcoder {

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
}

class SilentSink : public MessageSink {
public:
    void failed(FileFailure failure) override {
        if (failure != FileFailure::CannotRead)
            broken("reading data reports anything but a read failure");
    }
};

// Checks what the run hands over against the table it was given.
class CheckingPresenter : public ResultPresenter {
public:
    int32_t states = 0;
    int32_t codeLen = 0;

    void ShowCodes(const std::vector<std::string>& lines, const std::string& qualityText) override {
        if (lines.size() != static_cast<std::size_t>(states))
            broken("one code line per state");
        for (const std::string& code : lines) {
            if (code.size() != static_cast<std::size_t>(codeLen))
                broken("code length");
            if (code.find_first_not_of("01_") != std::string::npos)
                broken("code characters");
        }
        if (qualityText.empty())
            broken("empty quality text");
    }
    void ReportUncoded() override {}
    void ShowResults() override {}
};

void readAndRun(const QByteArray& bytes, Store& store) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    SilentSink sink;
    ReadTableData(buffer, store, sink);
    if (store.RowCount < 0 || store.RowCount > MaxRows)
        broken("row count after reading");

    CheckingPresenter presenter;
    presenter.states = store.StateCount;
    presenter.codeLen = store.CodeLen;
    try {
        RunEncoding(store, presenter, ",");
    } catch (const RunFailure&) {
    }
    if (store.RowCount != 0 || store.StateCount != 0 || store.CodeLen != 0)
        broken("store not cleared after the run");
}

} // namespace

void FuzzTableFile(const uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // A fresh program, and one where an earlier file left a code length behind (a state
    // count above 32 keeps it). Each store runs twice: the second run sees the reset's
    // markers instead of the start-up zeros.
    for (int32_t leftover : {0, 1 + static_cast<int32_t>(size % 5)}) {
        auto store = std::make_unique<Store>();
        store->CodeLen = leftover;
        readAndRun(bytes, *store);
        readAndRun(bytes, *store);
    }
}

} // namespace tcoder
