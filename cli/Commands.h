// The tool's commands, one file each (EncodeCommand.cpp, ImportCommand.cpp, …), each one row
// of the table in Cli.cpp: its name, its help, the options it takes and how it runs.
#pragma once

#include "Cli.h"
#include "Options.h"

#include <ostream>
#include <span>
#include <string_view>

namespace tcoder::cli {

// Where a command prints: results on out (UTF-8), messages on err.
struct Io {
    std::ostream& out;
    std::ostream& err;
    const Environment& env;
};

struct Command {
    std::string_view name;
    std::string_view summary;  // one line in the overview
    std::string_view synopsis; // the usage after "tcoder-cli NAME "
    std::string_view about;    // what it does, before its options
    std::span<const OptionSpec> options;
    std::string_view notes; // after its options; may be empty
    // The words as read against options; returns the exit status. Throws UsageError.
    int (*run)(const Words& words, const Io& io);
};

extern const Command EncodeCommand;
extern const Command ImportCommand;
extern const Command ExportCommand;
extern const Command DrawCommand;
extern const Command ExplainCommand;
extern const Command VariantsCommand;
extern const Command CheckCommand;

} // namespace tcoder::cli
