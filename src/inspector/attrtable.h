#pragma once
// The attributes the palette knows by name: each with the name that labels
// its row and names it in the add-attribute menu, and the help text its
// row's label shows. Separators ("-") stand between the groups of script
// events, as the add-attribute menu shows them.

#include <QString>
#include <QStringList>

namespace attrtable {

// The three parallel lists, English, separators included, in menu order.
const QStringList &names();
const QStringList &displayNames();
const QStringList &helpTexts();

// The display name of an attribute in the user's language; an attribute
// the table lacks comes back as it is, untranslated.
QString humanTag(const QString &tag);

// The help tag of the row that shows tag: the name, a line end and the
// localized help text. shape is the first shown area's SHAPE, used for
// COORDS; isMap marks the map-name row (NAME). An attribute the table lacks
// gives its name alone.
QString getHelpTag(const QString &tag, bool isMap, const QString &shape);

} // namespace attrtable
