#pragma once
// The "Data Download" tab: the image packet log (List2), the download list (List5) with its count
// (Label6), the packet store count (Label4), the result of the last assembly (Label9), the
// reception map (Text8) and the missing packets of the selected download (MissingListView).
//
// Download reassembly: AssembleDownload (double-click of List5) and AssembleAllDownloads (Command2
// "auto", beside the download list). The controls they write outside this tab are lent through
// AttachSharedControls: Text6 (Images tab), ProgressBar1 and the hidden Label7 of the window; the
// files go under WindowState::workFolder.
#include <QWidget>

#include <cstddef>

#include "ui/panels/PaneFeeds.h"

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tarvik {

class LineStoreModel;
class MissingListView;

class Dialogs;
struct WindowState;

class DownloadPanel : public QWidget {
    Q_OBJECT

public:
    explicit DownloadPanel(WindowState& state, QWidget* parent = nullptr);

    void AttachSharedControls(QLineEdit* downloadIdBox, QProgressBar* progressBar, QLabel* assembledPacketCount);
    // Where the message boxes of the "auto" command go.
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    QListView* packetLog() const { return packetLog_; }
    QListWidget* downloadList() const { return downloadList_; }
    QPushButton* assembleAllButton() const { return assembleAllButton_; }
    QLabel* storedPacketCount() const { return storedPacketCount_; }
    QLabel* downloadCount() const { return downloadCount_; }
    QLabel* assemblyResult() const { return assemblyResult_; }
    QPlainTextEdit* receptionMap() const { return receptionMap_; }
    MissingListView* missingList() const { return missingList_; }

    void Sync(const WindowState& state);

    // Assembles the download with the given five-digit identifier into files/<id>.bin.
    void AssembleDownload(const QString& id);
    // Assembles every download of the download list and appends the results to files.txt.
    void AssembleAllDownloads();

signals:
    // What "Assemble all downloads (auto)" did, in a line for the status line.
    void assembledAll(const QString& summary);

private:
    // Cells of the reception map that fill one line of its pane.
    static int MapCellsPerRow(const QPlainTextEdit* pane);
    void SyncDownloadList(const WindowState& state);
    void ShowResult(const QString& line);

    WindowState& state_;
    QListView* packetLog_;  // a view over the decoder's packet log
    QListWidget* downloadList_;
    QPushButton* assembleAllButton_;
    QLabel* assemblyResult_;
    QLabel* storedPacketCount_;
    QLabel* downloadCount_;
    QPlainTextEdit* receptionMap_;
    LineStoreModel* packetLogModel_;
    ReceptionMapFeed receptionFeed_;
    MissingListView* missingList_ = nullptr;
    std::size_t shownDownloads_ = 0;

    // Lent by the window (see AttachSharedControls).
    QLineEdit* downloadIdBox_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* assembledPacketCount_ = nullptr;
    Dialogs* dialogs_ = nullptr;
};

}  // namespace tarvik
