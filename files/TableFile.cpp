/*
 * Converts the transition table between a Store and its binary form. Writing builds the whole file
 * in memory before WriteWholeFile sees it, while reading stores each integer into the Store as it
 * arrives. Rows are numbered from 1 in both directions, so element 0 of the table is never in the
 * file. ReadTableData turns a read that failed halfway into an empty table.
 */
#include "TableFile.h"

#include "Math_1.h"
#include "WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

namespace tcoder {

namespace {

// Shifting the unsigned value fixes the byte order whatever the machine's own is, and carries
// negative numbers as two's complement: -2 becomes FE FF FF FF.
void AppendInt32(QByteArray& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    out.append(static_cast<char>(u & 0xFFu));
    out.append(static_cast<char>((u >> 8) & 0xFFu));
    out.append(static_cast<char>((u >> 16) & 0xFFu));
    out.append(static_cast<char>((u >> 24) & 0xFFu));
}

// Fewer than four bytes is a failure and leaves v as it was. The buffer is unsigned so that bytes
// from 0x80 up are not sign-extended when combined.
bool ReadInt32(QIODevice& in, int32_t& v) {
    unsigned char b[4];
    if (in.read(reinterpret_cast<char*>(b), 4) != 4)
        return false;
    const uint32_t u =
        uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    v = static_cast<int32_t>(u);
    return true;
}

// Each field is stored as soon as it is complete: after a cut, whatever came before it
// stays in the table.
bool ReadRows(QIODevice& in, Store& store) {
    int32_t v = 0;
    for (int32_t i = 1; i <= store.RowCount; ++i) {
        TTransition& row = store.Table[i];
        if (!ReadInt32(in, v))
            return false;
        row.FromState = v;
        if (!ReadInt32(in, v))
            return false;
        row.ToState = v;
        if (!ReadInt32(in, v))
            return false;
        row.Weight = v;
    }
    return true;
}

bool ReadAll(QIODevice& in, Store& store) {
    int32_t rowCount = 0;
    int32_t stateCount = 0;
    if (!ReadInt32(in, rowCount))
        return false;
    store.RowCount = rowCount;
    if (!ReadInt32(in, stateCount))
        return false;
    store.StateCount = stateCount;
    // Runs once both counts are stored and before the range check, so CodeLen is set even when the
    // row count is then refused.
    CalcCodeLen(store);
    // RowCount comes from the file and becomes the index limit in ReadRows, so it must be checked
    // before any row is stored. Zero passes and reads no rows.
    if (store.RowCount < 0 || store.RowCount > MaxRows)
        return false;
    return ReadRows(in, store);
}

} // namespace

bool WriteTableFile(const QString& path, int32_t rowCount, int32_t stateCount, const RowTable& rows,
                    MessageSink& sink) {
    return WriteTableFile(ToFsPath(path), rowCount, stateCount, rows, sink);
}

bool WriteTableFile(const FsPath& path, int32_t rowCount, int32_t stateCount, const RowTable& rows,
                    MessageSink& sink, StreamTargets streams) {
    // The header would promise rows that are not there (or a count no reader accepts).
    if (rowCount < 0 || rowCount > MaxRows) {
        sink.failed(FileFailure::CannotWrite);
        return false;
    }

    return WriteWholeFile(path, TableFileBytes(rowCount, stateCount, rows), sink, streams);
}

QByteArray TableFileBytes(int32_t rowCount, int32_t stateCount, const RowTable& rows) {
    QByteArray bytes;
    // Two 4-byte counts, then three 4-byte fields a row: 2 rows make 32 bytes.
    bytes.reserve(8 + 12 * rowCount);
    AppendInt32(bytes, rowCount);
    AppendInt32(bytes, stateCount);
    for (int32_t i = 1; i <= rowCount; ++i) {
        AppendInt32(bytes, rows[i].FromState);
        AppendInt32(bytes, rows[i].ToState);
        AppendInt32(bytes, rows[i].Weight);
    }
    return bytes;
}

void ReadTableData(QIODevice& in, Store& store, MessageSink& sink) {
    if (!ReadAll(in, store)) {
        sink.failed(FileFailure::CannotRead);
        // Only the counts are reset. Rows read before the failure stay in Table, but lie beyond
        // RowCount.
        store.RowCount = 0;
        store.StateCount = 0;
    }
}

bool ReadTableFile(const QString& path, Store& store, MessageSink& sink) {
    return ReadTableFile(ToFsPath(path), store, sink);
}

bool ReadTableFile(const FsPath& path, Store& store, MessageSink& sink) {
    const FileHandle handle = OpenRegularFile(path);
    QFile file;
    // The descriptor still belongs to handle, which is declared first and so outlives file;
    // DontCloseHandle keeps file from closing it as well.
    if (!handle.isOpen() ||
        !file.open(handle.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        sink.failed(FileFailure::CannotOpen);
        return false;
    }
    ReadTableData(file, store, sink);
    return true;
}

} // namespace tcoder
