#pragma once
// The main window: assembles the panels of the six tabs, the channel chart frame and the bottom
// row, owns the menus and runs the open commands.
//
// Control names: every control carries the name of the window's design as its objectName
// (SSTab1, Frame1, MSChart1, Check1, Command1, Text2, Text4, HScroll1, ProgressBar1, ...; the
// menu items MnuFile, MenuFileOpen, MnuOpenServerlog, MnuContFile, MenuFileExit, MnuSettings,
// WriteCSVFile, WriteTLMFile, MnuInfo). Elements of control arrays are named "<array>_<index>"
// and carry their index in the dynamic property "index" (Option1_0 .. Option1_39, Text1_*,
// Label1_*, Image1_0 .. Image1_7).
//
// Where the commands live:
//   Form1Commands.cpp   OpenContinuumFile (MnuContFile), WriteCsvFile (WriteCSVFile),
//                       WriteTlmFile (WriteTLMFile), TakeSnapshot (Command1 "S")
//   DownloadPanel.cpp   AssembleDownload (List5 double-click), AssembleAllDownloads (Command2,
//                       MnuAssembleAll)
//   ImagesPanel.cpp     ExtractJpegs (Command3), ShowImagePage (HScroll3)
//   FieldStrengthPanel.cpp  DrawFieldStrengthChart (Check2, Check3, HScroll2)
//   ArchiveMenu.cpp     the Archive menu, the archive's insertions; Form1Archive.cpp loads a span
//   LiveController.cpp  the live commands (MnuConnectKissServer, MnuConnectSerialTnc, MnuDisconnect)
//   LoadSession.cpp     what every load does around its reader (Form1Open.cpp reads files)
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

#include <optional>

#include "live/Endpoint.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/FileHistory.h"
#include "ui/LoadSession.h"
#include "ui/StatusTexts.h"
#include "ui/archive/ArchiveMenu.h"
#include "ui/WindowState.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace tarvik {

class ArchiveMenu;
class BeaconPanel;
class ChannelChartPanel;
class DownloadPanel;
class FrameForwarding;
class FieldStrengthPanel;
class HexdumpPanel;
class ImagesPanel;
class InfoDialog;
class LoadProgress;
class RecordView;
class TelemetryPanel;
class LiveController;
class LiveRun;
struct KissEndpoint;
struct Archive;
struct ArchiveSpan;
struct WriteResult;

