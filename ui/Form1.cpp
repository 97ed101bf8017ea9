/*
 * Builds the main window: a fixed-size client area with six tabs, the channel chart, status line,
 * record counter, record selector and progress bar, then the menus. It hands parts of itself to
 * helpers such as DownloadPanel, RecordView, ArchiveMenu, FrameForwarding, LiveController and
 * LoadSession, as Window structs of pointers and callbacks. All of them share state_, whose
 * decoder SyncPanes copies into the panes. BuildClientArea must run before BuildMenus, because the
 * menus use statusLine_, recordView_ and download_, which it creates. A close during a load sets
 * exitRequested_, which the load session reads through its callback.
 */
#include "ui/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>

#include "live/LiveRun.h"
#include "ui/archive/ArchiveMenu.h"
#include "ui/panels/BeaconPanel.h"
#include "ui/panels/BottomRow.h"
#include "ui/ControlHints.h"
#include "ui/panels/ChannelChartPanel.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/panels/DownloadPanel.h"
#include "ui/ElidedLine.h"
#include "ui/panels/FieldStrengthPanel.h"
#include "ui/forwarding/FrameForwarding.h"
#include "ui/panels/HexdumpPanel.h"
#include "ui/panels/ImagesPanel.h"
#include "ui/dialogs/InfoDialog.h"
#include "ui/live/LiveController.h"
#include "ui/LoadProgress.h"
#include "ui/Layout.h"
#include "ui/panels/PaneFeeds.h"
#include "ui/ProgramTitle.h"
#include "ui/panels/RecordView.h"
#include "ui/panels/SelectorKeys.h"
#include "ui/panels/TelemetryPanel.h"

namespace tarvik {

namespace {
// Used for the window background and for the read-only lines, so that they blend into it.
const QColor kWindowColour(240, 240, 240);
// Controls that belong to the window but are never seen stand at this left edge and beyond.
constexpr int kHiddenLeft = 11160;

QLineEdit* MakeLine(QWidget* parent, const char* name) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}
}  // namespace

Form1::Form1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ProgramTitle() + QStringLiteral(" (QT7RV)"));
    setWindowIcon(AppIcon());
    // A fixed single border with a minimise box and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(UiFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kWindowColour);
    setPalette(palette);

    BuildClientArea();
    BuildMenus();
    setAcceptDrops(true);
    // The layout's fixed-size constraint keeps the window at the size of its fixed client area and
    // menus.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Form1::~Form1() {
    // The live run must not hand a last frame to a forwarder that is already gone.
    state_.decoder.onSatelliteFrame = nullptr;
    live_.reset();
    if (info_) delete info_.data();
    // An override cursor outlives the window, so a wait cursor still set is undone here.
    if (state_.waitCursor) QGuiApplication::restoreOverrideCursor();
}

InfoDialog* Form1::infoDialog() const { return info_.data(); }

