/*
 * Builds the modeless Info box and paints the program's pictures with QPainter instead of loading
 * image files. Each label is made by AddLabel, which names it and places it with PlaceTw on the
 * dialog or on the version frame. MakeLink only changes a label's look. SatellitePicture paints
 * the box's picture at the size its label is given. AppIcon paints a smaller satellite of body and
 * two wings at four sizes.
 */
#include "ui/dialogs/InfoDialog.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/Layout.h"
#include "ui/ProgramTitle.h"

namespace tarvik {

namespace {

// Shown word-wrapped in small grey type across the foot of the box.
const char* const kDisclaimer =
    "THIS SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS "
    "SOFTWARE, INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE "
    "AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES "
    "WHATSOEVER ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.";

// The label is created with a parent, so Qt deletes it with that parent. Its object name lets it
// be found by name, for example with findChild.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    PlaceTw(label, left, top, width, height);
    return label;
}

// Only the underline and the WindowText colour change. The font and palette are copies, so each
// must be set back to take effect.
void MakeLink(QLabel* label) {
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
}

}  // namespace

QPixmap SatellitePicture(QSize size) {
    QPixmap pixmap(size);
    // The white fill matches the dialog's white background.
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // Earth's limb, an orbit and a small cubesat with its solar wings.
    QRadialGradient earth(QPointF(w * 0.5, h * 1.9), h * 1.3);
    earth.setColorAt(0.0, QColor(40, 110, 200));
    earth.setColorAt(0.95, QColor(90, 160, 230));
    earth.setColorAt(1.0, QColor(220, 235, 250));
    p.setPen(Qt::NoPen);
    p.setBrush(earth);
    p.drawEllipse(QPointF(w * 0.5, h * 1.9), h * 1.3, h * 1.3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    p.drawEllipse(QPointF(w * 0.5, h * 1.9), h * 1.55, h * 1.55);

    const QPointF sat(w * 0.62, h * 0.3);
    // Every part of the satellite scales with s, 12% of the shorter side; a 100 by 80 picture
    // gives s = 9.6.
    const double s = std::min(w, h) * 0.12;
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(30, 50, 120));
    // Each wing is 2.4s wide and ends at ±0.8s, the body's edges, so the wings touch the body.
    p.drawRect(QRectF(sat.x() - 3.2 * s, sat.y() - 0.35 * s, 2.4 * s, 0.7 * s));
    p.drawRect(QRectF(sat.x() + 0.8 * s, sat.y() - 0.35 * s, 2.4 * s, 0.7 * s));
    p.setBrush(QColor(200, 200, 190));
    p.drawRect(QRectF(sat.x() - 0.8 * s, sat.y() - 0.8 * s, 1.6 * s, 1.6 * s));
    // The antenna ends at the point the signal arcs are centred on.
    p.drawLine(QPointF(sat.x(), sat.y() + 0.8 * s), QPointF(sat.x() - 0.6 * s, sat.y() + 2.0 * s));
    p.setPen(QPen(QColor(200, 60, 40), 1));
    for (int k = 1; k <= 3; ++k) {
        const double r = k * 0.5 * s;
        // Angles are in sixteenths of a degree, so each arc runs from 200° through 60°. The radii
        // are 0.5s, s and 1.5s.
        p.drawArc(QRectF(sat.x() - 0.6 * s - r, sat.y() + 2.0 * s - r, 2 * r, 2 * r), 200 * 16, 60 * 16);
    }
    return pixmap;
}

QIcon AppIcon() {
    QIcon icon;
    // Several sizes let Qt pick the nearest pixmap for each use instead of scaling one.
    for (int side : {16, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        // A transparent fill lets the background show around the wings and body.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Scales a 16-unit design to the side: side 32 gives s = 2, so each wing is 9 pixels wide.
        const double s = side / 16.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 50, 120));
        p.drawRect(QRectF(0.5 * s, 6 * s, 4.5 * s, 4 * s));
        p.drawRect(QRectF(11 * s, 6 * s, 4.5 * s, 4 * s));
        p.setBrush(QColor(200, 200, 190));
        p.setPen(QPen(QColor(60, 60, 60), s * 0.6));
        p.drawRect(QRectF(5.5 * s, 4.5 * s, 5 * s, 7 * s));
        icon.addPixmap(pixmap);
    }
    return icon;
}

InfoDialog::InfoDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(AppIcon());
    // CustomizeWindowHint drops the default buttons, leaving a title bar with only a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Modeless, so the window stays usable while the box is open.
    setModal(false);
    setFixedSize(Px(9060), Px(5265));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without autoFillBackground the white Window colour would not be painted.
    setAutoFillBackground(true);
    // Children inherit this font unless they set their own, as the title, callsign and disclaimer
    // do.
    setFont(UiFont());

    QLabel* title = AddLabel(this, "LabelTitle", ProgramTitle(), 120, 120, 3735, 375);
    title->setFont(UiFont(13.5));

    auto* picture = AddLabel(this, "ImagePicture", QString(), 3840, 120, 5115, 3675);
    // The picture is drawn at Px of the same numbers the label is placed with.
    picture->setPixmap(SatellitePicture(QSize(Px(5115), Px(3675))));

    AddLabel(this, "LabelNotice1", QStringLiteral("Written by the Tarvik ground team."), 120, 1200, 3255, 255);
    AddLabel(this, "LabelNotice2", QStringLiteral("Free for radio amateurs."), 120, 1440, 3255, 255);
    QLabel* callsign = AddLabel(this, "LabelCallsign", QStringLiteral("QT7RV"), 120, 1680, 735, 255);
    callsign->setFont(UiFont(8.25, true));

    // Labels made with versionFrame as parent are placed inside the frame, not the dialog.
    auto* versionFrame = new QFrame(this);
    versionFrame->setObjectName(QStringLiteral("FrameVersion"));
    versionFrame->setFrameShape(QFrame::Box);
    PlaceTw(versionFrame, 120, 2040, 3375, 615);
    QLabel* version = AddLabel(versionFrame, "LabelVersion", QString::fromLatin1(kVersionText), 120, 90, 3135, 255);
    version->setAlignment(Qt::AlignCenter);
    // The build's own version and date: the one to name when reporting a fault.
    QLabel* build = AddLabel(versionFrame, "LabelBuild", BuildText(), 120, 345, 3135, 255);
    build->setAlignment(Qt::AlignCenter);

    AddLabel(this, "LabelHomepageCaption", QStringLiteral("Homepage:"), 120, 2880, 855, 255);
    MakeLink(AddLabel(this, "LabelHomepage", QStringLiteral("https://tarvik.example.org"), 1080, 2880, 2655, 255));
    AddLabel(this, "LabelMailCaption", QStringLiteral("e-mail:"), 120, 3120, 615, 255);
    MakeLink(AddLabel(this, "LabelMail", QStringLiteral("qt7rv@example.org"), 1080, 3120, 2655, 255));

    QLabel* disclaimer = AddLabel(this, "LabelDisclaimer", QString::fromLatin1(kDisclaimer), 120, 3840, 8895, 1335);
    disclaimer->setWordWrap(true);
    disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The disclaimer uses its own fixed font instead of UiFont.
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(8.25);
    disclaimer->setFont(small);
    // The palette copy is changed and set back, as in MakeLink.
    QPalette grey = disclaimer->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    disclaimer->setPalette(grey);
}

}  // namespace tarvik
