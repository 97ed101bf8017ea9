#pragma once
// The console as tarvik-decode needs it, one file per platform: on Windows standard output in
// binary mode (so that "--csv -" gives the file's bytes, CR LF as written) and UTF-8 text in
// the console window; nothing to do on Linux.
#include <string>
#include <vector>

namespace tarvik {

void PrepareConsole();
// The arguments after the program's name as the program's text: on Linux argv's bytes as they
// are (a file name need not be UTF-8); on Windows the command line's wide text as UTF-8, since
// argv holds only what the ANSI code page can spell.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// True when standard error is a terminal (a progress line may be rewritten in place there).
bool ErrorIsTerminal();

}  // namespace tarvik
