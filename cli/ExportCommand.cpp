// export: FILE's states with their codes, as a list or as a machine for other tools.
#include "Commands.h"
#include "Export.h"
#include "NativeFile.h"
#include "ToolFiles.h"

#include <algorithm>
#include <map>

namespace tcoder::cli {

namespace {

// Turns one input into one output text: the command line is checked first, then the states are
// coded, the chosen builder makes the whole text in memory, and a single call writes it. CodeFile
// supplies the run with its names, code length and, for the machine formats, the machine itself;
// CodeTexts turns the codes into the strings that every builder takes. The usage errors thrown in
// Export all come before coding starts, and later failures are returned as exit codes. States left
// without a code stop every format but the plain list.
enum class Format { Codes, Kiss2, Pla, Blif, Verilog };

// --format has one entry per value so that each value carries its own description. The values
// accepted are those in FormatOf, so a new format needs an entry here, one there and a case in
// Export's switch.
constexpr OptionSpec Options[] = {
    {"--format", "", "codes", "one line per state: number, name (a table's: the number), code"},
    {"--format", "", "kiss2", "the machine (KISS2 only) with one .code line per state"},
    {"--format", "", "pla",
     "the excitation logic (KISS2 only) as a PLA of .type fr: inputs x1..\n"
     "then the state bits q1.. (q1 is the code's first character), outputs\n"
     "the flip-flop inputs then y1..; one product per row, a present state\n"
     "\"*\" once per state; codes no state has and \"-\" outputs are don't-cares"},
    {"--format", "", "blif",
     "the machine (KISS2 only) as a BLIF model: one latch per code bit,\n"
     "starting at state 1's code, and its logic as .names tables; where the\n"
     "machine leaves the next state open the latches keep the present state,\n"
     "an output left open is 0; the latches have no clock (yosys: read_blif\n"
     "-sop)"},
    {"--format", "", "verilog",
     "the same machine as a clocked Verilog-2005 module for simulators and\n"
     "FPGA tools: inputs clk, rst (synchronous, active high, to the reset\n"
     "state) and x, outputs y, state register q (x, y and q as x1.., y1..\n"
     "and q1.. but highest bit first: x[NI-1] is x1)"},
    {"--ff", "", "t|d",
     "T flip-flops (default; t = present code xor next code, and the BLIF\n"
     "latch takes q xor t, the module's register q ^ t) or D flip-flops\n"
     "(d = the next code)"},
    CodesOption,
    FillCodesOption,
    BudgetOption,
    NodesOption,
    JobsOption,
    {"--out", "-o", "OUT", "the file to write (-: standard output)"},
};

// The match is exact and case-sensitive: "pla" is found, "PLA" throws.
Format FormatOf(const std::string& name) {
    static const std::map<std::string, Format> known{{"codes", Format::Codes},
                                                     {"kiss2", Format::Kiss2},
                                                     {"pla", Format::Pla},
                                                     {"blif", Format::Blif},
                                                     {"verilog", Format::Verilog}};
    const auto it = known.find(name);
    if (it == known.end())
        throw UsageError{"--format takes codes, kiss2, pla, blif or verilog, not \"" + name + "\""};
    return it->second;
}

int Export(const Words& words, const Io& io) {
    const CodeWords codeWords = CodeWords::Read(words);
    const std::optional<std::string> formatName = words.value("--format");
    // Codes is only a placeholder when --format is absent: the check further down throws before it
    // is used, after a bad --ff or a wrong number of files has been reported.
    const Format format = formatName ? FormatOf(*formatName) : Format::Codes;
    const std::optional<std::string> ffName = words.value("--ff");
    if (ffName && *ffName != "t" && *ffName != "d")
        throw UsageError{"--ff takes t or d, not \"" + *ffName + "\""};
    // An absent --ff compares unequal to "d" and so gives T flip-flops.
    const FlipFlop ff = ffName == "d" ? FlipFlop::D : FlipFlop::T;
    const std::optional<std::string> target = words.value("--out");
    if (words.files().size() != 1)
        throw UsageError{"export takes one FILE"};
    const std::string file = words.files()[0];
    if (!formatName)
        throw UsageError{"export needs --format codes, kiss2, pla, blif or verilog"};
    if (!target)
        throw UsageError{"export needs -o OUT"};
    // Judged by the file's name alone, before it is opened. The switch below dereferences the
    // run's machine for these four formats, so a table must not get past this point.
    if (format != Format::Codes && !IsKiss2Name(file))
        throw UsageError{
            "--format kiss2, pla, blif and verilog need a KISS2 machine (.kiss2, .kiss)"};
    // Asks whether --ff was given, not what it says: even the default, as in --format codes --ff
    // t, is refused.
    if (ffName && format != Format::Pla && format != Format::Blif && format != Format::Verilog)
        throw UsageError{"--ff is for --format pla, blif and verilog"};
    const CodeChoice choice = codeWords.forSet();

    // Must come before coding, so that a target that would destroy the input costs no run.
    if (OverwritesAnInput({file}, {*target}, io.err))
        return ExitFileOrRunFailure;
    // Only the formats that write the machine out keep its every row.
    const std::optional<CodedFile> f =
        CodeFile(file, codeWords.set, choice, io.env, io.err, format != Format::Codes);
    if (!f)
        return ExitFileOrRunFailure;
    const Run& o = f->run;
    const bool complete = CompleteCodes(f->codes).has_value();
    // A machine for other tools needs every state coded; the list shows the gaps.
    if (format != Format::Codes && !complete)
        return ExitUncoded;
    const std::vector<std::string> codes = CodeTexts(f->codes, o.codeLen);
    std::string bytes;
    switch (format) {
    case Format::Codes:
        bytes = CodesListing(o.names, codes);
        break;
    case Format::Kiss2:
        bytes = Kiss2WithCodes(*o.machine, codes);
        break;
    case Format::Pla:
        bytes = ExcitationPla(*o.machine, codes, ff);
        break;
    case Format::Blif: {
        // One word: a blank, a tab or a line break would end it.
        std::string model = ArgumentText(ArgumentPath(o.file).stem());
        // "my fsm.kiss2" gives the model name "my_fsm". The cast matters where char is signed: the
        // bytes of a UTF-8 letter would be negative there, compare below the blank and turn into
        // underscores.
        std::replace_if(
            model.begin(), model.end(),
            [](char ch) { return static_cast<unsigned char>(ch) <= ' ' || ch == '\x7f'; }, '_');
        bytes = MachineBlif(*o.machine, codes, ff, model);
        break;
    }
    case Format::Verilog:
        // The stem goes in as it is, since MachineVerilog makes it an identifier itself.
        bytes = MachineVerilog(*o.machine, codes, ff, ArgumentText(ArgumentPath(o.file).stem()));
        break;
    }
    if (!WriteOutput(*target, bytes, io))
        return ExitFileOrRunFailure;
    // Only the list gets here with gaps: it has been written, and the exit code still reports that
    // states are uncoded.
    return complete ? ExitCoded : ExitUncoded;
}

} // namespace

constexpr Command ExportCommand{
    "export",
    "write the states with their codes for other tools",
    "FILE --format FORMAT [OPTION]... -o OUT",
    "export writes the states of FILE with their codes for other tools.",
    Options,
    "",
    Export,
};

} // namespace tcoder::cli
