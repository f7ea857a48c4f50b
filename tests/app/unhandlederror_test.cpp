// The last resort for run-time errors: an exception thrown from an event
// handler reaches the unhandled-error alert, whose Yes ends the program at
// once and whose No lets it go on; the kinds it names and its English texts.

#include "app/app.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "platform/guardedapplication.h"
#include "platform/stringstable.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

// The message for the kind named, line by line.
QString message(const char *kind)
{
    return QStringLiteral("Unhandled error.\n\n%1 error occured.\nQuit the application and discard changes?")
        .arg(QLatin1String(kind));
}

class UnhandledError : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(dynamic_cast<GuardedApplication *>(QCoreApplication::instance()), nullptr);
        oldEnding = GuardedApplication::setEnding([this] { ++endings; });
    }
    void TearDown() override
    {
        GuardedApplication::setEnding(oldEnding);
        stringstable::install({});
    }
    // Throws from a slot that the event loop runs, as a timer or a queued
    // call would.
    template <class E>
    void throwFromTheEventLoop(E error)
    {
        QTimer::singleShot(0, qApp, [error] { throw error; });
        QCoreApplication::processEvents();
    }

    ScopedAlerts alerts;
    std::unique_ptr<App> application = makeTestApp();
    GuardedApplication::Ending oldEnding;
    int endings = 0;
};

TEST_F(UnhandledError, NamesTheKindOfTheErrorInEnglish)
{
    // A strings table that would translate every piece: the message stays English.
    stringstable::install({{QStringLiteral("Unhandled error."), QStringLiteral("Fehler.")},
                           {QStringLiteral("Yes"), QStringLiteral("Ja")},
                           {QStringLiteral("No"), QStringLiteral("Nein")},
                           {QStringLiteral("Quit the application and discard changes?"), QStringLiteral("Beenden?")}});
    struct Case {
        const char *what;
        std::function<void()> raise;
        const char *kind;
    };
    const std::vector<Case> cases = {
        {"empty function", [] { std::function<void()> f; f(); }, "A nil object"},
        {"expired pointer", [] { std::weak_ptr<int> p; std::shared_ptr<int> s(p); }, "A nil object"},
        {"at() past the end", [] { std::vector<int> v; (void)v.at(3); }, "An out of bounds"},
        {"number too large", [] { (void)std::stoi("99999999999999999999"); }, "An out of bounds"},
        {"allocation", [] { throw std::bad_alloc(); }, "An out of memory"},
        {"any of another type", [] { std::any a = 1; (void)std::any_cast<double>(a); }, "A type mismatch"},
        {"variant of another type", [] { std::variant<int, double> v = 1; (void)std::get<double>(v); },
         "A type mismatch"},
        {"not a number", [] { (void)std::stoi("abc"); }, "An unsupported format"},
        {"bad pattern", [] { std::regex r("(a"); }, "An unsupported format"},
        {"other standard error", [] { throw std::runtime_error("x"); }, "an unknown"},
        {"not a standard error", [] { throw 42; }, "an unknown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        alerts.fake.answers = {1};
        QTimer::singleShot(0, qApp, c.raise);
        QCoreApplication::processEvents();
        ASSERT_EQ(alerts.fake.shown.size(), 1);
        const seams::Alert &a = alerts.fake.shown.first();
        EXPECT_EQ(a.text, message(c.kind));
        EXPECT_EQ(a.buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
        EXPECT_EQ(a.defaultButton, 0);
        EXPECT_EQ(a.icon, seams::AlertIcon::Caution);
        EXPECT_EQ(a.parent, nullptr);
    }
    EXPECT_EQ(endings, 0);
}

TEST_F(UnhandledError, NoGoesOnAndTheNextErrorAsksAgainYesEnds)
{
    // No, and dismissing the alert (it answers as No), keep the program
    // running; each error asks anew.
    alerts.fake.answers = {1, 1};
    throwFromTheEventLoop(std::out_of_range("first"));
    throwFromTheEventLoop(std::bad_alloc());
    ASSERT_EQ(alerts.fake.shown.size(), 2);
    EXPECT_EQ(alerts.fake.shown[0].cancelButton, 1);
    EXPECT_EQ(alerts.fake.shown[1].text, message("An out of memory"));
    EXPECT_EQ(endings, 0);

    // The loop still serves events after an error.
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);

    alerts.fake.answers = {0};
    throwFromTheEventLoop(std::runtime_error("last"));
    EXPECT_EQ(alerts.fake.shown.size(), 3);
    EXPECT_EQ(endings, 1);
}

TEST_F(UnhandledError, AnErrorInAWindowsEventHandlerIsCaughtWhereTheEventArrives)
{
    // A window whose handler of one event fails every time.
    class Failing : public QWidget {
    public:
        int handled = 0;
    protected:
        bool event(QEvent *e) override
        {
            if (e->type() != QEvent::User)
                return QWidget::event(e);
            ++handled;
            throw std::out_of_range("in a window");
        }
    };
    Failing window;
    window.show();
    alerts.fake.answers = {1, 1};
    QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.shown.first().text, message("An out of bounds"));
    // The window takes its next event as any other.
    QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.handled, 2);
    EXPECT_EQ(alerts.fake.shown.size(), 2);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(endings, 0);
}

TEST_F(UnhandledError, AFileThatCannotBeReadIsTheCommandsOwnAlert)
{
    // A page that is a folder, and one that does not exist.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.html")));
    for (const QString &page : {dir.filePath(QStringLiteral("folder.html")), dir.filePath(QStringLiteral("gone.html"))}) {
        alerts.fake.shown.clear();
        QTimer::singleShot(0, qApp, [&] { application->Event_OpenDocument(page); });
        QCoreApplication::processEvents();
        ASSERT_EQ(alerts.fake.shown.size(), 1);
        EXPECT_TRUE(alerts.fake.shown.first().text.startsWith(QStringLiteral("Can't open the file")))
            << alerts.fake.shown.first().text.toStdString();
    }
    EXPECT_EQ(endings, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