enum class CaptureKind { Kiss, Satnogs };

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // dialogs: where file dialogs and message boxes go; Qt's own when null.
    explicit Form1(std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    WindowState& state() { return state_; }
    const WindowState& state() const { return state_; }
    Dialogs& dialogs() { return *dialogs_; }

    TelemetryPanel* telemetryPanel() const { return telemetry_; }
    BeaconPanel* beaconPanel() const { return beacon_; }
    DownloadPanel* downloadPanel() const { return download_; }
    HexdumpPanel* hexdumpPanel() const { return hexdump_; }
    FieldStrengthPanel* fieldStrengthPanel() const { return fieldStrength_; }
    ImagesPanel* imagesPanel() const { return images_; }
    ChannelChartPanel* chartPanel() const { return chartPanel_; }
    RecordView* recordView() const { return recordView_; }
    // Forwarding of received frames: settings, sender, the "Forwarding" menu.
    FrameForwarding* forwarding() const { return forwarding_.get(); }
    // The station archive: the "Archive" menu and the insertions of every load and live run.
    ArchiveMenu* archiveMenu() const { return archive_.get(); }
    QTabWidget* tabs() const { return tabs_; }
    QWidget* clientArea() const { return client_; }
    QPushButton* snapshotButton() const { return snapshotButton_; }
    QLineEdit* statusLine() const { return statusLine_; }
    QProgressBar* progressBar() const { return progressBar_; }

    // Start-up pieces, run by the program's start-up in its order.
    void ResetChannelCaptions();
    void SetSnapshotButtonVisible(bool visible);

    // "Open Kiss File" / "Open CSV (Satnogs)": dialog, then reset and read the chosen files. A
    // cancelled dialog changes nothing.
    void OpenCaptureCommand(CaptureKind kind);
    // The same command with the selection given instead of asked for (files named on the command
    // line); an empty list changes nothing, like a cancelled dialog.
    void OpenCaptureFiles(CaptureKind kind, const QStringList& paths);
    // The file queue's order: ascending without regard to case (ties by exact text).
    static QStringList SortedFileQueue(QStringList paths);
    static QString DialogFilter(CaptureKind kind);

    // Shows what the stores gained since the last call: logs, lists, counts, maps.
    void SyncPanes();

    // "Exit": ends the program at once, also in the middle of a load.
    void Exit();
    // "Info": the modeless About box, one at a time.
    void ShowInfo();
    InfoDialog* infoDialog() const;

    // "Open Continuum File": the dialog, then ReadContinuumFile.
    void OpenContinuumFile();
    // Merges a field-strength file into the samples and redraws the field-strength chart. A file
    // that cannot be read gets a message box and leaves CurrentInputPath and the StatusLine alone.
    bool ReadContinuumFile(const QString& path);
    // "Clear field strength": forgets every sample and empties the field-strength chart.
    void ClearFieldStrength();
    void WriteCsvFile();
    void WriteTlmFile();
    // "S": a BMP picture of the client area in ImagePath, then the converter started on it.
    void TakeSnapshot();
    // The snapshot's file name: the input file's name, lower case, without spaces, ".bmp" in
    // place of its extension.
    static QString SnapshotFileName(const QString& inputPath);
    // The converter's arguments for a snapshot, handed over without a shell.
    static QStringList ConverterArguments(const QString& snapshotPath);

    // "Connect to KISS server..." / "Connect to serial TNC...": ask for the source, then connect.
    // A text that is no source is refused and offered again; a source is kept in conf.ini.
    void ConnectKissServer();
    void ConnectSerialTnc();
    // Decodes the source live. At its first connection the window resets as "Open Kiss File" does,
    // the satellite position of an earlier pass included, and a new capture in the work folder's
    // captures/ becomes CurrentInputPath; until then the pass on show stays. The status line says
    // how the link stands, why it failed and when it is tried again. Open commands, "Open recent"
    // included, wait until Disconnect.
    void ConnectLive(const KissEndpoint& endpoint);
    // "Disconnect": ends the live run; what has arrived stays.
    void Disconnect();
    LiveRun* liveRun() const;
    // Files dropped on the window: .kss files as "Open Kiss File", other files told apart by their
    // lines as "Open CSV (Satnogs)" or "Open Continuum File", each kind as one selection; a file
    // that is neither gets a message. Ignored while a load runs.
    void OpenDroppedFiles(const QStringList& paths);
    // Reads the selection as its command would and puts it first in "Open recent".
    void OpenSelection(const RecentSelection& selection);
    // "Open recent": entry index (from 0) of the list as it stands in the user's settings.
    void OpenRecent(int index);
    QMenu* recentMenu() const { return recentMenu_; }

    // The Cancel button and Escape of a running load.
    LoadProgress* loadProgress() const { return loadProgress_; }
    // The files the panes show, as the status line names them.
    const LoadedFiles& loadedFiles() const { return loaded_; }
    // Loads a span of the archive as "Open Kiss File" loads files (Form1Archive.cpp); the status
    // line says "archive" and the span, and the exports and the snapshot are named after it.
    void LoadArchive(Archive& archive, const ArchiveSpan& span);
    // The path the exports and the snapshot of an archive load are named after (no such file).
    static QString ArchiveInputPath(const QString& workFolder, const ArchiveSpan& span);

    // True once Exit (or the close box) asked to end while a load ran.
    bool exitRequested() const { return exitRequested_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildClientArea();
    void BuildMenus();
    void ResetForOpenCommand(CaptureKind kind);
    void ReadQueue(CaptureKind kind);
    // A load that found no record, beacon or download packet: usually the wrong file.
    bool FoundNothing() const;
    void ReportNothingFound();
    // The status line names the files the panes show.
    void ShowLoadedFiles();
    void ShowWaitCursor();
    // The empty charts' texts: "Reading..." while a load runs, else what to open.
    void ShowEmptyPaneHints(bool loading);
    void FinishLoad();
    void SetOpenCommandsEnabled(bool enabled);
    // What a load of kind needs of the window (LoadSession).
    LoadSession::Window LoadWindow(CaptureKind kind);
    // What the Archive menu needs of the window.
    ArchiveMenu::Window ArchiveWindow();
    void ReportExport(const WriteResult& written);
    void BuildRecentMenu(QMenu* file);
    void RefreshRecentMenu();
    // The folder the command's dialog starts in, and the memory of a selection it made.
    QString StartFolder(OpenCommand command) const;
    void Remember(const RecentSelection& selection);

    WindowState state_;
    std::unique_ptr<Dialogs> dialogs_;

    QWidget* client_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    TelemetryPanel* telemetry_ = nullptr;
    BeaconPanel* beacon_ = nullptr;
    DownloadPanel* download_ = nullptr;
    HexdumpPanel* hexdump_ = nullptr;
    FieldStrengthPanel* fieldStrength_ = nullptr;
    ImagesPanel* images_ = nullptr;
    ChannelChartPanel* chartPanel_ = nullptr;
    RecordView* recordView_ = nullptr;

    QPushButton* snapshotButton_ = nullptr;
    QLineEdit* statusLine_ = nullptr;
    QLineEdit* recordCounter_ = nullptr;
    QScrollBar* recordSelector_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    // Beyond the client area: never seen.
    QLabel* assembledPacketCount_ = nullptr;
    QLineEdit* receptionSummary_ = nullptr;
    QLabel* snapshotCanvas_ = nullptr;

    QAction* openKissAction_ = nullptr;
    QAction* openSatnogsAction_ = nullptr;
    QAction* openContinuumAction_ = nullptr;
    QAction* clearContinuumAction_ = nullptr;

    // The live run (ui/LiveController.h); declared after state_, whose decoder it fills.
    std::unique_ptr<LiveController> live_;
    QMenu* recentMenu_ = nullptr;
    std::vector<QAction*> recentActions_;  // kRecentSelectionCount entries, hidden when unused

    QPointer<InfoDialog> info_;

    LoadProgress* loadProgress_ = nullptr;
    LoadedFiles loaded_;
    bool converterMissingTold_ = false;  // the message box about the converter came once

    bool openCommandsEnabled_ = true;
    bool exitRequested_ = false;
    bool centred_ = false;
    CaptureKind loadingKind_ = CaptureKind::Kiss;
    std::int64_t framesShown_ = 0;
    std::unique_ptr<ArchiveMenu> archive_;
    // Last: it goes before the controls and dialogs it uses.
    std::unique_ptr<FrameForwarding> forwarding_;
};

}  // namespace tarvik
