/*
 * Drives the window's start. ParseCommandLine sorts the arguments into a CommandLine and
 * CommandLineProblems checks its live-source values. StartUp builds the Form1 and applies folders,
 * locale and conf.ini. Once the window is shown, OpenCommandLineFiles, RunCommandLineCommands and
 * ConnectAtStart act on the command line. State passes through the form's WindowState: StartUp
 * fills startSource, kissServer and kissSerial, and ConnectAtStart reads them later. Each later
 * step returns early once the form has asked to exit.
 */
#include "app/Startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>

#include "settings/ConfKeys.h"
#include "app/Config.h"
#include "app/QtLocale.h"
#include "ui/archive/ArchiveMenu.h"
#include "live/Endpoint.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/panels/DownloadPanel.h"
#include "ui/Form1.h"
#include "ui/forwarding/FrameForwarding.h"
#include "ui/panels/ImagesPanel.h"

namespace tarvik {

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    // Plain arguments go to whichever list the last --kiss, --satnogs or --continuum chose, KISS
    // files by default. For example, "a.kss --satnogs b.csv c.csv --kiss d.kss" puts a and d in
    // kissFiles, and b and c in satnogsFiles.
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
            // The value is taken with ++i, so it is not read again as a file or an option, even
            // when it starts with --.
            result.screenshotPath = arguments[++i];
        } else if (arg == QLatin1String("--assemble") && i + 1 < arguments.size()) {
            result.assembleIds.push_back(arguments[++i]);
        } else if (arg == QLatin1String("--images") && i + 1 < arguments.size()) {
            result.imagesIds.push_back(arguments[++i]);
        } else if (arg == QLatin1String("--kiss-tcp") && i + 1 < arguments.size()) {
            result.kissTcp = arguments[++i];
        } else if (arg == QLatin1String("--kiss-serial") && i + 1 < arguments.size()) {
            result.kissSerial = arguments[++i];
        } else if (arg == QLatin1String("--tab") && i + 1 < arguments.size()) {
            // toInt gives 0 for a non-number, so a bad --tab brings the first tab to the front.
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

QStringList CommandLineProblems(const CommandLine& commandLine) {
    QStringList problems;
    // Each check runs on its own, so a bad --kiss-tcp given together with --kiss-serial yields two
    // messages.
    if (!commandLine.kissTcp.isEmpty() && !ParseTcpEndpoint(commandLine.kissTcp.toStdString()))
        problems.push_back(QStringLiteral("--kiss-tcp %1: not HOST:PORT").arg(commandLine.kissTcp));
    if (!commandLine.kissSerial.isEmpty() && !ParseSerialEndpoint(commandLine.kissSerial.toStdString()))
        problems.push_back(QStringLiteral("--kiss-serial %1: not DEVICE or DEVICE:SPEED").arg(commandLine.kissSerial));
    if (!commandLine.kissTcp.isEmpty() && !commandLine.kissSerial.isEmpty())
        problems.push_back(QStringLiteral("--kiss-tcp and --kiss-serial: one live source at a time"));
    return problems;
}

QString WindowUsage() {
    return QStringLiteral(
        "usage: tarvik-decoder [FILE.kss]... [--satnogs LOG.csv...] [--continuum FIELDSTRENGTH.csv...]\n"
        "                      [--kiss-tcp HOST:PORT | --kiss-serial DEVICE[:SPEED]]\n"
        "\n"
        "Opens the window and reads the files named: KISS captures as \"Open Kiss File\" does, the\n"
        "files after --satnogs as \"Open CSV (Satnogs)\", the files after --continuum as field-strength\n"
        "recordings; --kiss goes back to KISS captures.\n"
        "\n"
        "  --kiss-tcp HOST:PORT          connect to this KISS server at start\n"
        "  --kiss-serial DEVICE[:SPEED]  connect to this serial TNC at start (speed 9600 when left out)\n"
        "  --assemble ID     assemble that download once the files are read (repeatable)\n"
        "  --images ID       then cut the pictures out of that download (repeatable)\n"
        "  --tab N           bring tab N (0 to 5) to the front\n"
        "  --screenshot PNG  save a picture of the window there and end\n"
        "  --help, -h        print this and end\n");
}

namespace {
// The source CONNECT_AT_START connects to: the one used last, else whichever conf.ini names.
QString StartSource(const AppConfig& config) {
    const QString server = QString(conf::kKissServer), serial = QString(conf::kKissSerial);
    // Any LAST_SOURCE other than the two key names falls back to the first source conf.ini
    // defines, server before serial. When neither is defined the empty name makes ConnectAtStart
    // do nothing.
    if (config.lastSource == server || config.lastSource == serial) return *config.lastSource;
    if (config.kissServer) return server;
    return config.kissSerial ? serial : QString();
}
}  // namespace

std::unique_ptr<Form1> StartUp(const ProgramFolders& folders, std::unique_ptr<Dialogs> dialogs) {
    auto form = std::make_unique<Form1>(std::move(dialogs));
    WindowState& state = form->state();
    state.programFolder = folders.program;
    state.workFolder = folders.work;
    state.locale = MakeNumberLocale(QLocale());

    // 1. The folders that downloads and pictures are written to. A start without a word would
    // leave the user to find out at the first download.
    CreateWorkFolders(folders.work);
    // Checked after CreateWorkFolders, so a work folder that could not be created is reported as
    // well.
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
    // A missing file leaves every default in place, and the forwarding and archive settings below
    // then read an empty text.
    const std::optional<QString> confText = ReadConfigFile(configPath);
    if (confText) {
        const AppConfig config = LoadConfig(*confText);
        if (config.imagePath) state.imagePath = *config.imagePath;
        if (config.screenshot) form->SetSnapshotButtonVisible(*config.screenshot);
        if (config.kissServer) state.kissServer = *config.kissServer;
        if (config.kissSerial) state.kissSerial = *config.kissSerial;
        // startSource is set only for CONNECT_AT_START=YES; ConnectAtStart reads it after the
        // window is shown.
        if (config.connectAtStart) state.startSource = StartSource(config);
    }
    // The live sources the user typed and the forwarding settings are kept for the next start.
    state.writeConfig = [configPath](const ConfigValues& values) { return WriteConfigValues(configPath, values); };
    form->forwarding()->Configure(forward::ReadSubmitConfig(confText.value_or(QString())), folders.work,
                                  state.writeConfig);
    ArchiveSettings archive = ReadArchiveSettings(confText.value_or(QString()), folders.work);
    archive.writeConfig = state.writeConfig;
    form->archiveMenu()->Configure(archive);
    // 5. The snapshot canvas is hidden and follows the client area's size by itself.
    return form;
}

void OpenCommandLineFiles(Form1& form, const CommandLine& commandLine) {
    // Full paths, as the file dialog gives them: the StatusLine, the exports and the snapshot
    // name their files after them.
    auto absolute = [](const QStringList& paths) {
        QStringList result;
        // Relative names are resolved against the current folder of the process.
        for (const QString& p : paths) result.push_back(QDir::toNativeSeparators(QFileInfo(p).absoluteFilePath()));
        return result;
    };
    // Each kind as its open command would, and so into "Open recent" like a dialog's choice.
    if (!commandLine.kissFiles.isEmpty())
        form.OpenSelection({OpenCommand::Kiss, Form1::SortedFileQueue(absolute(commandLine.kissFiles))});
    // Reading can make the window ask to end, and then no further kind is opened.
    if (form.exitRequested()) return;
    if (!commandLine.satnogsFiles.isEmpty())
        form.OpenSelection({OpenCommand::Satnogs, Form1::SortedFileQueue(absolute(commandLine.satnogsFiles))});
    if (form.exitRequested()) return;
    if (!commandLine.continuumFiles.isEmpty())
        form.OpenSelection({OpenCommand::Continuum, absolute(commandLine.continuumFiles)});
}

void ConnectAtStart(Form1& form, const CommandLine& commandLine) {
    if (form.exitRequested()) return;
    const WindowState& state = form.state();
    std::optional<KissEndpoint> endpoint;
    QString named;
    // The command line wins over conf.ini, and --kiss-tcp wins over --kiss-serial. main has
    // already refused both together through CommandLineProblems.
    if (!commandLine.kissTcp.isEmpty()) {
        endpoint = ParseTcpEndpoint(commandLine.kissTcp.toStdString());
    } else if (!commandLine.kissSerial.isEmpty()) {
        endpoint = ParseSerialEndpoint(commandLine.kissSerial.toStdString());
    } else if (state.startSource == conf::kKissServer) {
        named = state.kissServer;
        endpoint = ParseTcpEndpoint(named.toStdString());
    } else if (state.startSource == conf::kKissSerial) {
        named = state.kissSerial;
        endpoint = ParseSerialEndpoint(named.toStdString());
    } else {
        // With no source named anywhere, nothing connects and nothing is reported.
        return;
    }
    if (endpoint) {
        form.ConnectLive(*endpoint);
        return;
    }
    // Only a conf.ini source reaches this line, because command-line values were checked before
    // the window started.
    form.statusLine()->setText(QStringLiteral("CONNECT_AT_START: %1=%2 in conf.ini is no live source")
                                   .arg(state.startSource, named));
}

void RunCommandLineCommands(Form1& form, const CommandLine& commandLine) {
    if (form.exitRequested()) return;
    // Every download is assembled before any pictures are cut, whatever the order of the options.
    for (const QString& id : commandLine.assembleIds) form.downloadPanel()->AssembleDownload(id);
    for (const QString& id : commandLine.imagesIds) {
        // The id is put into the panel's box, as a user would type it, and then the extraction
        // runs.
        form.imagesPanel()->downloadIdBox()->setText(id);
        form.imagesPanel()->ExtractJpegs();
    }
}

}  // namespace tarvik
