// The tool's entry: --help and --version, the command named first, and how bad usage and
// failures end.
#include "Cli.h"

#include "Commands.h"
#include "Messages.h"
#include "Options.h"

#include <new>

#ifndef TCODER_VERSION
#define TCODER_VERSION "unknown"
#endif

namespace tcoder::cli {

namespace {

int RunCommand(const std::vector<std::string>& args, const Io& io) {
    try {
        for (const std::string& a : args) {
            if (a == "--")
                break;
            if (a == "--help" || a == "-h") {
                io.out << UsageText;
                return ExitCoded;
            }
            if (a == "--version") {
                io.out << "tcoder-cli " << TCODER_VERSION << '\n';
                return ExitCoded;
            }
        }
        if (args.empty())
            throw UsageError{"no command given"};
        if (args[0] == "encode")
            return Encode(ParseEncode(args), io);
        if (args[0] == "import")
            return Import(ParseImport(args), io);
        if (args[0] == "export")
            return Export(ParseExport(args), io);
        if (args[0] == "draw")
            return Draw(ParseDraw(args), io);
        throw UsageError{"unknown command " + args[0]};
    } catch (const UsageError& e) {
        io.err << "tcoder-cli: " << e.text << "\nTry 'tcoder-cli --help' for more information.\n";
        return ExitUsage;
    } catch (const std::bad_alloc&) {
        io.err << "tcoder-cli: out of memory\n";
        return ExitFileOrRunFailure;
    } catch (const std::exception& e) {
        io.err << "tcoder-cli: " << e.what() << '\n';
        return ExitFileOrRunFailure;
    }
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Environment& env) {
    const int status = RunCommand(args, {out, err, env});
    // Output that never arrived (a full disk, a closed or broken pipe) is no success.
    if (!out.flush()) {
        err << "tcoder-cli: standard output: " << text::WriteFailed.toStdString() << '\n';
        return ExitFileOrRunFailure;
    }
    return status;
}

} // namespace tcoder::cli
