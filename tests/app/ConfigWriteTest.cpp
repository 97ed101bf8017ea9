// Keeping a setting in conf.ini without disturbing what the user wrote there.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/Config.h"
#include "app/Startup.h"
#include "forward/SubmitConfig.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/Form1.h"
#include "ui/forwarding/FrameForwarding.h"
#include "ui/forwarding/SubmitSettingsDialog.h"
#include "tests/ui/QueuedDialogs.h"

namespace tarvik {
namespace {

// One row: the text before writing and the exact text expected afterwards.
struct SetCase {
    const char* name;
    const char* before;
    const char* after;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetConfigValueTable : public ::testing::TestWithParam<SetCase> {};

// Checks both the exact bytes and that LoadConfig reads the new server back from them.
TEST_P(SetConfigValueTable, ChangesOnlyTheKeysLine) {
    const QString after = SetConfigValue(QString::fromUtf8(GetParam().before), QStringLiteral("KISS_SERVER"),
                                         QStringLiteral("127.0.0.1:8100"));
    EXPECT_EQ(after.toStdString(), GetParam().after);
    EXPECT_EQ(LoadConfig(after).kissServer, QStringLiteral("127.0.0.1:8100"));
}

// An empty file gets one LF line, and a CR LF file gets a CR LF line. In an LF file, a last line
// without a line end gets '\n' before the new line. A key written in another case and with spaces
// is rewritten in the given spelling. Of a repeated key, only the last line's place is kept. A
// commented key is no key and stays.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, SetConfigValueTable,
    ::testing::Values(
        SetCase{"EmptyFile", "", "KISS_SERVER=127.0.0.1:8100\n"},
        SetCase{"AddedAfterOtherKeysWithTheirLineEnds", "# mine\r\nSCREENSHOT=YES\r\n",
                "# mine\r\nSCREENSHOT=YES\r\nKISS_SERVER=127.0.0.1:8100\r\n"},
        SetCase{"LastLineWithoutLineEnd", "IMAGE_PATH=/x/", "IMAGE_PATH=/x/\nKISS_SERVER=127.0.0.1:8100\n"},
        SetCase{"ReplacedInPlaceAnyCase", "kiss_server = host:1\nSCREENSHOT=NO\n",
                "KISS_SERVER=127.0.0.1:8100\nSCREENSHOT=NO\n"},
        SetCase{"RepeatedKeyKeptOnce", "KISS_SERVER=a:1\nX=1\nKISS_SERVER=b:2\n", "X=1\nKISS_SERVER=127.0.0.1:8100\n"},
        SetCase{"CommentedKeyLeftAlone", "#KISS_SERVER=a:1\n", "#KISS_SERVER=a:1\nKISS_SERVER=127.0.0.1:8100\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class LineEndTable : public ::testing::TestWithParam<SetCase> {};

// Two keys at once, as the forwarding settings and the live sources are kept.
TEST_P(LineEndTable, TheFileKeepsItsLineEnds) {
    // The two keys are set in order, so LAST_SOURCE, which no row holds yet, is appended at the
    // very end in every row.
    const QString after = SetConfigValues(QString::fromUtf8(GetParam().before),
                                          {{QStringLiteral("KISS_SERVER"), QStringLiteral("b:2")},
                                           {QStringLiteral("LAST_SOURCE"), QStringLiteral("KISS_SERVER")}});
    EXPECT_EQ(after.toStdString(), GetParam().after);
}

// In a CR LF file, a last line without a line end gets CR LF, as do the replaced and added lines;
// in an LF file it gets '\n'. Empty lines, including CR LF ones, stay where they are.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, LineEndTable,
    ::testing::Values(
        SetCase{"CrLfLastLineWithoutLineEnd", "# mine\r\nSCREENSHOT=YES",
                "# mine\r\nSCREENSHOT=YES\r\nKISS_SERVER=b:2\r\nLAST_SOURCE=KISS_SERVER\r\n"},
        SetCase{"CrLfLastLineReplaced", "SCREENSHOT=YES\r\nKISS_SERVER=a:1",
                "SCREENSHOT=YES\r\nKISS_SERVER=b:2\r\nLAST_SOURCE=KISS_SERVER\r\n"},
        SetCase{"CrLfLineReplacedInTheMiddle", "KISS_SERVER=a:1\r\nSCREENSHOT=YES\r\n",
                "KISS_SERVER=b:2\r\nSCREENSHOT=YES\r\nLAST_SOURCE=KISS_SERVER\r\n"},
        SetCase{"LfLastLineWithoutLineEnd", "SCREENSHOT=YES", "SCREENSHOT=YES\nKISS_SERVER=b:2\nLAST_SOURCE=KISS_SERVER\n"},
        SetCase{"LfLineReplaced", "KISS_SERVER=a:1\nSCREENSHOT=YES\n",
                "KISS_SERVER=b:2\nSCREENSHOT=YES\nLAST_SOURCE=KISS_SERVER\n"},
        SetCase{"EmptyLinesStay", "\r\n\r\nSCREENSHOT=YES\r\n\r\n",
                "\r\n\r\nSCREENSHOT=YES\r\n\r\nKISS_SERVER=b:2\r\nLAST_SOURCE=KISS_SERVER\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The CR and the LF each become a space, which is why two spaces stand between the URL and
// SUBMIT=YES, and the text stays one SUBMIT_URL line.
TEST(SetConfigValues, ALineBreakInAValueCannotStartAnotherKey) {
    EXPECT_EQ(SetConfigValue(QString(), QStringLiteral("SUBMIT_URL"), QStringLiteral("http://a/\r\nSUBMIT=YES")),
              QStringLiteral("SUBMIT_URL=http://a/  SUBMIT=YES\n"));
}

TEST(WriteConfigValue, CreatesTheFileAndItsFolderAndKeepsOtherKeys) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/conf.ini"));
    // The first write creates the config folder and the file; the second adds its key beside the
    // first.
    ASSERT_TRUE(WriteConfigValue(path, QStringLiteral("KISS_SERIAL"), QStringLiteral("/dev/ttyUSB0:1200")));
    ASSERT_TRUE(WriteConfigValue(path, QStringLiteral("KISS_SERVER"), QStringLiteral("[::1]:8001")));
    // ReadConfigFile gives nothing if the file cannot be read, and value_or then parses empty
    // text.
    const AppConfig config = LoadConfig(ReadConfigFile(path).value_or(QString()));
    EXPECT_EQ(config.kissSerial, QStringLiteral("/dev/ttyUSB0:1200"));
    EXPECT_EQ(config.kissServer, QStringLiteral("[::1]:8001"));
}

TEST(WriteConfigValue, AConfIniWithTheFetchTokenIsReadableByItsOwnerOnly) {
    // The token as the window writes it, and one written by hand with a tab before "=": not a key
    // by the parser's rules, but a password all the same.
    const struct {
        // The file's text before the write, the key and value written, and the exact bytes
        // expected afterwards.
        const char* oldText;
        QString key, value;
        const char* saved;
    } cases[] = {
        {"# my station\r\nNORAD_ID=99971\r\n", QStringLiteral("SATNOGS_TOKEN"), QStringLiteral("fedcba98"),
         "# my station\r\nNORAD_ID=99971\r\nSATNOGS_TOKEN=fedcba98\r\n"},
        {"# my station\r\nSATNOGS_TOKEN\t=fedcba98\r\n", QStringLiteral("NORAD_ID"), QStringLiteral("99971"),
         "# my station\r\nSATNOGS_TOKEN\t=fedcba98\r\nNORAD_ID=99971\r\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(c.oldText);
        old.close();
        // The old file starts out readable by group and others, so the check below fails unless
        // the write leaves a file without those rights.
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        ASSERT_TRUE(WriteConfigValue(path, c.key, c.value));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The bytes keep the file's CR LF ends, and the tab line is left exactly as written.
        EXPECT_EQ(saved.readAll(), c.saved);
#ifndef Q_OS_WIN
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // No right for group or others may remain in either case, even in the second, where the
        // token sits only in a line the parser does not read as a key.
        EXPECT_EQ(QFileInfo(path).permissions() & others, 0) << c.oldText;
        // The owner must still be able to read the file.
        EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOwner);
#endif
    }
}

TEST(StartUp, OffersTheLiveSourcesOfConfIniAndRemembersNewOnesThere) {
    QTemporaryDir program;
    const QString ini = program.filePath(QStringLiteral("conf.ini"));
    ASSERT_TRUE(WriteConfigValue(ini, QStringLiteral("KISS_SERIAL"), QStringLiteral("/dev/ttyACM0:19200")));
    const auto form = StartUp({program.path(), program.path(), QString()});
    EXPECT_EQ(form->state().kissSerial, QStringLiteral("/dev/ttyACM0:19200"));
    EXPECT_EQ(form->state().kissServer, QStringLiteral("127.0.0.1:8001"));
    EXPECT_EQ(form->state().writeConfig({{QStringLiteral("KISS_SERVER"), QStringLiteral("sdr.local:8100")}}), QString());
    EXPECT_EQ(LoadConfig(ReadConfigFile(ini).value_or(QString())).kissServer, QStringLiteral("sdr.local:8100"));
}

TEST(StartUp, TheLiveSourcesAndTheForwardingSettingsKeepACrLfConfIniCrLf) {
    QTemporaryDir program;
    const QString ini = program.filePath(QStringLiteral("conf.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No line end follows the last line, so the first write must also end SCREENSHOT=YES with
        // CR LF.
        file.write("# station\r\nSCREENSHOT=YES");
    }
    // The raw pointer is kept before ownership moves into StartUp, so the test can still queue the
    // settings dialog's answer.
    auto dialogs = std::make_unique<QueuedDialogs>();
    QueuedDialogs* queued = dialogs.get();
    const auto form = StartUp({program.path(), program.path(), QString()}, std::move(dialogs));
    EXPECT_EQ(form->state().writeConfig({{QStringLiteral("KISS_SERVER"), QStringLiteral("sdr.local:8100")}}), QString());
    // The queued answer fills in the settings dialog when EditSettings opens it, then accepts it.
    queued->queueDialog([](QDialog& d) {
        auto& dialog = static_cast<SubmitSettingsDialog&>(d);
        dialog.callsignBox()->setText(QStringLiteral("DL1ABC"));
        dialog.latitudeBox()->setText(QStringLiteral("50.77"));
        dialog.longitudeBox()->setText(QStringLiteral("-2.02"));
        dialog.noradBox()->setText(QStringLiteral("12345"));
        dialog.accept();
    });
    // Saving the forwarding settings writes a second batch of keys to the same file.
    form->forwarding()->EditSettings();

    const QByteArray bytes = test::ReadAll(ini);
    EXPECT_TRUE(bytes.startsWith("# station\r\nSCREENSHOT=YES\r\nKISS_SERVER=sdr.local:8100\r\n")) << bytes.toStdString();
    // Every '\n' in the file must be part of a CR LF.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << bytes.toStdString();
    // The saved forwarding settings end with SUBMIT=NO here.
    EXPECT_TRUE(bytes.endsWith("SUBMIT=NO\r\n")) << bytes.toStdString();
    EXPECT_EQ(forward::ReadSubmitConfig(QString::fromUtf8(bytes)).station.callsign, "DL1ABC");
}

TEST(WriteConfigValue, AConfIniTooLargeToReadWholeIsLeftAsItIs) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    // 70 KiB of '#' puts the file above the 64 KiB that is read, so the write is refused and the
    // file's bytes stay the same, the SCREENSHOT line past the limit included.
    const QByteArray big = "IMAGE_PATH=/snaps/\n" + QByteArray(70 * 1024, '#') + "\nSCREENSHOT=YES\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    EXPECT_FALSE(WriteConfigValue(path, QStringLiteral("KISS_SERVER"), QStringLiteral("a:1")));
    // WriteConfigValues reports the refusal as text that names the limit, where WriteConfigValue
    // only returns false.
    const QString problem = WriteConfigValues(path, {{QStringLiteral("STATION_CALLSIGN"), QStringLiteral("DL1ABC")}});
    EXPECT_TRUE(problem.contains(QStringLiteral("larger than 64 KiB"))) << problem.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), big);
}

TEST(WriteConfigValue, FailsWhereNoFileCanBeWritten) {
    QTemporaryDir dir;
    // The path is the temporary folder itself, so no file can be made there and the write returns
    // false.
    EXPECT_FALSE(WriteConfigValue(dir.path(), QStringLiteral("KISS_SERVER"), QStringLiteral("a:1")));
}

}  // namespace
}  // namespace tarvik
