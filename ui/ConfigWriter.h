#pragma once
// How the window keeps settings for the next start: one call rewrites conf.ini with the keys
// given. The program's start-up supplies the writer; the window and its dialogs only call it.
#include <QString>

#include <functional>

#include "settings/ConfText.h"

namespace tarvik {

// Sets every key of the list in conf.ini; returns why that failed, or an empty text.
using ConfigWriter = std::function<QString(const ConfigValues& values)>;

}  // namespace tarvik
