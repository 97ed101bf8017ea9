#include <QCoreApplication>
#include <iostream>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tarvik::RunCli(args, std::cout, std::cerr);
}
