#include "WholeFile.h"

#include "TableFile.h"

#include <QSaveFile>

namespace tcoder {

void ReportWriteFailure(MessageSink& sink) {
    sink.error(QStringLiteral(u"Ошибка записи в файл "), FileHelpContext);
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, MessageSink& sink) {
    QSaveFile file(path);
    // Unbuffered: a short write (disk full, file size limit) must show in write()'s count.
    // Through the buffer it surfaces only in the flush inside commit(), and commit() then
    // still renames the truncated file over the earlier one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        sink.error(QStringLiteral(u"Ошибка создания файла "), FileHelpContext);
        return false;
    }
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError ||
        !file.commit()) {
        file.cancelWriting();
        ReportWriteFailure(sink);
        return false;
    }
    return true;
}

} // namespace tcoder
