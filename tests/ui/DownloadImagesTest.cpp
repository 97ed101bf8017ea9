// The Data Download and Images tabs on the sample pass: assembly by double-click and by "auto",
// picture extraction and the eight-box browser.
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "WindowFixtures.h"
#include "downloads/Downloads.h"
#include "ui/panels/ImagesPanel.h"
#include "ui/panels/MissingPackets.h"

namespace tarvik::test {
namespace {

// A window with the sample pass read and its own work folder.
struct SampleWindow {
    // The work folder is set before the pass is read, so every file the tests look for under
    // files/ and images/ lands in the temporary folder and not in a shared one.
    SampleWindow() {
        w.form->state().workFolder = work.path();
        w.OpenKiss({QString::fromStdString(SamplePath("tarvik_pass.kss"))});
    }
    // The path uses native separators because labels, the index file and the status line are
    // compared against it character for character. On Windows that means backslashes.
    QString WorkFile(const QString& name) const { return QDir::toNativeSeparators(QDir(work.path()).filePath(name)); }
    // Returns the List5 row whose text is exactly the id, or null when there is none, so
    // DoubleClick can report the id it failed to find.
    QListWidgetItem* Download(const char* id) const {
        const auto found = w.Find<QListWidget>(QStringLiteral("List5"))->findItems(QString::fromLatin1(id), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Emits itemDoubleClicked directly instead of sending mouse events, so the form never has to
    // be shown. An ASSERT here only leaves this helper, and the calling test goes on to its own
    // checks.
    void DoubleClick(const char* id) const {
        QListWidgetItem* item = Download(id);
        ASSERT_NE(item, nullptr) << id;
        auto* list = w.Find<QListWidget>(QStringLiteral("List5"));
        // The row is made current first, so the list's selection matches the item the signal
        // carries, as a real double click would leave it.
        list->setCurrentItem(item);
        emit list->itemDoubleClicked(item);
    }
    QString Label(const char* name) const { return w.Find<QLabel>(QString::fromLatin1(name))->text(); }

    // Members are destroyed in reverse order, so the window w goes before this folder is deleted.
    QTemporaryDir work;
    TestWindow w;
};

TEST(DataDownload, DoubleClickAssemblesTheDownloadIntoItsFile) {
    SampleWindow s;
    s.DoubleClick("01203");

    const QString file = s.WorkFile(QStringLiteral("files/01203.bin"));
    const QByteArray sent = ReadAll(QString::fromStdString(SamplePath("tarvik_pass_download_01203.jpg")));
    // Guards the sample itself: every byte count below is measured against this 4787-byte picture.
    ASSERT_EQ(sent.size(), 4787);
    EXPECT_EQ(ReadAll(file), sent);
    EXPECT_EQ(s.Label("Label9"), file + QStringLiteral("  (4787 bytes) - image data"));
    EXPECT_EQ(s.w.Text("Text6"), QStringLiteral("01203"));
    // Label7 is compared as plain text and is not computed here.
    EXPECT_EQ(s.Label("Label7"), QStringLiteral("24"));
    // isVisibleTo(form) asks whether the bar would be seen if the form were shown. The form is
    // never shown, so a plain isVisible() could not tell hidden from shown.
    EXPECT_FALSE(s.w.Find<QProgressBar>(QStringLiteral("ProgressBar1"))->isVisibleTo(s.w.form.get()));
    EXPECT_TRUE(s.w.dialogs->messages().isEmpty());

    // The download with missing packets is joined without gaps, 800 bytes short.
    s.DoubleClick("01204");
    // The full download would be 5449 bytes. Without the 800 missing bytes the file holds 4649,
    // the count the result line reports below.
    EXPECT_EQ(ReadAll(s.WorkFile(QStringLiteral("files/01204.bin"))).size(), 5449 - 800);
    EXPECT_EQ(s.w.Text("Text6"), QStringLiteral("01204"));
    EXPECT_TRUE(s.Label("Label9").endsWith(QStringLiteral("  (4649 bytes) - image data")));
}

// The assembly must report a write failure in Label9 instead of a byte count, and it still records
// the id in Text6.
TEST(DataDownload, AFileThatCannotBeWrittenShowsWhyInTheResultLine) {
    SampleWindow s;
    // A plain file where the files folder should be.
    QFile blocker(s.WorkFile(QStringLiteral("files")));
    // Opening for writing creates an empty file named files, so the files folder cannot be made in
    // its place.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    s.DoubleClick("01203");
    const QString label9 = s.Label("Label9");
    EXPECT_TRUE(label9.contains(QStringLiteral("could not be written"))) << label9.toStdString();
    EXPECT_FALSE(label9.contains(QStringLiteral("bytes)")));
    EXPECT_EQ(s.w.Text("Text6"), QStringLiteral("01203"));
}

TEST(DataDownload, AutoAssemblesEveryDownloadAndAppendsToTheIndex) {
    SampleWindow s;
    auto* command2 = s.w.Find<QPushButton>(QStringLiteral("Command2"));
    ASSERT_NE(command2, nullptr);
    EXPECT_EQ(command2->text(), QStringLiteral("auto"));
    // Seen on the Data Download tab, right under the download list.
    auto* list5 = s.w.Find<QListWidget>(QStringLiteral("List5"));
    // Same parent as List5, the same left and right edges, and a top not above List5's bottom row:
    // the button sits right under the list at the same width.
    EXPECT_EQ(command2->parentWidget(), list5->parentWidget());
    EXPECT_FALSE(command2->isHidden());
    EXPECT_EQ(command2->x(), list5->x());
    EXPECT_GE(command2->y(), list5->geometry().bottom());
    EXPECT_EQ(command2->geometry().right(), list5->geometry().right());

    // The button and the menu command both assemble everything. Running both shows that each run
    // appends its two lines to files.txt instead of rewriting it.
    command2->click();
    s.w.Trigger("MnuAssembleAll");
    const QString a = s.WorkFile(QStringLiteral("files/01203.bin"));
    const QString b = s.WorkFile(QStringLiteral("files/01204.bin"));
    const QString lineA = a + QStringLiteral("  (4787 bytes) - image data");
    const QString lineB = b + QStringLiteral("  (4649 bytes) - image data");
    // Four lines, CR LF ended: A and B from the button, then A and B again from the menu, each in
    // download order.
    EXPECT_EQ(QString::fromLatin1(ReadAll(s.WorkFile(QStringLiteral("files.txt")))),
              lineA + "\r\n" + lineB + "\r\n" + lineA + "\r\n" + lineB + "\r\n");
    // After the run Text6 and Label9 hold the last download assembled, 01204.
    EXPECT_EQ(s.w.Text("Text6"), QStringLiteral("01204"));
    EXPECT_EQ(s.Label("Label9"), lineB);
    EXPECT_EQ(s.Label("Label7"), QStringLiteral("24"));  // 01204: 24 of its 28 packets arrived
    EXPECT_FALSE(s.w.Find<QProgressBar>(QStringLiteral("ProgressBar1"))->isVisibleTo(s.w.form.get()));
    // What it did, in the status line.
    EXPECT_EQ(s.w.Text("Text4"), QStringLiteral("2 of 2 downloads assembled into %1; files.txt lists them")
                                     .arg(QDir::toNativeSeparators(s.WorkFile(QStringLiteral("files")))));
}

TEST(DataDownload, AutoTellsOfADownloadThatCouldNotBeWritten) {
    SampleWindow s;
    // A folder where the first download's file should go; the second is written as usual.
    ASSERT_TRUE(QDir(s.work.path()).mkpath(QStringLiteral("files/01203.bin/x")));
    s.w.Find<QPushButton>(QStringLiteral("Command2"))->click();

    const QString b = s.WorkFile(QStringLiteral("files/01204.bin"));
    // The failed download leaves no line in files.txt. Only 01204 is listed, so auto goes on past
    // a failure.
    EXPECT_EQ(QString::fromLatin1(ReadAll(s.WorkFile(QStringLiteral("files.txt")))),
              b + QStringLiteral("  (4649 bytes) - image data\r\n"));
    EXPECT_EQ(s.Label("Label9"), b + QStringLiteral("  (4649 bytes) - image data"));
    // Exactly one message box, naming the path that could not be written.
    ASSERT_EQ(s.w.dialogs->messages().size(), 1);
    EXPECT_TRUE(s.w.dialogs->messages()[0].contains(s.WorkFile(QStringLiteral("files/01203.bin")) +
                                                     QStringLiteral(" could not be written")))
        << s.w.dialogs->messages()[0].toStdString();
}

// With no pass read there are no packets. Auto then writes no index and leaves Text6 and Label9
// empty.
TEST(DataDownload, AutoWithNoPacketsChangesNothing) {
    QTemporaryDir work;
    TestWindow w;
    w.form->state().workFolder = work.path();
    w.Find<QPushButton>(QStringLiteral("Command2"))->click();
    EXPECT_FALSE(QFile::exists(QDir(work.path()).filePath(QStringLiteral("files.txt"))));
    EXPECT_EQ(w.Text("Text6"), QString());
    EXPECT_EQ(w.Find<QLabel>(QStringLiteral("Label9"))->text(), QString());
}

// --- Images ---------------------------------------------------------------------------------

// A solid picture whose colour tells its number; Qt's JPEG writer puts a JFIF block in.
QByteArray NumberedJpeg(int n) {
    // The colour encodes n: red is (n*12)%256 and green 255 minus that, so n=3 gives (36, 219,
    // 60). For n from 1 to 21 the colours are at least 12 apart, beyond ShowsPicture's tolerance
    // of 8.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor((n * 12) % 256, 255 - (n * 12) % 256, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    // High quality keeps a solid colour's centre close to the fill after JPEG compression, which
    // the tolerance of 8 relies on.
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    EXPECT_TRUE(bytes.contains("JFIF"));
    return bytes;
}

// Returns an invalid QColor for an empty box, and ShowsPicture treats that as false. The label's
// own pixmap is read, not its scaled rendering.
QColor CentreColour(const QLabel* box) {
    const QPixmap pixmap = box->pixmap();
    if (pixmap.isNull()) return {};
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Only red and green are compared, each within 8. Blue is always 60 and carries no number. For
// n=13 it wants red 156 and green 99.
bool ShowsPicture(const QLabel* box, int n) {
    const QColor c = CentreColour(box);
    const QColor want((n * 12) % 256, 255 - (n * 12) % 256, 60);
    return c.isValid() && std::abs(c.red() - want.red()) < 8 && std::abs(c.green() - want.green()) < 8;
}

struct ImagesWindow {
    // No pass is read here: pictures come only from files written by WriteDownload.
    ImagesWindow() { w.form->state().workFolder = work.path(); }
    // files/<id>.bin made of `pictures` numbered pictures with other bytes between them.
    void WriteDownload(const QString& id, int pictures) {
        QDir(work.path()).mkpath(QStringLiteral("files"));
        // Leading "header" bytes and a "--" after each picture put other bytes around every JPEG,
        // so extraction must find each picture inside the file.
        QByteArray bytes("header");
        for (int n = 1; n <= pictures; ++n) bytes += NumberedJpeg(n) + QByteArray("--");
        QFile file(QDir(work.path()).filePath(QStringLiteral("files/%1.bin").arg(id)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Command3 acts on the id typed into Text6, as the hint naming 12345 in the missing-download
    // test shows.
    void Process(const QString& id) {
        w.Find<QLineEdit>(QStringLiteral("Text6"))->setText(id);
        w.Find<QPushButton>(QStringLiteral("Command3"))->click();
    }
    QLabel* Box(int k) const { return w.Find<QLabel>(QStringLiteral("Image1_%1").arg(k)); }
    QScrollBar* Selector() const { return w.Find<QScrollBar>(QStringLiteral("HScroll3")); }
    QString Label8() const { return w.Find<QLabel>(QStringLiteral("Label8"))->text(); }
    int List4Count() const { return w.Find<QListWidget>(QStringLiteral("List4"))->count(); }

    QTemporaryDir work;
    TestWindow w;
};

TEST(Images, ProcessImagesOnTheSampleDownload) {
    SampleWindow s;
    s.DoubleClick("01203");
    s.w.Find<QPushButton>(QStringLiteral("Command3"))->click();

    auto* list4 = s.w.Find<QListWidget>(QStringLiteral("List4"));
    // As in the other tests, List4 has one line per picture plus one line for the final search
    // that finds nothing more. One picture gives 2.
    ASSERT_EQ(list4->count(), 2);
    EXPECT_EQ(list4->item(0)->text(), QStringLiteral("001 | &H1 -> &H12B2"));
    EXPECT_EQ(list4->item(1)->text(), QStringLiteral("002 | &H0 -> &H12B2"));
    // The extracted picture is byte for byte the JPEG that was sent.
    EXPECT_EQ(ReadAll(s.WorkFile(QStringLiteral("images/tarvik_img_1.jpg"))),
              ReadAll(QString::fromStdString(SamplePath("tarvik_pass_download_01203.jpg"))));
    auto* selector = s.w.Find<QScrollBar>(QStringLiteral("HScroll3"));
    // With one picture the selector's range ends at 1 and it rests there.
    EXPECT_EQ(selector->maximum(), 1);
    EXPECT_EQ(selector->value(), 1);
    // The download's one picture is seen in the first box.
    EXPECT_EQ(s.Label("Label8"), QStringLiteral("picture 1 of 1"));
    const QImage sent(QString::fromStdString(SamplePath("tarvik_pass_download_01203.jpg")));
    ASSERT_FALSE(sent.isNull());
    // The box's pixmap keeps the picture's own size. Any fitting to the box is left to the label.
    EXPECT_EQ(s.w.Find<QLabel>(QStringLiteral("Image1_0"))->pixmap().size(), sent.size());
    // With a single picture the other seven boxes stay empty.
    for (int k = 1; k < 8; ++k)
        EXPECT_TRUE(s.w.Find<QLabel>(QStringLiteral("Image1_%1").arg(k))->pixmap().isNull()) << k;
}

TEST(Images, BoxesShowTheirPicturesInTheTwoRowOrder) {
    ImagesWindow iw;
    iw.WriteDownload(QStringLiteral("77777"), 20);
    // QScrollBar keeps values within its range. This one is set before processing to show that
    // extraction resets it.
    iw.Selector()->setValue(9);  // moved before: the extraction brings it back to 1
    iw.Process(QStringLiteral("77777"));

    // 20 pictures plus the one final search line.
    ASSERT_EQ(iw.List4Count(), 21);
    // 20 - 8 + 1 = 13: the last page starts at picture 13 and its eight boxes show 13 to 20.
    EXPECT_EQ(iw.Selector()->maximum(), 13);
    EXPECT_EQ(iw.Selector()->value(), 1);
    EXPECT_EQ(iw.Label8(), QStringLiteral("pictures 1-8 of 20"));
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(ShowsPicture(iw.Box(k), 1 + k)) << k;
        EXPECT_TRUE(iw.Box(k)->hasScaledContents()) << k;
    }
    // Top row value .. value + 3 left to right, the bottom row + 4 .. + 7 the same way.
    const int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 1; i < 8; ++i) {
        const QRect before = iw.Box(order[i - 1])->geometry();
        const QRect here = iw.Box(order[i])->geometry();
        // Box 4 starts the bottom row: lower than box 3 and level with box 0's left edge.
        if (i == 4) {
            EXPECT_GT(here.top(), before.top());
            EXPECT_EQ(here.left(), iw.Box(0)->geometry().left());
        } else {
            EXPECT_EQ(here.top(), before.top()) << i;
            EXPECT_GT(here.left(), before.left()) << i;
        }
    }

    // A double click shows the picture large, in a window of its own named after it.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(iw.Box(5), &click);
    // The large view is found as a child dialog of the box's window by its object name, so exactly
    // one must have been made.
    const auto large = iw.Box(5)->window()->findChildren<QDialog*>(QStringLiteral("LargePicture"));
    ASSERT_EQ(large.size(), 1);
    EXPECT_EQ(large.front()->windowTitle(), QStringLiteral("77777 #6"));
    const auto shown = large.front()->findChildren<QLabel*>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_GE(shown.front()->pixmap().width(), iw.Box(5)->pixmap().width());
    // Closed so the dialog is not left over for the checks that follow.
    large.front()->close();

    // The last page that the selector reaches shows the last eight pictures, 13 to 20.
    iw.Selector()->setValue(14);
    EXPECT_EQ(iw.Selector()->value(), 13);
    EXPECT_EQ(iw.Label8(), QStringLiteral("pictures 13-20 of 20"));
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(ShowsPicture(iw.Box(k), 13 + k)) << k;
}

TEST(Images, ThePicturesOfTwoDownloadsCanBeSeenOneAfterTheOther) {
    struct Case {
        int pictures;
        const char* label8;  // with the second download's first picture in the first box, or as near as the end allows
    };
    // The label is capped by the selector's maximum, total - 7. With 2 pictures: 22 in all,
    // maximum 15, so page 15-22 instead of 21. With 7: maximum 20, so 20-27. With 8: maximum 21,
    // so the second download's first picture, number 21, opens the page.
    for (const Case& c : {Case{2, "pictures 15-22 of 22"}, Case{7, "pictures 20-27 of 27"}, Case{8, "pictures 21-28 of 28"}}) {
        SCOPED_TRACE(c.pictures);
        ImagesWindow iw;
        iw.WriteDownload(QStringLiteral("00020"), 20);
        iw.Process(QStringLiteral("00020"));
        // Precondition: after the first download, page 1 fills all eight boxes, so box 7 holds
        // picture 8.
        ASSERT_TRUE(ShowsPicture(iw.Box(7), 8));

        iw.WriteDownload(QStringLiteral("00042"), c.pictures);
        iw.Process(QStringLiteral("00042"));
        EXPECT_EQ(iw.List4Count(), c.pictures + 1);
        // The two downloads are joined in one range: 20 + c.pictures pictures, maximum total - 7.
        EXPECT_EQ(iw.Selector()->maximum(), 20 + c.pictures - 7);
        EXPECT_EQ(iw.Label8(), QString::fromLatin1(c.label8));
        const int first = iw.Selector()->value();
        for (int k = 0; k < 8; ++k) {
            const int at = first + k;  // 1-based place in both downloads
            // Places 1 to 20 belong to 00020 and later ones to 00042, so place 21 is "picture 1 of
            // 00042".
            const QString want = at <= 20 ? QStringLiteral("picture %1 of 00020").arg(at) : QStringLiteral("picture %1 of 00042").arg(at - 20);
            EXPECT_EQ(iw.Box(k)->toolTip(), want) << "box " << k;
        }
        // The first download is still there.
        iw.Selector()->setValue(1);
        EXPECT_TRUE(ShowsPicture(iw.Box(0), 1));
        EXPECT_EQ(iw.Box(0)->toolTip(), QStringLiteral("picture 1 of 00020"));

        // Processing a download again puts its pictures in place of the old ones.
        iw.Process(QStringLiteral("00020"));
        EXPECT_EQ(iw.Selector()->maximum(), 20 + c.pictures - 7);
        EXPECT_EQ(iw.Selector()->value(), 1);
    }
}

TEST(Images, TheKeyboardStepsThroughTwentyPictures) {
    ImagesWindow iw;
    iw.WriteDownload(QStringLiteral("77777"), 20);
    iw.Process(QStringLiteral("77777"));
    QScrollBar* selector = iw.Selector();
    // Without click focus the selector could not take focus by click, and the key presses below
    // would not reach it.
    EXPECT_TRUE(selector->focusPolicy() & Qt::ClickFocus);
    // Page Down forward and Page Up back by a page of eight, End to the last page.
    const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Right, 2}, {Qt::Key_PageDown, 10}, {Qt::Key_End, 13},
                                             {Qt::Key_Left, 12}, {Qt::Key_PageUp, 4},    {Qt::Key_Home, 1}};
    // Each key moves the selector by its steps: Right +1 to 2, Page Down +8 to 10, End to the
    // maximum 13, Left -1 to 12, Page Up -8 to 4, Home to 1.
    for (const auto& [key, value] : steps) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(selector, &press);
        EXPECT_EQ(selector->value(), value) << key;
        // The label always spans the value and the seven pictures after it, for example 4-11 at
        // value 4.
        EXPECT_EQ(iw.Label8(), QStringLiteral("pictures %1-%2 of 20").arg(value).arg(value + 7));
        EXPECT_TRUE(ShowsPicture(iw.Box(0), value));
    }
}

TEST(Images, AClickOnAPictureHandsThePageKeysToThePictureSelector) {
    ImagesWindow iw;
    iw.WriteDownload(QStringLiteral("77777"), 20);
    iw.Process(QStringLiteral("77777"));
    QLabel* box = iw.Box(3);
    QTabWidget* tabs = iw.w.form->tabs();
    // Selects the tab that holds the box, so the box is on screen when the window is shown.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(box)) tabs->setCurrentIndex(i);
    iw.w.form->show();
    iw.w.form->activateWindow();
    // Lets the show and activation be handled before the press, so focus changes can take effect.
    QCoreApplication::processEvents();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    // Pressing on a picture moves focus to the selector, so page keys typed next go to it.
    ASSERT_EQ(box->window()->focusWidget(), iw.Selector());
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(box->window()->focusWidget(), &pageDown);
    // One page down from 1 is 1 + 8 = 9.
    EXPECT_EQ(iw.Selector()->value(), 9);
}

TEST(Images, APictureWithoutItsEndShowsWhatDecodesMarkedAsDamaged) {
    ImagesWindow iw;
    QDir(iw.work.path()).mkpath(QStringLiteral("files"));
    // A picture with detail enough that half of it is scan data.
    QImage detailed(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < detailed.height(); ++y)
        for (int x = 0; x < detailed.width(); ++x) detailed.setPixel(x, y, qRgb(x, y, (x * y) & 255));
    QByteArray whole;
    QBuffer buffer(&whole);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "JPG").write(detailed));
    QFile file(QDir(iw.work.path()).filePath(QStringLiteral("files/00077.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A complete picture 1 is followed by the first half of the detailed one.
    file.write(NumberedJpeg(1) + whole.left(whole.size() / 2));
    file.close();
    iw.Process(QStringLiteral("00077"));

    EXPECT_EQ(iw.Label8(), QStringLiteral("pictures 1-2 of 2"));
    EXPECT_TRUE(iw.w.form->imagesPanel()->damageMark(0)->isHidden());
    // The cut picture still decodes to its full 160x120 size, and its damage mark is shown.
    EXPECT_EQ(iw.Box(1)->pixmap().size(), detailed.size());
    EXPECT_FALSE(iw.w.form->imagesPanel()->damageMark(1)->isHidden());
    EXPECT_EQ(iw.Box(1)->toolTip(), QStringLiteral("picture 2 of 00077, damaged: its end is missing"));
    // Each box names its download and number; an empty box names nothing.
    EXPECT_EQ(iw.w.form->imagesPanel()->caption(0)->text(), QStringLiteral("00077 #1"));
    EXPECT_EQ(iw.w.form->imagesPanel()->caption(1)->text(), QStringLiteral("00077 #2"));
    EXPECT_FALSE(iw.w.form->imagesPanel()->caption(1)->isHidden());
    EXPECT_TRUE(iw.w.form->imagesPanel()->caption(2)->isHidden());
}

TEST(Images, APictureThatDoesNotDecodeSaysWhyInItsBox) {
    SampleWindow s;
    // 01204 has packets missing (4 by the count below), and its picture does not decode.
    s.DoubleClick("01204");
    s.w.Find<QLineEdit>(QStringLiteral("Text6"))->setText(QStringLiteral("01204"));
    s.w.Find<QPushButton>(QStringLiteral("Command3"))->click();
    auto* box = s.w.Find<QLabel>(QStringLiteral("Image1_0"));
    // With no pixmap the box shows text naming the picture, the download and the number of missing
    // packets.
    EXPECT_TRUE(box->pixmap().isNull());
    EXPECT_EQ(box->text(), QStringLiteral("picture 1 of 01204 could not be decoded: 4 packets missing"));
    EXPECT_EQ(s.Label("Label8"), QStringLiteral("picture 1 of 1"));
    EXPECT_EQ(MissingPacketCount(s.w.form->state().decoder.packetStore, "01204"), 4);
    EXPECT_EQ(MissingPacketCount(s.w.form->state().decoder.packetStore, "01203"), 0);
    // An id with no packets gives nullopt, not 0, so "none missing" and "unknown download" can be
    // told apart.
    EXPECT_EQ(MissingPacketCount(s.w.form->state().decoder.packetStore, "09999"), std::nullopt);
}

TEST(Images, AMissingDownloadGivesTheOneFailedSearchLine) {
    ImagesWindow iw;
    iw.Process(QStringLiteral("12345"));
    auto* list4 = iw.w.Find<QListWidget>(QStringLiteral("List4"));
    // A download with no file still gives the single line of the search that found nothing.
    ASSERT_EQ(list4->count(), 1);
    EXPECT_EQ(list4->item(0)->text(), QStringLiteral("001 | &H0 -> &H1"));
    EXPECT_EQ(iw.Selector()->maximum(), 1);
    EXPECT_EQ(iw.Label8(), QStringLiteral("no pictures"));
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(iw.Box(k)->pixmap().isNull()) << k;
    auto* hint = iw.w.Find<QLabel>(QStringLiteral("ImagesHint"));
    EXPECT_FALSE(hint->isHidden());
    EXPECT_TRUE(hint->text().startsWith(QStringLiteral("There is no file of download 12345"))) << hint->text().toStdString();
    // Processing a missing download creates no file for it.
    EXPECT_FALSE(QFile::exists(QDir(iw.work.path()).filePath(QStringLiteral("files/12345.bin"))));
}

TEST(Images, BeforeTheFirstExtractionTheSelectorShowsFilesAlreadyThere) {
    ImagesWindow iw;
    QDir(iw.work.path()).mkpath(QStringLiteral("images"));
    for (int n = 1; n <= 9; ++n) {
        QFile file(QDir(iw.work.path()).filePath(QStringLiteral("images/tarvik_img_%1.jpg").arg(n)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(NumberedJpeg(n));
    }
    // Before any extraction the selector starts with the maximum kImageSelectorStartMaximum and
    // shows picture files already in images/.
    EXPECT_EQ(iw.Selector()->maximum(), kImageSelectorStartMaximum);
    iw.Selector()->setValue(2);
    EXPECT_EQ(iw.Label8(), QStringLiteral("2/32767"));
    // At value 2 the boxes hold files 2 to 9.
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(ShowsPicture(iw.Box(k), 2 + k)) << k;
    // Picture 10 does not exist: box 7 keeps what it had.
    iw.Selector()->setValue(3);
    EXPECT_TRUE(ShowsPicture(iw.Box(6), 9));
    EXPECT_TRUE(ShowsPicture(iw.Box(7), 9));
}

}  // namespace
}  // namespace tarvik::test
