/*
 * Exercises the document window end to end: tests open real windows on small generated pictures,
 * act on them through mouse, keys, menu commands or direct handler calls, and compare sizes,
 * scroll positions, titles, menu entries and drawn pixels. The fixture builds an application for
 * every test and replaces the screen and the alerts with fakes, while tests that need the file
 * chooser or the clipboard put in their own. Documents must be closed before the application goes
 * away, and a closed window lives on until its deferred deletion has run, so tests flush before
 * they count windows. Expected geometry is computed from the picture's size, the zoom and the 15
 * pixels given to each scroll bar.
 */
#include "app/app.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "app/resources.h"
#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "common/notices.h"
#include "common/testapp.h"
#include "document/canvas/canvasdraw.h"
#include "document/mainwin.h"
#include "inspector/attrwin.h"
#include "platform/windowregister.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

namespace {

// Common ground for the tests below. The fakes are declared before the application, and members
// are destroyed in reverse order, so the fakes outlive it even apart from the explicit reset in
// TearDown.
class DocumentWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        // A fixed screen makes placement and window size independent of the machine. Tests about
        // placement overwrite this rectangle before they open a window.
        system.fake.screen = QRect(0, 0, 1600, 1200);
    }
    void TearDown() override
    {
        // The documents go while the application they belong to still exists; the reset must come
        // second.
        closeDocuments(*application);
        application.reset();
    }
    static void flush() { flushWindows(); }
    // Collects the document windows among Qt's top-level widgets, hidden ones and ones waiting for
    // deletion included. Qt promises no order for that list, so callers look windows up by
    // identity and not by position.
    static QList<mainWin *> windows()
    {
        QList<mainWin *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(w))
                out << m;
        return out;
    }
    // Writes a plain picture into the temporary folder and returns its path. The bytes are PNG
    // whatever extension the name carries, so "chosen.gif" is a PNG as well. A failed save fails
    // the test but still returns the path.
    QString picture(const QString &name, QSize size, QColor colour = Qt::blue)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    // Opens a picture as the system would hand it over.
    mainWin *open(const QString &path)
    {
        return openDocument(*application, path);
    }

    // Builds an area with just a shape and coordinates, which is enough for drawing and dragging.
    // COORDS is the comma-separated text the document stores, in unzoomed picture pixels.
    static CaseDict areaOf(const char *shape, const char *coords)
    {
        CaseDict d;
        d.setValue(QStringLiteral("SHAPE"), QString::fromLatin1(shape));
        d.setValue(QStringLiteral("COORDS"), QString::fromLatin1(coords));
        return d;
    }

    // The folder and all pictures in it are removed when the fixture is destroyed, which is after
    // TearDown has closed the windows.
    QTemporaryDir dir;
    ScopedSystem system;
    ScopedAlerts alerts;
    std::unique_ptr<App> application;
};

} // namespace

TEST_F(DocumentWindow, NewWindowIsHiddenWithItsControls)
{
    // The menu mark and the setting are put in place before the window is made, because a new
    // document takes its starting values from them: showObjectOrder from the mark, the HREF
    // default from autoAddLink.
    ObjectShowObjectOrder()->setChecked(true);
    application->settings->autoAddLink = true;
    auto *w = new mainWin;
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(WindowRegister::instance().kindOf(w), WindowRegister::Kind::Document);
    EXPECT_TRUE(w->doc().showObjectOrder);
    EXPECT_EQ(w->doc().defaultAttributes.keys(), QStringList{QStringLiteral("HREF")});
    EXPECT_EQ(w->zoomVal->text(), QStringLiteral("100%"));
    EXPECT_TRUE(w->zoomVal->isReadOnly());
    // No zoom has been applied yet although the field already reads 100%. The value becomes 100
    // once a picture is opened.
    EXPECT_EQ(w->doc().lastZoomVal, 0);
    EXPECT_EQ(w->tool[0]->text(), QStringLiteral("Move tool"));
    EXPECT_EQ(w->tool[3]->text(), QStringLiteral("Polygon"));
    EXPECT_EQ(w->tool[0]->toolTip(),
              QStringLiteral("Move tool (1)\nUse this tool to select, move and resize areas."));
    EXPECT_TRUE(w->tool[2]->toolTip().startsWith(QStringLiteral("Circle tool (3)\n")));
    EXPECT_NE(w->menuBar(), nullptr);
    // The geometry of the bars follows from this size. The horizontal bar starts after the 50
    // pixel zoom field at y = 325 - 15 = 310 and is 411 - 50 - 15 = 346 wide; the vertical one
    // starts at x = 411 - 15 = 396 and is 325 - 15 + 1 = 311 high.
    EXPECT_EQ(w->content->size(), QSize(411, 325));
    EXPECT_EQ(w->hScroll->geometry(), QRect(50, 310, 346, 16));
    EXPECT_EQ(w->vScroll->geometry(), QRect(396, 0, 16, 311));
    // Half a second without running: the timer is started by keyboard nudges, as the nudge test
    // shows.
    EXPECT_EQ(w->moveTimer->interval(), 500);
    EXPECT_FALSE(w->moveTimer->isActive());
    w->close();
}

