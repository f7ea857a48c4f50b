// Editing on the canvas (presses, drags and releases), the document's keys,
// the Edit and Object commands and the document's enable-menu-items pass.
// The model does the work; this file turns window events into its calls and
// brings the canvas, the tool bar and the menus up to date.

#include "mainwin.h"

#include "app/app.h"
#include "app/hmenu.h"
#include "app/menubar.h"
#include "app/resources.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "document/model/keyboard.h"
#include "document/model/menustate.h"
#include "document/setboundswin.h"
#include "mapcode/editcode.h"
#include "platform/menumodel.h"
#include "platform/numbers.h"
#include "platform/seams.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using localizationModule::lookup;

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

void mainWin::installEditing()
{
    imageLayer->mouseDownHook = [this](int x, int y, Qt::MouseButton button) {
        return imageLayer_MouseDown(x, y, button == Qt::RightButton);
    };
    imageLayer->mouseDragHook = [this](int x, int y) { imageLayer_MouseDrag(x, y); };
    imageLayer->mouseUpHook = [this](int x, int y) { imageLayer_MouseUp(x, y); };
    // Keys typed in the window reach xKeyDown unless a control took the focus
    // on purpose; without this, activating the window would hand the focus
    // to the first scroll bar, which would eat the arrow keys.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);

    MenuModel &bar = menus();
    auto add = [&](const char *name, std::function<bool()> handler) {
        bar.addHandler(this, QString::fromLatin1(name), std::move(handler));
    };
    add("EditUndo", [this] { return EditUndo_Action(); });
    add("EditCut", [this] { return EditCut_Action(); });
    add("EditCopy", [this] { return EditCopy_Action(); });
    add("EditPaste", [this] { return EditPaste_Action(); });
    add("EditSelectAll", [this] { return EditSelectAll_Action(); });
    add("EditDelete", [this] { return EditDelete_Action(); });
    add("EditDuplicate", [this] { return EditDuplicate_Action(); });
    add("ObjectSetBounds", [this] { return ObjectSetBounds_Action(); });
    add("ObjectShowObjectOrder", [this] { return ObjectShowObjectOrder_Action(); });
    bar.addHandler(this, QStringLiteral("AlignMenu"), MenuModel::Handler([this](int i) { return AlignMenu_Action(i); }));
    bar.addHandler(this, QStringLiteral("OrderMove"), MenuModel::Handler([this](int i) { return OrderMove_Action(i); }));
}

// ---- Mouse-down

