// Where the palette docks, and how it follows the documents: the docking
// rules on given window and screen bounds, then the real windows as
// documents open, come forward, move and close, the Show Attributes
// command, and the dialogs that hide the palette.

#include "palette_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include "dialog_runner.h"
#include "document/setboundswin.h"
#include "files/savewin.h"

#include <QPushButton>
#include "platform/windowregister.h"
#include "files/docdialog.h"
#include "inspector/docking.h"
#include "settings/settingsclass.h"

namespace {

using docking::Frame;

// Outer bounds by their edges (right and bottom the first pixel outside),
// content below a title bar.
Frame frame(int top, int left, int bottom, int right, int titlebar, bool visible = true)
{
    Frame f;
    f.outer = QRect(left, top, right - left, bottom - top);
    f.content = QRect(left, top + titlebar, right - left, bottom - top - titlebar);
    f.visible = visible;
    return f;
}

// The document and palette of the worked example: a screen whose free
// area starts below a 22-pixel menu bar.
const Frame kDocument = frame(100, 40, 640, 840, 0);
const QRect kScreen(0, 22, 1280, 1002);
Frame paletteAt(int outerTop, int outerLeft)
{
    return frame(outerTop, outerLeft, outerTop + 516, outerLeft + 330, 16);
}

// The worked example on both sides: the palette placed beside the
// document, and dropped near it by the user, then placed where it docks.
// maxTop = 1002 - 516 + 10 + 22 = 518, maxLeft = 1280 - 330 + 10 = 960.
TEST(Docking, TheWorkedExample)
{
    struct Case {
        const char *what;
        QPoint drop;        // the palette's outer top-left when dropped; none: placed at once
        const char *side;   // what it docks to
        bool followWidth;
        QPoint content;     // where its content goes; none: it stays
    };
    const QPoint none(-1, -1);
    for (const Case c : {
             Case{"placed right", none, "right", false, {845, 122}},
             Case{"placed below, pulled up to maxTop", none, "bottom", false, {40, 518}},
             Case{"dropped near its place on the right", {850, 112}, "right", false, {845, 122}},
             Case{"dropped near its place below", {45, 650}, "bottom", false, {40, 518}},
             Case{"dropped just outside the window below", {45, 661}, "false", false, none},
             Case{"dropped just above the window on the right", {850, 96}, "false", false, none},
             Case{"dropped just below the window on the right", {850, 116}, "false", false, none},
             Case{"dropped inside the corner of the window on the right", {836, 97}, "right", false, {845, 122}},
             Case{"dropped just left of the window below", {30, 650}, "false", false, none},
         }) {
        SCOPED_TRACE(c.what);
        Frame palette = paletteAt(300, 300);
        QString side = QString::fromLatin1(c.side);
        bool followWidth = false;
        if (c.drop != none) {
            palette = paletteAt(c.drop.y(), c.drop.x());
            const docking::Snap s = docking::decide(kDocument, palette);
            EXPECT_EQ(s.side, side);
            EXPECT_EQ(s.followWidth, c.followWidth);
            side = s.side;
            followWidth = s.followWidth;
        }
        const docking::Placement at = docking::place(kDocument, palette, side, followWidth, kScreen);
        EXPECT_EQ(at.moves, c.content != none);
        if (at.moves) {
            EXPECT_EQ(at.content, c.content);
            EXPECT_EQ(at.width, -1);
        }
    }
    // A palette as wide as the document, dropped below it, follows its width.
    const docking::Snap wide = docking::decide(kDocument, frame(650, 45, 650 + 516, 45 + 800, 16));
    EXPECT_EQ(wide.side, QStringLiteral("bottom"));
    EXPECT_TRUE(wide.followWidth);
}

TEST(Docking, SidesAndTheScreensEdges)
{
    const Frame palette = paletteAt(300, 300);
    // Only the two sides move it, in any letter case.
    for (const char *side : {"false", "", "left", "top"})
        EXPECT_FALSE(docking::place(kDocument, palette, QString::fromLatin1(side), false, kScreen).moves) << side;
    EXPECT_EQ(docking::place(kDocument, palette, QStringLiteral("BOTTOM"), false, kScreen).content, QPoint(40, 518));

    // Near the screen's right edge a palette docked right is pulled onto
    // the document, its frame up to the screen's edge, not moved below it.
    const Frame nearEdge = frame(100, 700, 640, 1200, 0);
    EXPECT_EQ(docking::place(nearEdge, palette, QStringLiteral("right"), false, kScreen).content, QPoint(950, 122));
    // A document above the free area leaves the palette's frame on it.
    const Frame high = frame(-50, -100, 300, 400, 0);
    EXPECT_EQ(docking::place(high, palette, QStringLiteral("right"), false, kScreen).content, QPoint(405, 38));

    // Following the document's width below it, measured before the fitting.
    const Frame wide = frame(100, 40, 200, 1240, 0);
    const docking::Placement follow = docking::place(wide, palette, QStringLiteral("bottom"), true, kScreen);
    EXPECT_EQ(follow.width, 1200);
    EXPECT_EQ(follow.content, QPoint(40, 221));
    const Frame wideLeft = frame(100, 500, 200, 1700, 0);
    EXPECT_EQ(docking::place(wideLeft, palette, QStringLiteral("bottom"), true, kScreen).content.x(), 1280 - 1200);
}

// Frames as a window manager draws them: a title bar of 20, borders of 1
// and a bottom edge of 4, on a screen of 1600 x 1200.
Frame framed(int left, int top, int contentW, int contentH)
{
    Frame f;
    f.content = QRect(left + 1, top + 20, contentW, contentH);
    f.outer = QRect(left, top, contentW + 2, contentH + 24);
    return f;
}

TEST(Docking, ThePalettesFrameStaysOnTheScreenAndOffTheMapsTitleBar)
{
    const QRect screen(0, 0, 1600, 1200);
    const Frame palette = framed(700, 700, 354, 57);
    struct Case {
        const char *what;
        Frame document;
        const char *side;
        QPoint frame;   // where the palette's frame goes
    };
    for (const Case c : {
             // Room beside the map: docked as ever.
             Case{"room on the right", framed(0, 0, 655, 499), "right", {661, 6}},
             Case{"room below", framed(0, 0, 655, 499), "bottom", {0, 528}},
             // A picture 1260 wide, and one of 5000 x 4000 whose window
             // takes the screen's height: pulled onto the map, below its
             // title bar, at the screen's right edge.
             Case{"no room on the right", framed(0, 0, 1275, 399), "right", {1244, 20}},
             Case{"a huge picture", framed(0, 0, 1265, 1131), "right", {1244, 20}},
             // Below them the palette is pulled up until its content top is
             // 1200 - 81 + 10: its frame then ends 1 above the screen's foot.
             Case{"a huge picture, below", framed(0, 0, 1265, 1131), "bottom", {0, 1109}},
             // A map low on the screen: pulled up onto it stops below its
             // title bar where it fits there, else goes above the map.
             Case{"below a map near the bottom", framed(100, 700, 600, 480), "bottom", {100, 1109}},
             Case{"below a short map at the bottom", framed(100, 1100, 600, 56), "bottom", {100, 1019}},
             // Maps partly off the screen do not take the palette with them.
             Case{"a map above the screen", framed(10, -200, 400, 300), "right", {416, 0}},
             Case{"a map left of the screen", framed(-900, 40, 600, 300), "bottom", {0, 369}},
         }) {
        SCOPED_TRACE(c.what);
        const docking::Placement at =
            docking::place(c.document, palette, QString::fromLatin1(c.side), false, screen);
        ASSERT_TRUE(at.moves);
        const QRect outer(at.content - QPoint(1, 20), palette.outer.size());
        EXPECT_EQ(outer.topLeft(), c.frame);
        EXPECT_TRUE(screen.contains(outer));
        const QRect titleBar(c.document.outer.topLeft(), QSize(c.document.outer.width(), 20));
        EXPECT_FALSE(outer.intersects(titleBar));
    }

    // A palette taller than the screen shows its own title bar.
    Frame tall = palette;
    tall.outer.setHeight(1500);
    tall.content.setHeight(1476);
    EXPECT_EQ(docking::place(framed(0, 0, 655, 499), tall, QStringLiteral("right"), false, screen).content,
              QPoint(662, 20));
}

// The clamp comes first: the content's top-left goes at most 10 past
// where the palette's outer size would end at the free area's bottom and
// right edge. Only a frame that then still runs off the free area, or
// covers the document's title bar, is pulled further.
TEST(Docking, TheClampFirstThenTheFrameOnTheScreenAndOffTheTitleBar)
{
    // The worked example's palette, with other title bars and left borders.
    const auto palette = [](int titlebar, int border) {
        Frame f;
        f.outer = QRect(300, 300, 330, 516);
        f.content = QRect(300 + border, 300 + titlebar, 330 - border, 516 - titlebar);
        return f;
    };
    struct Case {
        const char *what;
        Frame document;
        Frame palette;
        const char *side;
        QPoint content;
    };
    for (const Case &c : {
             // A title bar of 16 takes the clamp's 10: the frame ends 6
             // above the free area's foot, 1024.
             Case{"below, the clamp alone", kDocument, palette(16, 0), "bottom", {40, 518}},
             // A border of 12 takes it at the side: the frame ends 2 short
             // of the free area's right edge, 1280.
             Case{"right, the clamp alone", frame(100, 700, 640, 1200, 0), palette(16, 12), "right", {960, 122}},
             // A title bar of 4: after the clamp (518) the frame would end
             // at 1030, so it goes up to end at 1024.
             Case{"below, the frame off the screen after the clamp", kDocument, palette(4, 0), "bottom", {40, 512}},
             // No border: after the clamp (960) the frame would end at
             // 1290, so it goes left to end at 1280.
             Case{"right, the frame off the screen after the clamp", frame(100, 700, 640, 1200, 0), palette(16, 0),
                  "right", {950, 122}},
             // The clamp's frame (502 to 1018) covers the title bar from
             // 484 to 506: it goes just below it, still on the screen.
             Case{"below, the clamp over the title bar", frame(484, 40, 700, 840, 22), palette(16, 0), "bottom",
                  {40, 522}},
             // The clamp's frame covers the title bar from 900 to 922, and
             // below the bar it would run off the screen: above the map.
             Case{"below, no room under the title bar", frame(900, 40, 1000, 840, 22), palette(16, 0), "bottom",
                  {40, 400}},
             // Docked right of a map at the screen's right edge and top: the
             // frame, pulled left onto the map, goes below its title bar.
             Case{"right, pulled onto the title bar", frame(22, 700, 640, 1280, 22), palette(16, 0), "right",
                  {950, 60}},
         }) {
        SCOPED_TRACE(c.what);
        const docking::Placement at = docking::place(c.document, c.palette, QString::fromLatin1(c.side), false, kScreen);
        ASSERT_TRUE(at.moves);
        EXPECT_EQ(at.content, c.content);
        const QPoint corner = c.palette.content.topLeft() - c.palette.outer.topLeft();
        const QRect outer(at.content - corner, c.palette.outer.size());
        EXPECT_TRUE(kScreen.contains(outer));
        const QRect titleBar(c.document.outer.topLeft(),
                             QSize(c.document.outer.width(), c.document.content.top() - c.document.outer.top()));
        EXPECT_FALSE(outer.intersects(titleBar));
    }
}

TEST(Docking, MeasuresOfAWindow)
{
    const Frame shown = frame(100, 40, 640, 840, 22);
    const Frame hidden = frame(100, 40, 640, 840, 22, false);
    struct Case { const char *which; int shown, hidden; };
    for (const Case c : {Case{"top", 100, 100}, Case{"LEFT", 40, 40}, Case{"right", 840, 840}, Case{"bottom", 640, 640},
                         Case{"width", 800, 800}, Case{"height", 540, 540}, Case{"titlebar", 22, 22},
                         Case{"middle", 0, 0}}) {
        SCOPED_TRACE(c.which);
        EXPECT_EQ(docking::winRect(shown, QString::fromLatin1(c.which)), c.shown);
        EXPECT_EQ(docking::winRect(hidden, QString::fromLatin1(c.which)), c.hidden);
    }
    // A hidden window's bottom and height come from its content.
    Frame unframed = hidden;
    unframed.outer = QRect(40, 100, 800, 100);
    EXPECT_EQ(docking::winRect(unframed, QStringLiteral("bottom")), 640);
    EXPECT_EQ(docking::winRect(unframed, QStringLiteral("height")), 540);
}

class Following : public PaletteTest {
protected:
    // Where docking right beside w puts the palette's content.
    QPoint rightOf(const QWidget *w) const
    {
        const int titlebar = p->geometry().top() - p->frameGeometry().top();
        return QPoint(w->frameGeometry().x() + w->frameGeometry().width() + 5, w->frameGeometry().top() + titlebar + 6);
    }
    void moveWindow(QWidget *w, QPoint to)
    {
        w->move(to);
        QApplication::processEvents();
    }
    // The platform activates w, as the window manager does on a click.
    static void activate(QWidget *w)
    {
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
};

TEST_F(Following, TheNewPaletteDocksBesideTheFirstDocumentAndShows)
{
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->wRef(), doc);
    EXPECT_EQ(p->snapped, QStringLiteral("right"));
    EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Default Attributes"));

