#include "menumodel.h"

#include "windowregister.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------
// Shortcuts

namespace {
const QString kCmd = QStringLiteral("Cmd+");
const QString kShift = QStringLiteral("Shift+");
const QString kOption = QStringLiteral("Option+");
const QString kOptionShift = QStringLiteral("option-shift-");
const QString kShiftOption = QStringLiteral("shift-option-");
const QString kShiftPrefix = QStringLiteral("shift-");
const QString kOptionPrefix = QStringLiteral("option-");
} // namespace

QString MenuShortcut::keyboardShortcut() const
{
    if (key.isEmpty())
        return QString();
    QString s = kCmd;
    if (shift)
        s += kShift;
    if (option)
        s += kOption;
    return s + key;
}

MenuShortcut MenuShortcut::fromKeyboardShortcut(const QString &text)
{
    MenuShortcut sc;
    QString s = text;
    for (;;) {
        // A key of its own ("Cmd++") is never taken for a modifier.
        if (s.size() > kCmd.size() && s.startsWith(kCmd, Qt::CaseInsensitive)) {
            s.remove(0, kCmd.size());
        } else if (s.size() > kShift.size() && s.startsWith(kShift, Qt::CaseInsensitive)) {
            sc.shift = true;
            s.remove(0, kShift.size());
        } else if (s.size() > kOption.size() && s.startsWith(kOption, Qt::CaseInsensitive)) {
            sc.option = true;
            s.remove(0, kOption.size());
        } else {
            break;
        }
    }
    sc.key = s;
    if (sc.key.isEmpty())
        sc = MenuShortcut();
    return sc;
}

QString MenuShortcut::commandKey() const
{
    if (key.isEmpty())
        return QString();
    if (shift && option)
        return kOptionShift + key;
    if (shift)
        return kShiftPrefix + key;
    if (option)
        return kOptionPrefix + key;
    return key;
}

MenuShortcut MenuShortcut::fromCommandKey(const QString &text)
{
    MenuShortcut sc;
    QString s = text;
    auto take = [&s](const QString &prefix) {
        if (s.size() > prefix.size() && s.startsWith(prefix, Qt::CaseInsensitive)) {
            s.remove(0, prefix.size());
            return true;
        }
        return false;
    };
    if (take(kOptionShift) || take(kShiftOption)) {
        sc.shift = sc.option = true;
    } else if (take(kShiftPrefix)) {
        sc.shift = true;
    } else if (take(kOptionPrefix)) {
        sc.option = true;
    }
    sc.key = s;
    if (sc.key.isEmpty())
        sc = MenuShortcut();
    return sc;
}

QKeySequence MenuShortcut::keySequence() const
{
    if (key.isEmpty())
        return QKeySequence();
    int code = 0;
    if (key.size() == 1) {
        // Qt's codes of printable keys are the upper-case characters.
        code = key.at(0).toUpper().unicode();
    } else {
        const QKeySequence named = QKeySequence::fromString(key, QKeySequence::PortableText);
        if (named.isEmpty())
            return QKeySequence();
        code = named[0].key();
    }
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (shift)
        mods |= Qt::ShiftModifier;
    if (option)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(code)));
}

// ---------------------------------------------------------------------------
// MenuItem

namespace {
MenuItem::PopUpHook &popUpHook()
{
    static MenuItem::PopUpHook hook;
    return hook;
}
} // namespace

MenuItem::MenuItem(const QString &text, Kind kind) : m_kind(kind), m_text(text) {}

MenuItem::~MenuItem() = default;

void MenuItem::changed()
{
    if (m_model)
        Q_EMIT m_model->itemChanged(this);
}

void MenuItem::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    changed();
}

void MenuItem::setKeyboardShortcut(const QString &s)
{
    setShortcut(MenuShortcut::fromKeyboardShortcut(s));
}

void MenuItem::setCommandKey(const QString &s)
{
    setShortcut(MenuShortcut::fromCommandKey(s));
}

void MenuItem::setShortcut(const MenuShortcut &s)
{
    if (m_shortcut == s)
        return;
    m_shortcut = s;
    changed();
}

void MenuItem::setAlternateKey(const QKeySequence &key)
{
    if (m_alternateKey == key)
        return;
    m_alternateKey = key;
    changed();
}

void MenuItem::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    changed();
}

