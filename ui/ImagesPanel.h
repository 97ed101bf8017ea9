#pragma once
// The "Images" tab: "Process images" (Command3), the extracted image list (List4), the download
// identifier box (Text6), eight image boxes ("Image1_0" .. "Image1_7", property "index"), the page
// label (Label8) and the image selector (HScroll3).
//
// The JPEG extraction runs on the Click of Command3 (ExtractJpegs) and the image browser on the
// Change of HScroll3 (ShowImagePage). Pictures are stretched to their boxes.
#include <QWidget>

#include <array>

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

    QPushButton* command3() const { return command3_; }
    QListWidget* list4() const { return list4_; }
    QLineEdit* text6() const { return text6_; }
    QLabel* image(int k) const { return images_[static_cast<std::size_t>(k)]; }
    QLabel* label8() const { return label8_; }
    QScrollBar* hscroll3() const { return hscroll3_; }

    // Cuts the JPEG pictures out of files/<Text6>.bin into images/ and fills List4.
    void ExtractJpegs();
    // Shows eight pictures from the selector's value on.
    void ShowImagePage();

private:
    WindowState& state_;
    QPushButton* command3_;
    QListWidget* list4_;
    QLineEdit* text6_;
    std::array<QLabel*, 8> images_{};
    QLabel* label8_;
    QScrollBar* hscroll3_;
};

}  // namespace tarvik
