#include "Cli.h"
#include "NativeFile.h"

#include <QLocale>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    tcoder::IgnoreFileSizeSignal();
    // A reader that went away makes a write fail, reported as such, instead of ending the
    // program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // A standard descriptor the caller closed stays taken, and unusable for what it is
    // for: otherwise the next file opened would become, say, standard output.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) < 0)
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    tcoder::cli::Environment env;
    env.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    return tcoder::cli::RunCli(args, std::cout, std::cerr, env);
}
