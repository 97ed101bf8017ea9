// Input and folder faults as the window meets them: it must say what it could not do.
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Startup.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/Form1.h"
#include "ui/ProgressFeed.h"

namespace tarvik::test {
namespace {

#ifndef _WIN32
TEST(WindowFaults, AFileWhoseNameIsNotUtf8Opens) {
    CaptureFolder folder;
    const std::filesystem::path raw = ToFsPath(folder.path()) / "pass-\xE9\xFF.kss";
    {
        std::ofstream out(raw, std::ios::binary);
        out << KissTelemetry({5});
    }
    TestWindow w;
    w.OpenKiss({FromFsPath(raw)});
    EXPECT_TRUE(w.dialogs->messages().isEmpty()) << w.dialogs->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 1);
}
#endif

// A load that could not read every file says so, rather than leaving panes that look whole.
TEST(WindowFaults, ALoadWithAnUnreadableFileSaysSoInTheStatusLine) {
    CaptureFolder folder;
    const QString good = folder.Write(QStringLiteral("b.kss"), KissTelemetry({5}));
    TestWindow w;
    w.OpenKiss({folder.Path(QStringLiteral("a-missing.kss")), good});
    EXPECT_EQ(w.form->state().decoder.records.RecordCount(), 1);
    EXPECT_EQ(w.form->statusLine()->text(),
              QStringLiteral("Not every file was read: 1 of 2 could not be read, the panes show the rest"));

    w.OpenKiss({good});
    EXPECT_EQ(w.form->statusLine()->text(), good);
}

TEST(WindowFaults, AWorkFolderThatCannotBeWrittenToIsNamedInTheStatusLine) {
    QTemporaryDir program;
    // A file where the folder should be: nothing can be written below it, root or not.
    const QString blocked = program.filePath(QStringLiteral("plain-file"));
    {
        std::ofstream out(ToFsPath(blocked));
        out << "x";
    }
    const QString work = QDir(blocked).filePath(QStringLiteral("work"));
    const auto form = StartUp({program.path(), work, QString()});
    EXPECT_EQ(form->statusLine()->text(),
              QStringLiteral("The work folder %1 cannot be written to: downloads and pictures will not be saved")
                  .arg(QDir::toNativeSeparators(work)));

    const auto writable = StartUp({program.path(), program.path(), QString()});
    EXPECT_TRUE(writable->statusLine()->text().isEmpty());
}

}  // namespace
}  // namespace tarvik::test
