/*
 * Gives named controls their tooltips and an offset caption, gives two charts their empty-pane
 * texts, and checks whether captions fit their widgets. TextWidth estimates the width a widget
 * needs for a text by adding what each widget kind draws beside it: indicator, frame or margins.
 * FitFontToWidth shrinks the font until that width fits, and CutCaptions reports each visible
 * caption that does not fit. DescribeControls finds controls by object name, so it must run after
 * they exist and are named; a name that is not found is skipped without notice.
 */
#include "ui/ControlHints.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

#include "ui/chart/ChartWidget.h"
#include "ui/Layout.h"

namespace tarvik {

namespace {

// FitFontToWidth never sets a point size below this and returns false once even this size does not
// fit.
constexpr double kLeastPointSize = 6.5;

struct Hint {
    const char* name;
    const char* text;
};

// Keyed by object name: renaming a control loses its tooltip, and an entry whose control is absent
// does nothing.
const Hint kHints[] = {
    {"Label4", "Download packets stored (distinct)"},
    {"Label6", "Downloads in the list"},
    {"List5", "Downloads received; double-click one to assemble it"},
    {"Text6", "Number of the download whose pictures \"Process images\" cuts out"},
    {"HScroll2", "Offset added to every field-strength level"},
    {"HScroll3", "Pictures on show; Page Down / Page Up for the next or previous eight"},
    {"Label8", "Pictures on show and pictures cut out"},
    {"Check1", "Bars when ticked, a line otherwise"},
    {"Check3", "Bars when ticked, a line otherwise"},
    {"Check2", "Every sample of the recordings; unticked: the level at each record's receive time"},
    {"HScroll1", "Record on show; Page Down / Page Up move by ten"},
    {"Text2", "Record on show / records; type a number and press Enter to go there, Escape to give up"},
    {"Command1", "Save a picture of the window beside the capture"},
    {"Text4", "What the window shows and what the last command did"},
};

// The width the widget's text takes with its font, including a button's indicator.
int TextWidth(const QWidget* widget, const QString& text) {
    const int textWidth = widget->fontMetrics().horizontalAdvance(text);
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // Buttons other than check boxes and radio buttons get 8 pixels beyond the text for their
        // bevel; check boxes and radio buttons go on to count their indicator.
        if (!qobject_cast<const QCheckBox*>(button) && !qobject_cast<const QRadioButton*>(button)) return textWidth + 8;
        // The text starts after the indicator and its spacing and may run to the right edge.
        const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
        const QStyle* style = button->style();
        const int indicator = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, button);
        const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        return indicator + spacing + textWidth + 1;
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        // A line edit needs its text margins, its contents margins, its frame on both sides and 4
        // more pixels.
        const QMargins m = line->textMargins() + line->contentsMargins();
        return textWidth + m.left() + m.right() + 2 * line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return textWidth + 2 * label->frameWidth() + 2 * label->margin();
    return textWidth;
}

QString TextOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return line->text();
    // A label that shows a pixmap has no text to measure: FitFontToWidth then reports a fit, and
    // CutCaptions skips it.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->pixmap().isNull() ? label->text() : QString();
    return QString();
}

// For example, a scroll bar value of 30 gives "offset +30".
void ShowOffset(QLabel* caption, int value) { caption->setText(QStringLiteral("offset +%1").arg(value)); }

}  // namespace

// The font is applied to the widget at each try and stays at the last one tried, even when false
// is returned. Example from 9 pt: 9/100, 9/90, 9/80, 8.75/100 and so on, down to 6.5/80. A font
// set in pixels has pointSizeF -1, so the loop does not run and false is returned with the font
// unchanged.
bool FitFontToWidth(QWidget* widget, const QString& sample) {
    const QString text = sample.isEmpty() ? TextOf(widget) : sample;
    // With nothing to measure the widget counts as fitting and its font is left alone.
    if (text.isEmpty()) return true;
    QFont font = widget->font();
    // Narrower letters first, then a smaller size: the text keeps its height as long as it can.
    for (double size = font.pointSizeF(); size >= kLeastPointSize; size -= 0.25) {
        for (int stretch : {100, 90, 80}) {
            font.setPointSizeF(size);
            font.setStretch(stretch);
            widget->setFont(font);
            // Compared with the widget's current width, so the widget must already be placed at
            // its final size.
            if (TextWidth(widget, text) <= widget->width()) return true;
        }
    }
    return false;
}

QStringList CutCaptions(const QWidget* root) {
    QStringList cut;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        // Hidden widgets are not checked, nor those at or right of Px(11160), where the main
        // window parks controls that are never seen.
        if (widget->isHidden() || widget->x() >= Px(11160)) continue;
        if (!qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QLabel*>(widget) &&
            !qobject_cast<const QLineEdit*>(widget))
            continue;
        // A label that wraps or elides by design is not cut.
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap()) continue;
        const QString text = TextOf(widget);
        // Multi-line texts are left out because a single-line width says nothing about them. A cut
        // caption is listed as, e.g., "Label4: 123456".
        if (!text.isEmpty() && !text.contains(QLatin1Char('\n')) && TextWidth(widget, text) > widget->width())
            cut.push_back(widget->objectName() + QStringLiteral(": ") + text);
    }
    return cut;
}

void DescribeControls(QWidget* window) {
    // Only controls found under window get a hint; missing names are skipped.
    for (const Hint& hint : kHints)
        if (auto* widget = window->findChild<QWidget*>(QString::fromLatin1(hint.name)))
            widget->setToolTip(QString::fromUtf8(hint.text));

    // The offset of the field-strength chart is shown beside its scroll bar.
    if (auto* offset = window->findChild<QScrollBar*>(QStringLiteral("HScroll2"))) {
        // Parented to the scroll bar's parent so that it sits on the same tab. It copies the
        // tooltip that the loop above has just set on HScroll2, so this block must come after that
        // loop.
        auto* caption = new QLabel(offset->parentWidget());
        caption->setObjectName(QStringLiteral("LevelOffsetCaption"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setToolTip(offset->toolTip());
        PlaceOnTab(caption, 6480, 3960, 1440, 255);
        ShowOffset(caption, offset->value());
        // The caption is the connection's context, so the connection ends when the caption is
        // destroyed.
        QObject::connect(offset, &QScrollBar::valueChanged, caption, [caption](int value) { ShowOffset(caption, value); });
    }
    // Texts shown by the two charts while they have no data.
    if (auto* chart = window->findChild<ChartWidget*>(QStringLiteral("MSChart1")))
        chart->setEmptyText(QString::fromLatin1(kStartHintText));
    if (auto* chart = window->findChild<ChartWidget*>(QStringLiteral("MSChart3")))
        chart->setEmptyText(QString::fromLatin1(kFieldStrengthHintText));
}

}  // namespace tarvik