    // Moving its document takes it along, also while another document is
    // being opened (a window manager frames a window when it likes).
    moveWindow(doc, doc->pos() + QPoint(30, 20));
    EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));
    application->inWork = true;
    moveWindow(doc, doc->pos() + QPoint(5, 7));
    application->inWork = false;
    EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));
}

TEST_F(Following, ThePaletteFollowsTheZoomBothWays)
{
    // The window narrows when the zoom goes back: its canvas shrinks before
    // the window does, and the palette must follow the window.
    mainWin *w = openPicture(QStringLiteral("wide.png"), QSize(640, 400));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(p->wRef(), w);
    const QPoint start = rightOf(w);
    ASSERT_EQ(p->geometry().topLeft(), start);
    struct Step { const char *command; int zoom; };
    for (const Step s : {Step{"WindowZoomIn", 110}, Step{"WindowZoomIn", 120}, Step{"WindowActualSize", 100},
                         Step{"WindowZoomIn", 110}, Step{"WindowZoomOut", 100}}) {
        SCOPED_TRACE(s.command);
        mainWin::menus().dispatch(QString::fromLatin1(s.command));
        QApplication::processEvents();
        ASSERT_EQ(w->doc().lastZoomVal, s.zoom);
        EXPECT_EQ(p->geometry().topLeft(), rightOf(w));
    }
    EXPECT_EQ(p->geometry().topLeft(), start);
}

