/*
 * Connects the tool's commands to files and the standard streams: it loads a KISS2 machine or a
 * transition table into a Store, and writes results or other bytes out. Loaders report failures
 * through the sink and return nothing or false. Before writing, OverwritesAnInput compares the
 * outputs with the inputs; a batch keeps the same RunFiles afterwards, so that WriteBatchResult
 * can also stop at a target already noted. Files are noted under their index in inputs, which is
 * how messages get back to the name the user gave.
 */
#include "ToolFiles.h"

#include "Commands.h"

#include "Math_1.h"
#include "NativeFile.h"
#include "ResultFile.h"
#include "TableFile.h"
#include "WholeFile.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <functional>
#include <unistd.h>

namespace tcoder::cli {

bool IsKiss2Name(const std::string& file) {
    std::string suffix = ArgumentText(ArgumentPath(file).extension());
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char above 127 may be. "M.KISS" is thus recognised like "m.kiss".
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == ".kiss2" || suffix == ".kiss";
}

std::optional<Kiss2Machine> LoadKiss2(const std::string& file, Store& store, PrefixedSink& sink,
                                      std::ostream& err, bool keepTable) {
    // Only a regular file, so that opening never waits on a FIFO or a device.
    const FileHandle handle =
        file == StandardInput ? FileHandle() : OpenRegularFile(ArgumentPath(file));
    // For standard input the handle is empty on purpose, so isOpen() means something for named
    // files alone.
    if (file != StandardInput && !handle.isOpen()) {
        sink.failed(FileFailure::CannotOpen);
        return std::nullopt;
    }
    // handle must stay in scope as long as in does, since in works on its descriptor.
    DescriptorInput in(file == StandardInput ? STDIN_FILENO : handle.fd());
    Kiss2Machine m;
    Kiss2NoteWriter notes(err, file);
    try {
        // std::function copies its target and the note writer cannot be copied, so it is passed by
        // reference. It outlives the call, and the notes do not end up in m.notes.
        m = ParseKiss2(in, {.keepTable = keepTable, .note = std::ref(notes)});
    } catch (const Kiss2Error& e) {
        // Buffered notes go out first, so that they stand before the error that ended the reading
        // and keep the file's order.
        notes.flush();
        if (e.line() == 0)
            sink.failed(FileFailure::CannotRead);
        else {
            err << file << ':' << e.line() << ": " << e.what() << '\n';
            sink.remember("line " + std::to_string(e.line()) + ": " + e.what());
        }
        return std::nullopt;
    }
    notes.flush();
    // The store is first touched here, after the whole file has parsed, so a failed load leaves it
    // as it was. Its table counts from 1: rows[0] goes to Table[1], and Table[0] is not written.
    // The reader's limit of 1000 transitions keeps the count within int32_t.
    store.RowCount = static_cast<int32_t>(m.rows.size());
    for (int32_t i = 1; i <= store.RowCount; ++i)
        store.Table[i] = m.rows[static_cast<std::size_t>(i - 1)];
    store.StateCount = static_cast<int32_t>(m.names.size());
    CalcCodeLen(store);
    return m;
}

bool LoadTable(const std::string& file, Store& store, PrefixedSink& sink) {
    // Success needs both a true return and a sink without a message: a table that was read but
    // drew a complaint counts as failed.
    if (file != StandardInput)
        return ReadTableFile(ArgumentPath(file), store, sink) && !sink.first();
    QFile in;
    // DontCloseHandle leaves descriptor 0 open when in goes out of scope; the descriptor belongs
    // to the process, not to this QFile.
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        sink.failed(FileFailure::CannotOpen);
        return false;
    }
    ReadTableData(in, store, sink);
    return !sink.first();
}

namespace {

bool WriteStandardOutput(const QByteArray& bytes, const Io& io) {
    // Text already buffered must leave before the stream's mode changes, and the result bytes must
    // follow the change. The last flush makes a failed write, on a full disk for example, show in
    // the return value.
    io.out.flush();
    if (io.env.binaryOutput)
        io.env.binaryOutput();
    io.out.write(bytes.constData(), bytes.size());
    return static_cast<bool>(io.out.flush());
}

} // namespace

