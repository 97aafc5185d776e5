// export: FILE's states with their codes, as a list or as a machine for other tools.
#include "Commands.h"
#include "NativeFile.h"
#include "Printing.h"
#include "ToolFiles.h"

#include <algorithm>

namespace tcoder::cli {

namespace {

// Reports the first state without a code; false when every state has one.
bool ReportUncoded(const Outcome& o, const Assignment& codes, std::ostream& err) {
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (!codes[i]) {
            err << o.file << ": state " << StateLabel(i, o.names)
                << " has no code; --fill gives each uncoded state one\n";
            return true;
        }
    return false;
}

} // namespace

int Export(const ExportOptions& opt, const Io& io) {
    if (OverwritesAnInput({opt.file}, {opt.target}, io.err))
        return ExitFileOrRunFailure;
    const std::optional<CodedFile> f = CodeFile(opt.file, opt.set, opt.choice, io.env, io.err);
    if (!f)
        return ExitFileOrRunFailure;
    const Outcome& o = f->run;
    if (opt.format != Format::Codes && ReportUncoded(o, f->codes, io.err))
        return ExitUncoded;
    const std::vector<std::string> codes = CodeTexts(f->codes, o.codeLen);
    std::string bytes;
    switch (opt.format) {
    case Format::Codes:
        bytes = CodesListing(o.names, codes);
        break;
    case Format::Kiss2:
        bytes = Kiss2WithCodes(*o.machine, codes);
        break;
    case Format::Pla:
        bytes = ExcitationPla(*o.machine, codes, opt.ff);
        break;
    case Format::Blif: {
        std::string model = FsPath(o.file).stem().string();
        std::replace_if(
            model.begin(), model.end(), [](char ch) { return ch == ' ' || ch == '\t'; }, '_');
        bytes = MachineBlif(*o.machine, codes, opt.ff, model);
        break;
    }
    }
    if (!WriteOutput(opt.target, bytes, io.err))
        return ExitFileOrRunFailure;
    return CompleteCodes(f->codes) ? ExitCoded : ExitUncoded;
}

} // namespace tcoder::cli
