// The result text file (Windows-1251, CR LF): the quality and one line per state.
#pragma once

#include "MessageSink.h"

#include <QString>
#include <QStringList>

namespace tcoder {

// Returns true when the file was written in full; failures have been reported to sink.
bool WriteResultFile(const QString& path, const QString& qualityText, const QStringList& lines,
                     MessageSink& sink);

} // namespace tcoder
