#pragma once
// The folder that holds the running executable, as a name Qt's file classes can open. A platform
// seam, one file per platform: on Linux a folder whose name is not UTF-8 cannot pass through a
// QString (Qt then gives no folder at all), so such a folder is named through a handle to it that
// stays open while the program runs (/proc/self/fd/N); on Windows names are UTF-16 already.
#include <QString>

namespace tarvik {

QString ProgramFolder();

}  // namespace tarvik
