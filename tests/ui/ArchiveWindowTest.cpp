// The station archive in the window: the Archive menu, what open commands and live runs add to
// it, loading a span of it, the missing list of the Data Download tab, forwarding after an archive
// load, and fetching the network's frames from a server on the loopback interface.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "WindowFixtures.h"
#include "archive/Archive.h"
#include "archive/Adding.h"
#include "archive/Contents.h"
#include "downloads/Missing.h"
#include "export/CsvExport.h"
#include "input/Readers.h"
#include "tests/WaitFor.h"
#include "tests/fetch/TelemetryListServer.h"
#include "tests/live/KissServer.h"
#include "app/Config.h"
#include "ui/archive/ArchiveDialog.h"
#include "ui/archive/ArchiveMenu.h"
#include "ui/archive/ArchiveSettings.h"
#include "ui/archive/ArchiveWriter.h"
#include "ui/panels/DownloadPanel.h"
#include "ui/archive/FetchDialog.h"
#include "ui/forwarding/FrameForwarding.h"
#include "ui/panels/MissingListView.h"

namespace tarvik::test {
namespace {

using testing::WaitFor;

// The sample pass was received on 2026-11-03; the dialogs' last 30 days end here.
const QDateTime kNow(QDate(2026, 11, 20), QTime(12, 0, 30), Qt::UTC);

// A test window with an archive in a fresh work folder: station N0CALL unless another is given,
// NORAD ID 99999, and config written to conf.ini there. The menu's clock is pinned to kNow, so the
// spans the dialogs offer do not follow the real date.
struct ArchiveWindow {
    explicit ArchiveWindow(const QString& station = QStringLiteral("N0CALL")) {
        confPath = work.Path(QStringLiteral("conf.ini"));
        w.form->state().workFolder = work.path();
        settings.path = work.Path(QStringLiteral("archive.sqlite"));
        settings.station = station;
        settings.noradId = QStringLiteral("99999");
        // Settings written back, such as a remembered token, go to this test's conf.ini.
        settings.writeConfig = [path = confPath](const ConfigValues& values) { return WriteConfigValues(path, values); };
        menu()->clock = [] { return kNow; };
        menu()->Configure(settings);
    }
    ArchiveMenu* menu() const { return w.form->archiveMenu(); }
    // True once the writer has no insertions pending, false if WaitFor gives up. It needs a
    // configured archive, because writer() is null when the path is empty.
    bool WaitForInsertions() const {
        return WaitFor([&] { return menu()->writer()->Pending() == 0; });
    }
    // Opens the archive read-only. If it cannot be opened, the summary carries only that status,
    // so callers can print its error.
    ArchiveSummary Summary(const ArchiveSpan& span = {}) const {
        Archive archive;
        ArchiveSummary summary;
        summary.status = tarvik::OpenArchive(archive, settings.path.toStdString(), ArchiveAccess::ReadOnly);
        return summary.status.ok ? SummarizeArchive(archive, span) : summary;
    }
    // "Open archive..." with the dialog's defaults, or the whole archive.
    void OpenArchiveCommand(bool whole = false) {
        // The handler is queued before the trigger because the dialog opens during it. Checking
        // wholeArchive asks for all of the archive instead of the dialog's default span.
        w.dialogs->queueDialog([whole](QDialog& dialog) {
            if (whole) static_cast<ArchiveDialog&>(dialog).wholeArchive()->setChecked(true);
            dialog.accept();
        });
        w.Trigger("MnuOpenArchive");
    }

