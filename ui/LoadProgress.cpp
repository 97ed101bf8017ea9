#include "ui/LoadProgress.h"

#include <QProgressBar>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>

#include "ui/Layout.h"

namespace tarvik {

LoadProgress::LoadProgress(QWidget* window, QWidget* clientArea, QProgressBar* bar)
    : QObject(window), window_(window), bar_(bar), cancel_(new QPushButton(QStringLiteral("Cancel"), clientArea)) {
    cancel_->setObjectName(QStringLiteral("CancelLoad"));
    cancel_->setToolTip(QStringLiteral("Stop reading; what was read so far stays (Escape)"));
    // Over the right end of the progress bar's row, which the bar leaves free while a load runs.
    PlaceTw(cancel_, 9600, 9690, 975, 300);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &LoadProgress::RequestCancel);
}

bool LoadProgress::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) return false;
    RequestCancel();
    return true;
}

void LoadProgress::Start() {
    cancelRequested_ = false;
    barWidth_ = bar_->width();
    bar_->resize(cancel_->x() - bar_->x() - Px(60), bar_->height());
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->show();
    cancel_->show();
    // The keys reach the window only while the reader lets events run, so a filter on the whole
    // program sees Escape whichever control has the focus.
    QCoreApplication::instance()->installEventFilter(this);
}

void LoadProgress::Report(int percent) { bar_->setValue(percent); }

void LoadProgress::Finish() {
    QCoreApplication::instance()->removeEventFilter(this);
    cancel_->hide();
    bar_->hide();
    if (barWidth_ > 0) bar_->resize(barWidth_, bar_->height());
}

}  // namespace tarvik
