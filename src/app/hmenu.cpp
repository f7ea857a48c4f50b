/*
 * Builds menu items that the caller owns; the overload with an icon adds it to what the shorter
 * one makes.
 */
#include "hmenu.h"

std::unique_ptr<MenuItem> HMenu::getHMenu(const QString &text, const QVariant &tag,
                                          const QPixmap &icon, bool checked) const
{
    auto item = getHMenu(text, tag, checked);
    item->setIcon(icon);
    return item;
}

// A tag holding the number 0 reads as "0" and is kept, while a value with no text form gives way
// to the caption.
std::unique_ptr<MenuItem> HMenu::getHMenu(const QString &text, const QVariant &tag,
                                          bool checked) const
{
    auto item = std::make_unique<MenuItem>(text);
    // An item without a tag of its own is known by its caption.
    item->setTag(tag.toString().isEmpty() ? QVariant(text) : tag);
    item->setChecked(checked);
    return item;
}

std::unique_ptr<MenuItem> HMenu::getSeparator() const
{
    auto item = std::make_unique<MenuItem>(QStringLiteral("-"));
    item->setTag(QStringLiteral("-"));
    return item;
}
