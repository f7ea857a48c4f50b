// The about box: its version line, the credits in the user's language, the
// typed word that opens the welcome window, the maker link, and the keys
// that close it or do not.

#include "app/app.h"
#include "app/menubar.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "info/aboutwin.h"
#include "info/welcomewin.h"
#include "platform/stringstable.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class About : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        application->ApplicationAddMenuHandlers(defaultMenubar::instance());
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<aboutWin *>(w) || qobject_cast<welcomeWin *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stringstable::install({});
        application.reset();
    }
    static QList<welcomeWin *> welcomeWindows()
    {
        QList<welcomeWin *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *ww = qobject_cast<welcomeWin *>(w); ww && ww->isVisible())
                out << ww;
        return out;
    }
    static void letGo()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScopedSystem system;
    std::unique_ptr<App> application;
};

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
    bar.dispatch(QStringLiteral("AppleAboutzentar"));
    int boxes = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        boxes += qobject_cast<aboutWin *>(w) != nullptr;
    EXPECT_EQ(boxes, 1);

    // Escape leaves it open; Return presses OK.
    QTest::keyClick(box->PushButton1, Qt::Key_Escape);
    letGo();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    QTest::keyClick(box->PushButton1, Qt::Key_Return);
    letGo();
    EXPECT_FALSE(box);

    // The close box closes it too; the next one starts afresh.
    box = aboutWinInstance();
    box->typeBuffer = QStringLiteral("wel");
    box->close();
    letGo();
    EXPECT_FALSE(box);
    EXPECT_TRUE(aboutWinInstance()->typeBuffer.isEmpty());
}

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
        EXPECT_FALSE(box->translatorCredit->isVisibleTo(box));
        delete box;
    }

    const QString credits = aboutWin::creditsText().split(u'\n').value(1);
    stringstable::install({{QStringLiteral("About"), QStringLiteral("Über")},
                           {QStringLiteral("The easy way to handle imagemaps"), QStringLiteral("Imagemaps leicht gemacht")},
                           {QStringLiteral("%1 by %2"), QStringLiteral("%1 von %2")},
                           {QStringLiteral("localization_by"), QStringLiteral("Deutsch von E. Muster")},
                           {QStringLiteral("OK"), QStringLiteral("Gut")},
                           {credits, QStringLiteral("Von jemandem")}});
    const QString text = aboutWin::creditsText();
    EXPECT_EQ(text, QStringLiteral("Imagemaps leicht gemacht\n") + credits
                        + QStringLiteral("\n\nQt von The Qt Company\nDeutsch von E. Muster"));
    QPointer<aboutWin> box = new aboutWin;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Über Zentar"));
    EXPECT_EQ(box->translatorCredit->text(), QStringLiteral("Deutsch von E. Muster"));
    EXPECT_TRUE(box->translatorCredit->isVisibleTo(box));
    // Not translated: the button, the version line, the credits line and the maker.
    EXPECT_EQ(box->PushButton1->text(), QStringLiteral("OK"));
    EXPECT_EQ(box->creditsLine->text(), credits);
    EXPECT_EQ(box->StaticText3->text(), QStringLiteral("Zentar Software"));
    delete box;

    // An entry that only repeats the key names no translator.
    stringstable::install({{QStringLiteral("localization_by"), QStringLiteral("Localization_By")}});
    EXPECT_TRUE(aboutWin::creditsText().endsWith(QStringLiteral("Qt by The Qt Company\n")));
}

TEST_F(About, TheMakerLinkLightsUpAndOpensWhereverReleased)
{
    QPointer<aboutWin> box = aboutWinInstance();
    makerLink *link = box->StaticText3;
    auto looksPlain = [link] {
        return !link->font().underline() && link->palette().color(QPalette::WindowText) == QColor(0, 0, 0);
    };
    EXPECT_TRUE(looksPlain());
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0x80));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_TRUE(looksPlain());

    // Only the left button; released far outside the link, it still opens.
    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_TRUE(system.fake.openedUrls.isEmpty());
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(system.fake.openedUrls.isEmpty());
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-300, 500));
    EXPECT_EQ(system.fake.openedUrls, QList<QUrl>{aboutWin::makerSite()});
    EXPECT_TRUE(aboutWin::makerSite().isValid());
    // A release without its press is no click.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(system.fake.openedUrls.size(), 1);
}

} // namespace