TEST_F(Following, ThePaletteFollowsTheDocumentThatComesForward)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "first.html"}})}, {0});
    mainWin *second = openPicture(QStringLiteral("second.png"));
    ASSERT_NE(second, nullptr);
    // Opened while the palette was open: bound to the new document, beside it.
    EXPECT_EQ(p->wRef(), second);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Default Attributes"));
    EXPECT_EQ(p->geometry().topLeft(), rightOf(second));

    // The first document comes forward again.
    QApplication::setActiveWindow(doc);
    QApplication::processEvents();
    EXPECT_EQ(application->activeMainWin, doc);
    EXPECT_EQ(p->wRef(), doc);
    EXPECT_EQ(p->txt[1]->text(), QStringLiteral("first.html"));
    EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));

    // Moving the other document leaves the palette where it is.
    const QPoint at = p->pos();
    moveWindow(second, second->pos() + QPoint(40, 40));
    EXPECT_EQ(p->pos(), at);
    EXPECT_EQ(p->wRef(), doc);

    // A free palette stays where the user left it, but follows in content.
    p->snapped = QStringLiteral("false");
    QApplication::setActiveWindow(second);
    QApplication::processEvents();
    EXPECT_EQ(p->wRef(), second);
    EXPECT_EQ(p->pos(), at);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Default Attributes"));
}

// Counts the times a window is raised.
struct Raises : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::ZOrderChange;
        return false;
    }
};

TEST_F(Following, ANewDocumentComesToTheFrontWhenFirstActivated)
{
    // Some window managers keep a document that opened along with others
    // under those mapped before it, with the palette and the keys on the one
    // hidden: a new document raises itself when first activated, and only
    // then, as raising at every activation passes the focus round among
    // documents under others.
    mainWin *first = openPicture(QStringLiteral("first.png"), QSize(600, 400));
    ASSERT_TRUE(first);
    Raises raisedFirst;
    first->installEventFilter(&raisedFirst);
    Raises raisedNew;
    struct Watch : QObject {
        Raises *into;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<mainWin *>(o))
                o->installEventFilter(into);
            return false;
        }
    } watch;
    watch.into = &raisedNew;
    qApp->installEventFilter(&watch);
    mainWin *second = openPicture(QStringLiteral("second.png"), QSize(600, 400));
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(second);
    QApplication::setActiveWindow(second);
    QApplication::processEvents();
    ASSERT_EQ(application->activeMainWin, second);
    EXPECT_GE(raisedNew.count, 1);
    EXPECT_EQ(p->wRef(), second);
    // Activated again, the first document is left where the window
    // manager stacks it.
    raisedFirst.count = 0;
    QApplication::setActiveWindow(first);
    QApplication::processEvents();
    EXPECT_EQ(application->activeMainWin, first);
    EXPECT_EQ(raisedFirst.count, 0);
    EXPECT_EQ(p->wRef(), first);
    first->removeEventFilter(&raisedFirst);
    second->removeEventFilter(&raisedNew);
}

