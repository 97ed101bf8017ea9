#include "app/QtLocale.h"

#include <QDateTime>

namespace tarvik {

NumberLocale MakeNumberLocale(const QLocale& qlocale) {
    QLocale locale = qlocale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    NumberLocale result;
    const QString sep = locale.decimalPoint();
    result.decimalSeparator = sep.isEmpty() ? '.' : sep.at(0).toLatin1();
    if (result.decimalSeparator == 0) result.decimalSeparator = '.';
    // The C locale has no national date form; it writes dates the way the core does (ISO 8601).
    if (locale.language() == QLocale::C) return result;
    result.formatDateTime = [locale](const DateTime& dt) {
        const QDate date(dt.year, dt.month, dt.day);
        const QTime time(dt.hour, dt.minute, dt.second);
        // A general date-time: the short date and the time with seconds, never a time zone.
        QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
        if (!dateFormat.contains(QLatin1String("yyyy"))) dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        timeFormat.remove(QLatin1Char('t')).replace(QLatin1String("  "), QLatin1String(" "));
        const QString text = locale.toString(date, dateFormat) + QLatin1Char(' ') + locale.toString(time, timeFormat.trimmed());
        return text.toLatin1().toStdString();
    };
    return result;
}

}  // namespace tarvik
