#include "mapdocument.h"

#include "app/settings/settingsclass.h"

MapDocument::MapDocument(const settingsClass &settings, bool showOrderMark)
{
    showObjectOrder = showOrderMark;
    mapEncoding = settings.defaultEncoding;
    isXHTML = settings.newXhtml;
    mapModificationDate = QDateTime::currentDateTime();
    if (settings.autoAddLink)
        defaultAttributes.setValue(QStringLiteral("HREF"), QString());
}
