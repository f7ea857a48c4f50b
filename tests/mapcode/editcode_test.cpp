// Copy, Cut, Paste and Duplicate through map code.

#include "common/fakeseams.h"
#include "mapcode/editcode.h"

#include "settings/settingsclass.h"
#include "model/mapdocument.h"

#include <gtest/gtest.h>

using namespace mapcode;

namespace {

// The ScopedSystem lives only until this function returns, so it covers the filling in of the
// defaults and nothing that a test does with the returned settings afterwards.
settingsClass defaultSettings()
{
    ScopedSystem system;
    settingsClass s;
    s.setDefaultSettings();
    return s;
}

// A map of two areas on a 200 by 100 image. The records differ on purpose in the case of their
// keys and values, and one has a fraction and the other a percentage in its coordinates, so a step
// that rewrites records it should leave alone shows up in a comparison.
struct Doc : MapDocument {
    Doc()
    {
        mapName = QStringLiteral("m");
        imageW = 200;
        imageH = 100;
        lastZoomVal = 100;
        page.mapEncoding = QStringLiteral("iso-8859-1");
        // Records as the user left them, not as the reader would write them.
        attributes = {CaseDict{{"SHAPE", "rect"}, {"COORDS", "10.4,10,50,40"}, {"HREF", "a.html"},
                               {"ALT", "A"}},
                      CaseDict{{"shape", "CIRCLE"}, {"COORDS", "10%,50,5"}, {"alt", "B"}}};
    }
    QString coords(int i) const { return attributes[i].value(u"COORDS"); }
};

TEST(CopySelection, TakesTheNewMapFormAndCutTheMapsOwn)
{
    ScopedClipboard clip;
    settingsClass s = defaultSettings();
    // The setting asks for XHTML while the map itself stays HTML (isXHTML is false), so the two
    // can be told apart: copy must give lower-case names and " />", cut upper-case names and a
    // plain ">".
    s.newXhtml = true;
    Doc d;
    d.selectedItems = {0};
    copySelection(d, s);
    EXPECT_EQ(clip.fake.content,
              QStringLiteral(R"(<area shape="rect" coords="10.4,10,50,40" href="a.html" alt="A" />)"));
    EXPECT_FALSE(d.page.isXHTML);
    EXPECT_FALSE(d.winUC.enabled);
    EXPECT_FALSE(d.winModified);

    // The selection is still {0} here, as copying changes nothing in the document, so both calls
    // write the same area and only the form differs.
    cutSelection(d, s);
    EXPECT_EQ(clip.fake.content,
              QStringLiteral(R"(<AREA SHAPE="rect" COORDS="10.4,10,50,40" HREF="a.html" ALT="A">)"));
    EXPECT_EQ(d.attributes.size(), 1);
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Delete"));
    d.winUC.undo();
    EXPECT_EQ(d.attributes.size(), 2);
    EXPECT_EQ(clip.fake.content.left(5), QStringLiteral("<AREA"));   // the clipboard keeps the cut
}

TEST(CopySelection, CharactersTheMapsCharsetLacksBecomeReferences)
{
    ScopedClipboard clip;
    const settingsClass s = defaultSettings();
    Doc d;
    // The charset iso-8859-1 has U+00E9 but not U+20AC, so the first stays a letter and the second
    // becomes its decimal number, 8364.
    d.attributes[1].setValue(QStringLiteral("ALT"), QStringLiteral(u"caf\u00e9 \u20ac"));
    d.selectedItems = {1};
    copySelection(d, s);
    EXPECT_TRUE(clip.fake.content.contains(QStringLiteral(u"ALT=\"caf\u00e9 &#8364;\"")))
        << clip.fake.content.toStdString();
}

TEST(CopySelection, NothingWithoutASelection)
{
    ScopedClipboard clip;
    // A text put there beforehand shows that the clipboard isn't even overwritten with nothing.
    clip.fake.content = QStringLiteral("kept");
    const settingsClass s = defaultSettings();
    Doc d;
    copySelection(d, s);
    cutSelection(d, s);
    EXPECT_EQ(clip.fake.content, QStringLiteral("kept"));
    EXPECT_EQ(d.attributes.size(), 2);
    EXPECT_FALSE(d.winUC.enabled);
}

TEST(PasteAreas, PutsOnlyTheNewAreasInFrontAndLeavesTheOthersAsTheyWere)
{
    ScopedClipboard clip;
    const settingsClass s = defaultSettings();
    Doc d;
    const QList<CaseDict> before = d.attributes;
    // A selection other than the one the paste leaves lets the undo below show that it brings back
    // the selection along with the areas.
    d.selectedItems = {1};
    // Of the four tags two are kept: the poly, although it stands outside any map, and the circ,
    // which is stored as "circle". The default shape and the area without coordinates are dropped,
    // so 2 new and 2 old areas make 4.
    clip.fake.content = QStringLiteral(
        "<p>text <area shape=poly coords=\"1,2,30,4,5,60\" href=\"p.html\">\n"
        "<MAP name=x><AREA SHAPE=default HREF=d.html><AREA SHAPE=circ COORDS=\"20,20,5\">"
        "<AREA HREF=nocoords.html></MAP>");
    ASSERT_TRUE(pasteAreas(d, s));
    ASSERT_EQ(d.attributes.size(), 4);
    EXPECT_EQ(d.attributes[0].value(u"SHAPE"), QStringLiteral("poly"));
    EXPECT_EQ(d.attributes[0].value(u"HREF"), QStringLiteral("p.html"));
    EXPECT_EQ(d.attributes[1].value(u"SHAPE"), QStringLiteral("circle"));
    EXPECT_EQ(d.coords(1), QStringLiteral("20,20,5"));
    EXPECT_EQ(d.attributes.mid(2), before);            // byte for byte, keys and all
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1}));
    EXPECT_TRUE(d.showSelSpots);
    EXPECT_TRUE(d.winModified);
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Paste Areas"));
    EXPECT_TRUE(d.defaultAttributes.isEmpty());        // an import keeps the defaults

    d.winUC.undo();
    EXPECT_EQ(d.attributes, before);
    EXPECT_EQ(d.selectedItems, QList<int>{1});
}

