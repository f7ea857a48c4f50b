// The document window's menu enabling, computed from the document.

#include "model/mapdocument.h"
#include "model/menustate.h"

#include <gtest/gtest.h>

using menustate::Context;
using menustate::Setting;

namespace {

// Makes a document with the given number of identical rectangles. The menu tests depend on how
// many areas exist and which are selected, not on where they lie.
struct Doc : MapDocument {
    explicit Doc(int areas) { imageW = imageH = 100; lastZoomVal = 100;
        for (int i = 0; i < areas; ++i)
            attributes.append(CaseDict{{QStringLiteral("SHAPE"), QStringLiteral("rect")},
                                       {QStringLiteral("COORDS"), QStringLiteral("0,0,5,5")}});
    }
};

// "+" enabled, "-" disabled, "." left alone by the pass.
char state(const QList<Setting> &s, const char *name, int index = -1)
{
    // The index tells apart settings that share a name, as the four OrderMove entries do with 1 to
    // 4. Names without such variants use the default of -1.
    const Setting *x = menustate::find(s, QString::fromLatin1(name), index);
    // Two situations give a dot: the pass has no setting for the item, or it has one that leaves
    // enabled unset. Testing the optional first also keeps the dereference below valid.
    if (!x || !x->enabled)
        return '.';
    return *x->enabled ? '+' : '-';
}

// Select All needs an area to exist, the editing commands need a selection, and Align needs at
// least two selected areas. Thus one unselected area enables Select All alone, and selecting one
// of two enables everything listed but Align.
TEST(DocumentMenuState, SelectionDecidesTheAreaCommands)
{
    // Delete, Duplicate, Set Bounds, the four order moves, Select All, Cut,
    // Copy, Align.
    struct Case { int areas; QList<int> selection; const char *expected; };
    // Adjacent literals join into one string of eleven characters, split here by command group.
    // Their order must match the order in which the string is built in the loop, or a failure
    // points at the wrong command.
    const Case cases[] = {
        {0, {}, "-------" "-" "--" "-"},
        {1, {}, "-------" "+" "--" "-"},
        {2, {1}, "+++++++" "+" "++" "-"},
        {3, {0, 2}, "+++++++" "+" "++" "+"},
    };
    for (const Case &c : cases) {
        Doc d(c.areas);
        d.selectedItems = c.selection;
        const QList<Setting> s = menustate::documentMenuState(d, Context{});
        const std::string got{state(s, "EditDelete"), state(s, "EditDuplicate"),
                              state(s, "ObjectSetBounds"), state(s, "OrderMove", 1),
                              state(s, "OrderMove", 2), state(s, "OrderMove", 3),
                              state(s, "OrderMove", 4), state(s, "EditSelectAll"),
                              state(s, "EditCut"), state(s, "EditCopy"), state(s, "ObjectAlign")};
        EXPECT_EQ(got, c.expected) << c.areas << " areas, " << c.selection.size() << " selected";
        // These are checked for every row, including the document with no areas and no selection.
        for (const char *always : {"AppleAboutzentar", "FilePreferences", "FileQuit", "EditPreview",
                                   "FileSaveinto", "ExportCERN", "ExportNCSA"})
            EXPECT_EQ(state(s, always), '+') << always;
    }
}

// The selected area would normally enable Delete, Cut and others. While a polygon is being drawn
// the list instead holds just these nine entries, each one a plain disable with no caption or
// check mark. The names are compared in order, so inserting or moving an entry fails the test.
TEST(DocumentMenuState, DrawingAPolygonDisablesTheMenusAndNothingElse)
{
    Doc d(2);
    d.selectedItems = {0};
    d.isMakingPoly = true;
    const QList<Setting> s = menustate::documentMenuState(d, Context{});
    QStringList names;
    for (const Setting &x : s) {
        names << x.name;
        EXPECT_EQ(x.enabled, std::optional<bool>(false));
        EXPECT_FALSE(x.caption || x.checked);
    }
    EXPECT_EQ(names, (QStringList{"AppleAboutzentar", "FilePreferences", "FileQuit", "FileMenu",
                                  "FileImport", "FileExport", "EditMenu", "ObjectMenu",
                                  "WindowsMenu"}));
}

// An area tag is counted when "<AREA", in either case, is followed by a space. So "<AREA
// SHAPE=rect><AREA>" counts one and keeps the singular caption, while "<AREA>" and "<AREAX " count
// none. The tag need not begin the text. With the palette open and focused the rule turns round:
// plain words can be pasted and areas cannot, and Select All is left alone by the pass.
TEST(DocumentMenuState, PasteFollowsTheClipboardAndThePaletteFocus)
{
    struct Case { const char *clip; bool open, focused; const char *caption; char paste; char selectAll; };
    const Case cases[] = {
        {"", false, false, "Paste", '-', '+'},
        {"plain words", false, false, "Paste", '-', '+'},
        {"plain words", true, true, "Paste", '+', '.'},
        {"<AREA SHAPE=rect>", false, false, "Paste Area", '+', '+'},
        {"<area shape=rect><Area href=x>", true, false, "Paste Areas", '+', '+'},
        {"<AREA SHAPE=rect><AREA>", true, true, "Paste Area", '-', '.'},
        {"<AREA>  <AREAX ", false, false, "Paste", '-', '+'},
        {"x <AREA ", false, true, "Paste Area", '+', '+'},    // focus counts only with an open palette
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        Doc d(1);
        const QList<Setting> s = menustate::documentMenuState(
            d, Context{QString::fromLatin1(c.clip), c.open, c.focused});
        const Setting *paste = menustate::find(s, QStringLiteral("EditPaste"));
        ASSERT_TRUE(paste && paste->caption);
        EXPECT_EQ(*paste->caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(state(s, "EditPaste"), c.paste);
        EXPECT_EQ(state(s, "EditSelectAll"), c.selectAll);
        EXPECT_EQ(menustate::find(s, QStringLiteral("WindowsShowTagswindow"))->checked,
                  std::optional<bool>(c.open));
    }
}

TEST(DocumentMenuState, UndoSaveRevertAndZoom)
{
    Doc d(1);
    d.selectedItems = {0};
    // Computes the state afresh at each call, so it follows later changes to the document. It
    // returns a copy of the setting because the pointer from find refers to a temporary list that
    // is gone once the statement ends.
    auto undoItem = [&] { return *menustate::find(menustate::documentMenuState(d, {}), "EditUndo"); };
    EXPECT_EQ(undoItem().enabled, std::optional<bool>(false));
    EXPECT_EQ(undoItem().caption, std::optional<QString>(d.winUC.text));
    EXPECT_EQ(state(menustate::documentMenuState(d, {}), "FileSave"), '-');

    // The undo step is prepared under its name before the area moves, the order an edit uses. The
    // name then appears in the caption as "Undo Move".
    d.winUC.dump(true, QStringLiteral("Move"));
    d.moveObjects(1, 0, {0});
    EXPECT_EQ(undoItem().enabled, std::optional<bool>(true));
    EXPECT_EQ(undoItem().caption, std::optional<QString>(QStringLiteral("Undo Move")));
    EXPECT_EQ(state(menustate::documentMenuState(d, {}), "FileSave"), '+');
    EXPECT_EQ(state(menustate::documentMenuState(d, {}), "FileRevert"), '+');

    d.setModified(false);   // as after a save
    // Undo depends on the document being modified as well as on a step existing: the step from the
    // move was made, but clearing the flag disables the item.
    EXPECT_EQ(undoItem().enabled, std::optional<bool>(false));

    // At 999 there is no zooming in and at 10 no zooming out. A stored zoom of 0 gives the same
    // result as 100: both directions are available and Actual Size is disabled.
    struct Zoom { int zoom; const char *inOutActual; };
    for (const Zoom &z : {Zoom{999, "-++"}, Zoom{10, "+-+"}, Zoom{100, "++-"}, Zoom{0, "++-"}}) {
        d.lastZoomVal = z.zoom;
        const QList<Setting> s = menustate::documentMenuState(d, {});
        EXPECT_EQ((std::string{state(s, "WindowZoomIn"), state(s, "WindowZoomOut"),
                               state(s, "WindowActualSize")}),
                  z.inOutActual) << z.zoom;
    }
}

} // namespace
