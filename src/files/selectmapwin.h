#pragma once
// The map-choice dialog: a page holds several image maps and the user picks
// the one to open. The list can be searched by typing the beginning of a
// name. The answer goes into the document: getResult (a map was chosen) and
// temp_mapToUse (the chosen row, the index of its map record).

#include "docdialog.h"

#include <QList>
#include <QListWidget>
#include <QStringList>
#include <cstdint>
#include <functional>

class MapDocument;

// The list box of the dialog: keys go to a handler first; one the handler
// takes goes no further. It has no type-ahead of its own.
class mapListBox : public QListWidget {
    Q_OBJECT
public:
    explicit mapListBox(QWidget *parent);
    std::function<bool(const QString &key)> keyDownHook;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &) override {}
};

class selectMapWin : public documentDialog {
    Q_OBJECT
public:
    selectMapWin(MapDocument &doc, QWidget *parent = nullptr);

    MapDocument *wRef;
    QString typeKey;          // the keys typed so far
    int64_t lastType = 0;     // tick count read after the last key

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    mapListBox *mapList = nullptr;
    QPushButton *cBtn = nullptr;
    QPushButton *okBtn = nullptr;

    // Type-ahead: selects the first row from the top whose text begins with
    // the keys typed within half a second of each other (letter case
    // ignored); true when a row was selected.
    bool mapList_KeyDown(const QString &key);
    void mapList_DoubleClick();
    void mapList_Change();
    void okBtn_Action();
    void cBtn_Action();

    // What opening a page does with several maps: one row per map, its
    // record's "name" as text, the first row selected, shown modally.
    // Answers the chosen map's index, or -1 when the user cancelled.
    static int chooseMap(MapDocument &doc, const QStringList &names, QWidget *parent = nullptr);

    // The text a key stands for in the type-ahead; empty for a key that is
    // no key of its own (a modifier alone).
    static QString keyText(const QKeyEvent &event);

protected:
    void resetAnswer() override;
    void cancelAnswer() override;
};
