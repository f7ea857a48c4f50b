// Filling the palette from its document: the rows, their heights and help
// tags, the count line, the notice, the add buttons' state; and moving the
// focus from field to field.

#include "attrwin.h"

#include "attrtable.h"

#include "document/mainwin.h"
#include "platform/seams.h"
#include "settings/localization.h"

#include <QApplication>

using localizationModule::lookup;

QString attrWin::humanTag(const QString &tag) const
{
    return attrtable::humanTag(tag);
}

QString attrWin::getHelpTag(const QString &tag, bool isMap) const
{
    QString shape;
    if (MapDocument *d = document()) {
        const QList<const CaseDict *> recs = paletteedit::records(static_cast<const MapDocument &>(*d), targets);
        if (!recs.isEmpty())
            shape = recs.first()->value(u"SHAPE");
    }
    return attrtable::getHelpTag(tag, isMap, shape);
}

void attrWin::setInfo(bool focusField)
{
    MapDocument *d = document();
    if (!d)
        return;
    // A visit under way ends before the rows change, so that its field's
    // last cleaning is of its own text; the fill then shows every value as
    // stored.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    hasTxtFocus = -1;
    targets = paletteedit::targetsOf(*d);
    const QList<const CaseDict *> recs = paletteedit::records(static_cast<const MapDocument &>(*d), targets);

    attrTxt *f0 = txt[0];
    if (targets.isDefaults()) {
        f0->tag = QStringLiteral("NAME");
        f0->setValue(d->mapName);
        label[0]->setText(lookup(QStringLiteral("Map Name")) + u':');
        label[0]->setToolTip(getHelpTag(QStringLiteral("NAME"), true));
        setWindowTitle(lookup(QStringLiteral("Default Attributes")));
    } else {
        setWindowTitle(lookup(QStringLiteral("Attributes")));
        if (recs.size() == 1) {
            label[0]->setText(humanTag(QStringLiteral("COORDS")) + u':');
            f0->tag = QStringLiteral("COORDS");
            label[0]->setToolTip(getHelpTag(QStringLiteral("COORDS"), false));
            f0->setValue(recs.first()->value(u"COORDS"));
            f0->deselect();
        } else {
            multiSelLabel->setText(QString::number(recs.size()) + u' ' + lookup(QStringLiteral("areas selected")));
        }
    }
    const bool several = recs.size() >= 2;
    label[0]->setVisible(!several);
    f0->setVisible(!several);
    multiSelLabel->setVisible(several);

    // One more than the rows hold tells that there are too many.
    const QList<paletteedit::Attribute> common = paletteedit::commonAttributes(*d, targets, kMaxAttributes + 1);
    int n = 0;
    for (const paletteedit::Attribute &a : common) {
        if (++n > kMaxAttributes)
            break;
        const bool hasValue = a.value != u"\t";
        const QString name = humanTag(a.name);
        label[size_t(n)]->setText(hasValue ? name + u':' : name);
        attrTxt *f = txt[size_t(n)];
        f->tag = a.name;
        label[size_t(n)]->setToolTip(getHelpTag(a.name, false));
        f->setValue(a.value);
        f->setVisible(hasValue);
        f->deselect();
    }
    for (int r = n + 1; r <= kMaxAttributes; ++r) {
        label[size_t(r)]->clear();
        label[size_t(r)]->setToolTip(QString());
        txt[size_t(r)]->tag.clear();
        txt[size_t(r)]->clear();
        txt[size_t(r)]->hide();
    }
    setWinHeight(n);
    setPops();
    if (isVisible())
        update();

    if (focusField)
        doTab(seams::system().modifiers().testFlag(Qt::ShiftModifier) ? kRows : -1);
}

void attrWin::setWinHeight(int n)
{
    const int r = std::clamp(n, 0, kRows);
    const int h = m_geometry.heightFor(r);
    const bool addable = r < kMaxAttributes;
    if (add[0]->isEnabled() != addable) {
        for (attrButton *b : add) {
            b->setEnabled(addable);
            b->setBackdrop(addable ? plus0 : plusd);
        }
    }
    if (height() != h) {
        ownGeometry(QRect(geometry().topLeft(), QSize(width(), h)));
        setFixedHeight(h);
        if (isVisible())
            show();
    }
    showRowsInUse(r);
}

void attrWin::showRowsInUse(int n)
{
    // The rows past the last one in use lie below the window's bottom
    // edge; they are hidden as well, so that nothing out of sight can be
    // reached.
    for (int i = 1; i < kRows; ++i) {
        const bool inUse = i <= n;
        label[size_t(i)]->setVisible(inUse);
        remove[size_t(i)]->setVisible(inUse);
        add[size_t(i)]->setVisible(inUse);
    }
    TooManyFld->setVisible(n > kMaxAttributes);
}

void attrWin::setPops()
{
    for (int r = 0; r < kRows; ++r)
        invokePop[size_t(r)]->setVisible(valPopHandler(r, false));
}

bool attrWin::doTab(int from)
{
    const bool back = seams::system().modifiers().testFlag(Qt::ShiftModifier);
    for (int r = back ? from - 1 : from + 1; r >= 0 && r < kRows; r += back ? -1 : 1) {
        attrTxt *f = txt[size_t(r)];
        if (f->isHidden())
            continue;
        hasTxtFocus = r;
        f->setSelection(0, int(f->text().size()));
        // Asked for from the keyboard: the palette takes the keys now.
        if (isVisible() && !isActiveWindow())
            activateWindow();
        f->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    if (QWidget *f = focusWidget())
        f->clearFocus();
    return true;
}

bool attrWin::rowInUse(int row) const
{
    return !label[size_t(row)]->text().isEmpty();
}

attrWin::RowContent attrWin::rowContent(int row) const
{
    RowContent c;
    c.popVisible = row < kRows && !invokePop[size_t(row)]->isHidden();
    c.txtVisible = !txt[size_t(row)]->isHidden();
    c.text = txt[size_t(row)]->text();
    c.tag = txt[size_t(row)]->tag;
    c.labelText = label[size_t(row)]->text();
    c.help = label[size_t(row)]->toolTip();
    return c;
}

void attrWin::setRowContent(int row, const RowContent &c)
{
    attrTxt *f = txt[size_t(row)];
    f->tag = c.tag;
    label[size_t(row)]->setText(c.labelText);
    label[size_t(row)]->setToolTip(c.help);
    f->setValue(c.text);
    f->setVisible(c.txtVisible);
    if (row < kRows)
        invokePop[size_t(row)]->setVisible(c.popVisible);
}

QStringList attrWin::rowOrder() const
{
    QStringList names;
    // Row 0 takes part only while it shows the map name or the coordinates.
    if (!txt[0]->isHidden() && !txt[0]->tag.isEmpty())
        names << txt[0]->tag;
    for (int r = 1; r < kRows; ++r)
        if (!txt[size_t(r)]->tag.isEmpty())
            names << txt[size_t(r)]->tag;
    return names;
}

void attrWin::orderTags()
{
    MapDocument *d = document();
    if (!d)
        return;
    OwnEdit own(this);
    paletteedit::orderKeys(*d, targets, rowOrder());
}
