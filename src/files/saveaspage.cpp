#include "saveaspage.h"

#include "app/app.h"
#include "document/mainwin.h"
#include "files/docdialog.h"
#include "files/filealerts.h"
#include "mapcode/codegen.h"
#include "mapcode/htmltext.h"
#include "platform/atomicfile.h"
#include "platform/charset.h"
#include "platform/seams.h"
#include "platform/showntext.h"
#include "platform/windowregister.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "model/mapdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <utility>

using localizationModule::lookup;

namespace saveAsPage {

namespace {

const QString &le()
{
    return localizationModule::lineEnd();
}

// The document's page replaced by another for as long as the guard lives,
// without a change notice: the page is built for the state the document
// will have, which it takes only once the page has been written.
class PageStandIn {
public:
    PageStandIn(MapDocument &doc, PageOrigin standIn)
        : m_doc(doc), m_saved(std::exchange(doc.page, std::move(standIn)))
    {
    }
    ~PageStandIn() { m_doc.page = std::move(m_saved); }
    PageStandIn(const PageStandIn &) = delete;
    PageStandIn &operator=(const PageStandIn &) = delete;

private:
    MapDocument &m_doc;
    PageOrigin m_saved;
};

// The checks before a page is written; false after the alert.
bool charsetKnown(const MapDocument &doc, QWidget *parent)
{
    // A charset we do not know would be written as ISO-8859-1 under the
    // page's other name: the browser would show the wrong characters.
    if (mapcode::getMapEncoding(doc).isKnown())
        return true;
    seams::alert(fileAlerts::couldNotSave(QString(), lookup(QStringLiteral("The charset of the map is not known"))
                                                         + QStringLiteral(" (")
                                                         + showntext::shortened(doc.page.mapEncoding)
                                                         + QStringLiteral(").")),
                 seams::AlertIcon::Note, parent);
    return false;
}

bool targetWritable(const QString &target, QWidget *parent, bool replaceName = false)
{
    if (replaceName ? atomicfile::canReplace(target) : atomicfile::canWrite(target))
        return true;
    seams::alert(
        fileAlerts::couldNotSave(target, lookup(QStringLiteral("You don't have writing priveleges to the file. "))),
        seams::AlertIcon::Note, parent);
    return false;
}

bool write(const QString &target, const QByteArray &bytes, QWidget *parent, const atomicfile::Options &options)
{
    QString error;
    if (atomicfile::write(target, {QByteArrayView(bytes)}, &error, options))
        return true;
    seams::alert(fileAlerts::couldNotSave(target, fileAlerts::writeFailed(error) + u'.'),
                 seams::AlertIcon::Note, parent);
    return false;
}

} // namespace

QString generatorText(int major, int minor, int fix)
{
    return QStringLiteral("Zentar %1.%2.%3").arg(major).arg(minor).arg(fix);
}

QString generatorText()
{
    return generatorText(ZENTAR_VERSION_MAJOR, ZENTAR_VERSION_MINOR, ZENTAR_VERSION_FIX);
}

Page buildPage(const MapDocument &doc, const settingsClass &settings, bool preview)
{
    const QString qm = htmlModule::qm();
    const QString generator = generatorText();
    // The program's own words in a page of undeclared charset are letters,
    // not bytes of that charset: references, as typed text is.
    const auto ownText = [&doc](const QString &key) {
        return doc.page.charsetUndeclared ? referenceLatin1(lookup(key)) : lookup(key);
    };
    const QString title = preview ? ownText(QStringLiteral("Preview")) : doc.mapName;
    // A UTF-16 or UTF-32 page starts with a byte-order mark, and names its
    // charset as a page with a mark is named: "utf-16" and "utf-32" leave the
    // byte order to the mark, where "UTF-16LE" and the like name text without
    // one. A map from a page of undeclared charset keeps that page's bytes,
    // and its page names no charset either: ISO-8859-1 would have browsers
    // read the bytes as Latin-1 letters.
    const Charset cs = mapcode::getMapEncoding(doc);
    const QString encoding = doc.page.charsetUndeclared ? QString()
                             : !cs.isUtf16Or32()        ? doc.page.mapEncoding
                             : cs.minCharBytes() == 2   ? QStringLiteral("utf-16")
                                                        : QStringLiteral("utf-32");

    // The head, in its own letter case whatever the code style says.
    QString head;
    if (!doc.page.isXHTML) {
        head += QStringLiteral("<HTML><HEAD>") + le();
        head += QStringLiteral("<TITLE>") + title + QStringLiteral("</TITLE>") + le();
        head += QStringLiteral("<META NAME=") + qm + QStringLiteral("generator") + qm + QStringLiteral(" CONTENT=")
                + qm + generator + qm + u'>' + le();
        if (!encoding.isEmpty())
            head += QStringLiteral("<META HTTP-EQUIV=") + qm + QStringLiteral("Content-Type") + qm
                    + QStringLiteral(" CONTENT=") + qm + QStringLiteral("text/html; charset=") + encoding + qm
                    + u'>' + le();
        head += QStringLiteral("</HEAD>") + le();
        head += QStringLiteral("<BODY BGCOLOR=") + qm + QStringLiteral("#ffffff") + qm + u'>' + le();
    } else {
        if (!encoding.isEmpty())
            head += QStringLiteral("<?xml version=") + qm + QStringLiteral("1.0") + qm + QStringLiteral(" encoding=")
                    + qm + encoding + qm + QStringLiteral("?>") + le();
        head += QStringLiteral("<!DOCTYPE html PUBLIC ") + qm + QStringLiteral("-//W3C//DTD XHTML 1.0 Transitional//EN")
                + qm + u' ' + qm + QStringLiteral("http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd") + qm
                + u'>' + QStringLiteral("<html><head>") + le();
        head += QStringLiteral("<title>") + title + QStringLiteral("</title>") + le();
        head += QStringLiteral("<meta name=") + qm + QStringLiteral("generator") + qm + QStringLiteral(" content=")
                + qm + generator + qm + QStringLiteral(" />") + le();
        head += QStringLiteral("</head>") + le();
        head += QStringLiteral("<body>") + le();
    }

    // The map element, and right after it, on the same line, the picture.
    const QString map = mapcode::getHTML(doc, settings, true, false, true, false, false);
    QString tail = mapcode::getHTML(doc, settings, false, true, false, false, false);
    if (!preview)
        tail += le() + mapcode::htmlXhtml(doc, QStringLiteral("<HR SIZE="), QStringLiteral("<hr size="))
                + qm + u'1' + qm + mapcode::htmlXhtml(doc, QStringLiteral(">"), QStringLiteral(" />"))
                + ownText(QStringLiteral("Created using")) + u' ' + generator + le();
    tail += mapcode::htmlXhtml(doc, QStringLiteral("</BODY></HTML>"), QStringLiteral("</body></html>"));

    // Positions count the bytes of the page, its byte-order mark included:
    // the growing text is converted as the whole page is, but for the
    // escape back to ASCII that ends a text in ISO-2022-JP, which the page
    // holds only at its end.
    const auto bytesOf = [&cs](const QString &text) {
        QByteArray back;
        cs.encodeBetween(text, {}, {}, {}, &back);
        return cs.encodeFile(text).size() - back.size();
    };
    Page page;
    page.mapStart = bytesOf(head) + 1;
    page.mapStop = bytesOf(head + map);
    page.bytes = cs.encodeFile(head + map + tail);
    return page;
}

bool saveAs(MapDocument &doc, const settingsClass &settings, QWidget *parent)
{
    // The map's code as the page will hold it from now on, checked strictly
    // before anything is asked: an unnamed map or a value with both quote
    // characters has been reported.
    const QString code = mapcode::getHTML(doc, settings, true, false, true, true, false);
    if (code == u"error")
        return false;
    if (!charsetKnown(doc, parent))
        return false;

    seams::FileRequest request;
    request.title = lookup(QStringLiteral("Save As…"));
    request.prompt = lookup(QStringLiteral("Save new HTML-document"));
    request.buttonCaption = lookup(QStringLiteral("Save"));
    request.fileTypes = {QStringLiteral("text/html")};
    request.suggestedName = showntext::shortened(doc.mapName) + QStringLiteral(".html");
    request.startFolder = QFileInfo(doc.mapFile()).absolutePath();
    request.parent = parent;
    const QString chosen = documentDialog::chooseFile(request, documentDialog::FileAction::Save);
    if (chosen.isEmpty())
        return false;
    const QString target = QFileInfo(chosen).absoluteFilePath();
    if (!targetWritable(target, parent))
        return false;

    // The page the document is about to have: the form of new maps, the
    // picture seen from the new file.
    PageOrigin next = doc.page;
    next.codeSrc = target;
    next.originalCode = code;
    // The MAP tag as the code writes it, under the map's name as it is now.
    const mapcode::MapTagNames tag = mapcode::mapTagNames(doc.page, doc.mapName);
    next.mapNameAttr = tag.name;
    next.mapIdAttr = tag.id;
    next.originalMapName = doc.mapName;
    next.isXHTML = settings.newXhtml;
    // What the old page's map held besides its areas stays in that page.
    next.mapContent.clear();
    Page page;
    {
        const PageStandIn standIn(doc, next);
        page = buildPage(doc, settings, false);
    }
    // The new page declares the charset detected for the old one.
    next.charsetDetected = false;
    next.textRead.clear();
    atomicfile::Options options;
    options.written = &next.pageStamp;
    if (!write(target, page.bytes, parent, options))
        return false;

    const QFileInfo written(target);
    next.originalStart = page.mapStart;
    next.originalStop = page.mapStop;
    next.mapModificationDate = written.lastModified();
    next.pageSize = written.size();
    doc.pageWritten(std::move(next));
    return true;
}

namespace {

// Whether path names the file of own: the same name, or the same file under
// another name for the folder (a link of a folder on the way), or the file
// that own, a link, names. Writing at path would replace it.
bool sameFile(const QString &path, const QString &own)
{
    if (own.isEmpty())
        return false;
    if (QDir::cleanPath(QFileInfo(own).absoluteFilePath()) == QDir::cleanPath(path))
        return true;
    const atomicfile::Stamp there = atomicfile::stampOf(path, false);
    if (!there.exists)
        return false;
    for (const bool followLink : {false, true}) {
        const atomicfile::Stamp file = atomicfile::stampOf(own, followLink);
        if (file.exists && file.device == there.device && file.inode == there.inode)
            return true;
    }
    return false;
}

// The pages and pictures of the document and of every open document
// window, hidden ones included: the files a preview may not replace.
QStringList documentFiles(const MapDocument &doc)
{
    QStringList files{doc.page.codeSrc, doc.graphicSrc};
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        if (const auto *d = qobject_cast<const mainWin *>(w))
            files << d->doc().page.codeSrc << d->doc().graphicSrc;
    return files;
}

} // namespace

QString previewPath(const MapDocument &doc)
{
    const QString folder = QFileInfo(doc.mapFile()).absolutePath();
    // A page or a picture of this or another open document may have the
    // preview's name: the preview, which replaces whatever has its name,
    // then takes the next name that none of them has.
    const QStringList taken = documentFiles(doc);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral(".ztrpreview.html") : QStringLiteral(".ztrpreview%1.html").arg(n);
        const QString path = QFileInfo(folder, name).absoluteFilePath();
        if (std::none_of(taken.cbegin(), taken.cend(), [&path](const QString &own) { return sameFile(path, own); }))
            return path;
    }
}