TEST_F(Following, AnOlderDocumentActivatedLateStaysUnderTheNewest)
{
    // Documents handed over together open before the window manager
    // activates any: one opened before the newest, activated for the first
    // time after it was shown, does not come over it.
    mainWin *older = openDocument(*application, writePicture(QStringLiteral("older.png")));
    mainWin *newest = openDocument(*application, writePicture(QStringLiteral("newest.png")));
    ASSERT_TRUE(older && newest);
    Raises raisedOlder;
    older->installEventFilter(&raisedOlder);
    QApplication::setActiveWindow(older);
    QApplication::processEvents();
    ASSERT_EQ(application->activeMainWin, older);
    EXPECT_EQ(raisedOlder.count, 0);
    older->removeEventFilter(&raisedOlder);
}

TEST_F(Following, OnlyTheDocumentInFrontComesForwardWhenMoved)
{
    // A window manager moves a window when it frames it, and the program
    // places a new document again once it is framed: a document behind the
    // one in front that came forward then would cover it, with the palette
    // and the keys left to the one it covers.
    mainWin *first = openPicture(QStringLiteral("first.png"), QSize(600, 400));
    mainWin *second = openPicture(QStringLiteral("second.png"), QSize(600, 400));
    ASSERT_TRUE(first && second);
    QApplication::setActiveWindow(second);
    QApplication::processEvents();
    ASSERT_EQ(application->activeMainWin, second);
    Raises behind, front;
    first->installEventFilter(&behind);
    second->installEventFilter(&front);
    moveWindow(first, first->pos() + QPoint(30, 20));
    EXPECT_EQ(behind.count, 0);
    const QSize content = first->content->size();
    first->resize(first->size() - QSize(40, 30));
    QApplication::processEvents();
    ASSERT_NE(first->content->size(), content);
    EXPECT_EQ(behind.count, 0);
    EXPECT_EQ(p->wRef(), second);
    // The one in front, moved or resized, comes to the front.
    moveWindow(second, second->pos() + QPoint(30, 20));
    EXPECT_GE(front.count, 1);
    front.count = 0;
    second->resize(second->size() - QSize(40, 30));
    QApplication::processEvents();
    EXPECT_GE(front.count, 1);
    first->removeEventFilter(&behind);
    second->removeEventFilter(&front);
}

TEST_F(Following, ThePaletteFloatsAboveTheDocumentInFrontOnly)
{
    // Window managers keep a window above the one it is a transient of: the
    // palette is bound so to the document in front, and never kept above
    // every window.
    const auto boundTo = [this] { return p->windowHandle() ? p->windowHandle()->transientParent() : nullptr; };
    ASSERT_NE(doc->windowHandle(), nullptr);
    EXPECT_EQ(boundTo(), doc->windowHandle());
    mainWin *second = openPicture(QStringLiteral("second.png"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(boundTo(), second->windowHandle());
    for (mainWin *front : {doc, second, doc}) {
        QApplication::setActiveWindow(front);
        QApplication::processEvents();
        EXPECT_EQ(boundTo(), front->windowHandle());
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(p->wRef(), front);
        EXPECT_FALSE(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(p->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }
    // Showing it again for the bond takes neither the focus nor its place.
    QApplication::setActiveWindow(second);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), second);
    EXPECT_EQ(p->geometry().topLeft(), rightOf(second));
}

TEST_F(Following, ThePalettesOwnMovesDecideItsSide)
{
    // Dropped well away: free, and it no longer follows its document.
    p->placeContent(QPoint(900, 900));
    p->Event_Moved();
    EXPECT_EQ(p->snapped, QStringLiteral("false"));
    EXPECT_EQ(p->geometry().topLeft(), QPoint(900, 900));
    moveWindow(doc, doc->pos() + QPoint(10, 10));
    EXPECT_EQ(p->geometry().topLeft(), QPoint(900, 900));
    EXPECT_EQ(p->wRef(), doc);

    // Dropped near its place on the right: it snaps there.
    const QPoint near = rightOf(doc) + QPoint(3, -2);
    p->placeContent(near);
    p->Event_Moved();
    EXPECT_EQ(p->snapped, QStringLiteral("right"));
    EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));

    // Dropped below with its right edge at the document's: it docks below
    // and from then on takes the document's width.
    const QRect f = doc->frameGeometry();
    const int titlebar = p->geometry().top() - p->frameGeometry().top();
    const int frameLeft = p->geometry().left() - p->frameGeometry().left();
    p->placeContent(QPoint(f.left() + frameLeft + 2, f.bottom() + 1 + 11 + titlebar));
    p->resize(std::max(p->minimumWidth(), f.width() - (p->frameGeometry().width() - p->width())), p->height());
    p->Event_Moved();
    EXPECT_EQ(p->snapped, QStringLiteral("bottom"));
    EXPECT_TRUE(p->snappedWidth);
    EXPECT_EQ(p->geometry().left(), doc->geometry().left());
    EXPECT_EQ(p->width(), doc->width());
}

TEST_F(Following, OnlyMovesTheUserMakesRunTheDockingRules)
{
    ASSERT_EQ(p->snapped, QStringLiteral("right"));
    // The program's own placing is no drop.
    p->placeContent(QPoint(900, 900));
    QTest::qWait(300);
    EXPECT_EQ(p->snapped, QStringLiteral("right"));
    // A move from elsewhere (the window manager, for the user) is, once
    // the palette comes to rest.
    p->move(QPoint(950, 950));
    EXPECT_EQ(p->snapped, QStringLiteral("right"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->snapped == QStringLiteral("false"); }, 5000));
    p->move(rightOf(doc) - (p->geometry().topLeft() - p->frameGeometry().topLeft()) + QPoint(2, 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->snapped == QStringLiteral("right"); }, 5000));
    EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));
}

