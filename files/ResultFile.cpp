/*
 * Builds the result text as records of lines, then encodes them and hands the bytes to
 * WriteWholeFile. ResultRecords is the common stage, and ResultFileBytes is where the encoding and
 * the size limit apply. The path overloads differ only in how the path arrives.
 */
#include "ResultFile.h"
#include "Windows1251.h"

#include <QByteArray>

namespace tcoder {

namespace {

constexpr qsizetype MaxRecordBytes = 100;

} // namespace

QList<QStringList> ResultRecords(const QString& qualityText, const QStringList& lines,
                                 const QStringList& names) {
    QList<QStringList> records;
    records.reserve(lines.size() + 3);
    records.append({ResultTitle, ResultQualityLabel + qualityText});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString state = ResultStateLabel + QString::number(i + 1);
        // names may be shorter than lines; states past its end get no brackets.
        if (i < names.size())
            state += QStringLiteral(" (") + names[i] + QLatin1Char(')');
        records.append({state + QStringLiteral(": ") + lines[i]});
    }
    records.append({QString()});
    records.append({QString()});
    return records;
}

bool WriteResultFile(const QString& path, const QString& qualityText, const QStringList& lines,
                     MessageSink& sink) {
    return WriteResultFile(ToFsPath(path), qualityText, lines, sink);
}

bool WriteResultFile(const FsPath& path, const QString& qualityText, const QStringList& lines,
                     MessageSink& sink, StreamTargets streams) {
    return WriteWholeFile(path, ResultFileBytes(qualityText, lines), sink, streams);
}

QByteArray ResultFileBytes(const QString& qualityText, const QStringList& lines) {
    QByteArray bytes;
    for (const QStringList& record : ResultRecords(qualityText, lines)) {
        QByteArray encoded;
        for (const QString& line : record)
            encoded += EncodeWindows1251(line) + "\r\n";
        // The limit covers a whole record in encoded bytes, line ends included. In the title
        // record the fixed text and two line ends take 63 bytes, leaving 37 for qualityText.
        encoded.truncate(MaxRecordBytes);
        bytes.append(encoded);
    }
    return bytes;
}

} // namespace tcoder
