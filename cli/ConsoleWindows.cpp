/*
 * Windows console: standard output set to binary mode and console output to UTF-8; the arguments
 * come from Qt's list, not argv.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "cli/Console.h"

namespace tarvik {

void PrepareConsole() {
    _setmode(_fileno(stdout), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

bool ErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::vector<std::string> ProgramArguments(int, char**) {
    std::vector<std::string> arguments;
    const QStringList wide = QCoreApplication::arguments();
    // Starting at 1 skips the program name; toStdString converts to UTF-8.
    for (qsizetype i = 1; i < wide.size(); ++i) arguments.push_back(wide[i].toStdString());
    return arguments;
}

}  // namespace tarvik