TEST_F(DocumentWindow, OpensAPictureHandedOver)
{
    // Two dots in the name, to show that just the last extension is dropped: "photo.large.png"
    // gives the map name "photo.large".
    mainWin *w = open(picture(QStringLiteral("photo.large.png"), {200, 120}));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(application->inWork);
    EXPECT_FALSE(w->doc().winModified);
    EXPECT_EQ(w->doc().mapName, QStringLiteral("photo.large"));
    EXPECT_EQ(w->winTitle(), QStringLiteral("photo.large"));
    EXPECT_EQ(w->doc().imageW, 200);
    EXPECT_EQ(w->doc().imageH, 120);
    EXPECT_EQ(w->doc().lastZoomVal, 100);
    EXPECT_EQ(w->imageLayer->size(), QSize(200, 120));
    // render takes a rectangle in canvas coordinates and returns an image of that size, so pixel
    // (0, 0) of the result is canvas point (50, 50).
    EXPECT_EQ(w->imageLayer->backdrop.render(QRect(50, 50, 1, 1)).pixelColor(0, 0), QColor(Qt::blue));
    // The height is the picture's 120 plus 15 for the scroll bar. The width would be 200 + 15 =
    // 215, but the content does not get narrower than 300.
    EXPECT_EQ(w->content->size(), QSize(300, 135));
    EXPECT_TRUE(w->doc().showSelSpots);
    // A map that takes its name from a handed-over picture uses up no number for untitled maps.
    EXPECT_EQ(application->numOfNews, 0);
    // Listed in Window > Maps, checked, with Ctrl+1.
    MenuItem *maps = mapsMenu();
    ASSERT_EQ(maps->count(), 1);
    EXPECT_EQ(maps->child(0)->text(), QStringLiteral("photo.large"));
    EXPECT_TRUE(maps->child(0)->checked());
    EXPECT_EQ(maps->child(0)->commandKey(), QStringLiteral("1"));

    // The next one opens 20 pixels right of and below it.
    mainWin *second = open(picture(QStringLiteral("b.gif.png"), {50, 50}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pos(), w->pos() + QPoint(20, 20));
}

TEST_F(DocumentWindow, TransparentPartsShowWhiteHowEverThePictureIsOpened)
{
    // Half transparent, half opaque red: the transparent half shows white
    // whether the picture comes from the command line or from New Map from
    // Image (a page's picture goes through the same loader).
    QImage img(40, 20, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the loop below writes the right half alone, so the
    // left half has to be filled first.
    img.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            img.setPixelColor(x, y, Qt::red);
    const QString path = dir.filePath(QStringLiteral("clear.png"));
    ASSERT_TRUE(img.save(path, "PNG"));

    // The first window takes the path as handed over; the second gets the same path as the answer
    // of the file chooser.
    mainWin *handed = open(path);
    ASSERT_NE(handed, nullptr);
    ScopedFiles files;
    files.fake.answers = {path};
    auto *chosen = new mainWin;
    // openImage with a null argument asks the chooser and loads the picture; finalOpen then
    // completes the opening. It is called after openImage has returned true.
    ASSERT_TRUE(chosen->openImage(nullptr));
    chosen->finalOpen();
    for (mainWin *w : {handed, chosen}) {
        // Point (5, 5) lies in the transparent half and (30, 5) in the red one, which starts at x
        // = 20. The stored picture is checked as well as the drawn backdrop, so white must already
        // be in the picture and not come from the painting alone.
        EXPECT_EQ(w->graphicImage.pixelColor(5, 5), QColor(Qt::white));
        EXPECT_EQ(w->graphicImage.pixelColor(30, 5), QColor(Qt::red));
        EXPECT_EQ(w->imageLayer->backdrop.render(QRect(5, 5, 1, 1)).pixelColor(0, 0), QColor(Qt::white));
    }
}

// Paths handed over (the command line's, "zentar broken.png garbage.html")
// that give no document: each alert names its file, as the Open command's
// do, and a path naming nothing readable is told whatever its extension.
TEST_F(DocumentWindow, PathsHandedOverThatCannotBeOpenedAreNamedAndLeaveNoWindow)
{
    // Writes the bytes and returns the full path. The QFile is destroyed on return, which closes
    // it, so the contents are on disk before the application reads them. If open fails, the write
    // is not tried and the expectation fails.
    const auto write = [this](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    };
    const QString broken = write("broken.png", "not a picture");
    const QString garbage = write("garbage.html", "<html><body>no map here</body></html>");
    const QString notes = write("notes.txt", "a file of no type of ours");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("album")));
    // A folder with a picture's extension: it exists, so it must be told as unreadable, neither as
    // missing nor as a broken picture.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("album.png")));
    const QString missing = QStringLiteral("The file does not exist.");
    const QString locked = QStringLiteral("It may be locked, or you don't have reading priveleges.");
    struct Case {
        QString path;
        QString reason;  // empty: no alert
    };
    QList<Case> cases = {
        {broken, QStringLiteral("Could not open the image, and I don't know why. Sorry.")},
        {garbage, QStringLiteral("Couldn't find any imagemaps in the file.")},
        {dir.filePath(QStringLiteral("missing.jpg")), missing},
        {dir.filePath(QStringLiteral("missing.txt")), missing},
        {dir.filePath(QStringLiteral("album")), locked},
        {dir.filePath(QStringLiteral("album.png")), locked},
        {notes, QString()},  // a readable file of another type is none of ours
    };
    // The superuser may read a file whatever its permission bits say, so the unreadable file can
    // be tried under an ordinary user alone.
    if (::geteuid() != 0) {
        const QString secret = write("secret", "x");
        // The contents are written first and the read permission taken away afterwards; what
        // remains is write access for the owner.
        ASSERT_TRUE(QFile::setPermissions(secret, QFile::WriteOwner));
        cases.append({secret, locked});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Cleared for each path, so that the count of one alert below belongs to this path and not
        // to an earlier one.
        alerts.fake.shown.clear();
        EXPECT_EQ(open(c.path), nullptr);
        // windows() also finds hidden windows, so a refused document must really be deleted, and
        // that takes a flush.
        flush();
        EXPECT_TRUE(windows().isEmpty());
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        } else {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(), "Can't open the file \"" + c.path + "\"\n\n" + c.reason);
        }
        // The flag has to come back down after a failure too. While it is set, activating a window
        // leaves the check marks of the Maps menu alone.
        EXPECT_FALSE(application->inWork);
    }
    EXPECT_EQ(mapsMenu()->count(), 0);
}

TEST_F(DocumentWindow, NewMapFromImageAsksAndCountsMaps)
{
    ScopedFiles files;
    const QString path = picture(QStringLiteral("a.png"), {40, 40});
    // Answers are handed out in order: the empty one stands for a cancelled chooser, the path
    // serves the second window.
    files.fake.answers = {QString(), path};
    auto *first = new mainWin;
    EXPECT_FALSE(first->openImage(nullptr)); // cancelled: no message
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    ASSERT_EQ(files.fake.requests.size(), 1);
    EXPECT_EQ(files.fake.requests[0].title, QStringLiteral("New Map from Graphic…"));
    EXPECT_EQ(files.fake.requests[0].prompt, QStringLiteral("Please choose a graphic file to open"));
    EXPECT_EQ(files.fake.requests[0].buttonCaption, QStringLiteral("Open"));
    auto *second = new mainWin;
    ASSERT_TRUE(second->openImage(nullptr));
    second->finalOpen();
    EXPECT_EQ(second->winTitle(), QStringLiteral("a"));
    // Without a map name the title falls back to a number. The cancelled first window counts too,
    // so this one is 2 although it is the first entry in the Maps menu. setWinTitle has to be
    // called, since clearing the name does not by itself change the title.
    second->doc().mapName.clear();
    second->setWinTitle();
    EXPECT_EQ(second->winTitle(), QStringLiteral("[untitled 2]"));
    EXPECT_EQ(mapsMenu()->child(0)->text(), QStringLiteral("[untitled 2]"));
}

// One step is ten percentage points. The canvas is the picture times the zoom: 1000 by 800 at 110%
// gives 1100 by 880, and the backdrop must have the same size.
TEST_F(DocumentWindow, ZoomCommandsResizeCanvasAndWindow)
{
    mainWin *w = open(picture(QStringLiteral("big.png"), {1000, 800}));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->WindowZoomIn_Action() == false);
    EXPECT_EQ(w->zoomVal->text(), QStringLiteral("110%"));
    EXPECT_EQ(w->doc().lastZoomVal, 110);
    EXPECT_EQ(w->imageLayer->size(), QSize(1100, 880));
    EXPECT_EQ(w->imageLayer->backdrop.size(), QSize(1100, 880));
    EXPECT_EQ(w->hScroll->singleStep(), 2);
    EXPECT_EQ(w->hScroll->pageStep(), 11);
    // The range is the part of the canvas that does not show. The visible width is the content's
    // less 15 for the vertical bar, hence the canvas width minus the content width plus 15.
    EXPECT_EQ(w->hScroll->maximum(), 1100 - w->content->width() + 15);

    w->WindowActualSize_Action();
    EXPECT_EQ(w->imageLayer->size(), QSize(1000, 800));
    // Nine steps lead from 100% down to 10%, the lowest zoom; the other three must change nothing.
    for (int i = 0; i < 12; ++i)
        w->WindowZoomOut_Action();
    EXPECT_EQ(w->zoomVal->text(), QStringLiteral("10%"));
    EXPECT_EQ(w->imageLayer->size(), QSize(100, 80));
    // The canvas is 100 by 80, so with the bars 115 by 95 would do. Both are below the smallest
    // content size of 300 by 100, which is used instead. The whole canvas then fits and neither
    // bar has anything to scroll.
    EXPECT_EQ(w->content->size(), QSize(300, 100));
    EXPECT_EQ(w->hScroll->maximum(), 0);
    EXPECT_EQ(w->vScroll->maximum(), 0);

    // The menu items follow the zoom.
    mainWin::menus().enableMenuItems();
    // At the lowest zoom there is nothing further out, so this item is disabled while the other
    // two stay available.
    EXPECT_FALSE(WindowZoomOut()->enabled());
    EXPECT_TRUE(WindowZoomIn()->enabled());
    EXPECT_TRUE(mainWin::menus().item(QStringLiteral("WindowActualSize"))->enabled());
}

