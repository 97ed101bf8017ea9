#include "app/Startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>

#include "app/Config.h"
#include "app/QtLocale.h"
#include "ui/Dialogs.h"
#include "ui/DownloadPanel.h"
#include "ui/Form1.h"
#include "ui/ImagesPanel.h"

namespace tarvik {

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    QStringList* target = &result.kissFiles;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--satnogs")) {
            target = &result.satnogsFiles;
        } else if (arg == QLatin1String("--continuum")) {
            target = &result.continuumFiles;
        } else if (arg == QLatin1String("--kiss")) {
            target = &result.kissFiles;
        } else if (arg == QLatin1String("--screenshot") && i + 1 < arguments.size()) {
            result.screenshotPath = arguments[++i];
        } else if (arg == QLatin1String("--assemble") && i + 1 < arguments.size()) {
            result.assembleIds.push_back(arguments[++i]);
        } else if (arg == QLatin1String("--images") && i + 1 < arguments.size()) {
            result.imagesId = arguments[++i];
        } else if (arg == QLatin1String("--tab") && i + 1 < arguments.size()) {
            result.screenshotTab = arguments[++i].toInt();
        } else if (arg.startsWith(QLatin1String("--"))) {
            result.unknownOptions.push_back(arg);
        } else {
            target->push_back(arg);
        }
    }
    return result;
}

std::unique_ptr<Form1> StartUp(const ProgramFolders& folders, std::unique_ptr<Dialogs> dialogs) {
    auto form = std::make_unique<Form1>(std::move(dialogs));
    WindowState& state = form->state();
    state.programFolder = folders.program;
    state.workFolder = folders.work;
    state.locale = MakeNumberLocale(QLocale());

    // 1. The folders that downloads and pictures are written to.
    CreateWorkFolders(folders.work);
    // 2. Captions and units of the channel grid.
    form->ResetChannelCaptions();
    // 3. Snapshots go beside the other files unless conf.ini says else.
    state.imagePath = QDir::toNativeSeparators(folders.work) + QDir::separator();
    // 4. conf.ini
    if (const std::optional<QString> text = ReadConfigFile(ConfigFilePath(folders))) {
        const AppConfig config = LoadConfig(*text);
        if (config.imagePath) state.imagePath = *config.imagePath;
        if (config.screenshot) form->SetSnapshotButtonVisible(*config.screenshot);
    }
    // 5. The snapshot canvas is hidden and follows the client area's size by itself.
    return form;
}

void OpenCommandLineFiles(Form1& form, const CommandLine& commandLine) {
    // Full paths, as the file dialog gives them: the StatusLine, the exports and the snapshot
    // name their files after them.
    auto absolute = [](const QStringList& paths) {
        QStringList result;
        for (const QString& p : paths) result.push_back(QDir::toNativeSeparators(QFileInfo(p).absoluteFilePath()));
        return result;
    };
    if (!commandLine.kissFiles.isEmpty()) form.OpenCaptureFiles(CaptureKind::Kiss, absolute(commandLine.kissFiles));
    if (form.exitRequested()) return;
    if (!commandLine.satnogsFiles.isEmpty()) form.OpenCaptureFiles(CaptureKind::Satnogs, absolute(commandLine.satnogsFiles));
    if (form.exitRequested()) return;
    for (const QString& path : absolute(commandLine.continuumFiles)) form.ReadContinuumFile(path);
}

void RunCommandLineCommands(Form1& form, const CommandLine& commandLine) {
    if (form.exitRequested()) return;
    for (const QString& id : commandLine.assembleIds) form.downloadPanel()->AssembleDownload(id);
    if (commandLine.imagesId.isEmpty()) return;
    form.imagesPanel()->downloadIdBox()->setText(commandLine.imagesId);
    form.imagesPanel()->ExtractJpegs();
}

}  // namespace tarvik
