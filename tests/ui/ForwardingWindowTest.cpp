// Forwarding from the window: conf.ini and its dialog, the submit command, live frames.
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/Config.h"
#include "forward/Forwarder.h"
#include "forward/SubmitConfig.h"
#include "tests/network/LoopbackServer.h"
#include "tests/live/KissServer.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/Form1.h"
#include "ui/forwarding/FrameForwarding.h"
#include "ui/forwarding/SubmitSettingsDialog.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::WaitFor;
using test::TestWindow;

// An ASSERT inside this void helper returns from the helper only, and the calling test goes on;
// Truncate replaces any earlier contents.
void WriteConf(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// One conf.ini rewrite: the text before and the exact text expected after setting NORAD_ID and
// SUBMIT.
struct RewriteCase {
    const char* name;
    const char* before;
    const char* after;
};

// Lets gtest print a failing case by its name.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class ConfigRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(ConfigRewriteTest, OtherLinesAndCommentsStayAsWritten) {
    // The two keys are set in this order, which is also the order in which missing keys are
    // appended.
    const QString after = SetConfigValues(QString::fromUtf8(GetParam().before),
                                          {{QStringLiteral("NORAD_ID"), QStringLiteral("12345")},
                                           {QStringLiteral("SUBMIT"), QStringLiteral("YES")}});
    EXPECT_EQ(after.toStdString(), GetParam().after);
}

// Keys match regardless of case and spaces around '=' and are rewritten as KEY=value in place; a
// commented key is no match, so the keys are appended with the file's own CRLF line ends; a last
// line without an end gets one first; a key found twice ends up as one rewritten line.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, ConfigRewriteTest,
    ::testing::Values(
        RewriteCase{"EmptyFileGetsTheKeys", "", "NORAD_ID=12345\nSUBMIT=YES\n"},
        RewriteCase{"KeysRewrittenInPlace", "# station\nnorad_id = 1\nIMAGE_PATH=/x/\nSUBMIT=NO\n",
                    "# station\nNORAD_ID=12345\nIMAGE_PATH=/x/\nSUBMIT=YES\n"},
        RewriteCase{"CommentedKeyStaysAComment", "#NORAD_ID=1\r\nSCREENSHOT=YES\r\n",
                    "#NORAD_ID=1\r\nSCREENSHOT=YES\r\nNORAD_ID=12345\r\nSUBMIT=YES\r\n"},
        RewriteCase{"LastLineWithoutLineEnd", "SCREENSHOT=YES", "SCREENSHOT=YES\nNORAD_ID=12345\nSUBMIT=YES\n"},
        RewriteCase{"ARepeatedKeyKeepsItsLastLine", "SUBMIT=NO\nSUBMIT=NO\n", "SUBMIT=YES\nNORAD_ID=12345\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubmitConfigTest, KeysAreReadByTheRulesOfConfIni) {
    // Keys match regardless of case, values are trimmed so the callsign's trailing space goes,
    // "#NORAD_ID=1" is a comment, "yes" turns submitting on, and a missing SUBMIT_URL falls back
    // to the default.
    const forward::SubmitConfig config = forward::ReadSubmitConfig(
        QStringLiteral("station_callsign = DL1ABC \r\nSTATION_LATITUDE=50.77\nSTATION_LONGITUDE=-2.02\n"
                       "#NORAD_ID=1\nNORAD_ID=12345\nSubmit=yes\n"));
    EXPECT_EQ(config.station.callsign, "DL1ABC");
    EXPECT_EQ(config.station.latitude, "50.77");
    EXPECT_EQ(config.station.longitude, "-2.02");
    EXPECT_EQ(config.station.noradId, "12345");
    EXPECT_EQ(config.station.url, forward::kDefaultSubmitUrl);
    EXPECT_TRUE(config.enabled);
    // Empty text leaves submitting off.
    EXPECT_FALSE(forward::ReadSubmitConfig(QString()).enabled);
}

class ForwardingWindowTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    LoopbackServer server;
    TestWindow window;  // last: its sender finishes with the queue before the folder goes
    // folder is declared above, so it exists when this path is built from it.
    QString confPath = folder.filePath(QStringLiteral("conf.ini"));
    // A KISS capture from the repository's test data; the tests below count 5 frames in it.
    const QString capture = QString::fromLatin1(TARVIK_SOURCE_DIR) + QStringLiteral("/tests/data/cli/mini.kss");

    FrameForwarding& forwarding() { return *window.form->forwarding(); }

    // Writes conf.ini, shortens retries to 10 ms first and 50 ms at most so they happen within a
    // test's waits, then configures forwarding from the same text; the lambda lets the window
    // write settings back to this conf.ini.
    void Configure(const QByteArray& confText) {
        WriteConf(confPath, confText);
        network::RetryPolicy quick = forward::ForwardingPolicy();
        quick.firstRetry = 10ms;
        quick.longestRetry = 50ms;
        forwarding().SetRetryPolicy(quick);
        forwarding().Configure(forward::ReadSubmitConfig(QString::fromUtf8(confText)), folder.path(),
                               [this](const ConfigValues& values) { return WriteConfigValues(confPath, values); });
    }
    // Complete station settings with the loopback server as SUBMIT_URL and the given SUBMIT value.
    QByteArray Station(const char* submit) const { return Station(submit, server.Url()); }
    QByteArray Station(const char* submit, const std::string& url) const {
        return "# my station\nSCREENSHOT=YES\nSTATION_CALLSIGN=DL1ABC\nSTATION_LATITUDE=50.77\n"
               "STATION_LONGITUDE=-2.02\nNORAD_ID=12345\nSUBMIT_URL=" +
               QByteArray::fromStdString(url) + "\nSUBMIT=" + submit + "\n";
    }
    // A server URL where nothing answers, on a port that is never handed out for outgoing
    // connections: frames sent there stay queued.
    static std::string DeadUrl() { return "http://127.0.0.1:1/api/telemetry/"; }
    // The counts text beside the menus, polled by the waits below.
    QString Counts() { return forwarding().countsLabel()->text(); }
};

