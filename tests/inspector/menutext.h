#pragma once
// Pop-up menus in tests: a menu as lines of text, and an item by its tag.

#include "platform/menumodel.h"

#include <QStringList>

namespace menutext {

// "caption|tag", "-" for a separator, "Title >" for a submenu with its
// items indented below it.
inline QStringList describe(const MenuItem &menu, const QString &indent = QString())
{
    QStringList out;
    for (int i = 0; i < menu.count(); ++i) {
        const MenuItem *it = menu.child(i);
        if (it->isSeparator())
            out << indent + u'-';
        else if (it->isMenu())
            out << indent + it->text() + QStringLiteral(" >") << describe(*it, indent + QStringLiteral("  "));
        else
            out << indent + it->text() + u'|' + it->tag().toString();
    }
    return out;
}

// The first item tagged tag, submenus included; none when there is none.
inline MenuItem *findTag(MenuItem &menu, const QString &tag)
{
    for (int i = 0; i < menu.count(); ++i) {
        MenuItem *it = menu.child(i);
        if (it->isMenu()) {
            if (MenuItem *hit = findTag(*it, tag))
                return hit;
        } else if (it->tag().toString() == tag) {
            return it;
        }
    }
    return nullptr;
}

} // namespace menutext
