// The chart as a picture that stands on its own: what it shows and the span on show above it.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "ui/chart/ChartGeometry.h"

namespace tarvik {

namespace {
// Zero-padded to two digits: 5 gives "05".
QString TwoDigits(std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString DateTimeText(std::int64_t seconds, bool withDate) {
    constexpr std::int64_t kDay = 86400;
    // Rounds the day count down for negative seconds: -1 gives day -1 and 86399 seconds into it,
    // 23:59:59 the day before 1970-01-01.
    const std::int64_t days = seconds >= 0 ? seconds / kDay : -((-seconds + kDay - 1) / kDay);
    const std::int64_t ofDay = seconds - days * kDay;
    QString time = TwoDigits(ofDay / 3600) + QLatin1Char(':') + TwoDigits(ofDay % 3600 / 60) + QLatin1Char(':') +
                   TwoDigits(ofDay % 60);
    if (!withDate) return time;
    // Days are counted from the Unix epoch date.
    const QDate date = QDate(1970, 1, 1).addDays(days);
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time;
}
}  // namespace

QString ChartWidget::pictureFileName() const {
    // The supplier may be unset or return an empty name; either way the plain default is offered.
    const QString name = pictureFileName_ ? pictureFileName_() : QString();
    return name.isEmpty() ? QStringLiteral("chart.png") : name;
}

QString ChartPictureFileName(const QString& inputPath, const QString& what) {
    QString subject = what;
    // Each character other than a letter, digit or hyphen becomes an underscore, then runs are
    // collapsed and trailing ones cut: "Bat V (mean)" becomes "Bat_V_mean".
    for (QChar& c : subject)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-')) c = QLatin1Char('_');
    while (subject.contains(QStringLiteral("__"))) subject.replace(QStringLiteral("__"), QStringLiteral("_"));
    while (subject.endsWith(QLatin1Char('_'))) subject.chop(1);
    // Without an input path the name has no folder.
    if (inputPath.isEmpty()) return subject + QStringLiteral(".png");
    const QFileInfo input(inputPath);
    // completeBaseName drops only the last suffix, so "run.a.kss" keeps "run.a".
    return QDir(input.absolutePath()).filePath(input.completeBaseName() + QLatin1Char('_') + subject + QStringLiteral(".png"));
}

QString ChartWidget::shownSpanText() const {
    const RowWindow rows = shownRows();
    if (rows.count == 0) return QStringLiteral("no rows");
    const QString count = rows.count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows.count);
    if (rowTimes_) {
        if (const auto span = TimeSpan(rows.first, rows.count, rowTimes_)) {
            // The end time omits its date when both ends share the same whole-day count.
            const bool sameDay = span->first / 86400 == span->second / 86400;
            return DateTimeText(span->first, true) + QStringLiteral(" to ") + DateTimeText(span->second, !sameDay) +
                   QStringLiteral(" UTC, ") + count;
        }
    }
    // Rows are numbered from 1: first row 0 with 67 rows gives "rows 1 to 67".
    return QStringLiteral("rows %1 to %2").arg(rows.first + 1).arg(rows.end());
}

QImage ChartWidget::toPicture() const {
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics tfm(titleFont);
    const QFontMetrics fm = fontMetrics();
    // The picture title falls back to the chart title.
    const QString title = pictureTitle_.isEmpty() ? title_ : pictureTitle_;
    // Header height: two margins, the title line when there is a title, and one line for the span.
    const int header = chart::kMargin + (title.isEmpty() ? 0 : tfm.height()) + fm.height() + chart::kMargin;
    QImage image(QSize(width(), height() + header), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setPen(palette().color(QPalette::WindowText));
    int y = chart::kMargin;
    if (!title.isEmpty()) {
        painter.setFont(titleFont);
        painter.drawText(QRect(chart::kMargin, y, width() - 2 * chart::kMargin, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        y += tfm.height();
    }
    painter.setFont(font());
    painter.drawText(QRect(chart::kMargin, y, width() - 2 * chart::kMargin, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownSpanText());
    // The chart is painted at the widget's size below the header, so the image is exactly taller
    // by the header.
    painter.translate(0, header);
    paintChart(painter, size());
    return image;
}

}  // namespace tarvik
