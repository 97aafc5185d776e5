#include "Cli.h"
#include "NativeFile.h"

#include <QLocale>

int main(int argc, char** argv) {
    tcoder::IgnoreFileSizeSignal();
    tcoder::PrepareStandardStreams();

    const std::vector<std::string> args = tcoder::CommandLineArguments(argc, argv);
    tcoder::cli::Environment env;
    env.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    env.binaryOutput = tcoder::BinaryStandardOutput;
    // The standard streams as the system's own writes reach them (on Windows a console as
    // characters); messages go out as soon as they are written.
    tcoder::DescriptorOutput out(1);
    tcoder::DescriptorOutput err(2);
    err.setf(std::ios::unitbuf);
    return tcoder::cli::RunCli(args, out, err, env);
}
