/*
 * Tests the menu model, the menu bars bound to it and the window register, using real Qt widgets.
 * Typically a test builds a SmallModel, attaches handlers and enablers to widgets or to the
 * application, then dispatches an item or runs the enable pass and compares a log of who was
 * called. Focus, window activation and the front-to-back order kept by the register decide which
 * owners take part. The register is one shared instance, so a test's windows stay in it until they
 * are destroyed. The MenuBinding tests reach the same paths through Qt: key clicks, action
 * triggers and menu signals.
 */
#include "platform/menumodel.h"
#include "platform/windowregister.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A top-level window registered with the window register.
std::unique_ptr<QMainWindow> makeWindow(WindowRegister::Kind kind, bool show = true)
{
    auto w = std::make_unique<QMainWindow>();
    w->resize(200, 100);
    // Registration comes before show(), so a window that stays hidden still gets a place in the
    // order. A newly added window goes in front of those added earlier. The register gets a plain
    // pointer; ownership stays with the caller.
    WindowRegister::instance().add(w.get(), kind);
    if (show)
        w->show();
    return w;
}

// Activation is granted asynchronously by the window system, so this waits for it and returns
// false on timeout. Callers wrap it in ASSERT_TRUE, because focus and front-window checks mean
// nothing without an active window.
bool activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// A small model: a "Things" menu with a few commands and a family.
struct SmallModel {
    MenuModel model;
    MenuItem *menu;
    MenuItem *plain;
    MenuItem *manual;  // AutoEnable off
    MenuItem *quit;
    SmallModel()
    {
        // A null parent makes a top-level menu. The menu ends up with seven entries: Do, Manual,
        // three family members, the separator and Quit; the bar tests count on that number.
        menu = model.add(nullptr, "ThingsMenu", "Things");
        plain = model.add(menu, "ThingDo", "Do");
        plain->setKeyboardShortcut("Cmd+Shift+D");
        manual = model.add(menu, "ThingManual", "Manual");
        // With AutoEnable off the enable pass starts by disabling the item, so it ends enabled
        // only if an enabler turns it on and something would take its dispatch.
        manual->setAutoEnable(false);
        manual->setKeyboardShortcut("Cmd+J");
        // The three members share one name and differ by index 1 to 3. A handler is registered
        // once for the name and is given the index of the chosen member.
        for (int i = 1; i <= 3; ++i)
            model.add(menu, "ThingFamily", QString("Member %1").arg(i))->setIndex(i);
        // The text "-" is what makes this entry a separator.
        model.add(menu, "ThingSep", "-");
        quit = model.add(menu, "ThingQuit", "Quit", MenuItem::Kind::Quit);
    }
};

} // namespace

