// tarvik-decoder: the window program.
#include <QApplication>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "app/Display.h"
#include "app/Startup.h"
#include "app/TerminationSignals.h"
#include "ui/Form1.h"
#include "ui/ProgressFeed.h"

namespace {

// Help and usage errors are answered before the window system is asked for: they need no display.
// Returns the exit status, or -1 to go on.
int AnswerWithoutWindow(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
    const tarvik::CommandLine commandLine = tarvik::ParseCommandLine(arguments);
    if (!commandLine.unknownOptions.isEmpty()) {
        for (const QString& option : commandLine.unknownOptions)
            std::fprintf(stderr, "tarvik-decoder: unknown option or missing value: %s\n", qPrintable(option));
        std::fprintf(stderr, "%s", qPrintable(tarvik::WindowUsage()));
        return 2;
    }
    if (commandLine.help) {
        std::fprintf(stdout, "%s", qPrintable(tarvik::WindowUsage()));
        return 0;
    }
    if (const QStringList problems = tarvik::CommandLineProblems(commandLine); !problems.isEmpty()) {
        for (const QString& problem : problems) std::fprintf(stderr, "tarvik-decoder: %s\n", qPrintable(problem));
        return 2;
    }
    // Without a display Qt would abort; say what to do instead.
    if (const std::string problem = tarvik::DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr, "tarvik-decoder: %s;\ntarvik-decode decodes the same files without a window (tarvik-decode --help)\n",
                     problem.c_str());
        return 1;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerWithoutWindow(argc, argv); status >= 0) return status;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("tarvik-decoder"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));

    const QStringList arguments = tarvik::ArgumentsAsPaths(argc, argv);
    const tarvik::CommandLine commandLine = tarvik::ParseCommandLine(arguments);

    std::unique_ptr<tarvik::Form1> form = tarvik::StartUp(tarvik::DefaultFolders());
    // A logout or shutdown ends the window as "Exit" does: the forwarding queue saved, its lock
    // removed, the capture closed.
    tarvik::OnTerminationSignals(form.get(), [&form] { form->Exit(); });
    form->show();

    // The files of the command line are read once the window is up and the event loop runs.
    QTimer::singleShot(0, form.get(), [&] {
        tarvik::OpenCommandLineFiles(*form, commandLine);
        tarvik::RunCommandLineCommands(*form, commandLine);
        if (commandLine.screenshotTab >= 0) form->tabs()->setCurrentIndex(commandLine.screenshotTab);
        if (commandLine.screenshotPath.isEmpty()) {
            tarvik::ConnectAtStart(*form, commandLine);
            return;
        }
        QApplication::processEvents();
        const bool saved = form->grab().save(commandLine.screenshotPath);
        if (!saved) std::fprintf(stderr, "tarvik-decoder: cannot write %s\n", qPrintable(commandLine.screenshotPath));
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
