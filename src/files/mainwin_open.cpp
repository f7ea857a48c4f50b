// Opening a map from an HTML page, and importing a page's map into an open
// document: the document window's page-opening methods.
//
// A hidden window is a document being opened; every failure closes it
// before it was ever shown. A visible window imports: on a failure nothing
// of the document changes.

#include "document/mainwin.h"

#include "app/app.h"
#include "app/settings/localization.h"
#include "app/settings/settingsclass.h"
#include "files/pictureopening.h"
#include "files/selectmapwin.h"
#include "mapcode/codereader.h"
#include "mapcode/mapsinpage.h"
#include "platform/casedict.h"
#include "platform/seams.h"

#include <QFileInfo>
#include <utility>

using localizationModule::lookup;

namespace {

// The preferences the opening may write (the image-size notice's box).
settingsClass &writableSettings()
{
    if (app().settings)
        return *app().settings;
    static settingsClass defaults = [] {
        settingsClass s;
        s.setDefaultSettings();
        return s;
    }();
    return defaults;
}

} // namespace

bool mainWin::openFromCode(const QString &file)
{
    const bool importMode = isVisible();
    // Open mode closes the still hidden window on every failure.
    const auto fail = [this, importMode] {
        if (!importMode)
            close();
        return false;
    };

    QString page = file;
    if (page.isEmpty()) {
        seams::FileRequest req;
        req.title = importMode ? lookup(QStringLiteral("Import")) : lookup(QStringLiteral("Open Map…"));
        req.prompt = lookup(QStringLiteral("Select a HTML-file to read."));
        req.buttonCaption = lookup(QStringLiteral("Open"));
        req.fileTypes = {QStringLiteral("text/html")};
        req.parent = this;
        page = seams::files().openFile(req);
        if (page.isEmpty())
            return fail();
    }
    const QFileInfo info(page);
    if (!info.isFile() || !info.isReadable()) {
        seams::alert(pictureOpening::cantOpenFileText(), seams::AlertIcon::Note, this);
        return fail();
    }
    page = info.absoluteFilePath();
    if (!importMode)
        m.codeSrc = page;

    // The date is taken before the scan, so a change made while the page is
    // read is noticed by the next save.
    const QDateTime modified = info.lastModified();
    const htmlModule::MapsResult found = htmlModule::getMapsFromFile(page);
    if (!found.status.ok()) {
        // Unreadable part way, or a tag too long to hold.
        seams::alert(pictureOpening::cantOpenFileText(), seams::AlertIcon::Note, this);
        return fail();
    }
    if (found.maps.isEmpty()) {
        seams::alert(lookup(QStringLiteral("Couldn't find any imagemaps in the file.")), seams::AlertIcon::Note, this);
        return fail();
    }

    int use = 0;
    if (found.maps.size() > 1) {
        use = selectMapWin::chooseMap(m, found.maps, this);
        if (use < 0 || use >= found.maps.size())
            return fail();
    }
    const CaseDict &map = found.maps.at(use);
    const QString code = map.value(QStringLiteral("code"));

    if (importMode) {
        // Only the page's code is read; the document's own areas stay as
        // they are, behind the imported ones.
        QList<CaseDict> existing = std::move(m.attributes);
        m.attributes.clear();
        if (!::openCode(m, writableSettings(), true, code, QString())) {
            m.attributes = std::move(existing);
            seams::alert(pictureOpening::cantOpenFileText(), seams::AlertIcon::Note, this);
            return false;
        }
        m.attributes.append(std::move(existing));
        return true;
    }

    m.originalCode = code;
    m.mapModificationDate = modified;
    m.mapName = map.value(QStringLiteral("name"));
    m.originalMapName = m.mapName;
    m.originalStart = map.value(QStringLiteral("start")).toLongLong();
    m.originalStop = map.value(QStringLiteral("stop")).toLongLong();
    m.mapEncoding = map.value(QStringLiteral("encoding"));
    m.isXHTML = map.value(QStringLiteral("lang")).compare(QStringLiteral("xhtml"), Qt::CaseInsensitive) == 0;
    m.mapCode = map.value(QStringLiteral("mapcode"));

    if (!openImage(&map))
        return false; // the window has closed and the user was told
    if (!::openCode(m, writableSettings(), false, code, QString())) {
        seams::alert(pictureOpening::cantOpenFileText(), seams::AlertIcon::Note, this);
        return fail();
    }
    paintShapes(true);
    finalOpen();
    return true;
}

bool mainWin::openPageImage(const CaseDict &map)
{
    const QImage picture = pictureOpening::openPagePicture(m, map, writableSettings(), this);
    if (picture.isNull()) {
        close();
        return false;
    }
    graphicImage = picture;
    if (!setZoom()) {
        // Not even the canvas at 100% can be made.
        seams::alert(pictureOpening::notAPictureText(), seams::AlertIcon::Note, this);
        close();
        return false;
    }
    return true;
}

void mainWin::finalOpenImport(int previousUbound, bool offset)
{
    m.finalOpenImport(previousUbound, offset);
}

bool mainWin::ImportHTML_Action()
{
    m.winUC.dump(true, QStringLiteral("Import"));
    const int previousUbound = int(m.attributes.size()) - 1;
    if (openFromCode(QString()))
        finalOpenImport(previousUbound, false);
    else
        m.winUC.dump(false, QString());
    return false;
}