TEST_F(Following, ThePaletteEndsWhereTheProgramPlacedItLast)
{
    // Placed twice in quick succession, the window manager answers the
    // first request late and lets the second go: the palette goes where it
    // was placed last. One the window manager keeps a few pixels off the
    // place asked for stays there.
    const auto answer = [&](QPoint at) { p->setGeometry(QRect(at, p->size())); };
    p->placeContent(QPoint(700, 300));
    p->placeContent(QPoint(760, 340));
    answer(QPoint(700, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->geometry().topLeft() == QPoint(760, 340); }, 2000));
    p->placeContent(QPoint(720, 320));
    answer(QPoint(723, 318));
    QTest::qWait(600);
    EXPECT_EQ(p->geometry().topLeft(), QPoint(723, 318));
    EXPECT_EQ(p->snapped, QStringLiteral("right"));
}

TEST_F(Following, PlacingWithoutAPaletteOrWithoutASide)
{
    // A side that is none: no move, not shown, but bound and kept.
    mainWin *second = openPicture(QStringLiteral("second.png"));
    p->hide();
    const QPoint at = p->pos();
    application->placeAttrWin(second, QStringLiteral("nowhere"));
    EXPECT_EQ(p->snapped, QStringLiteral("nowhere"));
    EXPECT_EQ(p->wRef(), second);
    application->placeAttrWin(doc, QStringLiteral("false"));
    EXPECT_EQ(p->pos(), at);
    EXPECT_FALSE(p->isVisible());
    // Capitals dock all the same and are kept.
    application->placeAttrWin(doc, QStringLiteral("BOTTOM"));
    EXPECT_EQ(p->snapped, QStringLiteral("BOTTOM"));
    EXPECT_EQ(p->geometry().left(), doc->geometry().left());
    EXPECT_FALSE(p->isVisible());

    p->close();
    flushWindows();
    ASSERT_EQ(application->attributes, nullptr);
    application->placeAttrWin(doc, QStringLiteral("right"));
    application->moveAttrWin(doc);
    EXPECT_EQ(application->attributes, nullptr);
}

TEST_F(Following, TheScreenKeepsADockedPaletteOnIt)
{
    system.fake.screen = QRect(0, 0, doc->frameGeometry().right() + 100, 1200);
    application->placeAttrWin(doc, QStringLiteral("right"));
    // Pulled left onto the document up to the screen's edge, below the
    // document's title bar.
    EXPECT_EQ(p->frameGeometry().x() + p->frameGeometry().width(), system.fake.screen.width());
    EXPECT_GE(p->frameGeometry().top(), doc->geometry().top());
    EXPECT_EQ(p->snapped, QStringLiteral("right"));
}

TEST_F(Following, ABottomPreferenceTakesTheDocumentsWidthOnce)
{
    p->close();
    flushWindows();
    application->settings->snap = QStringLiteral("bottom");
    mainWin::menus().dispatch(QStringLiteral("WindowsShowTagswindow"));
    ASSERT_NE(application->attributes, nullptr);
    p = application->attributes;
    EXPECT_EQ(p->snapped, QStringLiteral("bottom"));
    EXPECT_FALSE(p->snappedWidth);
    EXPECT_EQ(p->width(), doc->width());
    EXPECT_EQ(p->geometry().left(), doc->geometry().left());
    // Not followed later, until the user drops it so.
    const int w = p->width();
    doc->resize(doc->width() - 60, doc->height());
    QApplication::processEvents();
    EXPECT_EQ(p->width(), w);
}

TEST_F(Following, ThePaletteClosesWithTheLastVisibleDocument)
{
    mainWin *second = openPicture(QStringLiteral("second.png"));
    ASSERT_NE(second, nullptr);
    MenuItem *item = WindowsShowTagswindow();
    mainWin::menus().enableMenuItems();
    EXPECT_TRUE(item->checked());
    second->close();
    flushWindows();
    ASSERT_NE(application->attributes, nullptr);
    doc->close();
    flushWindows();
    EXPECT_EQ(application->attributes, nullptr);
    EXPECT_FALSE(item->checked());

    // The first document opened when none is visible brings a new palette.
    mainWin *third = openPicture(QStringLiteral("third.png"));
    ASSERT_NE(third, nullptr);
    ASSERT_NE(application->attributes, nullptr);
    EXPECT_EQ(application->attributes->wRef(), third);
}

TEST_F(Following, TheNextDocumentComesForwardWithThePaletteWhenTheFrontOneLeaves)
{
    // Window managers may activate no window, or any, when the one in front
    // closes or goes down: the program brings the next one forward itself.
    // "Next" is the order the documents came forward in, not the order
    // they were opened in.
    const std::pair<const char *, std::function<void(mainWin *)>> ways[] = {
        {"Close", [](mainWin *w) { w->close(); }},
        {"Minimize Window", [](mainWin *w) { w->WindowsMinimizewindow_Action(); }},
        {"the window manager's minimize", [](mainWin *w) { w->setWindowState(Qt::WindowMinimized); }},
    };
    for (const auto &[way, leave] : ways) {
        SCOPED_TRACE(way);
        QPointer<mainWin> first = openPicture(QStringLiteral("first.png"));
        QPointer<mainWin> second = openPicture(QStringLiteral("second.png"));
        QPointer<mainWin> third = openPicture(QStringLiteral("third.png"));
        ASSERT_TRUE(first && second && third);
        activate(second);
        activate(third);
        activate(first);
        ASSERT_EQ(p->wRef(), first);

        // A document behind the front one leaves: nothing else moves.
        leave(second);
        flushWindows();
        EXPECT_EQ(application->activeMainWin, first);
        EXPECT_EQ(p->wRef(), first);

        // The front one leaves: the one in front before it comes forward,
        // and the palette shows it and hands its keys to it. (After the
        // window manager's minimize, once no other has followed for a
        // moment.)
        leave(first);
        flushWindows();
        EXPECT_TRUE(QTest::qWaitFor([&] { return application->activeMainWin == third; }, 2000));
        flushWindows();
        // (The platform may hand the activation on to the palette, which
        // takes keys for its document.)
        EXPECT_TRUE(QApplication::activeWindow() == third || QApplication::activeWindow() == p);
        EXPECT_EQ(application->activeMainWin, third);
        ASSERT_EQ(p, application->attributes);
        EXPECT_EQ(p->wRef(), third);
        EXPECT_TRUE(p->isVisible());
        EXPECT_FALSE(p->isMinimized());
        EXPECT_EQ(p->txt[0]->text(), QStringLiteral("third"));
        EXPECT_EQ(p->geometry().topLeft(), rightOf(third));
        third->doc().attributes = {record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}})};
        third->doc().selectedItems = {0};
        third->doc().announce(C::Areas | C::Selection);
        QTest::keyClick(p, Qt::Key_Backspace);
        EXPECT_TRUE(third->doc().attributes.isEmpty());
        third->doc().setModified(false);

        for (mainWin *w : {first.data(), second.data(), third.data()})
            if (w)
                w->close();
        flushWindows();
        ASSERT_EQ(p, application->attributes);
        EXPECT_EQ(p->wRef(), doc);
    }
}

