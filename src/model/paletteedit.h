#pragma once
// The edits of the attributes palette, as functions of the document. The
// palette shows the records of the selected areas, or the default
// attributes when nothing is selected; every edit here writes into those
// very records, marks the document modified where the palette's edits do,
// and announces the change once.
//
// Values arrive cleaned: the palette knows each attribute's rules; the
// document only stores.

#include "mapdocument.h"

#include <QList>
#include <QString>
#include <QStringList>

// The records the palette shows: indices into attributes, in selection
// order; none stands for the default attributes.
struct PaletteTargets {
    QList<int> areas;
    bool isDefaults() const { return areas.isEmpty(); }
    bool operator==(const PaletteTargets &) const = default;
};

namespace paletteedit {

// The targets of the document's selection now.
PaletteTargets targetsOf(const MapDocument &doc);
// The target records, in order; an index that no longer names an area is
// skipped.
QList<CaseDict *> records(MapDocument &doc, const PaletteTargets &targets);
QList<const CaseDict *> records(const MapDocument &doc, const PaletteTargets &targets);

// An attribute the targets have in common.
struct Attribute {
    QString name;
    QString value;
};
// The attributes that every target holds with the same value (letter case
// ignored), SHAPE and COORDS excepted, in the order in which the targets
// name them first (the first target's order first); name and value as the
// first target that has the attribute spells them. With most >= 0, only
// the first most of them.
QList<Attribute> commonAttributes(const MapDocument &doc, const PaletteTargets &targets, int most = -1);

// What a value field of attribute attr holds after an edit that turned its
// text before into after. On a page whose charset is undeclared
// (PageOrigin::charsetUndeclared), where a character U+0080 to U+00FF in a
// value stands for a byte of the page, each such character that the edit
// put in (typed, pasted, chosen) is written as a numeric character
// reference: "Café" typed there becomes "Caf&#233;", and a browser reads it
// so whatever charset it takes the page for. Characters beyond that keep
// their form, since no byte of the page reads as them: the page's charset
// writes them as references. What the edit left as it was stays, and so
// does all of after on any other page (on a page read in the charset
// detected for it the letters stay letters: Save writes them as references,
// PageOrigin::textRead) and in the fields whose cleaning
// would not keep a reference (ACCESSKEY, TABINDEX, COORDS). Names (the
// map's, NAME, ID, TARGET) keep references and match by what they stand
// for, so they take them as any value does.
QString typedText(const MapDocument &doc, const QString &attr, const QString &before, const QString &after);

// Typing in a value field. Each marks the document modified.
// The value under key in every target.
void setValue(MapDocument &doc, const PaletteTargets &targets, const QString &key, const QString &value);
// The map's name.
void setMapName(MapDocument &doc, const QString &name);
// Each target's COORDS: text normalized for the target's own shape. True
// (and the areas announced, so the canvas is redrawn) when the last
// target's coordinates differ from what the first target held before.
bool setCoords(MapDocument &doc, const PaletteTargets &targets, const QString &text);

// Row order. rows are the attribute names of the palette's rows, top to
// bottom; those the first target holds are the shown names. In every
// target the shown names keep the places that such names hold among its
// keys and take the rows' order (and spelling) there; every other key and
// every value stay where they are. No undo step, not marked modified.
void orderKeys(MapDocument &doc, const PaletteTargets &targets, const QStringList &rows);

// Adds name to every target, as one undo step "Add Attribute": without a
// value (TAB) it replaces any value a target held; with one, a target that
// lacks it gets the empty value and the others keep theirs. Then the rows'
// order, which already holds name in its place. Marks the document modified.
void addAttribute(MapDocument &doc, const PaletteTargets &targets, const QString &name, bool hasValue,
                  const QStringList &rows);
// Takes name out of every target as one undo step "Remove Attribute", then
// the rows' order. Marks the document modified.
void removeAttribute(MapDocument &doc, const PaletteTargets &targets, const QString &name,
                     const QStringList &rows);
// A row dragged to a new place: when moved, marks the document modified and
// takes the undo step "Arrange Attributes" first; in every case puts the
// targets into the rows' order.
void arrangeAttributes(MapDocument &doc, const PaletteTargets &targets, const QStringList &rows, bool moved);

} // namespace paletteedit
