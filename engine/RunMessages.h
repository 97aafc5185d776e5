// What a run tells the user besides the codes, in the words of the windows that show it: the
// main window's message when the run fails, and the encoding-error window's notice when a
// state is left uncoded. The command-line tool repeats them. UTF-8; the runs of spaces and the
// line breaks are the windows' own.
#pragma once

#include <string_view>

namespace tcoder::text {

inline constexpr std::string_view RunFailed = "Ошибка в наборе данных";

inline constexpr std::string_view UncodedNotice =
    "Произошла   ошибка   кодирования   и  одно (или несколько) \n"
    "состояний не были закодированы. Проверьте правильность \n"
    "входных данных. Если данные верны то сохраните результаты\n"
    "работы        программы       для      последующего    анализа.";

} // namespace tcoder::text
