#pragma once
// tarvik-decode run as a process while this test's Qt event loop serves what it asks for.
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <functional>
#include <string>

#include "tests/TestFiles.h"
#include "tests/WaitFor.h"

namespace tarvik::testing {

struct DecodeRun {
    int status = -1;  // -1: killed, crashed or still running after two minutes
    std::string out, err;
};

// Starts the program with args; started gets the process before it starts (a server callback may
// end it). The run is awaited in the event loop, since the servers answer in this process.
inline DecodeRun RunDecodeProcess(const QStringList& args, const std::function<void(QProcess&)>& started = {}) {
    QProcess process;
    if (started) started(process);
    process.start(TARVIK_DECODE_EXE, args);
    DecodeRun run;
    if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(120))) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = ChildErrorText(process.readAllStandardError().toStdString());
    return run;
}

}  // namespace tarvik::testing