void MenuItem::setChecked(bool on)
{
    if (m_checked == on)
        return;
    m_checked = on;
    changed();
}

void MenuItem::setIcon(const QPixmap &icon)
{
    m_icon = icon;
    changed();
}

void MenuItem::setSubmenu(bool on)
{
    if (m_submenu == on)
        return;
    m_submenu = on;
    if (m_model && m_parent)
        Q_EMIT m_model->childrenChanged(m_parent);
}

MenuItem *MenuItem::child(int i) const
{
    return i >= 0 && i < count() ? m_children[size_t(i)].get() : nullptr;
}

MenuItem *MenuItem::append(std::unique_ptr<MenuItem> item)
{
    return insert(count(), std::move(item));
}

MenuItem *MenuItem::insert(int i, std::unique_ptr<MenuItem> item)
{
    if (!item)
        return nullptr;
    if (item->m_parent)
        item = item->m_parent->take(item.get());
    i = qBound(0, i, count());
    MenuItem *raw = item.get();
    raw->m_parent = this;
    m_children.insert(m_children.begin() + i, std::move(item));
    raw->attach(m_model);
    if (m_model)
        Q_EMIT m_model->childrenChanged(this);
    return raw;
}

void MenuItem::attach(MenuModel *model)
{
    if (m_model && m_model != model)
        Q_EMIT m_model->itemRemoved(this);
    m_model = model;
    for (auto &c : m_children)
        c->attach(model);
}

std::unique_ptr<MenuItem> MenuItem::take(MenuItem *child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() != child)
            continue;
        std::unique_ptr<MenuItem> out = std::move(*it);
        m_children.erase(it);
        out->m_parent = nullptr;
        out->attach(nullptr);
        if (m_model)
            Q_EMIT m_model->childrenChanged(this);
        return out;
    }
    return nullptr;
}

void MenuItem::removeFromParent()
{
    if (!m_parent)
        return;
    MenuModel *model = m_model;
    std::unique_ptr<MenuItem> self = m_parent->take(this);
    if (model)
        model->deferDelete(std::move(self));
    // else: self goes out of scope and this item is deleted now
}

MenuItem *MenuItem::find(const QString &name, int index)
{
    if (m_name.compare(name, Qt::CaseInsensitive) == 0 && (index == NoIndex || m_index == index))
        return this;
    for (auto &c : m_children)
        if (MenuItem *hit = c->find(name, index))
            return hit;
    return nullptr;
}

bool MenuItem::hasOwnAction() const
{
    return m_kind == Kind::Quit;
}

bool MenuItem::Event_Action()
{
    if (m_kind != Kind::Quit)
        return false;
    if (m_model)
        m_model->quit();
    else
        QCoreApplication::quit();
    return true;
}

MenuItem::PopUpHook MenuItem::setPopUpHook(PopUpHook hook)
{
    PopUpHook old = std::move(popUpHook());
    popUpHook() = std::move(hook);
    return old;
}

namespace {
QString actionText(const QString &caption)
{
    QString t = caption;
    t.replace(u'&', QStringLiteral("&&")); // captions carry no mnemonics
    return t;
}

void fillPopUp(QMenu *menu, MenuItem *item, QHash<QAction *, MenuItem *> &map)
{
    for (int i = 0; i < item->count(); ++i) {
        MenuItem *c = item->child(i);
        if (c->isSeparator()) {
            menu->addSeparator();
        } else if (c->isMenu()) {
            QMenu *sub = menu->addMenu(actionText(c->text()));
            sub->setEnabled(c->enabled());
            fillPopUp(sub, c, map);
        } else {
            QAction *a = menu->addAction(actionText(c->text()));
            a->setEnabled(c->enabled());
            if (!c->icon().isNull())
                a->setIcon(QIcon(c->icon()));
            if (c->checked()) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            map.insert(a, c);
        }
    }
}
} // namespace

MenuItem *MenuItem::popUp(const QPoint &globalPos)
{
    if (popUpHook())
        return popUpHook()(*this, globalPos);
    QMenu menu;
    QHash<QAction *, MenuItem *> map;
    fillPopUp(&menu, this, map);
    QAction *chosen = menu.exec(globalPos);
    return chosen ? map.value(chosen, nullptr) : nullptr;
}

// ---------------------------------------------------------------------------
// Binding of a model to one QMenuBar

