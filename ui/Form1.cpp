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

#include "ui/BeaconPanel.h"
#include "ui/ChannelChartPanel.h"
#include "ui/Dialogs.h"
#include "ui/DownloadPanel.h"
#include "ui/FieldStrengthPanel.h"
#include "ui/HexdumpPanel.h"
#include "ui/ImagesPanel.h"
#include "ui/InfoDialog.h"
#include "ui/Layout.h"
#include "ui/RecordView.h"
#include "ui/TelemetryPanel.h"

namespace tarvik {

namespace {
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
    setWindowTitle(QStringLiteral("Tarvik Telemetry Decoder (QT7RV)"));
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
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Form1::~Form1() {
    if (info_) delete info_.data();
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
    tabs_->setUsesScrollButtons(false);
    PlaceTw(tabs_, 120, 120, 10485, 4335);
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

    command1_ = new QPushButton(QStringLiteral("S"), client_);
    command1_->setObjectName(QStringLiteral("Command1"));
    PlaceTw(command1_, 120, 9240, 495, 255);

    text4_ = MakeLine(client_, "Text4");
    text4_->setReadOnly(true);
    text4_->setFrame(false);
    QPalette grey = text4_->palette();
    grey.setColor(QPalette::Base, kWindowColour);
    grey.setColor(QPalette::Text, QColor(128, 128, 128));
    text4_->setPalette(grey);
    PlaceTw(text4_, 720, 9240, 7215, 285);

    text2_ = MakeLine(client_, "Text2");
    text2_->setReadOnly(true);
    text2_->setFrame(false);
    text2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette counter = text2_->palette();
    counter.setColor(QPalette::Base, kWindowColour);
    counter.setColor(QPalette::Text, counter.color(QPalette::WindowText));
    text2_->setPalette(counter);
    PlaceTw(text2_, 8160, 9240, 975, 285);

    hscroll1_ = new QScrollBar(Qt::Horizontal, client_);
    hscroll1_->setObjectName(QStringLiteral("HScroll1"));
    hscroll1_->setRange(1, 32767);
    hscroll1_->setValue(1);
    hscroll1_->setSingleStep(1);
    hscroll1_->setPageStep(1);
    hscroll1_->setEnabled(false);
    PlaceTw(hscroll1_, 9240, 9240, 1335, 375);

    progressBar1_ = new QProgressBar(client_);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setTextVisible(false);
    PlaceTw(progressBar1_, 120, 9720, 10455, 255);
    progressBar1_->hide();

    // Beyond the client area. Command2 is reached through the focus order only.
    command2_ = new QPushButton(QStringLiteral("auto"), client_);
    command2_->setObjectName(QStringLiteral("Command2"));
    PlaceTw(command2_, kHiddenLeft, 120, 735, 375);
    label7_ = new QLabel(client_);
    label7_->setObjectName(QStringLiteral("Label7"));
    PlaceTw(label7_, kHiddenLeft, 600, 735, 255);
    text5_ = MakeLine(client_, "Text5");
    PlaceTw(text5_, kHiddenLeft, 960, 2415, 285);
    // The snapshot canvas of a toolkit without a window grab; kept hidden and client-sized.
    picture2_ = new QLabel(client_);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->hide();

    download_->AttachSharedControls(images_->text6(), progressBar1_, command2_, label7_);
    download_->SetDialogs(dialogs_.get());
    recordView_ = new RecordView(state_, telemetry_, hexdump_->label3(), chartPanel_, hscroll1_, text2_, this);

    connect(command1_, &QPushButton::clicked, this, &Form1::TakeSnapshot);
}

void Form1::BuildMenus() {
    auto addAction = [this](QMenu* menu, const char* text, const char* name) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    menuFileOpen_ = addAction(file, "Open Kiss File", "MenuFileOpen");
    mnuOpenServerlog_ = addAction(file, "Open CSV (Satnogs)", "MnuOpenServerlog");
    mnuContFile_ = addAction(file, "Open Continuum File", "MnuContFile");
    QAction* exit = addAction(file, "Exit", "MenuFileExit");

    QMenu* tlm = menuBar()->addMenu(QStringLiteral("TLM File"));
    tlm->setObjectName(QStringLiteral("MnuSettings"));
    QAction* csv = addAction(tlm, "Write CSV File", "WriteCSVFile");
    QAction* tlmFile = addAction(tlm, "Write TLM File", "WriteTLMFile");

    // A menu-bar entry that is itself the command.
    QAction* info = menuBar()->addAction(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("MnuInfo"));

    connect(menuFileOpen_, &QAction::triggered, this, [this] { OpenCaptureCommand(CaptureKind::Kiss); });
    connect(mnuOpenServerlog_, &QAction::triggered, this, [this] { OpenCaptureCommand(CaptureKind::Satnogs); });
    connect(mnuContFile_, &QAction::triggered, this, &Form1::OpenContinuumFile);
    connect(exit, &QAction::triggered, this, &Form1::Exit);
    connect(csv, &QAction::triggered, this, &Form1::WriteCsvFile);
    connect(tlmFile, &QAction::triggered, this, &Form1::WriteTlmFile);
    connect(info, &QAction::triggered, this, &Form1::ShowInfo);
}

void Form1::ResetChannelCaptions() { telemetry_->ResetChannelCaptions(); }

void Form1::SetSnapshotButtonVisible(bool visible) { command1_->setVisible(visible); }

void Form1::SyncPanes() {
    const DecoderState& decoder = state_.decoder;
    beacon_->Sync(state_);
    download_->Sync(state_);
    hexdump_->Sync(state_);
    text5_->setText(QString::fromLatin1(decoder.receptionSummary));
    // While a KISS file is read the two labels follow the decoder (route of the last frame,
    // receive time of the last metadata frame); the record view writes them afterwards.
    if (state_.loading && loadingKind_ == CaptureKind::Kiss && decoder.framesDecoded != framesShown_) {
        hexdump_->label3()->setText(QString::fromLatin1(decoder.routeLabel));
        telemetry_->rxTimeLabel()->setText(QString::fromLatin1(decoder.rxTimeLabel));
    }
    framesShown_ = decoder.framesDecoded;
}

void Form1::ShowInfo() {
    if (info_) {
        info_->raise();
        info_->activateWindow();
        return;
    }
    info_ = new InfoDialog(this);
    info_->setAttribute(Qt::WA_DeleteOnClose);
    info_->show();
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, the About box with it.
    if (info_) info_->close();
    if (state_.loading) exitRequested_ = true;
    QMainWindow::closeEvent(event);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    picture2_->setGeometry(0, 0, client_->width(), client_->height());
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace tarvik
