// import: a KISS2 machine written as a .prs table, its state names printed.
#include "Commands.h"
#include "Printing.h"
#include "TableFile.h"
#include "ToolFiles.h"
#include "WholeFile.h"

#include <memory>

namespace tcoder::cli {

// Loads the machine into store and writes the table from there; the returned machine serves only
// for its state names.
int Import(const ImportOptions& opt, const Io& io) {
    if (OverwritesAnInput({opt.file}, {opt.target}, io.err))
        return ExitFileOrRunFailure;
    auto store = std::make_unique<Store>();
    PrefixedSink sink(io.err, opt.file);
    const std::optional<Kiss2Machine> machine = LoadKiss2(opt.file, *store, sink, io.err, false);
    if (!machine)
        return ExitFileOrRunFailure;
    PrefixedSink writeSink(io.err, opt.target);
    if (!WriteTableFile(ArgumentPath(opt.target), store->RowCount, store->StateCount, store->Table,
                        writeSink, StreamTargets::WriteDirectly))
        return ExitFileOrRunFailure;
    // WriteTableFile is passed counts and rows but no names, so this list links state numbers to
    // names: names[0] is state 1. A failed write returns before it.
    PrintStateNames(machine->names, io.out);
    return ExitCoded;
}

} // namespace tcoder::cli
