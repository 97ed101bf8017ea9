#pragma once
// The text of tarvik-decode --help: every form and every option, a line each.
namespace tarvik {

extern const char* const kUsage;

}  // namespace tarvik