bool preview(const MapDocument &doc, const settingsClass &settings, QWidget *parent)
{
    if (!charsetKnown(doc, parent))
        return false;
    // Whatever has the preview's name beside the page (a link someone put
    // there, to a file of anyone's) is replaced itself, never written
    // through: the preview page is always a new file of our own.
    const QString target = previewPath(doc);
    if (!targetWritable(target, parent, true))
        return false;
    auto written = std::make_shared<atomicfile::HeldFile>();
    atomicfile::Options options;
    options.replaceName = true;
    options.held = written.get();
    if (!write(target, buildPage(doc, settings, true).bytes, parent, options))
        return false;
    const auto noBrowser = [](QWidget *owner) {
        seams::alert(lookup(QStringLiteral("Could not show the preview")) + le() + le()
                         + lookup(QStringLiteral("No web browser could be started for the page")) + u'.',
                     seams::AlertIcon::Note, owner);
    };
    // The opener may also find no browser, or one that will not start, and
    // say so only as it ends, whenever that is. Nobody will read the page
    // then: it goes, unless it has gone already, a document has opened it
    // meanwhile, or something else has taken its name.
    const QPointer<QWidget> owner = parent;
    const std::weak_ptr<const atomicfile::HeldFile> sent = written;
    const auto failed = [noBrowser, owner, sent] {
        if (const std::shared_ptr<const atomicfile::HeldFile> page = sent.lock())
            app().previewNotShown(*page);
        noBrowser(owner);
    };
    if (!seams::system().openUrl(QUrl::fromLocalFile(target), failed)) {
        written->removeIfSame();
        noBrowser(parent);
        return false;
    }
    app().previewSent(target, std::move(written));
    return true;
}

} // namespace saveAsPage
