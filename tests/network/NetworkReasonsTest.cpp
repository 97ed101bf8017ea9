// Retry-After as servers write it: seconds, or a date in any of HTTP's three forms.
#include "network/NetworkReasons.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace tarvik::network {
namespace {

TEST(RetryAfter, IsSecondsOrADateAndNothingElse) {
    EXPECT_EQ(RetryAfterPause("1"), std::chrono::milliseconds(1000));
    EXPECT_EQ(RetryAfterPause(" 2.5 "), std::chrono::milliseconds(2500));
    EXPECT_EQ(RetryAfterPause("Wed, 21 Oct 2015 07:28:00 GMT"), std::chrono::milliseconds(0));
    // A date to come is the wait until then, in each of HTTP's three date forms.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(90);
    const QLocale c = QLocale::c();
    for (const QString& form : {QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"), QStringLiteral("dddd, dd-MMM-yy hh:mm:ss 'GMT'"),
                                QStringLiteral("ddd MMM d hh:mm:ss yyyy")}) {
        const auto pause = RetryAfterPause(c.toString(later, form).toLatin1());
        ASSERT_TRUE(pause) << form.toStdString();
        EXPECT_NEAR(static_cast<double>(pause->count()), 90000.0, 3000.0) << c.toString(later, form).toStdString();
    }
    EXPECT_EQ(RetryAfterPause("soon"), std::nullopt);
    EXPECT_EQ(RetryAfterPause(""), std::nullopt);
}

}  // namespace
}  // namespace tarvik::network