void Form1::BuildClientArea() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    client_->setFixedSize(Px(10665), Px(10005));
    setCentralWidget(client_);

    tabs_ = new QTabWidget(client_);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // Without scroll buttons, all six tab captions are shown at once.
    tabs_->setUsesScrollButtons(false);
    PlaceTw(tabs_, 120, 120, 10485, 4335);
    // Created without a parent; addTab reparents each panel into the tab widget.
    telemetry_ = new TelemetryPanel;
    beacon_ = new BeaconPanel;
    download_ = new DownloadPanel(state_);
    hexdump_ = new HexdumpPanel;
    fieldStrength_ = new FieldStrengthPanel(state_);
    images_ = new ImagesPanel(state_);
    tabs_->addTab(telemetry_, QStringLiteral("Telemetry"));
    tabs_->addTab(beacon_, QStringLiteral("ASCII beacon"));
    tabs_->addTab(download_, QStringLiteral("Data Download"));
    tabs_->addTab(hexdump_, QStringLiteral("Hexdump"));
    tabs_->addTab(fieldStrength_, QStringLiteral("field strength"));
    tabs_->addTab(images_, QStringLiteral("Images"));
    tabs_->setCurrentIndex(0);

    chartPanel_ = new ChannelChartPanel(client_);
    PlaceTw(chartPanel_, 120, 4560, 10455, 4575);

    snapshotButton_ = new QPushButton(QStringLiteral("S"), client_);
    snapshotButton_->setObjectName(QStringLiteral("Command1"));
    PlaceTw(snapshotButton_, 120, 9240, 495, 255);

    // Elided in the middle, never cut at the left: a long path keeps its folder and file name.
    statusLine_ = new ElidedLine(client_);
    statusLine_->setObjectName(QStringLiteral("Text4"));
    statusLine_->setReadOnly(true);
    statusLine_->setFrame(false);
    QPalette grey = statusLine_->palette();
    grey.setColor(QPalette::Base, kWindowColour);
    grey.setColor(QPalette::Text, QColor(128, 128, 128));
    statusLine_->setPalette(grey);
    PlaceTw(statusLine_, 720, 9240, 7215, 285);

    recordCounter_ = MakeLine(client_, "Text2");
    recordCounter_->setReadOnly(true);
    recordCounter_->setFrame(false);
    recordCounter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette counter = recordCounter_->palette();
    counter.setColor(QPalette::Base, kWindowColour);
    counter.setColor(QPalette::Text, counter.color(QPalette::WindowText));
    recordCounter_->setPalette(counter);
    PlaceTw(recordCounter_, 8160, 9240, 975, 285);

    recordSelector_ = new QScrollBar(Qt::Horizontal, client_);
    recordSelector_->setObjectName(QStringLiteral("HScroll1"));
    recordSelector_->setRange(1, 32767);
    recordSelector_->setValue(1);
    recordSelector_->setSingleStep(1);
    recordSelector_->setPageStep(1);
    // The record selector starts disabled at record 1.
    recordSelector_->setEnabled(false);
    TakeSelectorKeys(recordSelector_);
    PlaceTw(recordSelector_, 9240, 9240, 1335, 375);

    progressBar_ = new QProgressBar(client_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setTextVisible(false);
    PlaceTw(progressBar_, 120, 9720, 10455, 255);
    // Hidden until a load shows it through LoadProgress.
    progressBar_->hide();
    loadProgress_ = new LoadProgress(this, client_, progressBar_);

    // Beyond the client area.
    assembledPacketCount_ = new QLabel(client_);
    assembledPacketCount_->setObjectName(QStringLiteral("Label7"));
    // Parked right of the client area: kept for their values but never seen, and skipped by
    // CutCaptions.
    PlaceTw(assembledPacketCount_, kHiddenLeft, 600, 735, 255);
    receptionSummary_ = MakeLine(client_, "Text5");
    PlaceTw(receptionSummary_, kHiddenLeft, 960, 2415, 285);
    // The snapshot canvas of a toolkit without a window grab; kept hidden and client-sized.
    snapshotCanvas_ = new QLabel(client_);
    snapshotCanvas_->setObjectName(QStringLiteral("Picture2"));
    snapshotCanvas_->hide();

    // The download box of the Images tab also serves as Text6 of the download tab.
    download_->AttachSharedControls(images_->downloadIdBox(), progressBar_, assembledPacketCount_);
    download_->SetDialogs(dialogs_.get());
    // What "assemble all" reports appears in the status line.
    connect(download_, &DownloadPanel::assembledAll, statusLine_, &QLineEdit::setText);
    recordView_ = new RecordView(state_, telemetry_, hexdump_->recordLabel(), chartPanel_, recordSelector_,
                                 recordCounter_, this);
    connect(recordCounter_, &QLineEdit::textChanged, this,
            [this, counterAt = recordCounter_->geometry(), statusAt = statusLine_->geometry()] {
                FitCounterBesideStatusLine(recordCounter_, counterAt, statusLine_, statusAt);
            });
    // Runs after every named control exists, since it finds them by object name.
    DescribeControls(this);

    connect(snapshotButton_, &QPushButton::clicked, this, &Form1::TakeSnapshot);
}

