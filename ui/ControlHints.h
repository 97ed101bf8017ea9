#pragma once
// Words for the controls that have none of their own (tooltips, a caption for the level offset, the
// texts of empty panes), and captions kept whole with whatever fonts the system has.
#include <QString>

class QWidget;

namespace tarvik {

inline constexpr const char* kStartHintText = "Open a capture with File > Open Kiss File or drop .kss files here";
inline constexpr const char* kFieldStrengthHintText =
    "No field-strength recording yet: open one with File > Open Continuum File";
inline constexpr const char* kImagesHintText =
    "Type a download number (e.g. 01203) in the box above and press \"Process images\"; the "
    "numbers are on the Data Download tab";

// Tooltips, the offset caption and the empty-pane texts, for the controls under window found by
// their names. Run once the controls are built.
void DescribeControls(QWidget* window);

// Makes the widget's font smaller, down to a readable least size, until sample (its own text when
// empty) fits its width. Returns false when even the least size does not fit.
bool FitFontToWidth(QWidget* widget, const QString& sample = QString());

// The texts that are cut with the widget's font: "<objectName>: <text>" per widget, for the widgets
// under root whose text does not show whole. Empty when every caption fits.
QStringList CutCaptions(const QWidget* root);

}  // namespace tarvik
