/*
 * Paints a line edit's text elided in the middle while it lacks the focus and the text is too
 * long, and leaves all other painting to QLineEdit. Every text change also becomes the tooltip.
 */
#include "ui/ElidedLine.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tarvik {

namespace {

constexpr int kTextMargin = 2;  // as a line edit leaves beside its text

}  // namespace

ElidedLine::ElidedLine(QWidget* parent) : QLineEdit(parent) {
    // Whoever sets a tooltip of their own after the text keeps it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { setToolTip(text); });
}

QRect ElidedLine::TextRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The style's content rectangle less 2 pixels on each side; elision is measured against this
    // width.
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString ElidedLine::ShownText() const {
    if (hasFocus()) return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRect().width());
}

void ElidedLine::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // When the whole text shows, or the field has the focus, QLineEdit paints as usual, with
    // cursor and selection.
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    // Only the frame panel and the elided text are drawn; the text colour follows the enabled
    // state.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace tarvik
