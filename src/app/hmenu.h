#pragma once
// Makes the items of the program's pop-up and contextual menus. Every item
// carries a tag, so the code that shows the menu tells by the tag what was
// chosen, whatever the localized caption says.

#include "platform/menumodel.h"

#include <QPixmap>
#include <QVariant>
#include <memory>

class HMenu {
public:
    // A new item with the caption, tag, icon (a null picture gives none) and
    // check mark. A tag whose text form is empty becomes the caption.
    std::unique_ptr<MenuItem> getHMenu(const QString &text, const QVariant &tag,
                                       const QPixmap &icon, bool checked) const;
    std::unique_ptr<MenuItem> getHMenu(const QString &text, const QVariant &tag,
                                       bool checked) const;
    // A new separator: caption "-" and tag "-".
    std::unique_ptr<MenuItem> getSeparator() const;
};
