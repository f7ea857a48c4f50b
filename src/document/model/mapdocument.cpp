/*
 * Builds a document, tied to its undo object first and then given the preferences, and tracks its
 * modified state.
 */
#include "mapdocument.h"

#include "settings/settingsclass.h"

MapDocument::MapDocument()
{
    winUC.init(this);
}

MapDocument::MapDocument(const settingsClass &settings, bool showOrderMark)
    : MapDocument()
{
    showObjectOrder = showOrderMark;
    page.mapEncoding = settings.defaultEncoding;
    page.isXHTML = settings.newXhtml;
    page.mapModificationDate = QDateTime::currentDateTime();
    if (settings.autoAddLink)
        defaultAttributes.setValue(QStringLiteral("HREF"), QString());
}

void MapDocument::setModified(bool modified)
{
    // The hook runs before winModified is updated, so it must use its argument, not the field.
    if (modified != winModified && windowModifiedHook)
        windowModifiedHook(modified);
    winModified = modified;
    if (!modified)
        winUC.dump(false, QString());
}
