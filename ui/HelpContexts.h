// The help file's context numbers: every place that opens help names one of these.
#pragma once

namespace tcoder::help {

enum Context : int {
    NoTopic = 0,    // boxes without a Help button
    RunFailure = 0, // the message "Ошибка в наборе данных"
    StartWindow = 10,
    AuthorsWindow = 12,
    MainWindow = 20,
    TableEditor = 22,
    ResultWindow = 41,
    FileMessages = 51,
    EncodingErrorWindow = 52,
};

} // namespace tcoder::help
