#pragma once
// The program's name as the window and its message boxes show it.
#include <QString>

namespace tarvik {

inline constexpr const char* kProgramTitle = "Tarvik Telemetry Decoder";

inline QString ProgramTitle() { return QString::fromLatin1(kProgramTitle); }

}  // namespace tarvik
