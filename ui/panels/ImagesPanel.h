#pragma once
// The "Images" tab: "Process images" (Command3), the extracted image list (List4), the download
// identifier box (Text6), eight image boxes ("Image1_0" .. "Image1_7", property "index"), the page
// label (Label8) and the image selector (HScroll3).
//
// The JPEG extraction runs on the Click of Command3 (ExtractJpegs) and the image browser on the
// Change of HScroll3 (ShowImagePage). Pictures are stretched to their boxes.
#include <QWidget>

#include <array>
#include <cstdint>

#include "ui/panels/PictureBrowser.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace tarvik {

struct WindowState;

class ImagesPanel : public QWidget {
    Q_OBJECT

public:
    explicit ImagesPanel(WindowState& state, QWidget* parent = nullptr);

    QPushButton* processButton() const { return processButton_; }
    QListWidget* imageList() const { return imageList_; }
    QLineEdit* downloadIdBox() const { return downloadIdBox_; }
    QLabel* imageBox(int k) const { return imageBoxes_[static_cast<std::size_t>(k)]; }
    QLabel* pageLabel() const { return pageLabel_; }
    QScrollBar* imageSelector() const { return imageSelector_; }
    // The text over the boxes while they have nothing to show: what to do, or why a download
    // gave no picture.
    QLabel* hint() const { return hint_; }
    // The red "damaged" mark of box k.
    QLabel* damageMark(int k) const { return marks_[static_cast<std::size_t>(k)]; }
    // The download and number of the picture box k shows ("01203 #1"), hidden when it shows none.
    QLabel* caption(int k) const { return captions_[static_cast<std::size_t>(k)]; }
    const PictureCollection& pictures() const { return pictures_; }

    // Cuts the JPEG pictures out of files/<Text6>.bin into images/ and fills List4.
    void ExtractJpegs();
    // Shows eight pictures from the selector's value on: those of the current image list once
    // there is one, the picture files already in images/ before the first extraction.
    void ShowImagePage();

private:
    void ShowPicture(int box, std::int64_t number);
    void ShowBrowsedPage();
    void ShowBrowsed(int box, const BrowsedPicture& picture);
    // The picture of box in a window of its own, as large as the screen allows (a double click).
    void ShowLarge(int box);
    void ClearBox(int box);
    void BrowseDownload(const QString& id);

    WindowState& state_;
    QPushButton* processButton_;
    QListWidget* imageList_;
    QLineEdit* downloadIdBox_;
    std::array<QLabel*, 8> imageBoxes_{};
    QLabel* pageLabel_;
    QScrollBar* imageSelector_;
    QLabel* hint_;
    std::array<QLabel*, 8> marks_{};
    std::array<QLabel*, 8> captions_{};  // so that a picture of an earlier download is not taken for the next one's
    void ShowCaption(int box, const QString& download, std::int64_t number);
    // A click on a picture box hands the keys to the picture selector.
    bool eventFilter(QObject* watched, QEvent* event) override;
    PictureCollection pictures_;
    std::int64_t listLines_ = -1;  // lines of the current image list; -1 before the first extraction
};

}  // namespace tarvik