TEST_F(DocumentWindow, ZoomThatCannotBeDrawnIsRefused)
{
    mainWin *w = open(picture(QStringLiteral("p.png"), {100, 100}));
    ASSERT_NE(w, nullptr);
    // A coordinate space far larger than any window can show.
    w->doc().imageW = 10000000;
    // At 300% the width would be 30,000,000 pixels, above the 16,777,215 that Qt allows for a
    // widget. At 100% the 10,000,000 would still be within it, so it is the zoom that makes the
    // size impossible.
    w->doc().imageH = 20000;
    w->zoomVal->setText(QStringLiteral("300%"));
    // setZoom reads the percentage from the field. When it refuses, the canvas and the last zoom
    // stay as they were and the field is written back from the last zoom, so the text never claims
    // a zoom that is not shown.
    EXPECT_FALSE(w->setZoom());
    EXPECT_EQ(w->doc().lastZoomVal, 100);
    EXPECT_EQ(w->zoomVal->text(), QStringLiteral("100%"));
    EXPECT_EQ(w->imageLayer->size(), QSize(100, 100));
}

TEST_F(DocumentWindow, ZoomFieldCommitsOnReturnAndRestoresOtherwise)
{
    mainWin *w = open(picture(QStringLiteral("p.png"), {400, 300}));
    ASSERT_NE(w, nullptr);
    struct Case {
        QString typed;
        int key;
        int zoom;
    };
    // The rows run one after another on the same window, so a refused entry is expected to leave
    // the 250 of the first row. Return, Enter and Tab all commit.
    const Case cases[] = {
        {QStringLiteral("250"), Qt::Key_Return, 250},
        {QStringLiteral("5"), Qt::Key_Return, 250},      // below 10: refused
        {QString(), Qt::Key_Enter, 250},                 // empty: refused
        {QStringLiteral("050"), Qt::Key_Tab, 50},        // leading zeros dropped
    };
    for (const Case &c : cases) {
        // Entering the field makes it editable and a commit or a refusal makes it read-only again,
        // so every round has to enter it anew.
        w->zoomVal_MouseEnter();
        EXPECT_FALSE(w->zoomVal->isReadOnly());
        w->zoomVal->setText(c.typed);
        QTest::keyClick(w->zoomVal, Qt::Key(c.key));
        EXPECT_EQ(w->doc().lastZoomVal, c.zoom) << c.typed.toStdString();
        // The typed text has no percent sign; the field is rewritten from the zoom in force. For
        // "050" that gives "50%", for a refused "5" it gives "250%".
        EXPECT_EQ(w->zoomVal->text(), QString::number(c.zoom) + QLatin1Char('%'));
        EXPECT_TRUE(w->zoomVal->isReadOnly());
    }
    EXPECT_EQ(w->imageLayer->size(), QSize(200, 150));
    // Focus leaving without a commit discards the typed value.
    w->zoomVal_MouseEnter();
    w->zoomVal->setText(QStringLiteral("300"));
    // The handler is called directly, so the result does not depend on whether the window system
    // really gave the field the focus.
    w->zoomVal_LostFocus();
    EXPECT_EQ(w->zoomVal->text(), QStringLiteral("50%"));
    EXPECT_EQ(w->doc().lastZoomVal, 50);
}

TEST_F(DocumentWindow, ScrollBarsAndWheelMoveTheCanvas)
{
    mainWin *w = open(picture(QStringLiteral("big.png"), {2000, 1500}));
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->hScroll->maximum(), 100);
    // The canvas is moved under a fixed view, so its position is the negative of the bars' values.
    w->hScroll->setValue(40);
    EXPECT_EQ(w->imageLayer->pos(), QPoint(-40, 0));
    // The last two arguments are the horizontal and vertical distance. They are added to the bars,
    // and the canvas follows the bars.
    EXPECT_FALSE(w->imageLayer_MouseWheel(10, 10, 0, 3));
    EXPECT_EQ(w->vScroll->value(), 3);
    EXPECT_EQ(w->imageLayer->pos(), QPoint(-40, -3));
    // A distance far past the range stops at the bar's maximum, and the canvas must stop there
    // with it instead of moving by the full distance.
    w->imageLayer_MouseWheel(10, 10, 100000, 0);
    EXPECT_EQ(w->hScroll->value(), w->hScroll->maximum());
    EXPECT_EQ(w->imageLayer->x(), -w->hScroll->maximum());
    // Zooming out below the window size brings the values back in range.
    for (int i = 0; i < 20; ++i)
        w->WindowZoomOut_Action();
    // At 10% the canvas is 200 by 150 and fits the smallest content width, so the horizontal range
    // shrinks to 0. The old value, the former maximum, must be pulled back with it and the canvas
    // moved to match.
    EXPECT_EQ(w->hScroll->value(), w->hScroll->maximum());
    EXPECT_EQ(w->imageLayer->x(), -w->hScroll->value());
}

TEST_F(DocumentWindow, ResizingKeepsControlsAtTheEdges)
{
    mainWin *w = open(picture(QStringLiteral("big.png"), {2000, 1500}));
    ASSERT_NE(w, nullptr);
    // What the window has beyond its content, such as the menu bar. Adding it to the wanted size
    // makes the content come out at exactly 500 by 260.
    const QSize chrome = w->size() - w->content->size();
    w->resize(QSize(500, 260) + chrome);
    QApplication::processEvents();
    ASSERT_EQ(w->content->size(), QSize(500, 260));
    // The same rule as for a new window, with other numbers: 500 - 50 - 15 = 435 wide at y = 260 -
    // 15 = 245. The vertical bar is at x = 485 and 246 high.
    EXPECT_EQ(w->hScroll->geometry(), QRect(50, 245, 435, 16));
    EXPECT_EQ(w->vScroll->geometry(), QRect(485, 0, 16, 246));
    EXPECT_EQ(w->zoomVal->geometry(), QRect(0, 245, 50, 15));
    EXPECT_EQ(w->hScroll->maximum(), 2000 - 500 + 15);
    EXPECT_EQ(w->vScroll->maximum(), 1500 - 260 + 15);
    // Resizing the window changes what shows of the canvas, not its scale.
    EXPECT_EQ(w->imageLayer->size(), QSize(2000, 1500));
}