TEST_F(ForwardingWindowTest, SubmittingTheLoadedCapturesAsksFirstWithTheCount) {
    Configure(Station("NO"));
    window.OpenKiss({capture});
    window.dialogs->queueConfirm(false);
    window.Trigger("MnuSubmitLoaded");
    ASSERT_EQ(window.dialogs->questions().size(), 1u);
    // The question gives the number of frames in the loaded capture.
    EXPECT_TRUE(window.dialogs->questions()[0].contains(QStringLiteral("Submit 5 frames of the loaded captures")))
        << window.dialogs->questions()[0].toStdString();
    // Waits the full 100 ms, since the condition never holds, so that a send started in spite of
    // the No would have time to reach the server.
    WaitFor([] { return false; }, 100ms);
    EXPECT_TRUE(server.Requests().empty());

    window.dialogs->queueConfirm(true);
    window.Trigger("MnuSubmitLoaded");
    // With Yes all five are sent, even though conf.ini says SUBMIT=NO.
    ASSERT_TRUE(WaitFor([&] { return forwarding().sender()->Counts().accepted == 5; }));
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(forwarding().countsLabel()->text(), QStringLiteral("Forwarded: 5 accepted, 0 queued, 0 rejected"));
    // The counts have their place beside the menus; the status line still names the capture alone.
    EXPECT_TRUE(window.Text("Text4").endsWith(QStringLiteral("mini.kss"))) << window.Text("Text4").toStdString();

    // Submitting again finds all five already handled, so it only tells so and asks nothing.
    window.Trigger("MnuSubmitLoaded");
    ASSERT_EQ(window.dialogs->messages().size(), 1u);
    EXPECT_TRUE(window.dialogs->messages()[0].contains(QStringLiteral("5 were sent or queued before")))
        << window.dialogs->messages()[0].toStdString();
}

