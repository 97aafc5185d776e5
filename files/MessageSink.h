// What the file layer reports when it cannot do what it was asked: which step failed. The
// windows show the program's words for it (FailureText) in a message box, with the help topic
// of file messages; the command-line tool writes them after the file's name; tests record the
// failure itself.
#pragma once

#include <QString>

namespace tcoder {

enum class FileFailure {
    CannotCreate, // the new file could not be made, or the target is no place for one
    CannotWrite,  // its bytes did not all reach it, or it could not take the target's place
    CannotOpen,   // a file to read could not be opened (or is no regular file)
    CannotRead,   // it could not be read in full, or holds no table
};

// The program's own words for each failure, the same in the windows and the tool. The
// trailing spaces are the program's.
QString FailureText(FileFailure failure);

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void failed(FileFailure failure) = 0;
};

} // namespace tcoder
