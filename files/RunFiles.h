// The files that one run of the tool reads and writes, known by what they are rather than by
// the names they were given: a write learns, once its target is resolved as the write itself
// resolves it, that the target is one of them under another name (a hard link, a symlink, the
// name in another case where the file system ignores case, a short name).
#pragma once

#include "MessageSink.h"
#include "NativeFile.h"
#include "WholeFile.h"

#include <QByteArray>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tcoder {

namespace detail {
class TargetFile;
struct NotedFile;
} // namespace detail

class RunFiles {
public:
    enum class Role { Input, Output };
    struct Entry {
        Role role;
        std::size_t label; // the caller's number for the input or the write
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Notes the regular file that path leads to (symlinks followed), or that standard input
    // reads, as input `label`; any other kind of file is not noted.
    void noteInput(const FsPath& path, std::size_t label);
    void noteStandardInput(std::size_t label);

    // The noted file that path leads to, or that standard output writes, if any.
    std::optional<Entry> find(const FsPath& path) const;
    std::optional<Entry> findStandardOutput() const;

    struct Written {
        bool written = false;       // false: a failure reported to the sink, or a noted file
        std::optional<Entry> noted; // the noted file the target turned out to be
    };
    // Writes as WriteWholeFile does and notes the file written as output `label`, unless the
    // target turns out to be a noted file: then nothing is written or reported.
    Written write(const FsPath& path, const QByteArray& bytes, MessageSink& sink,
                  StreamTargets streams, std::size_t label);

private:
    void note(const detail::NotedFile& file, Entry entry);
    std::optional<Entry> match(const detail::TargetFile& target) const;

    std::map<FileId, Entry> byFile_;
    // Folder and name, as given and case-folded, where the file system matches names.
    std::map<std::pair<FileId, std::string>, Entry> byName_;
    std::map<std::pair<FileId, std::string>, Entry> byFoldedName_;
};

} // namespace tcoder
