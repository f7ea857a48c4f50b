#pragma once
// One level of undo and redo for a document. Before a command changes the
// map it asks for a snapshot (dump with true and a label); Undo exchanges the
// snapshot with the document's current state, so a second Undo redoes the
// step. The snapshot holds the area records, the default attributes, the
// selection and the map name, nothing else.

#include "platform/casedict.h"

#include <QList>
#include <QString>

class MapDocument;

class undoClass {
public:
    undoClass() = default;
    undoClass(const undoClass &) = delete;
    undoClass &operator=(const undoClass &) = delete;

    // Binds the object to its document and sets the caption; no snapshot yet.
    void init(MapDocument *w);
    // enable true: replaces the snapshot by a copy of the document's current
    // state, labelled what. enable false: empties the snapshot (what unused).
    void dump(bool enable, const QString &what);
    // Exchanges the document's state and the snapshot, then has the document
    // repainted, its palette refreshed, marked modified and re-titled.
    // Does nothing while there is no snapshot.
    void undo();
    // Recomputes text from enabled, undoOrRedo and undoRedoWhat.
    void setText();

    QList<CaseDict> attributes;    // snapshot of the area records
    CaseDict defaultAttributes;    // snapshot of the default attributes
    QString mapName;               // snapshot of the map name
    QString text;                  // caption of Edit > Undo
    MapDocument *wRef = nullptr;   // the document
    QString undoRedoWhat;          // label of the snapshot (an English key or a menu caption); "" for none
    bool enabled = false;          // a snapshot exists
    QString undoOrRedo;            // "Undo" or "Redo": what the next undo() does
    QList<int> selectedItems;      // snapshot of the selection
};