// Checks that the two text notations convert to the same shortcut and back. The command key form
// leaves Command implied and puts option before shift, while the keyboard form spells out Cmd and
// puts Shift before Option.
TEST(MenuShortcut, BothNotationsDescribeTheSameShortcut)
{
    struct Case {
        const char *keyboardShortcut;
        const char *commandKey;
        QKeySequence linux;
    };
    // The rows ending in "-" or "+" cover keys that are also the separator of their notation: in
    // "option-shift--" the last dash is the key, and in "Cmd++" the last plus is. Each text must
    // be in the exact order the getters produce, since it is also compared with the text read
    // back.
    const Case cases[] = {
        {"Cmd+N", "N", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Cmd+Shift+S", "shift-S", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"Cmd+Shift+Option+-", "option-shift--", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_Minus)},
        {"Cmd+Shift+=", "shift-=", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)},
        {"Cmd+Option+C", "option-C", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {"Cmd+,", ",", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Cmd+-", "-", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"Cmd+0", "0", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"Cmd++", "+", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"", "", QKeySequence()},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message; the loop would otherwise not show which case failed.
        SCOPED_TRACE(c.keyboardShortcut);
        const MenuShortcut a = MenuShortcut::fromKeyboardShortcut(c.keyboardShortcut);
        const MenuShortcut b = MenuShortcut::fromCommandKey(c.commandKey);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.keyboardShortcut(), c.keyboardShortcut);
        EXPECT_EQ(a.commandKey(), c.commandKey);
        EXPECT_EQ(a.keySequence(), c.linux);
    }
    // A lower-case key is the same key for Qt.
    EXPECT_EQ(MenuShortcut::fromCommandKey("shift-s").keySequence(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // An item reads back in either notation whichever one set it.
    MenuItem it("X");
    it.setCommandKey("option-shift-=");
    EXPECT_EQ(it.keyboardShortcut(), "Cmd+Shift+Option+=");
    it.setKeyboardShortcut("Cmd+Shift+-");
    EXPECT_EQ(it.commandKey(), "shift--");
    // Empty text clears the shortcut that was set before.
    it.setCommandKey("");
    EXPECT_TRUE(it.shortcut().isEmpty());
}

TEST(MenuModel, FindsItemsByNameAndFamilyIndex)
{
    SmallModel s;
    EXPECT_EQ(s.model.item("ThingDo"), s.plain);
    EXPECT_EQ(s.model.item("thingdo"), s.plain) << "names match without regard to case";
    EXPECT_EQ(s.model.item("ThingsMenu"), s.menu);
    EXPECT_EQ(s.model.item("ThingFamily", 2)->text(), "Member 2");
    // Without an index the lookup gives the first member of the family, here index 1. An index no
    // member has, such as 0 or 4, gives null and does not fall back to that first member.
    EXPECT_EQ(s.model.item("ThingFamily")->text(), "Member 1");
    EXPECT_EQ(s.model.item("ThingFamily", 4), nullptr);
    EXPECT_EQ(s.model.item("ThingFamily", 0), nullptr);
    EXPECT_EQ(s.model.item("Nothing"), nullptr);
    EXPECT_TRUE(s.model.item("ThingSep")->isSeparator());
    EXPECT_TRUE(s.menu->isMenu());
    EXPECT_FALSE(s.plain->isMenu());
}

// Two visible documents, with doc in front of back, and an active floating palette whose line edit
// holds the focus. A dispatch therefore starts in the palette and goes on to doc, while back
// should stay out of it. The model is declared first and so destroyed last: it outlives the
// windows that own its handlers.
class MenuDispatch : public ::testing::Test {
protected:
    SmallModel s;
    std::unique_ptr<QMainWindow> back = makeWindow(WindowRegister::Kind::Document);
    std::unique_ptr<QMainWindow> doc = makeWindow(WindowRegister::Kind::Document);
    std::unique_ptr<QMainWindow> palette = makeWindow(WindowRegister::Kind::Floating);
    QLineEdit *field = nullptr;
    QStringList log;

    void SetUp() override
    {
        // The extra widget between the field and the palette gives the chain an intermediate
        // parent, which the chain test expects to find.
        auto *central = new QWidget;
        field = new QLineEdit(central);
        palette->setCentralWidget(central);
        // Both documents are visible, so doc is put in front explicitly. Activating the palette
        // afterwards does not change which document is frontmost, because the palette is
        // registered as Floating.
        WindowRegister::instance().bringToFront(doc.get());
        ASSERT_TRUE(activate(palette.get()));
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
    }

    // Each participant logs itself and answers as told.
    void attach(const QString &name, bool fieldAnswer, bool docAnswer, bool appAnswer)
    {
        // The answers are captured by value because the handlers outlive this call. A handler may
        // take the item's index or no argument; an item without an index passes -1. The handler on
        // back answers true, so reaching it by mistake would both show in the log and cut off the
        // application.
        s.model.addHandler(field, name, [=, this](int i) { log << QString("field %1").arg(i); return fieldAnswer; });
        s.model.addHandler(back.get(), name, [this] { log << "back"; return true; });
        s.model.addHandler(doc.get(), name, [=, this](int i) { log << QString("doc %1").arg(i); return docAnswer; });
        s.model.addApplicationHandler(name, [=, this] { log << "app"; return appAnswer; });
    }
};

TEST_F(MenuDispatch, ChainRunsFocusThenFrontmostDocumentThenApplication)
{
    attach("ThingFamily", false, false, false);
    EXPECT_FALSE(s.model.dispatch("ThingFamily", 3));
    EXPECT_EQ(log, QStringList({"field 3", "doc 3", "app"}));
    // The chain lists widgets whether or not they have a handler: the field's parent and the
    // palette are in it but logged nothing. The application is no QObject in this list, and back
    // is absent.
    EXPECT_EQ(s.model.handlerChain(), QList<QObject *>({field, field->parentWidget(), palette.get(), doc.get()}));
}

TEST_F(MenuDispatch, TrueEndsTheDispatch)
{
    attach("ThingDo", false, true, false);
    EXPECT_TRUE(s.model.dispatch(s.plain));
    EXPECT_EQ(log, QStringList({"field -1", "doc -1"}));

    log.clear();
    // Same participants, but now the field itself answers true, so neither doc nor the application
    // is asked.
    attach("ThingDo", true, true, true);
    EXPECT_TRUE(s.model.dispatch(s.plain));
    EXPECT_EQ(log, QStringList({"field -1"}));
}

TEST_F(MenuDispatch, QuitItemsOwnActionRunsOnlyWhenNoHandlerTookIt)
{
    int quits = 0;
    s.model.setQuitAction([&] { ++quits; });
    // Captured by reference, so one handler can first keep the quit from happening and then let it
    // through. A true answer leaves quits at 0; a false one passes on to the item's own action,
    // which makes it 1. The dispatch counts as taken both times.
    bool abortQuit = true;
    s.model.addApplicationHandler("ThingQuit", [&] { log << "app"; return abortQuit; });
    EXPECT_TRUE(s.model.dispatch(s.quit));
    EXPECT_EQ(quits, 0);
    abortQuit = false;
    EXPECT_TRUE(s.model.dispatch(s.quit));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(log, QStringList({"app", "app"}));
    // A plain item without handlers has no action of its own.
    EXPECT_FALSE(s.model.dispatch(s.plain));
}

TEST_F(MenuDispatch, HiddenDocumentIsNotTheFrontmostAndGoneOwnersAreSkipped)
{
    attach("ThingDo", false, false, false);
    // With doc hidden, back becomes the frontmost visible document. It answers true, so "app" is
    // missing from the log.
    doc->hide();
    s.model.dispatch(s.plain);
    EXPECT_EQ(log, QStringList({"field -1", "back", }));

    log.clear();
    // Destroys the owners while their handlers are still registered. With doc hidden and back
    // gone, no document is left in the chain, and the application alone answers.
    back.reset();
    delete field;
    field = nullptr;
    s.model.dispatch(s.plain);
    EXPECT_EQ(log, QStringList({"app"}));

    // Application handlers and the application enabler go with their guard.
    int enables = 0;
    {
        QObject app;
        // This replaces the application handler that attach() added under the same name: only
        // "guarded app" is logged. Once the guard object is destroyed the earlier handler does not
        // come back, so the later dispatch finds nobody.
        s.model.addApplicationHandler("ThingDo", [this] { log << "guarded app"; return false; }, &app);
        s.model.setApplicationEnabler([&] { ++enables; }, &app);
        log.clear();
        s.model.dispatch(s.plain);
        s.model.enableMenuItems();
        EXPECT_EQ(log, QStringList({"guarded app"}));
        EXPECT_EQ(enables, 1);
    }
    log.clear();
    EXPECT_FALSE(s.model.dispatch(s.plain));
    s.model.enableMenuItems();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(enables, 1);
}

TEST_F(MenuDispatch, EnablePassResetsByAutoEnableThenAsksParticipantsInOrder)
{
    s.plain->setEnabled(false);   // AutoEnable on: comes back
    s.manual->setEnabled(true);   // AutoEnable off: goes
    s.menu->setEnabled(false);    // a menu always comes back
    // The focused field is asked first, so its enabler can check that the reset was finished
    // before any participant ran.
    s.model.addEnabler(field, [this] {
        log << "field";
        EXPECT_FALSE(s.manual->enabled());
        EXPECT_TRUE(s.plain->enabled());
        EXPECT_TRUE(s.menu->enabled());
    });
    // Must not run while doc is the frontmost document; its entry would show up in the log.
    s.model.addEnabler(back.get(), [this] { log << "back"; });
    s.model.addEnabler(doc.get(), [this] { log << "doc"; s.manual->setEnabled(true); });
    // The enabler on doc is not enough: an item that no handler or own action would take is
    // disabled at the end of the pass. The answer does not matter, as nothing is dispatched here.
    s.model.addHandler(doc.get(), "ThingManual", [] { return false; });
    s.model.setApplicationEnabler([this] { log << "app"; });
    s.model.enableMenuItems();
    EXPECT_EQ(log, QStringList({"field", "doc", "app"}));
    EXPECT_TRUE(s.manual->enabled());

    // Without a document window the manual item stays off.
    log.clear();
    // Both documents have to go, or the remaining one would become the frontmost and its enabler
    // would be asked.
    doc.reset();
    back.reset();
    s.model.enableMenuItems();
    EXPECT_EQ(log, QStringList({"field", "app"}));
    EXPECT_FALSE(s.manual->enabled());
}

TEST_F(MenuDispatch, EnablePassDisablesWhatNoDispatchWouldTake)
{
    // One item per place a handler can sit; each is enabled by AutoEnable
    // or by an enabler, and ends enabled exactly when choosing it would
    // reach a handler or the item's own action.
    struct Case {
        const char *name;
        QObject *owner;     // nullptr: an application handler
        bool attach;
        bool expected;
    };
    auto guard = std::make_unique<QObject>();
    const Case cases[] = {
        {"NoHandler", nullptr, false, false},
        {"OnFocusedField", field, true, true},
        {"OnFieldsWindow", palette.get(), true, true},
        {"OnFrontDocument", doc.get(), true, true},
        {"OnDocumentBehind", back.get(), true, false},
        {"OnApplication", nullptr, true, true},
        {"OnGoneGuard", guard.get(), true, false},
    };
    for (const Case &c : cases) {
        MenuItem *it = s.model.add(s.menu, c.name, c.name);
        if (!c.attach)
            continue;
        // The guard is tested first because it is a lifetime guard for an application handler, not
        // a widget in the chain. Without this branch the next one would register it as an ordinary
        // owner.
        if (c.owner == guard.get())
            s.model.addApplicationHandler(c.name, [] { return false; }, guard.get());
        else if (c.owner)
            s.model.addHandler(c.owner, c.name, [] { return false; });
        else
            s.model.addApplicationHandler(c.name, [] { return false; });
        it->setAutoEnable(c.owner != doc.get()); // the document's is enabled by its enabler
    }
    // Needed because this item has AutoEnable off: the pass resets it to disabled, and this
    // enabler turns it on before the check for a handler.
    s.model.addEnabler(doc.get(), [this] { s.model.item("OnFrontDocument")->setEnabled(true); });
    // An enabler alone does not make an item usable.
    s.model.setApplicationEnabler([this] { s.manual->setEnabled(true); });
    s.model.addHandler(doc.get(), "ThingFamily", [](int) { return false; });
    // From here the guard pointer in the table dangles. The loops below read only the name and the
    // expected result, never the owner.
    guard.reset();

    s.model.enableMenuItems();
    for (const Case &c : cases)
        EXPECT_EQ(s.model.item(c.name)->enabled(), c.expected) << c.name;
    EXPECT_FALSE(s.manual->enabled());
    EXPECT_FALSE(s.plain->enabled());
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(s.model.item("ThingFamily", i)->enabled()) << "one handler takes every member";
    EXPECT_TRUE(s.quit->enabled()) << "the Quit item quits by itself";
    EXPECT_TRUE(s.menu->enabled());

    // The chain moves with the focus and the front document: what it no
    // longer reaches is disabled at the next pass.
    back->setFocus();
    ASSERT_TRUE(activate(back.get()));
    doc->hide();
    s.model.enableMenuItems();
    EXPECT_FALSE(s.model.item("OnFocusedField")->enabled());
    EXPECT_FALSE(s.model.item("OnFrontDocument")->enabled());
    EXPECT_FALSE(s.model.item("ThingFamily", 2)->enabled());
    EXPECT_TRUE(s.model.item("OnDocumentBehind")->enabled());
    EXPECT_TRUE(s.model.item("OnApplication")->enabled());
}

namespace {
// An entry that enables itself, or removes itself when told to, like the
// Window menu's entries for closed documents.
class SelfRemovingItem : public MenuItem {
public:
    using MenuItem::MenuItem;
    bool gone = false;
    int *passes = nullptr;
    void Event_EnableMenu() override
    {
        // The counter must be set before the first pass, as it is dereferenced without a check.
        ++*passes;
        if (gone) {
            // The parent is fetched before the removal, since afterwards the item is no longer in
            // the tree. The loop then renumbers the siblings that remain: with three entries and
            // the first one gone, the others get command keys 1 and 2.
            MenuItem *menu = parent();
            removeFromParent();
            for (int i = 0; i < menu->count(); ++i) // still safe to look around
                menu->child(i)->setCommandKey(QString::number(i + 1));
        } else {
            // The test turns AutoEnable off for these items, so the pass resets them to disabled
            // and they have to enable themselves again each time.
            setEnabled(true);
        }
    }
    bool Event_Action() override { return true; }
    // Tells the pass that choosing the item leads somewhere. Without it the item would be disabled
    // at the end, as it has no handler.
    bool hasOwnAction() const override { return true; }
};
} // namespace

TEST(MenuModel, ItemsTakePartInThePassAndMayRemoveThemselves)
{
    MenuModel model;
    MenuItem *menu = model.add(nullptr, "M", "M");
    menu->setSubmenu(true);
    int passes = 0;
    SelfRemovingItem *items[3];
    for (int i = 0; i < 3; ++i) {
        auto it = std::make_unique<SelfRemovingItem>(QString("Doc %1").arg(i));
        it->setAutoEnable(false);
        it->passes = &passes;
        // Ownership moves to the menu, and the plain pointer it returns is kept for the checks.
        // The cast is valid because the object was just created as this type.
        items[i] = static_cast<SelfRemovingItem *>(menu->append(std::move(it)));
    }
    model.enableMenuItems();
    EXPECT_EQ(passes, 3);
    EXPECT_TRUE(items[1]->enabled());
    // The first item removes itself while the pass is walking the menu. The pass must cope with
    // the list shrinking from three to two, and items[0] is not used again.
    items[0]->gone = true;
    model.enableMenuItems();
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->child(0)->text(), "Doc 1");
    EXPECT_EQ(menu->child(0)->keyboardShortcut(), "Cmd+1");
    EXPECT_EQ(menu->child(1)->keyboardShortcut(), "Cmd+2");
    // An item's own action answers for it when no handler did.
    EXPECT_TRUE(model.dispatch(menu->child(0)));
}

TEST(MenuBinding, EveryBarMirrorsTheOneModel)
{
    SmallModel s;
    // Declared after the model, so the windows and their bars are destroyed before it.
    QMainWindow w1, w2;
    QMenuBar *bar1 = s.model.createMenuBar(&w1);
    QMenuBar *bar2 = s.model.createMenuBar(&w2);
    w1.setMenuBar(bar1);
    w2.setMenuBar(bar2);

    QAction *a1 = MenuModel::actionFor(bar1, s.plain);
    QAction *a2 = MenuModel::actionFor(bar2, s.plain);
    ASSERT_TRUE(a1 && a2);
    EXPECT_NE(a1, a2);
    EXPECT_EQ(a1->text(), "Do");
    EXPECT_EQ(a1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    ASSERT_EQ(bar1->actions().size(), 1);
    EXPECT_EQ(bar1->actions()[0]->menu()->title(), "Things");
    EXPECT_EQ(bar1->actions()[0]->menu()->actions().size(), 7);
    EXPECT_TRUE(MenuModel::actionFor(bar1, s.model.item("ThingSep"))->isSeparator());
    EXPECT_EQ(MenuModel::actionFor(bar1, s.quit)->menuRole(), QAction::QuitRole);

    s.plain->setChecked(true);
    s.plain->setText("Do it & more");
    s.plain->setCommandKey("option-shift-=");
    s.menu->setEnabled(false);
    for (QMenuBar *bar : {bar1, bar2}) {
        QAction *a = MenuModel::actionFor(bar, s.plain);
        EXPECT_TRUE(a->isChecked());
        // Qt reads a single "&" as a mnemonic marker, so the bar doubles it to show a literal one.
        // The model keeps the text as it was set.
        EXPECT_EQ(a->text(), "Do it && more");
        EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_Equal));
        EXPECT_FALSE(MenuModel::actionFor(bar, s.menu)->isEnabled());
    }

    // Triggering dispatches; Qt's own toggling does not touch the check mark.
    int runs = 0;
    s.model.addApplicationHandler("ThingDo", [&] { ++runs; return false; });
    // A trigger makes Qt toggle a checkable action by itself. The item was checked before, so both
    // the model and the action must still be checked afterwards.
    a2->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(s.plain->checked());
    EXPECT_TRUE(a2->isChecked());

    // Items added and removed show up in every bar.
    MenuItem *added = s.model.add(s.menu, "ThingAdded", "Added");
    QAction *addedAction = MenuModel::actionFor(bar1, added);
    ASSERT_NE(addedAction, nullptr);
    EXPECT_EQ(bar1->actions()[0]->menu()->actions().last(), addedAction);
    s.plain->removeFromParent();
    QCoreApplication::processEvents();
    EXPECT_EQ(MenuModel::actionFor(bar1, s.plain), nullptr);
    // Seven entries, one added and one removed, make seven again. With Do gone, Manual is the
    // first.
    EXPECT_EQ(bar2->actions()[0]->menu()->actions().size(), 7);
    EXPECT_EQ(bar2->actions()[0]->menu()->actions()[0]->text(), "Manual");
}

TEST(MenuBinding, OpeningAMenuRunsTheEnablePass)
{
    SmallModel s;
    QMainWindow w;
    w.setMenuBar(s.model.createMenuBar(&w));
    int passes = 0;
    s.model.setApplicationEnabler([&] { ++passes; s.manual->setEnabled(true); });
    s.model.addApplicationHandler("ThingManual", [] { return false; });
    QMenu *menu = w.menuBar()->actions()[0]->menu();
    // Emitting the signal runs the pass without opening a popup. Manual ends enabled because it
    // has both an enabler and a handler.
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(MenuModel::actionFor(w.menuBar(), s.manual)->isEnabled());
}

TEST(MenuBinding, ShortcutKeyRunsTheEnablePassThenDispatches)
{
    SmallModel s;
    // Kept hidden until the menu bar and the central widget are in place; activate() shows it.
    auto win = makeWindow(WindowRegister::Kind::Document, false);
    win->setMenuBar(s.model.createMenuBar(win.get()));
    auto *field = new QLineEdit;
    win->setCentralWidget(field);
    ASSERT_TRUE(activate(win.get()));
    field->setFocus();

    bool docEnables = true;
    s.model.addEnabler(win.get(), [&] { s.manual->setEnabled(docEnables); });
    QStringList log;
    s.model.addHandler(win.get(), "ThingManual", [&] { log << "doc"; return false; });
    s.model.addApplicationHandler("ThingManual", [&] { log << "app"; return false; });
    int passes = 0;
    s.model.setApplicationEnabler([&] { ++passes; });

    // Stale state says disabled; the pass before matching enables it.
    s.manual->setEnabled(false);
    // Ctrl+J is the key for "Cmd+J" here. The pass has to run before Qt matches the shortcut,
    // because Qt ignores the shortcut of a disabled action.
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList({"doc", "app"}));
    EXPECT_EQ(passes, 1) << "one pass per key, not one per widget the key passes";
    // Keys without Command run no pass.
    QTest::keyClick(field, Qt::Key_J);
    EXPECT_EQ(passes, 1);

    // Stale state says enabled; the pass disables it and nothing runs.
    log.clear();
    docEnables = false;
    s.manual->setEnabled(true);
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(s.manual->enabled());
}

