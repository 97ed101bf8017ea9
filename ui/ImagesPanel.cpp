/*
 * Builds the Images tab and pages its pictures. ExtractJpegs runs the extraction for the id typed
 * in the box, fills the list, stores its line count in listLines_ and resets the selector to 1,
 * then draws the first page itself. Moving the selector calls ShowImagePage, which gets the page's
 * picture numbers and label from ListImagePage once an extraction has run, and from the
 * namespace's ShowImagePage before that. ShowPicture then loads each numbered picture file from
 * the work folder into its box. listLines_ of -1 marks that no extraction has run, and it decides
 * both where a page comes from and whether boxes are cleared.
 */
#include "ui/ImagesPanel.h"

#include <algorithm>
#include <climits>
#include <optional>

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "downloads/Downloads.h"
#include "ui/Layout.h"
#include "ui/ProgressFeed.h"
#include "ui/SelectorKeys.h"
#include "ui/WindowState.h"

namespace tarvik {

namespace {
// Box k shows picture value + k: the top row left to right, the bottom row 6, 5, 4, 7.
constexpr int kImageLeftTop[8][2] = {
    {3600, 1200}, {5280, 1200}, {6960, 1200}, {8640, 1200}, {6960, 2400}, {5280, 2400}, {3600, 2400}, {8640, 2400},
};
}  // namespace

ImagesPanel::ImagesPanel(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      processButton_(new QPushButton(QStringLiteral("Process images"), this)),
      imageList_(new QListWidget(this)),
      downloadIdBox_(new QLineEdit(this)),
      pageLabel_(new QLabel(this)),
      imageSelector_(new QScrollBar(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("ImagesPanel"));
    processButton_->setObjectName(QStringLiteral("Command3"));
    // Every control here is placed in twips measured from the tab container's top; PlaceOnTab
    // takes off the tab strip's height.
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
        imageBoxes_[static_cast<std::size_t>(k)] = box;
    }

    pageLabel_->setObjectName(QStringLiteral("Label8"));
    pageLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    PlaceOnTab(pageLabel_, 7920, 3840, 855, 255);

    imageSelector_->setObjectName(QStringLiteral("HScroll3"));
    imageSelector_->setRange(1, kImageSelectorStartMaximum);
    imageSelector_->setValue(1);
    imageSelector_->setSingleStep(1);
    // A page step of 1 makes a click in the trough move one picture, the same as an arrow.
    imageSelector_->setPageStep(1);
    TakeSelectorKeys(imageSelector_);
    PlaceOnTab(imageSelector_, 9000, 3840, 1335, 375);

    connect(processButton_, &QPushButton::clicked, this, &ImagesPanel::ExtractJpegs);
    // The slot takes no arguments and reads the selector's value itself, so Qt drops the int that
    // valueChanged carries.
    connect(imageSelector_, &QScrollBar::valueChanged, this, &ImagesPanel::ShowImagePage);
}

void ImagesPanel::ExtractJpegs() {
    const ExtractResult result =
        tarvik::ExtractJpegs(downloadIdBox_->text().toLatin1().toStdString(), ToFsPath(state_.workFolder));

    // The list is cleared first, so it holds only this extraction's lines.
    imageList_->clear();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(result.lines.size()));
    for (const std::string& line : result.lines) lines.push_back(QString::fromLatin1(line));
    imageList_->addItems(lines);

    // From here on listLines_ is never negative, even for an empty result of 0 lines, so
    // ShowImagePage stays in list mode for good.
    listLines_ = static_cast<std::int64_t>(result.lines.size());
    {
        // One page drawn for the new list, not one for each step of the selector's range.
        const QSignalBlocker quiet(imageSelector_);
        // QScrollBar's range is an int, so a larger maximum is capped at INT_MAX.
        imageSelector_->setMaximum(static_cast<int>(std::min<std::int64_t>(ImageSelectorMaximum(listLines_), INT_MAX)));
        imageSelector_->setValue(1);
    }
    // The signal was blocked above, and it would not fire anyway if the value was already 1, so
    // the page is drawn explicitly.
    ShowImagePage();
}

void ImagesPanel::ShowImagePage() {
    const std::int64_t value = imageSelector_->value();
    std::optional<ImagePage> page;
    if (listLines_ >= 0) {
        page = ListImagePage(value, listLines_);
        // A box past the list's end would otherwise keep a picture of an older download.
        for (int k = 0; k < kImageBoxCount; ++k)
            if (page->pictures[static_cast<std::size_t>(k)] == 0) imageBoxes_[static_cast<std::size_t>(k)]->clear();
    } else {
        // Before any extraction, the page comes from the selector's value and maximum alone, and
        // it may be empty, in which case nothing on screen changes.
        page = tarvik::ShowImagePage(value, imageSelector_->maximum());
    }
    if (!page) return;
    for (int k = 0; k < kImageBoxCount; ++k)
        if (const std::int64_t number = page->pictures[static_cast<std::size_t>(k)]; number > 0) ShowPicture(k, number);
    pageLabel_->setText(QString::fromLatin1(page->label));
}

void ImagesPanel::ShowPicture(int box, std::int64_t number) {
    // Read afresh every time: a picture file of the same name is rewritten by each extraction.
    QImageReader reader(FromFsPath(ImageFilePath(ToFsPath(state_.workFolder), number)));
    // A file that is absent or unreadable yields a null image here rather than an error.
    const QImage picture = reader.read();
    QLabel* shown = imageBoxes_[static_cast<std::size_t>(box)];
    // A missing or broken picture leaves the box as it was, unless it would show another list's.
    if (picture.isNull()) {
        // Before the first extraction, a failed read keeps the box's old picture.
        if (listLines_ >= 0) shown->clear();
        return;
    }
    shown->setPixmap(QPixmap::fromImage(picture));
}

}  // namespace tarvik
