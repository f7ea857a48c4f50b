/*
 * Checks the program's menu bar: the tree that defaultMenubar builds, the captions and keys that
 * initMenus() then puts into it, and the way a key press gets to a handler. Most tests build a bar
 * of their own, so that changes to one do not show in another; the accessor test needs the shared
 * instance. Items are looked up by name, plus an index where several share a name. The strings
 * table is common to the whole process, so tests that call initMenus() with translations run in a
 * fixture that empties it afterwards.
 */
#include "app/menubar.h"
#include "platform/stringstable.h"
#include "platform/windowregister.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The single character U+2026, not three full stops; captions are compared exactly.
const QString kEllipsis = QString(QChar(0x2026));

// Visits everything below item, each parent before its children and in menu order. The item itself
// is not visited, so a walk from the root does not count the root.
void walk(MenuItem *item, const std::function<void(MenuItem *)> &f)
{
    for (int i = 0; i < item->count(); ++i) {
        f(item->child(i));
        walk(item->child(i), f);
    }
}

// Appends the index to the name, so OrderMove with index 1 reads "OrderMove1". The digits of
// "UntitledMenu13" are part of the name itself, and such items have no index.
QStringList childNames(MenuItem *menu)
{
    QStringList out;
    for (int i = 0; i < menu->count(); ++i) {
        MenuItem *c = menu->child(i);
        out << (c->index() == MenuItem::NoIndex ? c->name() : c->name() + QString::number(c->index()));
    }
    return out;
}

// Every test leaves the strings table empty, as English needs.
class MenuStrings : public ::testing::Test {
protected:
    void TearDown() override { stringstable::install({}); }
};

} // namespace

// Pins down the whole tree by name and order, then counts it again by kind, so an item added in a
// place the lists do not cover is still noticed.
TEST(DefaultMenubar, TreeHasTheMenusItemsAndSeparatorsInOrder)
{
    defaultMenubar bar;
    MenuItem &root = bar.root();
    EXPECT_EQ(childNames(&root), QStringList({"FileMenu", "EditMenu", "ObjectMenu", "WindowsMenu"}));
    QStringList titles;
    for (int i = 0; i < root.count(); ++i)
        titles << root.child(i)->text();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "Object", "Window"}));

    EXPECT_EQ(childNames(bar.item("FileMenu")),
              QStringList({"FileNewMapfromGraphic", "FileOpenMap", "UntitledMenu13", "FileClose",
                           "FileSave", "FileSaveas", "FileSaveinto", "UntitledMenu12", "FileRevert",
                           "UntitledMenu11", "FileImport", "FileExport", "FileCopycode",
                           "FileCopyWithImage", "UntitledMenu10", "FileCheckforUpdates",
                           "UntitledMenu9", "FileQuit", "FilePreferences"}));
    EXPECT_EQ(childNames(bar.item("FileImport")),
              QStringList({"ImportHTML", "ImportCERNNCSA1", "ImportCERNNCSA2"}));
    EXPECT_EQ(childNames(bar.item("FileExport")), QStringList({"ExportCERN", "ExportNCSA"}));
    EXPECT_EQ(childNames(bar.item("EditMenu")),
              QStringList({"EditUndo", "UntitledMenu8", "EditCut", "EditCopy", "EditPaste",
                           "EditClear", "EditSelectAll", "UntitledMenu7", "EditDelete",
                           "EditDuplicate", "UntitledMenu6", "EditPreview"}));
    EXPECT_EQ(childNames(bar.item("ObjectMenu")),
              QStringList({"OrderMove1", "OrderMove2", "OrderMove3", "OrderMove4", "UntitledMenu5",
                           "ObjectShowObjectOrder", "UntitledMenu4", "ObjectSetBounds", "ObjectAlign"}));
    // The indexes do not follow the order on screen: AlignMenu 3 stands before AlignMenu 2.
    EXPECT_EQ(childNames(bar.item("ObjectAlign")),
              QStringList({"AlignMenu1", "AlignMenu3", "AlignMenu2", "AlignMenu4", "UntitledMenu3",
                           "AlignMenu5", "AlignMenu6"}));
    EXPECT_EQ(childNames(bar.item("WindowsMenu")),
              QStringList({"WindowsMinimizewindow", "WindowsBringAlltoFront", "UntitledMenu2",
                           "WindowsShowTagswindow", "WindowTips", "UntitledMenu1", "WindowActualSize",
                           "WindowZoomIn", "WindowZoomOut", "UntitledMenu0", "mapsMenu",
                           "AppleAboutzentar"}));

    // 46 commands, 14 separators, 4 submenu titles; nothing checked, all enabled.
    int commands = 0, separators = 0, submenus = 0;
    // Separators are sorted out first, then menus, and what is left is a command. The four titles
    // in the bar are menus too, but their parent is the root, so they are not counted as submenus.
    walk(&root, [&](MenuItem *it) {
        if (it->isSeparator()) {
            ++separators;
            EXPECT_TRUE(it->name().startsWith("UntitledMenu"));
            EXPECT_TRUE(it->shortcut().isEmpty());
        } else if (it->isMenu()) {
            if (it->parent() != &root)
                ++submenus;
            EXPECT_TRUE(it->shortcut().isEmpty()) << qPrintable(it->name());
        } else {
            ++commands;
        }
        EXPECT_FALSE(it->checked()) << qPrintable(it->name());
        EXPECT_TRUE(it->enabled()) << qPrintable(it->name());
    });
    // By menu: File has 12 and its two submenus 5, Edit 9, Object 6 and its Align submenu 6,
    // Window 8.
    EXPECT_EQ(commands, 46);
    EXPECT_EQ(separators, 14);
    EXPECT_EQ(submenus, 4);
    // This one counts as a menu although it has no children yet, so isMenu() cannot depend on the
    // number of children.
    MenuItem *maps = bar.item("mapsMenu");
    EXPECT_TRUE(maps->isMenu());
    EXPECT_EQ(maps->count(), 0);
    EXPECT_EQ(maps->text(), "Maps");
}

