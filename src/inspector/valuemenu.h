#pragma once
// The items of a palette row's value shortcut menu: ready values for the
// field (the same attribute elsewhere in this document and, one submenu per
// document, in the other open documents; the frame targets; the other maps'
// names), the coordinates' commands, the link helpers and the long-value
// editor. Building the menu shows nothing; the palette pops it up and
// applies the chosen item by its tag.

#include "platform/menumodel.h"

#include <QList>
#include <QString>
#include <memory>

class MapDocument;

namespace valuemenu {

// The tags of the command items. A ready value's tag is the value itself.
inline const QString kPercentage = QStringLiteral("percentage");
inline const QString kAbsolute = QStringLiteral("absolute");
inline const QString kBounds = QStringLiteral("bounds");
// These start with a TAB, which no value can: values are cleaned of TABs,
// and a lone TAB marks an attribute without a value.
inline const QString kMail = QStringLiteral("\tmail");
inline const QString kChoose = QStringLiteral("\tchoose");
inline const QString kEdit = QStringLiteral("\tedit");

// Another open document, as its Window menu entry names it.
struct OtherDocument {
    QString title;
    const MapDocument *doc = nullptr;
};

struct Request {
    const MapDocument *doc = nullptr;   // the palette's document
    QString attr;                       // the row's attribute name
    QString text;                       // the field's text
    bool mapNameRow = false;            // row 0 with no area selected
    bool tooWide = false;               // the text is wider than the field
    QList<OtherDocument> others;        // in the Window menu's order, without doc
};

// Whether the row has a menu at all; stops at the first item found.
bool hasMenu(const Request &r);
// The menu: its items, separators and submenus; empty when there is none.
std::unique_ptr<MenuItem> build(const Request &r);

} // namespace valuemenu
