// Editing in the value fields: a visit of a field, the key filter, the
// writing of every change into the shown records, and the visit's one undo
// step.

#include "attrwin.h"

#include "keyfilter.h"

#include "document/mainwin.h"
#include "mapcode/htmltext.h"
#include "platform/casekey.h"

void attrWin::txt_GotFocus(int row)
{
    MapDocument *d = document();
    attrTxt *f = txt[size_t(row)];
    // While a polygon is drawn the rows may not match the areas.
    f->setReadOnly(d && d->isMakingPoly);
    f->hasBeenClicked = false;
    hasTxtFocus = row;
}

void attrWin::txt_LostFocus(int row)
{
    attrTxt *f = txt[size_t(row)];
    f->setCursorPosition(0);
    f->setReadOnly(false);
    f->update();
    hasTxtFocus = -1;
    // The records hold the cleaned value already; now the field shows it.
    if (casekey::same(f->tag, u"COORDS"))
        return;
    // A text the records hold as it stands was not edited: a name read from
    // a page is shown as the page wrote it.
    if (const MapDocument *d = document()) {
        if (targets.isDefaults() && row == 0) {
            if (f->text() == d->mapName)
                return;
        } else {
            const QList<const CaseDict *> recs = paletteedit::records(*d, targets);
            if (!recs.isEmpty() && f->text() == recs.first()->value(f->tag))
                return;
        }
    }
    const QString cleaned = htmlModule::trimHtml(f->text(), f->tag);
    if (cleaned.compare(f->text(), Qt::CaseInsensitive) != 0)
        f->setText(cleaned);
}

void attrWin::txt_TextChange(int row)
{
    // Only the field of the visit under way writes; fills and the cleaning
    // at a visit's end do not.
    if (hasTxtFocus != row)
        return;
    MapDocument *d = document();
    if (!d)
        return;
    attrTxt *f = txt[size_t(row)];
    const QString text = f->text();
    // Whatever changes the text first in a visit (a key, a deletion, a
    // paste) comes after the visit's undo step.
    dumpField(row, false);
    OwnEdit own(this);
    d->setModified(true);
    if (text.contains(u'"') && text.contains(u'\'')) {
        // No stored value holds both quotes: the double ones become two
        // apostrophes, and the new text comes back here.
        QString t = text;
        t.replace(u'"', QStringLiteral("''"));
        f->setText(t);
        return;
    }
    const bool mapName = d->selectedItems.isEmpty() && row == 0;
    // On a page of undeclared charset, the letters of ISO-8859-1 that the
    // edit put in go in as references, which the field shows from now on;
    // the new text comes back here.
    if (!m_asStored) {
        const QString attr = mapName ? QStringLiteral("NAME") : f->tag;
        const QString typed = paletteedit::typedText(*d, attr, f->lastText, text);
        if (typed != text) {
            const qsizetype behind = text.size() - f->cursorPosition();
            f->setText(typed);
            f->setCursorPosition(int(typed.size() - behind));
            return;
        }
    }
    if (mapName)
        paletteedit::setMapName(*d, htmlModule::trimHtml(text, QStringLiteral("NAME")));
    else if (casekey::same(f->tag, u"COORDS"))
        paletteedit::setCoords(*d, targets, text);
    else
        paletteedit::setValue(*d, targets, f->tag, htmlModule::trimHtml(text, f->tag));
    invokePop[size_t(row)]->setVisible(valPopHandler(row, false));
}

bool attrWin::txt_KeyDown(int row, int code, const QString &key)
{
    MapDocument *d = document();
    attrTxt *t = txt[size_t(row)];
    keyfilter::Field f;
    f.tag = t->tag;
    f.text = t->text();
    f.selStart = t->hasSelectedText() ? t->selectionStart() : t->cursorPosition();
    f.selLength = int(t->selectedText().size());
    f.makingPoly = !d || d->isMakingPoly;
    if (d) {
        const QList<const CaseDict *> recs = paletteedit::records(static_cast<const MapDocument &>(*d), targets);
        if (!recs.isEmpty())
            f.shape = recs.first()->value(u"SHAPE");
    }
    switch (keyfilter::decide(f, code, key)) {
    case keyfilter::Verdict::Swallow:
        return true;
    case keyfilter::Verdict::Navigate:
        return false;
    case keyfilter::Verdict::Erase:
    case keyfilter::Verdict::Accept:
        return dumpField(row, false);
    case keyfilter::Verdict::Tab:
        return doTab(row);
    case keyfilter::Verdict::Enter:
        t->clearFocus();
        return true;
    case keyfilter::Verdict::InsertComma:
        dumpField(row, true);
        t->insert(QStringLiteral(","));
        return true;
    case keyfilter::Verdict::ReplaceAll:
        dumpField(row, true);
        t->setText(key);
        t->setSelection(0, int(key.size()));
        return true;
    }
    return true;
}

bool attrWin::dumpField(int row, bool result)
{
    attrTxt *f = txt[size_t(row)];
    if (!f->hasBeenClicked) {
        if (MapDocument *d = document())
            d->winUC.dump(true, QStringLiteral("Edit Attribute"));
        f->hasBeenClicked = true;
    }
    return result;
}

bool attrWin::invokePop_MouseDown(int row, int, int)
{
    MapDocument *d = document();
    if (d && !d->isMakingPoly)
        valPopHandler(row, true);
    return false;
}
