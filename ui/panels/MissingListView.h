#pragma once
// The missing packets on the Data Download tab: for the download selected in the list, the
// packets received, their range and the missing ranges; "Copy missing list" puts every line on
// the clipboard; complete downloads are marked in the list (green, and Qt::UserRole true).
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstddef>

#include "downloads/Missing.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace tarvik {

struct WindowState;

class MissingListView : public QObject {
    Q_OBJECT
public:
    // Places its controls on tab, below the reception map; downloadList is the tab's List5.
    MissingListView(QWidget* tab, QListWidget* downloadList, const WindowState& state);

    // After the stores grew: the list is worked out again once a second at most, and while a
    // load runs only after it.
    void Sync();
    // Works the list out now.
    void Refresh();

    QLineEdit* selectedLine() const { return line_; }
    QPushButton* copyButton() const { return copy_; }
    // Every line, as tarvik-decode --missing writes them.
    QStringList Lines() const;
    void CopyToClipboard();

    static constexpr int kRefreshMs = 1000;

private:
    void ShowSelected();
    void MarkComplete();

    const WindowState& state_;
    QListWidget* list_;
    QLineEdit* line_;
    QPushButton* copy_;
    QTimer refresh_;
    MissingList missing_;
    std::size_t packetsSeen_ = 0;  // the packet store's size that missing_ stands for
    int markedItems_ = -1;         // the list's item count when it was last marked
};

}  // namespace tarvik
