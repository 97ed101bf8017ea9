/*
 * On Windows the executable's folder comes straight from Qt.
 */
#include "app/ProgramFolder.h"

#include <QCoreApplication>

namespace tarvik {

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

}  // namespace tarvik
