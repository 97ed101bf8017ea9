// "Write CSV File", "Write TLM File" and the snapshot button "S": the files, the status line, and
// what the user is told when a file cannot be written or the converter is missing.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sstream>

#include "WindowFixtures.h"
#include "export/CsvExport.h"

namespace tarvik::test {
namespace {

// Reads a sample file whole from the sample folder.
QByteArray SampleBytes(const char* name) { return ReadAll(QString::fromStdString(SamplePath(name))); }

// A window that has read a copy of a sample under a name of the test's choosing.
struct ExportWindow {
    // The sample is copied under the given name because export names come from the input's name. A
    // .kss name is read as KISS and any other name as a SatNOGS file.
    explicit ExportWindow(const QString& name, const char* sample = "tarvik_pass.kss") {
        input = folder.Write(name, SampleBytes(sample).toStdString());
        if (name.endsWith(QStringLiteral(".kss")))
            w.OpenKiss({input});
        else
            w.OpenSatnogs({input});
    }
    QString Status() const { return w.Text("Text4"); }

    // folder is declared before w, so the window is destroyed before the copied input is removed.
    CaptureFolder folder;
    QString input;
    TestWindow w;
};

TEST(Export, CsvBesideTheInputFile) {
    ExportWindow e(QStringLiteral("pass 17.kss"));
    e.w.Trigger("WriteCSVFile");
    const QString csv = e.folder.Path(QStringLiteral("pass 17.csv"));
    EXPECT_EQ(e.Status(), csv + QStringLiteral(" has been written"));
    const QByteArray bytes = ReadAll(csv);
    std::ostringstream expected;
    // The file must equal what WriteCsv gives for the records the window holds, with '.' as its
    // third argument.
    WriteCsv(expected, e.w.form->state().decoder.records, '.');
    EXPECT_EQ(bytes.toStdString(), expected.str());
    // One header line plus one line per record (67 in this pass), each ended by CR LF.
    EXPECT_EQ(bytes.count("\r\n"), 1 + 67);
    EXPECT_TRUE(bytes.startsWith("packetIndex;"));
    EXPECT_TRUE(e.w.dialogs->messages().isEmpty());
}

TEST(Export, TlmTakesTheRecordViewAsItStands) {
    ExportWindow e(QStringLiteral("pass 17.kss"));
    // The text is typed into the record view before export, so the TLM file takes the fields as
    // they stand, not the decoded values.
    e.w.Find<QLineEdit>(QStringLiteral("Text1_3"))->setText(QStringLiteral("typed"));
    e.w.Trigger("WriteTLMFile");
    const QString tlm = e.folder.Path(QStringLiteral("pass 17.tlm"));
    EXPECT_EQ(e.Status(), tlm + QStringLiteral(" has been written"));
    const QList<QByteArray> lines = ReadAll(tlm).split('\n');
    // Splitting on LF gives 24 parts: 23 lines, each keeping its CR, and an empty tail after the
    // last LF.
    ASSERT_EQ(lines.size(), 24);  // 23 lines, each ended by CR LF
    EXPECT_TRUE(lines[0].startsWith("Tarvik Telemetry Decoder   "));
    EXPECT_EQ(lines[1], QByteArray(54, '=') + "\r");
    // A name padded to 32, the value padded to 10, ten spaces, then " |  " before the next pair.
    const QByteArray pair0 = QByteArray("packetIndex").leftJustified(32, ' ') +
                             e.w.Text("Text1_0").toLatin1().leftJustified(10, ' ') + QByteArray(10, ' ') + " |  ";
    EXPECT_TRUE(lines[3].startsWith(pair0)) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains("typed")) << lines[4].toStdString();
    // The unit of Mag F is written in the single-byte code page.
    EXPECT_TRUE(lines[21].contains("\xB5T")) << lines[21].toStdString();
}

// With no input the two commands differ: CSV leaves the status line untouched, while TLM writes
// "no input file".
TEST(Export, NothingOpenedYet) {
    CaptureFolder folder;
    TestWindow w;
    w.form->statusLine()->setText(QStringLiteral("before"));
    w.Trigger("WriteCSVFile");
    EXPECT_EQ(w.Text("Text4"), QStringLiteral("before"));
    w.Trigger("WriteTLMFile");
    EXPECT_EQ(w.Text("Text4"), QStringLiteral("no input file"));
    EXPECT_TRUE(w.dialogs->messages().isEmpty());
}

// The CSV export of pass.csv would overwrite its own input, so it goes to pass_export.csv, and the
// input keeps its bytes.
TEST(Export, AnExportThatWouldBeItsInputIsRenamedAndNamedInTheStatusLine) {
    ExportWindow e(QStringLiteral("pass.csv"), "tarvik_pass_satnogs.csv");
    ASSERT_EQ(e.w.form->state().decoder.records.RecordCount(), 42);
    e.w.Trigger("WriteCSVFile");
    const QString written = e.folder.Path(QStringLiteral("pass_export.csv"));
    EXPECT_EQ(e.Status(), written + QStringLiteral(" has been written"));
    EXPECT_EQ(ReadAll(written).count("\r\n"), 1 + 42);
    EXPECT_EQ(ReadAll(e.input), SampleBytes("tarvik_pass_satnogs.csv"));
}

TEST(Export, AFailedWriteIsReportedAndNeverCalledWritten) {
    ExportWindow e(QStringLiteral("pass.kss"));
    // A folder where the export file should go.
    ASSERT_TRUE(QDir(e.folder.path()).mkdir(QStringLiteral("pass.csv")));
    ASSERT_TRUE(QDir(e.folder.path()).mkdir(QStringLiteral("pass.tlm")));
    const QString before = e.Status();
    for (const char* command : {"WriteCSVFile", "WriteTLMFile"}) {
        e.w.Trigger(command);
        // A failed write leaves the status line as it was: it never says "has been written".
        EXPECT_EQ(e.Status(), before) << command;
    }
    ASSERT_EQ(e.w.dialogs->messages().size(), 2);
    EXPECT_TRUE(e.w.dialogs->messages()[0].contains(e.folder.Path(QStringLiteral("pass.csv"))));
    EXPECT_TRUE(e.w.dialogs->messages()[1].contains(e.folder.Path(QStringLiteral("pass.tlm"))));
    // Only the input remains among the folder's files. Neither export left a partial file.
    EXPECT_EQ(QDir(e.folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("pass.kss")});
}

// --- Snapshot -----------------------------------------------------------------------------

TEST(Snapshot, FileName) {
    // Cases: spaces removed, letters lowercased, the last extension replaced by .bmp, inner dots
    // kept, and .bmp added when there is no extension. "Pass 1.KSS" gives "pass1.bmp".
    const std::pair<const char*, const char*> cases[] = {
        {"/data/Pass Data/Pass 1.KSS", "pass1.bmp"},
        {"/data/catalog.kss", "catalog.bmp"},
        {"/data/frames.csv", "frames.bmp"},
        {"/logs/pass.log", "pass.bmp"},
        {"/data/a.b.kss", "a.b.bmp"},
        {"/data/noextension", "noextension.bmp"},
    };
    for (const auto& [input, name] : cases)
        EXPECT_EQ(Form1::SnapshotFileName(QString::fromLatin1(input)), QString::fromLatin1(name)) << input;
}

// PATH with a folder of the test's own in front, put back afterwards.
class PathGuard {
public:
    // With keepRest false, PATH is only the given folder, so no converter elsewhere on the system
    // can be found.
    explicit PathGuard(const QString& folder, bool keepRest = true) : saved_(qgetenv("PATH")) {
        QByteArray path = QFile::encodeName(folder);
        if (keepRest) path += QDir::listSeparator().toLatin1() + saved_;
        qputenv("PATH", path);
    }
    // Puts PATH back as it was read when the guard was made.
    ~PathGuard() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

struct SnapshotWindow {
    // imagePath is a prefix the bitmap's name is appended to, so it needs the trailing slash.
    // "missing folder/" below gives "missing folder/mypass.bmp".
    SnapshotWindow() : e(QStringLiteral("My Pass.kss")) {
        e.w.form->state().imagePath = snaps.path() + QLatin1Char('/');
    }
    void Click() const { e.w.Find<QPushButton>(QStringLiteral("Command1"))->click(); }
    QString Snap(const QString& name) const { return QDir(snaps.path()).filePath(name); }

