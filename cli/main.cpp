#include "Cli.h"
#include "NativeFile.h"

#include <QLocale>

#include <iostream>

int main(int argc, char** argv) {
    tcoder::IgnoreFileSizeSignal();
    tcoder::PrepareStandardStreams();

    const std::vector<std::string> args = tcoder::CommandLineArguments(argc, argv);
    tcoder::cli::Environment env;
    env.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    env.binaryOutput = tcoder::BinaryStandardOutput;
    return tcoder::cli::RunCli(args, std::cout, std::cerr, env);
}