void Form1::BuildMenus() {
    auto addAction = [this](QMenu* menu, const char* text, const char* name) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    openKissAction_ = addAction(file, "Open Kiss File", "MenuFileOpen");
    openSatnogsAction_ = addAction(file, "Open CSV (Satnogs)", "MnuOpenServerlog");
    openContinuumAction_ = addAction(file, "Open Continuum File", "MnuContFile");
    clearContinuumAction_ = addAction(file, "Clear field strength", "MnuClearContinuum");
    BuildRecentMenu(file);
    QAction* exit = addAction(file, "Exit", "MenuFileExit");

    QMenu* tlm = menuBar()->addMenu(QStringLiteral("TLM File"));
    tlm->setObjectName(QStringLiteral("MnuSettings"));
    QAction* csv = addAction(tlm, "Write CSV File", "WriteCSVFile");
    QAction* tlmFile = addAction(tlm, "Write TLM File", "WriteTLMFile");

    QMenu* downloads = menuBar()->addMenu(QStringLiteral("Downloads"));
    downloads->setObjectName(QStringLiteral("MnuDownloads"));
    QAction* assembleAll = addAction(downloads, "Assemble all downloads (auto)", "MnuAssembleAll");

    // A menu-bar entry that is itself the command.
    QAction* info = menuBar()->addAction(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("MnuInfo"));
    // Built before forwarding and the live controller, which both use archive_.
    archive_ = std::make_unique<ArchiveMenu>(ArchiveWindow(), *dialogs_);
    archive_->AddMenu(menuBar(), info);

    connect(openKissAction_, &QAction::triggered, this, [this] { OpenCaptureCommand(CaptureKind::Kiss); });
    connect(openSatnogsAction_, &QAction::triggered, this, [this] { OpenCaptureCommand(CaptureKind::Satnogs); });
    connect(openContinuumAction_, &QAction::triggered, this, &Form1::OpenContinuumFile);
    connect(clearContinuumAction_, &QAction::triggered, this, &Form1::ClearFieldStrength);
    connect(assembleAll, &QAction::triggered, download_, &DownloadPanel::AssembleAllDownloads);
    connect(exit, &QAction::triggered, this, &Form1::Exit);
    connect(csv, &QAction::triggered, this, &Form1::WriteCsvFile);
    connect(tlmFile, &QAction::triggered, this, &Form1::WriteTlmFile);
    connect(info, &QAction::triggered, this, &Form1::ShowInfo);

    forwarding_ = std::make_unique<FrameForwarding>(this, *dialogs_);
    connect(forwarding_.get(), &FrameForwarding::notForwarding, statusLine_, &QLineEdit::setText);
    // Forwarding is offered the queued files only when the current load is a KISS capture.
    forwarding_->AddMenu(menuBar(), [this] {
        return loadingKind_ == CaptureKind::Kiss ? state_.fileQueue : QStringList();
    });
    forwarding_->SetArchiveLoadFrames({[this] { return archive_->loadedSpan().has_value(); },
                                       [this](QStringList& errors) { return archive_->OwnFrames(errors); }});

    LiveController::Window window;
    window.widget = this;
    window.state = &state_;
    window.dialogs = dialogs_.get();
    window.statusLine = statusLine_;
    window.recordView = recordView_;
    window.archive = archive_.get();
    window.forwarding = forwarding_.get();
    window.syncPanes = [this] { SyncPanes(); };
    // A new live pass resets the panes as opening a KISS file does.
    window.resetForPass = [this] { ResetForOpenCommand(CaptureKind::Kiss); };
    window.setOpenCommandsEnabled = [this](bool enabled) { SetOpenCommandsEnabled(enabled); };
    live_ = std::make_unique<LiveController>(std::move(window));
    live_->BuildMenu(file, exit);
}

