#include "onscreen.h"

namespace onscreen {

bool onView(const Facts &w)
{
    if (!w.open || !w.shown || w.minimized)
        return false;
    return w.manager.state != ManagerView::State::Iconic && !w.manager.hidden;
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

} // namespace onscreen
