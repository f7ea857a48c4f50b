/*
 * Settles what happens to several unsaved documents when the program quits. documentsToReview
 * gives the number for the headline, and the three buttons then act on the document windows or
 * stop the quit. The outcome travels through two flags of the application object, abortQuit and
 * rwIsOpen, which are set before Close is called.
 */
#include "reviewchangeswin.h"

#include "app/app.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "settings/localization.h"
#include "document/mainwin.h"
#include "platform/windowregister.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// The visible document windows, front to back, taken before any of them
// closes or hides.
QList<QPointer<QWidget>> visibleDocuments()
{
    // Guarded pointers, since closing one window may delete it or another one of the list: a
    // deleted window then reads as null and the loops skip it.
    QList<QPointer<QWidget>> list;
    WindowRegister &windows = WindowRegister::instance();
    for (int i = 0; i < windows.count(); ++i)
        if (windows.kindAt(i) == WindowRegister::Kind::Document)
            list << QPointer<QWidget>(windows.windowAt(i));
    return list;
}

} // namespace

reviewChangesWin::reviewChangesWin(int count, QWidget *parent)
    : documentDialog(parent, 417, dialogLook::commandTitle(QStringLiteral("Quit")))
{
    QString headline = localizationModule::lookup(
        QStringLiteral("You have %1 documents with unsaved changes. Do you want to review these changes before "
                       "quitting?"));
    const int at = headline.indexOf(QLatin1String("%1"));
    // With a count of 3 the headline begins "You have 3 documents"; a translation without the
    // marker stays as it is.
    if (at >= 0)
        headline.replace(at, 2, QString::number(count));
    StaticText1 = addText(headline, Type::Bold, false);
    StaticText2 = addText(QStringLiteral("If you don't review your documents, all changes will be lost."), Type::Small);
    discardBtn = addButton(QStringLiteral("Discard Changes"), End::Left);
    cancelBtn = addButton(QStringLiteral("Cancel"));
    reviewBtn = addButton(QStringLiteral("Review Changes…"));
    setDefaultButton(reviewBtn);
    setCancelButton(cancelBtn);
    connect(reviewBtn, &QPushButton::clicked, this, &reviewChangesWin::reviewBtn_Action);
    connect(discardBtn, &QPushButton::clicked, this, &reviewChangesWin::discardBtn_Action);
    connect(cancelBtn, &QPushButton::clicked, this, &reviewChangesWin::cancelBtn_Action);
    // Goes through the button's own click, so the key and the mouse share one path, and does
    // nothing once the dialog is hidden.
    addKeyEquivalent(Qt::Key_D, [this] {
        if (discardBtn->isVisible() && discardBtn->isEnabled())
            discardBtn->click();
    });
}

int reviewChangesWin::documentsToReview()
{
    int n = 0;
    if (MenuItem *maps = mapsMenu()) {
        for (int i = 0; i < maps->count(); ++i) {
            // The cast gives null for an entry that has no document window, and such an entry
            // isn't counted.
            auto *w = qobject_cast<mainWin *>(mapsMenuItem::windowOf(maps->child(i)));
            if (w && w->isVisible() && w->doc().winModified)
                ++n;
        }
    }
    return n;
}

void reviewChangesWin::reviewBtn_Action()
{
    hide();
    // Each close asks through the document's own cancel-close event; a
    // cancelled one sets abortQuit and leaves the rest open.
    for (const QPointer<QWidget> &w : visibleDocuments()) {
        // Looked at before each window: when the second of three is cancelled, the first is closed
        // and the third is never asked.
        if (app().abortQuit)
            break;
        if (w && w->isVisible())
            w->close();
    }
    // Reached after a cancelled sheet too, and Close gets true either way: abortQuit alone tells
    // the two cases apart.
    app().rwIsOpen = false;
    Close(true);
}

void reviewChangesWin::discardBtn_Action()
{
    hide();
    // Hiding leaves winModified as it is, but documentsToReview counts visible windows only, so
    // these documents no longer count.
    for (const QPointer<QWidget> &w : visibleDocuments())
        if (w && w->isVisible())
            w->hide();
    app().rwIsOpen = false;
    Close(true);
}

void reviewChangesWin::cancelBtn_Action()
{
    app().abortQuit = true;
    app().rwIsOpen = false;
    Close(false);
}

void reviewChangesWin::cancelAnswer()
{
    cancelBtn_Action();
}