    TestWindow w;
    CaptureFolder work;
    QString confPath;
    ArchiveSettings settings;
};

QString SamplePass() { return QString::fromStdString(SamplePath("tarvik_pass.kss")); }

// The records as CSV text, so a load from the archive can be compared with the capture's own
// decode.
std::string Csv(const DecoderState& state) {
    std::ostringstream out;
    WriteCsv(out, state.records, '.');
    return out.str();
}

// The missing list as text lines, comparable between two decoder states.
QStringList MissingLines(const DecoderState& state) {
    QStringList lines;
    for (const std::string& line : MissingListLines(ComputeMissingList(state.packetStore))) lines << QString::fromStdString(line);
    return lines;
}

// The capture alone, as the window decodes it.
DecoderState Decoded(const QString& capture) {
    // A fresh state decoded apart from any window; this is the baseline an archive load must
    // reproduce.
    DecoderState state;
    ResetForOpen(state, true);
    DecodeKissFile(state, capture.toStdString());
    return state;
}

TEST(ArchiveSettings, ComeFromConfIniWithTheArchiveInTheWorkFolderUnlessSaidElse) {
    const QString work = QStringLiteral("/data/work");
    struct Case {
        const char* conf;
        QString path;
        QString station;
    };
    // Empty conf puts archive.sqlite in the work folder, and ARCHIVE=NO in either case turns the
    // archive off. The call sign is upper-cased and cut at the dash (kb9jhu-EM69uf gives KB9JHU).
    // A # line is ignored. A later ARCHIVE line wins, and a relative path lands in the work
    // folder.
    const Case cases[] = {
        {"", work + QStringLiteral("/archive.sqlite"), QString()},
        {"ARCHIVE=NO\nSTATION_CALLSIGN=kb9jhu-EM69uf\n", QString(), QStringLiteral("KB9JHU")},
        {"archive = no\n", QString(), QString()},
        {"ARCHIVE=/srv/station.sqlite\n# ARCHIVE=NO\n", QStringLiteral("/srv/station.sqlite"), QString()},
        {"ARCHIVE=NO\nARCHIVE=passes.sqlite\n", work + QStringLiteral("/passes.sqlite"), QString()},
    };
    for (const Case& c : cases) {
        const ArchiveSettings settings = ReadArchiveSettings(QString::fromLatin1(c.conf), work);
        EXPECT_EQ(settings.path, c.path) << c.conf;
        EXPECT_EQ(settings.station, c.station) << c.conf;
    }
    // The token loses the spaces around it.
    const ArchiveSettings fetch = ReadArchiveSettings(QStringLiteral("NORAD_ID=99999\nSATNOGS_TOKEN= abc123 \n"), work);
    EXPECT_EQ(fetch.noradId, QStringLiteral("99999"));
    EXPECT_EQ(fetch.token, QByteArray("abc123"));
}

TEST(ArchiveWindow, MenuOffersOpenAndFetchAndIsOffWithArchiveNo) {
    ArchiveWindow a;
    EXPECT_EQ(a.w.Find<QMenu>(QStringLiteral("MnuArchive"))->title(), QStringLiteral("Archive"));
    EXPECT_EQ(a.w.Find<QAction>(QStringLiteral("MnuOpenArchive"))->text(), QStringLiteral("Open archive..."));
    EXPECT_EQ(a.w.Find<QAction>(QStringLiteral("MnuFetchFrames"))->text(), QStringLiteral("Fetch the network's frames..."));
    EXPECT_TRUE(a.w.Find<QAction>(QStringLiteral("MnuOpenArchive"))->isEnabled());

    // An empty path leaves no writer and both actions disabled. A capture opened afterwards
    // creates no archive file.
    ArchiveSettings off = a.settings;
    off.path.clear();
    a.menu()->Configure(off);
    EXPECT_EQ(a.menu()->writer(), nullptr);
    EXPECT_FALSE(a.w.Find<QAction>(QStringLiteral("MnuOpenArchive"))->isEnabled());
    EXPECT_FALSE(a.w.Find<QAction>(QStringLiteral("MnuFetchFrames"))->isEnabled());
    a.w.OpenKiss({SamplePass()});
    EXPECT_FALSE(QFileInfo::exists(a.settings.path));
}

TEST(ArchiveWindow, OpenCommandAddsItsCaptureOffTheWindowThreadAndNothingWhenAnInputCannotBeRead) {
    ArchiveWindow a;
    a.w.OpenKiss({SamplePass()});
    // The load is over and the panes show it; the archive is still being filled.
    EXPECT_EQ(a.w.form->state().decoder.records.RecordCount(), 67);
    // Exactly one insertion is queued for the whole capture.
    EXPECT_EQ(a.menu()->writer()->Pending(), 1);
    ASSERT_TRUE(a.WaitForInsertions());
    const ArchiveSummary summary = a.Summary();
    ASSERT_TRUE(summary.status.ok) << summary.status.error;
    EXPECT_EQ(summary.receptions, 133);  // every data frame of the capture
    EXPECT_EQ(summary.stations, 1);
    // The status line says where they went, once, after what the load said.
    const QString note = QStringLiteral(" - %1: 133 receptions added").arg(QFileInfo(a.settings.path).fileName());
    EXPECT_TRUE(a.w.Text("Text4").endsWith(note)) << a.w.Text("Text4").toStdString();
    // The count of 1 guards against the note being added twice.
    EXPECT_EQ(a.w.Text("Text4").count(note), 1);

    ArchiveWindow b;
    // One input does not exist, so nothing is queued. The readable capture is not archived either,
    // and no file is made.
    b.w.OpenKiss({SamplePass(), b.work.Path(QStringLiteral("gone.kss"))});
    EXPECT_EQ(b.menu()->writer()->Pending(), 0);
    EXPECT_FALSE(QFileInfo::exists(b.settings.path));
}

// The clock of the test is weeks after the sample's pass: the span offered is the archive's own.
TEST(ArchiveWindow, OpenArchiveOffersTheArchivesOwnLast30DaysWithASummaryAndLoadsThemLikeTheCapture) {
    ArchiveWindow a;
    a.w.OpenKiss({SamplePass()});
    ASSERT_TRUE(a.WaitForInsertions());
    // The capture decoded on its own, the reference every pane of the archive load is compared
    // with.
    const DecoderState capture = Decoded(SamplePass());

    a.w.dialogs->queueDialog([](QDialog& dialog) {
        auto& d = static_cast<ArchiveDialog&>(dialog);
        // To is 10:27, the whole minute after the last reception at 10:26:35. From is 30 days
        // before it, 2026-10-04 10:27, nowhere near kNow's 2026-11-20.
        EXPECT_EQ(d.toEdit()->dateTime(), QDateTime(QDate(2026, 11, 3), QTime(10, 27), Qt::UTC));
        EXPECT_EQ(d.fromEdit()->dateTime(), QDateTime(QDate(2026, 10, 4), QTime(10, 27), Qt::UTC));
        EXPECT_EQ(d.summary()->text(),
                  QStringLiteral("133 transmissions (133 receptions) from 1 station, first received 2026-11-03 "
                                 "10:15:05 UTC, last 2026-11-03 10:26:35 UTC"));
        d.accept();
    });
    a.w.Trigger("MnuOpenArchive");

    const DecoderState& loaded = a.w.form->state().decoder;
    EXPECT_EQ(Csv(loaded), Csv(capture));
    EXPECT_EQ(loaded.beaconLog, capture.beaconLog);
    EXPECT_EQ(loaded.downloadList, capture.downloadList);
    EXPECT_EQ(MissingLines(loaded), MissingLines(capture));
    EXPECT_EQ(a.w.Text("Text4"), QFileInfo(a.settings.path).fileName() +
                                     QStringLiteral(" from 2026-10-04 10:27:00 until 2026-11-03 10:27:00"));
    const QString input = a.w.form->state().currentInputPath;
    // The load's input name spells the span in UTC. The snapshot name is that name lower-cased
    // with .bmp added.
    EXPECT_EQ(QFileInfo(input).fileName(), QStringLiteral("archive_20261004T1027Z_to_20261103T1027Z"));
    EXPECT_EQ(Form1::SnapshotFileName(input), QStringLiteral("archive_20261004t1027z_to_20261103t1027z.bmp"));
    // A load from the archive adds nothing back.
    EXPECT_EQ(a.menu()->writer()->Pending(), 0);
    EXPECT_EQ(a.Summary().receptions, 133);

    // Its CSV goes where the user says, offered under the span's name; cancelled, nothing is written.
    a.w.dialogs->queueCancel();
    a.w.Trigger("WriteCSVFile");
    ASSERT_FALSE(a.w.dialogs->requests().empty());
    // The save dialog suggests the span's name with .csv.
    EXPECT_EQ(QFileInfo(a.w.dialogs->requests().back().folder).fileName(),
              QStringLiteral("archive_20261004T1027Z_to_20261103T1027Z.csv"));
    // Nothing is written beside the input path, either after the cancel or after the real save
    // below.
    EXPECT_FALSE(QFileInfo::exists(input + QStringLiteral(".csv")));
    QTemporaryDir chosen;
    const QString target = chosen.filePath(QStringLiteral("december.csv"));
    a.w.dialogs->queueFiles({target});
    a.w.Trigger("WriteCSVFile");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), Csv(loaded));
    EXPECT_FALSE(QFileInfo::exists(input + QStringLiteral(".csv")));
}

