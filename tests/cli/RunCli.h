#pragma once
// Runs the built tarvik-decode through the shell as a user would, and collects what it printed.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/TestFiles.h"

namespace tarvik::testing {

struct CliRun {
    bool exited = false;  // false: killed by a signal (a crash or a sanitizer abort)
    int status = -1;      // the exit status, -1 when the program did not exit
    std::string out, err;
};

// args go to the shell as they are, so the caller quotes paths. Standard error goes through
// errFile, which is removed again.
inline CliRun RunDecode(const std::string& args, const std::filesystem::path& errFile) {
    const std::string cmd = std::string("'") + TARVIK_DECODE_EXE + "' " + args + " 2>'" + errFile.string() + "'";
    CliRun r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(pipe);
    // The shell reports a child killed by signal s as the exit status 128 + s.
    r.exited = WIFEXITED(st) && WEXITSTATUS(st) < 128;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = ReadBytes(errFile);
    std::filesystem::remove(errFile);
    return r;
}

}  // namespace tarvik::testing
