#pragma once
// Keyboard steps for the window's selectors (the record selector and the image selector): arrows
// by one, Page Down forward and Page Up back by a page (ten records, eight pictures), Home / End to
// the ends, once the selector has the focus.
class QScrollBar;

namespace tarvik {

inline constexpr int kSelectorPageStep = 10;

// Lets the selector take the focus (by a click or the Tab key) and the keys above. The page step
// of the bar itself stays as it is, so clicks beside the handle still move by one. The value is
// kept within the selector's range by the bar.
void TakeSelectorKeys(QScrollBar* selector, int pageStep = kSelectorPageStep);

}  // namespace tarvik
