#pragma once
// Whether the window has a display to open on. A platform seam, one file per platform: on Linux
// an X11 or Wayland display that answers, or a Qt platform named outright (offscreen); Windows
// always has one.
#include <string>

namespace tarvik {

// Empty when there is a display; else why there is none, in words for the user.
std::string DisplayProblem();

}  // namespace tarvik
