#pragma once
// The attributes palette: the one floating window that shows and edits the
// attributes of the selected areas of one document window, or the map's
// name and default attributes when nothing is selected.
//
// Each shown attribute has a row: a label, a value field, a shortcut arrow,
// a remove button and an add button. Rows 1 to 20 show the attributes that
// every shown area holds with the same value; row 0 shows the map name (no
// selection), the coordinates (one area) or nothing (several, with a count
// line in its place). The controls of the 21 rows, and a hidden sentinel
// row below them, exist for the palette's whole life; filling, adding,
// removing and dragging rows move what the rows show, never the controls.
//
// The palette edits the document only through the model's palette edits
// (model/paletteedit.h) and refills itself from every change
// notice of its document that it did not cause itself.

#include "app/controls.h"
#include "model/mapdocument.h"
#include "model/paletteedit.h"
#include "platform/windowbond.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class attrWin;
class mainWin;
class QTimer;

// Where the palette's controls go. The palette was drawn for a system font
// whose lines were 12 pixels high, with 90 pixels for the labels; here the
// line height and the label column follow the font in use, and every place
// follows from them as the drawing has it (design() gives the drawing's
// own numbers).
struct PaletteGeometry {
    int lineH = 12;      // a label's and a value field's height
    int labelW = 90;     // the label column
    int noticeW = 0;     // the widest line of the too-many notice

    static PaletteGeometry design();
    // For the value fields' font and the labels' (bold) font.
    static PaletteGeometry forFonts(const QFont &field, const QFont &label);

    int pitch() const { return lineH + 10; }
    int rowTop(int row) const { return 8 + pitch() * row; }
    int labelLeft() const { return 10; }
    int txtLeft() const { return labelLeft() + labelW + 6; }
    // The palette's width as drawn, and the least the user may make it.
    int width() const { return txtLeft() + 160 + 64; }
    int minWidth() const;
    // Controls kept at a distance from the right edge of a palette w wide.
    int txtWidth(int w) const { return w - 64 - txtLeft(); }
    int popLeft(int w) const { return w - 61; }
    int removeLeft(int w) const { return w - 45; }
    int addLeft(int w) const { return w - 25; }
    int popTop(int row) const { return rowTop(row) + lineH / 2 - 1; }
    int buttonTop(int row) const { return rowTop(row) + (lineH > 14 ? (lineH - 14) / 2 : 0); }
    // The too-many notice below row 20, and the sentinel row over it.
    int noticeTop() const { return rowTop(20) + lineH + 9; }
    int noticeH() const { return 2 * lineH + 1; }
    int sentinelTop() const { return noticeTop() + lineH; }
    int sentinelH() const { return noticeH() - lineH - 2; }
    // The palette's height with rows 1 to n in use (0 to 20), and with the
    // sentinel row (21) for more than 20.
    int heightFor(int n) const;
};

// A row's value field (the palette's `txt` control array). tag holds the
// attribute name the row shows; hasBeenClicked marks that the field's
// current visit has taken its undo step.
class attrTxt : public extEditField {
    Q_OBJECT
public:
    attrTxt(attrWin *palette, int index);
    const int index;
    QString tag;
    bool hasBeenClicked = false;
    // The text as the last change left it: what the next edit starts from.
    QString lastText;
    // Copy, Cut and Paste of the Edit menu while the field has the focus.
    bool EditCopy_Action();
    bool EditCut_Action();
    bool EditPaste_Action();
    // Shows value, held whole in the field. A very long value is not laid
    // out while the field is not being edited: the field shows the stretch
    // of its end that fits, as it would show the whole text with the
    // cursor at its end, and lays the whole text out when it takes the
    // focus.
    void setValue(const QString &value);
    static constexpr qsizetype kHugeText = 10000;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // The field lays its whole text out on every change; a long text is
    // laid out without the shaping that only refines the look of scripts
    // such as Latin (kerning, ligatures). Scripts that need it keep it.
    void fitShaping();
    // Puts the selected text on the clipboard, as this map's text.
    void copySelected();
    attrWin *m_palette;
};

// A row's label (the `label` control array): pressed and held, it picks
// the row up to drag it to another place.
class attrLabel : public QLabel {
    Q_OBJECT
public:
    attrLabel(attrWin *palette, int index);
    const int index;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    attrWin *m_palette;
};

// A picture button: the remove and add buttons of each row (the `remove`
// and `add` control arrays). Its face is its backdrop picture.
class attrButton : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Remove, Add };
    attrButton(attrWin *palette, Kind kind, int index);
    const Kind kind;
    const int index;
    QImage backdrop;
    void setBackdrop(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    attrWin *m_palette;
    bool m_tracking = false;
};

