#pragma once
// Keeps a growing list at its end while the user leaves it there, as the record view follows the
// newest record: new lines scroll into view, and a list the user scrolled back stays where it is.
// It acts on the scroll bar's range, so lines that a hidden tab lays out only when it is shown are
// followed too.
#include <QObject>

class QAbstractScrollArea;

namespace tarvik {

class EndFollower : public QObject {
    Q_OBJECT

public:
    // Owned by the view.
    explicit EndFollower(QAbstractScrollArea* view);
    bool following() const { return following_; }

private:
    bool following_ = true;
};

}  // namespace tarvik
