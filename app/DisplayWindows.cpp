/*
 * Windows counts as always having a display, so nothing is checked.
 */
#include "app/Display.h"

namespace tarvik {

std::string DisplayProblem() { return {}; }

}  // namespace tarvik
