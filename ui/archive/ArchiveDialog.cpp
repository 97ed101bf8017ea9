/*
 * Builds the "Open archive" dialog, where two UTC date-time edits to the minute and a "whole
 * archive" box choose a span, and a label shows what the archive holds in it. The default span
 * ends at the minute after the archive's newest receive time, or after `now` when it has none, and
 * starts kDefaultDays earlier. Each change to either edit or to the box runs SummarizeArchive over
 * Span() again and shows it through SummaryText. So the Archive passed in must stay open while the
 * dialog lives; SetNote adds an optional line under the summary.
 */
#include "ui/archive/ArchiveDialog.h"
#include "archive/Adding.h"
#include "archive/Contents.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Keeps the first 19 characters of UtcTimeText's text, which are the date and the time to the
// second, and marks them as UTC.
QString TimeText(std::int64_t ms) { return QString::fromStdString(UtcTimeText(ms).substr(0, 19)) + QStringLiteral(" UTC"); }

// The end of the default span: the next whole minute, so that a frame of this minute is inside.
QDateTime NextMinute(const QDateTime& now) {
    // setTime with only hour and minute zeroes the seconds and milliseconds. For example,
    // 10:30:42.500 becomes 10:30:00 and then 10:31:00, and a time already on 10:30:00 also goes to
    // 10:31:00. The end therefore always lies after `now`, which the half-open [from, to) span
    // needs.
    QDateTime utc = now.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute()));
    return utc.addSecs(60);
}

}  // namespace

// The value is turned to UTC before it is set, so the edit shows the same instant in UTC whatever
// zone `value` carries. `name` becomes the object name the widget is found by.
QDateTimeEdit* MakeUtcEdit(QWidget* parent, const char* name, const QDateTime& value) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
    edit->setCalendarPopup(true);
    edit->setDateTime(value.toUTC());
    return edit;
}

ArchiveDialog::ArchiveDialog(Archive& archive, const QDateTime& now, QWidget* parent)
    : QDialog(parent), archive_(archive) {
    setObjectName(QStringLiteral("ArchiveDialog"));
    setWindowTitle(QStringLiteral("Open archive"));
    // The archive's own latest days: an archive of an earlier season shows its passes, not an
    // empty month of the clock.
    const std::optional<std::int64_t> newest = NewestReceiveTime(archive);
    // The newest receive time is read as UTC milliseconds. If it is 10:30:42, the span ends at
    // 10:31:00 that day and starts 30 days before.
    const QDateTime end = NextMinute(newest ? QDateTime::fromMSecsSinceEpoch(*newest, Qt::UTC) : now);
    from_ = MakeUtcEdit(this, "ArchiveFrom", end.addDays(-kDefaultDays));
    to_ = MakeUtcEdit(this, "ArchiveTo", end);
    whole_ = new QCheckBox(QStringLiteral("The whole archive"), this);
    whole_->setObjectName(QStringLiteral("ArchiveWhole"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("ArchiveSummary"));
    summary_->setWordWrap(true);
    summary_->setMinimumWidth(360);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("ArchiveNote"));
    note_->setWordWrap(true);
    note_->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("From:"), from_);
    form->addRow(QStringLiteral("To:"), to_);
    form->addRow(QString(), whole_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Open"));
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QString::fromStdString(archive.path), this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);
    layout->addLayout(form);
    layout->addWidget(summary_);
    layout->addWidget(note_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(from_, &QDateTimeEdit::dateTimeChanged, this, &ArchiveDialog::ShowSummary);
    connect(to_, &QDateTimeEdit::dateTimeChanged, this, &ArchiveDialog::ShowSummary);
    // With the box checked, the edits are greyed out and Span() ignores them. The summary is
    // computed again at once for the whole archive.
    connect(whole_, &QCheckBox::toggled, this, [this](bool whole) {
        from_->setEnabled(!whole);
        to_->setEnabled(!whole);
        ShowSummary();
    });
    // The edits got their values before these connections existed, so the first summary has to be
    // asked for here.
    ShowSummary();
}

void ArchiveDialog::SetNote(const QString& text) {
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

// A default ArchiveSpan, with no bounds, stands for the whole archive.
ArchiveSpan ArchiveDialog::Span() const {
    ArchiveSpan span;
    if (whole_->isChecked()) return span;
    span.sinceMs = from_->dateTime().toMSecsSinceEpoch();
    span.untilMs = to_->dateTime().toMSecsSinceEpoch();
    return span;
}

// A failed summary shows its own error text, and an empty span gets a sentence of its own. The
// count lambda uses the singular only for exactly 1: 1 transmission, 3 receptions and 1 station
// give "1 transmission (3 receptions) from 1 station".
QString ArchiveDialog::SummaryText(const ArchiveSummary& summary) {
    if (!summary.status.ok) return QString::fromStdString(summary.status.error);
    if (summary.transmissions == 0) return QStringLiteral("The archive holds no transmission in this span.");
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    QString text = count(summary.transmissions, "transmission", "transmissions") + QStringLiteral(" (") +
                   count(summary.receptions, "reception", "receptions") + QStringLiteral(") from ") +
                   count(summary.stations, "station", "stations");
    // The first and last times are optional and are added only when the summary carries them.
    if (summary.firstMs) text += QStringLiteral(", first received ") + TimeText(*summary.firstMs);
    if (summary.lastMs) text += QStringLiteral(", last ") + TimeText(*summary.lastMs);
    return text;
}

// The archive is queried synchronously on the window's thread, at every change of the edits or of
// the box.
void ArchiveDialog::ShowSummary() { summary_->setText(SummaryText(SummarizeArchive(archive_, Span()))); }

}  // namespace tarvik
