/*
 * Turns a file failure into its fixed Russian message through one stateless switch.
 */
#include "MessageSink.h"

namespace tcoder {

QString FailureText(FileFailure failure) {
    switch (failure) {
    case FileFailure::CannotCreate:
        return QStringLiteral(u"Ошибка создания файла ");
    case FileFailure::CannotWrite:
        return QStringLiteral(u"Ошибка записи в файл ");
    case FileFailure::CannotOpen:
        return QStringLiteral(u"Ошибка открытия файла ");
    case FileFailure::CannotRead:
        return QStringLiteral(u"Ошибка чтения из файла ");
    }
    // Reached only for a value outside the four enumerators, which gives a null QString.
    return {};
}

} // namespace tcoder
