/*
 * Keeps one run from writing over a file it has already noted as read or written. Every note goes
 * into maps keyed by identity and, where a folder and name are known, by those too; match tries
 * them from the strongest evidence to the weakest. A write is checked only against what was noted
 * before it, so inputs have to be noted first.
 */
#include "RunFiles.h"

#include "TargetFile.h"

#include <QString>

namespace tcoder {

namespace {

std::string Folded(const std::string& name) {
    return QString::fromUtf8(name).toCaseFolded().toStdString();
}

} // namespace

void RunFiles::note(const detail::NotedFile& file, Entry entry) {
    // emplace keeps an existing entry, so a file noted twice answers with its first role and
    // label: inputs 0 and 1 naming one file are both found as 0.
    byFile_.emplace(file.file, entry);
    if (file.folder && !file.name.empty()) {
        byName_.emplace(std::pair(*file.folder, file.name), entry);
        byFoldedName_.emplace(std::pair(*file.folder, Folded(file.name)), entry);
    }
}

void RunFiles::noteInput(const FsPath& path, std::size_t label) {
    if (const auto file = detail::TargetFile(path).existing())
        note(*file, {Role::Input, label});
}

void RunFiles::noteStandardInput(std::size_t label) {
    // With no folder or name, this entry can be matched by identity alone.
    if (const auto id = StandardInputFileId())
        note({*id, std::nullopt, {}}, {Role::Input, label});
}

std::optional<RunFiles::Entry> RunFiles::match(const detail::TargetFile& target) const {
    const std::optional<detail::NotedFile> file = target.existing();
    if (!file)
        return std::nullopt;
    if (const auto it = byFile_.find(file->file); it != byFile_.end())
        return it->second;
    if (!file->folder || file->name.empty())
        return std::nullopt;
    if (const auto it = byName_.find({*file->folder, file->name}); it != byName_.end())
        return it->second;
    // A file system that ignores case may give each name of one file an identity of its own
    // (FAT through FUSE): a noted name in another case is that file when the folder does not
    // list the target's own name.
    if (const auto it = byFoldedName_.find({*file->folder, Folded(file->name)});
        it != byFoldedName_.end() && !target.listedByItsName())
        return it->second;
    return std::nullopt;
}

std::optional<RunFiles::Entry> RunFiles::find(const FsPath& path) const {
    return match(detail::TargetFile(path));
}

std::optional<RunFiles::Entry> RunFiles::findStandardOutput() const {
    const std::optional<FileId> id = StandardOutputFileId();
    if (!id)
        return std::nullopt;
    // Only an identity is known for standard output, so the name maps cannot help here.
    const auto it = byFile_.find(*id);
    return it == byFile_.end() ? std::nullopt : std::optional(it->second);
}

RunFiles::Written RunFiles::write(const FsPath& path, const QByteArray& bytes, MessageSink& sink,
                                  StreamTargets streams, std::size_t label) {
    // One resolved target serves both the lookup and the write, so the file checked is the file
    // written.
    detail::TargetFile target(path);
    if (const std::optional<Entry> noted = match(target))
        return {false, noted};
    const bool written = detail::WriteTo(target, bytes, sink, streams);
    // Noted only after success, because the new file has an identity only once it is in place.
    if (const auto file = target.written(); written && file)
        note(*file, {Role::Output, label});
    return {written, std::nullopt};
}

} // namespace tcoder
