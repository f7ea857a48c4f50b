#include "undoclass.h"

#include "mapdocument.h"

#include "settings/localization.h"

#include <utility>

namespace {

// A fresh copy of every record, keys in their order. Copying element by
// element (rather than sharing the list) makes the snapshot's records its
// own from the moment it is taken.
QList<CaseDict> copyRecords(const QList<CaseDict> &src)
{
    QList<CaseDict> out;
    out.reserve(src.size());
    for (const CaseDict &rec : src)
        out.append(rec);
    return out;
}

} // namespace

void undoClass::init(MapDocument *w)
{
    wRef = w;
    defaultAttributes.clear();
    setText();
}

void undoClass::dump(bool enable, const QString &what)
{
    attributes.clear();
    selectedItems.clear();
    defaultAttributes.clear();
    if (enable && wRef) {
        attributes = copyRecords(wRef->attributes);
        defaultAttributes = wRef->defaultAttributes;
        selectedItems = QList<int>(wRef->selectedItems.cbegin(), wRef->selectedItems.cend());
        mapName = wRef->mapName;
        undoRedoWhat = what;
        undoOrRedo = QStringLiteral("Undo");
    }
    enabled = enable;
    setText();
}

void undoClass::undo()
{
    // Without a snapshot there is nothing to exchange.
    if (!enabled || !wRef)
        return;
    MapDocument &doc = *wRef;
    MapDocument::Batch batch(doc);
    // Exchanging the contents leaves the document's containers where they
    // are; each side ends up with the other's records, none shared.
    std::swap(doc.attributes, attributes);
    std::swap(doc.defaultAttributes, defaultAttributes);
    std::swap(doc.selectedItems, selectedItems);
    std::swap(doc.mapName, mapName);

    undoOrRedo = undoOrRedo.compare(u"Undo", Qt::CaseInsensitive) == 0
                     ? QStringLiteral("Redo")
                     : QStringLiteral("Undo");

    setText();
    doc.setModified(true);
    doc.announce(MapDocument::Change::Areas | MapDocument::Change::Selection
                 | MapDocument::Change::DefaultAttributes | MapDocument::Change::MapName);
}

void undoClass::setText()
{
    if (!enabled) {
        undoOrRedo = QStringLiteral("Undo");
        undoRedoWhat.clear();
    }
    QString label = localizationModule::lookup(undoRedoWhat);
    if (localizationModule::lookup(QStringLiteral("undo_lowercase"))
            .compare(u"true", Qt::CaseInsensitive) == 0)
        label = label.toLower();
    text = localizationModule::lookup(undoOrRedo) + u' ' + label;
}
