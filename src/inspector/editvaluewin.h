#pragma once
// The long-value editor: a resizable window with a large multi-line field
// in which the user edits the value of one palette row, for values too long
// for the row's one-line field (long links, script handlers, coordinate
// lists). It works on a copy of the row's text: nothing in the palette or
// the document changes while it is open. Every typed key passes the row's
// value key filter, as in the palette. Close cleans the value and writes it
// through the row, which applies it as typing there would, with one undo
// step when the value changed, and gives the focus back to the row.
//
// It is window-modal to its document, a child of the document window (so
// it closes with it), and it holds its palette and document by guarded
// pointers: when either has gone, or the row now shows another attribute
// or another document, Close writes nothing.

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>

class QPushButton;
class attrWin;
class editValueWin;
class mainWin;

// The editor's field: multi-line plain text holding the row's attribute
// name in tag. Its keys go to the editor's key filter; pasting, copying
// and cutting go through the clipboard seam.
class editValueFld : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit editValueFld(editValueWin *owner);
    QString tag;
    // Selects the whole text.
    void selectAllText();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    editValueWin *m_owner;
};

class editValueWin : public QDialog {
    Q_OBJECT
public:
    // A new, hidden editor, window-modal to the document window parent.
    explicit editValueWin(QWidget *parent);

    // The palette row edited; set by the opener before init.
    int txtIndex = -1;
    // The palette the row belongs to (taken by init), and the document it
    // showed then; null once they have gone.
    QPointer<attrWin> w;
    QPointer<mainWin> wRef;

    editValueFld *editFld = nullptr;
    QPushButton *closeBtn = nullptr;

    // Binds the editor to the palette and the row, copies the row's text
    // and attribute name into the field, titles the window after the row's
    // label, and puts the caret at the end of the text.
    void init();

    // The value key filter, for every key typed into the field: code is
    // the key's character code (inspector/keyfilter.h), key its text. True
    // swallows the key; false lets the field handle it as typed.
    bool editFld_KeyDown(int code, const QString &key);
    void closeBtn_Open();
    // Applies the value to the row and closes the editor.
    void closeBtn_Action();
    // Keeps the Close button centred across the window.
    void Event_Resized();

    // Whether Close may still write: the palette, its document and the row
    // are what they were at init.
    bool rowStillShown() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // Watches the document for the activation it cannot use while the
    // editor is open.
    bool eventFilter(QObject *watched, QEvent *e) override;
    // Escape does not close the editor.
    void reject() override;

private:
    QString m_rowTag;        // the row's attribute name at init
    int m_bottom = 60;       // the room under the field: the Close button and its gaps
    bool m_closing = false;
};
