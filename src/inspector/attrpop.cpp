// The rows' value shortcut menus: whether a row has one (its arrow shows),
// popping it up, and putting the chosen value or command into the field,
// from where it reaches the records as any edit of the field does.

#include "attrwin.h"

#include "valuemenu.h"

#include "app/menubar.h"
#include "app/mapsmenuitem.h"
#include "document/mainwin.h"
#include "mapcode/relpath.h"
#include "platform/casekey.h"
#include "platform/seams.h"
#include "settings/localization.h"

#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>

#include <algorithm>

using localizationModule::lookup;

namespace {

// Whether text is wider than width pixels. Measuring costs the text's
// length, and a value may be long: a beginning of it already twice as
// wide settles the question (the rest can only add to the width, save for
// a little kerning where it is cut).
bool widerThan(const QFontMetrics &fm, const QString &text, int width)
{
    constexpr qsizetype kBeginning = 256;
    if (text.size() > kBeginning) {
        const qsizetype cut = text.at(kBeginning - 1).isHighSurrogate() ? kBeginning - 1 : kBeginning;
        if (fm.horizontalAdvance(text.left(cut)) > 2 * qMax(width, 0))
            return true;
    }
    return width < fm.horizontalAdvance(text);
}

// The menu's question for one row of the palette.
valuemenu::Request menuRequest(const attrWin &p, int row)
{
    valuemenu::Request r;
    mainWin *w = p.wRef();
    if (!w)
        return r;
    const attrTxt *f = p.txt[size_t(row)];
    r.doc = &w->doc();
    r.attr = f->tag;
    r.text = f->text();
    r.mapNameRow = row == 0 && w->doc().selectedItems.isEmpty();
    r.tooWide = widerThan(QFontMetrics(p.strHelper), r.text, f->width());
    // The other open documents, as Window > Maps lists them.
    if (MenuItem *maps = mapsMenu()) {
        for (int i = 0; i < maps->count(); ++i) {
            auto *o = qobject_cast<mainWin *>(mapsMenuItem::windowOf(maps->child(i)));
            if (o && o != w && !o->hasClosed())
                r.others << valuemenu::OtherDocument{o->winTitle(), &o->doc()};
        }
    }
    return r;
}

// Whether a record of doc (its default attributes or an area) holds value
// under attr.
bool holdsValue(const MapDocument &doc, const QString &attr, const QString &value)
{
    const auto holds = [&](const CaseDict &rec) {
        const int at = rec.indexOf(attr);
        return at >= 0 && rec.valueAt(at) == value;
    };
    return holds(doc.defaultAttributes) || std::any_of(doc.attributes.cbegin(), doc.attributes.cend(), holds);
}

} // namespace

bool attrWin::valPopHandler(int row, bool show)
{
    attrTxt *f = txt[size_t(row)];
    if (f->isHidden() || !m_wRef)
        return false;
    const valuemenu::Request request = menuRequest(*this, row);
    if (!show)
        return valuemenu::hasMenu(request);
    std::unique_ptr<MenuItem> menu = valuemenu::build(request);
    if (menu->count() == 0)
        return false;
    // The menu and the file dialog wait for the user: the document may go
    // or the rows be filled anew meanwhile, and then the choice is void.
    const QPointer<attrWin> self = this;
    const QPointer<mainWin> w = m_wRef;
    const QString attr = f->tag;
    auto stillThere = [&] { return self && w && w == m_wRef && f->tag == attr && !f->isHidden(); };
    MenuItem *chosen = menu->popUp(QCursor::pos());
    if (!chosen || !stillThere())
        return true;
    MapDocument &d = w->doc();
    const QString tag = chosen->tag().toString();
    if (tag == valuemenu::kEdit) {
        editLongValue(row);
        return true;
    }

    QString text;
    int selStart = 0;
    if (!request.mapNameRow && casekey::same(f->tag, u"COORDS")) {
        if (tag == valuemenu::kBounds) {
            w->showSetBounds();
            return true;
        }
        text = setPerAbs(tag);
    } else if (tag == valuemenu::kChoose) {
        seams::FileRequest req;
        req.title = lookup(QStringLiteral("Link to File")) + u'…';
        req.prompt = lookup(QStringLiteral("Select a file to link")) + u'.';
        req.buttonCaption = lookup(QStringLiteral("Link"));
        req.parent = this;
        const QString file = seams::files().openFile(req);
        if (file.isEmpty() || !stillThere())
            return false;
        // Without a page there is nothing to be relative to.
        text = d.page.codeSrc.isEmpty() ? QFileInfo(file).fileName() : getRelPath(file, d.page.codeSrc);
    } else if (tag == valuemenu::kMail) {
        text = QStringLiteral("mailto:");
        selStart = int(text.size());
    } else {
        text = tag;
    }
    // A value of this map goes in as the map holds it: on a page of
    // undeclared charset its letters beyond ASCII are the page's own bytes,
    // which a value brought in from elsewhere is not.
    const bool asStored = !request.mapNameRow && text == tag && holdsValue(d, f->tag, text);

    d.winUC.dump(true, QStringLiteral("Edit Attribute"));
    // The field writes the new text into the records as the user's edit.
    hasTxtFocus = row;
    m_asStored = asStored;
    f->setText(text);
    m_asStored = false;
    if (selStart > 0)
        f->setCursorPosition(selStart);
    else
        f->setSelection(0, int(f->text().size()));
    if (isVisible() && !isActiveWindow())
        activateWindow();
    f->setFocus(Qt::OtherFocusReason);
    return true;
}

QString attrWin::setPerAbs(const QString &mode) const
{
    const MapDocument *d = document();
    if (!d)
        return QString();
    const QList<const CaseDict *> recs = paletteedit::records(*d, targets);
    if (recs.isEmpty())
        return QString();
    const CaseDict &area = *recs.first();
    const QString coords = area.value(u"COORDS");
    const bool toPercent = mode.compare(u"percentage", Qt::CaseInsensitive) == 0;
    if (!toPercent && mode.compare(u"absolute", Qt::CaseInsensitive) != 0)
        return coords;
    return d->convertCoords(coords, area.value(u"SHAPE"), toPercent);
}