// Into the map of a page read in the charset detected for it, pasted areas
// bring their letters as letters, as into any map: the palette shows them
// so. Save writes them as references (they are no text of the page), and
// a duplicate's text of the page as the page had it.
TEST(PasteAreas, LettersComeAsLettersIntoAPageWhoseCharsetIsDetected)
{
    ScopedClipboard clip;
    const settingsClass s = defaultSettings();
    const QString photo = QStringLiteral(u"\u0444\u043e\u0442\u043e");
    for (const bool detected : {true, false}) {
        SCOPED_TRACE(detected ? "detected" : "declared");
        Doc d;
        d.page.mapEncoding = QStringLiteral("windows-1251");
        d.page.charsetDetected = detected;
        d.attributes[0].setValue(QStringLiteral("ALT"), photo);
        // Only text recorded here counts as the page's own, which is what later decides between
        // letters and references.
        if (detected)
            d.page.textRead.addRecord(d.attributes[0]);
        clip.fake.content = QStringLiteral(u"<area shape=rect coords=\"1,2,3,4\" href=\"\u043a.html\" alt=\"\u00e9!\">");
        ASSERT_TRUE(pasteAreas(d, s));
        ASSERT_EQ(d.attributes.size(), 3);
        EXPECT_EQ(d.attributes[0].value(u"HREF"), QStringLiteral(u"\u043a.html"));
        EXPECT_EQ(d.attributes[0].value(u"ALT"), QStringLiteral(u"\u00e9!"));
        // The pasted area took index 0, so the area with the Cyrillic text is now at 1. Its
        // duplicate goes in front again, which leaves the copy at 0 and the pasted area at 1.
        d.selectedItems = {1};
        duplicateSelection(d, s, true);
        ASSERT_EQ(d.attributes.size(), 4);
        EXPECT_EQ(d.attributes[0].value(u"ALT"), photo);
        if (!detected)
            continue;
        // U+043A is 1082 in decimal and U+00E9 is 233. The first becomes a reference although
        // windows-1251 has that letter, because it wasn't read from the page.
        EXPECT_EQ(d.page.textRead.valueToWrite(u"HREF", d.attributes[1].value(u"HREF")), QStringLiteral("&#1082;.html"));
        EXPECT_EQ(d.page.textRead.valueToWrite(u"ALT", d.attributes[1].value(u"ALT")), QStringLiteral("&#233;!"));
        EXPECT_EQ(d.page.textRead.valueToWrite(u"ALT", d.attributes[0].value(u"ALT")), photo);
    }
}