bool mainWin::imageLayer_MouseDown(int x, int y, bool contextualClick)
{
    // A marquee is under way: nothing until its release.
    if (m.currTool == Tool::Marquee)
        return false;

    // A click while a polygon is drawn adds a vertex, or closes the polygon
    // when it falls on the previous click.
    if (m.isMakingPoly) {
        if (m.attributes.isEmpty() || m.editX.isEmpty() || m.editY.isEmpty())
            return false;
        const int px = m.unz(x);
        const int py = m.unz(y);
        CaseDict &polygon = m.attributes[0];
        if (px == m.editX[0] && py == m.editY[0]) {
            QStringList f = polygon.value(u"COORDS").split(u',');
            if (f.size() >= 4)
                f.resize(f.size() - 2);
            polygon.setValue(QStringLiteral("COORDS"), f.join(u','));
            m.currTool = Tool::Move;
            return true;
        }
        polygon.setValue(QStringLiteral("COORDS"),
                         polygon.value(u"COORDS") + u',' + QString::number(px) + u',' + QString::number(py));
        m.editX[0] = px;
        m.editY[0] = py;
        return false;
    }

    if (contextualClick) {
        showAreaMenu(x, y);
        return false;
    }

    const Qt::KeyboardModifiers mods = seams::system().modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    m.doRepaint = false;
    m.optionWasPressed = mods.testFlag(Qt::AltModifier);

    if (m.currTool == Tool::Move) {
        const int r = m.findResizeShape(x, y, shift);
        if (r > 0)
            return r == 1;
        m.editObjects.clear();
        m.editX = {0};
        m.editY = {0};
        const int hit = m.findSelShape(x, y, false).value(0, -1);
        if (hit == -1) {
            // Empty canvas: a marquee, anchored at the press in view pixels.
            if (!shift)
                m.selectedItems.clear();
            m.currTool = Tool::Marquee;
            m.editX[0] = x;
            m.editY[0] = y;
            return true;
        }
        const bool selected = m.selectedItems.contains(hit);
        if (shift && selected) {
            m.selectedItems.removeAll(hit);
            imageLayer->update();
            if (m.setInfoHook)
                m.setInfoHook();
            return false;
        }
        if (!shift && !selected) {
            m.selectedItems = {hit};
            m.showSelSpots = false;
        } else if (shift) {
            m.selectedItems.append(hit);
        }
        // The move drag starts from here, in picture pixels.
        m.editX[0] = m.unz(x);
        m.editY[0] = m.unz(y);
        m.dragStarted = false;
        return true;
    }

    // A new area with a drawing tool, anchored at the press.
    m.showSelSpots = false;
    const int px = m.unz(x);
    const int py = m.unz(y);
    m.doRepaint = true;
    m.editObjects = {0};
    m.editX = {px};
    m.editY = {py};
    m.setModified(true);
    m.winUC.dump(true, QStringLiteral("New Area"));
    CaseDict area;
    switch (m.currTool) {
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
    if (settings().autoAddLink)
        area.setValue(QStringLiteral("HREF"), QString());
    m.attributes.insert(0, std::move(area));
    m.selectedItems = {0};
    if (m.currTool == Tool::Polygon) {
        m.isMakingPoly = true;
        // Most commands are unavailable while the polygon is drawn.
        menus().enableMenuItems();
    }
    imageLayer->update();
    return !m.isMakingPoly;
}

void mainWin::showAreaMenu(int x, int y)
{
    const QList<int> hits = m.findSelShape(x, y, true);
    if (hits.isEmpty())
        return;
    const HMenu fallback;
    const HMenu &factory = app().HMenu ? *app().HMenu : fallback;
    MenuItem menu;
    for (int i : hits) {
        const QString shape = m.attributes[i].value(u"SHAPE");
        QString name = shape;
        if (isShape(shape, u"rect"))
            name = QStringLiteral("Rectangle");
        else if (isShape(shape, u"circle"))
            name = QStringLiteral("Circle");
        else if (isShape(shape, u"poly"))
            name = QStringLiteral("Polygon");
        menu.append(factory.getHMenu(QString::number(i + 1) + u' ' + lookup(name), i,
                                     App::isInArray(&m.selectedItems, i)));
    }
    menu.append(factory.getSeparator());
    menu.append(factory.getHMenu(lookup(QStringLiteral("Deselect all")), -1, false));

    MenuItem *chosen = menu.popUp(imageLayer->mapToGlobal(QPoint(x, y)));
    if (!chosen)
        return;
    bool ok = false;
    const int tag = chosen->tag().toInt(&ok);
    if (!ok || tag < -1 || tag >= m.attributes.size())
        return;
    if (tag == -1) {
        m.selectedItems.clear();
    } else {
        // Shift as it is now, after the menu closed.
        if (seams::system().modifiers().testFlag(Qt::ShiftModifier)) {
            if (m.selectedItems.contains(tag))
                m.selectedItems.removeAll(tag);
            else
                m.selectedItems.append(tag);
        } else {
            m.selectedItems = {tag};
        }
    }
    imageLayer->update();
    update();
    if (m.setInfoHook)
        m.setInfoHook();
}

// ---- Dragging

void mainWin::imageLayer_MouseDrag(int X, int Y)
{
    if (m.isMakingPoly)
        return;
    autoScroll(X, Y);
    int x = X;
    int y = Y;
    if (m.currTool != Tool::Marquee) {
        x = std::clamp(m.unz(X), 0, std::max(m.imageW, 0));
        y = std::clamp(m.unz(Y), 0, std::max(m.imageH, 0));
    }
    if (m.currTool == Tool::Marquee)
        dragMarquee(x, y);
    else if (!m.editObjects.isEmpty())
        dragReshape(x, y);
    else
        dragMove(x, y);
}

void mainWin::dragReshape(int x, int y)
{
    for (int k = 0; k < m.editObjects.size() && k < m.editX.size() && k < m.editY.size(); ++k) {
        const int index = m.editObjects[k];
        if (index < 0 || index >= m.attributes.size())
            continue;
        CaseDict &area = m.attributes[index];
        const QString shape = area.value(u"SHAPE");
        QStringList v = area.value(u"COORDS").split(u',');
        auto set = [&](int pos, int n, int pixels) {
            while (v.size() <= pos)
                v << QString();
            v[pos] = m.setHTMLVal(v[pos], n, pixels);
        };
        const int ax = m.editX[k];
        const int ay = m.editY[k];
        if (isShape(shape, u"rect")) {
            int n[4];
            if (!m.optionWasPressed) {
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
            if (!m.optionWasPressed) {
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
    imageLayer->update();
}

void mainWin::dragMove(int x, int y)
{
    if (m.editX.isEmpty() || m.editY.isEmpty())
        return;
    if (x == m.editX[0] && y == m.editY[0])
        return;
    if (anyInPercent(m, m.selectedItems)) {
        x = snapToPercent(x, m.imageW);
        y = snapToPercent(y, m.imageH);
    }
    if (!m.dragStarted) {
        // Option and Shift count as they are at the first step.
        const Qt::KeyboardModifiers mods = seams::system().modifiers();
        if (mods.testFlag(Qt::AltModifier))
            mapcode::duplicateSelection(m, settings(), false); // the copies move from here on
        else
            m.winUC.dump(true, QStringLiteral("Move"));
        m.shiftMove = 0;
        if (mods.testFlag(Qt::ShiftModifier))
            m.shiftMove = std::abs(qint64(y) - m.editY[0]) < std::abs(qint64(x) - m.editX[0]) ? 2 : 1;
        m.doRepaint = true;
        m.setModified(true);
        m.dragStarted = true;
    }
    m.showSelSpots = false;
    const int dx = num::subSat(x, m.editX[0]);
    const int dy = num::subSat(y, m.editY[0]);
    switch (m.shiftMove) {
    case 1: m.moveObjects(0, dy, m.selectedItems); break;
    case 2: m.moveObjects(dx, 0, m.selectedItems); break;
    default: m.moveObjects(dx, dy, m.selectedItems); break;
    }
    m.editX[0] = x;
    m.editY[0] = y;
    imageLayer->update();
}

void mainWin::dragMarquee(int x, int y)
{
    if (m.editX.isEmpty() || m.editY.isEmpty())
        return;
    const int ox = m.editX[0];
    const int oy = m.editY[0];
    if (x == ox && y == oy)
        return;
    m.marquee = QRect(std::min(x, ox), std::min(y, oy), std::abs(x - ox), std::abs(y - oy));
    const qint64 right = qint64(m.marquee.x()) + m.marquee.width();
    const qint64 bottom = qint64(m.marquee.y()) + m.marquee.height();
    // Only areas wholly inside, their box touching no edge, are taken.
    m.selectedItems.clear();
    for (int i = 0; i < m.attributes.size(); ++i) {
        if (m.getRectPoint(i, Measure::Left, true) > m.marquee.x() && m.getRectPoint(i, Measure::Top, true) > m.marquee.y()
            && m.getRectPoint(i, Measure::Right, true) < right && m.getRectPoint(i, Measure::Bottom, true) < bottom)
            m.selectedItems.append(i);
    }
    imageLayer->update();
}

// ---- Mouse-up and the end of a polygon

void mainWin::imageLayer_MouseUp(int, int)
{
    if (m.isMakingPoly) {
        m.currTool = Tool::Polygon;
        m.isMakingPoly = false;
        menus().enableMenuItems();
    }
    m.editObjects.clear();
    m.editX.clear();
    m.editY.clear();
    m.optionWasPressed = false;
    m.showSelSpots = true;
    finishGesture();
}

void mainWin::endPolyByKey()
{
    m.endPolyByKey();
    menus().enableMenuItems();
    finishGesture();
}

void mainWin::finishGesture()
{
    if (!m.toolLocked)
        setTool(0);
    if (m.setInfoHook)
        m.setInfoHook();
    imageLayer->update();
    if (m.doRepaint)
        paintShapes(true);
}

// ---- Keys

void mainWin::keyPressEvent(QKeyEvent *event)
{
    // A modifier pressed on its own is no key of the document's: no beep.
    if (keyboard::isModifierKey(event->key())) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (xKeyDown(keyboard::keyCode(event->key(), event->text()), event->modifiers()))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

bool mainWin::focusNextPrevChild(bool)
{
    // Without this, Tab would hand the focus to a scroll bar, which would
    // then eat the arrow keys; xKeyDown gives Tab its meaning.
    return false;
}

bool mainWin::xKeyDown(int code, Qt::KeyboardModifiers modifiers)
{
    using keyboard::Outcome;
    const Outcome o = keyboard::xKeyDown(m, code, modifiers, moveTimer->isActive(), app().attributes != nullptr);
    switch (o) {
    case Outcome::NotHandled:
    case Outcome::Refused:
        return false;
    case Outcome::ToolChosen:
        showTool();
        return true;
    case Outcome::Nudged:
        // The backdrop is rebuilt once, when the run ends.
        moveTimer->start();
        imageLayer->update();
        update();
        return true;
    case Outcome::PolygonEnded:
        menus().enableMenuItems();
        finishGesture();
        return true;
    case Outcome::Deleted:
        return true;
    case Outcome::FocusPalette:
        // The palette takes the focus once the inspector exists.
        return true;
    }
    return false;
}

void mainWin::showTool()
{
    for (int i = 0; i < 4; ++i)
        tool[i]->setIcon(QIcon(QPixmap::fromImage(
            getToolIcon(i, toolAt(i) == m.currTool, m.toolLocked && toolAt(i) == m.currTool))));
    if (m.currTool == Tool::Move)
        setCursors(QCursor(Qt::ArrowCursor));
}

// ---- Enable pass

void mainWin::applyDocumentMenuState()
{
    menustate::Context context;
    context.clipboardText = seams::clipboard().text();
    context.paletteOpen = app().attributes != nullptr;
    // No palette field can hold the focus before the palette exists.
    context.paletteFieldFocused = false;
    MenuModel &bar = menus();
    for (const menustate::Setting &s : menustate::documentMenuState(m, context)) {
        // Show Attributes keeps its own check mark until the palette exists.
        if (s.name == u"WindowsShowTagswindow" && !context.paletteOpen)
            continue;
        MenuItem *item = bar.item(s.name, s.index);
        if (!item)
            continue;
        if (s.caption)
            item->setText(*s.caption);
        if (s.enabled)
            item->setEnabled(*s.enabled);
        if (s.checked)
            item->setChecked(*s.checked);
    }
    // Preview comes with saving; until then there is nothing to run.
    if (MenuItem *preview = bar.item(QStringLiteral("EditPreview")))
        preview->setEnabled(false);
}

// ---- Edit commands

bool mainWin::EditUndo_Action()
{
    m.winUC.undo();
    return false;
}

bool mainWin::EditCut_Action()
{
    mapcode::cutSelection(m, settings());
    return false;
}

bool mainWin::EditCopy_Action()
{
    mapcode::copySelection(m, settings());
    return false;
}

bool mainWin::EditPaste_Action()
{
    return mapcode::pasteAreas(m, settings());
}

bool mainWin::EditSelectAll_Action()
{
    m.selectAll();
    return false;
}

bool mainWin::EditDelete_Action()
{
    m.deleteSelectedObjects();
    return false;
}

bool mainWin::EditDuplicate_Action()
{
    mapcode::duplicateSelection(m, settings(), true);
    return false;
}

bool mainWin::ObjectSetBounds_Action()
{
    showSetBounds();
    return false;
}

void mainWin::showSetBounds()
{
    if (m.selectedItems.isEmpty())
        return;
    const MapDocument::BoundsSummary b = m.boundsSummary();
    auto *dialog = new setBoundsWin(this);
    dialog->wRef = this;
    dialog->init(b.minW, b.minH, b.maxW, b.maxH, b.multiple);
    dialog->show();
}

// ---- Object commands

bool mainWin::AlignMenu_Action(int index)
{
    m.alignObjects(index);
    return false;
}

bool mainWin::OrderMove_Action(int index)
{
    m.orderMove(index);
    return false;
}

bool mainWin::ObjectShowObjectOrder_Action()
{
    m.showObjectOrder = !m.showObjectOrder;
    if (MenuItem *item = ObjectShowObjectOrder())
        item->setChecked(m.showObjectOrder);
    paintShapes(true);
    return false;
}
