// export: FILE's states with their codes, as a list or as a machine for other tools.
#include "Commands.h"
#include "NativeFile.h"
#include "ToolFiles.h"

#include <algorithm>

namespace tcoder::cli {

int Export(const ExportOptions& opt, const Io& io) {
    if (OverwritesAnInput({opt.file}, {opt.target}, io.err))
        return ExitFileOrRunFailure;
    // Only the formats that write the machine out keep its every row.
    const std::optional<CodedFile> f =
        CodeFile(opt.file, opt.set, opt.choice, io.env, io.err, opt.format != Format::Codes);
    if (!f)
        return ExitFileOrRunFailure;
    const Outcome& o = f->run;
    const bool complete = CompleteCodes(f->codes).has_value();
    // A machine for other tools needs every state coded; the list shows the gaps.
    if (opt.format != Format::Codes && !complete)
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
        std::string model = ArgumentText(ArgumentPath(o.file).stem());
        std::replace_if(
            model.begin(), model.end(), [](char ch) { return ch == ' ' || ch == '\t'; }, '_');
        bytes = MachineBlif(*o.machine, codes, opt.ff, model);
        break;
    }
    }
    if (!WriteOutput(opt.target, bytes, io.err))
        return ExitFileOrRunFailure;
    return complete ? ExitCoded : ExitUncoded;
}

} // namespace tcoder::cli