// These are the captions as built, before initMenus() runs; the About item therefore still has its
// small z and its ellipsis.
TEST(DefaultMenubar, CaptionsShortcutsAutoEnableAndKinds)
{
    defaultMenubar bar;
    // An index of -1 is MenuItem::NoIndex, for items that are alone under their name.
    struct Case {
        const char *name;
        int index;
        QString caption;
        QKeySequence linux;
    };
    const QKeySequence none;
    const Case cases[] = {
        {"FileNewMapfromGraphic", -1, "New Map from Image" + kEllipsis, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"FileOpenMap", -1, "Open Map" + kEllipsis, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"FileSaveas", -1, "Save As" + kEllipsis, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"FileSaveinto", -1, "Save Into" + kEllipsis, none},
        {"FileRevert", -1, "Revert" + kEllipsis, none},
        {"FileImport", -1, "Import", none},
        {"FileCopycode", -1, "Copy Code to Clipboard", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {"FileCopyWithImage", -1, "Copy Code with Image Tag", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {"FileCheckforUpdates", -1, "Check for Updates" + kEllipsis, none},
        {"FileQuit", -1, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"FilePreferences", -1, "Preferences" + kEllipsis, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"ImportCERNNCSA", 2, "Import NCSA map" + kEllipsis, none},
        {"ExportCERN", -1, "Export as CERN map" + kEllipsis, none},
        {"EditUndo", -1, "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditClear", -1, "Clear", none},
        {"EditSelectAll", -1, "Select All", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"EditPreview", -1, "Preview", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"OrderMove", 1, "Move Forward", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)},
        {"OrderMove", 2, "Move to Front", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_Minus)},
        {"OrderMove", 3, "Move Backward", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)},
        {"OrderMove", 4, "Move to Back", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_Equal)},
        {"ObjectShowObjectOrder", -1, "Show Order", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"ObjectSetBounds", -1, "Set Bounds" + kEllipsis, none},
        {"ObjectAlign", -1, "Align Areas", none},
        {"AlignMenu", 2, "Align Top Edges", none},
        {"AlignMenu", 6, "Align Center Vertically", none},
        {"WindowsMinimizewindow", -1, "Minimize Window", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"WindowsShowTagswindow", -1, "Show Attributes", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"WindowActualSize", -1, "Actual Size", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"WindowZoomIn", -1, "Zoom In", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {"WindowZoomOut", -1, "Zoom Out", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"AppleAboutzentar", -1, "About zentar" + kEllipsis, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuItem *it = bar.item(c.name, c.index);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->index(), c.index);
        EXPECT_EQ(it->text(), c.caption);
        EXPECT_EQ(it->shortcut().keySequence(), c.linux);
    }
    // The text form says Cmd and Option where the key sequence has CTRL and ALT, so "Cmd+Shift+S"
    // is the same shortcut as the CTRL and SHIFT sequence in the table above.
    EXPECT_EQ(bar.item("FileSaveas")->keyboardShortcut(), "Cmd+Shift+S");
    EXPECT_EQ(bar.item("OrderMove", 2)->keyboardShortcut(), "Cmd+Shift+Option+-");

    QStringList autoEnableOff;
    walk(&bar.root(), [&](MenuItem *it) {
        if (!it->autoEnable())
            autoEnableOff << (it->index() == MenuItem::NoIndex ? it->name() : it->name() + QString::number(it->index()));
    });
    // With AutoEnable off, an item is not enabled just because a handler exists; an enabler has to
    // do it. The list is in walk order, so a submenu such as FileImport comes at its place in the
    // File menu.
    EXPECT_EQ(autoEnableOff,
              QStringList({"FileSave", "FileRevert", "FileImport", "FileExport", "FileCheckforUpdates",
                           "EditUndo", "EditPreview", "OrderMove1", "OrderMove2", "OrderMove3",
                           "OrderMove4", "ObjectSetBounds", "ObjectAlign", "WindowActualSize",
                           "WindowZoomIn", "WindowZoomOut", "mapsMenu"}));

    EXPECT_EQ(bar.item("FileQuit")->kind(), MenuItem::Kind::Quit);
    EXPECT_EQ(bar.item("FilePreferences")->kind(), MenuItem::Kind::Preferences);
    EXPECT_EQ(bar.item("AppleAboutzentar")->kind(), MenuItem::Kind::ApplicationMenu);
    EXPECT_EQ(bar.item("FileSave")->kind(), MenuItem::Kind::Plain);
}

