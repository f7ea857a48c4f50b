#pragma once
// An entry of Window > Maps: one per open document, captioned with the
// document's title. Choosing it shows the document; it removes itself at
// the first menu update after its document has gone.

#include "platform/menumodel.h"

#include <QPointer>

class mainWin;

class mapsMenuItem : public MenuItem {
public:
    // The entry for w; it does not insert itself. Among the first nine
    // entries it gets Ctrl with the digit of the place it is about to take.
    explicit mapsMenuItem(mainWin *w);
    ~mapsMenuItem() override;

    QPointer<mainWin> wRef;

    void Event_EnableMenu() override;
    bool Event_Action() override;
    // Choosing the entry shows its document, whoever else is asked.
    bool hasOwnAction() const override { return true; }

    // The document window an item of the Maps menu stands for; none once
    // that window has gone.
    static QObject *windowOf(const MenuItem *item);
    // Gives the first nine entries of the Maps menu Ctrl+1 to Ctrl+9.
    static void renumber(MenuItem &maps);
};
