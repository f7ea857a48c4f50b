// The document dialogs of opening: map choice with type-ahead, the picture
// download dialog's texts and states, the image-size notice.

#include "app/controls.h"
#include "settings/settingsclass.h"
#include "common/dialogchecks.h"
#include "common/fakeseams.h"
#include "model/mapdocument.h"
#include "files/getnetwin.h"
#include "files/imgsizewin.h"
#include "files/selectmapwin.h"
#include "files_helpers.h"
#include "platform/casedict.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture for the map choice. Each test hands choose() a list of names and a callback; the
// callback works the open dialog as a user would, and the test then checks both the returned row
// and what the dialog left in doc.
class SelectMap : public ::testing::Test {
protected:
    // The fake clock starts at a fixed count and moves only when a test adds ticks, so the gaps
    // between keys don't depend on how fast the test runs.
    void SetUp() override { system.fake.tickCount = 1000; }

    // Runs chooseMap over names; drive gets the open dialog.
    int choose(const QStringList &names, std::function<void(selectMapWin &)> drive)
    {
        // The runner has to exist before chooseMap() opens its dialog, since chooseMap() returns
        // only with the answer. Casting to a reference makes any other kind of dialog throw
        // std::bad_cast instead of being driven by mistake.
        ScopedDialogRunner runner([&](QDialog &d) { drive(dynamic_cast<selectMapWin &>(d)); });
        return selectMapWin::chooseMap(doc, names, nullptr);
    }
    // Sends the keys one by one and advances the clock after each, the last included. With "bc"
    // and 30 ticks, "c" therefore arrives exactly 30 ticks after "b".
    void type(selectMapWin &w, const QString &keys, int ticksBetween)
    {
        for (QChar c : keys) {
            QTest::keyClicks(w.mapList, QString(c));
            system.fake.tickCount += ticksBetween;
        }
    }

    ScopedSystem system;
    // Receives the answer: getResult tells whether a choice was made, temp_mapToUse holds the
    // chosen row.
    MapDocument doc;
};

TEST_F(SelectMap, OpensWithItsLayoutAndTheFirstRowChosen)
{
    int row = choose({QStringLiteral("one"), QStringLiteral("two")}, [](selectMapWin &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Select Map"));
        EXPECT_EQ(w.StaticText1->text(), QStringLiteral("More than one imagemap was found in the code."));
        EXPECT_EQ(w.StaticText2->text(), QStringLiteral("Please select the imagemap to use:"));
        // The texts and the list beside the icon, the buttons under them,
        // OK at the list's right edge.
        EXPECT_EQ(w.Canvas11->geometry(), QRect(24, 15, 64, 64));
        dialogchecks::expectColumn(w, {w.StaticText1, w.StaticText2, w.mapList});
        // QRect's right() and bottom() name the last pixel inside the rectangle, so "greater than"
        // lets neighbours touch but not overlap.
        EXPECT_GT(w.mapList->x(), w.Canvas11->geometry().right());
        dialogchecks::expectRow(w, {w.cBtn, w.okBtn});
        EXPECT_GT(w.okBtn->y(), w.mapList->geometry().bottom());
        EXPECT_EQ(w.okBtn->geometry().right(), w.mapList->geometry().right());
        EXPECT_TRUE(w.okBtn->isDefault());
        EXPECT_FALSE(w.cBtn->isDefault());
        EXPECT_EQ(w.mapList->currentRow(), 0);
        EXPECT_TRUE(w.okBtn->isEnabled());
        w.okBtn->click();
    });
    EXPECT_EQ(row, 0);
    // OK reports the row twice, as chooseMap()'s return value and in doc; the two have to agree.
    EXPECT_TRUE(doc.getResult);
    EXPECT_EQ(doc.temp_mapToUse, 0);
}