TEST(ArchiveWindow, WhatTheArchiveHoldsNamesItsStationsSourcesAndDownloads) {
    ArchiveWindow a;
    a.w.OpenKiss({SamplePass()});
    ASSERT_TRUE(a.WaitForInsertions());
    a.w.Trigger("MnuArchiveContents");
    // Contents comes as one message. Each part below must appear in it: the file name with counts,
    // the stations heading, the capture's absolute path as --forget takes it, and the 01204 line.
    ASSERT_EQ(a.w.dialogs->messages().size(), 1);
    const QString said = a.w.dialogs->messages()[0];
    for (const QString& part : {QFileInfo(a.settings.path).fileName() + QStringLiteral(": 133 transmissions, 133 receptions, "),
                                QStringLiteral("\nstations:\n  "), QStringLiteral("\nsources (as --forget takes them):\n  ") +
                                    QDir::toNativeSeparators(QFileInfo(SamplePass()).absoluteFilePath()),
                                QStringLiteral("\n  01204: 24 of 28 packets (02334-02361), missing 02336-02337 02351 02357")})
        EXPECT_TRUE(said.contains(part)) << part.toStdString() << "\n" << said.toStdString();
}

TEST(ArchiveWindow, ShowInBrowserServesTheSeasonOnLoopbackAndOpensIt) {
    ArchiveWindow a;
    QUrl opened;
    a.menu()->openUrl = [&](const QUrl& url) { opened = url; };
    a.w.Trigger("MnuShowInBrowser");
    // Before any capture is added, the command answers with one message.
    ASSERT_EQ(a.w.dialogs->messages().size(), 1) << "an archive that holds nothing yet says so";
    a.w.OpenKiss({SamplePass()});
    ASSERT_TRUE(a.WaitForInsertions());
    a.w.Trigger("MnuShowInBrowser");
    ASSERT_TRUE(opened.isValid());
    EXPECT_EQ(opened.host(), QStringLiteral("127.0.0.1"));
    QNetworkAccessManager network;
    QByteArray manifest;
    // The served site may not answer at once, so the GET of site.json is repeated until one reply
    // returns HTTP 200. Each reply is waited out and its body kept.
    ASSERT_TRUE(WaitFor([&] {
        QNetworkReply* reply = network.get(QNetworkRequest(opened.resolved(QUrl(QStringLiteral("site.json")))));
        WaitFor([&] { return reply->isFinished(); });
        manifest = reply->readAll();
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }));
    // site.json counts the same 67 records the window shows.
    EXPECT_EQ(QJsonDocument::fromJson(manifest).object()[QStringLiteral("records")].toInt(), 67);
    EXPECT_TRUE(a.w.form->statusLine()->text().contains(opened.toString())) << a.w.form->statusLine()->text().toStdString();
}

