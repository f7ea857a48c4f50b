// The keys of Linux programs beside the menus' own shortcuts, typed into a
// document window and into its palette: Delete, Ctrl+Shift+Z and F10.

#include "palette_fixture.h"

#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace {

class LinuxKeys : public PaletteTest {
protected:
    void TearDown() override
    {
        while (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
        PaletteTest::TearDown();
    }

    // Where typed keys go in each case: the focused control of the window
    // in front.
    enum class Where { Window, Palette, PaletteField };
    QWidget *target(Where where)
    {
        QWidget *window = where == Where::Window ? static_cast<QWidget *>(doc) : static_cast<QWidget *>(p);
        // After a menu closed, once its last events have gone.
        QApplication::processEvents();
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), window);
        if (where == Where::PaletteField) {
            const int row = rowOf(QStringLiteral("HREF"));
            focusField(row);
            p->txt[size_t(row)]->setCursorPosition(0);
            return p->txt[size_t(row)];
        }
        if (QWidget *f = window->focusWidget(); f && where == Where::Palette)
            f->clearFocus();
        return window->focusWidget() ? window->focusWidget() : window;
    }
    static const char *name(Where where)
    {
        switch (where) {
        case Where::Window: return "the window";
        case Where::Palette: return "the palette";
        case Where::PaletteField: return "a palette field";
        }
        return "";
    }
    void threeLinkedAreas(const QList<int> &selected)
    {
        QList<CaseDict> areas;
        for (const char *c : {"0,0,9,9", "20,0,29,9", "40,0,49,9"})
            areas << record({{"SHAPE", "rect"}, {"COORDS", c}, {"HREF", "a.html"}});
        setAreas(areas, selected);
        d().winUC.dump(false, QString());
    }
};

TEST_F(LinuxKeys, DeleteRemovesTheSelectedAreasAndKeepsItsTextMeaningInAField)
{
    for (Where where : {Where::Window, Where::Palette}) {
        SCOPED_TRACE(name(where));
        threeLinkedAreas({0, 2});
        QTest::keyClick(target(where), Qt::Key_Delete);
        ASSERT_EQ(d().attributes.size(), 1);
        EXPECT_EQ(d().attributes[0].value(u"COORDS"), QStringLiteral("20,0,29,9"));
        EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Delete"));
        // As with Backspace: nothing selected, a beep.
        const int beeps = system.fake.beeps;
        QTest::keyClick(target(where), Qt::Key_Delete);
        EXPECT_EQ(d().attributes.size(), 1);
        EXPECT_EQ(system.fake.beeps, beeps + 1);
    }

    threeLinkedAreas({1});
    QTest::keyClick(target(Where::PaletteField), Qt::Key_Delete);
    EXPECT_EQ(d().attributes.size(), 3);
    EXPECT_EQ(d().attributes[1].value(u"HREF"), QStringLiteral(".html"));
}

TEST_F(LinuxKeys, CtrlShiftZDoesWhatCtrlZDoesWhileUndoOffersRedo)
{
    const Qt::KeyboardModifiers redo = Qt::ControlModifier | Qt::ShiftModifier;
    for (Where where : {Where::Window, Where::PaletteField}) {
        SCOPED_TRACE(name(where));
        threeLinkedAreas({1});
        // Nothing to undo or redo yet: the key does nothing.
        QTest::keyClick(target(where), Qt::Key_Z, redo);
        EXPECT_EQ(d().attributes.size(), 3);

        mainWin::menus().enableMenuItems();
        mainWin::menus().dispatch(QStringLiteral("EditDelete"));
        ASSERT_EQ(d().attributes.size(), 2);
        // Undo offers Undo: the redo key leaves the deletion alone.
        QTest::keyClick(target(where), Qt::Key_Z, redo);
        EXPECT_EQ(d().attributes.size(), 2);
        QTest::keyClick(target(where), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(d().attributes.size(), 3);
        EXPECT_EQ(d().winUC.text, QStringLiteral("Redo Delete"));
        // Undo offers Redo: the redo key redoes.
        QTest::keyClick(target(where), Qt::Key_Z, redo);
        EXPECT_EQ(d().attributes.size(), 2);
        EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Delete"));
        QTest::keyClick(target(where), Qt::Key_Z, redo);
        EXPECT_EQ(d().attributes.size(), 2);
        // The Undo item shows its own key only.
        QAction *undo = MenuModel::actionFor(doc->menuBar(), mainWin::menus().item(QStringLiteral("EditUndo")));
        ASSERT_NE(undo, nullptr);
        EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    }
}

TEST_F(LinuxKeys, F10OpensTheFirstMenuOfTheWindowOrOfThePalettesDocument)
{
    threeLinkedAreas({1});
    const QList<QAction *> menus = doc->menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    for (Where where : {Where::Window, Where::Palette, Where::PaletteField}) {
        SCOPED_TRACE(name(where));
        QTest::keyClick(target(where), Qt::Key_F10);
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open, menus[0]->menu());
        // The arrow keys move through the menus and their items.
        QTest::keyClick(open, Qt::Key_Right);
        EXPECT_EQ(QApplication::activePopupWidget(), menus[1]->menu());
        // Escape closes the menu, and a second one leaves the menu bar.
        if (QWidget *menu = QApplication::activePopupWidget())
            QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(doc->menuBar(), Qt::Key_Escape);
        // The key typed in a field leaves its text alone.
        EXPECT_EQ(d().attributes[1].value(u"HREF"), QStringLiteral("a.html"));
    }
}

} // namespace