TEST_F(Following, ThePaletteWaitsOffTheScreenWhileEveryDocumentIsMinimized)
{
    mainWin *second = openPicture(QStringLiteral("second.png"));
    ASSERT_NE(second, nullptr);
    for (mainWin *w : {second, doc}) {
        w->WindowsMinimizewindow_Action();
        flushWindows();
    }
    // Open, but hidden, and handing keys to no document.
    ASSERT_EQ(p, application->attributes);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(application->activeMainWin, nullptr);
    // A window manager may hand the keys to the last document as the
    // palette leaves and the document goes down: it takes neither the
    // palette nor the keys.
    QApplication::setActiveWindow(doc);
    QApplication::processEvents();
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(application->activeMainWin, nullptr);
    EXPECT_FALSE(p->Event_KeyDown(8, {}));
    // Either document brought back, by the program or by the window
    // manager, comes forward with the palette.
    second->restoreMinimized();
    flushWindows();
    EXPECT_EQ(application->activeMainWin, second);
    EXPECT_EQ(p->wRef(), second);
    EXPECT_TRUE(p->isVisible());
    doc->setWindowState(Qt::WindowNoState);
    flushWindows();
    EXPECT_EQ(p->wRef(), second);
    QApplication::setActiveWindow(doc);
    QApplication::processEvents();
    EXPECT_EQ(p->wRef(), doc);
}

TEST_F(Following, NoDocumentComesForwardWhileTheWindowManagerTakesThemDown)
{
    // A "minimize all" takes the documents down one after another, and Qt
    // hears of each a moment after it is made: a document it still takes
    // for on view, or hears of as back from an earlier minimize, may be on
    // its way down, and the window manager takes its activation for a
    // restore. Until no document has gone down for a moment, none comes
    // forward, and none takes the palette or the keys. Nothing here runs
    // the event loop until the end: the hand-over waits throughout.
    mainWin *second = openPicture(QStringLiteral("second.png"));
    mainWin *third = openPicture(QStringLiteral("third.png"));
    ASSERT_TRUE(second && third);
    QApplication::setActiveWindow(doc);
    QApplication::processEvents();
    // A document behind the one in front went down a while ago.
    third->setWindowState(Qt::WindowMinimized);
    flushWindows();
    ASSERT_EQ(application->activeMainWin, doc);
    ASSERT_EQ(p->wRef(), doc);

    doc->setWindowState(Qt::WindowMinimized);
    ASSERT_FALSE(p->isVisible());
    const auto nothingCameForward = [&] {
        EXPECT_EQ(application->activeMainWin, nullptr);
        EXPECT_FALSE(p->isVisible());
        EXPECT_EQ(p->wRef(), doc);
    };
    {
        SCOPED_TRACE("Qt hears of the one minimized before as back");
        third->setWindowState(Qt::WindowNoState);
        nothingCameForward();
        EXPECT_EQ(WindowRegister::instance().frontmost(WindowRegister::Kind::Document, false), doc);
    }
    {
        SCOPED_TRACE("the window manager hands the keys to the next one");
        QApplication::setActiveWindow(second);
        nothingCameForward();
    }
    // Once none has gone down for a moment, the front one of those on view
    // comes forward with the palette.
    EXPECT_TRUE(QTest::qWaitFor([&] { return application->activeMainWin == second; }, 2000));
    EXPECT_EQ(p->wRef(), second);
    EXPECT_TRUE(p->isVisible());
}

TEST_F(Following, AMapBehindGoingDownPutsOffOnlyAHandOverThatWaits)
{
    mainWin *second = openPicture(QStringLiteral("second.png"));
    mainWin *third = openPicture(QStringLiteral("third.png"));
    mainWin *fourth = openPicture(QStringLiteral("fourth.png"));
    ASSERT_TRUE(second && third && fourth);
    ASSERT_EQ(application->activeMainWin, fourth);

    // With nothing to hand over, a map behind the one in front going down
    // leaves the documents alone: the map the user clicks next takes the
    // palette and the keys at once.
    third->setWindowState(Qt::WindowMinimized);
    activate(second);
    EXPECT_EQ(application->activeMainWin, second);
    EXPECT_EQ(p->wRef(), second);

    // The map in front goes down, and Qt hears of the next minimize of the
    // burst, a map behind, only after the moment the hand-over waits for
    // has passed, before the program has run it: the hand-over waits that
    // moment again after the last one went down (150 ms; the bound below
    // leaves room for a timer that fires a little early).
    second->setWindowState(Qt::WindowMinimized);
    ASSERT_FALSE(p->isVisible());
    QThread::msleep(200);
    QElapsedTimer sinceLast;
    sinceLast.start();
    fourth->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return application->activeMainWin == doc; }, 2000));
    EXPECT_GE(sinceLast.elapsed(), 100);
    EXPECT_EQ(p->wRef(), doc);
    EXPECT_TRUE(p->isVisible());
}