TEST(PasteAreas, NeedsAnAreaTagWithABlank)
{
    ScopedClipboard clip;
    const settingsClass s = defaultSettings();
    // The last two come close: the one has no blank after the tag name, the other has a longer
    // name that merely begins with AREA.
    for (const char *text : {"", "no code here", "<AREA>", "<AREAS shape=rect coords=1,2,3,4>"}) {
        Doc d;
        clip.fake.content = QString::fromLatin1(text);
        EXPECT_FALSE(pasteAreas(d, s)) << text;
        EXPECT_EQ(d.attributes.size(), 2);
        EXPECT_FALSE(d.winUC.enabled);
        EXPECT_FALSE(d.winModified);
    }

    // Area code the reader keeps nothing of still makes an undo step.
    Doc d;
    d.selectedItems = {0};
    clip.fake.content = QStringLiteral("<area href=x.html>");
    EXPECT_TRUE(pasteAreas(d, s));
    EXPECT_EQ(d.attributes.size(), 2);
    // The old selection is replaced even when no area arrives, so it ends up empty rather than
    // staying at {0}.
    EXPECT_TRUE(d.selectedItems.isEmpty());
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Paste Area"));
    EXPECT_TRUE(d.winModified);
}

TEST(DuplicateSelection, CopiesInFrontOffsetInTheirOwnForm)
{
    const settingsClass s = defaultSettings();
    Doc d;
    d.attributes.append(CaseDict{{"SHAPE", "rect"}, {"COORDS", "0,0,5,5"}, {"ALT", "C"}});
    const QList<CaseDict> before = d.attributes;
    // The indexes are given in reverse, so copies made in selection order would put C before B.
    d.selectedItems = {2, 1};
    duplicateSelection(d, s, true);
    ASSERT_EQ(d.attributes.size(), 5);
    // Copies in stacking order, 5 pixels right and down: 10% of 200 is 20,
    // 25 pixels is 13%.
    EXPECT_EQ(d.coords(0), QStringLiteral("13%,55,5"));
    EXPECT_EQ(d.attributes[0].value(u"ALT"), QStringLiteral("B"));
    // Both corners of a rectangle move by 5, from 0,0,5,5 to 5,5,10,10, while the circle above
    // moves only its centre and keeps its radius of 5.
    EXPECT_EQ(d.coords(1), QStringLiteral("5,5,10,10"));
    EXPECT_EQ(d.attributes.mid(2), before);
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1}));
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Duplicate"));

    // The copy of an Option-drag stays where its original is.
    Doc drag;
    drag.selectedItems = {0};
    // With false as the last argument the coordinates are carried over as text, so even the
    // fraction 10.4 survives unrounded.
    duplicateSelection(drag, s, false);
    EXPECT_EQ(drag.coords(0), QStringLiteral("10.4,10,50,40"));
    EXPECT_EQ(drag.attributes[0].value(u"HREF"), QStringLiteral("a.html"));
    EXPECT_EQ(drag.attributes.size(), 3);
    drag.winUC.undo();
    EXPECT_EQ(drag.attributes.size(), 2);
}

} // namespace
