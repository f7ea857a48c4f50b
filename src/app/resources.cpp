/*
 * Loads the program's pictures and cursors from the Qt resources and combines pictures with their
 * masks. Each accessor loads on its first call and then returns the same object by reference. The
 * pictures come out as ARGB32, which the pixel loops rely on when they read scan lines as QRgb.
 * toolIcon cuts a tool from the shared strips and draws its selected and locked states.
 */
#include "resources.h"

#include <QPainter>
#include <QPixmap>

namespace {
QImage load(const char *name)
{
    QImage img(QStringLiteral(":/") + QString::fromLatin1(name));
    if (img.isNull()) {
        // Never hand out a null picture: callers draw whatever they get.
        img = QImage(1, 1, QImage::Format_ARGB32);
        img.fill(Qt::white);
    }
    return img.convertToFormat(QImage::Format_ARGB32);
}
} // namespace

#define ZENTAR_PICTURE(fn, file)             \
    const QImage &fn()                       \
    {                                        \
        static const QImage img = load(file); \
        return img;                          \
    }

ZENTAR_PICTURE(toolsm, "toolsm.png")
ZENTAR_PICTURE(tools, "tools.png")
ZENTAR_PICTURE(bg, "bg.png")
ZENTAR_PICTURE(pm, "pm.png")
ZENTAR_PICTURE(ztr, "ztr.png")
ZENTAR_PICTURE(ztrm, "ztrm.png")
ZENTAR_PICTURE(ruler, "ruler.png")
ZENTAR_PICTURE(rulerm, "rulerm.png")
ZENTAR_PICTURE(p32, "p32.png")
ZENTAR_PICTURE(p40, "p40.png")
ZENTAR_PICTURE(pIE, "pIE.png")
ZENTAR_PICTURE(zIconMask, "zIconMask.png")
ZENTAR_PICTURE(zIcon, "zIcon.png")

const QImage &lock()
{
    // Pure white of any opacity turns transparent, while 0xFFFFFE stays. A lock picture that
    // failed to load is one white pixel and so draws nothing.
    static const QImage img = [] {
        QImage i = load("lock.png");
        for (int y = 0; y < i.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(i.scanLine(y));
            for (int x = 0; x < i.width(); ++x)
                if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                    line[x] = qRgba(255, 255, 255, 0);
        }
        return i;
    }();
    return img;
}

const QCursor &crossCursor()
{
    // QPixmap needs a QGuiApplication, so the first call has to come after that is created. The
    // hot spot is pixel (15, 15) of the picture.
    static const QCursor c(QPixmap::fromImage(load("crossCursor.png")), 15, 15);
    return c;
}

const QCursor &whiteArrowCursor()
{
    static const QCursor c(QPixmap::fromImage(load("whiteArrowCursor.png")), 1, 1);
    return c;
}

QImage withMask(const QImage &picture, const QImage &mask)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage m = (mask.size() == out.size() ? mask : mask.scaled(out.size()))
                         .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *mline = reinterpret_cast<const QRgb *>(m.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Dark mask pixels keep the picture and light ones clear it: gray 0 leaves the alpha
            // as it is, gray 255 gives 0, and gray 128 over alpha 128 gives 127 * 128 / 255 = 63.
            // The mask's own alpha plays no part.
            const int a = (255 - qGray(mline[x])) * qAlpha(line[x]) / 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
        }
    }
    return out;
}

namespace canvasdraw {

QImage toolIcon(int index, bool selected, bool locked)
{
    // Tool 3 has the columns 96 to 127 in both strips.
    const QRect cell(32 * index, 0, 32, 32);
    QImage icon = withMask(tools().copy(cell), toolsm().copy(cell));
    if (!selected)
        return icon;

    // A translucent dark rounded square with a darker edge and a hole in the
    // shape of the tool.
    QImage backdrop(32, 32, QImage::Format_ARGB32);
    backdrop.fill(Qt::transparent);
    {
        // The inner block ends this painter before the loop below writes to the same pixels.
        QPainter p(&backdrop);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255 - 0xC8));
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 255 - 0x86), 1));
        // The half-pixel inset sets the 1-pixel pen on whole pixels, its outer side level with the
        // fill at 2 and 30.
        p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 5, 5);
    }
    // Masked with itself, the mask is opaque just where it is dark, and the loop clears the
    // backdrop there.
    const QImage toolMask = withMask(toolsm().copy(cell), toolsm().copy(cell));
    for (int y = 0; y < 32; ++y) {
        auto *line = reinterpret_cast<QRgb *>(backdrop.scanLine(y));
        const auto *m = reinterpret_cast<const QRgb *>(toolMask.constScanLine(y));
        for (int x = 0; x < 32; ++x) {
            const int a = qAlpha(line[x]) * (255 - qAlpha(m[x])) / 255;
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&icon);
    p.drawImage(0, 0, backdrop);
    // Reached for a selected tool only; an unselected one has returned above without its lock.
    if (locked)
        p.drawImage(20, 16, lock());
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

} // namespace canvasdraw
