#pragma once
// The archive's tables, their versions and the checks made before a file is opened; for the
// archive's own source files only.
#include <string>

#include "archive/Connection.h"

namespace tarvik {

// Looks at an existing file without changing it: the SQLite header (a file cut short is damaged),
// the program's mark, the version, and a first read. Empty when it can be opened. writable: an
// older version will be brought up to date, which needs writing.
std::string CheckExistingArchive(const std::string& path, bool writable);

// Creates the tables in a new file, or brings an older version up to date (once, in one
// transaction); false after a failure (recorded).
bool SetUpSchema(ArchiveConnection& c, bool created, bool writable);

// "<message>; ..." telling the user that the file is damaged and how to save what is readable.
std::string DamagedArchiveText(const std::string& path, const std::string& message);

// Takes away the -wal and -shm files a reader made beside path, unless another program uses them.
void RemoveWalFilesMadeByReading(const std::string& path);

// A URI that opens path without locks or a -wal file, for a file nothing can be writing to.
std::string ImmutableUri(const std::string& path);

}  // namespace tarvik