namespace {
const char *const kBindingName = "zentar_menu_binding";

QAction::MenuRole roleOf(MenuItem::Kind kind)
{
    switch (kind) {
    case MenuItem::Kind::ApplicationMenu: return QAction::AboutRole;
    case MenuItem::Kind::Quit: return QAction::QuitRole;
    case MenuItem::Kind::Preferences: return QAction::PreferencesRole;
    case MenuItem::Kind::Plain: break;
    }
    return QAction::NoRole;
}
} // namespace

class MenuBarBinding : public QObject {
public:
    MenuBarBinding(MenuModel *model, QMenuBar *bar) : QObject(bar), m_model(model), m_bar(bar)
    {
        setObjectName(QString::fromLatin1(kBindingName));
        // A pass first makes every menu available and then lets its
        // participants turn some off again. The bar follows only the states
        // the pass ends with: a menu of the bar that changes, even back and
        // forth, makes Qt forget which menu is open, and the arrow keys
        // would no longer move on from it.
        QObject::connect(model, &MenuModel::itemChanged, this, [this](MenuItem *item) {
            if (m_model && m_model->enablePassRunning()) {
                if (!m_pending.contains(item))
                    m_pending << item;
                return;
            }
            sync(item);
        });
        QObject::connect(model, &MenuModel::enablePassEnded, this, [this] {
            const QList<MenuItem *> pending = std::exchange(m_pending, {});
            for (MenuItem *item : pending)
                sync(item);
        });
        QObject::connect(model, &MenuModel::childrenChanged, this,
                         [this](MenuItem *parent) { rebuildChildren(parent); });
        QObject::connect(model, &MenuModel::itemRemoved, this,
                         [this](MenuItem *item) { forget(item); });
        rebuildAll();
    }

    QAction *action(const MenuItem *item) const { return m_actions.value(item, nullptr); }

private:
    void rebuildAll()
    {
        clearWidget(m_bar);
        m_actions.clear();
        m_menus.clear();
        MenuItem &root = m_model->root();
        for (int i = 0; i < root.count(); ++i)
            m_bar->addAction(makeAction(root.child(i), m_bar));
    }

    void rebuildChildren(MenuItem *parent)
    {
        QMenu *menu = m_menus.value(parent, nullptr);
        if (parent == &m_model->root() || !menu) {
            rebuildAll();
            return;
        }
        for (QAction *a : menu->actions())
            dropAction(menu, a);
        populate(menu, parent);
    }

    void populate(QMenu *menu, MenuItem *item)
    {
        for (int i = 0; i < item->count(); ++i)
            menu->addAction(makeAction(item->child(i), menu));
    }

    QAction *makeAction(MenuItem *item, QWidget *owner)
    {
        QAction *a = nullptr;
        if (item->isMenu()) {
            auto *menu = new QMenu(owner);
            m_menus.insert(item, menu);
            QObject::connect(menu, &QMenu::aboutToShow, m_model.data(), [m = m_model.data()] {
                m->enableMenuItems();
            });
            populate(menu, item);
            a = menu->menuAction();
        } else {
            a = new QAction(owner);
            if (item->isSeparator()) {
                a->setSeparator(true);
            } else {
                a->setMenuRole(roleOf(item->kind()));
                QObject::connect(a, &QAction::triggered, this, [this, item, a] {
                    if (!m_model || m_actions.value(item, nullptr) != a)
                        return;
                    sync(item); // a check mark belongs to the model, not to Qt
                    m_model->dispatch(item);
                });
            }
        }
        a->setObjectName(item->name());
        m_actions.insert(item, a);
        sync(item);
        return a;
    }

    void sync(MenuItem *item)
    {
        QAction *a = m_actions.value(item, nullptr);
        if (!a)
            return;
        if (item->isSeparator() && !item->isMenu()) {
            a->setSeparator(true);
            return;
        }
        a->setSeparator(false);
        if (QMenu *menu = m_menus.value(item, nullptr)) {
            menu->setTitle(actionText(item->text()));
            a->setEnabled(item->enabled());
            return;
        }
        a->setText(actionText(item->text()));
        // The menu shows the first key, the item's own shortcut.
        QList<QKeySequence> keys;
        for (const QKeySequence &k : {item->shortcut().keySequence(), item->alternateKey()})
            if (!k.isEmpty())
                keys << k;
        a->setShortcuts(keys);
        a->setEnabled(item->enabled());
        a->setCheckable(item->checked());
        a->setChecked(item->checked());
        a->setIcon(item->icon().isNull() ? QIcon() : QIcon(item->icon()));
    }