TEST(ArchiveWindow, MissingListShowsTheSelectedDownloadMarksCompleteOnesAndCopiesEveryLine) {
    ArchiveWindow a;
    a.w.OpenKiss({SamplePass()});
    MissingListView* view = a.w.form->downloadPanel()->missingList();
    QListWidget* list = a.w.Find<QListWidget>(QStringLiteral("List5"));
    ASSERT_EQ(list->count(), 2);
    // Row 0 is 01203 and row 1 is 01204; selecting a row puts its missing line in MissingLine.
    list->setCurrentRow(1);  // 01204
    EXPECT_EQ(a.w.Text("MissingLine"),
              QStringLiteral("01204: 24 of 28 packets (02334-02361), missing 02336-02337 02351 02357"));
    // Qt::UserRole holds whether a download is complete.
    EXPECT_TRUE(list->item(0)->data(Qt::UserRole).toBool()) << "01203 is complete";
    EXPECT_FALSE(list->item(1)->data(Qt::UserRole).toBool());
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("01203"));  // the identifier the assembly takes

    a.w.Find<QPushButton>(QStringLiteral("CopyMissingList"))->click();
    const QStringList expected = MissingLines(a.w.form->state().decoder);
    // The clipboard gets every line, not only the selected one, each ended by a newline.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(view->Lines(), expected);
    EXPECT_EQ(expected.size(), 2);
}

