#include "ResultFile.h"

#include "WholeFile.h"

#include <QByteArray>
#include <QStringEncoder>

namespace tcoder {

namespace {

constexpr qsizetype MaxRecordBytes = 100;

} // namespace

bool WriteResultFile(const QString& path, const QString& qualityText, const QStringList& lines,
                     MessageSink& sink) {
    // ICU knows this name; without it we would write bytes nobody can read as Cyrillic.
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid()) {
        ReportWriteFailure(sink);
        return false;
    }

    QStringList records;
    records.reserve(lines.size() + 3);
    records.append(QStringLiteral(u"Результирующая таблица для T-триггера\r\n"
                                  u"Качество кодирования: ") +
                   qualityText + QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i)
        records.append(QStringLiteral(u"Состояние ") + QString::number(i + 1) +
                       QStringLiteral(": ") + lines[i] + QStringLiteral("\r\n"));
    records.append(QStringLiteral("\r\n"));
    records.append(QStringLiteral("\r\n"));

    QByteArray bytes;
    for (const QString& record : records) {
        QByteArray encoded = encoder.encode(record);
        encoded.truncate(MaxRecordBytes);
        bytes.append(encoded);
    }

    return WriteWholeFile(path, bytes, sink);
}

} // namespace tcoder
