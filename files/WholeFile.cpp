#include "WholeFile.h"

#include "HelpContexts.h"
#include "Messages.h"

#include <QSaveFile>

namespace tcoder {

void ReportWriteFailure(MessageSink& sink) {
    sink.error(text::WriteFailed, help::FileMessages);
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, MessageSink& sink) {
    QSaveFile file(path);
    // Unbuffered: a short write (disk full, file size limit) must show in write()'s count.
    // Through the buffer it surfaces only in the flush inside commit(), and commit() then
    // still renames the truncated file over the earlier one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        sink.error(text::CreateFailed, help::FileMessages);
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
