#include "editcode.h"

#include "codegen.h"
#include "codereader.h"

#include "settings/settingsclass.h"
#include "model/mapdocument.h"
#include "model/menustate.h"
#include "platform/seams.h"

#include <utility>

namespace mapcode {

namespace {

// Reads the areas of code and puts them in front of the records, which stay
// as they are; the undo snapshot, labelled label, shows the document as it
// was before. False, with nothing changed, when the code cannot be read.
bool putInFront(MapDocument &doc, const settingsClass &settings, const QString &code,
                const QString &label, bool offset)
{
    const int previousUbound = int(doc.attributes.size()) - 1;
    QList<CaseDict> existing = std::move(doc.attributes);
    doc.attributes.clear();
    // The reader fills the (now empty) record list with the new areas only.
    if (!openCode(doc, settings, true, code, QString())) {
        doc.attributes = std::move(existing);
        return false;
    }
    QList<CaseDict> added = std::move(doc.attributes);
    doc.attributes = std::move(existing);
    doc.winUC.dump(true, label);
    added.append(std::move(doc.attributes));
    doc.attributes = std::move(added);
    doc.finalOpenImport(previousUbound, offset);
    return true;
}

} // namespace

QString selectedAreasCode(MapDocument &doc, const settingsClass &settings, bool xhtml)
{
    const bool own = doc.page.isXHTML;
    doc.page.isXHTML = xhtml;
    const QString code = getHTML(doc, settings, true, false, false, false, true);
    doc.page.isXHTML = own;
    const Charset cs = getMapEncoding(doc);
    return cs.isKnown() ? cs.decode(cs.encode(code)) : code;
}

void copySelection(MapDocument &doc, const settingsClass &settings)
{
    if (doc.selectedItems.isEmpty())
        return;
    seams::clipboard().setText(selectedAreasCode(doc, settings, settings.newXhtml));
}

void cutSelection(MapDocument &doc, const settingsClass &settings)
{
    if (doc.selectedItems.isEmpty() || doc.isMakingPoly)
        return;
    seams::clipboard().setText(selectedAreasCode(doc, settings, doc.page.isXHTML));
    doc.deleteSelectedObjects();
}

bool pasteAreas(MapDocument &doc, const settingsClass &settings)
{
    return pasteAreasFromText(doc, settings, seams::clipboard().text());
}

bool pasteAreasFromText(MapDocument &doc, const settingsClass &settings, const QString &text)
{
    if (!menustate::holdsAreaCode(text))
        return false;
    return putInFront(doc, settings, text, menustate::pasteCaption(text), false);
}

void duplicateSelection(MapDocument &doc, const settingsClass &settings, bool offset)
{
    if (doc.selectedItems.isEmpty())
        return;
    const QString code = getHTML(doc, settings, true, false, false, false, true);
    putInFront(doc, settings, code, QStringLiteral("Duplicate"), offset);
}

} // namespace mapcode
