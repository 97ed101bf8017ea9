#include "app/Display.h"

namespace tarvik {

bool DisplayAvailable() { return true; }

}  // namespace tarvik
