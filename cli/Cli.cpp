// The tool's entry: the table of commands, the overview and the help of each, and how bad usage
// and failures end.
#include "Cli.h"

#include "Commands.h"
#include "MessageSink.h"
#include "Options.h"

#include <algorithm>
#include <new>

#ifndef TCODER_VERSION
// Used only when the build does not define the version, so that --version still prints something.
#define TCODER_VERSION "unknown"
#endif

namespace tcoder::cli {

namespace {

// A new command is one file and one row here.
const Command* const Table[] = {&EncodeCommand,  &ImportCommand,   &ExportCommand, &DrawCommand,
                                &ExplainCommand, &VariantsCommand, &CheckCommand};

const char* const Program = "tcoder-cli";

// These rows only feed the help texts. RunCommand compares the words itself, so a new global
// option needs a branch there too.
constexpr OptionSpec GlobalOptions[] = {
    {"--help", "-h", "", "this overview; tcoder-cli COMMAND --help gives that command's help"},
    {"--help-all", "", "", "the help of every command, as the manual page shows it"},
    {"--version", "", "", "the version"},
};

// Kept apart from the commands' own tables: PrintCommandHelp adds it after their options, and
// RunCommand prints that help when ReadWords returns no words.
constexpr OptionSpec CommandHelpOption{"--help", "-h", "", "this help"};

const char* const About =
    "Codes the states of finite automata for T flip-flops as the windowed program tcoder does,\n"
    "compares the codes with the best possible ones, and writes them out for logic synthesis.\n";

// help2man reads the sections ending in a colon, and the indented options under them.
const char* const FilesAndExitStatus =
    R"(Files:
  A FILE of - is standard input: a table for encode, a machine for import; an output of -
  is standard output. Other files are read only when they are regular files. An output
  replaces a regular file atomically, keeping its permissions, ACL and attributes; a FIFO,
  a device (a pipe, a terminal) or a name of the tool's own descriptor (/dev/stdout,
  /dev/fd/N) is written into. An output that is one of the inputs is refused before
  anything is written. Every option that takes a value also takes the form --option=value.

Exit status:
  0 every FILE coded; 3 some state stayed uncoded; 2 a file could not be read or written,
  standard output failed, or a run failed; 64 bad usage. check: 0 every result right, 1 some
  result differs from the program's, 2 a file could not be read.
)";

// Both leads are seven characters wide, so the program names line up under each other; only the
// first row says Usage.
void PrintSynopses(std::ostream& out) {
    const char* lead = "Usage: ";
    for (const Command* c : Table) {
        out << lead << Program << ' ' << c->name << ' ' << c->synopsis << '\n';
        lead = "  or:  ";
    }
    out << lead << Program << " --help | --help-all | --version\n";
}

void PrintAbout(const Command& c, std::ostream& out) {
    out << c.about << '\n';
}

// A command with empty notes, such as check, gets no stray blank line at the end of its help.
void PrintNotes(const Command& c, std::ostream& out) {
    if (!c.notes.empty())
        out << '\n' << c.notes << '\n';
}

void PrintOverview(std::ostream& out) {
    PrintSynopses(out);
    out << About << "\nCommands:\n";
    // The widest name has to be known before the first row is printed. With a widest name of 8
    // letters, "check" is followed by 8 + 2 - 5 = 5 spaces, and the widest itself by two.
    std::size_t width = 0;
    for (const Command* c : Table)
        width = std::max(width, c->name.size());
    for (const Command* c : Table)
        out << "  " << c->name << std::string(width + 2 - c->name.size(), ' ') << c->summary
            << '\n';
    out << "\nOptions:\n";
    PrintOptions(GlobalOptions, out);
    out << '\n' << FilesAndExitStatus;
}

// Every command's help in one text, for the manual page.
void PrintEveryHelp(std::ostream& out) {
    PrintSynopses(out);
    out << About;
    for (const Command* c : Table) {
        out << '\n';
        PrintAbout(*c, out);
        // The heading carries the command's name because the options of all commands stand in one
        // text here, unlike in PrintCommandHelp.
        out << "\nOptions of " << c->name << ":\n";
        PrintOptions(c->options, out);
        PrintNotes(*c, out);
    }
    out << "\nGlobal options:\n";
    PrintOptions(GlobalOptions, out);
    out << '\n' << FilesAndExitStatus;
}

