#pragma once
// Placement of controls by the window's design units: twips (1440 an inch, 15 a pixel at 96 dpi),
// scaled to the screen, and the fonts that stand in for the ones the design asks for.
#include <QFont>
#include <QString>

class QWidget;

namespace tarvik {

// Pixels for a length in twips at the current screen scale (15 twips a pixel at 96 dpi).
int Px(int twips);
// The scale that Px applies on top of 15 twips a pixel: the primary screen's logical dpi / 96,
// never below 1. Tests may pin it to 1 so that pixel positions are predictable.
double TwipScale();
void SetTwipScale(double scale);

// Moves and sizes a widget by twips: left, top, width, height relative to its parent.
void PlaceTw(QWidget* widget, int left, int top, int width, int height);
// The same for a control on a tab page. The design measures tab controls from the top of the tab
// container, whose tab strip takes kTabStripTwips; a Qt tab page starts below its tab bar.
inline constexpr int kTabStripTwips = 360;
void PlaceOnTab(QWidget* widget, int left, int top, int width, int height);

// The proportional font of labels and buttons ("MS Sans Serif" in the design), at a point size.
QFont UiFont(double pointSize = 8.25, bool bold = false);
// A fixed-pitch font for the hex dump and the lists of the download and image tabs.
QFont FixedFont(double pointSize = 8.25);
// A font in which U+2588 (the received-packet mark of the reception map) is a full block.
QFont BlockFont(double pointSize = 9);

// Gives a widget a name and, for an element of a control array, its index: objectName
// "<array>_<index>" and the dynamic property "index".
void NameArrayElement(QWidget* widget, const QString& array, int index);

}  // namespace tarvik
