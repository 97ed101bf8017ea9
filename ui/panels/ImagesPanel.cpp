/*
 * Shows pictures in eight boxes, one page at a time, paged by the HScroll3 selector. While
 * listLines_ is negative, a page reads the picture files already in the work folder. After
 * ExtractJpegs sets listLines_, pages come from pictures_, the pictures that BrowseDownload cuts
 * from an assembled download file. Each box carries a caption with download and number and a red
 * "damaged" mark, both reset by ClearBox. A hint panel covers the boxes when there is nothing to
 * show, and a double-click on a box opens its picture large.
 */
#include "ui/panels/ImagesPanel.h"

#include <algorithm>
#include <climits>
#include <optional>

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "downloads/Downloads.h"
#include "ui/ControlHints.h"
#include "ui/Layout.h"
#include "ui/panels/MissingPackets.h"
#include "ui/ProgressFeed.h"
#include "ui/panels/SelectorKeys.h"
#include "ui/WindowState.h"

namespace tarvik {

namespace {
// Box k shows picture value + k, each row left to right: a sequence of pictures reads in order.
constexpr int kImageLeftTop[8][2] = {
    {3600, 1200}, {5280, 1200}, {6960, 1200}, {8640, 1200}, {3600, 2400}, {5280, 2400}, {6960, 2400}, {8640, 2400},
};
}  // namespace

// Each box is a scaled label watched by this panel's event filter; its mark and caption are
// children of the box, so they move and hide with it.
ImagesPanel::ImagesPanel(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      processButton_(new QPushButton(QStringLiteral("Process images"), this)),
      imageList_(new QListWidget(this)),
      downloadIdBox_(new QLineEdit(this)),
      pageLabel_(new QLabel(this)),
      imageSelector_(new QScrollBar(Qt::Horizontal, this)),
      hint_(new QLabel(QString::fromLatin1(kImagesHintText), this)) {
    setObjectName(QStringLiteral("ImagesPanel"));
    processButton_->setObjectName(QStringLiteral("Command3"));
    PlaceOnTab(processButton_, 120, 480, 1575, 495);

    imageList_->setObjectName(QStringLiteral("List4"));
    imageList_->setFont(FixedFont(8.25));
    imageList_->setUniformItemSizes(true);
    PlaceOnTab(imageList_, 120, 1200, 3255, 3000);

    downloadIdBox_->setObjectName(QStringLiteral("Text6"));
    PlaceOnTab(downloadIdBox_, 8640, 600, 1575, 285);

    for (int k = 0; k < 8; ++k) {
        auto* box = new QLabel(this);
        NameArrayElement(box, QStringLiteral("Image1"), k);
        box->setFrameShape(QFrame::Box);
        box->setScaledContents(true);
        PlaceOnTab(box, kImageLeftTop[k][0], kImageLeftTop[k][1], 1695, 1215);
        box->setWordWrap(true);
        box->setAlignment(Qt::AlignCenter);
        box->installEventFilter(this);
        imageBoxes_[static_cast<std::size_t>(k)] = box;
        auto* mark = new QLabel(QStringLiteral("damaged"), box);
        mark->setObjectName(QStringLiteral("Image1_%1_damaged").arg(k));
        mark->setAlignment(Qt::AlignCenter);
        mark->setAutoFillBackground(true);
        QPalette red = mark->palette();
        red.setColor(QPalette::Window, QColor(200, 0, 0));
        red.setColor(QPalette::WindowText, Qt::white);
        mark->setPalette(red);
        // The mark runs along the box's bottom edge inside its one-pixel frame, which is why it is
        // sized only after the box has been placed.
        mark->setGeometry(1, box->height() - mark->sizeHint().height() - 1, box->width() - 2, mark->sizeHint().height());
        mark->hide();
        marks_[static_cast<std::size_t>(k)] = mark;
        auto* caption = new QLabel(box);
        caption->setObjectName(QStringLiteral("Image1_%1_caption").arg(k));
        caption->setAutoFillBackground(true);
        caption->setMargin(1);
        caption->hide();
        captions_[static_cast<std::size_t>(k)] = caption;
    }

    hint_->setObjectName(QStringLiteral("ImagesHint"));
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    // Over the empty boxes, as one panel.
    hint_->setFrameShape(QFrame::Box);
    hint_->setMargin(Px(240));
    hint_->setAutoFillBackground(true);
    QPalette grey = hint_->palette();
    grey.setColor(QPalette::WindowText, QColor(96, 96, 96));
    hint_->setPalette(grey);
    PlaceOnTab(hint_, 3600, 1200, 6735, 2415);
    // The hint was created before the boxes, which would otherwise lie above it.
    hint_->raise();

    pageLabel_->setObjectName(QStringLiteral("Label8"));
    pageLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Room for "pictures 1233-1240 of 1240".
    PlaceOnTab(pageLabel_, 5040, 3840, 3840, 255);

    imageSelector_->setObjectName(QStringLiteral("HScroll3"));
    imageSelector_->setRange(1, kImageSelectorStartMaximum);
    imageSelector_->setValue(1);
    imageSelector_->setSingleStep(1);
    imageSelector_->setPageStep(1);
    TakeSelectorKeys(imageSelector_, kImageBoxCount);
    PlaceOnTab(imageSelector_, 9000, 3840, 1335, 375);

    connect(processButton_, &QPushButton::clicked, this, &ImagesPanel::ExtractJpegs);
    connect(imageSelector_, &QScrollBar::valueChanged, this, &ImagesPanel::ShowImagePage);
}

// Refills the image list from the extraction's lines and sets listLines_, which switches paging to
// browsed pictures, then browses the download named in Text6.
void ImagesPanel::ExtractJpegs() {
    const ExtractResult result =
        tarvik::ExtractJpegs(downloadIdBox_->text().toLatin1().toStdString(), ToFsPath(state_.workFolder));

    imageList_->clear();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(result.lines.size()));
    for (const std::string& line : result.lines) lines.push_back(QString::fromLatin1(line));
    imageList_->addItems(lines);

    listLines_ = static_cast<std::int64_t>(result.lines.size());
    BrowseDownload(downloadIdBox_->text());
}

void ImagesPanel::BrowseDownload(const QString& id) {
    // A file that cannot be opened is read as no bytes; CutPictures then gets nothing to cut, and
    // readable later picks which hint is shown.
    const std::filesystem::path file = DownloadFilePath(ToFsPath(state_.workFolder), id.toLatin1().toStdString());
    QFile in(FromFsPath(file));
    const bool readable = in.open(QIODevice::ReadOnly);
    const QByteArray bytes = readable ? in.readAll() : QByteArray();
    std::vector<BrowsedPicture> cut = CutPictures(id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                                  MissingPacketCount(state_.decoder.packetStore, id.toLatin1().toStdString()));
    const bool none = cut.empty();
    // The index that Put returns is used zero-based while the selector is one-based, hence first +
    // 1 below.
    const int first = pictures_.Put(id, std::move(cut));
    {
        // One page drawn for the new pictures, the first of this download in the first box.
        const QSignalBlocker quiet(imageSelector_);
        // With eight boxes, the largest value still fills a page: 20 pictures give a maximum of 13
        // (pictures 13 to 20), and fewer than eight keep it at 1.
        imageSelector_->setMaximum(std::max(1, pictures_.size() - kImageBoxCount + 1));
        imageSelector_->setValue(first + 1);
    }
    ShowBrowsedPage();
    // ShowBrowsedPage hid the hint, so an empty cut must show it again afterwards.
    if (!none) return;
    hint_->setText(readable ? QStringLiteral("Download %1 holds no picture").arg(id)
                            : QStringLiteral("There is no file of download %1: assemble it first by a double-click on it "
                                             "on the Data Download tab")
                                  .arg(id));
    hint_->show();
    hint_->raise();
}

void ImagesPanel::ShowImagePage() {
    // After an extraction every page comes from the browsed pictures, however the selector moves.
    if (listLines_ >= 0) return ShowBrowsedPage();
    // Before the first extraction: the picture files already in the folder.
    const std::optional<ImagePage> page = tarvik::ShowImagePage(imageSelector_->value(), imageSelector_->maximum());
    // No page leaves every box and the hint as they were.
    if (!page) return;
    hint_->hide();
    for (int k = 0; k < kImageBoxCount; ++k) ShowPicture(k, page->pictures[static_cast<std::size_t>(k)]);
    pageLabel_->setText(QString::fromLatin1(page->label));
}

void ImagesPanel::ShowBrowsedPage() {
    hint_->hide();
    const int first = imageSelector_->value() - 1;
    const int total = pictures_.size();
    for (int k = 0; k < kImageBoxCount; ++k) {
        if (first + k < total) ShowBrowsed(k, pictures_.at(first + k));
        else ClearBox(k);
    }
    // Example: 20 pictures at value 17 give first 16 with four left, so the boxes after the fourth
    // are cleared and the label gets 17, 4 and 20.
    pageLabel_->setText(PicturesShownText(first + 1, std::clamp(total - first, 0, kImageBoxCount), total));
}

bool ImagesPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only the boxes are acted on; every event still goes on to the base filter, so the box
    // receives it too.
    const auto box = std::find(imageBoxes_.begin(), imageBoxes_.end(), watched);
    // Page Up/Down, Home and End then page through the pictures, as after a click on the selector.
    if (event->type() == QEvent::MouseButtonPress && box != imageBoxes_.end())
        imageSelector_->setFocus(Qt::MouseFocusReason);
    if (event->type() == QEvent::MouseButtonDblClick && box != imageBoxes_.end())
        ShowLarge(static_cast<int>(box - imageBoxes_.begin()));
    return QWidget::eventFilter(watched, event);
}

