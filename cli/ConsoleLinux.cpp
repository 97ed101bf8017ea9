#include "cli/Console.h"

#include <unistd.h>

namespace tarvik {

void PrepareConsole() {}

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace tarvik