TEST(MenuBinding, AnAlternateKeyChoosesTheItemWhileTheEnablerSetsIt)
{
    SmallModel s;
    auto win = makeWindow(WindowRegister::Kind::Document, false);
    win->setMenuBar(s.model.createMenuBar(win.get()));
    // A control that takes the focus and none of these keys (a text field
    // keeps Ctrl+Shift+Z as its own redo).
    auto *field = new QWidget;
    field->setFocusPolicy(Qt::StrongFocus);
    win->setCentralWidget(field);
    ASSERT_TRUE(activate(win.get()));
    field->setFocus();
    int chosen = 0;
    s.model.addHandler(win.get(), "ThingDo", [&] { ++chosen; return true; });
    bool offered = false;
    const QKeySequence redo(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    // The enabler sets or clears the key on each pass. Clearing matters: a key left from an
    // earlier pass would go on choosing the item after it is no longer offered.
    s.model.addEnabler(win.get(), [&] { s.plain->setAlternateKey(offered ? redo : QKeySequence()); });

    // Not offered: the key does nothing; the item's own key still works.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chosen, 0);
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chosen, 1);

    // The pass before the key is matched sets it: the key chooses the item,
    // and the menu goes on showing the item's own key.
    offered = true;
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(s.plain->alternateKey(), redo);
    QAction *a = MenuModel::actionFor(win->menuBar(), s.plain);
    EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // The item's own key comes first in the list, and shortcut() returns the first entry, which is
    // why the menu still shows Ctrl+Shift+D.
    EXPECT_EQ(a->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), redo}));
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chosen, 3);

    offered = false;
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chosen, 3);
    // The pass run by the last key press took the alternate key off the action again, leaving the
    // item's own.
    EXPECT_EQ(a->shortcuts().size(), 1);
}