TEST_F(SelectMap, TypeAheadFindsTheFirstRowByPrefixAndPauses)
{
    // Row 1 is empty, and rows 3 and 4 differ only in letter case. A search that matched the empty
    // name or took the lower of two equal names would answer 1 or 4 instead of 3.
    const QStringList names = {QStringLiteral("alpha"), QStringLiteral(""), QStringLiteral("Bravo"),
                               QStringLiteral("bAker"), QStringLiteral("BAKER"), QStringLiteral("charlie")};
    // The clock counts 60 ticks to the second, so 29 and 30 lie on either side of the half-second
    // limit. "BAK" at 29 stays one search: "B" finds row 2, "BA" and "BAK" row 3. "bc" at 30 is
    // two searches, and "c" alone finds row 5; joined, it would have stayed on row 2.
    struct Case {
        const char *keys;
        int ticksBetween;
        int row;
    } cases[] = {
        {"b", 0, 2},        // first row from the top, letter case ignored
        {"ba", 10, 3},      // keys within half a second join: the upper of two equal names
        {"BAK", 29, 3},
        {"bc", 30, 5},      // a pause of half a second starts a new search
        {"bx", 10, 2},      // "bx" finds nothing: the selection stays on "Bravo"
        {"bxc", 10, 2},     // and the search stays spoiled until a pause
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        int row = choose(names, [&](selectMapWin &w) {
            type(w, QString::fromLatin1(c.keys), c.ticksBetween);
            // Lets more than the 30-tick pause go by before OK, so that the answer is the selected
            // row and does not hang on a search still running.
            system.fake.tickCount += 100;
            w.okBtn->click();
        });
        EXPECT_EQ(row, c.row);
    }
}

