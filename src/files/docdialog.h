#pragma once
// The frame every document dialog shares: the application icon at the top
// left, a bold headline beside it with a small explanation below, push
// buttons along the bottom, a default button that Return and Enter press and
// a cancel button that Escape and Ctrl+. press. A dialog answers through its
// document (getResult and friends) and is created anew for each question.
//
// Closing a dialog by its close box or by Escape answers as its Cancel
// button would; a dialog without one then simply closes without an answer.
//
// How a dialog is run modally is replaceable: tests install a runner that
// shows the dialog, drives it and returns once it has closed, so no test
// blocks in a nested event loop.

#include <QDialog>
#include <QRect>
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

    iconCanvas *Canvas11 = nullptr;

protected:
    // A movable modal window of w by h pixels; title is the English text,
    // looked up here (an empty title stays empty).
    documentDialog(QWidget *parent, int w, int h, const QString &title);

    // Controls of the shared look; captions are English and looked up here.
    // Small type is sized in pixels, the unit the layouts are measured in,
    // so the texts fit their places whatever the screen's resolution;
    // pixelSize 0 keeps the system font.
    QLabel *addText(const QString &text, const QRect &geometry, int pixelSize, bool bold, bool lookUp = true);
    QPushButton *addButton(const QString &caption, const QRect &geometry);
    QCheckBox *addCheckBox(const QString &caption, const QRect &geometry, int pixelSize, bool bold);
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
    // The attributes palette's visibility, through the palette hook.
    static void attrPalette(bool visible);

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
};
