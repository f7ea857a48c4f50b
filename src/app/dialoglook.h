#pragma once
// What the program's small dialogs share in their look: the type sizes, the
// widths that follow the system font, texts that wrap within the width they
// prefer, the titles of dialogs, and the frame of icon, text column and
// button row.
//
// The dialogs were first drawn for another system font, in fixed pixel
// places. Here every window takes the size its texts need with the font in
// use: the drawn widths are only the widths a text column prefers, scaled
// to the font, and the heights follow from the wrapped texts.

#include <QLabel>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class iconCanvas;

namespace dialogLook {

// A width of the drawn layouts in pixels of the given widget's font. They
// were drawn for a font whose average character is 6 pixels wide.
int scaled(const QWidget *w, int layoutPixels);

// The type of a control: the system font at its standard size, or the small
// type of explanations (one point below it, so that it stays readable),
// plain or bold.
enum class Type { Standard, Bold, Small, SmallBold };
QFont font(const QFont &system, Type type);
void setType(QWidget *w, Type type);

// The title of a dialog that a command opens: the command's menu caption
// without its "…", looked up.
QString commandTitle(const QString &menuCaption);

} // namespace dialogLook

// A static text that wraps its lines: as wide as it prefers when there is
// room, as tall as its lines need at the width it gets.
class WrappedText : public QLabel {
    Q_OBJECT
public:
    // preferredWidth in pixels of the font in use.
    WrappedText(const QString &text, int preferredWidth, QWidget *parent);
    QSize sizeHint() const override;

private:
    int m_preferredWidth;
};

// The frame of the small dialogs: the application icon at the top left, a
// column of texts beside it, push buttons on one line along the bottom (the
// positive button right-most, Cancel 12 pixels to its left, a third choice
// at the left under the text column). The window takes the size its
// contents need and keeps it; the user does not resize it.
class DialogFrame {
public:
    // Lays out dialog; textWidth is the width the text column was drawn
    // with (its texts wrap there unless a wider control widens it).
    DialogFrame(QDialog *dialog, int textWidth);

    iconCanvas *icon = nullptr;
    QVBoxLayout *rows = nullptr;      // the whole window, top down
    QVBoxLayout *column = nullptr;    // the texts beside the icon
    QHBoxLayout *buttonRow = nullptr;

    // A text of the column, wrapping at its width.
    WrappedText *addText(const QString &text, dialogLook::Type type);
    // A text that wraps at the text column's width, not yet placed.
    WrappedText *makeText(const QString &text, dialogLook::Type type);
    QCheckBox *addCheckBox(const QString &caption, dialogLook::Type type);
    // Any other control of the column, below those added before.
    void addToColumn(QWidget *w, Qt::Alignment alignment = {});
    void addToColumn(QLayout *l);

    // Which end of the button row a control goes to; each end fills from
    // the left.
    enum class End { Left, Right };
    void addToButtonRow(QWidget *w, End end);
    void addToButtonRow(QLayout *l, End end);
    // The button row starts at the window's left margin instead of under
    // the text column.
    void buttonRowFromEdge();

private:
    QDialog *m_dialog;
    int m_textWidth;
    int m_leftCount = 0;
    QSpacerItem *m_indent = nullptr;
};
