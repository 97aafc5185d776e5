#include "Cli.h"

#include <QLocale>

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    tcoder::cli::Environment env;
    env.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    return tcoder::cli::RunCli(args, std::cout, std::cerr, env);
}
