/*
 * Linux console: nothing to prepare, and the arguments are argv past its first entry, kept as
 * bytes.
 */
#include "cli/Console.h"

#include <unistd.h>

namespace tarvik {

void PrepareConsole() {}

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace tarvik