TEST(MenuBinding, F10OpensTheFirstUsableMenuForTheArrowKeys)
{
    SmallModel s;
    MenuItem *second = s.model.add(nullptr, "OtherMenu", "Other");
    s.model.add(second, "OtherDo", "Do other");
    // Gives the second menu an item that stays enabled after the pass.
    s.model.addApplicationHandler("OtherDo", [] { return false; });
    auto win = makeWindow(WindowRegister::Kind::Document, false);
    win->setMenuBar(s.model.createMenuBar(win.get()));
    auto *field = new QLineEdit;
    win->setCentralWidget(field);
    ASSERT_TRUE(activate(win.get()));
    field->setFocus();
    QMenu *things = win->menuBar()->actions()[0]->menu();
    QMenu *other = win->menuBar()->actions()[1]->menu();

    QTest::keyClick(field, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), things);
    // The arrow keys go on to the next menu, as a click on the bar would.
    QTest::keyClick(things, Qt::Key_Right);
    EXPECT_EQ(QApplication::activePopupWidget(), other);
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The first Escape closes the popup; this one takes the menu bar out of its keyboard mode, so
    // the next F10 starts afresh.
    QTest::keyClick(win->menuBar(), Qt::Key_Escape);

    // A menu the enable pass turns off is passed over.
    s.model.setApplicationEnabler([&] { s.menu->setEnabled(false); });
    QTest::keyClick(field, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), other);
    // Closes whichever popup is open, so a failed expectation does not leave one grabbing input.
    if (QWidget *open = QApplication::activePopupWidget())
        QTest::keyClick(open, Qt::Key_Escape);
}

