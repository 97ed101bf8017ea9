/*
 * Checks the main window as it is built. Every named control exists, menus and tabs carry their
 * captions, controls start in their initial state at their laid-out places, and text that does not
 * fit has a tooltip. Most tests just construct a TestWindow and look controls up by object name. A
 * few load the sample KISS capture through the queued open dialog and then examine the record
 * selector, the panes or a failed download write. Tests that measure text in pixels skip
 * themselves through the WineFonts.h macro.
 */
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "WindowFixtures.h"
#include "ui/chart/ChartWidget.h"
#include "ui/ControlHints.h"
#include "ui/panels/DownloadPanel.h"
#include "ui/dialogs/InfoDialog.h"
#include "tests/ui/WineFonts.h"

namespace tarvik::test {
namespace {

// Looks each control up as a QWidget by object name, so only the name is checked here and not the
// widget type.
TEST(WindowLayout, EveryDesignControlCarriesItsName) {
    TestWindow w;
    const QStringList names = {
        "SSTab1", "Frame1", "MSChart1", "Check1", "Command1", "Text4", "Text2", "HScroll1", "ProgressBar1",
        "Text3", "List2", "List5", "Label9", "Label4", "Label6", "Text8", "Label3", "Text7", "MSChart3",
        "Check2", "HScroll2", "Check3", "Command3", "List4", "Text6", "Label8", "HScroll3", "Label5",
        "Command2", "Label7", "Text5", "Picture2"};
    for (const QString& name : names) EXPECT_NE(w.Find<QWidget>(name), nullptr) << name.toStdString();
    // The three control arrays have 40 elements each, named "Array_c", and each carries its own
    // position in an "index" property. ASSERT stops the test at the first missing element, before
    // property() is read from a null pointer.
    for (int c = 0; c < 40; ++c) {
        for (const char* array : {"Option1", "Text1", "Label1"}) {
            QWidget* element = w.Find<QWidget>(QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(c));
            ASSERT_NE(element, nullptr) << array << c;
            EXPECT_EQ(element->property("index").toInt(), c);
        }
    }
    // Eight picture labels, Image1_0 to Image1_7.
    for (int k = 0; k < 8; ++k) EXPECT_NE(w.Find<QLabel>(QStringLiteral("Image1_%1").arg(k)), nullptr) << k;
    EXPECT_NE(w.Find<ChartWidget>(QStringLiteral("MSChart1")), nullptr);
    EXPECT_NE(w.Find<ChartWidget>(QStringLiteral("MSChart3")), nullptr);
}

TEST(WindowLayout, MenusTabsAndCaptions) {
    TestWindow w;
    EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Tarvik Telemetry Decoder (QT7RV)"));
    const std::pair<const char*, const char*> items[] = {
        {"MenuFileOpen", "Open Kiss File"}, {"MnuOpenServerlog", "Open CSV (Satnogs)"},
        {"MnuContFile", "Open Continuum File"}, {"MnuClearContinuum", "Clear field strength"},
        {"MenuFileExit", "Exit"}, {"WriteCSVFile", "Write CSV File"}, {"WriteTLMFile", "Write TLM File"},
        {"MnuAssembleAll", "Assemble all downloads (auto)"}, {"MnuInfo", "Info"}};
    // Each entry pairs an action's object name with its visible text. None of the actions may have
    // a keyboard shortcut.
    for (const auto& [name, text] : items) {
        auto* action = w.Find<QAction>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), QString::fromLatin1(text));
        EXPECT_TRUE(action->shortcut().isEmpty()) << name;
    }
    EXPECT_EQ(w.Find<QMenu>(QStringLiteral("MnuFile"))->title(), QStringLiteral("File"));
    EXPECT_EQ(w.Find<QMenu>(QStringLiteral("MnuSettings"))->title(), QStringLiteral("TLM File"));
    // "Info" is a command of the menu bar itself, not a menu.
    EXPECT_EQ(w.Find<QAction>(QStringLiteral("MnuInfo"))->menu(), nullptr);

    // The tab count is asserted first, so the loop below never reads past the expected captions.
    // The first tab must be the current one.
    auto* tabs = w.Find<QTabWidget>(QStringLiteral("SSTab1"));
    const QStringList captions = {"Telemetry", "ASCII beacon", "Data Download", "Hexdump", "field strength", "Images"};
    ASSERT_EQ(tabs->count(), captions.size());
    for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), captions[i]);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Sampled channel captions and their unit labels. Channel 0 has an empty unit label.
    EXPECT_EQ(w.Find<QRadioButton>(QStringLiteral("Option1_0"))->text(), QStringLiteral("packetIndex"));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label1_0"))->text(), QString());
    EXPECT_EQ(w.Find<QRadioButton>(QStringLiteral("Option1_9"))->text(), QStringLiteral("Magn X"));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label1_9"))->text(), QString::fromUtf8("\xC2\xB5T"));
    EXPECT_EQ(w.Find<QRadioButton>(QStringLiteral("Option1_36"))->text(), QStringLiteral("Mag F (calc)"));
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label1_39"))->text(), QStringLiteral("%"));
}