namespace {

// Writes a rectangle as "x,y wxh" for failure messages and traces; QRect(64, 32, 960, 736) becomes
// "64,32 960x736".
std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Lets the window system place and frame a window that was just shown; a
// window manager adds the frame a little later (the offscreen platform at
// once).
void settle(QWidget *w)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    // Waits up to 300 milliseconds for the frame to appear. The result is dropped on purpose: a
    // platform that gives windows no frame would let the time run out, and that is no failure.
    static_cast<void>(QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 300));
    QApplication::processEvents();
}

// The whole window, frame included, lies on the screen's free area; the
// canvas's view, the scroll bars and the zoom field lie inside the window.
void expectWholeWindowOn(const QRect &screen, mainWin *w)
{
    // Before the frame is known, frameGeometry equals the bare window, and the check would pass or
    // fail on the wrong rectangle.
    settle(w);
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << "frame " << rectText(frame) << " on " << rectText(screen);
    // The window's own rectangle starts at (0, 0), so the position of each control is mapped into
    // window coordinates before the comparison. The controls may sit several levels down, and
    // their own geometry is relative to their parent.
    const QRect inside = w->rect();
    const auto within = [w](QWidget *c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
    EXPECT_TRUE(inside.contains(within(w->content))) << rectText(within(w->content));
    EXPECT_TRUE(inside.contains(within(w->zoomVal))) << rectText(within(w->zoomVal));
    // The scroll bars reach one pixel past the content's bottom and right
    // edges on purpose.
    for (QScrollBar *bar : {w->hScroll, w->vScroll})
        EXPECT_TRUE(inside.contains(within(bar).adjusted(0, 0, -1, -1))) << rectText(within(bar));
}

} // namespace

TEST_F(DocumentWindow, PictureLargerThanTheScreenOpensWithTheWholeWindowOnIt)
{
    // Two of the three areas do not start at (0, 0), so a placement that uses the width and height
    // but forgets the origin is caught.
    const QRect screens[] = {
        QRect(0, 0, 1024, 768),
        QRect(64, 32, 960, 736),    // panels along the left and top edges
        QRect(1100, 200, 800, 600), // a second screen, right of and below the first
    };
    const QString path = picture(QStringLiteral("wide.png"), {1600, 1200});
    for (const QRect &screen : screens) {
        SCOPED_TRACE(rectText(screen));
        // Set before the opening, because the window is placed and sized from the free area at
        // that time.
        system.fake.screen = screen;
        mainWin *first = open(path);
        ASSERT_NE(first, nullptr);
        // The first document opens at the free area's top-left corner.
        settle(first);
        EXPECT_EQ(first->frameGeometry().topLeft(), screen.topLeft());
        expectWholeWindowOn(screen, first);

        // The picture is larger than the room on both axes, so the content
        // reaches exactly to the room's edges, 335 from the right and 45
        // from the bottom, measured from where the window is.
        const auto expectFillsTheRoom = [&screen](mainWin *w) {
            // Taken in global coordinates, so the frame, the menu bar and the window's offset are
            // all included. On the 1024 by 768 screen the content must end at x = 1024 - 335 = 689
            // and y = 768 - 45 = 723, wherever the window starts.
            const QPoint origin = w->content->mapToGlobal(QPoint(0, 0));
            EXPECT_EQ(origin.x() + w->content->width(), screen.x() + screen.width() - 335);
            EXPECT_EQ(origin.y() + w->content->height(), screen.y() + screen.height() - 45);
        };

        // The next one opens 20 pixels right of and below it, and fits
        // there: its room is measured after it has been placed, with the
        // frame the first one has.
        mainWin *second = open(path);
        ASSERT_NE(second, nullptr);
        settle(second);
        // pos() includes the frame, so this compares the outer corners of the two windows.
        EXPECT_EQ(second->pos(), first->pos() + QPoint(20, 20));
        expectWholeWindowOn(screen, second);
        expectFillsTheRoom(second);

        // Zooming later measures from where the window is too.
        second->WindowZoomIn_Action();
        expectWholeWindowOn(screen, second);
        expectFillsTheRoom(second);
        // Down from 110% to 50%, where the canvas is 800 by 600. The return to actual size
        // afterwards makes the window grow again, and it must still stop at the free area.
        for (int i = 0; i < 6; ++i)
            second->WindowZoomOut_Action();
        expectWholeWindowOn(screen, second);
        second->WindowActualSize_Action();
        expectWholeWindowOn(screen, second);

        // The next screen needs a fresh start: with a document still open, its first window would
        // be offset by 20 pixels instead of sitting in the corner. windows() returns a list of its
        // own, so closing inside the loop does not disturb it.
        for (mainWin *w : windows())
            w->close();
        flush();
    }
}

namespace {

// The file chooser as Qt's own shows itself: a dialog on the window that
// asks, which makes that hidden window's native window before the window
// is placed.
class DialogFiles : public FakeFiles {
public:
    // Goes through the motions of a real chooser and then answers from the queue of the plain
    // fake. Without a parent there is no window to affect, so the dialog is left out.
    QString openFile(const seams::FileRequest &r) override
    {
        if (r.parent) {
            QDialog d(r.parent);
            d.show();
            d.hide();
        }
        return FakeFiles::openFile(r);
    }
};

} // namespace

TEST_F(DocumentWindow, EveryWayOfOpeningPutsTheWholeFrameOnTheFreeArea)
{
    // Installs the fake above in the place where ScopedFiles would put the plain one, for the
    // length of this test.
    ScopedSeam<DialogFiles, &seams::setFiles> files;
    const QString photo = picture(QStringLiteral("photo.png"), {200, 150});
    QFile page(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The page names a picture that lies beside it, so opening it needs no question about the
    // picture.
    page.write("<img src=\"photo.png\" usemap=\"#m\"><map name=\"m\"></map>\n");
    page.close();
    QFile lost(dir.filePath(QStringLiteral("lost.html")));
    ASSERT_TRUE(lost.open(QIODevice::WriteOnly));
    // This page names a picture that is not there, so the application has to ask for one. The last
    // way below answers with the photo.
    lost.write("<img src=\"gone.png\" usemap=\"#m\"><map name=\"m\"></map>\n");
    lost.close();

    // One way of opening a document. Each call puts the answers it needs into the queue itself,
    // because every way is run twice on each of the three screens.
    struct Way {
        const char *name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"handed over", [&] { application->Event_OpenDocument(photo); }},
        {"New Map from Image",
         [&] {
             files.fake.answers.push_back(photo);
             application->FileNewMapfromGraphic_Action();
         }},
        {"Open Map",
         [&] {
             files.fake.answers.push_back(page.fileName());
             application->FileOpenMap_Action();
         }},
        {"a page's picture chosen",
         [&] {
             // The page itself is handed over; the queued answer is for its missing picture.
             files.fake.answers.push_back(photo);
             application->Event_OpenDocument(lost.fileName());
         }},
    };
    const QRect screens[] = {QRect(0, 0, 1024, 768), QRect(64, 32, 960, 736), QRect(1100, 200, 800, 600)};
    for (const Way &way : ways) {
        for (const QRect &screen : screens) {
            SCOPED_TRACE(std::string(way.name) + " on " + rectText(screen));
            system.fake.screen = screen;
            way.open();
            flush();
            QList<mainWin *> opened = windows();
            // Exactly one window, hidden ones included: no way of opening may leave a spare
            // document window behind.
            ASSERT_EQ(opened.size(), 1);
            mainWin *first = opened.first();
            settle(first);
            EXPECT_EQ(first->frameGeometry().topLeft(), screen.topLeft());
            expectWholeWindowOn(screen, first);

            way.open();
            flush();
            opened = windows();
            ASSERT_EQ(opened.size(), 2);
            // Qt's list has no promised order, so the second window is the one that is not the
            // first.
            mainWin *second = opened.first() == first ? opened.last() : opened.first();
            settle(second);
            EXPECT_EQ(second->frameGeometry().topLeft(), first->frameGeometry().topLeft() + QPoint(20, 20));
            expectWholeWindowOn(screen, second);

            // The attributes palette comes with the document and has to lie on the free area as
            // well.
            ASSERT_TRUE(application->attributes);
            EXPECT_TRUE(screen.contains(application->attributes->frameGeometry()))
                << rectText(application->attributes->frameGeometry());
            // An answer left over would be taken by the next way and make it open the wrong file.
            EXPECT_TRUE(files.fake.answers.empty());
            // The next round again expects a first window in the corner, which requires that no
            // document is open.
            closeDocuments(*application);
        }
    }
}