TEST(ArchiveWindow, LiveFramesReachTheArchiveWhileTheSourceIsConnected) {
    ArchiveWindow a;
    testing::KissServer server;
    ASSERT_TRUE(server.listen());
    // The server sends telemetry 1, 2 and 3. The queued text answers the window's address prompt.
    server.add({{KissTelemetry({1, 2, 3})}, false});
    a.w.dialogs->queueText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    a.w.Trigger("MnuConnectKissServer");
    // Committed on the way, not only at Disconnect.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(a.settings.path) && a.Summary().receptions == 3; }))
        << a.Summary().receptions;
    EXPECT_NE(a.w.form->liveRun(), nullptr);
    // A fourth frame sent while connected must reach the panes, making four records.
    server.sendMore(KissTelemetry({4}));
    ASSERT_TRUE(WaitFor([&] { return a.w.form->state().decoder.records.RecordCount() == 4; }));
    a.w.Trigger("MnuDisconnect");
    ASSERT_TRUE(a.WaitForInsertions());
    const ArchiveSummary summary = a.Summary();
    // After Disconnect the archive holds all four.
    EXPECT_EQ(summary.receptions, 4);
    EXPECT_EQ(summary.stations, 1);
    EXPECT_TRUE(summary.firstMs.has_value()) << "live frames carry their arrival time";
}

TEST(ArchiveWindow, ExitFinishesTheInsertionsUnderWayAndSaysSoBeforeTheWindowCloses) {
    ArchiveWindow a;
    a.w.form->show();
    a.w.OpenKiss({SamplePass()});
    // Right after OpenKiss the insertion is still under way, so Exit has work to wait for.
    ASSERT_GT(a.menu()->writer()->Pending(), 0);
    a.w.Trigger("MenuFileExit");
    EXPECT_TRUE(a.w.Text("Text4").startsWith(QStringLiteral("Finishing the archive: 1 insertions under way")))
        << a.w.Text("Text4").toStdString();
    // Exit does not close at once. The window stays visible while the writer finishes, and it
    // closes by itself once nothing is pending.
    EXPECT_TRUE(a.w.form->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !a.w.form->isVisible(); }));
    EXPECT_EQ(a.menu()->writer()->Pending(), 0);
    EXPECT_EQ(a.Summary().receptions, 133);
}

