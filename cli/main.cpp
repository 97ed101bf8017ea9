/*
 * Prepares Qt and the console, then runs the command line on the standard streams and returns its
 * status.
 */
#include <QCoreApplication>
#include <iostream>

#include "cli/Cli.h"
#include "cli/Console.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tarvik::PrepareConsole();
    return tarvik::RunCli(tarvik::ProgramArguments(argc, argv), std::cout, std::cerr);
}
