#pragma once
// Program start-up: folders, channel captions, snapshot folder, conf.ini, then the files named on
// the command line.
#include <QString>
#include <QStringList>

#include <memory>

#include "app/Folders.h"

namespace tarvik {

class Dialogs;
class Form1;

struct CommandLine {
    QStringList kissFiles;       // plain arguments: read as "Open Kiss File"
    QStringList satnogsFiles;    // after --satnogs: read as "Open CSV (Satnogs)"
    QStringList continuumFiles;  // after --continuum: field-strength files
    QString screenshotPath;      // --screenshot PATH: save a picture of the window and end
    QStringList assembleIds;     // --assemble ID: assemble that download, as a double-click on it
    QStringList imagesIds;       // --images ID: "Process images" on that download (one after the other)
    int screenshotTab = -1;      // --tab N: the tab in front for the picture
    QString kissTcp;             // --kiss-tcp HOST:PORT: connect to this KISS server at start
    QString kissSerial;          // --kiss-serial DEVICE[:SPEED]: connect to this serial TNC at start
    QStringList unknownOptions;  // options this program does not know, and options missing their value
    bool help = false;           // --help or -h
};

// What --help prints: the files and options the window takes.
QString WindowUsage();

// arguments without the program's own name. --kiss returns to plain KISS files.
CommandLine ParseCommandLine(const QStringList& arguments);
// What is wrong with the options' values (a live source that is none, two live sources), one
// message each; empty when nothing is.
QStringList CommandLineProblems(const CommandLine& commandLine);

// Builds the window and runs the start-up steps in order. The window is not shown yet.
std::unique_ptr<Form1> StartUp(const ProgramFolders& folders, std::unique_ptr<Dialogs> dialogs = nullptr);

// The files named on the command line, each kind as one open command.
void OpenCommandLineFiles(Form1& form, const CommandLine& commandLine);
// The download commands named on the command line, after the files were read.
void RunCommandLineCommands(Form1& form, const CommandLine& commandLine);
// Connects to the live source of the command line, or else to the last one used when conf.ini
// says CONNECT_AT_START=YES.
void ConnectAtStart(Form1& form, const CommandLine& commandLine);

}  // namespace tarvik
