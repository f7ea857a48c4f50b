#include "pictureopening.h"

#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "model/mapdocument.h"
#include "files/filealerts.h"
#include "getnetwin.h"
#include "imgsizewin.h"
#include "mapcode/htmltext.h"
#include "mapcode/relpath.h"
#include "platform/casedict.h"
#include "platform/numbers.h"
#include "platform/regularfile.h"
#include "platform/seams.h"
#include "platform/showntext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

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

// The name a missing picture is asked for by: the last field of its
// address, shortened. A picture written into the page (a data: address)
// goes by the head of its address up to its first ",", which says what it
// holds ("data:image/gif;base64,…"), not by a slice of its data.
QString pictureName(const QString &src)
{
    if (src.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = src.indexOf(u',');
        if (comma < 0)
            return showntext::shortened(src);
        return showntext::shortened(QStringView(src).first(comma + 1)) + QChar(0x2026);
    }
    return showntext::shortened(lastField(src));
}

// The file when something of that name is there; else empty.
QString existingFile(const QString &file)
{
    return !file.isEmpty() && QFileInfo::exists(file) ? file : QString();
}

int wholeNumber(const QString &s)
{
    return num::saturate(num::leadingNumber(s));
}

// The most memory a picture may take, both as its reader decodes it and as
// it is kept (32 bits a pixel).
constexpr qint64 kMaxPictureBytes = qint64(1) << 30;

// The bytes of a picture of that size and depth, rows padded to 32 bits as
// QImage keeps them.
qint64 pictureBytes(QSize size, int depth)
{
    return (qint64(size.width()) * depth + 31) / 32 * 4 * size.height();
}

// Raises the limit that every image reader puts on the pictures it decodes
// for the life of the guard: Qt's default of 128 MB refuses ordinary large
// photographs, and only says so on stderr.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes) : m_old(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_old); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    int m_old;
};

// Reads the picture from the open file; null when it is none. A picture too
// large to hold is not decoded: its size goes to tooLarge. The size is read
// from the file's header, so a picture beyond the limit costs nothing.
QImage readPicture(QFile &file, QSize &tooLarge)
{
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid()) {
        const QImage::Format format = reader.imageFormat();
        const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
        if (pictureBytes(size, std::max(depth, 32)) > kMaxPictureBytes) {
            tooLarge = size;
            return QImage();
        }
    }
    const AllocationLimit limit(int(kMaxPictureBytes >> 20));
    QImage picture = reader.read();
    // A reader that cannot tell the size beforehand.
    if (pictureBytes(picture.size(), std::max(picture.depth(), 32)) > kMaxPictureBytes) {
        tooLarge = picture.size();
        return QImage();
    }
    return picture;
}

// The picture as the canvas shows it: opaque, 32 bits a pixel, transparent
// parts on white. Kept at its own size, and where it can be, in the memory
// it was read into.
QImage onWhite(QImage picture)
{
    switch (picture.format()) {
    case QImage::Format_RGB32:
        return picture;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        // White laid under the premultiplied colours is what painting the
        // picture over white gives, pixel for pixel.
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&picture);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.fillRect(picture.rect(), Qt::white);
        p.end();
        picture.reinterpretAsFormat(QImage::Format_RGB32);
        return picture;
    }
    default: {
        QImage out(picture.size(), QImage::Format_RGB32);
        if (out.isNull())
            return out;
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, picture);
        p.end();
        return out;
    }
    }
}

} // namespace

QString notAPictureText(const QString &file)
{
    return fileAlerts::cantOpen(file, lookup(QStringLiteral("Could not open the image, and I don't know why. Sorry.")));
}

QString tooLargeText(QSize size)
{
    QString explanation = lookup(QStringLiteral("At %1 by %2 pixels it would take more than 1 GB of memory"));
    explanation.replace(QStringLiteral("%1"), QString::number(size.width()));
    explanation.replace(QStringLiteral("%2"), QString::number(size.height()));
    return lookup(QStringLiteral("The picture is too large to open")) + localizationModule::lineEnd()
           + localizationModule::lineEnd() + explanation + QLatin1Char('.');
}

