// Shared by the writers: puts a whole file in place atomically and reports failures.
#pragma once

#include "MessageSink.h"
#include "NativeFile.h"

#include <QByteArray>

namespace tcoder {

// What a writer does when the path names an existing FIFO or character device (a pipe,
// a terminal, /dev/stdout).
enum class StreamTargets {
    Refuse,        // the "cannot create" message: the windows never replace nor wait on one
    WriteDirectly, // written into, as a shell redirect would: the command-line tool
};

// Writes bytes to a temporary file beside the file path names (after symlinks, which stay)
// and renames it over that file only once every byte is on disk. On failure the earlier
// file stays and no temporary file remains. A replaced file keeps its permission bits, and
// its owner and group as far as the process may set them. An existing target that is not
// a regular file is never replaced: streams as asked, anything else "cannot create".
// Reports "cannot create" or "cannot write" to sink and returns false on failure.
bool WriteWholeFile(const FsPath& path, const QByteArray& bytes, MessageSink& sink,
                    StreamTargets streams = StreamTargets::Refuse);

// The write-failure message, for failures found before the file is touched.
void ReportWriteFailure(MessageSink& sink);

} // namespace tcoder
