// The binary .prs transition-table file: row count, state count, then the rows,
// all little-endian 32-bit signed integers.
#pragma once

#include "MessageSink.h"
#include "Store.h"
#include "WholeFile.h"

#include <QString>
#include <cstdint>

class QIODevice;

namespace tcoder {

// The file's bytes: the header and the first rowCount rows of rows, rowCount in 0..MaxRows.
QByteArray TableFileBytes(int32_t rowCount, int32_t stateCount, const RowTable& rows);

// Writes the first rowCount rows of rows. Returns true when the file was written in full;
// failures have been reported to sink. An earlier file at path survives any failure.
// A rowCount outside 0..MaxRows is refused (reported as a write failure, nothing written).
// The target is replaced as WriteWholeFile does it.
bool WriteTableFile(const QString& path, int32_t rowCount, int32_t stateCount, const RowTable& rows,
                    MessageSink& sink);
bool WriteTableFile(const FsPath& path, int32_t rowCount, int32_t stateCount, const RowTable& rows,
                    MessageSink& sink, StreamTargets streams = StreamTargets::Refuse);

// Reads into Table, RowCount and StateCount and sets CodeLen. Returns false only when the
// file could not be opened (nothing changed); a failed read leaves an empty table and
// still returns true. Only a regular file is opened: anything else (a FIFO, a device, a
// folder) is an open failure, and opening never waits.
bool ReadTableFile(const QString& path, Store& store, MessageSink& sink);
bool ReadTableFile(const FsPath& path, Store& store, MessageSink& sink);

// The reading part of ReadTableFile on a device that is already open for reading: the same
// end states and the same read message. Lets in-memory data be read without a file.
void ReadTableData(QIODevice& in, Store& store, MessageSink& sink);

} // namespace tcoder
