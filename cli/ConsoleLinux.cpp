#include "cli/Console.h"

namespace tarvik {

void PrepareConsole() {}

}  // namespace tarvik
