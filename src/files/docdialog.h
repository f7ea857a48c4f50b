#pragma once
// The frame every document dialog shares: the application icon at the top
// left, a bold headline beside it with a small explanation below, push
// buttons along the bottom, a default button that Return and Enter press and
// a cancel button that Escape and Ctrl+. press. A dialog answers through its
// document (getResult and friends) and is created anew for each question.
// The window takes the size its texts need with the system font.
//
// Every dialog has a title: its own, or the name of the command it belongs
// to, so that no title bar is left to the window system's "Untitled".
//
// Closing a dialog by its close box or by Escape answers as its Cancel
// button would; a dialog without one then simply closes without an answer.
//
// How a dialog is run modally is replaceable: tests install a runner that
// shows the dialog, drives it and returns once it has closed, so no test
// blocks in a nested event loop.

#include "app/dialoglook.h"
#include "platform/seams.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QCheckBox;
class iconCanvas;

class documentDialog : public QDialog {
    Q_OBJECT
public:
    ~documentDialog() override;

    // Shows the dialog modally and returns after it has closed. The answer
    // the dialog writes into its document is reset first.
    void ShowModal();

    // Runs a dialog modally. The default runs the dialog's own event loop.
    using Runner = std::function<void(QDialog &)>;
    // Installs a runner (an empty one restores the default); answers the
    // runner that was installed before.
    static Runner setRunner(Runner runner);

    // Shows or hides the attributes palette around the sheets that hide it.
    // The default does so only while a palette is open; tests install their
    // own to watch the calls. An empty hook restores the default; answers
    // the hook that was installed before.
    using PaletteHook = std::function<void(bool visible)>;
    static PaletteHook setPaletteHook(PaletteHook hook);

    // The attributes palette's visibility, through the palette hook; also
    // for the commands that hide it around a file dialog.
    static void attrPalette(bool visible);

    // The file chooser of Save As, Save Into and the map-file commands,
    // with the palette hidden while it is open: the chosen file, or an
    // empty text when the user cancelled.
    enum class FileAction { Open, Save };
    static QString chooseFile(const seams::FileRequest &request, FileAction action);

    iconCanvas *Canvas11 = nullptr;

protected:
    // A movable modal window. textWidth: the width its text column was
    // drawn with; title: the title shown, in the user's language.
    documentDialog(QWidget *parent, int textWidth, const QString &title);

    // Controls of the shared look, placed in the frame in the order they
    // are added; captions are English and looked up here.
    using Type = dialogLook::Type;
    using End = DialogFrame::End;
    // A text of the column, wrapping at its width.
    QLabel *addText(const QString &text, Type type, bool lookUp = true);
    // A push button of the bottom row: the third choice at the left end,
    // Cancel and the positive button at the right end.
    QPushButton *addButton(const QString &caption, End end = End::Right);
    // A check box of the column.
    QCheckBox *addCheckBox(const QString &caption, Type type);
    // The button Return and Enter press.
    void setDefaultButton(QPushButton *button);
    // The button Ctrl+. presses; Escape and the close box answer as it does
    // through cancelAnswer().
    void setCancelButton(QPushButton *button);

    // Makes the dialog a sheet: modal to its parent, the document window,
    // alone (with no parent it stays modal to the whole application).
    void makeSheet();
    // Ctrl plus the letter, with or without Shift, runs action; the key is
    // not taken from anything else.
    void addKeyEquivalent(Qt::Key letter, std::function<void()> action);

    // Writes the answer of a dialog that opens (the Cancel answer).
    virtual void resetAnswer() {}
    // What Escape and the close box do: the Cancel answer, then close.
    // The default closes without an answer.
    virtual void cancelAnswer();
    // Closes the dialog after its answer is written, then runs Event_Close.
    void Close(bool accepted);
    // Runs once the dialog has closed; sheets show the palette again here.
    virtual void Event_Close() {}

    void reject() override;

    DialogFrame frame;
};
