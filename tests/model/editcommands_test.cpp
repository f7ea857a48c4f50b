// Delete, Select All and the selection after new areas came in front.

#include "common/notices.h"
#include "model/mapdocument.h"

#include <gtest/gtest.h>

namespace {

// Checks deleting the selected areas, selecting all areas, and the step that follows new areas
// being put in front. A test sets up the areas, selection and flags directly, runs the command and
// reads back the areas, selection, undo state and modified flag. Added areas differ only in ALT,
// so the joined ALT texts show which areas are left and in what order.
struct Doc : MapDocument {
    Doc() { imageW = 455; imageH = 300; lastZoomVal = 100; }
    void addNamed(int count)
    {
        for (int i = 0; i < count; ++i)
            attributes.append(CaseDict{{QStringLiteral("SHAPE"), QStringLiteral("rect")},
                                       {QStringLiteral("COORDS"), QStringLiteral("10%,0,20,20")},
                                       {QStringLiteral("ALT"), QStringLiteral("a%1").arg(i)}});
    }
    QString order() const
    {
        QStringList names;
        for (const CaseDict &r : attributes)
            names << r.value(u"ALT");
        return names.join(u' ');
    }
};

TEST(DeleteSelectedObjects, RemovesEverySelectedAreaAsOneStep)
{
    Doc d;
    d.addNamed(6);
    // The indexes are out of order on purpose: the right areas must go although each removal
    // shifts those behind it, and undo must bring back this same order, not a sorted one.
    d.selectedItems = {4, 1, 2};
    NoticeLog log(d);
    d.deleteSelectedObjects();
    EXPECT_EQ(d.order(), QStringLiteral("a0 a3 a5"));
    EXPECT_TRUE(d.selectedItems.isEmpty());
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Delete"));
    EXPECT_TRUE(d.winModified);
    using C = MapDocument::Change;
    EXPECT_EQ(log.notices, (QList<MapDocument::Changes>{C::Areas | C::Selection | C::Modified}));
    d.winUC.undo();
    EXPECT_EQ(d.order(), QStringLiteral("a0 a1 a2 a3 a4 a5"));
    EXPECT_EQ(d.selectedItems, (QList<int>{4, 1, 2}));
}

TEST(DeleteSelectedObjects, NothingWithoutSelectionOrWhileDrawingAPolygon)
{
    for (bool drawing : {false, true}) {
        Doc d;
        d.addNamed(2);
        d.isMakingPoly = drawing;
        // While drawing, area 0 is selected, so only the drawing flag can stop the deletion; in
        // the other round the empty selection must.
        d.selectedItems = drawing ? QList<int>{0} : QList<int>{};
        d.deleteSelectedObjects();
        EXPECT_EQ(d.order(), QStringLiteral("a0 a1"));
        EXPECT_FALSE(d.winUC.enabled);
        EXPECT_FALSE(d.winModified);
    }
}

TEST(SelectAll, SelectsEveryAreaWithoutAnUndoStep)
{
    Doc d;
    d.addNamed(3);
    d.selectedItems = {1};
    d.selectAll();
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1, 2}));
    EXPECT_FALSE(d.winUC.enabled);
    EXPECT_FALSE(d.winModified);

    Doc empty;
    empty.selectedItems = {3};   // a stale index goes too
    empty.selectAll();
    EXPECT_TRUE(empty.selectedItems.isEmpty());
}

TEST(FinalOpenImport, SelectsTheNewFrontAreasAndOffsetsThemInTheirForm)
{
    Doc d;
    d.addNamed(5);                 // two new ones in front of three
    // Both flags start opposite to the values expected below, so the checks show that the call
    // itself sets them.
    d.isMakingPoly = true;
    d.showSelSpots = false;
    d.finalOpenImport(2, true);
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1}));
    EXPECT_FALSE(d.isMakingPoly);
    EXPECT_TRUE(d.showSelSpots);
    EXPECT_TRUE(d.winModified);
    // 10% of 455 is 46 pixels; 51 pixels is still 11%.
    EXPECT_EQ(d.attributes[0].value(u"COORDS"), QStringLiteral("11%,5,25,25"));
    EXPECT_EQ(d.attributes[2].value(u"COORDS"), QStringLiteral("10%,0,20,20"));

    Doc none;
    none.addNamed(2);
    // With false, no area gets selected, but the document still counts as modified.
    none.finalOpenImport(1, false);
    EXPECT_TRUE(none.selectedItems.isEmpty());
    EXPECT_TRUE(none.winModified);
}

} // namespace
