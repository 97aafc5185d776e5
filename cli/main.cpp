#include "Cli.h"
#include "NativeFile.h"

#include <QLocale>

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    tcoder::IgnoreFileSizeSignal();
    // A reader that went away makes a write fail, reported as such, instead of ending the
    // program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    tcoder::ReserveStandardDescriptors();

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    tcoder::cli::Environment env;
    env.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    return tcoder::cli::RunCli(args, std::cout, std::cerr, env);
}
