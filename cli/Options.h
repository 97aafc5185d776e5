// The command line: the usage text, and each command's words read into its options. File
// names stay the bytes the shell gave (no conversion to text and back), so that a name in
// any encoding reaches its own file.
#pragma once

#include "Coding.h"
#include "Export.h"

#include <optional>
#include <string>
#include <vector>

namespace tcoder::cli {

// Laid out so that help2man makes the manual page from it.
extern const char* const UsageText;

// Bad usage: the text says what is wrong.
struct UsageError {
    std::string text;
};

struct EncodeOptions {
    bool json = false;
    bool compare = false;
    CodeChoice choice; // what --compare works out
    std::optional<std::string> out;
    std::optional<std::string> outDir;
    std::vector<std::string> files;
    // targets[k]: where the result file of files[k] goes; empty without --out or --out-dir.
    std::vector<std::string> targets;
};

struct ImportOptions {
    std::string file;
    std::string target;
};

enum class Format { Codes, Kiss2, Pla, Blif };

struct ExportOptions {
    std::string file;
    Format format = Format::Codes;
    FlipFlop ff = FlipFlop::T;
    CodeSet set = CodeSet::Greedy;
    CodeChoice choice;
    std::string target;
};

struct DrawOptions {
    std::string file;
    CodeSet set = CodeSet::Greedy;
    CodeChoice choice;
    std::string target;
};

// args[0] is the command. Each throws UsageError.
EncodeOptions ParseEncode(const std::vector<std::string>& args);
ImportOptions ParseImport(const std::vector<std::string>& args);
ExportOptions ParseExport(const std::vector<std::string>& args);
DrawOptions ParseDraw(const std::vector<std::string>& args);

} // namespace tcoder::cli
