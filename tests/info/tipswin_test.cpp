// The tips window: the random first tip, the order of the clicks, one
// window for the Tips command, its place on the screen, its wording on this
// platform and its texts fitting whatever the tip.
//
// With ZENTAR_DIALOG_SHOTS naming a folder, the window is also saved there
// as a picture with its longest tip.

#include "app/app.h"
#include "app/menubar.h"
#include "common/dialogchecks.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "info/tipswin.h"
#include "platform/stringstable.h"
#include "settings/localization.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A system whose random numbers are the test's, remembering what was asked.
class ScriptedRandom : public FakeSystem {
public:
    QList<QPair<int, int>> asked;
    int random(int lo, int hi) override
    {
        asked << qMakePair(lo, hi);
        return FakeSystem::random(lo, hi);
    }
};

class Tips : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldSystem = seams::setSystem(&system);
        application = makeTestApp();
        application->ApplicationAddMenuHandlers(defaultMenubar::instance());
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<tipsWin *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stringstable::install({});
        QApplication::setFont(systemFont);
        application.reset();
        seams::setSystem(oldSystem);
    }
    static QList<tipsWin *> tipsWindows()
    {
        QList<tipsWin *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<tipsWin *>(w); t && t->isVisible())
                out << t;
        return out;
    }

    ScriptedRandom system;
    seams::System *oldSystem = nullptr;
    std::unique_ptr<App> application;
    const QFont systemFont = QApplication::font();
};

