#include "pagereverting.h"

#include "files/filealerts.h"
#include "files/revertwin.h"
#include "mapcode/codereader.h"
#include "platform/seams.h"
#include "settings/settingsclass.h"
#include "model/mapdocument.h"

namespace pageReverting {

bool revert(MapDocument &doc, settingsClass &settings, QWidget *parent)
{
    revertWin sheet(doc, parent);
    sheet.ShowModal();
    if (!doc.getResult)
        return false;

    MapDocument::Batch batch(doc);
    // openCode replaces the areas and the default attributes with those of
    // the kept code. That code was read or written by this program, so it
    // reads again; should it not, the document stays as it was.
    htmlModule::ScanStatus status;
    if (!openCode(doc, settings, false, doc.page.originalCode, QString(), &status)) {
        seams::alert(fileAlerts::cantOpen(doc.page.codeSrc, status), seams::AlertIcon::Note, parent);
        return false;
    }
    doc.mapName = doc.page.originalMapName;
    doc.selectedItems.clear();
    doc.showSelSpots = true;
    using C = MapDocument::Change;
    doc.announce(C::Areas | C::Selection | C::DefaultAttributes | C::MapName);
    // A map without a page has no saved state to be at.
    doc.setModified(doc.page.codeSrc.isEmpty());
    return true;
}

} // namespace pageReverting
