// Editing on the canvas: what a press, a drag, a release and the hovering
// pointer do to the document. The window turns its mouse events into these
// calls (canvas pixels, modifiers as held) and paints what the change
// notices tell it.

#include "coordfields.h"
#include "keyboard.h"
#include "mapdocument.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool isShape(const QString &shape, const char16_t *name)
{
    return shape.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

QString joinInts(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out.join(u',');
}

bool anyInPercent(const MapDocument &d, const QList<int> &items)
{
    for (int i : items)
        if (i >= 0 && i < d.attributes.size() && d.attributes[i].value(u"COORDS").contains(u'%'))
            return true;
    return false;
}

// A pointer position put on the next whole percentage of the picture side.
int snapToPercent(int v, int side)
{
    if (v <= 0 || side <= 0)
        return v;
    const double unit = side / 100.0;
    return num::roundInt(std::ceil(v / unit) * unit);
}

} // namespace

// ---- Press

MapDocument::Press MapDocument::pointerDown(int x, int y, Qt::KeyboardModifiers modifiers, bool contextual,
                                            bool autoAddLink)
{
    // A marquee is under way: nothing until its release.
    if (currTool == Tool::Marquee || m_pressUnderWay)
        return Press::Ignored;

    Batch batch(*this);

    // A click while a polygon is drawn adds a vertex, or closes the polygon
    // when it falls on the previous click; the release then ends it.
    if (isMakingPoly) {
        if (attributes.isEmpty() || editX.isEmpty() || editY.isEmpty())
            return Press::Ignored;
        const int px = unz(x);
        const int py = unz(y);
        CaseDict &polygon = attributes[0];
        if (px == editX[0] && py == editY[0]) {
            QStringList f = polygon.value(u"COORDS").split(u',');
            if (f.size() >= 4)
                f.resize(f.size() - 2);
            polygon.setValue(QStringLiteral("COORDS"), f.join(u','));
            currTool = Tool::Move;
            m_pressUnderWay = true;
            announce(Change::Areas);
            return Press::Drag;
        }
        polygon.setValue(QStringLiteral("COORDS"),
                         polygon.value(u"COORDS") + u',' + QString::number(px) + u',' + QString::number(py));
        editX[0] = px;
        editY[0] = py;
        announce(Change::Areas);
        return Press::Ignored;
    }

    if (contextual)
        return areasUnder(x, y).isEmpty() ? Press::Ignored : Press::AreaMenu;

    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    doRepaint = false;
    optionWasPressed = keyboard::optionHeld(modifiers);
    // Everything from here on is one gesture until the release; a press
    // that answers Ignored ends it at once.
    m_pressUnderWay = true;
    const auto ignored = [this] {
        m_pressUnderWay = false;
        optionWasPressed = false;
        settle();
        return Press::Ignored;
    };

    if (currTool == Tool::Move) {
        const int r = findResizeShape(x, y, shift);
        if (r == 1)
            return Press::Drag;
        if (r == 2)
            return ignored();
        editObjects.clear();
        editX = {0};
        editY = {0};
        const int hit = findSelShape(x, y, false).value(0, -1);
        if (hit == -1) {
            // Empty canvas: a marquee, anchored at the press in view pixels.
            if (!shift && !selectedItems.isEmpty()) {
                selectedItems.clear();
                announce(Change::Selection);
            }
            currTool = Tool::Marquee;
            marquee = QRect();
            editX[0] = x;
            editY[0] = y;
            announce(Change::Tools);
            return Press::Drag;
        }
        const bool selected = selectedItems.contains(hit);
        if (shift && selected) {
            selectedItems.removeAll(hit);
            announce(Change::Selection);
            return ignored();
        }
        if (!shift && !selected) {
            selectedItems = {hit};
            showSelSpots = false;
            announce(Change::Selection);
        } else if (shift) {
            selectedItems.append(hit);
            announce(Change::Selection);
        }
        // The move drag starts from here, in picture pixels.
        editX[0] = unz(x);
        editY[0] = unz(y);
        dragStarted = false;
        return Press::Drag;
    }

    // A new area with a drawing tool, anchored at the press.
    showSelSpots = false;
    const int px = unz(x);
    const int py = unz(y);
    doRepaint = true;
    editObjects = {0};
    editX = {px};
    editY = {py};
    setModified(true);
    winUC.dump(true, QStringLiteral("New Area"));
    CaseDict area;
    switch (currTool) {
    case Tool::Rectangle:
        area.setValue(QStringLiteral("SHAPE"), QStringLiteral("rect"));
        area.setValue(QStringLiteral("COORDS"), joinInts({px, py, num::addSat(px, 2), num::addSat(py, 2)}));
        break;
    case Tool::Circle:
        area.setValue(QStringLiteral("SHAPE"), QStringLiteral("circle"));
        area.setValue(QStringLiteral("COORDS"), joinInts({px, py, 1}));
        break;
    default:
        area.setValue(QStringLiteral("SHAPE"), QStringLiteral("poly"));
        area.setValue(QStringLiteral("COORDS"), joinInts({px, py, px, py}));
        break;
    }
    if (autoAddLink)
        area.setValue(QStringLiteral("HREF"), QString());
    attributes.insert(0, std::move(area));
    selectedItems = {0};
    announce(Change::Areas | Change::Selection);
    if (currTool == Tool::Polygon) {
        // The polygon goes on over further clicks; most commands are
        // unavailable meanwhile.
        isMakingPoly = true;
        m_pressUnderWay = false;
        announce(Change::Tools);
        return Press::Ignored;
    }
    return Press::Drag;
}