TEST_F(DocumentWindow, ToolClicksChooseAndLock)
{
    auto *w = new mainWin;
    // Icons are compared as pixels. Both sides go through a pixmap and end in the same format, so
    // that a difference in the picture and not in its storage decides.
    auto iconOf = [&](int i) {
        return w->tool[i]->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    auto expected = [](int i, bool selected, bool locked) {
        return QPixmap::fromImage(canvasdraw::toolIcon(i, selected, locked)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(iconOf(0), expected(0, true, false));
    EXPECT_EQ(iconOf(1), expected(1, false, false));
    struct Step {
        int click, tool;
        bool locked;
    };
    // The steps build on each other. The first click on a tool chooses it, further clicks on the
    // same tool lock and unlock it in turn, and choosing another tool drops the lock, as the step
    // from 1 to 2 shows. The Move tool does not lock: its second click leaves the lock off.
    const Step steps[] = {{1, 1, false}, {1, 1, true}, {1, 1, false}, {1, 1, true},
                          {2, 2, false}, {0, 0, false}, {0, 0, false}};
    for (const Step &s : steps) {
        w->tool[s.click]->trigger();
        EXPECT_EQ(w->doc().currTool, *toolAt(s.tool));
        EXPECT_EQ(w->doc().toolLocked, s.locked);
        // All four icons are checked after each click, so the tool left behind must lose its
        // selected and locked look too.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(iconOf(i), expected(i, i == s.tool, s.locked && i == s.tool));
    }
    // Move is current after the last step. While a polygon is being made, a click on the Polygon
    // tool must leave Move current.
    w->doc().isMakingPoly = true;
    w->tool[3]->trigger();
    EXPECT_EQ(w->doc().currTool, Tool::Move);
    w->close();
}

TEST_F(DocumentWindow, MapsMenuNumbersEntriesAndDropsClosedOnes)
{
    const QString path = picture(QStringLiteral("m.png"), {30, 30});
    QList<mainWin *> opened;
    // Ten maps are one more than the digits 1 to 9 can serve, so the last entry has to do without
    // a key.
    for (int i = 0; i < 10; ++i) {
        opened << open(path);
        // All ten come from one picture and would share the name "m". Renaming them tells the
        // entries apart, and setWinTitle carries the new name to the menu.
        opened.last()->doc().mapName = QStringLiteral("map%1").arg(i);
        opened.last()->setWinTitle();
    }
    MenuItem *maps = mapsMenu();
    ASSERT_EQ(maps->count(), 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(maps->child(i)->commandKey(), QString::number(i + 1));
    EXPECT_TRUE(maps->child(9)->commandKey().isEmpty());
    // Only the newest is checked.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(maps->child(i)->checked(), i == 9);

    // Closing map1 moves the later entries up and numbers them afresh: map2 takes place 1 with key
    // 2, and map9, which had no key before, takes place 8 with key 9.
    opened[1]->FileClose_Action();
    flush();
    ASSERT_EQ(maps->count(), 9);
    EXPECT_EQ(maps->child(1)->text(), QStringLiteral("map2"));
    EXPECT_EQ(maps->child(1)->commandKey(), QStringLiteral("2"));
    EXPECT_EQ(maps->child(8)->text(), QStringLiteral("map9"));
    EXPECT_EQ(maps->child(8)->commandKey(), QStringLiteral("9"));

    // Choosing the entry of a hidden document shows it again.
    opened[0]->hide();
    // Dispatching the entry itself does what choosing it in the menu does, here for map0.
    mainWin::menus().dispatch(maps->child(0));
    EXPECT_TRUE(opened[0]->isVisible());
}

TEST_F(DocumentWindow, ActivationMovesCheckMarks)
{
    const QString path = picture(QStringLiteral("m.png"), {30, 30});
    mainWin *a = open(path);
    mainWin *b = open(path);
    ASSERT_TRUE(a && b);
    // Set while the other window is in front, so the shared menu item can take the value over only
    // when this window is activated.
    a->doc().showObjectOrder = true;
    a->Event_Activate();
    EXPECT_EQ(application->activeMainWin, a);
    EXPECT_TRUE(ObjectShowObjectOrder()->checked());
    EXPECT_TRUE(a->menuRef->checked());
    EXPECT_FALSE(b->menuRef->checked());
    // Activating the active document again changes nothing.
    a->menuRef->setChecked(false);
    a->Event_Activate();
    EXPECT_FALSE(a->menuRef->checked());
    // While a document is being opened the Maps marks stay.
    application->inWork = true;
    b->Event_Activate();
    application->inWork = false;
    EXPECT_EQ(application->activeMainWin, b);
    EXPECT_FALSE(b->menuRef->checked());
    EXPECT_FALSE(ObjectShowObjectOrder()->checked());
    // A closed document is no longer the active one.
    b->close();
    flush();
    // Whether the window system activates the remaining window after the close is open, so both
    // results are accepted. What must not remain is the closed one.
    EXPECT_TRUE(application->activeMainWin == nullptr || application->activeMainWin == a);
}

TEST_F(DocumentWindow, ClosingAnUnmodifiedDocumentHidesItFirst)
{
    mainWin *w = open(picture(QStringLiteral("m.png"), {30, 30}));
    ASSERT_NE(w, nullptr);
    // The close handler is called by itself, without closing the window, so the hiding seen
    // afterwards is its own doing.
    EXPECT_FALSE(w->Event_CancelClose(false));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(DocumentWindow, TitleShowsTheMapNameLiterallyAndTheModifiedMark)
{
    mainWin *w = open(picture(QStringLiteral("m.png"), {30, 30}));
    ASSERT_NE(w, nullptr);
    // In a window title Qt treats "[*]" as the place of the modified mark and removes it from the
    // text shown. A map name that contains it must therefore be escaped on its way to Qt.
    w->doc().mapName = QStringLiteral("a[*]b");
    w->setWinTitle();
    EXPECT_EQ(w->winTitle(), QStringLiteral("a[*]b"));
    EXPECT_EQ(w->menuRef->text(), QStringLiteral("a[*]b"));
    ASSERT_NE(w->windowHandle(), nullptr);
    // The native window carries the title after Qt has replaced its placeholder, so this is the
    // text the user sees. The native window exists because the document has been shown.
    EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("a[*]b"));
    // The document's modified state must reach the window in both directions, since Qt draws the
    // mark from isWindowModified.
    w->doc().setModified(true);
    EXPECT_TRUE(w->isWindowModified());
    w->doc().setModified(false);
    EXPECT_FALSE(w->isWindowModified());
}

TEST_F(DocumentWindow, BringAllToFrontKeepsOrderAndHiddenWindows)
{
    const QString path = picture(QStringLiteral("m.png"), {30, 30});
    mainWin *hidden = open(path);
    mainWin *a = open(path);
    mainWin *b = open(path);
    ASSERT_TRUE(hidden && a && b);
    hidden->hide();
    WindowRegister &reg = WindowRegister::instance();
    // The order is set explicitly, b and then a, so that it does not depend on which window the
    // window system activated last.
    reg.bringToFront(b);
    reg.bringToFront(a);
    // The window that runs the command ends in front and the others keep their order behind it.
    // The hidden window must not be shown by it; further down b runs the command and becomes the
    // first.
    a->WindowsBringAlltoFront_Action();
    const QList<QWidget *> docs = reg.windows(WindowRegister::Kind::Document);
    EXPECT_EQ(docs.indexOf(a), 0);
    EXPECT_LT(docs.indexOf(a), docs.indexOf(b));
    EXPECT_FALSE(hidden->isVisible());
    b->WindowsBringAlltoFront_Action();
    EXPECT_EQ(reg.windows(WindowRegister::Kind::Document).indexOf(b), 0);
}

TEST_F(DocumentWindow, AMinimizedMapComesBackThroughTheWindowMenu)
{
    const QString path = picture(QStringLiteral("m.png"), {30, 30});
    mainWin *a = open(path);
    mainWin *b = open(path);
    ASSERT_TRUE(a && b);
    // Entries stand in the order of opening, so b is the second one and answers to Ctrl+2. The
    // rest of the test relies on this.
    ASSERT_EQ(mapsMenuItem::windowOf(mapsMenu()->child(1)), b);
    // Activates a window and lets the resulting events run, since the palette and the menus react
    // to those events.
    const auto activate = [](mainWin *w) {
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    };
    // Each way back, typed or chosen in the map that stayed up.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"its Ctrl+digit", [&] { QTest::keyClick(a, Qt::Key_2, Qt::ControlModifier); }},
        {"its entry in Window > Maps", [&] { mainWin::menus().dispatch(mapsMenu()->child(1)); }},
        {"Bring All to Front", [&] { mainWin::menus().dispatch(QStringLiteral("WindowsBringAlltoFront")); }},
    };
    for (const auto &[way, bringBack] : ways) {
        SCOPED_TRACE(way);
        // The minimize command acts on the document in front, so b has to be activated first, in
        // every round.
        activate(b);
        mainWin::menus().dispatch(QStringLiteral("WindowsMinimizewindow"));
        ASSERT_TRUE(b->isMinimized());
        activate(a);
        // The palette follows the map in front, and the minimized map stays down.
        ASSERT_NE(application->attributes, nullptr);
        // This has to hold before the way back is tried. Otherwise a window that came up merely
        // because a was activated would count as brought back.
        EXPECT_EQ(application->attributes->wRef(), a);
        EXPECT_TRUE(b->isMinimized());
        bringBack();
        QApplication::processEvents();
        EXPECT_FALSE(b->isMinimized());
        EXPECT_TRUE(b->isVisible());
    }
}

TEST_F(DocumentWindow, CopyCodeCommandsReachTheFrontDocument)
{
    ScopedClipboard clip;
    mainWin *w = open(picture(QStringLiteral("photo.png"), {100, 80}));
    ASSERT_NE(w, nullptr);
    CaseDict area;
    area.setValue(QStringLiteral("SHAPE"), QStringLiteral("rect"));
    area.setValue(QStringLiteral("COORDS"), QStringLiteral("1,2,30,40"));
    area.setValue(QStringLiteral("HREF"), QStringLiteral("a.html"));
    // Added straight to the document, which is where the code for the copy is taken from.
    w->doc().attributes << area;

    EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileCopycode")));
    EXPECT_TRUE(clip.fake.content.contains(QStringLiteral("<MAP NAME=\"photo\">")));
    EXPECT_TRUE(clip.fake.content.contains(QStringLiteral("COORDS=\"1,2,30,40\"")));
    // The first copy must not hold an image tag. That also makes the next check meaningful: the
    // tag found there can come from the second command alone.
    EXPECT_FALSE(clip.fake.content.contains(QStringLiteral("<IMG")));

    EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileCopyWithImage")));
    EXPECT_TRUE(clip.fake.content.contains(QStringLiteral("<IMG")));
    EXPECT_TRUE(clip.fake.content.contains(QStringLiteral("photo.png")));
}

TEST_F(DocumentWindow, ShowAttributesClosesAndOpensThePaletteWithItsCheckMark)
{
    mainWin *w = open(picture(QStringLiteral("photo.png"), {100, 80}));
    ASSERT_NE(w, nullptr);
    MenuItem *item = WindowsShowTagswindow();
    // The first document brings the palette.
    ASSERT_NE(application->attributes, nullptr);
    mainWin::menus().enableMenuItems();
    EXPECT_TRUE(item->checked());

    mainWin::menus().dispatch(QStringLiteral("WindowsShowTagswindow"));
    // Closing the palette must also clear the application's pointer to it, because the menu and
    // the next dispatch decide by that pointer whether to open or to close.
    EXPECT_EQ(application->attributes, nullptr);
    // Checked twice: right after the command, and again after the menu has been worked out afresh,
    // so the two ways of setting the mark must agree.
    EXPECT_FALSE(item->checked());
    mainWin::menus().enableMenuItems();
    EXPECT_FALSE(item->checked());

    mainWin::menus().dispatch(QStringLiteral("WindowsShowTagswindow"));
    ASSERT_NE(application->attributes, nullptr);
    // The palette is a new one and has to be tied to the document in front again.
    EXPECT_EQ(application->attributes->wRef(), w);
    EXPECT_TRUE(application->attributes->isVisible());
    mainWin::menus().enableMenuItems();
    EXPECT_TRUE(item->checked());
}

TEST_F(DocumentWindow, NewMapFromImageAsksForAPictureAndIsModified)
{
    ScopedFiles files;
    // The name ends in .gif while the data is PNG, so the picture has to be recognised by its
    // content.
    files.fake.answers.push_back(picture(QStringLiteral("chosen.gif"), {50, 40}));
    files.fake.answers.push_back(QString()); // the second time the user cancels
    const QList<mainWin *> before = windows();
    application->FileNewMapfromGraphic_Action();
    // deleteLater takes effect when the DeferredDelete event is delivered. Sending those events
    // here removes discarded windows before they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows().size(), before.size() + 1);
    mainWin *w = nullptr;
    // The new window is found as the one that was not there before, since the list has no fixed
    // order.
    for (mainWin *x : windows())
        if (!before.contains(x))
            w = x;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // A map made through this command starts out modified, unlike one whose picture is handed
    // over.
    EXPECT_TRUE(w->doc().winModified);
    EXPECT_FALSE(application->inWork);
    ASSERT_EQ(files.fake.requests.size(), 1);
    EXPECT_EQ(files.fake.requests[0].title, QString::fromUtf8("New Map from Graphic…"));

    application->FileNewMapfromGraphic_Action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows().size(), before.size() + 1); // the cancelled one is gone
}

namespace {

// The same picture behind two cursors.
bool sameCursor(const QCursor &a, const QCursor &b)
{
    // Two standard cursors are equal when their shapes are. Bitmap cursors all report the same
    // shape, so for them the pictures have to be compared pixel by pixel.
    if (a.shape() != b.shape())
        return false;
    return a.shape() != Qt::BitmapCursor || a.pixmap().toImage() == b.pixmap().toImage();
}

// Peak memory of the process so far, in KiB.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives this value in KiB. It is a high-water mark that does not fall when memory is
    // freed, so the difference of two calls shows how far the peak has risen, not what is in use.
    return u.ru_maxrss;
}

} // namespace

TEST_F(DocumentWindow, PointerOverTheCanvasTakesTheToolsCursor)
{
    mainWin *w = open(picture(QStringLiteral("p.png"), {400, 300}));
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The middle of the zoom field: inside the content, but not over the canvas.
    const QPoint outside = w->zoomVal->geometry().center();
    const QPoint inside(100, 100);
    struct Case {
        int tool;
        QCursor cursor;
    };
    // The Move tool comes last on purpose, so that the arrow is tested after other tools have
    // changed the cursor.
    const Case cases[] = {
        {1, crossCursor()},
        {2, crossCursor()},
        {3, whiteArrowCursor()},
        {0, QCursor(Qt::ArrowCursor)}, // keeps the arrow set on leaving
    };
    for (const Case &c : cases) {
        // Every round starts outside, so that the later move is a real entry into the canvas. The
        // checks before the tool is chosen show that leaving has put the arrow back on both the
        // canvas and the window.
        QTest::mouseMove(w->content, outside);
        QApplication::processEvents();
        EXPECT_TRUE(sameCursor(w->imageLayer->cursor(), QCursor(Qt::ArrowCursor))) << c.tool;
        EXPECT_TRUE(sameCursor(w->cursor(), QCursor(Qt::ArrowCursor))) << c.tool;
        w->tool[c.tool]->trigger();
        QTest::mouseMove(w->imageLayer, inside);
        QApplication::processEvents();
        EXPECT_TRUE(sameCursor(w->imageLayer->cursor(), c.cursor)) << c.tool;
        EXPECT_TRUE(sameCursor(w->cursor(), c.cursor)) << c.tool;
    }
    // Back to the Move tool while over the canvas: the arrow at once.
    w->tool[1]->trigger();
    QTest::mouseMove(w->content, outside);
    QTest::mouseMove(w->imageLayer, inside);
    QApplication::processEvents();
    ASSERT_TRUE(sameCursor(w->imageLayer->cursor(), crossCursor()));
    // The pointer does not move here, so the cursor has to change with the tool itself and not
    // wait for the next entry.
    w->setTool(0);
    EXPECT_TRUE(sameCursor(w->imageLayer->cursor(), QCursor(Qt::ArrowCursor)));
    EXPECT_TRUE(sameCursor(w->cursor(), QCursor(Qt::ArrowCursor)));
}

TEST_F(DocumentWindow, RubberBandPointFollowsThePointerOnlyWhileDrawingAPolygon)
{
    mainWin *w = open(picture(QStringLiteral("p.png"), {1000, 800}));
    ASSERT_NE(w, nullptr);
    // At 200% canvas and picture coordinates differ by a factor of two, so a missing conversion
    // would show in the stored numbers.
    w->zoomVal->setText(QStringLiteral("200%"));
    ASSERT_TRUE(w->setZoom());
    // The second area is not selected; it is there to show that the pointer moves a point of the
    // selected polygon alone.
    w->doc().attributes << areaOf("poly", "10,10,40,10,40,10") << areaOf("rect", "1,2,3,4");
    w->doc().selectedItems = {0};

    // Not drawing a polygon: nothing changes.
    w->doc().currTool = Tool::Polygon;
    QTest::mouseMove(w->imageLayer, QPoint(102, 40));
    EXPECT_EQ(w->doc().attributes[0].value(QStringLiteral("COORDS")), QStringLiteral("10,10,40,10,40,10"));
    EXPECT_FALSE(w->doc().winModified);

    w->doc().isMakingPoly = true;
    // The pointer already rests at (102, 40) from the check above, so it goes elsewhere first to
    // make the second move a real one. The last point is replaced, not added to: (40, 10) becomes
    // (102 / 2, 40 / 2) = (51, 20).
    QTest::mouseMove(w->imageLayer, QPoint(101, 41));
    QTest::mouseMove(w->imageLayer, QPoint(102, 40));
    EXPECT_EQ(w->doc().attributes[0].value(QStringLiteral("COORDS")), QStringLiteral("10,10,40,10,51,20"));
    EXPECT_EQ(w->doc().attributes[1].value(QStringLiteral("COORDS")), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(w->hScroll->value(), 0);
    EXPECT_EQ(w->vScroll->value(), 0);

    // Near the right edge of the visible part each move scrolls one step.
    const int right = w->content->width() - 15 + 3;
    w->imageLayer_MouseMove(right, 40);
    EXPECT_EQ(w->hScroll->value(), 5);
    // The first move scrolled the canvas by 5, so the same place on the screen is now 5 further to
    // the right in canvas coordinates.
    w->imageLayer_MouseMove(right + 5, 40);
    EXPECT_EQ(w->hScroll->value(), 10);
    EXPECT_EQ(w->imageLayer->x(), -10);

    // The polygon tool is not current (a marquee, say): nothing happens.
    w->doc().currTool = Tool::Marquee;
    w->imageLayer_MouseMove(20, 20);
    // Had the move counted, the last point would be (10, 10). It keeps the value of the previous
    // move, (right + 5) / 2 rounded up when odd: 701 would give 351.
    EXPECT_EQ(w->doc().attributes[0].value(QStringLiteral("COORDS")),
              QStringLiteral("10,10,40,10,%1,20").arg((right + 5 + 1) / 2));
}

TEST_F(DocumentWindow, CanvasHandsPressesDragsAndReleasesToItsHooks)
{
    mainWin *w = open(picture(QStringLiteral("big.png"), {2000, 1500}));
    ASSERT_NE(w, nullptr);
    w->hScroll->setValue(40);
    QStringList seen;
    bool claim = true;
    // The result says whether the press is claimed, and the canvas reports the drag and the
    // release for a claimed press alone. The flag is captured by reference, so the test can change
    // the answer later without a new hook.
    w->imageLayer->mouseDownHook = [&](int x, int y, Qt::MouseButton b) {
        seen << QStringLiteral("down %1,%2 %3").arg(x).arg(y).arg(b == Qt::RightButton ? "right" : "left");
        return claim;
    };
    w->imageLayer->mouseDragHook = [&](int x, int y) { seen << QStringLiteral("drag %1,%2").arg(x).arg(y); };
    w->imageLayer->mouseUpHook = [&](int x, int y) { seen << QStringLiteral("up %1,%2").arg(x).arg(y); };
    w->imageLayer->mouseMoveHook = [&](int x, int y) { seen << QStringLiteral("move %1,%2").arg(x).arg(y); };

    // Canvas coordinates, whatever the scroll: the canvas sits at -40.
    const QPoint at = w->imageLayer->mapFrom(w->content, QPoint(60, 30));
    EXPECT_EQ(at, QPoint(100, 30));
    QTest::mouseMove(w->imageLayer, at);
    QTest::mousePress(w->imageLayer, Qt::LeftButton, {}, at);
    QTest::mouseMove(w->imageLayer, at + QPoint(5, 6));
    QTest::mouseRelease(w->imageLayer, Qt::LeftButton, {}, at + QPoint(5, 6));
    // The same kind of mouse movement is told as a move before the press and as a drag after it,
    // and the release carries the point where the button was let go.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("move 100,30"), QStringLiteral("down 100,30 left"),
                                 QStringLiteral("drag 105,36"), QStringLiteral("up 105,36")}));

    // A press the hook does not claim brings neither drag nor release.
    seen.clear();
    claim = false;
    QTest::mousePress(w->imageLayer, Qt::RightButton, {}, at);
    QTest::mouseMove(w->imageLayer, at + QPoint(1, 1));
    QTest::mouseRelease(w->imageLayer, Qt::RightButton, {}, at + QPoint(1, 1));
    // The movement with the button held is not told as a plain move either; the press is all that
    // is heard.
    EXPECT_EQ(seen, QStringList{QStringLiteral("down 100,30 right")});
}