TEST_F(Tips, FirstTipAtRandomThenEachClickTheNextWrapping)
{
    const QStringList tips = tipsWin::tips();
    ASSERT_EQ(tips.size(), 14);
    for (int first : {0, 12, 13}) {
        SCOPED_TRACE(first);
        system.randomValue = first;
        system.asked.clear();
        QPointer<tipsWin> w = tipsWinInstance();
        // One number, over the whole list.
        EXPECT_EQ(system.asked, (QList<QPair<int, int>>{{0, 13}}));
        EXPECT_EQ(w->currTip, first);
        EXPECT_EQ(w->tipsFld->text(), tips[first]);
        // Clicks on the texts count as clicks on the window.
        QWidget *targets[] = {w, w->tipsFld, w->StaticText1};
        for (int i = 1; i <= 14; ++i) {
            QWidget *target = targets[i % 3];
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            EXPECT_EQ(w->currTip, (first + i) % 14) << "click " << i;
            EXPECT_EQ(w->tipsFld->text(), tips[(first + i) % 14]);
        }
        EXPECT_EQ(system.asked.size(), 1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
    }
}

TEST_F(Tips, TheCommandOpensOneWindowAtTheBottomLeftOfTheScreen)
{
    system.screen = QRect(0, 30, 1400, 1000);
    MenuModel &bar = defaultMenubar::instance();
    bar.enableMenuItems();
    EXPECT_TRUE(bar.item(QStringLiteral("WindowTips"))->enabled());
    system.randomValue = 5;
    bar.dispatch(QStringLiteral("WindowTips"));
    ASSERT_EQ(tipsWindows().size(), 1);
    tipsWin *w = tipsWindows().first();
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tips"));
    EXPECT_EQ(w->StaticText1->text(), QStringLiteral("Did you know that..."));
    EXPECT_EQ(w->frameGeometry().left(), 20);
    EXPECT_EQ(w->frameGeometry().bottom(), 1029);

    // Again: the same window, the same tip.
    QTest::mouseClick(w, Qt::LeftButton);
    system.randomValue = 9;
    bar.dispatch(QStringLiteral("WindowTips"));
    ASSERT_EQ(tipsWindows().size(), 1);
    EXPECT_EQ(tipsWindows().first(), w);
    EXPECT_EQ(w->currTip, 6);

    // Closed, the next one starts afresh.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bar.dispatch(QStringLiteral("WindowTips"));
    ASSERT_EQ(tipsWindows().size(), 1);
    EXPECT_EQ(tipsWindows().first()->currTip, 9);
}

TEST_F(Tips, WordedForThisPlatformAndTranslatedTipByTip)
{
    const QStringList tips = tipsWin::tips();
    for (const QString &t : tips)
        EXPECT_FALSE(t.contains(u'\n'));
    // The program's name in two of them.
    EXPECT_TRUE(tips[6].contains(QStringLiteral("Zentar's icon")));
    EXPECT_TRUE(tips[8].startsWith(QStringLiteral("Zentar automatically downloads")));

    stringstable::loadFor(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const QString &t : tips) {
        const QString shown = localizationModule::lookup(t);
        for (const char *mac : {"control-click", "option", "Finder", "dock"})
            EXPECT_FALSE(shown.contains(QLatin1String(mac), Qt::CaseInsensitive)) << shown.toStdString();
    }
    EXPECT_EQ(localizationModule::lookup(tips[0]),
              QStringLiteral("you can right-click in the main window to select an area covered by another?"));
    EXPECT_EQ(localizationModule::lookup(tips[6]),
              QStringLiteral("you can drag and drop images or HTML-documents onto Zentar's icon on the desktop?"));
    EXPECT_EQ(localizationModule::lookup(tips[10]),
              QStringLiteral("you can add a new point in a polygon by holding shift and drag an existing point, "
                             "or remove a point by holding Alt (or Super) down?"));
    system.randomValue = 0;
    {
        QPointer<tipsWin> w = tipsWinInstance();
        EXPECT_EQ(w->tipsFld->text(), localizationModule::lookup(tips[0]));
        w->close();
    }

    // A table without an entry for a tip shows it in English.
    stringstable::install({{QStringLiteral("Did you know that..."), QStringLiteral("Wussten Sie, dass...")},
                           {QStringLiteral("Tips"), QStringLiteral("Tipps")},
                           {tips[3], QStringLiteral("Transparente Bereiche zeichnen schneller?")}});
    system.randomValue = 3;
    QPointer<tipsWin> w = new tipsWin;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tipps"));
    EXPECT_EQ(w->StaticText1->text(), QStringLiteral("Wussten Sie, dass..."));
    EXPECT_EQ(w->tipsFld->text(), QStringLiteral("Transparente Bereiche zeichnen schneller?"));
    w->setTips(false);
    EXPECT_EQ(w->tipsFld->text(), tips[4]);
    delete w;
}

TEST_F(Tips, EveryTipFitsAndTheWindowKeepsItsHeight)
{
    QFont large = systemFont;
    large.setPointSizeF(systemFont.pointSizeF() > 0 ? systemFont.pointSizeF() * 1.6 : 15);
    stringstable::loadFor(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString shots = qEnvironmentVariable("ZENTAR_DIALOG_SHOTS");
    for (const QFont &font : {systemFont, large}) {
        QApplication::setFont(font);
        QPointer<tipsWin> w = new tipsWin;
        w->show();
        for (int width : {0, 700, 150}) {
            SCOPED_TRACE(std::to_string(width) + " " + font.toString().toStdString());
            if (width)
                w->resize(width, w->height());
            QCoreApplication::processEvents();
            // The user widens it; never so narrow that the heading is cut.
            EXPECT_GE(w->width(), w->minimumWidth());
            const int height = w->height();
            for (int i = 0; i < 14; ++i) {
                w->setTips(false);
                QCoreApplication::processEvents();
                EXPECT_EQ(w->height(), height);
                dialogchecks::expectLayoutFits(*w);
                // The longest tip, for looking at under a real X server.
                if (!shots.isEmpty() && w->currTip == 9)
                    w->grab().save(QDir(shots).filePath(
                        QStringLiteral("tips %1px %2pt.png").arg(w->width()).arg(font.pointSizeF())));
            }
        }
        delete w;
    }
}

} // namespace