TEST_F(ForwardingWindowTest, SatnogsLogsAreNotSubmitted) {
    Configure(Station("YES"));
    window.OpenSatnogs({QString::fromLatin1(TARVIK_SOURCE_DIR) + QStringLiteral("/tests/data/cli/mini_satnogs.csv")});
    window.Trigger("MnuSubmitLoaded");
    ASSERT_EQ(window.dialogs->messages().size(), 1u);
    // Only KISS captures can be submitted; a Satnogs log gets a message and no question.
    EXPECT_TRUE(window.dialogs->messages()[0].contains(QStringLiteral("No KISS capture is loaded")));
    EXPECT_TRUE(window.dialogs->questions().empty());
}

TEST_F(ForwardingWindowTest, LiveFramesAreForwardedOnlyWhenSubmitIsOn) {
    const std::vector<std::uint8_t> frame = {0x86, 0xA2, 0x40, 0x01, 0x03, 0xF0};
    Configure(Station("NO"));
    // With SUBMIT=NO there is no sender, so the live frame goes nowhere.
    forwarding().ForwardLiveFrame(frame, "2019-01-02 03:04:05.678 UTC");
    EXPECT_EQ(forwarding().sender(), nullptr);

    // Configuring again with SUBMIT=YES creates the sender.
    Configure(Station("YES"));
    forwarding().ForwardLiveFrame(frame, "2019-01-02 03:04:05.678 UTC");
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
    // The frame travels as uppercase hex without separators.
    EXPECT_EQ(server.Requests()[0].form["frame"], QStringLiteral("86A2400103F0"));
}

TEST_F(ForwardingWindowTest, FramesOfALiveConnectionAreForwardedAndFilesLoadedAfterItAreNot) {
    Configure(Station("YES"));
    testing::KissServer kiss;
    ASSERT_TRUE(kiss.listen());
    // The KISS server is given two telemetry frames to send.
    kiss.add({{test::KissTelemetry({1, 2})}, false});
    window.form->state().workFolder = folder.path();
    // Answers the address prompt with host and port of the local KISS server.
    window.dialogs->queueText(QStringLiteral("127.0.0.1:%1").arg(kiss.port()));
    window.Trigger("MnuConnectKissServer");
    // One request per received frame.
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 2; }));
    // Live frames carry their receive time in the timestamp field.
    for (const auto& request : server.Requests()) EXPECT_FALSE(request.form["timestamp"].isEmpty());
    ASSERT_TRUE(WaitFor([&] { return forwarding().countsLabel()->text().contains(QStringLiteral("Forwarded: 2 accepted")); }))
        << forwarding().countsLabel()->text().toStdString();
    // The live line keeps its source and frame count: forwarding never takes its place.
    EXPECT_TRUE(window.Text("Text4").startsWith(QStringLiteral("KISS server 127.0.0.1:"))) << window.Text("Text4").toStdString();
    EXPECT_TRUE(window.Text("Text4").contains(QStringLiteral(" frames"))) << window.Text("Text4").toStdString();
    EXPECT_FALSE(window.Text("Text4").contains(QStringLiteral("Forwarded"))) << window.Text("Text4").toStdString();

    window.Trigger("MnuDisconnect");
    // Disconnecting removes the decoder's frame callback, so files loaded afterwards are not
    // forwarded.
    EXPECT_FALSE(window.form->state().decoder.onSatelliteFrame);
}

TEST_F(ForwardingWindowTest, IncompleteSettingsAreNamedBesideTheMenus) {
    // Latitude, longitude and NORAD ID are missing.
    Configure("SUBMIT=YES\nSTATION_CALLSIGN=DL1ABC\n");
    EXPECT_EQ(forwarding().sender(), nullptr);
    // No sender is created; the label says so, and its tooltip names what is missing, as does the
    // status line.
    EXPECT_EQ(forwarding().countsLabel()->text(), QStringLiteral("Not forwarding"));
    EXPECT_TRUE(forwarding().countsLabel()->toolTip().contains(QStringLiteral("latitude")))
        << forwarding().countsLabel()->toolTip().toStdString();
    EXPECT_TRUE(window.Text("Text4").contains(QStringLiteral("latitude"))) << window.Text("Text4").toStdString();
}