// The record selector starts disabled at 1, which is also its minimum, because records are counted
// from 1.
TEST(WindowLayout, StartState) {
    TestWindow w;
    auto* selector = w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    EXPECT_FALSE(selector->isEnabled());
    EXPECT_EQ(selector->value(), 1);
    EXPECT_EQ(selector->minimum(), 1);
    EXPECT_EQ(w.Text("Text2"), QString());
    EXPECT_EQ(w.Find<QGroupBox>(QStringLiteral("Frame1"))->title(), QString());
    // All three check boxes start ticked, and the level offset starts at 0.
    for (const char* check : {"Check1", "Check2", "Check3"}) EXPECT_TRUE(w.Find<QCheckBox>(QString::fromLatin1(check))->isChecked());
    EXPECT_EQ(w.Find<QScrollBar>(QStringLiteral("HScroll2"))->value(), 0);
    // The progress bar starts hidden while Command1 is shown.
    EXPECT_TRUE(w.Find<QProgressBar>(QStringLiteral("ProgressBar1"))->isHidden());
    EXPECT_FALSE(w.Find<QPushButton>(QStringLiteral("Command1"))->isHidden());
    for (int c = 0; c < 40; ++c) {
        EXPECT_FALSE(w.Find<QRadioButton>(QStringLiteral("Option1_%1").arg(c))->isChecked()) << c;
        EXPECT_EQ(w.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(c))->text(), QString()) << c;
    }
    // No place in the grid: the payloadRes channels and the units of the wide boxes.
    for (const char* hidden : {"Option1_21", "Text1_21", "Label1_21", "Option1_32", "Text1_32", "Label1_32", "Label1_5", "Label1_6"})
        EXPECT_TRUE(w.Find<QWidget>(QString::fromLatin1(hidden))->isHidden()) << hidden;
    // The telemetry chart holds no rows before any load.
    EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart1"))->rowCount(), 0);
}

TEST(WindowLayout, ClientAreaAndHiddenControls) {
    TestWindow w;
    QWidget* client = w.form->clientArea();
    // At 15 twips per pixel, 10665 and 10005 twips give 711 and 667.
    EXPECT_EQ(client->size(), QSize(711, 667));  // 10665 x 10005 twips
    EXPECT_EQ(w.Find<QWidget>(QStringLiteral("SSTab1"))->geometry(), QRect(8, 8, 699, 289));
    EXPECT_EQ(w.Find<QWidget>(QStringLiteral("HScroll1"))->geometry(), QRect(616, 616, 89, 25));
    // Beyond the right edge of the client area, so never seen.
    for (const char* name : {"Label7", "Text5"})
        EXPECT_GE(w.Find<QWidget>(QString::fromLatin1(name))->x(), client->width()) << name;
}

// Whole, or with the whole text in a tooltip where the control keeps its place.
void ExpectShownWhole(const QWidget* control, const QString& text) {
    ASSERT_NE(control, nullptr);
    if (control->sizeHint().width() <= control->width()) return;
    EXPECT_EQ(control->toolTip(), text) << control->objectName().toStdString() << " is cut off";
}