TEST_F(SelectMap, KeysThatMatchNothingGoToTheList)
{
    // Down has two effects here: the list moves from row 0 to row 1, and the key is also kept in
    // typeKey as character 31, which begins none of the names. The failed search must not undo the
    // move, so Return answers 1.
    int row = choose({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, [&](selectMapWin &w) {
        QTest::keyClick(w.mapList, Qt::Key_Down);
        EXPECT_EQ(w.mapList->currentRow(), 1);
        EXPECT_EQ(w.typeKey, QString(QChar(31)));
        // An empty row is never found by typing; Return then presses OK.
        system.fake.tickCount += 100;
        QTest::keyClick(w.mapList, Qt::Key_Return);
    });
    EXPECT_EQ(row, 1);
}

TEST_F(SelectMap, DoubleClickAnswersWithThatRow)
{
    int row = choose({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, [](selectMapWin &w) {
        // visualItemRect() gives viewport coordinates, and an item view takes its mouse events
        // through the viewport, so the clicks go there and not to mapList itself.
        const QRect r = w.mapList->visualItemRect(w.mapList->item(2));
        QTest::mouseClick(w.mapList->viewport(), Qt::LeftButton, {}, r.center());
        // Nothing presses OK afterwards: the double click alone has to close the dialog with row
        // 2.
        QTest::mouseDClick(w.mapList->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_EQ(row, 2);
    EXPECT_EQ(doc.temp_mapToUse, 2);
}

TEST_F(SelectMap, NoSelectionDisablesOk)
{
    int row = choose({QStringLiteral("one"), QStringLiteral("two")}, [](selectMapWin &w) {
        w.mapList->clearSelection();
        EXPECT_FALSE(w.okBtn->isEnabled());
        // Both ways round the disabled button are tried, the double-click handler called directly
        // and Return. Neither may close the dialog while no row is selected, so only Cancel ends
        // it, with -1.
        w.mapList_DoubleClick();
        QTest::keyClick(&w, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        w.cBtn->click();
    });
    EXPECT_EQ(row, -1);
}

TEST_F(SelectMap, CancelEscapeAndTheCloseBoxAnswerFalseAndKeepTheLastChoice)
{
    const std::function<void(selectMapWin &)> ways[] = {
        [](selectMapWin &w) { w.cBtn->click(); },
        [](selectMapWin &w) { QTest::keyClick(w.mapList, Qt::Key_Escape); },
        [](selectMapWin &w) {
            // Qt matches shortcuts against the active window, so the dialog is activated and
            // waited for before Ctrl+Period is sent.
            w.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(w.mapList, Qt::Key_Period, Qt::ControlModifier);
        },
        [](selectMapWin &w) { w.close(); },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        const auto &way = ways[i];
        SCOPED_TRACE(i);
        doc.getResult = true;  // an earlier dialog's answer does not leak through
        // 7 is no valid row of the two names, so finding it unchanged afterwards shows that a
        // cancelled dialog writes no row at all, while getResult does go from true to false.
        doc.temp_mapToUse = 7;
        bool closed = false;
        int row = choose({QStringLiteral("one"), QStringLiteral("two")}, [&](selectMapWin &w) {
            way(w);
            // Read inside the callback, while the dialog still exists, to show that the key or
            // click itself closed it.
            closed = !w.isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(row, -1);
        EXPECT_FALSE(doc.getResult);
        EXPECT_EQ(doc.temp_mapToUse, 7);
    }
}

// ---- Picture download dialog, without the network

class DownloadDialog : public ::testing::Test {
protected:
    // The dialog is shown without ShowModal(), so the tests can look at it and call its handlers
    // directly, with no modal loop to answer.
    void SetUp() override
    {
        w.init(QStringLiteral("http://example.invalid/pics/b.png"), doc);
        w.show();
    }
    // Declared before w, so it is destroyed after the dialog that was initialised with it.
    MapDocument doc;
    getNetWin w;
};

TEST_F(DownloadDialog, AsksWithTheAddress)
{
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Connect"));
    // The headline over the explanation; the third choice at the left
    // under them, Cancel and Connect at the right.
    dialogchecks::expectColumn(w, {w.infoTxt[1], w.infoTxt[2], w.localBtn});
    dialogchecks::expectRow(w, {w.localBtn, w.cancelBtn, w.connectBtn});
    EXPECT_EQ(w.infoTxt[1]->text(), QStringLiteral("Connect to Internet?"));
    EXPECT_EQ(w.infoTxt[2]->text(),
              QStringLiteral("Do you want to download the image \"http://example.invalid/pics/b.png\"?\n"
                             "The downloaded file will be saved in your Temorary Folder and is automatically "
                             "removed. You can also choose to use a local copy of the image on your computer."));
    EXPECT_EQ(w.localBtn->text(), QStringLiteral("Choose local file…"));
    EXPECT_EQ(w.cancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w.connectBtn->text(), QStringLiteral("Connect"));
    EXPECT_TRUE(w.connectBtn->isDefault());
    EXPECT_FALSE(w.progress->isVisible());
}

TEST_F(DownloadDialog, ByteCounts)
{
    // Counts up to and including 1024 are written in bytes; above that they are rounded to the
    // nearest K. 1535 / 1024 is just under 1.5 and gives "1 K", 1536 / 1024 is exactly 1.5 and
    // gives "2 K".
    struct Case {
        qint64 n;
        const char *text;
    } cases[] = {
        {0, "0 bytes"}, {512, "512 bytes"}, {1024, "1024 bytes"}, {1025, "1 K"},
        {1535, "1 K"}, {1536, "2 K"}, {2048, "2 K"}, {104857600, "102400 K"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getNetWin::byteText(c.n), QString::fromLatin1(c.text)) << c.n;

    w.myTCP_ReceiveProgress(512, 2048);
    EXPECT_EQ(w.infoTxt[1]->text(), QStringLiteral("Receiving 512 bytes of 2 K bytes"));
    // The bar runs on the raw byte counts, not on a percentage.
    EXPECT_EQ(w.progress->maximum(), 2048);
    EXPECT_EQ(w.progress->value(), 512);

    // A total of 1024 or less names its unit once.
    struct Progress {
        qint64 received, total;
        const char *text;
    } progress[] = {
        {512, 1024, "Receiving 512 bytes of 1024 bytes"},
        {0, 0, "Receiving 0 bytes of 0 bytes"},
        {1024, 1025, "Receiving 1024 bytes of 1 K bytes"},
        {3072, 4096, "Receiving 3 K of 4 K bytes"},
    };
    for (const Progress &p : progress) {
        w.myTCP_ReceiveProgress(p.received, p.total);
        EXPECT_EQ(w.infoTxt[1]->text(), QString::fromLatin1(p.text)) << p.total;
    }
}

TEST_F(DownloadDialog, FailedDownloadsShowTheirReasonAndStayOpen)
{
    struct Case {
        std::function<void(getNetWin &)> event;
        const char *explanation;
    } cases[] = {
        {[](getNetWin &g) { g.myTCP_DownloadComplete(g.url, 404, QString()); },
         "The requested file does not exist (404)."},
        {[](getNetWin &g) { g.myTCP_DownloadComplete(g.url, 503, QString()); },
         "The server returned an error id 503."},
        {[](getNetWin &g) { g.myTCP_Error(4); }, "An error id 4 occured."},
    };
    for (const Case &c : cases) {
        getNetWin g;
        g.init(QStringLiteral("http://example.invalid/a.gif"), doc);
        g.show();
        // These three lines put the dialog by hand into its downloading state: Connect disabled,
        // the bar shown, the explanation hidden. The failure handler then has to bring back the
        // explanation and hide the bar, but leaves Connect disabled.
        g.connectBtn->setEnabled(false);  // as after "Connect"
        g.progress->show();
        g.infoTxt[2]->hide();
        c.event(g);
        EXPECT_EQ(g.infoTxt[1]->text(), QStringLiteral("Could not download the image"));
        EXPECT_EQ(g.infoTxt[2]->text(), QString::fromLatin1(c.explanation));
        EXPECT_TRUE(g.infoTxt[2]->isVisible());
        EXPECT_FALSE(g.progress->isVisible());
        EXPECT_TRUE(g.isVisible());
        EXPECT_FALSE(g.connectBtn->isEnabled());
    }
}

TEST_F(DownloadDialog, LocalCopyCancelAndCloseBoxAnswers)
{
    doc.graphicSrc = QStringLiteral("/somewhere/else.gif");
    {
        // The enclosing block ends this runner before the loop below creates its own.
        ScopedDialogRunner runner([](QDialog &d) { dynamic_cast<getNetWin &>(d).localBtn->click(); });
        getNetWin g;
        g.init(QStringLiteral("http://example.invalid/a.gif"), doc);
        g.ShowModal();
    }
    EXPECT_TRUE(doc.getResult);
    // A true answer with an empty graphicSrc is how the dialog reports the choice of a local file;
    // the path set beforehand shows that it really clears the field.
    EXPECT_TRUE(doc.graphicSrc.isEmpty());

    for (bool closeBox : {false, true}) {
        // Set to true before each round, so the false checked below can only come from the dialog.
        doc.getResult = true;
        ScopedDialogRunner runner([closeBox](QDialog &d) {
            auto &g = dynamic_cast<getNetWin &>(d);
            if (closeBox)
                QTest::keyClick(&g, Qt::Key_Escape);
            else
                g.cancelBtn->click();
        });
        getNetWin g;
        g.init(QStringLiteral("http://example.invalid/a.gif"), doc);
        g.ShowModal();
        EXPECT_FALSE(doc.getResult);
        EXPECT_FALSE(g.isVisible());
    }
}

// ---- Image-size notice

TEST(ImageSizeNotice, OkWritesTheInverseOfTheBoxAndEscapeWritesNothing)
{
    settingsClass settings;
    settings.setDefaultSettings();
    {
        imgSizeWin n(settings);
        // Opening a map shows the notice.
        EXPECT_EQ(n.windowTitle(), QStringLiteral("Open Map"));
        EXPECT_EQ(n.StaticText1->text(), QStringLiteral("Image size does not match code"));
        EXPECT_EQ(n.styledTextWarning1->text(),
                  QStringLiteral("The height and width attributes in the IMG-tag does not match the actual size of "
                                 "the image. Zentar will use the coded size of the image."));
        EXPECT_EQ(n.dontShowChk->text(), QStringLiteral("Don't show again"));
        EXPECT_FALSE(n.dontShowChk->isChecked());
        EXPECT_TRUE(n.PushButton1->isDefault());
    }
    // OK stores the opposite of the box whatever the setting was: a ticked box turns true into
    // false, an unticked one turns false into true. In the last row the ticked box would give
    // false, so the true that remains shows that Escape wrote nothing.
    struct Case {
        bool before;
        bool check;
        bool escape;
        bool after;
    } cases[] = {
        {true, false, false, true},
        {true, true, false, false},
        {false, false, false, true},  // an unchecked box turns the warning on at every "OK"
        {true, true, true, true},     // Escape answers nothing
    };
    for (const Case &c : cases) {
        settings.imgSizeWarning = c.before;
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &n = dynamic_cast<imgSizeWin &>(d);
            // The box is set explicitly in each case, so the result doesn't depend on how the
            // notice first shows it.
            n.dontShowChk->setChecked(c.check);
            // Return reaches OK because PushButton1 is the default button, as checked above.
            QTest::keyClick(&n, c.escape ? Qt::Key_Escape : Qt::Key_Return);
            EXPECT_FALSE(n.isVisible());
        });
        imgSizeWin n(settings);
        n.ShowModal();
        EXPECT_EQ(settings.imgSizeWarning, c.after);
    }
}

} // namespace