    void forget(MenuItem *item)
    {
        m_pending.removeAll(item);
        QAction *a = m_actions.take(item);
        QMenu *menu = m_menus.take(item);
        if (!a)
            return;
        for (QObject *o : a->associatedObjects())
            if (auto *w = qobject_cast<QWidget *>(o))
                w->removeAction(a);
        if (menu)
            menu->deleteLater();
        else
            a->deleteLater();
    }

    void dropAction(QWidget *from, QAction *a)
    {
        from->removeAction(a);
        for (auto it = m_actions.begin(); it != m_actions.end();) {
            if (it.value() == a) {
                m_menus.remove(it.key());
                it = m_actions.erase(it);
            } else {
                ++it;
            }
        }
        if (QMenu *sub = a->menu()) {
            for (QAction *c : sub->actions())
                dropAction(sub, c);
            sub->deleteLater();
        } else {
            a->deleteLater();
        }
    }

    void clearWidget(QWidget *w)
    {
        for (QAction *a : w->actions())
            dropAction(w, a);
    }

    QPointer<MenuModel> m_model; // a bar may outlive its model
    QMenuBar *m_bar;
    QHash<const MenuItem *, QAction *> m_actions;
    QHash<const MenuItem *, QMenu *> m_menus;
    QList<MenuItem *> m_pending; // changed during the running pass
};

// ---------------------------------------------------------------------------
// MenuModel

namespace {
MenuModel *g_applicationBar = nullptr;
}

MenuModel::MenuModel(QObject *parent) : QObject(parent), m_root(std::make_unique<MenuItem>())
{
    m_root->m_model = this;
    m_root->m_submenu = true;
    if (qApp)
        qApp->installEventFilter(this);
    connect(&WindowRegister::instance(), &WindowRegister::changed, this,
            &MenuModel::requestEnableMenuItems);
}

MenuModel::~MenuModel()
{
    if (g_applicationBar == this)
        g_applicationBar = nullptr;
    // The tree goes without telling anyone: the bindings are gone or going.
    blockSignals(true);
}

MenuItem *MenuModel::add(MenuItem *parent, const QString &name, const QString &text,
                         MenuItem::Kind kind)
{
    auto item = std::make_unique<MenuItem>(text, kind);
    item->setName(name);
    return (parent ? parent : m_root.get())->append(std::move(item));
}

MenuItem *MenuModel::item(const QString &name, int index) const
{
    for (int i = 0; i < m_root->count(); ++i)
        if (MenuItem *hit = m_root->child(i)->find(name, index))
            return hit;
    return nullptr;
}

MenuModel *MenuModel::applicationMenuBar()
{
    return g_applicationBar;
}

void MenuModel::setApplicationMenuBar(MenuModel *bar)
{
    g_applicationBar = bar;
}

void MenuModel::addHandler(QObject *owner, const QString &name, Handler handler)
{
    for (HandlerEntry &e : m_handlers) {
        if (!e.application && e.owner == owner && e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.handler = std::move(handler);
            return;
        }
    }
    m_handlers.push_back({owner, false, false, name, std::move(handler)});
}

void MenuModel::addHandler(QObject *owner, const QString &name, std::function<bool()> handler)
{
    addHandler(owner, name, Handler([h = std::move(handler)](int) { return h(); }));
}