void ImagesPanel::ShowLarge(int box) {
    const QPixmap picture = imageBoxes_[static_cast<std::size_t>(box)]->pixmap();
    // A box showing text, as for an undecoded picture, or nothing at all has a null pixmap, so no
    // window opens.
    if (picture.isNull()) return;
    auto* window = new QDialog(this);
    window->setObjectName(QStringLiteral("LargePicture"));
    // The window deletes itself on close, so the panel keeps no pointer to it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(captions_[static_cast<std::size_t>(box)]->text());
    auto* label = new QLabel(window);
    // As large as the screen allows, never enlarged past its own pixels times two.
    const QSize room = screen() ? screen()->availableSize() * 9 / 10 : QSize(1024, 768);
    label->setPixmap(picture.scaled(picture.size().scaled(room.boundedTo(picture.size() * 2), Qt::KeepAspectRatio),
                                    Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    window->show();
}

void ImagesPanel::ClearBox(int box) {
    imageBoxes_[static_cast<std::size_t>(box)]->clear();
    imageBoxes_[static_cast<std::size_t>(box)]->setToolTip(QString());
    marks_[static_cast<std::size_t>(box)]->hide();
    captions_[static_cast<std::size_t>(box)]->hide();
}

void ImagesPanel::ShowCaption(int box, const QString& download, std::int64_t number) {
    QLabel* caption = captions_[static_cast<std::size_t>(box)];
    caption->setText(QStringLiteral("%1 #%2").arg(download).arg(number));
    caption->adjustSize();
    caption->move(1, 1);
    caption->show();
    caption->raise();
}

void ImagesPanel::ShowBrowsed(int box, const BrowsedPicture& picture) {
    // Cleared first, so the mark and tips of the picture shown before do not carry over.
    ClearBox(box);
    QLabel* shown = imageBoxes_[static_cast<std::size_t>(box)];
    QString name = QStringLiteral("picture %1 of %2").arg(picture.number).arg(picture.download);
    ShowCaption(box, picture.download, picture.number);
    // An undecoded picture shows text instead, with the same text as its tip and no damaged mark.
    if (picture.image.isNull()) {
        shown->setText(UndecodedText(picture));
        shown->setToolTip(shown->text());
        return;
    }
    shown->setPixmap(QPixmap::fromImage(picture.image));
    // The mark's tip gets the same line as the box, with the note appended when there is one.
    if (picture.damaged) {
        name += QStringLiteral(", damaged") + (picture.note.isEmpty() ? QString() : QStringLiteral(": ") + picture.note);
        marks_[static_cast<std::size_t>(box)]->show();
        marks_[static_cast<std::size_t>(box)]->setToolTip(name);
    }
    shown->setToolTip(name);
}

void ImagesPanel::ShowPicture(int box, std::int64_t number) {
    // Read afresh every time: a picture file of the same name is rewritten by each extraction.
    QImageReader reader(FromFsPath(ImageFilePath(ToFsPath(state_.workFolder), number)));
    const QImage picture = reader.read();
    QLabel* shown = imageBoxes_[static_cast<std::size_t>(box)];
    // A missing or broken picture leaves the box as it was, unless it would show another list's.
    if (picture.isNull()) {
        if (listLines_ >= 0) ClearBox(box);
        return;
    }
    shown->setPixmap(QPixmap::fromImage(picture));
    // The caption takes its download from Text6, whatever id that box holds now.
    ShowCaption(box, downloadIdBox_->text(), number);
}

}  // namespace tarvik
