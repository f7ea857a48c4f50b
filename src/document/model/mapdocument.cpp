#include "mapdocument.h"

#include "app/settings/settingsclass.h"

MapDocument::MapDocument()
{
    winUC.init(this);
}

MapDocument::MapDocument(const settingsClass &settings, bool showOrderMark)
    : MapDocument()
{
    showObjectOrder = showOrderMark;
    mapEncoding = settings.defaultEncoding;
    isXHTML = settings.newXhtml;
    mapModificationDate = QDateTime::currentDateTime();
    if (settings.autoAddLink)
        defaultAttributes.setValue(QStringLiteral("HREF"), QString());
}

void MapDocument::setModified(bool modified)
{
    if (modified != winModified && windowModifiedHook)
        windowModifiedHook(modified);
    winModified = modified;
    if (!modified)
        winUC.dump(false, QString());
}
