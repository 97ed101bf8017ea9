#pragma once
// "Open archive...": the span to load (from/to, UTC, the last 30 days at first) and what the
// archive holds in it.
#include <QDateTime>
#include <QDialog>

#include "archive/Archive.h"
#include "archive/Contents.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;

namespace tarvik {

class ArchiveDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultDays = 30;

    // archive: open for reading while the dialog lives; now: the end of the default span when the
    // archive holds no receive time (otherwise its newest one is).
    ArchiveDialog(Archive& archive, const QDateTime& now, QWidget* parent = nullptr);

    // [from, to) in UTC milliseconds; no bounds for the whole archive (frames without a receive
    // time included).
    ArchiveSpan Span() const;
    QDateTimeEdit* fromEdit() const { return from_; }
    QDateTimeEdit* toEdit() const { return to_; }
    QCheckBox* wholeArchive() const { return whole_; }
    QLabel* summary() const { return summary_; }
    // A line under the summary (insertions still under way); hidden while empty.
    void SetNote(const QString& text);
    QLabel* note() const { return note_; }

    // "1,234 transmissions (1,500 receptions) from 3 stations, first 2026-12-01 10:30:00 UTC, last ...".
    static QString SummaryText(const ArchiveSummary& summary);

private:
    void ShowSummary();

    Archive& archive_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QCheckBox* whole_;
    QLabel* summary_;
    QLabel* note_;
};

// A date-time edit in UTC to the minute.
QDateTimeEdit* MakeUtcEdit(QWidget* parent, const char* name, const QDateTime& value);

}  // namespace tarvik