TEST(DefaultMenubar, AccessorsReachTheOneApplicationBar)
{
    defaultMenubar &one = defaultMenubar::instance();
    EXPECT_EQ(&one, &defaultMenubar::instance());
    // The accessors look in the application's menu bar, which is shared by all tests, so the
    // earlier one is remembered here and put back at the end.
    MenuModel *before = MenuModel::applicationMenuBar();
    MenuModel::setApplicationMenuBar(&one);

    // An index that no item has gives null: OrderMove runs from 1 to 4 and AlignMenu from 1 to 6,
    // and neither has an item without an index.
    EXPECT_EQ(OrderMove(5), nullptr);
    EXPECT_EQ(AlignMenu(0), nullptr);
    EXPECT_EQ(OrderMove(MenuItem::NoIndex), nullptr);
    ASSERT_NE(AlignMenu(2), nullptr);
    EXPECT_EQ(AlignMenu(2)->text(), "Align Top Edges");
    // child() counts positions from 0 and has nothing to do with the index. The order is 1, 3, 2,
    // so position 2 happens to hold AlignMenu 2.
    EXPECT_EQ(AlignMenu(2), one.item("ObjectAlign")->child(2));
    EXPECT_EQ(mapsMenu(), one.item("mapsMenu"));
    EXPECT_EQ(AppleAboutzentar()->parent(), WindowsMenu());
    for (MenuItem *it : {FileMenu(), FileImport(), FileExport(), FileCheckforUpdates(), EditMenu(),
                         EditSelectAll(), ObjectMenu(), ObjectShowObjectOrder(), WindowsMenu(),
                         WindowsShowTagswindow(), WindowZoomIn(), WindowZoomOut(), OrderMove(4),
                         AlignMenu(6)})
        EXPECT_TRUE(it && it->model() == &one);

    // A check mark set once shows in every window's menu bar.
    QMainWindow w1, w2;
    // Each window gets its own QMenuBar with its own actions, all made from the same items;
    // actionFor() finds the action that stands for an item in one of these bars.
    QMenuBar *b1 = one.createMenuBar(&w1);
    QMenuBar *b2 = one.createMenuBar(&w2);
    ObjectShowObjectOrder()->setChecked(true);
    EXPECT_TRUE(MenuModel::actionFor(b1, ObjectShowObjectOrder())->isChecked());
    EXPECT_TRUE(MenuModel::actionFor(b2, ObjectShowObjectOrder())->isChecked());
    // The shared instance outlives this test, so the check mark must not stay behind.
    ObjectShowObjectOrder()->setChecked(false);
    EXPECT_FALSE(MenuModel::actionFor(b2, ObjectShowObjectOrder())->isChecked());

    MenuModel::setApplicationMenuBar(before);
}