void MapDocument::chooseFromAreaMenu(int index, bool shift)
{
    if (index < -1 || index >= attributes.size())
        return;
    if (index == -1) {
        selectedItems.clear();
    } else if (shift) {
        if (selectedItems.contains(index))
            selectedItems.removeAll(index);
        else
            selectedItems.append(index);
    } else {
        selectedItems = {index};
    }
    announce(Change::Selection);
}

// ---- Drag

void MapDocument::pointerDrag(int x, int y, Qt::KeyboardModifiers modifiers,
                              const std::function<void()> &copySelection)
{
    if (isMakingPoly || !m_pressUnderWay)
        return;
    Batch batch(*this);
    if (currTool == Tool::Marquee) {
        dragMarquee(x, y);
        return;
    }
    // Picture pixels, kept on the picture.
    x = std::clamp(unz(x), 0, std::max(imageW, 0));
    y = std::clamp(unz(y), 0, std::max(imageH, 0));
    if (!editObjects.isEmpty())
        dragReshape(x, y);
    else
        dragMove(x, y, modifiers, copySelection);
}

void MapDocument::dragReshape(int x, int y)
{
    for (int k = 0; k < editObjects.size() && k < editX.size() && k < editY.size(); ++k) {
        const int index = editObjects[k];
        if (index < 0 || index >= attributes.size())
            continue;
        CaseDict &area = attributes[index];
        const QString shape = area.value(u"SHAPE");
        QStringList v = area.value(u"COORDS").split(u',');
        auto set = [&](int pos, int n, int pixels) {
            while (v.size() <= pos)
                v << QString();
            v[pos] = setHTMLVal(v[pos], n, pixels);
        };
        const int ax = editX[k];
        const int ay = editY[k];
        if (isShape(shape, u"rect")) {
            int n[4];
            if (!optionWasPressed) {
                n[0] = ax;
                n[1] = ay;
                n[2] = x;
                n[3] = y;
                if (n[2] < n[0])
                    std::swap(n[0], n[2]);
                if (n[3] < n[1])
                    std::swap(n[1], n[3]);
            } else {
                const int dx = std::abs(num::subSat(ax, x));
                const int dy = std::abs(num::subSat(ay, y));
                n[0] = num::subSat(ax, dx);
                n[1] = num::subSat(ay, dy);
                n[2] = num::addSat(ax, dx);
                n[3] = num::addSat(ay, dy);
            }
            for (int i = 0; i < 4; ++i)
                set(i, i + 1, n[i]);
        } else if (isShape(shape, u"circle")) {
            const int r = std::min(num::roundInt(std::abs(double(x) - ax) / 2.0),
                                   num::roundInt(std::abs(double(y) - ay) / 2.0));
            if (!optionWasPressed) {
                set(0, 1, x < ax ? ax - r : ax + r);
                set(1, 2, y < ay ? ay - r : ay + r);
                set(2, 0, r);
            } else {
                set(0, 1, ax);
                set(1, 2, ay);
                set(2, 0, num::mulSat(r, 2));
            }
        } else if (isShape(shape, u"poly")) {
            // A vertex: the positions of its values in the list.
            if (ax < 0 || ay < 0 || ax >= v.size() || ay >= v.size())
                continue;
            set(ax, ax + 1, x);
            set(ay, ay + 1, y);
        } else {
            continue;
        }
        area.setValue(QStringLiteral("COORDS"), v.join(u','));
    }
    announce(Change::Areas);
}

