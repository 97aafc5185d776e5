// The questions the windows ask before something is lost. \r breaks a line.
#pragma once

#include <QString>

namespace tcoder::text {

inline const QString ExitQuestion = QStringLiteral(u"Вы действительно желаете выйти ?");
inline const QString ClearAllWarning =
    QStringLiteral(u"Внимание все данные\rиз таблицы будут утеряны");

} // namespace tcoder::text