TEST(ArchiveWindow, SubmitAfterAnArchiveLoadOffersOnlyThisStationsOwnReceptions) {
    ArchiveWindow a;
    a.w.OpenKiss({SamplePass()});
    ASSERT_TRUE(a.WaitForInsertions());
    {
        // Another station's log of the same pass, and a frame fetched from the network.
        Archive archive;
        // A second, read-write handle adds what the window never captured: DL1ABC's log of the
        // same pass and two fetched frames.
        ASSERT_TRUE(OpenArchive(archive, a.settings.path.toStdString(), ArchiveAccess::ReadWrite).ok);
        ASSERT_TRUE(AddLogFile(archive, SamplePath("tarvik_pass_satnogs.csv"), "DL1ABC").status.ok);
        Reception fetched;
        // TelemetryInfo 4242 and 4343 differ, so the two fetched frames are distinct receptions.
        fetched.ax25 = SatelliteFrame(TelemetryInfo(4242));
        fetched.receivedMs = QDateTime(QDate(2026, 11, 3), QTime(10, 20), Qt::UTC).toMSecsSinceEpoch();
        fetched.station = "G4XRT";
        fetched.kind = SourceKind::Fetched;
        fetched.sourceName = "SatNOGS DB observation 1";
        // This station's own frame, forwarded and fetched back: no reception of its own again.
        Reception fetchedBack = fetched;
        fetchedBack.ax25 = SatelliteFrame(TelemetryInfo(4343));
        fetchedBack.station = "N0CALL";
        fetchedBack.sourceName = "SatNOGS DB observation 2";
        const Reception both[] = {fetched, fetchedBack};
        ASSERT_TRUE(AddReceptions(archive, both).status.ok);
    }
    a.OpenArchiveCommand();
    ASSERT_TRUE(a.menu()->loadedSpan().has_value());
    // More than the capture's 67 records, because the fetched frames are decoded too.
    EXPECT_GT(a.w.form->state().decoder.records.RecordCount(), 67) << "the fetched frame is on show";

    std::vector<SubmittableFrame> fromCapture;
    DecoderState state;
    // Collects each satellite frame with its receive time as the capture decodes; OwnFrames must
    // match this set.
    state.onSatelliteFrame = [&](std::span<const std::uint8_t> ax25, const std::string& rxTime) {
        fromCapture.push_back({{ax25.begin(), ax25.end()}, rxTime});
    };
    DecodeKissFile(state, SamplePass().toStdString());
    QStringList errors;
    std::vector<SubmittableFrame> own = a.menu()->OwnFrames(errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The archive gives them in receive-time order, the capture in the order the TNC wrote them.
    const auto byTime = [](const SubmittableFrame& x, const SubmittableFrame& y) {
        // Ties on time fall back to the frame bytes, so equal times sort the same way in both
        // lists.
        return std::tie(x.rxTime, x.ax25) < std::tie(y.rxTime, y.ax25);
    };
    std::sort(own.begin(), own.end(), byTime);
    std::sort(fromCapture.begin(), fromCapture.end(), byTime);
    // Same count and same frames. DL1ABC's log, G4XRT's fetched frame and the fetched-back N0CALL
    // frame are all left out.
    ASSERT_EQ(own.size(), fromCapture.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(own[i].ax25, fromCapture[i].ax25) << i;
        EXPECT_EQ(own[i].rxTime, fromCapture[i].rxTime) << i;
    }

    // Without a call sign the archive cannot tell whose receptions are whose.
    ArchiveSettings anonymous = a.settings;
    anonymous.station.clear();
    a.menu()->Configure(anonymous);
    a.menu()->SetLoadedSpan({});
    EXPECT_TRUE(a.menu()->OwnFrames(errors).empty());
    // The newest error is checked, and it names the missing key.
    EXPECT_TRUE(errors.last().contains(QStringLiteral("STATION_CALLSIGN"))) << errors.join(QLatin1Char('\n')).toStdString();
}

// Frames as the network lists them, one every 10 s from 10:15 UTC that day.
std::vector<testing::ListedFrame> NetworkFrames(int count, QDate day = QDate(2026, 11, 3)) {
    // Observers alternate, DL1ABC on even i and KB9JHU on odd, so two or more frames come from 2
    // stations. Telemetry 5000+i makes each frame distinct.
    std::vector<testing::ListedFrame> frames;
    const std::int64_t start = QDateTime(day, QTime(10, 15), Qt::UTC).toMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        const std::vector<std::uint8_t> frame = SatelliteFrame(TelemetryInfo(5000 + i));
        QJsonObject o;
        o.insert("norad_cat_id", 99999);
        // The frame travels as hex text, as the listing carries it.
        o.insert("frame", QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(frame.data()),
                                                         static_cast<qsizetype>(frame.size())).toHex()));
        o.insert("observer", i % 2 ? "KB9JHU-EM69uf" : "DL1ABC-JO40hd");
        // Frame i is 10 s after frame i-1, so frame 29 is at 10:15 + 290 s = 10:19:50.
        const std::int64_t ms = start + 10000LL * i;
        o.insert("timestamp", QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate));
        o.insert("observation_id", 7000 + i);
        frames.push_back({o, ms});
    }
    return frames;
}