TEST_F(MenuStrings, InitMenusWithoutTableKeepsEnglishAndBuildsAbout)
{
    defaultMenubar bar;
    // The captions are stored by item address, so this also relies on initMenus() changing the
    // items in place and not replacing them.
    QHash<MenuItem *, QString> before;
    walk(&bar.root(), [&](MenuItem *it) { before.insert(it, it->text()); });
    initMenus(bar);
    walk(&bar.root(), [&](MenuItem *it) {
        if (it->name() != "AppleAboutzentar") {
            EXPECT_EQ(it->text(), before.value(it)) << qPrintable(it->name());
        }
    });
    // The one caption that changes without a table: it is put together from the word "About" and
    // the program's name.
    EXPECT_EQ(bar.item("AppleAboutzentar")->text(), "About Zentar");
    // The last character is the key and the words before it are the modifiers, so "shift--" is
    // Shift with the minus key. Cmd is not written out.
    EXPECT_EQ(bar.item("OrderMove", 1)->commandKey(), "shift--");
    EXPECT_EQ(bar.item("OrderMove", 2)->commandKey(), "option-shift--");
    EXPECT_EQ(bar.item("OrderMove", 3)->commandKey(), "shift-=");
    EXPECT_EQ(bar.item("OrderMove", 4)->commandKey(), "option-shift-=");
    EXPECT_EQ(bar.item("WindowZoomIn")->commandKey(), "=");
    EXPECT_EQ(bar.item("WindowZoomOut")->commandKey(), "-");
}

