// Shared by the writers: puts a whole file in place atomically and reports failures.
#pragma once

#include "MessageSink.h"
#include "NativeFile.h"

#include <QByteArray>

#include <compare>
#include <cstdint>
#include <string>

namespace tcoder {

// What a writer does when the path names an existing FIFO or character device (a pipe,
// a terminal), or one of the process's own open descriptors (/dev/stdout, /dev/fd/N).
enum class StreamTargets {
    Refuse,        // CannotCreate: the windows never replace nor wait on one
    WriteDirectly, // written into, as a shell redirect would: the command-line tool
};

// Writes bytes to a new file beside the file path names (after symlinks, which stay) and
// puts it in that file's place only once every byte is on disk. On failure the earlier file
// stays and no temporary file remains, nor after SIGINT, SIGTERM or SIGHUP (the process then
// ends of the signal as it would have); where the file system allows, the new file has no
// name until it is complete, so that not even SIGKILL leaves one. A replaced file keeps its
// permission bits, its extended attributes and ACL, and its owner and group as far as the
// process may set them; metadata the file system cannot hold is no failure. Folders are
// worked in relative to their open descriptor, so their depth does not matter. Whatever
// another program puts at the path meanwhile is replaced as well: the last writer's file is
// the one that stays, and the write succeeds.
//
// An existing target that is not a regular file is never replaced: streams as asked (a
// descriptor of the process is written through, appending when it was opened so), anything
// else CannotCreate. Reports CannotCreate or CannotWrite to sink and returns false
// on failure. One write at a time: the signal handling is the process's.
bool WriteWholeFile(const FsPath& path, const QByteArray& bytes, MessageSink& sink,
                    StreamTargets streams = StreamTargets::Refuse);

// Which file a write to path would put its bytes into: equal for two paths exactly when
// they lead to one file, an existing one (by device and inode) or a new one (by its
// folder's device and inode and its name). A path that leads nowhere counts as its text.
struct WriteTargetKey {
    enum class Kind { Existing, New, Unresolved } kind = Kind::Unresolved;
    FileId file;      // Existing: the file; New: its folder
    std::string name; // New: the name in the folder; Unresolved: the path
    friend auto operator<=>(const WriteTargetKey&, const WriteTargetKey&) = default;
};
WriteTargetKey WriteTargetOf(const FsPath& path);

} // namespace tcoder