struct FetchWindow : ArchiveWindow {
    // The server accepts only the token s3cret.
    FetchWindow() : server("s3cret") {
        network::RetryPolicy fast = fetch::FetchingPolicy();
        // Retries start after 50 ms instead of the fetching policy's own first wait, so the
        // throttled request in these tests is retried quickly.
        fast.firstRetry = std::chrono::milliseconds(50);
        menu()->SetFetchPolicy(fast, 600);
        // Fetch frames opens the dialog, which is kept here and pointed at the loopback server's
        // URL.
        w.Trigger("MnuFetchFrames");
        dialog = menu()->fetchDialog();
        dialog->urlEdit()->setText(QString::fromStdString(server.Url()));
    }
    testing::TelemetryListServer server;
    FetchDialog* dialog = nullptr;
};

TEST(FetchWindow, FetchesIntoTheArchiveWithAProgressLineWhileTheWindowStaysUsable) {
    FetchWindow f;
    ASSERT_NE(f.dialog, nullptr);
    EXPECT_TRUE(f.dialog->isVisible());
    EXPECT_FALSE(f.dialog->isModal());
    EXPECT_EQ(f.dialog->noradEdit()->text(), QStringLiteral("99999"));
    EXPECT_EQ(f.dialog->sinceEdit()->dateTime().daysTo(f.dialog->untilEdit()->dateTime()), 30);

    f.server.SetFrames(NetworkFrames(30));
    // With the token empty, Start only says how to give one; nothing is fetched.
    f.dialog->Start();
    EXPECT_EQ(f.dialog->progressLine()->text(),
              QStringLiteral("No token: type the API token of your SatNOGS DB account, or set SATNOGS_TOKEN in conf.ini."));
    f.dialog->tokenEdit()->setText(QStringLiteral("s3cret"));
    f.dialog->rememberToken()->setChecked(true);
    // A server that asks to wait once: waited out, its line goes when the fetch is done.
    f.server.throttleEvery = 2;
    f.dialog->Start();
    EXPECT_TRUE(f.dialog->Running());
    EXPECT_EQ(f.dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    // While the fetch runs, the dialog is not modal and the archive menu stays enabled.
    EXPECT_TRUE(f.w.Find<QAction>(QStringLiteral("MnuOpenArchive"))->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !f.dialog->Running(); }));
    EXPECT_EQ(f.dialog->progressLine()->text(),
              QStringLiteral("Done: pages 2, frames 30, new 30, 2 stations\nThe archive gained 30 new frames."));
    EXPECT_EQ(f.dialog->cancelButton()->text(), QStringLiteral("Close"));
    f.server.throttleEvery = 0;
    EXPECT_EQ(f.Summary().receptions, 30);
    EXPECT_EQ(f.Summary().stations, 2);
    EXPECT_EQ(f.w.Text("Text4"), QStringLiteral("30 new frames fetched into the archive; Archive, Open archive... shows them"));

    // The token is remembered for its owner's eyes only.
    ASSERT_TRUE(QFileInfo::exists(f.confPath));
