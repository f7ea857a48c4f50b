// The about box: its version line, the credits in the user's language, the
// typed word that opens the welcome window, and the keys that close it or do
// not.

#include "app/app.h"
#include "app/menubar.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "info/aboutwin.h"
#include "info/welcomewin.h"
#include "platform/stringstable.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture that builds a fresh application for each test and wires the shared menu bar to it.
// Windows opened by a test and the installed string table outlive the test body, so TearDown
// clears both before the application goes.
class About : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        application->ApplicationAddMenuHandlers(defaultMenubar::instance());
    }
    void TearDown() override
    {
        // The windows go first, while the application still exists. The list is a copy and a
        // closed window is destroyed by a deferred delete, so closing inside the loop leaves the
        // remaining pointers valid.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<aboutWin *>(w) || qobject_cast<welcomeWin *>(w))
                w->close();
        // No event loop runs here, so deferred deletes have to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The string table is shared by the whole process; an empty one keeps the translations of
        // one test out of the next.
        stringstable::install({});
        application.reset();
    }
    // Counts visible windows only: a closed welcome window can still be among the top level
    // widgets until its deferred delete is delivered.
    static QList<welcomeWin *> welcomeWindows()
    {
        QList<welcomeWin *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *ww = qobject_cast<welcomeWin *>(w); ww && ww->isVisible())
                out << ww;
        return out;
    }
    // Delivers pending deferred deletes, so that a QPointer to a closed box turns null. Without
    // this call a closed box would still look alive.
    static void letGo()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before the application, so it is destroyed after it.
    ScopedSystem system;
    std::unique_ptr<App> application;
};

