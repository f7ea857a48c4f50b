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
#include "model/keyboard.h"
#include "model/menustate.h"
#include "document/setboundswin.h"
#include "inspector/attrwin.h"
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

// ---- Mouse

bool mainWin::imageLayer_MouseDown(int x, int y, bool contextualClick)
{
    const MapDocument::Press press =
        m.pointerDown(x, y, seams::system().modifiers(), contextualClick, settings().autoAddLink);
    if (press == MapDocument::Press::AreaMenu)
        showAreaMenu(x, y);
    return press == MapDocument::Press::Drag;
}

void mainWin::showAreaMenu(int x, int y)
{
    const QList<int> hits = m.areasUnder(x, y);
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
    if (!ok)
        return;
    // Shift as it is now, after the menu closed.
    m.chooseFromAreaMenu(tag, seams::system().modifiers().testFlag(Qt::ShiftModifier));
}

void mainWin::imageLayer_MouseDrag(int x, int y)
{
    if (!m.isMakingPoly)
        autoScroll(x, y);
    m.pointerDrag(x, y, seams::system().modifiers(),
                  [this] { mapcode::duplicateSelection(m, settings(), false); });
}

void mainWin::imageLayer_MouseUp(int, int)
{
    m.pointerUp();
}

void mainWin::endPolyByKey()
{
    m.endPolyByKey();
}

void mainWin::documentChanged(MapDocument::Changes what)
{
    using C = MapDocument::Change;
    if (what & (C::Areas | C::Display))
        paintShapes(true);
    else if (what & (C::Live | C::Selection | C::Tools))
        paintShapes(false);
    if (what & C::Modified)
        setWindowModified(m.winModified);
    if (what & (C::MapName | C::Title))
        setWinTitle();
    if (what & C::Tools) {
        showTool();
        // Most commands are unavailable while a polygon is drawn.
        menus().enableMenuItems();
    }
}

// ---- Keys

void mainWin::keyPressEvent(QKeyEvent *event)
{
    // A modifier pressed on its own is no key of the document's: no beep.
    if (keyboard::isModifierKey(event->key())) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (xKeyDown(keyCodeOf(event), event->modifiers()))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

int mainWin::keyCodeOf(const QKeyEvent *event)
{
    // The forward-delete key of Linux keyboards does what the delete key of
    // the Mac's, which sends Backspace, does.
    if (event->key() == Qt::Key_Delete)
        return keyboard::Backspace;
    return keyboard::keyCode(event->key(), event->text());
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
    const Outcome o = keyboard::xKeyDown(m, code, modifiers, app().attributes != nullptr);
    switch (o) {
    case Outcome::NotHandled:
    case Outcome::Refused:
        return false;
    case Outcome::ToolChosen:
    case Outcome::PolygonEnded:
    case Outcome::Deleted:
        return true;
    case Outcome::Nudged:
        // The run, and its undo step, ends 500 ms after the last nudge.
        moveTimer->start();
        return true;
    case Outcome::FocusPalette:
        if (attrWin *p = app().attributes)
            p->setInfo(true);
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
    context.paletteFieldFocused = context.paletteOpen && app().attributes->hasTxtFocus >= 0;
    MenuModel &bar = menus();
    for (const menustate::Setting &s : menustate::documentMenuState(m, context)) {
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
    // Ctrl+Shift+Z, the redo key of Linux programs, chooses Undo while it
    // offers Redo.
    if (MenuItem *undo = bar.item(QStringLiteral("EditUndo"))) {
        const bool redo = m.winUC.enabled && m.winUC.undoOrRedo.compare(u"Redo", Qt::CaseInsensitive) == 0;
        undo->setAlternateKey(redo ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) : QKeySequence());
    }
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
    // While a palette field has the focus, Select All is that field's.
    if (attrWin *p = app().attributes; p && p->hasTxtFocus >= 0 && p->hasTxtFocus < attrWin::kRows) {
        QLineEdit *field = p->txt[size_t(p->hasTxtFocus)];
        field->setSelection(0, int(field->text().size()));
        return false;
    }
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
    m.setShowObjectOrder(!m.showObjectOrder);
    if (MenuItem *item = ObjectShowObjectOrder())
        item->setChecked(m.showObjectOrder);
    return false;
}