TEST_F(ForwardingWindowTest, TheSettingsDialogChecksThenRewritesConfIni) {
    Configure("# my station\nSCREENSHOT=YES\nSUBMIT=NO\n");
    QString problem;
    // The queued callback drives the dialog: first with latitude 95, which is refused, then with
    // 50.77, which is saved.
    window.dialogs->queueDialog([&](QDialog& d) {
        auto& dialog = static_cast<SubmitSettingsDialog&>(d);
        dialog.urlBox()->setText(QString::fromStdString(server.Url()));
        dialog.callsignBox()->setText(QStringLiteral("DL1ABC"));
        dialog.latitudeBox()->setText(QStringLiteral("95"));
        dialog.longitudeBox()->setText(QStringLiteral("-2.02"));
        dialog.noradBox()->setText(QStringLiteral("12345"));
        dialog.enabledBox()->setChecked(true);
        dialog.accept();
        // problem() is read between the two accepts, so it holds the reason for the first refusal.
        problem = dialog.problem();
        dialog.latitudeBox()->setText(QStringLiteral("50.77"));
        dialog.accept();
    });
    window.Trigger("MnuForwardingSettings");
    EXPECT_TRUE(problem.contains(QStringLiteral("latitude"))) << problem.toStdString();
    // Existing lines stay, SUBMIT is rewritten in place, and the other keys are appended in the
    // order callsign, latitude, longitude, NORAD ID, URL.
    EXPECT_EQ(test::ReadAll(confPath).toStdString(),
              "# my station\nSCREENSHOT=YES\nSUBMIT=YES\nSTATION_CALLSIGN=DL1ABC\nSTATION_LATITUDE=50.77\n"
              "STATION_LONGITUDE=-2.02\nNORAD_ID=12345\nSUBMIT_URL=" + server.Url() + "\n");
    // Forwarding is on at once.
    EXPECT_NE(forwarding().sender(), nullptr);
}

TEST_F(ForwardingWindowTest, ACancelledSettingsDialogWritesNothing) {
    Configure("SUBMIT=NO\n");
    // Nothing is queued for the dialog, and conf.ini must keep its exact bytes.
    window.Trigger("MnuForwardingSettings");
    EXPECT_EQ(test::ReadAll(confPath), QByteArray("SUBMIT=NO\n"));
}

TEST_F(ForwardingWindowTest, AnsweringNoToSubmitCreatesNoQueueNorLockNorCounts) {
    Configure(Station("NO"));
    window.OpenKiss({capture});
    window.dialogs->queueConfirm(false);
    window.Trigger("MnuSubmitLoaded");
    ASSERT_EQ(window.dialogs->questions().size(), 1u);
    // Neither the queue file nor its lock, sent and rejected companions exist after a No.
    for (const char* suffix : {"", ".lock", ".sent", ".rejected"})
        EXPECT_FALSE(QFileInfo::exists(forwarding().queuePath() + QLatin1String(suffix))) << suffix;
    EXPECT_EQ(forwarding().sender(), nullptr);
    // The counts label stays hidden and the status line never mentions forwarding.
    EXPECT_TRUE(forwarding().countsLabel()->isHidden());
    EXPECT_FALSE(window.Text("Text4").contains(QStringLiteral("Forwarded"))) << window.Text("Text4").toStdString();
}

