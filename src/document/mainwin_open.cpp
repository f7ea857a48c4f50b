// Opening a document: its picture, a map from an HTML page, and importing a
// page's map into an open document. The work is done by the opening
// functions of src/files; the window applies the zoom, paints and shows
// itself, or closes while still hidden when the opening fails.

#include "mainwin.h"

#include "app/app.h"
#include "document/viewmath.h"
#include "files/pageopening.h"
#include "files/pictureopening.h"
#include "platform/seams.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"

#include <QFileInfo>

using localizationModule::lookup;

bool mainWin::openImage(const CaseDict *map)
{
    if (map)
        return openPageImage(*map);
    m.imageW = -1;
    m.imageH = -1;
    QString file = m.graphicSrc;
    if (file.isEmpty()) {
        ++app().numOfNews;
        if (app().numOfNews > 1)
            m.newNum = QLatin1Char(' ') + QString::number(app().numOfNews);
        seams::FileRequest req;
        req.parent = this;
        req.title = lookup(QStringLiteral("New Map from Graphic…"));
        req.prompt = lookup(QStringLiteral("Please choose a graphic file to open"));
        req.buttonCaption = lookup(QStringLiteral("Open"));
        req.fileTypes = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/gif")};
        file = seams::files().openFile(req);
    }
    // The same loader as a page's picture: the same alerts, and transparent
    // parts shown on white.
    const QImage picture = pictureOpening::loadPicture(m, file, settings(), this);
    if (picture.isNull()) {
        close();
        return false;
    }
    m.mapName = viewmath::mapNameFromFile(QFileInfo(file).fileName());
    m.page.originalMapName = m.mapName;
    return showPicture(picture);
}

bool mainWin::openPageImage(const CaseDict &map)
{
    const QImage picture = pictureOpening::openPagePicture(m, map, settings(), this);
    if (picture.isNull()) {
        close();
        return false;
    }
    return showPicture(picture);
}

bool mainWin::showPicture(const QImage &picture)
{
    graphicImage = picture;
    if (!setZoom()) {
        // Not even the canvas at 100% can be made.
        seams::alert(pictureOpening::notAPictureText(m.graphicSrc), seams::AlertIcon::Note, this);
        close();
        return false;
    }
    return true;
}

bool mainWin::openFromCode(const QString &file)
{
    const bool importing = isVisible();
    // Opening closes the still hidden window on every failure.
    const auto fail = [this, importing] {
        if (!importing)
            close();
        return false;
    };
    const std::optional<pageOpening::ChosenMap> chosen = pageOpening::chooseMap(m, file, importing, this);
    if (!chosen)
        return fail();
    if (importing)
        return pageOpening::readAreas(m, settings(), *chosen, true, this);

    pageOpening::takeOrigin(m, *chosen);
    if (!openImage(&chosen->map))
        return false; // the window has closed and the user was told
    if (!pageOpening::readAreas(m, settings(), *chosen, false, this))
        return fail();
    paintShapes(true);
    finalOpen();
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