TEST(WindowRegister, KeepsFrontToBackOrderWithHiddenWindows)
{
    WindowRegister &reg = WindowRegister::instance();
    auto a = makeWindow(WindowRegister::Kind::Document);
    auto b = makeWindow(WindowRegister::Kind::Document, false); // hidden
    auto p = makeWindow(WindowRegister::Kind::Floating);
    EXPECT_EQ(reg.windowAt(0), p.get());
    EXPECT_EQ(reg.windowAt(1), b.get());
    EXPECT_EQ(reg.windowAt(2), a.get());
    EXPECT_EQ(reg.kindOf(p.get()), WindowRegister::Kind::Floating);
    // By default only visible windows count, so the hidden b is passed over for a. Passing false
    // includes hidden ones and gives b, which was added later.
    EXPECT_EQ(reg.frontmost(WindowRegister::Kind::Document), a.get());
    EXPECT_EQ(reg.frontmost(WindowRegister::Kind::Document, false), b.get());

    // Activating b also shows it and moves it to the front of the whole order, ahead of the
    // floating window.
    ASSERT_TRUE(activate(b.get()));
    EXPECT_EQ(reg.windowAt(0), b.get());
    EXPECT_EQ(reg.frontmost(WindowRegister::Kind::Document), b.get());
    ASSERT_TRUE(activate(a.get()));
    EXPECT_EQ(reg.windows(WindowRegister::Kind::Document), QList<QWidget *>({a.get(), b.get()}));

    // The count is compared relatively because the register is shared by the whole process.
    const int before = reg.count();
    // Kept only as a value to look up after the window is destroyed; it is never dereferenced.
    QWidget *gone = a.get();
    a.reset();
    EXPECT_EQ(reg.count(), before - 1);
    EXPECT_FALSE(reg.contains(gone));
    EXPECT_EQ(reg.frontmost(WindowRegister::Kind::Document), b.get());
}