TEST_F(MenuStrings, InitMenusLocalizesEveryCaptionAndTakesTheZoomKeys)
{
    // The keys are captions without their ellipsis, which is added again after translation: "Open
    // Map" becomes "Karte öffnen" plus the ellipsis. Save has no entry and keeps its English text,
    // while "Doc" has one only to show that it is not used.
    stringstable::install({
        {"File", "Ablage"}, {"Edit", "Bearbeiten"}, {"Object", "Objekt"}, {"Window", "Fenster"},
        {"Open Map", "Karte öffnen"}, {"Import", "Importieren"}, {"Import NCSA map", "NCSA importieren"},
        {"Export as CERN map", "Als CERN"}, {"Cut", "Ausschneiden"}, {"Align Areas", "Ausrichten"},
        {"Align Top Edges", "Oben"}, {"Maps", "Karten"}, {"Quit", "Beenden"},
        {"Preferences", "Einstellungen"}, {"About", "Über"}, {"Move to Back", "Nach hinten"},
        {"cmd=", "Befehl +"}, {"cmd-", "ß"}, {"Doc", "Dokument"},
    });
    defaultMenubar bar;
    // Added before initMenus() runs, because only a title already in the menu could be translated
    // by mistake.
    bar.item("mapsMenu")->append(std::make_unique<MenuItem>("Doc")); // a window title
    initMenus(bar);

    struct Case { const char *name; int index; QString caption; };
    const Case cases[] = {
        {"FileMenu", -1, "Ablage"}, {"EditMenu", -1, "Bearbeiten"}, {"ObjectMenu", -1, "Objekt"},
        {"WindowsMenu", -1, "Fenster"}, {"FileOpenMap", -1, "Karte öffnen" + kEllipsis},
        {"FileImport", -1, "Importieren"}, {"ImportCERNNCSA", 2, "NCSA importieren" + kEllipsis},
        {"ExportCERN", -1, "Als CERN" + kEllipsis}, {"EditCut", -1, "Ausschneiden"},
        {"ObjectAlign", -1, "Ausrichten"}, {"AlignMenu", 2, "Oben"}, {"mapsMenu", -1, "Karten"},
        {"FileQuit", -1, "Beenden"}, {"FilePreferences", -1, "Einstellungen" + kEllipsis},
        {"OrderMove", 4, "Nach hinten"}, {"AppleAboutzentar", -1, "Über Zentar"},
        {"UntitledMenu3", -1, "-"}, {"UntitledMenu13", -1, "-"}, {"FileSave", -1, "Save"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bar.item(c.name, c.index)->text(), c.caption) << c.name;
    EXPECT_EQ(bar.item("mapsMenu")->child(0)->text(), "Doc") << "window titles are not localized";

    // Only the last character of the translations counts.
    EXPECT_EQ(bar.item("WindowZoomIn")->keyboardShortcut(), "Cmd++");
    // The stacking commands borrow the zoom keys. "Befehl +" ends in a plus, which becomes the key
    // of Zoom In and of OrderMove 3 and 4; the "ß" goes to Zoom Out and to OrderMove 1 and 2.
    EXPECT_EQ(bar.item("OrderMove", 3)->commandKey(), "shift-+");
    EXPECT_EQ(bar.item("OrderMove", 4)->commandKey(), "option-shift-+");
    EXPECT_EQ(bar.item("WindowZoomOut")->commandKey(), "ß");
    EXPECT_EQ(bar.item("OrderMove", 1)->commandKey(), "shift-ß");
    EXPECT_EQ(bar.item("OrderMove", 2)->commandKey(), "option-shift-ß");
    EXPECT_EQ(bar.item("WindowZoomIn")->shortcut().keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
}

TEST_F(MenuStrings, WholeAboutCaptionHasAnEntryOfItsOwn)
{
    // Two lookups follow each other: "About" gives "Über", the program's name is added, and the
    // resulting "Über Zentar" is looked up in turn and gives "Zentar-Info".
    stringstable::install({{"About", "Über"}, {"Über Zentar", "Zentar-Info"}});
    defaultMenubar bar;
    initMenus(bar);
    EXPECT_EQ(bar.item("AppleAboutzentar")->text(), "Zentar-Info");
}

// Runs the whole path with real key events: Qt matches the shortcut in the active window's menu
// bar, and the bar passes the command to the handler registered for it.
TEST(DefaultMenubar, ShortcutKeysReachTheFrontmostDocument)
{
    // Windows left over by other tests (a modal one blocks shortcuts) go away.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    // Declared before the window, so the bar is destroyed after the window whose menus were made
    // from it.
    defaultMenubar bar;
    initMenus(bar);
    QMainWindow doc;
    // The window has to be registered as a document for the bar to find it as the frontmost one.
    WindowRegister::instance().add(&doc, WindowRegister::Kind::Document);
    doc.setMenuBar(bar.createMenuBar(&doc));
    auto *field = new QLineEdit;
    doc.setCentralWidget(field);
    doc.show();
    doc.activateWindow();
    // Qt delivers these shortcuts only to the active window, and activation can arrive late, so
    // the test waits for it before it sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&doc));
    field->setFocus();

    // The document enables the stacking commands, as it does with a selection.
    bar.addEnabler(&doc, [&] {
        // The stacking commands have AutoEnable off, so without this their shortcuts would do
        // nothing, as happens with Actual Size below.
        for (int i = 1; i <= 4; ++i)
            bar.item("OrderMove", i)->setEnabled(true);
    });
    QStringList log;
    bar.addHandler(&doc, "FileSaveas", [&] { log << "save as"; return false; });
    // One handler serves all four items and is told the index of the one chosen.
    bar.addHandler(&doc, "OrderMove", [&](int i) { log << QString("order %1").arg(i); return false; });
    bar.addHandler(&doc, "WindowActualSize", [&] { log << "actual size"; return false; });
    // Preferences is registered for the application and not for the window, yet its key works
    // while the document is in front.
    bar.addApplicationHandler("FilePreferences", [&] { log << "preferences"; return false; });

    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(field, Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_0, Qt::ControlModifier); // AutoEnable off, nobody enables it
    // Five keys give four entries, in the order pressed: the equals key with Alt is OrderMove 4
    // and the minus key without Alt is OrderMove 1. Actual Size has a handler but stays disabled,
    // so it leaves no entry.
    EXPECT_EQ(log, QStringList({"save as", "order 4", "order 1", "preferences"}));
}
