// Every message text the program shows, for the windows and the command-line tool alike.
// The trailing spaces and the spelling are the program's own.
#pragma once

#include <QString>

namespace tcoder::text {

// A run that could not complete.
inline const QString RunFailed = QStringLiteral(u"Ошибка в наборе данных");

// The encoding-error window's notice, line by line, with its runs of spaces.
inline const QString UncodedNotice =
    QStringLiteral(u"Произошла   ошибка   кодирования   и  одно (или несколько) \n"
                   u"состояний не были закодированы. Проверьте правильность \n"
                   u"входных данных. Если данные верны то сохраните результаты\n"
                   u"работы        программы       для      последующего    анализа.");

// Questions of the windows. \r breaks a line.
inline const QString ExitQuestion = QStringLiteral(u"Вы действительно желаете выйти ?");
inline const QString ClearAllWarning =
    QStringLiteral(u"Внимание все данные\rиз таблицы будут утеряны");

} // namespace tcoder::text