TEST_F(DocumentWindow, NudgeTimerEndsTheRunWithARepaintAndAPaletteRefresh)
{
    mainWin *w = open(picture(QStringLiteral("p.png"), {100, 100}, Qt::blue));
    ASSERT_NE(w, nullptr);
    // Counts the document's change notices from here on, so those of the opening are not included.
    NoticeLog log(w->doc());
    // The area is put in directly, without a repaint, so the backdrop goes on showing the bare
    // picture until something redraws it.
    w->doc().attributes << areaOf("rect", "10,10,50,50");
    w->doc().selectedItems = {0};
    auto pixel = [&](int x, int y) { return w->imageLayer->backdrop.render(QRect(x, y, 1, 1)).pixelColor(0, 0); };
    // The nudges are shown live; the backdrop still shows the picture alone
    // until the run ends.
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_TRUE(w->moveTimer->isActive());
    EXPECT_EQ(pixel(30, 30), QColor(Qt::blue));
    // While the run lasts no area notice goes out. A run of nudges is told once, at its end, and
    // not once per key.
    EXPECT_EQ(log.count(MapDocument::Change::Areas), 0);
    // The timer runs for 500 milliseconds; the limit of 2000 leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!w->moveTimer->isActive(), 2000);
    EXPECT_EQ(log.count(MapDocument::Change::Areas), 1);
    EXPECT_NE(pixel(30, 30), QColor(Qt::blue));
    // Two nudges of one pixel moved the left edge from x = 10 to x = 12, so its black outline is
    // expected there.
    EXPECT_EQ(pixel(12, 30), QColor(Qt::black));
}