// The third number and the "b" suffix each appear only when above zero and independently of each
// other: 2, 1, 0, 4 gives "2.1b4", while -1 and -3 count as absent and give "2.1". The minor
// number stays even when zero, as in "1.0".
TEST(AboutVersion, ThirdAndNonReleaseNumbersOnlyAboveZero)
{
    struct Case {
        int major, minor, bug, nonRelease;
        const char *line;
    } cases[] = {
        {2, 1, 0, 0, "Zentar 2.1"},       {2, 1, 3, 0, "Zentar 2.1.3"}, {2, 1, 0, 4, "Zentar 2.1b4"},
        {2, 1, 3, 4, "Zentar 2.1.3b4"},   {1, 0, 0, 0, "Zentar 1.0"},   {10, 12, 7, 21, "Zentar 10.12.7b21"},
        {2, 1, -1, -3, "Zentar 2.1"},     {0, 9, 0, 1, "Zentar 0.9b1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(aboutWin::versionLine(c.major, c.minor, c.bug, c.nonRelease), QString::fromLatin1(c.line))
            << c.line;
}

TEST_F(About, TheCommandShowsOneBoxWithTheBuildsVersion)
{
    MenuModel &bar = defaultMenubar::instance();
    bar.enableMenuItems();
    EXPECT_TRUE(AppleAboutzentar()->enabled());
    bar.dispatch(QStringLiteral("AppleAboutzentar"));
    QPointer<aboutWin> box = aboutWinInstance();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Zentar"));
    EXPECT_EQ(box->StaticText1->text(),
              aboutWin::versionLine(ZENTAR_VERSION_MAJOR, ZENTAR_VERSION_MINOR, ZENTAR_VERSION_FIX,
                                    ZENTAR_VERSION_NONRELEASE));
    EXPECT_EQ(box->PushButton1->text(), QStringLiteral("OK"));
    // A second command while the box is open must reuse it, which the count of top level boxes
    // below shows.
    bar.dispatch(QStringLiteral("AppleAboutzentar"));
    int boxes = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        boxes += qobject_cast<aboutWin *>(w) != nullptr;
    EXPECT_EQ(boxes, 1);

    // Escape leaves it open; Return presses OK.
    QTest::keyClick(box->PushButton1, Qt::Key_Escape);
    // Had Escape closed the box, this would destroy it and the check below would fail; without it
    // the pointer would prove nothing.
    letGo();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    QTest::keyClick(box->PushButton1, Qt::Key_Return);
    letGo();
    EXPECT_FALSE(box);

    // The close box closes it too; the next one starts afresh.
    box = aboutWinInstance();
    // A half typed word is left behind so that the empty buffer at the end can only come from a
    // new box.
    box->typeBuffer = QStringLiteral("wel");
    box->close();
    letGo();
    EXPECT_FALSE(box);
    EXPECT_TRUE(aboutWinInstance()->typeBuffer.isEmpty());
}

// The buffer holds the part of the word matched so far, ignoring case. A key that doesn't continue
// it empties the buffer and isn't itself kept as a new start: in "wwelcome" the second w clears
// the first, and "elcome" then matches nothing. In "welxwelcome" the x clears "wel" and the whole
// word follows. Completing the word empties the buffer too, so the s of "welcomes" leaves nothing.
TEST_F(About, TypingWelcomeOpensTheWelcomeWindow)
{
    struct Case {
        const char *typed;
        bool opens;
        const char *left;   // the buffer afterwards
    } cases[] = {
        {"welcome", true, ""},
        {"WELCOME", true, ""},
        {"WeLcOmE", true, ""},
        {"wwelcome", false, ""},
        {"welxwelcome", true, ""},
        {"welc", false, "welc"},
        {"welcomes", true, ""},
        {"xelcome", false, ""},
        {"w1elcome", false, ""},
        {"we1welcome", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QPointer<aboutWin> box = aboutWinInstance();
        // Keys reach the box through the button that has the focus.
        QTest::keyClicks(box->PushButton1, QString::fromLatin1(c.typed));
        EXPECT_EQ(welcomeWindows().size(), c.opens ? 1 : 0);
        EXPECT_EQ(box->typeBuffer, QString::fromLatin1(c.left));
        // The box stays open behind it.
        EXPECT_TRUE(box && box->isVisible());
        // Closed here so that the next case counts from zero.
        for (welcomeWin *w : welcomeWindows())
            w->close();
        box->close();
        letGo();
    }
}

TEST_F(About, CreditsInTheUsersLanguage)
{
    {
        const QString text = aboutWin::creditsText();
        const QStringList lines = text.split(u'\n');
        // Tag line, credits, an empty line, the component credit and the translator, whose line is
        // empty here. Asserted, since the indexes below rely on it.
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines[0], QStringLiteral("The easy way to handle imagemaps"));
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[3], QStringLiteral("Qt by The Qt Company"));
        // No translator: the text ends with the component credit's line end.
        EXPECT_TRUE(text.endsWith(QStringLiteral("Qt by The Qt Company\n")));
        QPointer<aboutWin> box = new aboutWin;
        EXPECT_EQ(box->tagLine->text(), lines[0]);
        EXPECT_EQ(box->creditsLine->text(), lines[1]);
        EXPECT_EQ(box->componentCredit->text(), lines[3]);
        // The box is never shown, so isVisible() would be false for every label; isVisibleTo()
        // tells whether this one would appear along with the box.
        EXPECT_FALSE(box->translatorCredit->isVisibleTo(box));
        delete box;
    }

    // Taken before the table is installed, so it is the untranslated line, and it serves as a key
    // in that table.
    const QString credits = aboutWin::creditsText().split(u'\n').value(1);
    // The entries for "OK" and the credits line are there to show that the box ignores them.
    stringstable::install({{QStringLiteral("About"), QStringLiteral("Über")},
                           {QStringLiteral("The easy way to handle imagemaps"), QStringLiteral("Imagemaps leicht gemacht")},
                           {QStringLiteral("%1 by %2"), QStringLiteral("%1 von %2")},
                           {QStringLiteral("localization_by"), QStringLiteral("Deutsch von E. Muster")},
                           {QStringLiteral("OK"), QStringLiteral("Gut")},
                           {credits, QStringLiteral("Von jemandem")}});
    const QString text = aboutWin::creditsText();
    EXPECT_EQ(text, QStringLiteral("Imagemaps leicht gemacht\n") + credits
                        + QStringLiteral("\n\nQt von The Qt Company\nDeutsch von E. Muster"));
    // Built anew, after the table is installed, so that its texts are made from the translations.
    QPointer<aboutWin> box = new aboutWin;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Über Zentar"));
    EXPECT_EQ(box->translatorCredit->text(), QStringLiteral("Deutsch von E. Muster"));
    EXPECT_TRUE(box->translatorCredit->isVisibleTo(box));
    // Not translated: the button, the version line and the credits line.
    EXPECT_EQ(box->PushButton1->text(), QStringLiteral("OK"));
    EXPECT_EQ(box->creditsLine->text(), credits);
    delete box;

    // An entry that only repeats the key names no translator.
    stringstable::install({{QStringLiteral("localization_by"), QStringLiteral("Localization_By")}});
    // The value differs from the key in letter case and still counts as a repeat. The English "by"
    // also shows that installing a table replaces the former one instead of adding to it.
    EXPECT_TRUE(aboutWin::creditsText().endsWith(QStringLiteral("Qt by The Qt Company\n")));
}

TEST_F(About, CreditsTheDevelopersWithNoPlaceholderAndNoLink)
{
    QPointer<aboutWin> box = aboutWinInstance();
    EXPECT_EQ(box->creditsLine->text(), QStringLiteral("By the Zentar developers"));
    const QList<QLabel *> texts = box->findChildren<QLabel *>();
    EXPECT_FALSE(texts.isEmpty());
    // Covers every label in the box, nested ones included. Plain text format keeps markup in a
    // label from turning into a link.
    for (QLabel *l : texts) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_FALSE(l->text().contains(u'['));
        EXPECT_FALSE(l->text().contains(QStringLiteral("example"), Qt::CaseInsensitive));
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        // No text of the box leads anywhere.
        QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(2, 2));
    }
    // Checked once after all the clicks: the faked system lists the addresses opened, and no label
    // may have added one.
    EXPECT_TRUE(system.fake.openedUrls.isEmpty());
}

} // namespace