TEST(WindowRegister, AWindowNotFramedYetTakesTheFrameOfAFramedOneAndHearsOfItsOwn)
{
    WindowRegister &reg = WindowRegister::instance();
    // On view but without a frame, as a window is until the window manager
    // has framed it: it stands in for no other window's frame, and the
    // style's title bar is the guess.
    auto unframed = makeWindow(WindowRegister::Kind::Document, false);
    unframed->setWindowFlag(Qt::FramelessWindowHint);
    unframed->show();
    auto fresh = makeWindow(WindowRegister::Kind::Document, false);
    const int titleBar = fresh->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, fresh.get());
    // The guess has a title bar at the top and nothing on the other sides.
    EXPECT_EQ(reg.frameMargins(fresh.get()), QMargins(0, titleBar, 0, 0));

    // A framed window of another kind stands in for it.
    auto palette = makeWindow(WindowRegister::Kind::Floating);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette.get()));
    const QMargins framed = reg.frameMargins(palette.get());
    // Stops here if the window got no frame, since the comparison below would then prove nothing.
    ASSERT_FALSE(framed.isNull());
    EXPECT_EQ(reg.frameMargins(fresh.get()), framed);

    // Once shown and framed, the window hears of it, once; a framed one at once.
    int heard = 0;
    WindowRegister::whenFramed(fresh.get(), [&] { ++heard; });
    EXPECT_EQ(heard, 0);
    fresh->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard > 0; }, 2000));
    // Moving the window causes further window events; the callback must not run a second time for
    // them.
    fresh->move(fresh->pos() + QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(heard, 1);
    // No events are processed before the next check, so for a framed window the callback has to
    // run inside this call, taking heard from 1 to 2.
    WindowRegister::whenFramed(palette.get(), [&] { ++heard; });
    EXPECT_EQ(heard, 2);
}

