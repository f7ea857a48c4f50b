// The Edit menu's commands that need no map code: Delete, Select All, and
// the selection of areas just put in front by Paste and Duplicate.

#include "mapdocument.h"

#include <algorithm>

void MapDocument::deleteSelectedObjects()
{
    if (selectedItems.isEmpty() || isMakingPoly)
        return;
    Batch batch(*this);
    winUC.dump(true, QStringLiteral("Delete"));
    QList<int> items = selectedItems;
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    // Highest index first, so the indices still to go stay valid.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (*it >= 0 && *it < attributes.size())
            attributes.removeAt(*it);
    selectedItems.clear();
    setModified(true);
    announce(Change::Areas | Change::Selection);
}

void MapDocument::selectAll()
{
    selectedItems.clear();
    selectedItems.reserve(attributes.size());
    for (int i = 0; i < attributes.size(); ++i)
        selectedItems.append(i);
    announce(Change::Selection);
}

void MapDocument::finalOpenImport(int previousUbound, bool offset)
{
    Batch batch(*this);
    const bool wasDrawing = isMakingPoly;
    isMakingPoly = false;
    showSelSpots = true;
    selectedItems.clear();
    const int added = int(attributes.size()) - 1 - previousUbound;
    for (int i = 0; i < added; ++i)
        selectedItems.append(i);
    if (offset)
        moveObjects(5, 5, selectedItems);
    setModified(true);
    announce(Change::Areas | Change::Selection);
    if (wasDrawing)
        announce(Change::Tools);
}