ArchiveMenu::Window Form1::ArchiveWindow() {
    ArchiveMenu::Window window;
    window.widget = this;
    window.statusLine = statusLine_;
    // An archive may load only when no file load and no live run are in progress.
    window.mayLoad = [this] { return !state_.loading && !liveRun(); };
    window.loadArchive = [this](Archive& archive, const ArchiveSpan& span) { LoadArchive(archive, span); };
    return window;
}

LoadSession::Window Form1::LoadWindow(CaptureKind kind) {
    LoadSession::Window window;
    window.widget = this;
    window.dialogs = dialogs_.get();
    window.progress = loadProgress_;
    window.decoder = &state_.decoder;
    // Marks the load, records its kind for SyncPanes and forwarding, disables the open commands
    // and shows the wait cursor; finish goes through FinishLoad.
    window.begin = [this, kind] {
        state_.loading = true;
        loadingKind_ = kind;
        SetOpenCommandsEnabled(false);
        ShowWaitCursor();
    };
    window.finish = [this] { FinishLoad(); };
    window.syncPanes = [this] { SyncPanes(); };
    window.refreshRecordView = [this] { recordView_->RefreshAfterLoad(); };
    // Lets the load session see that the window was closed while it ran.
    window.exitRequested = [this] { return exitRequested_; };
    return window;
}

void Form1::ConnectKissServer() { live_->ConnectKissServer(); }

void Form1::ConnectSerialTnc() { live_->ConnectSerialTnc(); }

void Form1::ConnectLive(const KissEndpoint& endpoint) { live_->Connect(endpoint); }

void Form1::Disconnect() { live_->Disconnect(); }

LiveRun* Form1::liveRun() const { return live_->run(); }

void Form1::ResetChannelCaptions() { telemetry_->ResetChannelCaptions(); }

void Form1::SetSnapshotButtonVisible(bool visible) { snapshotButton_->setVisible(visible); }

void Form1::SyncPanes() {
    const DecoderState& decoder = state_.decoder;
    beacon_->Sync(state_);
    download_->Sync(state_);
    hexdump_->Sync(state_);
    receptionSummary_->setText(QString::fromLatin1(decoder.receptionSummary));
    // While a KISS file is read the two labels follow the decoder (route of the last frame,
    // receive time of the last metadata frame); the record view writes them afterwards.
    if (state_.loading && loadingKind_ == CaptureKind::Kiss && decoder.framesDecoded != framesShown_) {
        hexdump_->recordLabel()->setText(PrintableLatin1(decoder.routeLabel));
        telemetry_->rxTimeLabel()->setText(QString::fromLatin1(decoder.rxTimeLabel));
    }
    // Updated on every sync, also outside loads, so a later load compares against the current
    // count.
    framesShown_ = decoder.framesDecoded;
}

void Form1::ShowInfo() {
    // Only one info dialog exists: a second Info brings the open one forward.
    if (info_) {
        info_->raise();
        info_->activateWindow();
        return;
    }
    info_ = new InfoDialog(this);
    // The dialog deletes itself when closed.
    info_->setAttribute(Qt::WA_DeleteOnClose);
    info_->show();
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, the About box with it; the live run first (see Exit).
    if (!state_.loading) Disconnect();
    // If the archive still has work to finish, this close is ignored, and the archive is given
    // close() to call again once it is done.
    if (!state_.loading && archive_->FinishBeforeClosing([this] { close(); })) {
        event->ignore();
        return;
    }
    if (info_) info_->close();
    // Set before the close is accepted, so the load session learns through exitRequested that the
    // window is going.
    if (state_.loading) exitRequested_ = true;
    QMainWindow::closeEvent(event);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The hidden snapshot canvas is kept the size of the client area.
    snapshotCanvas_->setGeometry(0, 0, client_->width(), client_->height());
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centred only on the first show; later shows, e.g. after minimising, keep the window where it
    // is.
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        // The frame, title bar included, is centred on the screen's available area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace tarvik
