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

    // Cuts the JPEG pictures out of files/<Text6>.bin into images/ and fills List4.
    void ExtractJpegs();
    // Shows eight pictures from the selector's value on: those of the current image list once
    // there is one, the picture files already in images/ before the first extraction.
    void ShowImagePage();

private:
    void ShowPicture(int box, std::int64_t number);

    WindowState& state_;
    QPushButton* processButton_;
    QListWidget* imageList_;
    QLineEdit* downloadIdBox_;
    std::array<QLabel*, 8> imageBoxes_{};
    QLabel* pageLabel_;
    QScrollBar* imageSelector_;
    std::int64_t listLines_ = -1;  // lines of the current image list; -1 before the first extraction
};

}  // namespace tarvik