    ExportWindow e;
    QTemporaryDir snaps;
};

// Polls every 20 ms for up to 10 s until the file ends with a newline, and returns empty on
// timeout. The script writes to a .tmp and renames it, so a partial file is never read.
QByteArray WaitForFile(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        const QByteArray bytes = ReadAll(path);
        if (bytes.endsWith('\n')) return bytes;
        QThread::msleep(20);
    }
    return {};
}

TEST(Snapshot, SavesTheClientAreaAndStartsTheConverterWithItsArguments) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the stand-in converter is a shell script";
#endif
    SnapshotWindow s;
    QTemporaryDir bin;
    const QString log = QDir(bin.path()).filePath(QStringLiteral("arguments.txt"));
    const QString script = QDir(bin.path()).filePath(QStringLiteral("nconvert"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line into a .tmp file and then moves it onto
        // the log.
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(log) + ".tmp'\nmv '" +
                   QFile::encodeName(log) + ".tmp' '" + QFile::encodeName(log) + "'\n");
        file.close();
        // Owner execute permission lets the converter be run when it is found on PATH.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The rest of PATH is kept so the script's sh, printf and mv are still found.
    const PathGuard path(bin.path());

    s.Click();
    const QString bmp = s.Snap(QStringLiteral("mypass.bmp"));
    const QImage picture(bmp, "BMP");
    ASSERT_FALSE(picture.isNull());
    // The bitmap has the client area's size in device pixels: its logical size times the device
    // pixel ratio.
    EXPECT_EQ(picture.size(), s.e.w.form->clientArea()->size() * s.e.w.form->clientArea()->devicePixelRatioF());
    // The status names the .png beside the bitmap, the file the converter is asked to produce.
    EXPECT_EQ(s.e.Status(), s.Snap(QStringLiteral("mypass.png")) + QStringLiteral(" converted and saved"));
    // The snapshot leaves the input path alone: exports keep the input file's own name.
    EXPECT_EQ(s.e.w.form->state().currentInputPath, s.e.input);
    EXPECT_TRUE(s.e.w.Find<QPushButton>(QStringLiteral("Command1"))->isVisibleTo(s.e.w.form.get()));

    const QByteArray arguments = WaitForFile(log);
    // The arguments in order, with the bitmap's path last.
    EXPECT_EQ(QString::fromLocal8Bit(arguments),
              QStringLiteral("-out\npng\n-transpcolor\n240\n240\n240\n-colors\n256\n-quiet\n-D\n") + bmp + QLatin1Char('\n'));
    EXPECT_TRUE(s.e.w.dialogs->messages().isEmpty());
}

TEST(Snapshot, WithoutTheConverterTheBitmapStaysAndTheUserIsTold) {
    SnapshotWindow s;
    QTemporaryDir emptyBin;
    // PATH holds only an empty folder, so the converter cannot be found.
    const PathGuard path(emptyBin.path(), false);
    s.Click();
    const QString bmp = s.Snap(QStringLiteral("mypass.bmp"));
    EXPECT_FALSE(QImage(bmp, "BMP").isNull());
    EXPECT_EQ(s.e.Status(), bmp + QStringLiteral(" saved"));
    EXPECT_EQ(s.e.w.dialogs->messages(), QStringList{QStringLiteral("Error: nconvert.exe not found")});

    // Told once in a box; the next snapshots say it in the status line.
    s.Click();
    EXPECT_EQ(s.e.w.dialogs->messages().size(), 1);
    EXPECT_EQ(s.e.Status(), bmp + QStringLiteral(" saved; nconvert.exe not found"));
}

TEST(Snapshot, NothingOpenedYetSavesNothing) {
    QTemporaryDir snaps;
    TestWindow w;
    w.form->state().imagePath = snaps.path() + QLatin1Char('/');
    w.Find<QPushButton>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(w.Text("Text4"), QStringLiteral("no input file"));
    // With no input nothing is saved, and there is no message box, only the status line.
    EXPECT_TRUE(QDir(snaps.path()).isEmpty());
    EXPECT_TRUE(w.dialogs->messages().isEmpty());
}

TEST(Snapshot, ABitmapThatCannotBeWrittenIsReportedAndNotConverted) {
    SnapshotWindow s;
    QTemporaryDir emptyBin;
    // The empty PATH keeps the converter unfound, so any converter message would show up in the
    // box checked below.
    const PathGuard path(emptyBin.path(), false);
    s.e.w.form->state().imagePath = s.Snap(QStringLiteral("missing folder/"));
    const QString before = s.e.Status();
    s.Click();
    // The bitmap cannot be written into a folder that does not exist. The status line stays as it
    // was, and the one message names the bitmap, not the converter.
    EXPECT_EQ(s.e.Status(), before);
    ASSERT_EQ(s.e.w.dialogs->messages().size(), 1);
    EXPECT_TRUE(s.e.w.dialogs->messages()[0].contains(s.Snap(QStringLiteral("missing folder/mypass.bmp"))));
    EXPECT_FALSE(s.e.w.dialogs->messages()[0].contains(QStringLiteral("nconvert")));
}

}  // namespace
}  // namespace tarvik::test
