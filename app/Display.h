#pragma once
// Whether the window has a display to open on. A platform seam, one file per platform: on Linux
// an X11 or Wayland display, or a Qt platform named outright (offscreen); Windows always has one.
namespace tarvik {

bool DisplayAvailable();

}  // namespace tarvik
