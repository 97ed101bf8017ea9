#pragma once
// Where conf.ini is: the window, tarvik-decode's forwarding and its fetching read the same file.
#include <QString>

namespace tarvik::forward {

// conf.ini of the program folder when it exists, else the one of the user's config folder (which
// may not exist either).
QString ConfFileIn(const QString& programFolder, const QString& userConfigFolder);

}  // namespace tarvik::forward