#ifndef Q_OS_WIN
    // Once conf.ini holds the token, group and others may neither read nor write it.
    const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(f.confPath) & others, QFile::Permissions());
#endif
    // Read back through the same parser, the token is the one typed.
    EXPECT_EQ(ReadArchiveSettings(QString::fromUtf8(ReadAll(f.confPath)), f.work.path()).token, QByteArray("s3cret"));

    // Shown from the archive, the panes and missing lists take in what a later fetch brings.
    f.OpenArchiveCommand(true);
    EXPECT_EQ(f.w.form->state().decoder.records.RecordCount(), 30);
    std::vector<testing::ListedFrame> later = NetworkFrames(30);
    // The same 30 frames plus 10 on 2026-11-22. Until moves to 11-25 so the new ones fall inside
    // the span.
    for (auto& frame : NetworkFrames(10, QDate(2026, 11, 22))) later.push_back(frame);
    f.server.SetFrames(later);
    f.dialog->untilEdit()->setDateTime(QDateTime(QDate(2026, 11, 25), QTime(0, 0), Qt::UTC));
    f.dialog->Start();
    ASSERT_TRUE(WaitFor([&] { return !f.dialog->Running(); }));
    EXPECT_TRUE(f.dialog->progressLine()->text().contains(QStringLiteral("new 10"))) << f.dialog->progressLine()->text().toStdString();
    // Only the 10 are new, and the whole-archive view already open grows from 30 to 40 records.
    EXPECT_EQ(f.w.form->state().decoder.records.RecordCount(), 40);
}

TEST(FetchWindow, AWrongTokenIsSaidInTheDialogsOwnWordsWithoutMovingItsFields) {
    FetchWindow f;
    // Events run first so the layout has settled before positions and size are measured.
    QCoreApplication::processEvents();
    const QRect tokenAt = f.dialog->tokenEdit()->geometry();
    const QSize size = f.dialog->size();
    f.dialog->tokenEdit()->setText(QStringLiteral("not-the-token"));
    f.server.SetFrames(NetworkFrames(5));
    f.dialog->Start();
    ASSERT_TRUE(WaitFor([&] { return !f.dialog->Running(); }));
    const QString said = f.dialog->progressLine()->text();
    // The message points at the dialog's Token field, not at a command-line option.
    EXPECT_TRUE(said.contains(QStringLiteral("check the token (the Token field)"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("--token-file"))) << said.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.dialog->tokenEdit()->geometry(), tokenAt);
    EXPECT_EQ(f.dialog->size(), size);
}

TEST(FetchWindow, CancelStopsAFetchThatWaitsForItsNextRequestAndKeepsThePagesStored) {
    FetchWindow f;
    // With these settings the fetch pauses after its first page with "next request in" on show,
    // long enough to click Cancel.
    f.menu()->SetFetchPolicy(fetch::FetchingPolicy(), 1);
    f.dialog->tokenEdit()->setText(QStringLiteral("s3cret"));
    f.server.SetFrames(NetworkFrames(30));
    f.dialog->Start();
    ASSERT_TRUE(WaitFor([&] { return f.dialog->progressLine()->text().contains(QStringLiteral("next request in")); }))
        << f.dialog->progressLine()->text().toStdString();
    // The first page brought 25 frames.
    EXPECT_TRUE(f.dialog->progressLine()->text().startsWith(QStringLiteral("Fetching: pages 1, frames 25, new 25")))
        << f.dialog->progressLine()->text().toStdString();
    f.dialog->cancelButton()->click();
    // Cancel takes effect at once, without waiting out the pause.
    EXPECT_FALSE(f.dialog->Running());
    EXPECT_TRUE(f.dialog->progressLine()->text().startsWith(QStringLiteral("Cancelled")));
    // The 25 frames of the stored page stay in the archive.
    EXPECT_EQ(f.Summary().receptions, 25);
}

}  // namespace
}  // namespace tarvik::test
