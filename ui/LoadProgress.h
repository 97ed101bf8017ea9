#pragma once
// A capture load in progress: the progress bar, a Cancel button beside it and the Escape key,
// which ask the load to stop at its next look at the window.
#include <QObject>

class QProgressBar;
class QPushButton;
class QWidget;

namespace tarvik {

class LoadProgress : public QObject {
    Q_OBJECT

public:
    // window: where Escape is listened for and the button is placed (its client area).
    LoadProgress(QWidget* window, QWidget* clientArea, QProgressBar* bar);

    void Start();
    void Report(int percent);
    void Finish();
    bool cancelRequested() const { return cancelRequested_; }
    void RequestCancel() { cancelRequested_ = true; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    // Escape anywhere in the window while the load runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelRequested_ = false;
    int barWidth_ = 0;
};

}  // namespace tarvik
