#include "ui/LoadProgress.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include "ui/Layout.h"

namespace tarvik {

LoadProgress::LoadProgress(QWidget* window, QWidget* clientArea, QProgressBar* bar)
    : QObject(window), bar_(bar), cancel_(new QPushButton(QStringLiteral("Cancel"), clientArea)),
      escape_(new QShortcut(QKeySequence(Qt::Key_Escape), window)) {
    cancel_->setObjectName(QStringLiteral("CancelLoad"));
    cancel_->setToolTip(QStringLiteral("Stop reading; what was read so far stays (Escape)"));
    // Over the right end of the progress bar's row, which the bar leaves free while a load runs.
    PlaceTw(cancel_, 9600, 9690, 975, 300);
    cancel_->hide();
    escape_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, &LoadProgress::RequestCancel);
    connect(escape_, &QShortcut::activated, this, &LoadProgress::RequestCancel);
}

void LoadProgress::Start() {
    cancelRequested_ = false;
    barWidth_ = bar_->width();
    bar_->resize(cancel_->x() - bar_->x() - Px(60), bar_->height());
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->show();
    cancel_->show();
    escape_->setEnabled(true);
}

void LoadProgress::Report(int percent) { bar_->setValue(percent); }

void LoadProgress::Finish() {
    escape_->setEnabled(false);
    cancel_->hide();
    bar_->hide();
    if (barWidth_ > 0) bar_->resize(barWidth_, bar_->height());
}

}  // namespace tarvik
