#pragma once
// The menu model: one tree of menu items, shown in every window that asks for
// a menu bar, with dispatch of chosen commands by item name and the
// enable-menu-items pass.
//
// Items are found by name (members of a family share a name and differ by
// index). A chosen item is offered, by its name, to the handlers along the
// chain: the focused control and its parents up to its window, then the
// frontmost visible document window (WindowRegister), then the application.
// A handler answers true to end the dispatch; when none does, the item's own
// action runs (Event_Action: the Quit item quits, a subclass may do more).
//
// The enable pass runs before a menu opens, before a shortcut is matched,
// and on request. It first sets every command item to its AutoEnable flag
// (items without AutoEnable are disabled) and every menu and submenu title
// to enabled, then asks the participants in this order: the focused
// control's chain, the frontmost document window, the application, and
// every item of the tree (Event_EnableMenu, e.g. the Window menu's entries).
// Last, a command item that is still enabled but that nobody would take if
// it were chosen now (no handler under its name along the chain or in the
// application, and no action of its own) is disabled: a usable item always
// does something.
//
// Keys: Command is Ctrl, Option is Alt.

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class MenuModel;

// The keyboard shortcut of an item. Command is implied whenever there is a key.
struct MenuShortcut {
    QString key;        // one character ("S", "=", ",", "1"); empty: no shortcut
    bool shift = false;
    bool option = false;

    bool isEmpty() const { return key.isEmpty(); }
    // "Cmd+Shift+Option+-" notation; the empty text for none.
    QString keyboardShortcut() const;
    static MenuShortcut fromKeyboardShortcut(const QString &s);
    // The key alone, or behind "shift-", "option-" or "option-shift-".
    QString commandKey() const;
    static MenuShortcut fromCommandKey(const QString &s);
    // As Linux uses it: Ctrl (+Shift) (+Alt) + the key.
    QKeySequence keySequence() const;
    bool operator==(const MenuShortcut &o) const = default;
};

class MenuItem {
public:
    enum class Kind {
        Plain,
        ApplicationMenu, // shown in the platform's application menu (About)
        Quit,            // its own action quits the application
        Preferences,
    };
    static constexpr int NoIndex = -1;

    explicit MenuItem(const QString &text = QString(), Kind kind = Kind::Plain);
    virtual ~MenuItem();
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;

    Kind kind() const { return m_kind; }

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Family members carry 1, 2, ...; other items NoIndex.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // The caption; "-" makes the item a separator.
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool isSeparator() const { return m_text == QStringLiteral("-"); }

    // Both notations set and read the same shortcut.
    QString keyboardShortcut() const { return m_shortcut.keyboardShortcut(); }
    void setKeyboardShortcut(const QString &s);
    QString commandKey() const { return m_shortcut.commandKey(); }
    void setCommandKey(const QString &s);
    const MenuShortcut &shortcut() const { return m_shortcut; }
    void setShortcut(const MenuShortcut &s);
    // A second key that chooses the item, shown nowhere in the menus: the
    // key Linux users press for a command whose shortcut is the Mac's.
    // Empty for none.
    const QKeySequence &alternateKey() const { return m_alternateKey; }
    void setAlternateKey(const QKeySequence &key);

    bool autoEnable() const { return m_autoEnable; }
    void setAutoEnable(bool on) { m_autoEnable = on; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool checked() const { return m_checked; }
    void setChecked(bool on);

    const QVariant &tag() const { return m_tag; }
    void setTag(const QVariant &tag) { m_tag = tag; }
    const QPixmap &icon() const { return m_icon; }
    void setIcon(const QPixmap &icon);

    // Children, in the order appended. An item with children, or one marked
    // as a submenu (a menu that may be empty), is a menu title.
    int count() const { return int(m_children.size()); }
    MenuItem *child(int i) const;
    MenuItem *parent() const { return m_parent; }
    bool isMenu() const { return m_submenu || !m_children.empty(); }
    void setSubmenu(bool on);
    MenuItem *append(std::unique_ptr<MenuItem> item);
    MenuItem *insert(int i, std::unique_ptr<MenuItem> item);
    // Takes the child out of this item; the caller owns it.
    std::unique_ptr<MenuItem> take(MenuItem *child);
    // Detaches this item from its parent. Safe from inside its own event
    // handlers: in a model the item is deleted once the current pass or
    // dispatch is over (or at the next turn of the event loop); outside a
    // model it is deleted at once.
    void removeFromParent();

    // This item or the first item below it (depth first) with the name, and
    // for index != NoIndex that index as well; nullptr when none.
    MenuItem *find(const QString &name, int index = NoIndex);

    // The model whose tree holds this item, nullptr for a free item.
    MenuModel *model() const { return m_model; }

    // Enable pass: called for every item of the tree, after the windows and
    // the application have had their turn.
    virtual void Event_EnableMenu() {}
    // The item's own action, run when no handler ended the dispatch. The
    // Quit item's runs the model's quit action. Answers whether it acted.
    virtual bool Event_Action();
    // Whether the item has an action of its own, which keeps it usable in
    // the enable pass without any handler. A subclass whose Event_Action
    // acts answers true here too.
    virtual bool hasOwnAction() const;

    // Shows the children of this item as a pop-up menu at the global
    // position and answers the chosen item, nullptr when none was chosen.
    MenuItem *popUp(const QPoint &globalPos);
    // Tests replace the pop-up with a hook; answers the previous hook.
    using PopUpHook = std::function<MenuItem *(MenuItem &menu, const QPoint &pos)>;
    static PopUpHook setPopUpHook(PopUpHook hook);

private:
    friend class MenuModel;
    void attach(MenuModel *model);
    void changed();

    Kind m_kind;
    QString m_name;
    int m_index = NoIndex;
    QString m_text;
    MenuShortcut m_shortcut;
    QKeySequence m_alternateKey;
    bool m_autoEnable = true;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_submenu = false;
    QVariant m_tag;
    QPixmap m_icon;
    MenuItem *m_parent = nullptr;
    MenuModel *m_model = nullptr;
    std::vector<std::unique_ptr<MenuItem>> m_children;
};

class MenuModel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(int index)>;
    using Enabler = std::function<void()>;

