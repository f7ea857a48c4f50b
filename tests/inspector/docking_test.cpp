// Where the palette docks, and how it follows the documents: the docking
// rules on given window and screen bounds, then the real windows as
// documents open, come forward, move and close, the Show Attributes
// command, and the dialogs that hide the palette.

#include "palette_fixture.h"

#include <QWindow>

#include "document/setboundswin.h"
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

TEST(Docking, TheWorkedExample)
{
    const Frame palette = paletteAt(300, 300);
    docking::Placement right = docking::place(kDocument, palette, QStringLiteral("right"), false, kScreen);
    EXPECT_TRUE(right.moves);
    EXPECT_EQ(right.content, QPoint(845, 122));
    EXPECT_EQ(right.width, -1);
    // Below: 640 + 16 + 5 = 661 is pulled up until the frame's bottom is
    // the free area's, 22 + 1002 - 516 + 16 = 524.
    docking::Placement below = docking::place(kDocument, palette, QStringLiteral("bottom"), false, kScreen);
    EXPECT_EQ(below.content, QPoint(40, 524));

    struct Drop { int top, left; const char *side; bool followWidth; };
    for (const Drop c : {Drop{112, 850, "right", false}, Drop{650, 45, "bottom", false}, Drop{661, 45, "false", false},
                         Drop{96, 850, "false", false}, Drop{116, 850, "false", false}, Drop{97, 836, "right", false},
                         Drop{650, 30, "false", false}}) {
        SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.left));
        const docking::Snap s = docking::decide(kDocument, paletteAt(c.top, c.left));
        EXPECT_EQ(s.side, QString::fromLatin1(c.side));
        if (s.side == u"bottom") {
            EXPECT_EQ(s.followWidth, c.followWidth);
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
    EXPECT_EQ(docking::place(kDocument, palette, QStringLiteral("BOTTOM"), false, kScreen).content, QPoint(40, 524));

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
             Case{"a huge picture, below", framed(0, 0, 1265, 1131), "bottom", {0, 1119}},
             // A map low on the screen: pulled up onto it stops below its
             // title bar where it fits there, else goes above the map.
             Case{"below a map near the bottom", framed(100, 700, 600, 480), "bottom", {100, 1119}},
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
};

TEST_F(Following, TheNewPaletteDocksBesideTheFirstDocumentAndShows)
{
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->wRef(), doc);
    EXPECT_EQ(p->snapped, QStringLiteral("right"));
    EXPECT_EQ(p->geometry().topLeft(), rightOf(doc));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Default Attributes"));

    // Moving its document takes it along.
    moveWindow(doc, doc->pos() + QPoint(30, 20));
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
