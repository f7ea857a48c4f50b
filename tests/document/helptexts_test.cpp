// The help texts of the document window as the program shows them, with its
// own strings tables loaded: the modifier keys named are this platform's.

#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "platform/stringstable.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class HelpTexts : public ::testing::Test {
protected:
    void SetUp() override { application = makeTestApp(); }
    void TearDown() override
    {
        stringstable::install({});
        application.reset();
    }
    ScopedSystem system;
    ScopedAlerts alerts;
    std::unique_ptr<App> application;
};

TEST_F(HelpTexts, ToolHelpNamesAltAndSuperNotOption)
{
    stringstable::loadFor(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *w = new mainWin;
    EXPECT_EQ(w->tool[1]->toolTip(),
              QStringLiteral("Rectangle tool (2)\nClick this tool to select it, then click and drag the "
                             "mouse over the image to create a new rectangle. Alt-drag (or Super-drag) to "
                             "create the rectangle from its center. Click the tool twice to create more rectangles."));
    EXPECT_EQ(w->tool[2]->toolTip(),
              QStringLiteral("Circle tool (3)\nClick this tool to select it, then click and drag the "
                             "mouse over the image to create a new circle. Alt-drag (or Super-drag) to "
                             "create a circle from its center. Click the tool twice to create more circles."));
    for (QAction *a : w->tool)
        EXPECT_FALSE(a->toolTip().contains(QStringLiteral("option"), Qt::CaseInsensitive))
            << a->toolTip().toStdString();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every line of the English table changes its text, and none that it gives
// names the Option key.
TEST(EnglishTable, OnlyRewordedTextsAndNoOptionKey)
{
    QFile f(QStringLiteral(":/strings/en.strings"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QHash<QString, QString> t = stringstable::parse(QString::fromUtf8(f.readAll()));
    EXPECT_FALSE(t.isEmpty());
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
        EXPECT_NE(it.key(), it.value());
        EXPECT_FALSE(it.value().contains(QStringLiteral("option"), Qt::CaseInsensitive))
            << it.value().toStdString();
        // A line end in a key stands as "*"; the texts keep their lines.
        EXPECT_EQ(it.key().count(u'*'), it.value().count(u'*')) << it.key().toStdString();
    }
}

} // namespace
