#pragma once
// The program's pictures and cursors, loaded on first use and kept.
// Masks follow one rule everywhere: black is opaque, white transparent,
// and a grey level g lets (255 - g)/255 of the pixel show.

#include <QCursor>
#include <QImage>

const QImage &toolsm();     // mask of the tool icon strip (32 x 32 cells)
const QImage &tools();      // tool icon strip: Move, Rectangle, Circle, Polygon
const QImage &bg();         // background tile around the document's picture
const QImage &pm();         // the palette's plus and minus buttons (six 14 x 14 cells)
const QImage &lock();       // badge of a locked tool; white is transparent
const QImage &ztr();        // the logo
const QImage &ztrm();       // mask of the logo
const QImage &ruler();
const QImage &rulerm();
const QImage &p32();        // badges of the add-attribute menu
const QImage &p40();
const QImage &pIE();
const QImage &zIconMask();  // 128 x 128
const QImage &zIcon();      // 128 x 128
const QCursor &crossCursor();
const QCursor &whiteArrowCursor();

// A copy of picture with its alpha taken from mask (mask scaled to fit).
QImage withMask(const QImage &picture, const QImage &mask);

namespace canvasdraw {
// The 32 x 32 picture of a tool: plain, current, or current and locked.
QImage toolIcon(int index, bool selected, bool locked);
} // namespace canvasdraw