QString getMixedFolderItem(const QString &base, const QString &path)
{
    if (base.isEmpty())
        return QString();
    QString folder = QDir::cleanPath(QFileInfo(base).absolutePath());
    // Field by field, up to the first folder that is not there: a picture
    // written into the page (a data: address of megabytes, with thousands
    // of "/") costs no more than its first field.
    qsizetype from = 0;
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', from)) {
        if (!QFileInfo(folder).isDir())
            return QString();
        const QStringView field = QStringView(path).sliced(from, slash - from);
        from = slash + 1;
        if (field.isEmpty())
            return QString();
        if (field == u"..") {
            if (folder == QStringLiteral("/"))
                return QString(); // nothing above the top
            folder = parentFolder(folder);
        } else {
            folder = childOf(folder, field.toString());
        }
    }
    if (!QFileInfo(folder).isDir())
        return QString();
    const QString name = path.sliced(from);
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
    // An address too long to keep (a picture written into the page as a
    // data: address) is only the head of itself: it cannot be fetched, and
    // the picture is asked for as a missing one, by that head.
    const bool cut = map.hasKey(u"srcCut");
    // The chooser starts in the page's folder, also for a map that no IMG
    // uses.
    if (!doc.page.codeSrc.isEmpty())
        req.startFolder = QFileInfo(doc.page.codeSrc).absolutePath();
    if (src.isEmpty()) {
        req.title = lookup(QStringLiteral("Choose Image…"));
        req.prompt = lookup(QStringLiteral("Can't find any images in the code that uses the imagemap."));
    } else {
        // The address a browser takes from the page's text: references
        // decoded, the blanks and controls around it and the TABs and line
        // ends within it dropped.
        const QString address = cut ? QString() : htmlModule::pageUrl(src);
        if (!cut && address.left(7).compare(QStringLiteral("http://"), Qt::CaseInsensitive) == 0) {
            // The page's own text, which Save As writes into its IMG again.
            doc.graphicUrl = src;
            getNetWin dialog(parent);
            dialog.init(address, doc);
            dialog.ShowModal();
            if (!doc.getResult)
                return QString();
            file = doc.graphicSrc;
            req.title = lookup(QStringLiteral("Choose Image…"));
            req.prompt = lookup(QStringLiteral("Please locate a file to use instead of")) + QStringLiteral(" '")
                         + showntext::shortened(lastField(dialog.url)) + QLatin1Char('\'');
        } else {
            file = cut ? QString() : existingFile(fileOfUrl(address, doc.page.codeSrc));
            req.title = lookup(QStringLiteral("Can't find image ")) + pictureName(src);
            QString prompt = lookup(QStringLiteral("Where is the file \"%1\"?"));
            const qsizetype at = prompt.indexOf(QStringLiteral("%1"));
            if (at >= 0)
                prompt.replace(at, 2, showntext::shortened(src));
            req.prompt = prompt;
        }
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
    // Opened here, not by the image reader: a FIFO, a device or a folder is
    // refused as an unreadable file is, where the reader would wait for
    // a writer or read for good.
    QFile device(file);
    if (!file.isEmpty() && !regularfile::open(device, file)) {
        seams::alert(fileAlerts::cantOpen(file), seams::AlertIcon::Note, parent);
        return QImage();
    }
    doc.graphicSrc = file;
    QImage picture;
    QSize tooLarge;
    if (!file.isEmpty()) {
        picture = readPicture(device, tooLarge);
        device.close();
    }
    if (tooLarge.isValid()) {
        seams::alert(tooLargeText(tooLarge), seams::AlertIcon::Note, parent);
        return QImage();
    }
    if (!picture.isNull())
        picture = onWhite(std::move(picture));
    if (picture.isNull()) {
        if (!file.isEmpty())
            seams::alert(notAPictureText(file), seams::AlertIcon::Note, parent);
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
    return picture;
}

QImage openPagePicture(MapDocument &doc, const CaseDict &map, settingsClass &settings, QWidget *parent)
{
    doc.imageW = -1;
    doc.imageH = -1;
    const QString file = doc.graphicSrc.isEmpty() ? locatePagePicture(doc, map, parent) : doc.graphicSrc;
    return loadPicture(doc, file, settings, parent);
}

} // namespace pictureOpening
