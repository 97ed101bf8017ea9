/*
 * Tests reading conf.ini, choosing the work folder, starting the window and parsing the command
 * line. A parameter table feeds texts to LoadConfig and checks the image path and screenshot
 * setting it yields. ReadConfigFile is tested against a large file, a pipe and a device, and
 * StartUp is run on temporary program and user folders. The last two tests start the built window
 * program as a child process with changed display settings in its environment, then check its exit
 * code and output.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/Config.h"
#include "app/Folders.h"
#include "app/Startup.h"
#include "ui/Form1.h"

namespace tarvik {
namespace {

// One row of the table: the conf.ini text, and the image path and screenshot setting LoadConfig
// should yield, where nothing means no line sets it.
struct ConfigCase {
    const char* name;
    const char* text;
    std::optional<QString> imagePath;
    std::optional<bool> screenshot;
};

// Shown in test listings instead of the case's bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigTable : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigTable, ReadsKeysAndValues) {
    const ConfigCase& c = GetParam();
    // fromUtf8 keeps each CR, so the rows test CR LF line ends exactly as the parser receives
    // them.
    const AppConfig config = LoadConfig(QString::fromUtf8(c.text));
    EXPECT_EQ(config.imagePath, c.imagePath);
    EXPECT_EQ(config.screenshot, c.screenshot);
}

// The image path that the PathKeptAsWritten row expects back, in the case it was written in.
const QString kSnaps = QStringLiteral("d:\\snaps\\");

// A value other than YES, even TRUE or an empty one, reads as false. " #IMAGE_PATH" trims to the
// key "#IMAGE_PATH", which matches nothing. The tab in "IMAGE_PATH\t" stays in the key, so it does
// not match. In the TabInValueKept row only the spaces go, leaving "/snaps/\t". An empty path
// gives an empty string rather than nothing.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, ConfigTable,
    ::testing::Values(
        ConfigCase{"Empty", "", std::nullopt, std::nullopt},
        ConfigCase{"LowerCaseKeyWithSpaces", "screenshot = yes\r\n", std::nullopt, true},
        ConfigCase{"No", "SCREENSHOT=NO\r\n", std::nullopt, false},
        ConfigCase{"EmptyValue", "SCREENSHOT=\r\n", std::nullopt, false},
        ConfigCase{"True", "SCREENSHOT=TRUE\r\n", std::nullopt, false},
        ConfigCase{"YesAnyCase", "Screenshot=Yes", std::nullopt, true},
        ConfigCase{"LastWins", "SCREENSHOT=YES\r\nSCREENSHOT=NO\r\n", std::nullopt, false},
        // The folder is kept as written: upper-casing would break paths on a case-sensitive system.
        ConfigCase{"PathKeptAsWritten", "image_path = d:\\snaps\\\r\n", kSnaps, std::nullopt},
        ConfigCase{"EmptyPath", "IMAGE_PATH=\r\n", QString(), std::nullopt},
        ConfigCase{"FirstEqualsSplits", "IMAGE_PATH=C:\\A=B\\\r\n", QStringLiteral("C:\\A=B\\"), std::nullopt},
        ConfigCase{"Comment", "#IMAGE_PATH=C:\\X\\\r\n", std::nullopt, std::nullopt},
        ConfigCase{"SpaceBeforeHashIsNoComment", " #IMAGE_PATH=C:\\X\\\r\n", std::nullopt, std::nullopt},
        ConfigCase{"NoEquals", "IMAGE_PATH\r\n", std::nullopt, std::nullopt},
        ConfigCase{"TabBeforeEquals", "IMAGE_PATH\t=C:\\X\\\r\n", std::nullopt, std::nullopt},
        ConfigCase{"TabInValueKept", "IMAGE_PATH= /snaps/\t \r\n", QStringLiteral("/snaps/\t"), std::nullopt},
        ConfigCase{"LastLineWithoutLineEnd", "# settings\r\nOTHER=1\r\nIMAGE_PATH=/tmp/s/", QStringLiteral("/tmp/s/"),
                   std::nullopt},
        ConfigCase{"UnixLineEnds", "SCREENSHOT=no\nIMAGE_PATH=/x/\n", QStringLiteral("/x/"), false}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on and a
// failed write also shows up as later failures.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// conf.ini of any kind or size: a pipe must not hang the start, a device or a huge file must not
// take the memory; only the first 64 KiB of a regular file count.
TEST(ConfigFile, ReadsOnlyTheStartOfARegularFile) {
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.ini"));
    WriteFile(small, "SCREENSHOT=YES\r\n");
    // A small file comes back byte for byte, its CR LF included.
    EXPECT_EQ(ReadConfigFile(small), QStringLiteral("SCREENSHOT=YES\r\n"));

    // The start of a huge file counts; the line cut at 64 KiB and everything after it do not.
    QByteArray huge = "SCREENSHOT=YES\n" + QByteArray(kLargestConfigFile - 20, '#') + "\nIMAGE_PATH=/cut/\n";
    // The first two lines take 15 + (kLargestConfigFile - 20) + 1 bytes. So "IMAGE_PATH=/cut/"
    // starts 4 bytes before the limit, and only "IMAG", a line without '=', is read. The /beyond/
    // line and the mebibyte of '#' lie wholly past the limit.
    huge += "IMAGE_PATH=/beyond/\n" + QByteArray(1 << 20, '#');
    const QString big = dir.filePath(QStringLiteral("big.ini"));
    WriteFile(big, huge);
    const std::optional<QString> text = ReadConfigFile(big);
    ASSERT_TRUE(text);
    // Compares a QString length with a byte limit, which is sound because the text is ASCII, one
    // character per byte.
    EXPECT_LE(text->size(), kLargestConfigFile);
    const AppConfig config = LoadConfig(*text);
    EXPECT_EQ(config.screenshot, true);
    // Neither the cut line nor the one after it sets the path.
    EXPECT_EQ(config.imagePath, std::nullopt);
}

#ifndef _WIN32
// ReadConfigFile must answer nothing, without blocking, for a FIFO that no one writes to, and
// likewise for a link to /dev/zero, which never ends.
TEST(ConfigFile, IgnoresPipesAndDevices) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    // Mode 0600 lets only the owner use the FIFO; the test stops if the FIFO cannot be made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ReadConfigFile(fifo), std::nullopt);
    const QString zero = dir.filePath(QStringLiteral("zero.ini"));
    // The name looks like a conf.ini but is a symbolic link, and the test expects nothing back for
    // the device it leads to.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    EXPECT_EQ(ReadConfigFile(zero), std::nullopt);
}
#endif

// With no conf.ini anywhere, the snapshot button shows and the image path is the program folder
// with a native separator at its end. The files and images folders are created, and the radio
// buttons carry their labels.
TEST(StartUp, DefaultsWithoutConfIniAndCreatesWorkFolders) {
    QTemporaryDir program;
    // The first two folders are the temporary folder and the third is empty, so only that one
    // folder could hold a conf.ini.
    const ProgramFolders folders{program.path(), program.path(), QString()};
    const auto form = StartUp(folders);
    EXPECT_FALSE(form->snapshotButton()->isHidden());
    EXPECT_EQ(form->state().imagePath, QDir::toNativeSeparators(program.path()) + QDir::separator());
    EXPECT_TRUE(QFileInfo(program.filePath(QStringLiteral("files"))).isDir());
    EXPECT_TRUE(QFileInfo(program.filePath(QStringLiteral("images"))).isDir());
    EXPECT_EQ(form->findChild<QRadioButton*>(QStringLiteral("Option1_31"))->text(), QStringLiteral("EPS Temp Bat"));
}

// Both folders hold a conf.ini, and the button ends up hidden, so the program folder's
// SCREENSHOT=NO counts rather than the user folder's YES; its image path is kept as written.
TEST(StartUp, AppliesConfIniOfProgramFolderBeforeUserFolder) {
    QTemporaryDir program, user;
    WriteFile(program.filePath(QStringLiteral("conf.ini")), "SCREENSHOT=NO\r\nIMAGE_PATH=/snaps/Pass/\r\n");
    WriteFile(user.filePath(QStringLiteral("conf.ini")), "SCREENSHOT=YES\r\n");
    const auto form = StartUp({program.path(), program.path(), user.path()});
    EXPECT_TRUE(form->snapshotButton()->isHidden());
    EXPECT_EQ(form->state().imagePath, QStringLiteral("/snaps/Pass/"));
}

// Without a conf.ini in the program folder, the user folder's file is read, its lower-case key
// included.
TEST(StartUp, ReadsConfIniOfUserFolderWhenProgramFolderHasNone) {
    QTemporaryDir program, user;
    WriteFile(user.filePath(QStringLiteral("conf.ini")), "screenshot=no\r\n");
    const auto form = StartUp({program.path(), program.path(), user.path()});
    EXPECT_TRUE(form->snapshotButton()->isHidden());
}

// ChooseWorkFolder returns the program folder while that folder can take files. Otherwise it
// returns the user data folder and creates it, nested parts included.
TEST(WorkFolder, ProgramFolderWhenWritableElseUserDataFolder) {
    QTemporaryDir program, user;
    EXPECT_EQ(ChooseWorkFolder(program.path(), user.filePath(QStringLiteral("data"))), program.path());

    // A program folder that cannot take files (here: a file where the folder should be).
    const QString notAFolder = program.filePath(QStringLiteral("plain-file"));
    // A plain file in place of the program folder cannot hold the work folders.
    WriteFile(notAFolder, "x");
    const QString userData = user.filePath(QStringLiteral("data/tarvik"));
    EXPECT_EQ(ChooseWorkFolder(notAFolder, userData), userData);
    EXPECT_TRUE(QFileInfo(userData).isDir());

    // StartUp with that program folder then works in the user data folder and creates files and
    // images there.
    const auto form = StartUp({notAFolder, userData, QString()});
    EXPECT_TRUE(QFileInfo(QDir(userData).filePath(QStringLiteral("files"))).isDir());
    EXPECT_TRUE(QFileInfo(QDir(userData).filePath(QStringLiteral("images"))).isDir());
    EXPECT_EQ(form->state().workFolder, userData);
}

TEST(WorkFolder, UserDataFolderWhenTheProgramIsInstalledEvenIfItsFolderIsWritable) {
    QTemporaryDir prefix, user;
    const QDir root(prefix.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("share/applications"));
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString userData = user.filePath(QStringLiteral("data"));
    // A writable bin folder with no sign of an installation is still chosen as the work folder.
    EXPECT_EQ(ChooseWorkFolder(bin, userData), bin);  // a bin/ of a build or a portable copy

    // A .desktop file named after TARVIK_APP_ID under share/applications, beside bin, marks the
    // prefix as installed. From then on the user data folder is chosen even though bin is
    // writable.
    WriteFile(root.filePath(QStringLiteral("share/applications/" TARVIK_APP_ID ".desktop")), "[Desktop Entry]\n");
    EXPECT_TRUE(IsInstalledProgramFolder(bin));
    EXPECT_EQ(ChooseWorkFolder(bin, userData), userData);
}

// Here the plain argument before any option counts as a KISS file. --satnogs and --continuum
// collect the arguments that follow them, --kiss switches back to KISS files, and --screenshot
// takes the one argument after it.
TEST(CommandLine, SortsFilesByKind) {
    const CommandLine cl = ParseCommandLine({QStringLiteral("a.kss"), QStringLiteral("--satnogs"), QStringLiteral("s1.csv"),
                                             QStringLiteral("s2.csv"), QStringLiteral("--continuum"), QStringLiteral("f.csv"),
                                             QStringLiteral("--kiss"), QStringLiteral("b.kss"), QStringLiteral("--screenshot"),
                                             QStringLiteral("/tmp/x.png")});
    EXPECT_EQ(cl.kissFiles, (QStringList{QStringLiteral("a.kss"), QStringLiteral("b.kss")}));
    EXPECT_EQ(cl.satnogsFiles, (QStringList{QStringLiteral("s1.csv"), QStringLiteral("s2.csv")}));
    EXPECT_EQ(cl.continuumFiles, QStringList{QStringLiteral("f.csv")});
    EXPECT_EQ(cl.screenshotPath, QStringLiteral("/tmp/x.png"));
}

// A help flag sets help even when files are given. An unknown option is listed, and so is
// --screenshot when no value follows it.
TEST(CommandLine, HelpAndOptionsWithoutTheirValue) {
    EXPECT_TRUE(ParseCommandLine({QStringLiteral("a.kss"), QStringLiteral("--help")}).help);
    EXPECT_TRUE(ParseCommandLine({QStringLiteral("-h")}).help);
    EXPECT_FALSE(ParseCommandLine({QStringLiteral("a.kss")}).help);
    EXPECT_EQ(ParseCommandLine({QStringLiteral("--bogus"), QStringLiteral("a.kss")}).unknownOptions,
              QStringList{QStringLiteral("--bogus")});
    EXPECT_EQ(ParseCommandLine({QStringLiteral("--screenshot")}).unknownOptions, QStringList{QStringLiteral("--screenshot")});
}

// The window program itself: neither case needs a display, so no window may open.
TEST(CommandLine, TheWindowProgramAnswersHelpAndRefusesUnknownOptions) {
    // One run: its arguments, the expected exit code, and whether the usage text should appear on
    // standard output or on standard error.
    struct Case {
        QStringList arguments;
        int status;
        bool usageOnStdout;
        bool usageOnStderr;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, true, false},
        {{QStringLiteral("samples.kss"), QStringLiteral("--bogus")}, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        // The display variables are removed and the minimal platform is chosen, so a run that
        // tried to open a window would find no real display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARVIK_DECODER_EXE), c.arguments);
        // Waits up to 60 s; a program that never ends fails the case instead of holding up the
        // test run.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(out.contains(QStringLiteral("usage: tarvik-decoder")), c.usageOnStdout) << out.toStdString();
        EXPECT_EQ(err.contains(QStringLiteral("usage: tarvik-decoder")), c.usageOnStderr) << err.toStdString();
        if (c.usageOnStdout) {
            // The help text must name each of these source options.
            for (const char* option : {"--satnogs", "--continuum", "--kiss-tcp", "--kiss-serial"})
                EXPECT_TRUE(out.contains(QLatin1String(option))) << option;
        }
        if (c.usageOnStderr) {
            // The refusal must name the unknown option it met.
            EXPECT_TRUE(err.contains(QStringLiteral("--bogus")));
        }
    }
}

#ifndef _WIN32
TEST(CommandLine, WithoutADisplayTheWindowProgramNamesTheBatchDecoderInsteadOfAborting) {
    // None at all, and one named that no display answers (a display number nothing runs at, a
    // Wayland socket that is not there): each said, never Qt's abort.
    const std::vector<std::pair<QString, QString>> displays = {
        {QString(), QString()}, {QStringLiteral("DISPLAY"), QStringLiteral(":987")},
        {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("no-such-wayland-0")}};
    // Each case starts from an environment without any display variable or platform choice, then
    // sets at most the one variable named.
    for (const auto& [name, value] : displays) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* other : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(other));
        if (!name.isEmpty()) environment.insert(name, value);
        program.setProcessEnvironment(environment);
        // A file argument is given, so without the display check the program would go on to open
        // its window.
        program.start(QStringLiteral(TARVIK_DECODER_EXE), {QStringLiteral("pass.kss")});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << value.toStdString();
        // Every case must exit with code 1 and name the batch decoder, and it must also name the
        // variable as it was set when there was one.
        EXPECT_EQ(program.exitCode(), 1) << value.toStdString();
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("no display"))) << err.toStdString();
        if (!name.isEmpty()) EXPECT_TRUE(err.contains(name + QLatin1Char('=') + value)) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("tarvik-decode "))) << err.toStdString();
    }
}
#endif

}  // namespace
}  // namespace tarvik