void PrintCommandHelp(const Command& c, std::ostream& out) {
    out << "Usage: " << Program << ' ' << c.name << ' ' << c.synopsis << '\n';
    PrintAbout(c, out);
    out << "\nOptions:\n";
    PrintOptions(c.options, out);
    // A span of length one over the single option, so that it goes through the same printing as a
    // whole table.
    PrintOptions({&CommandHelpOption, 1}, out);
    PrintNotes(c, out);
}

// The name must match exactly, without abbreviations. Null means that there is no such command,
// and callers have to test for it.
const Command* Find(const std::string& name) {
    const auto it = std::find_if(std::begin(Table), std::end(Table),
                                 [&name](const Command* c) { return c->name == name; });
    return it == std::end(Table) ? nullptr : *it;
}

// Bad usage, with where to read more: the command's own help once it is known.
int UsageFailure(const UsageError& e, const Command* command, std::ostream& err) {
    // Without a command the hint reads "Try 'tcoder-cli --help'"; once check is known it reads
    // "Try 'tcoder-cli check --help'".
    err << Program << ": " << e.text << "\nTry '" << Program << ' ';
    if (command)
        err << command->name << ' ';
    err << "--help' for more information.\n";
    return ExitUsage;
}

int RunCommand(const std::vector<std::string>& args, const Io& io) {
    // Declared outside the try block so that the handler can see how far parsing got: it is still
    // null for errors raised before a command is found.
    const Command* command = nullptr;
    try {
        if (args.empty())
            throw UsageError{"no command given"};
        const std::string& first = args[0];
        if (first == "--help" || first == "-h") {
            // tcoder-cli --help COMMAND, as git takes it, is that command's help.
            const Command* about = args.size() > 1 ? Find(args[1]) : nullptr;
            // An unknown name after --help is not an error; it gets the overview, as a missing one
            // does.
            if (about)
                PrintCommandHelp(*about, io.out);
            else
                PrintOverview(io.out);
            return ExitCoded;
        }
        if (first == "--help-all") {
            PrintEveryHelp(io.out);
            return ExitCoded;
        }
        if (first == "--version") {
            io.out << Program << ' ' << TCODER_VERSION << '\n';
            return ExitCoded;
        }
        // Global options are recognised only as the first word. From here on the remaining words
        // belong to the command and are read against its own options.
        command = Find(first);
        if (!command)
            throw UsageError{(first.starts_with('-') ? "unknown option " : "unknown command ") +
                             first};
        const std::optional<Words> words = ReadWords(std::span(args).subspan(1), command->options);
        if (!words) {
            PrintCommandHelp(*command, io.out);
            return ExitCoded;
        }
        // The command runs inside the try block, so a UsageError it throws itself, as Check does
        // for a wrong mixture of arguments, is reported with that command's help hint.
        return command->run(*words, io);
    } catch (const UsageError& e) {
        return UsageFailure(e, command, io.err);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must stay ahead of the general
        // one, which would otherwise take it.
        io.err << Program << ": out of memory\n";
        return ExitFileOrRunFailure;
    } catch (const std::exception& e) {
        io.err << Program << ": " << e.what() << '\n';
        return ExitFileOrRunFailure;
    }
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Environment& env) {
    // Every path through RunCommand comes back here as a status, help and failures included, so
    // the flush below covers all of them.
    const int status = RunCommand(args, {out, err, env});
    // Output that never arrived (a full disk, a closed or broken pipe) is no success.
    if (!out.flush()) {
        err << Program
            << ": standard output: " << FailureText(FileFailure::CannotWrite).toStdString() << '\n';
        // Replaces whatever status the command gave, even 0 or check's 1. Stream errors persist,
        // so a write that failed earlier is noticed here as well.
        return ExitFileOrRunFailure;
    }
    return status;
}

} // namespace tcoder::cli
