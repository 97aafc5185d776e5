// The files the tool reads and writes. A file is named by the bytes the shell gave (on
// Windows UTF-8; ArgumentPath passes them on unchanged), so that a name in another encoding
// than UTF-8 reaches its own file; messages about a file go to standard error under its name.
#pragma once

#include "Kiss2.h"
#include "MessageSink.h"
#include "RunFiles.h"
#include "Store.h"

#include <QStringList>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tcoder::cli {

// The FILE that names standard input, and the output that names standard output.
inline const std::string StandardInput = "-";
inline const std::string StandardOutput = "-";

struct Io;

// .kiss2 or .kiss, in any case.
bool IsKiss2Name(const std::string& file);

// Reports each message on stderr under the name of the file it is about.
class PrefixedSink : public MessageSink {
public:
    PrefixedSink(std::ostream& err, std::string prefix) : err_(err), prefix_(std::move(prefix)) {}
    void failed(FileFailure failure) override { say(FailureText(failure).toStdString()); }
    void say(const std::string& text) {
        err_ << prefix_ << ": " << text << '\n';
        remember(text);
    }
    // For a message already told in a form of its own.
    void remember(const std::string& text) {
        if (!first_)
            first_ = text;
    }
    const std::optional<std::string>& first() const { return first_; }

private:
    std::ostream& err_;
    std::string prefix_;
    std::optional<std::string> first_;
};

// Reads a KISS2 file into the store as a freshly read table and returns the machine; nothing
// (reported) when the file cannot be read or is no machine we can code. keepTable: the
// machine's every row, for writing it out.
std::optional<Kiss2Machine> LoadKiss2(const std::string& file, Store& store, PrefixedSink& sink,
                                      std::ostream& err, bool keepTable);

// Reads a .prs table; false (reported) when it cannot be read.
bool LoadTable(const std::string& file, Store& store, PrefixedSink& sink);

// What the tool says when two FILEs would be written to one output, and when an output is
// an input.
std::string BothWrittenTo(const std::string& first, const std::string& second,
                          const std::string& output);
std::string IsTheInput(const std::string& output, const std::string& input);

// Notes each input in files (input k as label k), once each, and refuses, before anything is
// written, an output that is one of them under any name.
bool OverwritesAnInput(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs, RunFiles& files, std::ostream& err);
bool OverwritesAnInput(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs, std::ostream& err);

// Writes the file atomically; a FIFO or a device (a pipe, a terminal, /dev/stdout) is written
// into, as a redirect would; "-" is io.out, the bytes unchanged. False (reported, or for io.out
// left to RunCli) when it cannot be written.
bool WriteOutput(const std::string& path, const std::string& bytes, const Io& io);

// The result file as the result window saves it, written like any output; false (reported to
// the sink, or for io.out left to RunCli) when it cannot be written.
bool WriteResult(const std::string& path, const std::string& qualityText,
                 const std::vector<std::string>& codes, PrefixedSink& sink, const Io& io);

enum class BatchWrite { Written, Failed, Stopped };

// In a batch whose inputs files holds: writes the result file of inputs[k] to target as
// WriteResult does, unless the target turns out, once resolved, to be one of the inputs or a
// file the batch already wrote under another name (a file system that ignores case, a short
// name). Then nothing is written, and err says which inputs meet there: the batch stops.
BatchWrite WriteBatchResult(const std::vector<std::string>& inputs, std::size_t k,
                            const std::string& target, const std::string& qualityText,
                            const std::vector<std::string>& codes, RunFiles& files,
                            PrefixedSink& sink, const Io& io);

QStringList QStrings(const std::vector<std::string>& texts);

} // namespace tcoder::cli
