#include "modalfocus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace modalfocus {
namespace {

// The window a window belongs to: its parent, or the one it floats above.
QWindow *ownerOf(QWindow *w)
{
    return w->parent() ? w->parent() : w->transientParent();
}

// Whether modal blocks w, as Qt decides it: a window the modal window owns
// is not blocked; an application-modal window blocks every other window; a
// window-modal one blocks each window whose owners meet its own.
bool blocks(QWindow *modal, QWindow *w)
{
    if (!modal || !w || modal == w || !modal->isVisible() || modal->modality() == Qt::NonModal)
        return false;
    for (QWindow *a = w; a; a = ownerOf(a))
        if (a == modal)
            return false;
    if (modal->modality() == Qt::ApplicationModal)
        return true;
    for (QWindow *a = w; a; a = ownerOf(a))
        for (QWindow *m = ownerOf(modal); m; m = ownerOf(m))
            if (m == a)
                return true;
    return false;
}

class Watch : public QObject {
public:
    explicit Watch(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->windowHandle()) {
                // Handed on after the activation is through, so that what
                // Qt does with it comes first.
                if (QWindow *modal = blockerOf(w->windowHandle())) {
                    const QPointer<QWindow> to = modal;
                    const QPointer<QWidget> from = w;
                    QMetaObject::invokeMethod(
                        this,
                        [to, from] {
                            if (to && from && from->isActiveWindow() && blockerOf(from->windowHandle()) == to)
                                to->requestActivate();
                        },
                        Qt::QueuedConnection);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<Watch> g_watch;

} // namespace

void install()
{
    if (g_watch || !qApp)
        return;
    g_watch = new Watch(qApp);
    qApp->installEventFilter(g_watch);
}

QWindow *blockerOf(QWindow *window)
{
    if (!window)
        return nullptr;
    if (QWindow *last = QGuiApplication::modalWindow(); blocks(last, window))
        return last;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (blocks(w, window))
            return w;
    return nullptr;
}

} // namespace modalfocus
