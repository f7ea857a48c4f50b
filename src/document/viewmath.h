#pragma once
// Window-free arithmetic of the document window: zoom steps, the scroll
// bars' ranges, the window size that fits a zoomed picture, the positions
// of the controls, and the window title.

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace viewmath {

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 999;
// Room the window reserves for each scroll bar.
constexpr int kBarRoom = 15;
constexpr int kMinWindowW = 300;
constexpr int kMinWindowH = 100;

// The next multiple of 10 above v, 999 from 990 on.
int zoomInValue(int v);
// The next multiple of 10 below v; nothing when that is below 10.
std::optional<int> zoomOutValue(int v);
// The zoom of a field text ("250%"): its leading number as a whole number.
int zoomOfText(const QString &text);
QString zoomText(int zoom);

struct ScrollSetup {
    int hMax = 0;
    int vMax = 0;
    int lineStep = 1;
    int pageStep = 10;
};
// Maxima and steps of the scroll bars for a canvas in a window content of
// the given size at the zoom. A maximum never goes below 0.
ScrollSetup scrollSetup(QSize canvas, QSize content, int zoom);

struct WindowFit {
    QSize size;     // the content size
    QSize maximum;  // the content's maximum size
};
// Where a new document window's frame goes: the top-left corner of the
// screen's free area for the first document, kCascade pixels right of and
// below the frame of the document in front (previousFrame, its top-left
// corner) for the others. A cascade that would put a frame of the smallest
// size partly off the free area starts again at its corner.
constexpr int kCascade = 20;
QPoint newWindowPlace(const std::optional<QPoint> &previousFrame, QSize smallestFrame, const QRect &available);

// The content size and maximum that fit a canvas: no larger than the canvas
// plus the scroll bars' strips, no larger than the room right of and below
// the window's top-left corner on the screen, never below 300 by 100.
WindowFit fitWindow(QSize canvas, QPoint windowTopLeft, const QRect &screenAvailable);

// The new scroll values for a drag pointer at (x, y) in view pixels; the
// values stay within 0 and the maxima.
QPoint autoScroll(QPoint pointer, QPoint scroll, QPoint scrollMax, QSize content);

struct Layout {
    QRect hScroll;
    QRect vScroll;
    QRect zoomVal;
};
// Where the scroll bars and the zoom field sit in a content of that size.
Layout layoutFor(QSize content);

// "name (page.html)", a long name or file name shortened
// (showntext::shortened); an unnamed map is "[untitled<newNum>]".
QString windowTitle(const QString &mapName, const QString &newNum, const QString &codeSrc,
                    const QString &untitledText);
// A picture file's name without its last extension ("" when it has no ".").
QString mapNameFromFile(const QString &fileName);

} // namespace viewmath
