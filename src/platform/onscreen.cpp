/*
 * Picks the window that may come forward and tracks the order of requests that could undo that
 * choice. The window tests all build on onView, with the workspace compared last. ManagerRequests
 * numbers minimizes and activations from one counter, so their order never depends on the clock;
 * times only limit waiting. viewTaken and expectOwnActivation must precede the activationAsked
 * they are to explain.
 */
#include "onscreen.h"

namespace onscreen {

bool onView(const Facts &w)
{
    if (!w.open || !w.shown || w.minimized)
        return false;
    return w.manager.state != ManagerView::State::Iconic && !w.manager.hidden && !w.manager.minimizeAsked;
}

bool onWorkspace(const Facts &w, std::optional<quint32> current)
{
    if (!onView(w))
        return false;
    return !current || !w.manager.desktop || *w.manager.desktop == *current;
}

int firstOnWorkspace(const QList<Facts> &frontToBack, std::optional<quint32> current, int skip)
{
    for (int i = 0; i < frontToBack.size(); ++i)
        if (i != skip && onWorkspace(frontToBack.at(i), current))
            return i;
    return -1;
}

int firstOnScreen(QList<Facts> frontToBack, const Manager &manager)
{
    // Windows that fail here keep their default manager view and fail onView again below.
    for (int i = 0; i < frontToBack.size(); ++i)
        if (onView(frontToBack.at(i)))
            frontToBack[i].manager = manager.view(i);
    return firstOnWorkspace(frontToBack, manager.currentDesktop());
}

bool handsOver(bool inFront, bool handOverWaits)
{
    return inFront || handOverWaits;
}

bool comesForward(bool handOverWaits, const std::function<Facts()> &facts)
{
    return !handOverWaits && onView(facts());
}

void ManagerRequests::minimizeAsked(quint64 window, qint64 now)
{
    m_pending.insert(window, now);
    m_minimized.insert(window, ++m_seen);
}

bool ManagerRequests::activationAsked(quint64 window, qint64 now)
{
    m_pending.remove(window);
    // Read before the activation gets its place, which would outrank every earlier minimize.
    const bool downSinceView = minimizedSinceView(window);
    m_activated.insert(window, ++m_seen);
    if (m_own != window)
        return false;
    const bool own = now - m_ownSince <= kPatience;
    // The expectation is used up even when it came too late.
    m_own = 0;
    return own && downSinceView;
}

void ManagerRequests::stateWritten(quint64 window)
{
    m_pending.remove(window);
}

bool ManagerRequests::minimizePending(quint64 window, qint64 now) const
{
    const auto it = m_pending.constFind(window);
    return it != m_pending.constEnd() && now - *it <= kPatience;
}

bool ManagerRequests::minimizedSinceView(quint64 window) const
{
    // Places start at 1, so 0 means never. View at 3, minimize 4, last activation 2: true.
    const quint64 minimized = m_minimized.value(window, 0);
    return m_viewed.contains(window) && minimized > m_viewed.value(window)
        && minimized > m_activated.value(window, 0);
}

void ManagerRequests::viewTaken(quint64 window)
{
    m_viewed.insert(window, m_seen);
}

void ManagerRequests::expectOwnActivation(quint64 window, qint64 now)
{
    m_own = window;
    m_ownSince = now;
}

} // namespace onscreen