TEST(ApplicationMenuWindow, ShowsWhileNoDocumentIsVisibleAndCloseMeansQuit)
{
    SmallModel s;
    int quits = 0;
    s.model.setQuitAction([&] { ++quits; });
    ApplicationMenuWindow appWin(s.model);
    // Needed once for the first state. After that the window follows documents being shown and
    // hidden without another call.
    appWin.refresh();
    EXPECT_TRUE(appWin.isVisible());
    EXPECT_NE(MenuModel::actionFor(appWin.menuBar(), s.plain), nullptr);

    auto doc = makeWindow(WindowRegister::Kind::Document);
    EXPECT_FALSE(appWin.isVisible());
    doc->hide();
    EXPECT_TRUE(appWin.isVisible());

    bool abortQuit = true;
    s.model.addApplicationHandler("ThingQuit", [&] { return abortQuit; });
    // Closing goes through the Quit item's dispatch. The handler's true answer stops it, so the
    // window stays and quits remains 0; when it answers false, the quit action runs.
    appWin.close();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(appWin.isVisible());
    abortQuit = false;
    appWin.close();
    EXPECT_EQ(quits, 1);
}

TEST(MenuItem, PopUpAnswersTheChosenItemThroughTheHook)
{
    MenuItem menu;
    MenuItem *second = nullptr;
    menu.append(std::make_unique<MenuItem>("One"));
    second = menu.append(std::make_unique<MenuItem>("Two"));
    QPoint seenAt;
    // The hook stands in for a real popup, which would wait for the user. Children count from
    // zero, so child(1) is "Two".
    auto old = MenuItem::setPopUpHook([&](MenuItem &m, const QPoint &pos) {
        seenAt = pos;
        return m.child(1);
    });
    EXPECT_EQ(menu.popUp(QPoint(5, 6)), second);
    EXPECT_EQ(seenAt, QPoint(5, 6));
    // The hook is static and its lambda refers to locals of this test, so the previous one must be
    // put back before they go out of scope.
    MenuItem::setPopUpHook(old);
}
