#include "app/Startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>

#include "app/Config.h"
#include "app/QtLocale.h"
#include "ui/ArchiveMenu.h"
#include "ui/Dialogs.h"
#include "ui/DownloadPanel.h"
#include "ui/Form1.h"
#include "ui/FrameForwarding.h"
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
            result.imagesIds.push_back(arguments[++i]);
        } else if (arg == QLatin1String("--tab") && i + 1 < arguments.size()) {
            result.screenshotTab = arguments[++i].toInt();
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.help = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            result.unknownOptions.push_back(arg);
        } else {
            target->push_back(arg);
        }
    }
    return result;
}

QString WindowUsage() {
    return QStringLiteral(
        "usage: tarvik-decoder [FILE.kss]... [--satnogs LOG.csv...] [--continuum FIELDSTRENGTH.csv...]\n"
        "\n"
        "Opens the window and reads the files named: KISS captures as \"Open Kiss File\" does, the\n"
        "files after --satnogs as \"Open CSV (Satnogs)\", the files after --continuum as field-strength\n"
        "recordings; --kiss goes back to KISS captures.\n"
        "\n"
        "  --assemble ID     assemble that download once the files are read (repeatable)\n"
        "  --images ID       then cut the pictures out of that download (repeatable)\n"
        "  --tab N           bring tab N (0 to 5) to the front\n"
        "  --screenshot PNG  save a picture of the window there and end\n"
        "  --help, -h        print this and end\n");
}

std::unique_ptr<Form1> StartUp(const ProgramFolders& folders, std::unique_ptr<Dialogs> dialogs) {
    auto form = std::make_unique<Form1>(std::move(dialogs));
    WindowState& state = form->state();
    state.programFolder = folders.program;
    state.workFolder = folders.work;
    state.locale = MakeNumberLocale(QLocale());

    // 1. The folders that downloads and pictures are written to. A start without a word would
    // leave the user to find out at the first download.
    CreateWorkFolders(folders.work);
    if (!IsWritableFolder(folders.work))
        form->statusLine()->setText(
            QStringLiteral("The work folder %1 cannot be written to: downloads and pictures will not be saved")
                .arg(QDir::toNativeSeparators(folders.work)));
    // 2. Captions and units of the channel grid.
    form->ResetChannelCaptions();
    // 3. Snapshots go beside the other files unless conf.ini says else.
    state.imagePath = QDir::toNativeSeparators(folders.work) + QDir::separator();
    // 4. conf.ini
    const QString configPath = ConfigFilePath(folders);
    const std::optional<QString> confText = ReadConfigFile(configPath);
    if (confText) {
        const AppConfig config = LoadConfig(*confText);
        if (config.imagePath) state.imagePath = *config.imagePath;
        if (config.screenshot) form->SetSnapshotButtonVisible(*config.screenshot);
        if (config.kissServer) state.kissServer = *config.kissServer;
        if (config.kissSerial) state.kissSerial = *config.kissSerial;
    }
    // The live sources the user typed are offered again at the next start.
    state.rememberSetting = [configPath](const QString& key, const QString& value) {
        WriteConfigValue(configPath, key, value);
    };
    form->forwarding()->Configure(ConfigFilePath(folders), forward::ReadSubmitConfig(confText.value_or(QString())),
                                  folders.work);
    ArchiveSettings archive = ReadArchiveSettings(confText.value_or(QString()), folders.work);
    archive.confPath = configPath;
    form->archiveMenu()->Configure(archive);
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
    // Each kind as its open command would, and so into "Open recent" like a dialog's choice.
    if (!commandLine.kissFiles.isEmpty())
        form.OpenSelection({OpenCommand::Kiss, Form1::SortedFileQueue(absolute(commandLine.kissFiles))});
    if (form.exitRequested()) return;
    if (!commandLine.satnogsFiles.isEmpty())
        form.OpenSelection({OpenCommand::Satnogs, Form1::SortedFileQueue(absolute(commandLine.satnogsFiles))});
    if (form.exitRequested()) return;
    if (!commandLine.continuumFiles.isEmpty())
        form.OpenSelection({OpenCommand::Continuum, absolute(commandLine.continuumFiles)});
}

void RunCommandLineCommands(Form1& form, const CommandLine& commandLine) {
    if (form.exitRequested()) return;
    for (const QString& id : commandLine.assembleIds) form.downloadPanel()->AssembleDownload(id);
    for (const QString& id : commandLine.imagesIds) {
        form.imagesPanel()->downloadIdBox()->setText(id);
        form.imagesPanel()->ExtractJpegs();
    }
}

}  // namespace tarvik