    explicit MenuModel(QObject *parent = nullptr);
    ~MenuModel() override;

    // The invisible root; its children are the menus of the bar.
    MenuItem &root() { return *m_root; }
    // Appends a new item under parent (the root when nullptr) and answers it.
    MenuItem *add(MenuItem *parent, const QString &name, const QString &text,
                  MenuItem::Kind kind = MenuItem::Kind::Plain);
    // The item of that name anywhere in the tree; for a family, the member
    // with the index (NoIndex: the first member). nullptr when none.
    MenuItem *item(const QString &name, int index = MenuItem::NoIndex) const;

    // The application's menu bar, which the global item accessors use.
    static MenuModel *applicationMenuBar();
    static void setApplicationMenuBar(MenuModel *bar);

    // --- Handlers, attached by item name; attaching again under the same
    // owner and name replaces. A family's handler gets the index of the
    // chosen member (NoIndex for other items). A handler of a QObject owner
    // goes with the owner. Application handlers and the application enabler
    // go with their guard when one is given (the application object).
    void addHandler(QObject *owner, const QString &name, Handler handler);
    void addHandler(QObject *owner, const QString &name, std::function<bool()> handler);
    void addApplicationHandler(const QString &name, Handler handler, QObject *guard = nullptr);
    void addApplicationHandler(const QString &name, std::function<bool()> handler,
                               QObject *guard = nullptr);
    // Enable-menu-items participants: a control or window, and the application.
    void addEnabler(QObject *owner, Enabler enabler);
    void setApplicationEnabler(Enabler enabler, QObject *guard = nullptr);

    // The Quit item's own action; by default QCoreApplication::quit().
    void setQuitAction(std::function<void()> action);
    void quit();

    // --- Dispatch. Answers true when a handler ended it or the item's own
    // action ran. The by-name form finds the item first (false when none).
    bool dispatch(MenuItem *item);
    bool dispatch(const QString &name, int index = MenuItem::NoIndex);

    // --- The enable-menu-items pass, at once.
    void enableMenuItems();
    // Whether a pass is running: the states of its items are not final yet.
    bool enablePassRunning() const { return m_passRunning; }
    // One pass at the next turn of the event loop (requests coalesce).
    void requestEnableMenuItems();

    // The owners asked along the chain, first to last, for tests and tools:
    // the focus chain, the frontmost visible document window; the application
    // is implied at the end.
    QList<QObject *> handlerChain() const;

    // --- Qt binding. A menu bar for a window, mirroring the model: captions,
    // shortcuts, enabled state, check marks and icons follow every change;
    // a chosen action dispatches its item; opening a menu runs the enable
    // pass, and so does a Ctrl key press in a window before shortcuts match.
    // F10 in the bar's window opens its first menu (openFirstMenu).
    QMenuBar *createMenuBar(QWidget *parent);
    // Opens the first usable menu of a bar made by createMenuBar, as F10
    // does; the arrow keys then move through the menus and their items.
    void openFirstMenu(QMenuBar *bar);
    // The action that shows item in a bar made by createMenuBar.
    static QAction *actionFor(QMenuBar *bar, const MenuItem *item);

Q_SIGNALS:
    void itemChanged(MenuItem *item);
    void childrenChanged(MenuItem *parent);
    void itemRemoved(MenuItem *item);
    // The enable-menu-items pass is over: its items hold their final states.
    void enablePassEnded();

private:
    friend class MenuItem;
    struct HandlerEntry {
        QPointer<QObject> owner; // the application's guard, if any
        bool application = false;
        bool guarded = false;
        QString name;
        Handler handler;
    };
    struct EnablerEntry {
        QPointer<QObject> owner;
        Enabler enabler;
    };
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemAttached(MenuItem *item);
    void itemDetached(MenuItem *item);
    void deferDelete(std::unique_ptr<MenuItem> item);
    void emptyTrash();
    bool runHandlers(QObject *owner, bool application, const QString &name, int index);
    void pruneHandlers();
    void disableUntakenItems(const QList<QPointer<QObject>> &chain);

    std::unique_ptr<MenuItem> m_root;
    std::vector<HandlerEntry> m_handlers;
    std::vector<EnablerEntry> m_enablers;
    Enabler m_appEnabler;
    QPointer<QObject> m_appEnablerGuard;
    bool m_appEnablerGuarded = false;
    std::function<void()> m_quitAction;
    std::vector<std::unique_ptr<MenuItem>> m_trash;
    int m_busy = 0;
    int m_barCount = 0;
    bool m_passRunning = false;
    bool m_passRequested = false;
    bool m_shortcutPassDone = false;
};

// The small application window that carries the menu bar while no document
// window is visible. It shows and hides itself as document windows come and
// go (WindowRegister); closing it runs the Quit command.
class ApplicationMenuWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ApplicationMenuWindow(MenuModel &model, QWidget *parent = nullptr);
    // Shows the window exactly while no document window is visible.
    void refresh();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MenuModel &m_model;
};