// A row's shortcut arrow (the `invokePop` control array).
class attrPop : public QWidget {
    Q_OBJECT
public:
    attrPop(attrWin *palette, int index);
    const int index;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    attrWin *m_palette;
};

class attrWin : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 21;       // rows 0 to 20
    static constexpr int kMaxAttributes = 20;

    // A new, hidden palette with all its controls, opened (pictures cut,
    // help tags localized), bound to no document yet.
    explicit attrWin(QWidget *parent = nullptr);
    ~attrWin() override;

    // Properties.
    QString snapped;                // "right", "bottom", or "false" when free
    bool snappedWidth = false;      // docked below: the width follows the document's
    QImage plus0, plus1, plusd, minus0, minus1;
    int hasTxtFocus = -1;           // the row whose field has the focus; -1 for none
    PaletteTargets targets;         // what the rows show, as of the last fill
    QFont strHelper;                // measures a text in the value fields' font

    // The document window shown. Binding listens to its document's change
    // notices (and to no other document's), and floats the palette above
    // that window.
    mainWin *wRef() const;
    void bind(mainWin *w);
    // Makes the palette a transient of the document window: window managers
    // keep it above that window, and above no other program's windows.
    void floatAbove(QWidget *document);
    // Shows the palette, brought back from minimized when a window manager
    // took it down along with a document.
    void showOnScreen();
    // Whether the palette is minimized, as the window manager has it now
    // (Qt hears of its changes a moment later).
    bool isDown();
    // Takes a palette that is open but minimized off the screen (hidden),
    // to be shown again with showOnScreen; true when it did.
    bool takeOffIfDown();
    // Puts the palette on the workspace its document is on.
    void followDesktop();
    // A moment after the palette on view was asked to move to its
    // document's workspace: one that is still elsewhere is put on the screen
    // again, on that workspace.
    void checkDesktop();
    // Whether the document shown is on the screen: open, shown and not
    // minimized, as the window manager has it now.
    bool documentOnView() const;
    // Shows the palette again after a dialog hid it, when its document is
    // on view; one whose document is minimized (every document is, or the
    // palette waits for one to come back) stays off the screen.
    void showAgain();

    // The controls, by row.
    std::array<attrLabel *, kRows + 1> label{};
    std::array<attrTxt *, kRows + 1> txt{};
    std::array<attrPop *, kRows> invokePop{};
    std::array<attrButton *, kRows> remove{};
    std::array<attrButton *, kRows> add{};
    QLabel *multiSelLabel = nullptr;
    QLabel *TooManyFld = nullptr;

    const PaletteGeometry &geometryInUse() const { return m_geometry; }

    // Operations.

    // Fills every row from the bound document; focusField then gives the
    // first shown value field the focus (the last one with Shift held).
    void setInfo(bool focusField);
    // Adds name to every shown record and gives it a row below row (one
    // undo step); label is its display name, without the colon.
    void addAttr(int row, const QString &label, const QString &name, bool hasValue);
    // Moves the focus to the next shown value field after row from (the
    // previous one with Shift held), its text selected; with none, no
    // field keeps the focus. Always true.
    bool doTab(int from);
    QString humanTag(const QString &tag) const;
    QString getHelpTag(const QString &tag, bool isMap) const;
    // The height for rows 1 to n in use (21: more than 20); the add buttons
    // are disabled from 20 rows on.
    void setWinHeight(int n);
    // Shows each row's shortcut arrow exactly when the row has a value menu.
    void setPops();
    // Puts every shown record's attributes into the rows' order.
    void orderTags();
    // The row's value shortcut menu: with show false, whether the row has
    // one; with show true, pops it up and applies the choice.
    bool valPopHandler(int row, bool show);
    // Opens the long-value editor on the row's value.
    void editLongValue(int row);
    // The selected area's coordinates with every value converted: mode
    // "percentage" or "absolute" (letter case ignored); any other mode
    // answers them unchanged. Changes nothing.
    QString setPerAbs(const QString &mode) const;
    // The visit's one undo step, before its first change; answers result.
    bool dumpField(int row, bool result);
    // The attribute names of the rows that take part in the order, top down.
    QStringList rowOrder() const;

    // Events of the controls, by row.
    void txt_TextChange(int row);
    void txt_LostFocus(int row);
    void txt_GotFocus(int row);
    // code: the key's character code (keyfilter.h); true swallows the key.
    bool txt_KeyDown(int row, int code, const QString &key);
    // Label presses and the row drag. x, y: the pointer in the palette's
    // coordinates.
    bool label_MouseDown(int row, int x, int y);
    void label_MouseDrag(int row, int x, int y);
    void label_MouseUp(int row, int x, int y);
    void remove_Open(int row);
    bool remove_MouseDown(int row, int x, int y);
    void remove_MouseDrag(int row, int x, int y);
    void remove_MouseUp(int row, int x, int y);
    void add_Open(int row);
    bool add_MouseDown(int row, int x, int y);
    bool invokePop_MouseDown(int row, int x, int y);
    void invokePop_Open(int row);
    void TooManyFld_Open();

    // Window events.
    void Event_Open();
    void Event_Close();
    // A key that no value field took: the bound document's keys.
    bool Event_KeyDown(int code, Qt::KeyboardModifiers modifiers);
    // The user moved or resized the palette.
    void Event_Moved();
    void Event_Resized();

    // Puts the palette's content at topLeft (screen pixels) and, when
    // width is positive, makes it that wide: the program's own placement,
    // which the palette does not take for the user's.
    void placeContent(const QPoint &topLeft, int width = -1);

    // A key typed while the palette is the active window: a menu command's
    // shortcut runs that command (for the focused field, then the document).
    // True when the key is a menu shortcut.
    bool menuShortcut(QKeyEvent *e);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class attrTxt;
    // The palette's own edits under way: the notices they raise are not
    // refills.
    struct OwnEdit {
        explicit OwnEdit(attrWin *p) : palette(p) { ++p->m_ownEdit; }
        ~OwnEdit() { --palette->m_ownEdit; }
        OwnEdit(const OwnEdit &) = delete;
        OwnEdit &operator=(const OwnEdit &) = delete;
        attrWin *palette;
    };
    void Layout();
    void CreateControls();
    // Places the controls kept at a distance from the right edge.
    void anchorControls();
    // Shows the labels and buttons of the rows in use (1 to n), and the
    // too-many notice at 21.
    void showRowsInUse(int n);
    MapDocument *document() const;
    void documentChanged(MapDocument::Changes what);
    // The six things a row shows, moved between rows.
    struct RowContent {
        bool popVisible = false;
        bool txtVisible = false;
        QString text;
        QString tag;
        QString labelText;
        QString help;
    };
    RowContent rowContent(int row) const;
    void setRowContent(int row, const RowContent &c);
    bool rowInUse(int row) const;
    bool hitsButton(const attrButton *b, int x, int y) const;
    // The label drag.
    void beginRowDrag();
    void rowDragPass(int y);
    void endRowDrag();
    void holdTick();
    // The program moved or resized the window itself: at the place it
    // asked for, or where the window system put it just after.
    bool isOwnGeometry();
    void ownGeometry(const QRect &r);
    // A moment after the program placed the palette: one the window manager
    // left elsewhere is put there again.
    void checkPlace();
    void userGeometryChanged();

    PaletteGeometry m_geometry;
    QPointer<mainWin> m_wRef;
    QMetaObject::Connection m_docConnection;
    int m_ownEdit = 0;              // the palette's own edits under way
    bool m_asStored = false;        // the field's change brings a value as this map holds it
    // The text a field last copied or cut, and the document it was shown
    // for: pasted into that document's fields, it is a value of the map.
    QString m_copiedText;
    QPointer<mainWin> m_copiedFrom;
    QRect m_ownGeometry;            // the content geometry the program last gave
    QElapsedTimer m_ownSince;       // ... and when
    QTimer *m_settle = nullptr;     // the user's moves and resizes, once they rest
    QTimer *m_desktopCheck = nullptr;  // the palette asked to move to its document's workspace
    QTimer *m_placeCheck = nullptr;    // the palette placed by the program ...
    QPoint m_askedAt;                  // ... with its content's top-left here
    int m_placeTries = 0;              // ... and placed there again so many times

    // The label drag: holding, then dragging, one row.
    enum class DragState { Idle, Holding, Dragging };
    DragState m_dragState = DragState::Idle;
    int m_dragRow = -1;             // the pressed row
    int m_dragAt = -1;              // the row that shows the dragged one
    QPoint m_pressPoint;
    qint64 m_holdStart = 0;
    RowContent m_dragged;
    QTimer *m_holdTimer = nullptr;
    // The document moved to another workspace takes the palette along.
    std::unique_ptr<windowbond::DesktopWatch> m_desktopWatch;
};
