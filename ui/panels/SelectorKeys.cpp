#include "ui/panels/SelectorKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QScrollBar>

#include <optional>

namespace tarvik {

namespace {

// A scroll bar's own keys run backwards on a horizontal bar (its controls are inverted, for the
// vertical case) and Page Up / Page Down would move by the bar's page step of one, so the
// selector's keys are all handled here. Right, Up and Page Down move toward the maximum, Page Down
// forward and Page Up back as in Qt's own scroll bars.
class SelectorKeyFilter : public QObject {
public:
    SelectorKeyFilter(QScrollBar* selector, int pageStep) : QObject(selector), selector_(selector), pageStep_(pageStep) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != selector_ || event->type() != QEvent::KeyPress) return false;
        const std::optional<int> target = Target(static_cast<QKeyEvent*>(event)->key());
        if (!target) return false;
        selector_->setValue(*target);
        return true;
    }

private:
    std::optional<int> Target(int key) const {
        const int value = selector_->value();
        switch (key) {
            case Qt::Key_Right:
            case Qt::Key_Up: return value + 1;
            case Qt::Key_Left:
            case Qt::Key_Down: return value - 1;
            case Qt::Key_PageDown: return value + pageStep_;
            case Qt::Key_PageUp: return value - pageStep_;
            case Qt::Key_Home: return selector_->minimum();
            case Qt::Key_End: return selector_->maximum();
            default: return std::nullopt;
        }
    }

    QScrollBar* selector_;
    int pageStep_;
};

}  // namespace

void TakeSelectorKeys(QScrollBar* selector, int pageStep) {
    selector->setFocusPolicy(Qt::StrongFocus);
    selector->installEventFilter(new SelectorKeyFilter(selector, pageStep));
}

}  // namespace tarvik
