#include "mapsmenuitem.h"

#include "app/menubar.h"
#include "document/mainwin.h"

mapsMenuItem::mapsMenuItem(mainWin *w)
    : wRef(w)
{
    setText(w->winTitle());
    setTag(QVariant::fromValue(static_cast<QObject *>(w)));
    MenuItem *maps = mapsMenu();
    const int entries = maps ? maps->count() : 0;
    if (entries < 9)
        setCommandKey(QString::number(entries + 1));
}

mapsMenuItem::~mapsMenuItem() = default;

QObject *mapsMenuItem::windowOf(const MenuItem *item)
{
    // The entry outlives its window until the next menu update: only the
    // guarded reference says whether the window is still there.
    const auto *entry = dynamic_cast<const mapsMenuItem *>(item);
    return entry ? static_cast<QObject *>(entry->wRef.data()) : nullptr;
}

void mapsMenuItem::renumber(MenuItem &maps)
{
    for (int i = 0; i < maps.count() && i < 9; ++i)
        maps.child(i)->setCommandKey(QString::number(i + 1));
}

void mapsMenuItem::Event_EnableMenu()
{
    MenuItem *maps = parent();
    // A closed window may wait a moment for its deletion: gone all the same.
    if (!wRef || wRef->hasClosed())
        removeFromParent();
    if (maps)
        renumber(*maps);
}

bool mapsMenuItem::Event_Action()
{
    if (mainWin *w = wRef.data()) {
        w->restoreMinimized();
        w->show();
        w->raise();
        w->activateWindow();
    }
    return true;
}
