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

void ManagerRequests::minimizeAsked(quint64 window, qint64 now)
{
    m_minimizes.insert(window, now);
}

bool ManagerRequests::activationAsked(quint64 window, qint64 now)
{
    const bool pending = minimizePending(window, now);
    m_minimizes.remove(window);
    if (m_own != window)
        return false;
    const bool own = now - m_ownSince <= kPatience;
    m_own = 0;
    return own && pending;
}

void ManagerRequests::stateWritten(quint64 window)
{
    m_minimizes.remove(window);
}

bool ManagerRequests::minimizePending(quint64 window, qint64 now) const
{
    const auto it = m_minimizes.constFind(window);
    return it != m_minimizes.constEnd() && now - *it <= kPatience;
}

void ManagerRequests::expectOwnActivation(quint64 window, qint64 now)
{
    m_own = window;
    m_ownSince = now;
}

} // namespace onscreen