TEST_F(ForwardingWindowTest, SavedSettingsTakeEffectAtOnceAndSendingGoesOn) {
    // The dead URL keeps all five frames queued.
    Configure(Station("NO", DeadUrl()));
    window.OpenKiss({capture});
    window.dialogs->queueConfirm(true);
    window.Trigger("MnuSubmitLoaded");
    ASSERT_TRUE(WaitFor([&] { return Counts() == QStringLiteral("Forwarded: 0 accepted, 5 queued, 0 rejected"); }))
        << Counts().toStdString();

    // Only the URL is changed; the accept still succeeds, so the other fields are already valid
    // when the dialog opens.
    window.dialogs->queueDialog([&](QDialog& d) {
        static_cast<SubmitSettingsDialog&>(d).urlBox()->setText(QString::fromStdString(server.Url()));
        d.accept();
    });
    window.Trigger("MnuForwardingSettings");
    EXPECT_FALSE(forwarding().countsLabel()->isHidden());
    // The frames queued for the dead URL go to the new one without being submitted again.
    ASSERT_TRUE(WaitFor([&] { return Counts() == QStringLiteral("Forwarded: 5 accepted, 0 queued, 0 rejected"); }))
        << Counts().toStdString();
    EXPECT_EQ(server.Requests().size(), 5u);
    // The new URL is also written to conf.ini.
    EXPECT_TRUE(test::ReadAll(confPath).contains("SUBMIT_URL=" + QByteArray::fromStdString(server.Url()) + "\n"));
}

TEST_F(ForwardingWindowTest, TheSettingsDialogNamesEveryBadFieldAtOnce) {
    Configure("SUBMIT=NO\n");
    QString problem;
    window.dialogs->queueDialog([&](QDialog& d) {
        auto& dialog = static_cast<SubmitSettingsDialog&>(d);
        dialog.urlBox()->setText(QString::fromStdString(server.Url()));
        dialog.callsignBox()->setText(QStringLiteral("DL1ABC"));
        // Three bad fields at once: a latitude that is no number, a longitude of 200 and a NORAD
        // ID of 0.
        dialog.latitudeBox()->setText(QStringLiteral("abc"));
        dialog.longitudeBox()->setText(QStringLiteral("200"));
        dialog.noradBox()->setText(QStringLiteral("0"));
        dialog.accept();
        problem = dialog.problem();
    });
    window.Trigger("MnuForwardingSettings");
    for (const char* named : {"latitude", "longitude", "NORAD"}) EXPECT_TRUE(problem.contains(QLatin1String(named))) << named;
    // Valid fields are not named in the problem text.
    for (const char* fine : {"URL", "call sign"}) EXPECT_FALSE(problem.contains(QLatin1String(fine))) << fine;
    // With any field refused, conf.ini is unchanged.
    EXPECT_EQ(test::ReadAll(confPath), QByteArray("SUBMIT=NO\n"));
}

struct DegreesCase {
    const char* name;
    QLocale::Language language;
    const char* typed;
    const char* saved;  // nullptr: refused, naming the latitude
};

void PrintTo(const DegreesCase& c, std::ostream* os) { *os << c.name; }

class DecimalSeparatorTest : public ::testing::TestWithParam<DegreesCase> {};

// The dialog is built alone with empty settings; the callback records what would be saved.
TEST_P(DecimalSeparatorTest, LatitudeIsReadWithTheUsersDecimalSeparator) {
    const DegreesCase& c = GetParam();
    std::optional<forward::SubmitConfig> saved;
    SubmitSettingsDialog dialog(forward::SubmitConfig{}, [&](const forward::SubmitConfig& values) {
        saved = values;
        return QString();
    });
    // The dialog's locale decides the decimal separator: German uses a comma, English a point.
    dialog.setLocale(QLocale(c.language));
    dialog.latitudeBox()->setText(QString::fromLatin1(c.typed));
    // A valid longitude leaves the latitude as the only thing that decides whether saving happens.
    dialog.longitudeBox()->setText(QStringLiteral("-2"));
    dialog.accept();
    if (!c.saved) {
        EXPECT_FALSE(saved);
        EXPECT_TRUE(dialog.problem().contains(QStringLiteral("latitude"))) << dialog.problem().toStdString();
        return;
    }
    ASSERT_TRUE(saved) << dialog.problem().toStdString();
    EXPECT_EQ(saved->station.latitude, c.saved);
}

