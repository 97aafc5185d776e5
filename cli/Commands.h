// The tool's commands, one file each (EncodeCommand.cpp, ImportCommand.cpp, ExportCommand.cpp,
// DrawCommand.cpp). Each takes its options as read from the command line (Options.h) and
// returns the exit status.
#pragma once

#include "Cli.h"
#include "Options.h"

#include <ostream>

namespace tcoder::cli {

// Where a command prints: results on out (UTF-8), messages on err.
struct Io {
    std::ostream& out;
    std::ostream& err;
    const Environment& env;
};

int Encode(const EncodeOptions& options, const Io& io);
int Import(const ImportOptions& options, const Io& io);
int Export(const ExportOptions& options, const Io& io);
int Draw(const DrawOptions& options, const Io& io);

} // namespace tcoder::cli