// The work folder is pointed at a temporary folder, so nothing the window writes lands outside the
// test.
TEST(WindowLayout, TextsThatDoNotFitAreShownWholeOrInATooltip) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
    QTemporaryDir work;
    TestWindow w;
    w.form->state().workFolder = work.path();
    for (int c = 0; c < 40; ++c) {
        auto* option = w.Find<QRadioButton>(QStringLiteral("Option1_%1").arg(c));
        // Each of the 40 channel captions must fit or carry its full text as a tooltip.
        ExpectShownWhole(option, option->text());
    }
    // This caption's tooltip is pinned to a fixed text.
    EXPECT_EQ(w.Find<QRadioButton>(QStringLiteral("Option1_4"))->toolTip(), QStringLiteral("number reboots"));
    // Check3 must fit outright; a tooltip is not accepted for it.
    auto* check3 = w.Find<QCheckBox>(QStringLiteral("Check3"));
    EXPECT_LE(check3->sizeHint().width(), check3->width());

    // The result of a write that failed, in a folder with a long name.
    const QString deep = QDir(work.path()).filePath(QString(120, QLatin1Char('d')));
    // A 120-character folder name makes the failure message long enough to test the fit rule.
    ASSERT_TRUE(QDir().mkpath(deep));
    w.form->state().workFolder = deep;
    // A plain file named "files" in the work folder takes the place the download would be written
    // under, so the assembly below fails.
    QFile blocker(QDir(deep).filePath(QStringLiteral("files")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    // Label9 then reports that failure, and the report must be shown whole or in a tooltip.
    w.form->downloadPanel()->AssembleDownload(QStringLiteral("01203"));
    auto* label9 = w.Find<QLabel>(QStringLiteral("Label9"));
    ASSERT_TRUE(label9->text().contains(QStringLiteral("could not be written")));
    ExpectShownWhole(label9, label9->text());

    // The info dialog's address labels must fit without a tooltip.
    w.Trigger("MnuInfo");
    for (const char* name : {"LabelHomepage", "LabelMail"}) {
        auto* address = w.form->infoDialog()->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(address, nullptr) << name;
        EXPECT_LE(address->sizeHint().width(), address->width()) << name;
    }
}

// The selector must accept focus from a click, because keys only reach a focused scroll bar in
// normal use.
TEST(WindowLayout, TheRecordSelectorTakesTheKeyboard) {
    TestWindow w;
    w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    auto* selector = w.Find<QScrollBar>(QStringLiteral("HScroll1"));
    EXPECT_TRUE(selector->focusPolicy() & Qt::ClickFocus);
    struct Step {
        Qt::Key key;
        int value;
    };
    // From 30 of 67 records.
    const Step steps[] = {{Qt::Key_Right, 31}, {Qt::Key_Left, 29},    {Qt::Key_Up, 31},   {Qt::Key_Down, 29},
                          {Qt::Key_PageDown, 40}, {Qt::Key_PageUp, 20}, {Qt::Key_End, 67}, {Qt::Key_Home, 1}};
    // Each key starts again from 30. Right and Up add 1, Left and Down take 1, and the page keys
    // move by 10. End and Home jump to 67 and 1, and Text2 echoes the position as "#n / 67".
    for (const Step& step : steps) {
        selector->setValue(30);
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        QCoreApplication::sendEvent(selector, &press);
        EXPECT_EQ(selector->value(), step.value) << step.key;
        EXPECT_EQ(w.Text("Text2"), QStringLiteral("#%1 / 67").arg(step.value));
    }
}

// Each tab is made current in turn, and CutCaptions over the client area must return an empty list
// for every tab.
TEST(WindowLayout, EveryCaptionAndValueShowsWholeAfterALoad) {
    TARVIK_SKIP_TEXT_MEASURES_UNDER_WINE();
    TestWindow w;
    w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    for (int tab = 0; tab < w.form->tabs()->count(); ++tab) {
        w.form->tabs()->setCurrentIndex(tab);
        EXPECT_EQ(CutCaptions(w.form->clientArea()), QStringList()) << "tab " << tab;
    }
}

// These controls show no word of their own, so each must carry a non-empty tooltip.
TEST(WindowLayout, ControlsWithoutAWordOfTheirOwnHaveATooltip) {
    TestWindow w;
    for (const char* name : {"Label4", "Label6", "Text6", "HScroll2", "Check1", "Check3", "Text2", "HScroll1", "HScroll3"})
        EXPECT_FALSE(w.Find<QWidget>(QString::fromLatin1(name))->toolTip().isEmpty()) << name;
    // The level offset shows its value.
    auto* offset = w.Find<QScrollBar>(QStringLiteral("HScroll2"));
    // The caption tracks the scroll bar's value as a signed offset, so 30 reads "offset +30".
    auto* caption = w.Find<QLabel>(QStringLiteral("LevelOffsetCaption"));
    EXPECT_EQ(caption->text(), QStringLiteral("offset +0"));
    offset->setValue(30);
    EXPECT_EQ(caption->text(), QStringLiteral("offset +30"));
}

// Before any load, both charts and the images tab show hint texts taken from fixed constants.
TEST(WindowLayout, EmptyPanesSayWhatToDo) {
    TestWindow w;
    EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart1"))->emptyText(), QString::fromLatin1(kStartHintText));
    EXPECT_EQ(w.Find<ChartWidget>(QStringLiteral("MSChart3"))->emptyText(), QString::fromLatin1(kFieldStrengthHintText));
    EXPECT_EQ(w.Text("Text2"), QString());
    auto* hint = w.Find<QLabel>(QStringLiteral("ImagesHint"));
    EXPECT_EQ(hint->text(), QString::fromLatin1(kImagesHintText));
    EXPECT_FALSE(hint->isHidden());
}

// The info box must be non-modal, visible once triggered, and named "Info".
TEST(AboutBox, OneModelessBoxWithVersion) {
    TestWindow w;
    w.Trigger("MnuInfo");
    InfoDialog* info = w.form->infoDialog();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->objectName(), QStringLiteral("Info"));
    EXPECT_FALSE(info->isModal());
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("LabelVersion"))->text(), QStringLiteral("Version 1.3    (19 Dec 2017)"));
    // The build's own version beside it, as --version says it.
    EXPECT_TRUE(info->findChild<QLabel*>(QStringLiteral("LabelBuild"))->text().startsWith(QStringLiteral("This build: " TARVIK_VERSION " (")));
    EXPECT_TRUE(info->findChild<QLabel*>(QStringLiteral("LabelDisclaimer"))->text().contains(QStringLiteral("\"AS IS\"")));
    // A second trigger reuses the existing dialog, so exactly one InfoDialog remains a child of
    // the form.
    w.Trigger("MnuInfo");
    EXPECT_EQ(w.form->findChildren<InfoDialog*>().size(), 1);
}

}  // namespace
}  // namespace tarvik::test