void MapDocument::dragMove(int x, int y, Qt::KeyboardModifiers modifiers,
                           const std::function<void()> &copySelection)
{
    if (editX.isEmpty() || editY.isEmpty())
        return;
    if (x == editX[0] && y == editY[0])
        return;
    if (anyInPercent(*this, selectedItems)) {
        x = snapToPercent(x, imageW);
        y = snapToPercent(y, imageH);
    }
    if (!dragStarted) {
        // Alt (or Super) and Shift count as they are at the first step.
        if (keyboard::optionHeld(modifiers) && copySelection)
            copySelection(); // the copies move from here on
        else
            winUC.dump(true, QStringLiteral("Move"));
        shiftMove = 0;
        if (modifiers.testFlag(Qt::ShiftModifier))
            shiftMove = std::abs(qint64(y) - editY[0]) < std::abs(qint64(x) - editX[0]) ? 2 : 1;
        doRepaint = true;
        setModified(true);
        dragStarted = true;
    }
    showSelSpots = false;
    const int dx = num::subSat(x, editX[0]);
    const int dy = num::subSat(y, editY[0]);
    switch (shiftMove) {
    case 1: moveObjects(0, dy, selectedItems); break;
    case 2: moveObjects(dx, 0, selectedItems); break;
    default: moveObjects(dx, dy, selectedItems); break;
    }
    editX[0] = x;
    editY[0] = y;
    announce(Change::Live);
}

void MapDocument::dragMarquee(int x, int y)
{
    if (editX.isEmpty() || editY.isEmpty())
        return;
    const int ox = editX[0];
    const int oy = editY[0];
    if (x == ox && y == oy)
        return;
    marquee = QRect(std::min(x, ox), std::min(y, oy), std::abs(x - ox), std::abs(y - oy));
    const qint64 right = qint64(marquee.x()) + marquee.width();
    const qint64 bottom = qint64(marquee.y()) + marquee.height();
    // Only areas wholly inside, their box touching no edge, are taken.
    QList<int> inside;
    for (int i = 0; i < attributes.size(); ++i) {
        if (getRectPoint(i, Measure::Left, true) > marquee.x() && getRectPoint(i, Measure::Top, true) > marquee.y()
            && getRectPoint(i, Measure::Right, true) < right && getRectPoint(i, Measure::Bottom, true) < bottom)
            inside.append(i);
    }
    // Sizes first: Qt compares two empty lists, one never allocated, by
    // handing memcmp a null pointer.
    if (inside.size() != selectedItems.size() || (!inside.isEmpty() && inside != selectedItems)) {
        selectedItems = std::move(inside);
        announce(Change::Selection);
    }
    announce(Change::Live);
}

// ---- Release, hover

void MapDocument::pointerUp()
{
    if (!m_pressUnderWay)
        return;
    Batch batch(*this);
    if (isMakingPoly) {
        currTool = Tool::Polygon;
        isMakingPoly = false;
    }
    finishGesture();
}

void MapDocument::finishGesture()
{
    Batch batch(*this);
    m_pressUnderWay = false;
    editObjects.clear();
    editX.clear();
    editY.clear();
    optionWasPressed = false;
    showSelSpots = true;
    marquee = QRect();
    // The Move tool again, unless a drawing tool is locked.
    if (currTool == Tool::Marquee || !toolLocked)
        currTool = Tool::Move;
    announce(Change::Tools | Change::Live);
    settle();
}

void MapDocument::pointerHover(int x, int y)
{
    // Only the rubber-band point of a polygon being drawn follows the pointer.
    if (!isMakingPoly || currTool != Tool::Polygon || attributes.isEmpty())
        return;
    CaseDict &polygon = attributes[0];
    QStringList fields = coordfields::split(polygon.value(u"COORDS"));
    if (fields.size() < 2)
        return;
    fields[fields.size() - 2] = QString::number(unz(x));
    fields[fields.size() - 1] = QString::number(unz(y));
    polygon.setValue(QStringLiteral("COORDS"), fields.join(u','));
    announce(Change::Areas);
}