TEST_F(Following, TheMapInFrontGoingDownHandsOverWhetherTheKeysOrThePaletteSaySo)
{
    {
        // A new map has the palette as soon as it opens, before the
        // platform reports its activation and the keys go to it. The
        // window manager takes it down then: the palette leaves the screen
        // with it, and the map in front before it comes forward.
        SCOPED_TRACE("the palette's map");
        mainWin *fresh = openDocument(*application, writePicture(QStringLiteral("fresh.png")));
        ASSERT_NE(fresh, nullptr);
        ASSERT_EQ(p->wRef(), fresh);
        ASSERT_EQ(application->activeMainWin, doc);
        fresh->setWindowState(Qt::WindowMinimized);
        EXPECT_FALSE(p->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->wRef() == doc; }, 2000));
        EXPECT_EQ(application->activeMainWin, doc);
        EXPECT_TRUE(p->isVisible());
    }
    {
        // With the palette closed, the map the keys go to is the one in
        // front: taken down, it hands the keys to the next.
        SCOPED_TRACE("the keys' map, no palette");
        mainWin::menus().dispatch(QStringLiteral("WindowsShowTagswindow"));
        flushWindows();
        ASSERT_EQ(application->attributes, nullptr);
        mainWin *second = openPicture(QStringLiteral("second.png"));
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(application->activeMainWin, second);
        second->setWindowState(Qt::WindowMinimized);
        EXPECT_TRUE(QTest::qWaitFor([&] { return application->activeMainWin == doc; }, 2000));
        EXPECT_EQ(application->attributes, nullptr);
    }
}

TEST_F(Following, AMapBackFromMinimizedComesForwardOnlyWhenTheWindowManagerShowsIt)
{
    // Qt hears that a map is back from minimized; what the window manager
    // says of it now decides whether it comes forward with the palette.
    mainWin *second = openPicture(QStringLiteral("second.png"));
    ASSERT_NE(second, nullptr);
    for (mainWin *w : {second, doc}) {
        w->WindowsMinimizewindow_Action();
        flushWindows();
    }
    ASSERT_FALSE(p->isVisible());
    QWidget *const front = WindowRegister::instance().frontmost(WindowRegister::Kind::Document, false);
    // The map that comes back is the one behind, so that the program
    // bringing it forward (which a window manager takes for a restore of
    // a map it has down) shows in the documents' order.
    mainWin *const back = front == doc ? second : doc;

    using State = onscreen::ManagerView::State;
    struct Case {
        const char *what;
        State state;
        bool hidden;
        bool minimizeAsked;
        bool comes;
    };
    ScopedWindowManager manager;
    for (const Case &c : {
             Case{"still minimized", State::Iconic, false, false, false},
             Case{"marked hidden", State::Normal, true, false, false},
             Case{"asked to go down again", State::Normal, false, true, false},
             Case{"shown", State::Normal, false, false, true},
         }) {
        SCOPED_TRACE(c.what);
        onscreen::ManagerView view;
        view.state = c.state;
        view.hidden = c.hidden;
        view.minimizeAsked = c.minimizeAsked;
        manager.fake.views[back->windowHandle()] = view;
        back->setWindowState(Qt::WindowNoState);
        flushWindows();
        EXPECT_EQ(application->activeMainWin, c.comes ? back : nullptr);
        EXPECT_EQ(p->isVisible(), c.comes);
        EXPECT_EQ(WindowRegister::instance().frontmost(WindowRegister::Kind::Document, false), c.comes ? back : front);
        // Down again, for Qt and the manager alike.
        back->WindowsMinimizewindow_Action();
        manager.fake.views.remove(back->windowHandle());
        flushWindows();
        ASSERT_FALSE(p->isVisible());
    }
}

TEST_F(Following, AMapOnAWorkspaceNotShownIsPassedOver)
{
    // The window manager shows workspace 0 and has a map on workspace 1,
    // which Qt takes for on view like any other.
    const std::pair<const char *, std::function<void(mainWin *)>> ways[] = {
        {"Close", [](mainWin *w) { w->close(); }},
        {"the window manager's minimize", [](mainWin *w) { w->setWindowState(Qt::WindowMinimized); }},
    };
    for (const auto &[way, leave] : ways) {
        SCOPED_TRACE(way);
        QPointer<mainWin> front = openPicture(QStringLiteral("front.png"));
        QPointer<mainWin> away = openPicture(QStringLiteral("away.png"));
        QPointer<mainWin> next = openPicture(QStringLiteral("next.png"));
        ASSERT_TRUE(front && away && next);
        activate(next);
        activate(away);
        activate(front);
        ASSERT_EQ(application->activeMainWin, front);

        ScopedWindowManager manager;
        manager.fake.shownDesktop = 0;
        for (mainWin *w : {front.data(), away.data(), next.data()}) {
            onscreen::ManagerView view;
            view.state = onscreen::ManagerView::State::Normal;
            view.desktop = w == away ? 1 : 0;
            manager.fake.views[w->windowHandle()] = view;
        }
        // The manager hands the keys to the map away (Metacity does so as
        // the user leaves its workspace): it takes neither the palette nor
        // the keys.
        activate(away);
        EXPECT_EQ(application->activeMainWin, front);
        EXPECT_EQ(p->wRef(), front);

        // The map in front leaves: the next one on the workspace shown
        // comes forward with the palette, not the one away, just behind it.
        leave(front);
        flushWindows();
        EXPECT_TRUE(QTest::qWaitFor([&] { return application->activeMainWin == next; }, 2000));
        EXPECT_EQ(p->wRef(), next);
        EXPECT_TRUE(p->isVisible());

        for (mainWin *w : {front.data(), away.data(), next.data()})
            if (w)
                w->close();
        flushWindows();
    }
}

