// Shared by the writers: puts a whole file in place atomically and reports failures.
#pragma once

#include "MessageSink.h"

#include <QByteArray>
#include <QString>

namespace tcoder {

// Writes bytes to a temporary file beside path and renames it over path only once every
// byte is on disk; on failure the earlier file stays and no temporary file remains.
// Reports "cannot create" or "cannot write" to sink and returns false on failure.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, MessageSink& sink);

// The write-failure message, for failures found before the file is touched.
void ReportWriteFailure(MessageSink& sink);

} // namespace tcoder