TEST_F(DocumentWindow, ClosedWindowLeavesTheMapsMenuBeforeItIsDeleted)
{
    const QString path = picture(QStringLiteral("m.png"), {30, 30});
    mainWin *a = open(path);
    mainWin *b = open(path);
    ASSERT_TRUE(a && b);
    // A QPointer becomes null when its object is deleted, so it can tell a window that is merely
    // closed from one that is gone.
    QPointer<mainWin> guard(a);
    a->close();
    ASSERT_TRUE(guard); // not deleted yet
    // The menu is rebuilt while the closed window still exists. It must be left out all the same,
    // and b moves up to the first place and key 1.
    mainWin::menus().enableMenuItems();
    ASSERT_EQ(mapsMenu()->count(), 1);
    EXPECT_EQ(mapsMenuItem::windowOf(mapsMenu()->child(0)), b);
    EXPECT_EQ(mapsMenu()->child(0)->commandKey(), QStringLiteral("1"));
}

TEST_F(DocumentWindow, AMapsEntryOfADeletedWindowStandsForNone)
{
    const QString path = picture(QStringLiteral("m.png"), {30, 30});
    mainWin *a = open(path);
    mainWin *b = open(path);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(mapsMenu()->count(), 2);
    // The entry is remembered while its window still lives, since afterwards it can no longer be
    // found by its window.
    const MenuItem *entryOfA = nullptr;
    for (int i = 0; i < mapsMenu()->count(); ++i)
        if (mapsMenuItem::windowOf(mapsMenu()->child(i)) == a)
            entryOfA = mapsMenu()->child(i);
    ASSERT_NE(entryOfA, nullptr);
    // Gone without a menu update in between: the entry is still listed,
    // and every walk over the list (the palette's value menus, Quit's
    // review, the preferences) must not reach the deleted window.
    delete a;
    ASSERT_EQ(mapsMenu()->count(), 2);
    // The entry must give null here, not the old pointer, so that callers can skip it with a plain
    // check.
    EXPECT_EQ(mapsMenuItem::windowOf(entryOfA), nullptr);
    b->showAttributes();
}