TEST_F(Following, ThePaletteStaysOffTheScreenWhenADialogClosesWhileEveryDocumentIsMinimized)
{
    // A dialog hides the palette while it is open and shows it again as it
    // closes, but not while every document is minimized: the palette would
    // come back showing a document that is down, and take keys for it.
    mainWin *second = openPicture(QStringLiteral("second.png"));
    mainWin *third = openPicture(QStringLiteral("third.png"));
    ASSERT_TRUE(second && third);
    third->doc().setModified(true);
    for (mainWin *w : {doc, third, second}) {
        w->WindowsMinimizewindow_Action();
        flushWindows();
    }
    ASSERT_FALSE(p->isVisible());
    ASSERT_EQ(p->wRef(), second);
    documentDialog::attrPalette(false);
    documentDialog::attrPalette(true);
    EXPECT_FALSE(p->isVisible());
    doc->attrHideShow(true);
    EXPECT_FALSE(p->isVisible());

    // The changed document is closed through the window manager and its
    // question answered Don't Save.
    {
        ScopedDialogAnswer answer([](QDialog &d) { dynamic_cast<saveWin &>(d).dontSaveBtn->click(); });
        third->close();
        flushWindows();
        EXPECT_EQ(answer.shown, 1);
    }
    ASSERT_EQ(p, application->attributes);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(application->activeMainWin, nullptr);
    // Keys typed into it reach no document.
    second->doc().setModified(false);
    QTest::keyClick(p, Qt::Key_Backspace);
    EXPECT_FALSE(p->Event_KeyDown(8, {}));

    // A document back on the screen brings the palette back with it.
    second->restoreMinimized();
    flushWindows();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->wRef(), second);
    documentDialog::attrPalette(false);
    documentDialog::attrPalette(true);
    EXPECT_TRUE(p->isVisible());
}

TEST_F(Following, BringAllToFrontEndsWithThePalettesDocumentOnTopAndKeepsThePalette)
{
    // Some window managers (xfwm4) take each raise for an activation and
    // hand the focus round the documents raised before the one in front:
    // the palette stays with the document in front meanwhile, and that
    // document and then the palette are raised last.
    mainWin *second = openPicture(QStringLiteral("second.png"));
    mainWin *third = openPicture(QStringLiteral("third.png"));
    ASSERT_TRUE(second && third);
    activate(third);
    activate(second);
    ASSERT_EQ(p->wRef(), second);

    struct Order : QObject {
        QList<QObject *> raised;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::ZOrderChange && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                raised << o;
            return false;
        }
    } order;
    for (QWidget *w : std::initializer_list<QWidget *>{doc, second, third, p})
        w->installEventFilter(&order);
    second->WindowsBringAlltoFront_Action();
    for (QWidget *w : std::initializer_list<QWidget *>{doc, second, third, p})
        w->removeEventFilter(&order);
    ASSERT_GE(order.raised.size(), 2);
    EXPECT_EQ(order.raised.last(), p);
    EXPECT_EQ(order.raised[order.raised.size() - 2], second);
    EXPECT_EQ(WindowRegister::instance().frontmost(WindowRegister::Kind::Document), second);

    // The window manager hands the focus round before it comes back.
    for (QWidget *w : std::initializer_list<QWidget *>{third, doc, second}) {
        activate(w);
        EXPECT_EQ(p->wRef(), second);
        EXPECT_EQ(application->activeMainWin, second);
    }
    // Once the user works on, the palette follows activations again.
    QTest::keyClick(second, Qt::Key_Shift);
    activate(doc);
    EXPECT_EQ(p->wRef(), doc);
    EXPECT_EQ(application->activeMainWin, doc);

    // Left with another document active when the activations have stopped,
    // the palette goes over to it.
    doc->WindowsBringAlltoFront_Action();
    activate(third);
    EXPECT_EQ(p->wRef(), doc);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->wRef() == third; }, 5000));
    EXPECT_EQ(application->activeMainWin, third);
}

TEST_F(Following, APaletteOffTheScreenComesBackBesideItsDocument)
{
    // A window manager that minimizes a document takes the palette down
    // with it, even one that was just bound to another document: one whose
    // document is on view comes back by itself.
    p->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->isMinimized(); }, 2000));
    EXPECT_TRUE(p->isVisible());
    // Show Attributes brings back a palette that is open but not on view,
    // and closes only one on view.
    for (const auto &[how, takeDown] : {std::pair<const char *, std::function<void()>>{"hidden", [&] { p->hide(); }},
                                        {"minimized", [&] { p->setWindowState(Qt::WindowMinimized); }}}) {
        SCOPED_TRACE(how);
        takeDown();
        doc->WindowsShowTagswindow_Action();
        ASSERT_EQ(application->attributes, p);
        EXPECT_TRUE(p->isVisible());
        EXPECT_FALSE(p->isMinimized());
        EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));
    }
    doc->WindowsShowTagswindow_Action();
    flushWindows();
    EXPECT_EQ(application->attributes, nullptr);
}

TEST_F(Following, APaletteTheUserClosedStaysClosedWhileDocumentsAreOpen)
{
    mainWin::menus().dispatch(QStringLiteral("WindowsShowTagswindow"));
    flushWindows();
    ASSERT_EQ(application->attributes, nullptr);
    mainWin *second = openPicture(QStringLiteral("second.png"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(application->attributes, nullptr);
}

TEST_F(Following, DocumentDialogsHideThePalette)
{
    documentDialog::attrPalette(false);
    EXPECT_FALSE(p->isVisible());
    documentDialog::attrPalette(true);
    EXPECT_TRUE(p->isVisible());
    doc->attrHideShow(false);
    EXPECT_FALSE(p->isVisible());
    doc->attrHideShow(true);
    EXPECT_TRUE(p->isVisible());

    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}})}, {0});
    doc->showSetBounds();
    setBoundsWin *dialog = doc->findChild<setBoundsWin *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(p->isVisible());
    dialog->cancelBtn_Action();
    EXPECT_TRUE(p->isVisible());
}

} // namespace
