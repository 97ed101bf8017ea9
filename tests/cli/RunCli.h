#pragma once
// Runs the built tarvik-decode as a user would from a shell, and collects what it printed. The
// arguments come as one text, read as a shell reads it ('single' and "double" quotes; <, > and
// >> with the next word as a file) and handed to QProcess, so that the same tests build and run
// for Linux and Windows. What only a POSIX shell can do (more file descriptors, file names that
// are not UTF-8) goes through RunDecodeInShell, on Linux only.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/TestFiles.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace tarvik::testing {

struct CliRun {
    bool exited = false;  // false: killed by a signal (a crash or a sanitizer abort)
    int status = -1;      // the exit status, -1 when the program did not exit
    std::string out, err;
};

// A command line's words, and the files its standard streams are redirected to.
struct CommandLine {
    QStringList words;
    QString input, output;  // empty: not redirected
    bool appendOutput = false;
};

inline CommandLine ReadCommandLine(const std::string& text) {
    CommandLine line;
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = text.find(c, i + 1);
            word += text.substr(i + 1, end - i - 1);
            i = end == std::string::npos ? text.size() : end;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool redirect = w == "<" || w == ">" || w == ">>";
        const std::string file = redirect && i + 1 < words.size() ? words[++i] : std::string();
        if (w == "<") line.input = QString::fromStdString(file);
        else if (w == ">" || w == ">>") line.output = QString::fromStdString(file), line.appendOutput = w == ">>";
        else line.words << QString::fromStdString(w);
    }
    return line;
}

// Standard input is empty unless redirected; standard error is collected whole. errFile is kept
// for the shell's form of the same call and is not used.
inline CliRun RunDecode(const std::string& args, const std::filesystem::path& errFile = {}) {
    (void)errFile;
    const CommandLine line = ReadCommandLine(args);
    QProcess process;
    if (!line.input.isEmpty()) process.setStandardInputFile(line.input);
    if (!line.output.isEmpty())
        process.setStandardOutputFile(line.output, line.appendOutput ? QIODevice::Append : QIODevice::Truncate);
    process.start(QString::fromLocal8Bit(TARVIK_DECODE_EXE), line.words);
    CliRun r;
    if (!process.waitForStarted()) return r;
    if (line.input.isEmpty()) process.closeWriteChannel();
    process.waitForFinished(-1);
    r.exited = process.exitStatus() == QProcess::NormalExit;
    r.status = r.exited ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = ChildErrorText(process.readAllStandardError().toStdString());
    return r;
}

#ifndef _WIN32
// args go to the shell as they are, so the caller quotes paths. Standard error goes through
// errFile, which is removed again.
inline CliRun RunDecodeInShell(const std::string& args, const std::filesystem::path& errFile) {
    const std::string cmd = std::string("'") + TARVIK_DECODE_EXE + "' " + args + " 2>'" + errFile.string() + "'";
    CliRun r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int st = ::pclose(pipe);
    // The shell reports a child killed by signal s as the exit status 128 + s.
    r.exited = WIFEXITED(st) && WEXITSTATUS(st) < 128;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = ReadBytes(errFile);
    std::filesystem::remove(errFile);
    return r;
}
#endif

}  // namespace tarvik::testing
