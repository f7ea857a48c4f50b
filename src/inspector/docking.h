#pragma once
// Where the attributes palette docks: to the right of its document window
// ("right"), level with its top, or below it ("bottom"), flush with its
// left edge; or wherever the user left it ("false"). The rules work on
// window bounds alone, in screen pixels with y growing downwards, so they
// are tested without windows.

#include <QRect>
#include <QString>

namespace docking {

// A window's bounds: outer (the whole window with title bar and frame) and
// content (below the title bar), and whether it is shown.
struct Frame {
    QRect outer;
    QRect content;
    bool visible = true;
};

// One measure of a window's outer bounds by name (letter case ignored):
// "top", "bottom", "left", "right", "width", "height" and "titlebar"
// (content top minus outer top). A hidden window's "bottom" and "height"
// come from its content. Any other name: 0.
int winRect(const Frame &w, const QString &which);

// The distances of docking, in pixels.
constexpr int kOffset = 6;      // docked right: below the document's outer top
constexpr int kGap = 5;         // between the document's outer edge and the palette
constexpr int kTolerance = 10;  // half-width of each snap window
constexpr int kAllowance = 10;  // how far the clamp lets the content run past the screen

// Where placing the palette beside a document puts it.
struct Placement {
    bool moves = false;   // only "right" and "bottom" (letter case ignored) move it
    QPoint content;       // the palette's new content top-left
    int width = -1;       // its new content width; -1 keeps it
};
// Docked right: outer top 6 below the document's, content left 5 right of
// the document's outer right edge. Docked below: outer top 5 below the
// document's outer bottom, content left at the document's; with
// followWidth the palette takes the document's content width. Either way,
// where there is no room beside the document it is pulled back onto the
// document, keeping its side: first so that its content top and left lie
// at most 10 pixels past the available screen area's bottom and right
// edges less the palette's outer height and width; then, where its whole
// frame would still leave that area, onto it. It never covers the
// document's title bar (content top minus outer top): it then lies just
// below that bar, or just above it where it would run off the screen
// below. Only a palette taller than the screen's room on both sides of the
// bar covers it.
Placement place(const Frame &document, const Frame &palette, const QString &side, bool followWidth,
                const QRect &available);

// What a move of the palette by the user docks it to.
struct Snap {
    QString side;               // "right", "bottom" or "false"
    bool followWidth = false;   // docked below with right edges within the tolerance
};
// Right when the palette's outer top-left lies strictly within 10 pixels
// of where docking right puts it (content left read as outer left); else
// below when its outer top lies strictly within 10 of the document's outer
// bottom + 11 and its outer left within 10 of the document's outer left;
// else free.
Snap decide(const Frame &document, const Frame &palette);

} // namespace docking