TEST_F(DocumentWindow, HugeZoomWorksWithinBoundedMemory)
{
    mainWin *w = open(picture(QStringLiteral("huge.png"), {3000, 2000}));
    ASSERT_NE(w, nullptr);
    // Taken after the picture has been loaded, so the memory for the picture itself is not counted
    // against the zoom.
    const long before = peakKiB();
    w->zoomVal_MouseEnter();
    w->zoomVal->setText(QStringLiteral("999"));
    QTest::keyClick(w->zoomVal, Qt::Key_Return);
    EXPECT_EQ(w->doc().lastZoomVal, 999);
    EXPECT_EQ(w->zoomVal->text(), QStringLiteral("999%"));
    // 3000 * 9.99 = 29970 and 2000 * 9.99 = 19980.
    EXPECT_EQ(w->imageLayer->size(), QSize(29970, 19980));
    // Scroll to the far corner and paint what shows there.
    w->hScroll->setValue(w->hScroll->maximum());
    w->vScroll->setValue(w->vScroll->maximum());
    // grab paints the content at its window size, so the backdrop is asked for the visible corner
    // and not for the whole canvas.
    const QImage shown = w->content->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_LE(w->imageLayer->backdrop.tilesKept(), canvasdraw::TiledBackdrop::kMaxTiles);
    // A whole backdrop of that canvas would take 2.4 GB.
    EXPECT_LT(peakKiB() - before, 256 * 1024);
}