void MenuModel::addApplicationHandler(const QString &name, Handler handler, QObject *guard)
{
    std::erase_if(m_handlers, [&name](const HandlerEntry &e) {
        return e.application && e.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    m_handlers.push_back({guard, true, guard != nullptr, name, std::move(handler)});
}

void MenuModel::addApplicationHandler(const QString &name, std::function<bool()> handler,
                                      QObject *guard)
{
    addApplicationHandler(name, Handler([h = std::move(handler)](int) { return h(); }), guard);
}

void MenuModel::addEnabler(QObject *owner, Enabler enabler)
{
    m_enablers.push_back({owner, std::move(enabler)});
}

void MenuModel::setApplicationEnabler(Enabler enabler, QObject *guard)
{
    m_appEnabler = std::move(enabler);
    m_appEnablerGuard = guard;
    m_appEnablerGuarded = guard != nullptr;
}

void MenuModel::setQuitAction(std::function<void()> action)
{
    m_quitAction = std::move(action);
}

void MenuModel::quit()
{
    if (m_quitAction)
        m_quitAction();
    else
        QCoreApplication::quit();
}

void MenuModel::pruneHandlers()
{
    // Handlers whose owner or guard has gone are dropped.
    std::erase_if(m_handlers, [](const HandlerEntry &e) {
        return (!e.application || e.guarded) && e.owner.isNull();
    });
}

bool MenuModel::runHandlers(QObject *owner, bool application, const QString &name, int index)
{
    pruneHandlers();
    for (const HandlerEntry &e : m_handlers) {
        if (e.application != application || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!application && e.owner.data() != owner)
            continue;
        const Handler h = e.handler; // the handler may attach others meanwhile
        return h(index);
    }
    return false;
}

QList<QObject *> MenuModel::handlerChain() const
{
    QList<QObject *> chain;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        chain << w;
        if (w->isWindow())
            break;
    }
    if (QWidget *doc = WindowRegister::instance().frontmost(WindowRegister::Kind::Document))
        if (!chain.contains(doc))
            chain << doc;
    return chain;
}

bool MenuModel::dispatch(MenuItem *item)
{
    if (!item || item->model() != this)
        return false;
    ++m_busy;
    // Owners that go away during a handler are skipped.
    QList<QPointer<QObject>> chain;
    for (QObject *o : handlerChain())
        chain << o;
    const QString name = item->name();
    const int index = item->index();
    bool handled = false;
    for (const QPointer<QObject> &o : chain) {
        if (o && runHandlers(o, false, name, index)) {
            handled = true;
            break;
        }
    }
    if (!handled)
        handled = runHandlers(nullptr, true, name, index);
    if (!handled)
        handled = item->Event_Action();
    if (--m_busy == 0)
        emptyTrash();
    return handled;
}

bool MenuModel::dispatch(const QString &name, int index)
{
    return dispatch(item(name, index));
}

void MenuModel::enableMenuItems()
{
    if (m_busy > 0 && m_passRunning)
        return; // a pass asked for inside a pass: the running one covers it
    ++m_busy;
    m_passRunning = true;

    // The framework's part: menus available, command items by AutoEnable.
    std::vector<MenuItem *> items;
    std::function<void(MenuItem *)> collect = [&](MenuItem *it) {
        for (int i = 0; i < it->count(); ++i) {
            MenuItem *c = it->child(i);
            items.push_back(c);
            collect(c);
        }
    };
    collect(m_root.get());
    for (MenuItem *it : items) {
        if (it->isMenu())
            it->setEnabled(true);
        else if (!it->isSeparator())
            it->setEnabled(it->autoEnable());
    }

    // The participants: focus chain and frontmost document, application, items.
    m_enablers.erase(std::remove_if(m_enablers.begin(), m_enablers.end(),
                                    [](const EnablerEntry &e) { return e.owner.isNull(); }),
                     m_enablers.end());
    QList<QPointer<QObject>> chain;
    for (QObject *o : handlerChain())
        chain << o;
    for (const QPointer<QObject> &o : chain) {
        if (!o)
            continue;
        std::vector<Enabler> mine;
        for (const EnablerEntry &e : m_enablers)
            if (e.owner.data() == o.data())
                mine.push_back(e.enabler);
        for (const Enabler &en : mine)
            en();
    }
    if (m_appEnablerGuarded && m_appEnablerGuard.isNull()) {
        m_appEnabler = nullptr;
        m_appEnablerGuarded = false;
    }
    if (m_appEnabler) {
        const Enabler en = m_appEnabler;
        en();
    }
    for (MenuItem *it : items)
        if (it->model() == this)
            it->Event_EnableMenu();

    disableUntakenItems(chain);

    m_passRunning = false;
    Q_EMIT enablePassEnded();
    if (--m_busy == 0)
        emptyTrash();
}

void MenuModel::disableUntakenItems(const QList<QPointer<QObject>> &chain)
{
    // The names that a dispatch would hand to a handler right now: the same
    // chain as dispatch() walks, then the application. A family's handler
    // takes every member.
    pruneHandlers();
    QSet<QString> taken;
    for (const HandlerEntry &e : m_handlers) {
        const bool reached = e.application
                             || std::any_of(chain.begin(), chain.end(), [&e](const QPointer<QObject> &o) {
                                    return o && o.data() == e.owner.data();
                                });
        if (reached)
            taken.insert(e.name.toCaseFolded());
    }
    // The tree again: participants may have added or removed items.
    std::function<void(MenuItem *)> visit = [&](MenuItem *it) {
        for (int i = 0; i < it->count(); ++i) {
            MenuItem *c = it->child(i);
            if (c->isMenu())
                visit(c);
            else if (!c->isSeparator() && c->enabled() && !c->hasOwnAction()
                     && !taken.contains(c->name().toCaseFolded()))
                c->setEnabled(false);
        }
    };
    visit(m_root.get());
}

void MenuModel::requestEnableMenuItems()
{
    if (m_passRequested)
        return;
    m_passRequested = true;
    QTimer::singleShot(0, this, [this] {
        m_passRequested = false;
        enableMenuItems();
    });
}

void MenuModel::deferDelete(std::unique_ptr<MenuItem> item)
{
    m_trash.push_back(std::move(item));
    if (m_busy == 0)
        QTimer::singleShot(0, this, [this] {
            if (m_busy == 0)
                emptyTrash();
        });
}

void MenuModel::emptyTrash()
{
    std::vector<std::unique_ptr<MenuItem>> trash;
    trash.swap(m_trash);
}

QMenuBar *MenuModel::createMenuBar(QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    new MenuBarBinding(this, bar);
    ++m_barCount;
    connect(bar, &QObject::destroyed, this, [this] { --m_barCount; });
    // The key that reaches the menus without a mouse on Linux desktops.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this, bar] { openFirstMenu(bar); });
    return bar;
}

void MenuModel::openFirstMenu(QMenuBar *bar)
{
    if (!bar)
        return;
    enableMenuItems();
    for (QAction *a : bar->actions()) {
        if (a->menu() && a->isEnabled() && a->isVisible()) {
            bar->setActiveAction(a);
            return;
        }
    }
}

QAction *MenuModel::actionFor(QMenuBar *bar, const MenuItem *item)
{
    if (!bar)
        return nullptr;
    auto *binding = bar->findChild<MenuBarBinding *>(QString::fromLatin1(kBindingName),
                                                     Qt::FindDirectChildrenOnly);
    return binding ? binding->action(item) : nullptr;
}

bool MenuModel::eventFilter(QObject *watched, QEvent *event)
{
    // Before a shortcut is matched, bring the enabled states up to date: Qt
    // sends ShortcutOverride to the focus object (and up its parents) first,
    // then matches, then sends the shortcut or the key press.
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        const auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        const bool modifierKey = key == Qt::Key_Control || key == Qt::Key_Shift
                                 || key == Qt::Key_Alt || key == Qt::Key_Meta;
        if (m_barCount > 0 && !m_shortcutPassDone && !modifierKey
            && (ke->modifiers() & Qt::ControlModifier)) {
            m_shortcutPassDone = true; // once per key, not once per parent
            enableMenuItems();
        }
        break;
    }
    case QEvent::Shortcut:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        m_shortcutPassDone = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// ApplicationMenuWindow

ApplicationMenuWindow::ApplicationMenuWindow(MenuModel &model, QWidget *parent)
    : QMainWindow(parent), m_model(model)
{
    setMenuBar(model.createMenuBar(this));
    setWindowTitle(QApplication::applicationDisplayName());
    resize(320, 1);
    // At once, not later: a window must stay visible when the last document
    // window goes, or Qt takes that for the end of the application.
    connect(&WindowRegister::instance(), &WindowRegister::changed, this,
            &ApplicationMenuWindow::refresh);
}

void ApplicationMenuWindow::refresh()
{
    setVisible(!WindowRegister::instance().anyVisible(WindowRegister::Kind::Document));
}

void ApplicationMenuWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    // The Quit command: its handlers, then the Quit item's own action.
    std::function<MenuItem *(MenuItem *)> findQuit = [&](MenuItem *it) -> MenuItem * {
        if (it->kind() == MenuItem::Kind::Quit)
            return it;
        for (int i = 0; i < it->count(); ++i)
            if (MenuItem *hit = findQuit(it->child(i)))
                return hit;
        return nullptr;
    };
    if (MenuItem *quitItem = findQuit(&m_model.root()))
        m_model.dispatch(quitItem);
    else
        m_model.quit();
}
