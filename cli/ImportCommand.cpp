// import: a KISS2 machine written as a .prs table, its state names printed.
#include "Commands.h"
#include "Printing.h"
#include "TableFile.h"
#include "ToolFiles.h"
#include "WholeFile.h"

#include <memory>

namespace tcoder::cli {

namespace {

// Reads one KISS2 machine into a Store and writes the store's table as .prs, to standard output or
// to a file. The transitions travel through the Store, the state names through the returned
// machine.
constexpr OptionSpec Options[] = {
    {"--out", "-o", "PATH", "the table file to write (-: standard output, without the names)"},
};

int Import(const Words& words, const Io& io) {
    if (words.files().size() != 1)
        throw UsageError{"import takes one KISS2 file"};
    const std::string file = words.files()[0];
    const std::optional<std::string> target = words.value("--out");
    if (!target)
        throw UsageError{"import needs -o TABLE.prs"};

    // Checked before loading, while the input is still untouched.
    if (OverwritesAnInput({file}, {*target}, io.err))
        return ExitFileOrRunFailure;
    auto store = std::make_unique<Store>();
    PrefixedSink sink(io.err, file);
    const std::optional<Kiss2Machine> machine = LoadKiss2(file, *store, sink, io.err, false);
    if (!machine)
        return ExitFileOrRunFailure;
    if (*target == StandardOutput) {
        // Standard output carries the table alone.
        const QByteArray bytes = TableFileBytes(store->RowCount, store->StateCount, store->Table);
        // toStdString copies by length, so zero bytes in the table would survive.
        return WriteOutput(*target, bytes.toStdString(), io) ? ExitCoded : ExitFileOrRunFailure;
    }
    // A second sink, so that messages about writing carry the target's name instead of the
    // input's.
    PrefixedSink writeSink(io.err, *target);
    if (!WriteTableFile(ArgumentPath(*target), store->RowCount, store->StateCount, store->Table,
                        writeSink, StreamTargets::WriteDirectly))
        return ExitFileOrRunFailure;
    // Reached only once the table is written, so a failed write prints no names. The names stand
    // in number order: names[0] belongs to state 1.
    PrintStateNames(machine->names, io.out);
    return ExitCoded;
}

} // namespace

constexpr Command ImportCommand{
    "import",
    "write a KISS2 machine as a .prs transition table",
    "MACHINE.kiss2 -o TABLE.prs",
    "import writes a KISS2 machine as a .prs transition table and prints each state's number and\n"
    "name.",
    Options,
    "",
    Import,
};

} // namespace tcoder::cli
