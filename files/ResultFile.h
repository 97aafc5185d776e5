// The result text file (Windows-1251, CR LF): the quality and one line per state.
#pragma once

#include "MessageSink.h"
#include "WholeFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tcoder {

// The result file's own words, for its writer and for a reader of a student's result.
inline const QString ResultTitle = QStringLiteral(u"Результирующая таблица для T-триггера");
inline const QString ResultQualityLabel = QStringLiteral(u"Качество кодирования: ");
inline const QString ResultStateLabel = QStringLiteral(u"Состояние ");

// The result file's records, each a list of lines: the title with the quality, one record
// per state line numbered from 1, and two empty lines. The file cuts each record to its
// first 100 bytes; the command-line tool prints the lines whole. names, when given, follow
// the state numbers in brackets, as the tool shows a machine's states (the file has none).
QList<QStringList> ResultRecords(const QString& qualityText, const QStringList& lines,
                                 const QStringList& names = {});

// The file's bytes.
QByteArray ResultFileBytes(const QString& qualityText, const QStringList& lines);

// Returns true when the file was written in full; failures have been reported to sink.
// The target is replaced as WriteWholeFile does it.
bool WriteResultFile(const QString& path, const QString& qualityText, const QStringList& lines,
                     MessageSink& sink);
bool WriteResultFile(const FsPath& path, const QString& qualityText, const QStringList& lines,
                     MessageSink& sink, StreamTargets streams = StreamTargets::Refuse);

} // namespace tcoder
