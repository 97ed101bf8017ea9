// The folder each open command remembers and the "Open recent" list, over a settings file in a
// temporary folder.
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "ui/FileHistory.h"

namespace tarvik {
namespace {

class FileHistory : public ::testing::Test {
protected:
    // A fresh QSettings over the same ini file, so a test checks what reached the file rather than
    // what one object holds.
    std::unique_ptr<QSettings> Reopened() {
        return std::make_unique<QSettings>(folder_.filePath(QStringLiteral("history.ini")), QSettings::IniFormat);
    }

    QTemporaryDir folder_;
    // folder_ is declared first and so exists before this initialiser calls Reopened.
    std::unique_ptr<QSettings> settings_ = Reopened();
};

TEST_F(FileHistory, EachCommandStartsInTheFolderItLastTookFilesFrom) {
    EXPECT_EQ(LastFolder(*settings_, OpenCommand::Kiss), QString());
    const QString root = QDir::rootPath();  // "/", "C:/"
    // With paths in two folders, the folder of the first path is the one remembered.
    RememberSelection(*settings_, {OpenCommand::Kiss, {root + QStringLiteral("passes/2026/a.kss"), root + QStringLiteral("other/b.kss")}});
    RememberSelection(*settings_, {OpenCommand::Continuum, {root + QStringLiteral("fs/x.csv")}});
    // An empty list of paths leaves the remembered folder unchanged.
    RememberSelection(*settings_, {OpenCommand::Kiss, {}});  // a cancelled dialog

    // Destroying the QSettings writes its pending changes to the file before it is read again.
    settings_.reset();
    const auto reopened = Reopened();
    EXPECT_EQ(LastFolder(*reopened, OpenCommand::Kiss), root + QStringLiteral("passes/2026"));
    EXPECT_EQ(LastFolder(*reopened, OpenCommand::Satnogs), QString());
    EXPECT_EQ(LastFolder(*reopened, OpenCommand::Continuum), root + QStringLiteral("fs"));
}

TEST_F(FileHistory, KeepsTheLastEightSelectionsNewestFirstWithoutRepeats) {
    // Ten selections, 1.kss to 10.kss, oldest first.
    for (int i = 1; i <= 10; ++i)
        RememberSelection(*settings_, {OpenCommand::Kiss, {QStringLiteral("/p/%1.kss").arg(i)}});
    // Chosen again: moves to the top instead of appearing twice.
    RememberSelection(*settings_, {OpenCommand::Kiss, {QStringLiteral("/p/5.kss")}});
    // The same file as another kind is another selection.
    RememberSelection(*settings_, {OpenCommand::Satnogs, {QStringLiteral("/p/9.kss")}});

    settings_.reset();
    const auto reopened = Reopened();
    const std::vector<RecentSelection> recent = RecentSelections(*reopened);
    QStringList order;
    for (const RecentSelection& r : recent)
        order << (r.command == OpenCommand::Satnogs ? QStringLiteral("S") : QString()) + r.paths.first().mid(3);
    // Newest first: the Satnogs 9.kss, then 5.kss moved up, then 10 down to 6 and 4; with eight
    // kept, 3, 2 and 1 fall off.
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("S9.kss 5.kss 10.kss 9.kss 8.kss 7.kss 6.kss 4.kss"));
}

TEST_F(FileHistory, LeavesOutEntriesItCannotRead) {
    // Three raw entries: an unknown command, an entry without paths, and one valid entry.
    settings_->beginWriteArray(QStringLiteral("recent"), 3);
    settings_->setArrayIndex(0);
    settings_->setValue(QStringLiteral("command"), QStringLiteral("telex"));
    settings_->setValue(QStringLiteral("paths"), QStringList{QStringLiteral("/a.kss")});
    settings_->setArrayIndex(1);
    settings_->setValue(QStringLiteral("command"), QStringLiteral("satnogs"));
    settings_->setArrayIndex(2);
    settings_->setValue(QStringLiteral("command"), QStringLiteral("continuum"));
    settings_->setValue(QStringLiteral("paths"), QStringList{QStringLiteral("/fs.csv")});
    settings_->endArray();

    const std::vector<RecentSelection> recent = RecentSelections(*settings_);
    // Only the valid continuum entry survives.
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0], (RecentSelection{OpenCommand::Continuum, {QStringLiteral("/fs.csv")}}));
}

TEST(RecentSelectionText, NamesTheFirstFileHowManyMoreAndTheKind) {
    const QString a = QStringLiteral("/p/Tom & Jerry.kss");
    // The number becomes a menu shortcut with '&', a literal '&' in the file name is doubled, and
    // KISS selections get no kind in brackets.
    EXPECT_EQ(RecentSelectionText({OpenCommand::Kiss, {a}}, 1), QStringLiteral("&1 Tom && Jerry.kss"));
    // Only the first file is named; the other two are counted.
    EXPECT_EQ(RecentSelectionText({OpenCommand::Satnogs, {QStringLiteral("/l.csv"), a, a}}, 2),
              QStringLiteral("&2 l.csv and 2 more (Satnogs)"));
    EXPECT_EQ(RecentSelectionText({OpenCommand::Continuum, {QStringLiteral("/fs.csv")}}, 8),
              QStringLiteral("&8 fs.csv (field strength)"));
}

}  // namespace
}  // namespace tarvik
