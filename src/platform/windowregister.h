#pragma once
// The register of the application's open windows, hidden ones included, in
// front-to-back order. A window enters at the front when registered, moves
// to the front whenever it is activated (or bringToFront is called), and
// leaves when it is destroyed or removed.

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class WindowRegister : public QObject {
    Q_OBJECT
public:
    enum class Kind { Document, Floating, Dialog };

    static WindowRegister &instance();

    // Registers a top-level window (again: only its kind changes).
    void add(QWidget *window, Kind kind);
    void remove(QWidget *window);
    bool contains(const QWidget *window) const;

    // Front-to-back: index 0 is the frontmost window.
    int count() const;
    QWidget *windowAt(int i) const;
    Kind kindAt(int i) const;
    // The kind of a registered window; Dialog for one that is not registered.
    Kind kindOf(const QWidget *window) const;
    QList<QWidget *> windows() const;
    QList<QWidget *> windows(Kind kind) const;

    // The frontmost window of the kind; only visible ones when visibleOnly.
    QWidget *frontmost(Kind kind, bool visibleOnly = true) const;
    // Whether a visible window of the kind exists.
    bool anyVisible(Kind kind) const;

    void bringToFront(QWidget *window);

    // The frame the window manager draws around a top-level window: its own
    // once the window has been framed. A window manager frames a window
    // only after it is shown; until then the frame of a framed window on
    // view stands in for it, one of the same kind first, any of the
    // application's next, as the window will most likely get the same;
    // failing that, the style's title bar height above it.
    QMargins frameMargins(const QWidget *window) const;
    // Runs then once, as soon as the window manager has framed the window
    // (right away when it has been framed already), so that what was placed
    // from a frame that only stood in for its own can be placed again.
    static void whenFramed(QWidget *window, std::function<void()> then);

Q_SIGNALS:
    // Membership, order or visibility of a registered window changed.
    void changed();

private:
    explicit WindowRegister(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
    struct Entry {
        QPointer<QWidget> window;
        Kind kind;
    };
    void prune() const;
    mutable QList<Entry> m_entries;
};
