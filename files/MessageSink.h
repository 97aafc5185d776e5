// Where the file layer sends its failure messages. The windows show a message box
// (error icon, OK and Help); tests record.
#pragma once

#include <QString>

namespace tcoder {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void error(const QString& text, int helpContext) = 0;
};

} // namespace tcoder
