// The platform's half of writing a whole file (files/posix, files/windows): what a path leads
// to, and the ways of putting bytes there. WholeFile.cpp decides which way each target gets.
#pragma once

#include "NativeFile.h"
#include "WholeFile.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <string>

namespace tcoder::detail {

enum class TargetKind {
    Unreachable, // a symlink loop, a missing or unsearchable folder, no name at all
    New,         // nothing there yet
    Regular,
    Stream,     // written into, never replaced: a FIFO, a character device, Windows' NUL
    Other,      // never written: a folder, a socket, a block device, Windows' other devices
    Descriptor, // one of the process's own open descriptors, by its /proc or /dev name
};

enum class WriteOutcome { Written, CannotCreate, CannotWrite };

// What a file of a run is known by (RunFiles.h): the regular file itself and, where the system
// leaves it to each file system how names match files, its folder and its name there.
struct NotedFile {
    FileId file;
    std::optional<FileId> folder;
    std::string name;
};

class TargetFile {
public:
    explicit TargetFile(const FsPath& path); // resolves, symlinks followed
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    TargetKind kind() const;
    WriteTargetKey key() const;

    // For a Regular target: whether its owner lets the process replace it (a read-only file
    // is not replaced behind its owner's back, although its folder would allow it).
    bool mayReplace() const;
    // For New and Regular: a new file beside the target, put in its place once complete;
    // a replacement keeps what the earlier file had.
    WriteOutcome writeNewFile(const QByteArray& bytes);
    // For Stream: written into, as a shell redirect would.
    WriteOutcome writeInto(const QByteArray& bytes);
    // For Descriptor: written through the descriptor where it stands.
    WriteOutcome writeThrough(const QByteArray& bytes);

    // A Regular target, or a Descriptor open on a regular file: what it is known by.
    std::optional<NotedFile> existing() const;
    // Once writeNewFile has put its file in place: that file.
    std::optional<NotedFile> written() const;
    // Whether the target's folder has an entry of exactly the target's name, rather than
    // another entry that the file system took the name for (as one that ignores case does).
    bool listedByItsName() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// WriteWholeFile on a target already resolved.
bool WriteTo(TargetFile& target, const QByteArray& bytes, MessageSink& sink, StreamTargets streams);

} // namespace tcoder::detail
