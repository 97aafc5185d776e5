// encode: each FILE coded as the windowed program codes it, its result printed and written.
#include "Commands.h"
#include "NativeFile.h"
#include "Printing.h"
#include "ToolFiles.h"

#include <filesystem>
#include <sstream>

namespace tcoder::cli {

int Encode(const EncodeOptions& opt, const Io& io) {
    if (OverwritesAnInput(opt.files, opt.targets, io.err))
        return ExitFileOrRunFailure;
    if (opt.outDir) {
        std::error_code ignored; // a folder that cannot be made fails each write
        std::filesystem::create_directories(ArgumentPath(*opt.outDir), ignored);
    }

    int worst = ExitCoded;
    for (std::size_t k = 0; k < opt.files.size(); ++k) {
        Outcome o = EncodeOne(opt.files[k], io.env, io.err);
        // The encoding-error window's notice, line by line as the window shows it.
        if (o.status == Status::Uncoded && o.message) {
            std::istringstream lines(*o.message);
            for (std::string line; std::getline(lines, line);)
                io.err << o.file << ": " << line << '\n';
        }
        if (o.ran && opt.compare)
            o.comparison = ChooseCodes(o, opt.choice);
        if (o.ran && !opt.targets.empty()) {
            PrefixedSink sink(io.err, opt.targets[k]);
            if (!WriteResult(opt.targets[k], o.qualityText, o.codes, sink)) {
                o.status = Status::FileError;
                o.message = sink.first();
            }
        }
        if (opt.json)
            PrintJson(o, opt.compare, io.out);
        else
            PrintText(o, opt.files.size() > 1, io.out);
        if (!io.out.flush())
            break; // RunCli reports it
        if (o.status == Status::FileError || o.status == Status::RunFailure)
            worst = ExitFileOrRunFailure;
        else if (o.status == Status::Uncoded && worst == ExitCoded)
            worst = ExitUncoded;
    }
    return worst;
}

} // namespace tcoder::cli
