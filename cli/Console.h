#pragma once
// The console as tarvik-decode needs it, one file per platform: on Windows standard output in
// binary mode (so that "--csv -" gives the file's bytes, CR LF as written) and UTF-8 text in
// the console window; nothing to do on Linux.
namespace tarvik {

void PrepareConsole();
// True when standard error is a terminal (a progress line may be rewritten in place there).
bool ErrorIsTerminal();

}  // namespace tarvik
