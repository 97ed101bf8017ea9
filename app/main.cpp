// tarvik-decoder: the window program.
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

#include "app/Startup.h"
#include "ui/Form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("tarvik-decoder"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));

    const tarvik::CommandLine commandLine = tarvik::ParseCommandLine(QApplication::arguments().mid(1));
    for (const QString& option : commandLine.unknownOptions)
        std::fprintf(stderr, "tarvik-decoder: unknown option %s ignored\n", qPrintable(option));

    std::unique_ptr<tarvik::Form1> form = tarvik::StartUp(tarvik::DefaultFolders());
    form->show();

    // The files of the command line are read once the window is up and the event loop runs.
    QTimer::singleShot(0, form.get(), [&] {
        tarvik::OpenCommandLineFiles(*form, commandLine);
        tarvik::RunCommandLineCommands(*form, commandLine);
        if (commandLine.screenshotPath.isEmpty()) return;
        if (commandLine.screenshotTab >= 0) form->tabs()->setCurrentIndex(commandLine.screenshotTab);
        QApplication::processEvents();
        const bool saved = form->grab().save(commandLine.screenshotPath);
        if (!saved) std::fprintf(stderr, "tarvik-decoder: cannot write %s\n", qPrintable(commandLine.screenshotPath));
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
