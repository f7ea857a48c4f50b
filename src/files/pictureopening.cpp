#include "pictureopening.h"

#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "document/model/mapdocument.h"
#include "getnetwin.h"
#include "imgsizewin.h"
#include "platform/casedict.h"
#include "platform/numbers.h"
#include "platform/seams.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

using localizationModule::lookup;

namespace pictureOpening {
namespace {

QString parentFolder(const QString &folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (slash <= 0)
        return QStringLiteral("/");
    return folder.left(slash);
}

QString childOf(const QString &folder, const QString &name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// The last "/"-separated field of a path or address.
QString lastField(const QString &s)
{
    return s.mid(s.lastIndexOf(u'/') + 1);
}

int wholeNumber(const QString &s)
{
    return num::saturate(num::leadingNumber(s));
}

} // namespace

QString cantOpenFileText()
{
    return lookup(QStringLiteral("Can't open the file")) + localizationModule::lineEnd() + localizationModule::lineEnd()
           + lookup(QStringLiteral("It may be locked, or you don't have reading priveleges")) + QLatin1Char('.');
}

QString notAPictureText()
{
    return lookup(QStringLiteral("Could not open the image, and I don't know why. Sorry."));
}

QString getMixedFolderItem(const QString &base, const QString &path)
{
    if (base.isEmpty())
        return QString();
    QString folder = QDir::cleanPath(QFileInfo(base).absolutePath());
    const QStringList fields = path.split(u'/');
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        if (!QFileInfo(folder).isDir())
            return QString();
        const QString &field = fields[i];
        if (field.isEmpty())
            return QString();
        if (field == QStringLiteral("..")) {
            if (folder == QStringLiteral("/"))
                return QString(); // nothing above the top
            folder = parentFolder(folder);
        } else {
            folder = childOf(folder, field);
        }
    }
    if (!QFileInfo(folder).isDir())
        return QString();
    const QString &name = fields.last();
    if (name.isEmpty())
        return QString();
    const QString item = folder == QStringLiteral("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
    return QFileInfo::exists(item) ? item : QString();
}

QString locatePagePicture(MapDocument &doc, const CaseDict &map, QWidget *parent)
{
    seams::FileRequest req;
    req.parent = parent;
    QString file;
    const QString src = map.value("src");
    if (src.isEmpty()) {
        req.title = lookup(QStringLiteral("Choose Image…"));
        req.prompt = lookup(QStringLiteral("Can't find any images in the code that uses the imagemap."));
    } else {
        if (src.left(7).compare(QStringLiteral("http://"), Qt::CaseInsensitive) == 0) {
            doc.graphicUrl = src;
            getNetWin dialog(parent);
            dialog.init(src, doc);
            dialog.ShowModal();
            if (!doc.getResult)
                return QString();
            file = doc.graphicSrc;
            req.title = lookup(QStringLiteral("Choose Image…"));
            req.prompt = lookup(QStringLiteral("Please locate a file to use instead of")) + QStringLiteral(" '")
                         + lastField(dialog.url) + QLatin1Char('\'');
        } else {
            file = getMixedFolderItem(doc.page.codeSrc, src);
            req.title = lookup(QStringLiteral("Can't find image ")) + lastField(src);
            QString prompt = lookup(QStringLiteral("Where is the file \"%1\"?"));
            const qsizetype at = prompt.indexOf(QStringLiteral("%1"));
            if (at >= 0)
                prompt.replace(at, 2, src);
            req.prompt = prompt;
        }
        if (!doc.page.codeSrc.isEmpty())
            req.startFolder = QFileInfo(doc.page.codeSrc).absolutePath();
        doc.imageW = wholeNumber(map.value("width"));
        doc.imageH = wholeNumber(map.value("height"));
    }
    if (file.isEmpty()) {
        req.buttonCaption = lookup(QStringLiteral("Open"));
        req.fileTypes = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/gif")};
        file = seams::files().openFile(req);
    }
    return file;
}

QImage loadPicture(MapDocument &doc, const QString &file, settingsClass &settings, QWidget *parent)
{
    if (!file.isEmpty() && !QFileInfo(file).isReadable()) {
        seams::alert(cantOpenFileText(), seams::AlertIcon::Note, parent);
        return QImage();
    }
    doc.graphicSrc = file;
    QImage picture;
    if (!file.isEmpty())
        picture.load(file);
    if (picture.isNull()) {
        if (!file.isEmpty())
            seams::alert(notAPictureText(), seams::AlertIcon::Note, parent);
        return QImage();
    }
    if (doc.imageW < 1)
        doc.imageW = picture.width();
    if (doc.imageH < 1)
        doc.imageH = picture.height();
    // The picture keeps its own size whatever the coded one: the canvas
    // scales it to the coded size at the zoom, one tile at a time.
    const bool stretched = doc.imageW != picture.width() || doc.imageH != picture.height();
    if (stretched && settings.imgSizeWarning) {
        imgSizeWin notice(settings, parent);
        notice.ShowModal();
    }
    QImage out(picture.size(), QImage::Format_RGB32);
    if (out.isNull()) {
        seams::alert(notAPictureText(), seams::AlertIcon::Note, parent);
        return QImage();
    }
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    p.end();
    return out;
}

QImage openPagePicture(MapDocument &doc, const CaseDict &map, settingsClass &settings, QWidget *parent)
{
    doc.imageW = -1;
    doc.imageH = -1;
    const QString file = doc.graphicSrc.isEmpty() ? locatePagePicture(doc, map, parent) : doc.graphicSrc;
    return loadPicture(doc, file, settings, parent);
}

} // namespace pictureOpening