// German accepts comma, point and surrounding spaces, English refuses a comma, and two separators
// are refused; a saved latitude always uses a point.
INSTANTIATE_TEST_SUITE_P(
    SettingsDialog, DecimalSeparatorTest,
    ::testing::Values(DegreesCase{"GermanComma", QLocale::German, "50,77", "50.77"},
                      DegreesCase{"GermanPoint", QLocale::German, "50.77", "50.77"},
                      DegreesCase{"GermanNegative", QLocale::German, " -33,9 ", "-33.9"},
                      DegreesCase{"EnglishPoint", QLocale::English, "50.77", "50.77"},
                      DegreesCase{"EnglishCommaIsNoDecimal", QLocale::English, "50,77", nullptr},
                      DegreesCase{"GermanTwoSeparators", QLocale::German, "50,7,7", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForwardingWindowTest, TheCountsBesideTheMenusAreShownWhole) {
    Configure(Station("YES"));
    window.form->show();
    ASSERT_TRUE(WaitFor([&] { return window.form->isVisible(); }));
    // The counts grow longer than they were when the menu bar was laid out.
    const std::vector<std::uint8_t> frame = {0x86, 0xA2, 0x40, 0x01, 0x03, 0xF0};
    // Twelve frames with distinct seconds 10 to 21, so the accepted count reaches two digits and
    // the text grows.
    for (int second = 10; second < 22; ++second)
        forwarding().ForwardLiveFrame(frame, "2019-01-02 03:04:" + std::to_string(second) + ".000 UTC");
    ASSERT_TRUE(WaitFor([&] { return forwarding().sender()->Counts().accepted == 12; }));
    // Lets the layout catch up with the last text change before measuring.
    QCoreApplication::processEvents();
    const QLabel* counts = forwarding().countsLabel();
    EXPECT_TRUE(counts->isVisible());
    // A width of at least the size hint means the text is not cut off; the label must also lie
    // inside the menu bar.
    EXPECT_GE(counts->width(), counts->sizeHint().width()) << counts->text().toStdString();
    EXPECT_TRUE(window.form->menuBar()->rect().contains(counts->geometry()));
}

TEST_F(ForwardingWindowTest, EachReasonSendingFailedForIsToldBesideTheCountsAndOnceInTheirTip) {
    Configure(Station("YES"));
    forward::Forwarder* sender = forwarding().sender();
    ASSERT_NE(sender, nullptr);
    // Two reasons in "URL: reason" form, emitted straight through the sender's signals.
    const QString certificate = QStringLiteral("https://db.example/api/telemetry/: certificate is not yet valid");
    const QString refused = QStringLiteral("http://127.0.0.1:9/api/telemetry/: connection refused");
    emit sender->sendingFailed(certificate);
    emit sender->sendingFailed(refused);
    emit sender->problem(QStringLiteral("cannot write submit-queue.txt: No space left on device"));
    emit sender->sendingFailed(certificate);  // a new sender tells its reasons again
    // The label ends with the latest reason without its URL.
    EXPECT_TRUE(forwarding().countsLabel()->text().endsWith(QStringLiteral(" - certificate is not yet valid")))
        << forwarding().countsLabel()->text().toStdString();
    const QString tip = forwarding().countsLabel()->toolTip();
    // Each reason appears once in the tooltip though the certificate one was emitted twice, and
    // the write problem is listed too.
    EXPECT_EQ(tip.count(certificate), 1) << tip.toStdString();
    EXPECT_EQ(tip.count(refused), 1) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("No space left on device"))) << tip.toStdString();

    // Once the server takes frames again the counts stand alone again.
    forwarding().ForwardLiveFrame(std::vector<std::uint8_t>{0x86, 0xA2, 0x40, 0x01, 0x03, 0xF0},
                                  "2019-01-02 03:04:05.678 UTC");
    ASSERT_TRUE(WaitFor([&] { return forwarding().countsLabel()->text().endsWith(QStringLiteral("1 accepted, 0 queued, 0 rejected")); }))
        << forwarding().countsLabel()->text().toStdString();
}

}  // namespace
}  // namespace tarvik
