/*
 * Lets the user pick one of several map names in a modal list and hands the choice back through
 * the document. chooseMap fills the list and shows the dialog. OK, which a double click also goes
 * through, writes getResult and temp_mapToUse, while cancelling writes only getResult; chooseMap
 * reads both back once ShowModal returns. Keys pressed in the list pass through keyText into
 * mapList_KeyDown, which selects a row by its beginning.
 */
#include "selectmapwin.h"

#include "model/mapdocument.h"
#include "platform/casedict.h"
#include "platform/seams.h"
#include "platform/showntext.h"
#include "settings/localization.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

mapListBox::mapListBox(QWidget *parent)
    : QListWidget(parent)
{
}

void mapListBox::keyPressEvent(QKeyEvent *event)
{
    // A modifier alone gives an empty text and skips the search, so pressing Shift between two
    // letters leaves typeKey as it is. A key that selects no row goes on to the base class, which
    // is how the arrows still move the selection.
    const QString key = selectMapWin::keyText(*event);
    if (!key.isEmpty() && keyDownHook && keyDownHook(key)) {
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

selectMapWin::selectMapWin(MapDocument &doc, QWidget *parent)
    : documentDialog(parent, 352, localizationModule::lookup(QStringLiteral("Select Map")))
    , wRef(&doc)
{
    StaticText1 = addText(QStringLiteral("More than one imagemap was found in the code."), Type::Bold);
    StaticText2 = addText(QStringLiteral("Please select the imagemap to use:"), Type::Small);
    mapList = new mapListBox(this);
    mapList->setMinimumSize(dialogLook::scaled(this, 344), dialogLook::scaled(this, 155));
    frame.addToColumn(mapList);
    mapList->setSelectionMode(QAbstractItemView::SingleSelection);
    mapList->keyDownHook = [this](const QString &key) { return mapList_KeyDown(key); };
    cBtn = addButton(QStringLiteral("Cancel"));
    okBtn = addButton(QStringLiteral("OK"));
    setDefaultButton(okBtn);
    setCancelButton(cBtn);
    connect(mapList, &QListWidget::itemSelectionChanged, this, &selectMapWin::mapList_Change);
    connect(mapList, &QListWidget::itemDoubleClicked, this, &selectMapWin::mapList_DoubleClick);
    connect(okBtn, &QPushButton::clicked, this, &selectMapWin::okBtn_Action);
    connect(cBtn, &QPushButton::clicked, this, &selectMapWin::cBtn_Action);
    mapList->setFocus();
}

QString selectMapWin::keyText(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return QString();
    default:
        break;
    }
    if (!event.text().isEmpty())
        return event.text();
    // Keys without a text stand for the characters the classic keyboard
    // gave them, so they take part in the search like any other key.
    switch (event.key()) {
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    case Qt::Key_PageUp: return QString(QChar(11));
    case Qt::Key_PageDown: return QString(QChar(12));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Delete: return QString(QChar(127));
    // Only the low 12 bits of the key code are kept, so the result stays within U+E000 to U+EFFF:
    // F1, 0x01000030, becomes U+E030.
    default:
        // Any other key: a private-use character that no name is expected to hold.
        return QString(QChar(0xE000 + (event.key() & 0x0FFF)));
    }
}

bool selectMapWin::mapList_KeyDown(const QString &key)
{
    const int64_t now = seams::system().ticks();
    // A key less than 30 ticks after the previous one extends the search. With "a" typed and
    // lastType 100, "b" at 129 looks for "ab", at 130 for "b" alone. Keys that matched nothing
    // stay in typeKey, so further quick keys still add to them.
    if (now - lastType < 30)
        typeKey += key;
    else
        typeKey = key;
    lastType = seams::system().ticks();
    for (int row = 0; row < mapList->count(); ++row) {
        const QString text = mapList->item(row)->text();
        // A row shorter than the typed text cannot match, because left() then returns the whole
        // row: "ma" does not equal "map".
        if (text.left(typeKey.size()).compare(typeKey, Qt::CaseInsensitive) == 0) {
            mapList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            mapList->scrollToItem(mapList->item(row));
            return true;
        }
    }
    return false;
}

void selectMapWin::mapList_DoubleClick()
{
    if (okBtn->isEnabled())
        okBtn->click();
}

void selectMapWin::mapList_Change()
{
    okBtn->setEnabled(mapList->selectedItems().size() == 1);
}

void selectMapWin::okBtn_Action()
{
    const QList<QListWidgetItem *> sel = mapList->selectedItems();
    if (sel.size() != 1)
        return;
    wRef->getResult = true;
    // The row can serve as the map's index because chooseMap adds one row for each name, in the
    // order given.
    wRef->temp_mapToUse = mapList->row(sel.first());
    Close(true);
}

void selectMapWin::cBtn_Action()
{
    wRef->getResult = false;
    Close(false);
}

void selectMapWin::resetAnswer()
{
    wRef->getResult = false;
}

void selectMapWin::cancelAnswer()
{
    cBtn_Action();
}

int selectMapWin::chooseMap(MapDocument &doc, const QStringList &names, QWidget *parent)
{
    selectMapWin w(doc, parent);
    for (const QString &name : names)
        w.mapList->addItem(showntext::shortened(name));
    if (w.mapList->count() > 0)
        w.mapList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // An empty list sends no selection change, so OK is disabled by this direct call; the answer
    // can then only be -1.
    w.mapList_Change();
    w.ShowModal();
    return doc.getResult ? doc.temp_mapToUse : -1;
}
