#pragma once
// A one-line text field that, when its text does not fit and it does not have the focus, shows
// the text elided in the middle (both the start and the end stay readable: a path's folder and
// its file name), with the whole text in its tooltip. Given the focus it is a plain line edit, so
// that the text can be selected and copied whole.
#include <QLineEdit>

namespace tarvik {

class ElidedLine : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedLine(QWidget* parent = nullptr);
    // What the field shows: the text, or its middle elided when it does not fit.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;
};

}  // namespace tarvik