std::string BothWrittenTo(const std::string& first, const std::string& second,
                          const std::string& output) {
    return first + " and " + second + " would both be written to " + output;
}

std::string IsTheInput(const std::string& output, const std::string& input) {
    return output + " is the input " + input;
}

bool OverwritesAnInput(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs, RunFiles& files,
                       std::ostream& err) {
    // All inputs are noted before the first output is looked up, so an output that equals a later
    // input is found as well. The index k is the label that leads back to inputs[k] in the
    // message.
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (inputs[k] == StandardInput)
            files.noteStandardInput(k);
        else
            files.noteInput(ArgumentPath(inputs[k]), k);
    }
    for (const std::string& output : outputs) {
        const auto input = output == StandardOutput ? files.findStandardOutput()
                                                    : files.find(ArgumentPath(output));
        if (input) {
            err << "tcoder-cli: " << IsTheInput(output, inputs[input->label])
                << "; nothing written\n";
            return true;
        }
    }
    return false;
}

bool OverwritesAnInput(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs, std::ostream& err) {
    // For callers that need just this check: the notes end with the call, so later writes are not
    // compared with them.
    RunFiles files;
    return OverwritesAnInput(inputs, outputs, files, err);
}

bool WriteOutput(const std::string& path, const std::string& bytes, const Io& io) {
    if (path == StandardOutput)
        return WriteStandardOutput(QByteArray::fromStdString(bytes), io);
    PrefixedSink sink(io.err, path);
    return WriteWholeFile(ArgumentPath(path), QByteArray::fromStdString(bytes), sink,
                          StreamTargets::WriteDirectly);
}

bool WriteResult(const std::string& path, const std::string& qualityText,
                 const std::vector<std::string>& codes, PrefixedSink& sink, const Io& io) {
    // Standard output gets the finished bytes directly; sink is used for named files alone, so
    // here a failure shows in the return value and nowhere else.
    if (path == StandardOutput)
        return WriteStandardOutput(
            ResultFileBytes(QString::fromStdString(qualityText), QStrings(codes)), io);
    return WriteResultFile(ArgumentPath(path), QString::fromStdString(qualityText), QStrings(codes),
                           sink, StreamTargets::WriteDirectly);
}

BatchWrite WriteBatchResult(const std::vector<std::string>& inputs, std::size_t k,
                            const std::string& target, const std::string& qualityText,
                            const std::vector<std::string>& codes, RunFiles& files,
                            PrefixedSink& sink, const Io& io) {
    if (target == StandardOutput)
        return WriteResult(target, qualityText, codes, sink, io) ? BatchWrite::Written
                                                                 : BatchWrite::Failed;
    // The write and the check are one call: when the target is already noted, w.noted says as what
    // and under which label, and otherwise w.written tells how the write went. k labels the file
    // being written for.
    const RunFiles::Written w = files.write(
        ArgumentPath(target), ResultFileBytes(QString::fromStdString(qualityText), QStrings(codes)),
        sink, StreamTargets::WriteDirectly, k);
    if (!w.noted)
        return w.written ? BatchWrite::Written : BatchWrite::Failed;
    const std::string& other = inputs[w.noted->label];
    // An input in the way gives "OUT is the input A"; otherwise an earlier result has the same
    // target, giving "A and B would both be written to OUT", with the earlier FILE first.
    const std::string text = w.noted->role == RunFiles::Role::Input
                                 ? IsTheInput(target, other)
                                 : BothWrittenTo(other, inputs[k], target);
    io.err << "tcoder-cli: " << text << "; stopped before writing it\n";
    sink.remember(text);
    // Kept apart from Failed so that the caller can tell a clash of names from a write that went
    // wrong.
    return BatchWrite::Stopped;
}

QStringList QStrings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& t : texts)
        list.append(QString::fromStdString(t));
    return list;
}

} // namespace tcoder::cli
