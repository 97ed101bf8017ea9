#include <QCoreApplication>
#include <iostream>

#include "cli/Cli.h"
#include "cli/Console.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tarvik::PrepareConsole();
    std::vector<std::string> args(argv + 1, argv + argc);
    return tarvik::RunCli(args, std::cout, std::cerr);
}
