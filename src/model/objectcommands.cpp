// The Object menu's commands on the model: Align and the stacking order.

#include "mapdocument.h"

#include "platform/numbers.h"

#include <algorithm>

QString MapDocument::alignCaption(int index)
{
    switch (index) {
    case 1: return QStringLiteral("Align Left Edges");
    case 2: return QStringLiteral("Align Top Edges");
    case 3: return QStringLiteral("Align Right Edges");
    case 4: return QStringLiteral("Align Bottom Edges");
    case 5: return QStringLiteral("Align Center Horizontally");
    case 6: return QStringLiteral("Align Center Vertically");
    default: return QString();
    }
}

QString MapDocument::orderMoveCaption(int index)
{
    switch (index) {
    case 1: return QStringLiteral("Move Forward");
    case 2: return QStringLiteral("Move to Front");
    case 3: return QStringLiteral("Move Backward");
    case 4: return QStringLiteral("Move to Back");
    default: return QString();
    }
}

void MapDocument::alignObjects(int index)
{
    if (index < 1 || index > 6)
        return;
    QList<int> items;
    for (int i : selectedItems)
        if (i >= 0 && i < attributes.size())
            items.append(i);
    if (items.isEmpty())
        return;

    // The index is also the measure getRectPoint gives. The range starts at
    // the first area's own measure, whatever the picture's size.
    int least = getRectPoint(items.first(), static_cast<Measure>(index), false);
    int greatest = least;
    for (int i : items) {
        const int v = getRectPoint(i, static_cast<Measure>(index), false);
        least = std::min(least, v);
        greatest = std::max(greatest, v);
    }
    int target;
    if (index == 1 || index == 2)
        target = least;
    else if (index == 3 || index == 4)
        target = greatest;
    else
        target = num::roundInt(double(least) + num::roundHalfAway((double(greatest) - least) / 2.0));

    Batch batch(*this);
    winUC.dump(true, alignCaption(index));
    const bool horizontal = index % 2 != 0;
    for (int i : items) {
        // Measured again just before the move: an area may be listed twice.
        const int d = num::subSat(target, getRectPoint(i, static_cast<Measure>(index), false));
        moveObjects(horizontal ? d : 0, horizontal ? 0 : d, {i});
    }
    // The palette shows the new coordinates even when nothing moved.
    announce(Change::Areas);
}

MapDocument::BoundsSummary MapDocument::boundsSummary() const
{
    BoundsSummary b;
    bool first = true;
    int count = 0;
    for (int i : selectedItems) {
        if (i < 0 || i >= attributes.size())
            continue;
        ++count;
        const int w = num::subSat(getRectPoint(i, Measure::Right, false), getRectPoint(i, Measure::Left, false));
        const int h = num::subSat(getRectPoint(i, Measure::Bottom, false), getRectPoint(i, Measure::Top, false));
        b.minW = first ? w : std::min(b.minW, w);
        b.maxW = first ? w : std::max(b.maxW, w);
        b.minH = first ? h : std::min(b.minH, h);
        b.maxH = first ? h : std::max(b.maxH, h);
        first = false;
        if (attributes[i].value(u"SHAPE").compare(u"circle", Qt::CaseInsensitive) != 0)
            b.askHeight = true;
    }
    b.multiple = count > 1;
    return b;
}

bool MapDocument::orderMove(int index)
{
    if (index < 1 || index > 4)
        return false;
    if (selectedItems.isEmpty() || selectedItems.size() >= attributes.size())
        return false;
    Batch batch(*this);
    winUC.dump(true, orderMoveCaption(index));
    std::sort(selectedItems.begin(), selectedItems.end());
    selectedItems.erase(std::unique(selectedItems.begin(), selectedItems.end()), selectedItems.end());
    selectedItems.removeIf([&](int i) { return i < 0 || i >= attributes.size(); });
    const int last = int(attributes.size()) - 1;

    if (index == 1 || index == 3) {
        // One place forward (backward): each selected area passes the
        // unselected one in front of (behind) it; a run of selected areas
        // already at the end of the list stays.
        const bool forward = index == 1;
        QList<int> settled;
        const int n = int(selectedItems.size());
        for (int j = 0; j < n; ++j) {
            int &a = selectedItems[forward ? j : n - 1 - j];
            const int to = forward ? a - 1 : a + 1;
            if (to >= 0 && to <= last && !settled.contains(to)) {
                attributes.swapItemsAt(a, to);
                a = to;
            }
            settled.append(a);
        }
    } else {
        // To the front (back): the selected areas together, in their order,
        // before (after) the others, which keep theirs.
        QList<CaseDict> chosen, others;
        for (int i = 0; i <= last; ++i)
            (std::binary_search(selectedItems.cbegin(), selectedItems.cend(), i) ? chosen : others)
                .append(std::move(attributes[i]));
        const int k = int(chosen.size());
        attributes = index == 2 ? chosen + others : others + chosen;
        const int first = index == 2 ? 0 : last + 1 - k;
        selectedItems.clear();
        for (int i = 0; i < k; ++i)
            selectedItems.append(first + i);
    }

    setModified(true);
    announce(Change::Areas | Change::Selection);
    return true;
}
