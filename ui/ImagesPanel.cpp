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

#include "downloads/Downloads.h"
#include "ui/Layout.h"
#include "ui/ProgressFeed.h"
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
      command3_(new QPushButton(QStringLiteral("Process images"), this)),
      list4_(new QListWidget(this)),
      text6_(new QLineEdit(this)),
      label8_(new QLabel(this)),
      hscroll3_(new QScrollBar(Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("ImagesPanel"));
    command3_->setObjectName(QStringLiteral("Command3"));
    PlaceOnTab(command3_, 120, 480, 1575, 495);

    list4_->setObjectName(QStringLiteral("List4"));
    list4_->setFont(FixedFont(8.25));
    list4_->setUniformItemSizes(true);
    PlaceOnTab(list4_, 120, 1200, 3255, 3000);

    text6_->setObjectName(QStringLiteral("Text6"));
    PlaceOnTab(text6_, 8640, 600, 1575, 285);

    for (int k = 0; k < 8; ++k) {
        auto* box = new QLabel(this);
        NameArrayElement(box, QStringLiteral("Image1"), k);
        box->setFrameShape(QFrame::Box);
        box->setScaledContents(true);
        PlaceOnTab(box, kImageLeftTop[k][0], kImageLeftTop[k][1], 1695, 1215);
        images_[static_cast<std::size_t>(k)] = box;
    }

    label8_->setObjectName(QStringLiteral("Label8"));
    label8_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    PlaceOnTab(label8_, 7920, 3840, 855, 255);

    hscroll3_->setObjectName(QStringLiteral("HScroll3"));
    hscroll3_->setRange(1, kImageSelectorStartMaximum);
    hscroll3_->setValue(1);
    hscroll3_->setSingleStep(1);
    hscroll3_->setPageStep(1);
    PlaceOnTab(hscroll3_, 9000, 3840, 1335, 375);

    connect(command3_, &QPushButton::clicked, this, &ImagesPanel::ExtractJpegs);
    connect(hscroll3_, &QScrollBar::valueChanged, this, &ImagesPanel::ShowImagePage);
}

void ImagesPanel::ExtractJpegs() {
    const ExtractResult result = tarvik::ExtractJpegs(text6_->text().toLatin1().toStdString(), ToFsPath(state_.workFolder));

    list4_->clear();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(result.lines.size()));
    for (const std::string& line : result.lines) lines.push_back(QString::fromLatin1(line));
    list4_->addItems(lines);

    // The first line sets the maximum to 1, which pulls the selector back to 1 (its change runs
    // the browser, which shows nothing at that maximum); then the maximum becomes the line count.
    hscroll3_->setMaximum(1);
    hscroll3_->setMaximum(static_cast<int>(std::min<std::size_t>(result.lines.size(), INT_MAX)));
    ShowImagePage();
}

void ImagesPanel::ShowImagePage() {
    const std::optional<ImagePage> page = tarvik::ShowImagePage(hscroll3_->value(), hscroll3_->maximum());
    if (!page) return;
    const std::filesystem::path folder = ToFsPath(state_.workFolder);
    for (int k = 0; k < kImageBoxCount; ++k) {
        const std::int64_t number = page->pictures[static_cast<std::size_t>(k)];
        // Read afresh every time: a picture file of the same name is rewritten by each extraction.
        QImageReader reader(FromFsPath(ImageFilePath(folder, number)));
        const QImage picture = reader.read();
        // A missing or broken picture leaves the box as it was.
        if (picture.isNull()) continue;
        images_[static_cast<std::size_t>(k)]->setPixmap(QPixmap::fromImage(picture));
    }
    label8_->setText(QString::fromLatin1(page->label));
}

}  // namespace tarvik
