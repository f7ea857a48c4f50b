// Reading map code back into areas: raw records and the document's areas.

#include "settings/settingsclass.h"
#include "model/mapdocument.h"
#include "mapcode/codegen.h"
#include "mapcode/codereader.h"
#include "platform/casekey.h"
#include "scan_helpers.h"

#include <gtest/gtest.h>

using namespace htmlModule;
using namespace scantest;

namespace {

// Turns each record into one line of text in list order, so a whole read result can be compared at
// once. A record without attributes still adds its own line, which is how the table below tells
// one empty record, {""}, from no record, {}.
QStringList recordLines(const QList<CaseDict> &records)
{
    QStringList out;
    for (const CaseDict &r : records)
        out << recordText(r);
    return out;
}

TEST(GetAreasFromText, Table)
{
    // Each row pairs map code with the record lines it must give. In the expected text an
    // attribute written without a value, such as nohref, holds a tab between its quotes, and a run
    // of blanks inside a value shrinks to one: "x  y" is read as "x y".
    struct Case {
        const char *what;
        // UTF-16 literals let a row hold letters outside ASCII. They are read up to their
        // terminating null, so a row can't contain a null character itself.
        const char16_t *code;
        QStringList expected;
    } cases[] = {
        {"known names take their canonical spelling, in tag order",
         u"<map name=m><area shape=rect coords=\"1,2,3,4\" href=\"a.html\" onmouseover=\"x()\"></map>",
         {"SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" onMouseOver=\"x()\""}},
        {"other names keep their spelling; nohref is no known name",
         u"<AREA Usemap=a data-x=b nohref>", {"Usemap=\"a\" data-x=\"b\" nohref=\"\t\""}},
        {"AREA with a blank and nothing else: empty record; AREA> none",
         u"<AREA ><AREA>", {""}},
        {"every AREA counts, default and coordless too; IMG and MAP never",
         u"<IMG SRC=a><AREA SHAPE=default HREF=x><AREA SHAPE=circ>",
         {"SHAPE=\"default\" HREF=\"x\"", "SHAPE=\"circ\""}},
        {"names match by their ASCII letters only: no other letter makes a known name or repeats one",
         u"<AREA \u017Fhape=circle coord\u017F=1 on\u212AeyUp=a onKeyUp=b acce\u017F\u017Fkey=\"x  y\" \u00C9=c \u00E9=d>",
         {"\u017Fhape=\"circle\" coord\u017F=\"1\" on\u212AeyUp=\"a\" onKeyUp=\"b\" acce\u017F\u017Fkey=\"x y\" "
          "\u00C9=\"c\" \u00E9=\"d\""}},
        {"no AREA", u"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines(recordLines(getAreasFromText(QString::fromUtf16(c.code)))),
                  lines(c.expected));
    }
}

// Every test gets a fresh document and settings, so a test may change them freely without
// affecting the next one.
class OpenCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.setDefaultSettings();
        // The picture size decides which shapes count as outside: the tables below are worked out
        // for 400 by 300, so changing it here changes their expected coordinates.
        doc.imageW = 400;
        doc.imageH = 300;
        // With an encoding set, entities in attribute values stay as written. The entity test
        // clears this field to get the other behaviour.
        doc.page.mapEncoding = QStringLiteral("iso-8859-1");
    }
    // Covers the ordinary areas only; a SHAPE=default area ends up in doc.defaultAttributes and
    // has to be checked there.
    QStringList areas() const { return recordLines(doc.attributes); }

    settingsClass settings;
    MapDocument doc;
};

TEST_F(OpenCode, ShapesCoordsAndLinks)
{
    // The false argument opens the code as the document's content, while true brings it in beside
    // what is there. Eight tags go in and seven areas come out, because the rect without COORDS is
    // dropped. A SHAPE without a value is read as rect.
    ASSERT_TRUE(openCode(doc, settings, false,
                         QStringLiteral(
                             "<AREA SHAPE=circ COORDS=\"10,10,5\" HREF=a>"
                             "<AREA shape=Polygon coords=\"1,1,5,1,3,4\">"
                             "<AREA SHAPE=rectangle COORDS=\"1,2,3,4\">"
                             "<AREA SHAPE COORDS=\"1,2,3,4\">"
                             "<AREA COORDS=\"1,2,3,4\" HREF=x SHAPE=circle>"
                             "<AREA SHAPE=rect COORDS=\"1,2,3,4\" NOHREF HREF=y ALT=z />"
                             "<AREA SHAPE=rect COORDS=\"1,2,3,4\" NOHREF>"
                             "<AREA SHAPE=rect HREF=nocoords>"),
                         QString()));
    // The expected coordinates are built by the document itself, so this test checks shape names,
    // attribute order and links without fixing how numbers are written. The shape has to be passed
    // along, as the same kind of number list is read differently for a circle and a rect.
    const QString circle = doc.getHTMLCoords(QStringLiteral("10,10,5"), QStringLiteral("circle"));
    const QString rect = doc.getHTMLCoords(QStringLiteral("1,2,3,4"), QStringLiteral("rect"));
    const QString poly = doc.getHTMLCoords(QStringLiteral("1,1,5,1,3,4"), QStringLiteral("poly"));
    EXPECT_EQ(lines(areas()),
              lines({
                  QStringLiteral("SHAPE=\"circle\" COORDS=\"%1\" HREF=\"a\"").arg(circle),
                  QStringLiteral("SHAPE=\"poly\" COORDS=\"%1\"").arg(poly),
                  QStringLiteral("SHAPE=\"rect\" COORDS=\"%1\"").arg(rect),
                  QStringLiteral("SHAPE=\"rect\" COORDS=\"%1\"").arg(rect),
                  // SHAPE first even when the tag writes it last
                  QStringLiteral("SHAPE=\"circle\" COORDS=\"%1\" HREF=\"x\"")
                      .arg(doc.getHTMLCoords(QStringLiteral("1,2,3,4"), QStringLiteral("circle"))),
                  // NOHREF with HREF: an empty HREF in its place; no "/" key
                  QStringLiteral("SHAPE=\"rect\" COORDS=\"%1\" HREF=\"\" ALT=\"z\"").arg(rect),
                  // NOHREF alone: no HREF at all
                  QStringLiteral("SHAPE=\"rect\" COORDS=\"%1\"").arg(rect),
              }));
}

TEST_F(OpenCode, DefaultAreaOnOpenAndOnImport)
{
    // An old value that must be gone after opening, showing that the previous default area doesn't
    // survive.
    doc.defaultAttributes.setValue(QStringLiteral("TARGET"), QStringLiteral("old"));
    const QString code = QStringLiteral(
        "<AREA SHAPE=default HREF=a ALT=first COORDS=\"0,0,1,1\"><AREA SHAPE=DEFAULT ALT=second "
        "NOHREF HREF=b />");
    ASSERT_TRUE(openCode(doc, settings, false, code, QString()));
    // Of two default areas the later one decides: ALT is "second", and its NOHREF beside HREF=b
    // gives an empty HREF. The COORDS of the first tag don't appear.
    EXPECT_EQ(recordText(doc.defaultAttributes).toStdString(), "HREF=\"\" ALT=\"second\"");
    EXPECT_TRUE(doc.attributes.isEmpty());

    // The same code brought in with true must leave the default area as it was, although it holds
    // two default tags of its own.
    doc.defaultAttributes = CaseDict{{"TARGET", "kept"}};
    ASSERT_TRUE(openCode(doc, settings, true, code, QString()));
    EXPECT_EQ(recordText(doc.defaultAttributes).toStdString(), "TARGET=\"kept\"");

    // Empty code is valid input: the call succeeds and leaves a document with neither areas nor a
    // default area.
    ASSERT_TRUE(openCode(doc, settings, false, QString(), QString()));
    EXPECT_TRUE(doc.defaultAttributes.isEmpty());
    EXPECT_TRUE(doc.attributes.isEmpty());
}

TEST_F(OpenCode, AreasWhollyOutsideThePictureComeBack)
{
    // A rectangle wholly outside is shifted with its size kept, and only along the axis where it
    // is outside. It lands at 0 even when it lay beyond the far edge: 500 to 520 becomes 0 to 20,
    // not 380 to 400, while y stays 10 to 20.
    struct Case {
        const char *coords;
        const char *expected;
        bool moved;
    } cases[] = {
        {"500,10,520,20", "0,10,20,20", true},
        {"-30,10,-10,20", "0,10,20,20", true},
        {"390,10,420,20", "390,10,420,20", false},
        {"400,10,420,20", "400,10,420,20", false},  // touching the edge stays
        {"10,350,20,360", "10,0,20,10", true},
        {"10,-9,20,-1", "10,0,20,8", true},
        {"500,350,520,360", "0,0,20,10", true},
        // Both sides beyond the largest number meet at the edge: the
        // rectangle keeps a pixel of height, as any read one does.
        {"5,66666666666,60,6666666666666667016192", "5,0,60,1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coords);
        // The document is reused for all rows, so the flag is cleared first; otherwise a row that
        // moved its area would leave it set for a later row that expects false.
        doc.winModified = false;
        ASSERT_TRUE(openCode(doc, settings, false,
                             QStringLiteral("<AREA SHAPE=rect COORDS=\"%1\">").arg(c.coords),
                             QString()));
        // Stops the test before the first element is read from a list that might be empty.
        ASSERT_EQ(doc.attributes.size(), 1);
        EXPECT_EQ(doc.attributes[0].value(u"COORDS"), QString::fromLatin1(c.expected));
        EXPECT_EQ(doc.winModified, c.moved);
    }
}

// A circle is measured by the magnitude of its radius, a negative one kept
// as written: only a circle wholly outside the picture comes back, to its
// edge, and one partly inside stays where it is.
TEST_F(OpenCode, CirclesWithANegativeRadiusComeBackOnlyFromWhollyOutside)
{
    // For "-60,50,-60" the circle reaches from -120 to 0 and so touches the edge and stays. For
    // "-100,50,-60" it ends at -40, so the centre moves to 60, the radius, and the circle starts
    // at 0. Taking the sign literally, 395 - (-60) = 455 would wrongly put the second row outside
    // a picture 400 wide.
    struct Case {
        const char *coords;
        const char *expected;
        bool moved;
    } cases[] = {
        {"50,50,-60", "50,50,-60", false},      // past the top left corner, inside
        {"395,50,-60", "395,50,-60", false},    // past the right edge, inside
        {"50,290,-20", "50,290,-20", false},    // past the bottom edge, inside
        {"-60,50,-60", "-60,50,-60", false},    // touching the left edge
        {"-100,50,-60", "60,50,-60", true},     // wholly left
        {"470,50,-60", "60,50,-60", true},      // wholly right
        {"50,330,-20", "50,20,-20", true},      // wholly below
        {"50,-30,-20", "50,20,-20", true},      // wholly above
        {"-100,50,60", "60,50,60", true},       // a positive radius, as before
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coords);
        doc.winModified = false;
        ASSERT_TRUE(openCode(doc, settings, false,
                             QStringLiteral("<AREA SHAPE=circle COORDS=\"%1\">").arg(c.coords), QString()));
        ASSERT_EQ(doc.attributes.size(), 1);
        EXPECT_EQ(doc.attributes[0].value(u"COORDS"), QString::fromLatin1(c.expected));
        EXPECT_EQ(doc.winModified, c.moved);
    }
}

TEST_F(OpenCode, EntitiesAreReadOnlyWithoutACharsetOrWhenAsked)
{
    // The same code is opened three times; each open replaces the areas, so the first element is
    // always the one just read.
    const QString code = QStringLiteral("<AREA SHAPE=rect COORDS=\"1,1,2,2\" ALT=\"caf&eacute;\">");
    ASSERT_TRUE(openCode(doc, settings, false, code, QString()));
    EXPECT_EQ(doc.attributes[0].value(u"ALT"), QStringLiteral("caf&eacute;"));

    // This setting converts entities even though the document still names an encoding.
    settings.alwaysConvertEntities = true;
    ASSERT_TRUE(openCode(doc, settings, false, code, QString()));
    EXPECT_EQ(doc.attributes[0].value(u"ALT"), QStringLiteral("caf\u00e9"));

    // Switched back off so that the missing encoding alone accounts for the conversion in the last
    // step.
    settings.alwaysConvertEntities = false;
    doc.page.mapEncoding.clear();
    ASSERT_TRUE(openCode(doc, settings, false, code, QString()));
    EXPECT_EQ(doc.attributes[0].value(u"ALT"), QStringLiteral("caf\u00e9"));
}

TEST_F(OpenCode, PastedAreasComeInFrontOfTheDocumentsOwn)
{
    ASSERT_TRUE(openCode(doc, settings, false,
                         QStringLiteral("<AREA SHAPE=rect COORDS=\"1,1,2,2\" ALT=a>"
                                        "<AREA SHAPE=rect COORDS=\"1,1,2,2\" ALT=b>"
                                        "<AREA SHAPE=rect COORDS=\"1,1,2,2\" ALT=c>"),
                         QString()));
    doc.mapName = QStringLiteral("m");
    // The document's own areas are handed to the next call as generated code, so they are read
    // back from text rather than taken from the list in memory.
    const QString own = mapcode::getHTML(doc, settings, true, false, true, false, false);
    ASSERT_TRUE(openCode(doc, settings, true,
                         QStringLiteral("<AREA SHAPE=rect COORDS=\"5,5,6,6\" ALT=new>"), own));
    QStringList alts;
    for (const CaseDict &a : doc.attributes)
        alts << a.value(u"ALT");
    // Exactly four entries also shows that the document's own areas aren't doubled: they come
    // once, from the code passed last, and keep their order behind the new one.
    EXPECT_EQ(alts, (QStringList{"new", "a", "b", "c"}));
}

TEST_F(OpenCode, RoundTripThroughGeneratedCode)
{
    ASSERT_TRUE(openCode(doc, settings, false,
                         QStringLiteral(
                             "<AREA SHAPE=rect COORDS=\"10,20,30,40\" HREF=\"a.html\" ALT='say \"hi\"' "
                             "TARGET=_blank onmouseover=\"go('x')\" data-x=1>"
                             "<AREA SHAPE=circle COORDS=\"50%,50%,10\" NOHREF ALT=\"caf\u00e9 &amp; more\">"
                             "<AREA SHAPE=poly COORDS=\"1,1,50,1,25,40\" HREF=b.html>"
                             "<AREA SHAPE=default HREF=home.html ALT=home>"),
                         QString()));
    doc.mapName = QStringLiteral("m");
    // The comparison is with the first reading, not with the source text, since reading already
    // normalises names and coordinates. Three areas are expected from four tags because the
    // default one is kept apart.
    const QList<CaseDict> before = doc.attributes;
    const CaseDict defaultsBefore = doc.defaultAttributes;
    ASSERT_EQ(before.size(), 3);

    // Both markup styles are combined with two trim settings, four passes in all; the trace names
    // the pass that failed.
    for (bool xhtml : {false, true}) {
        for (int trim : {0, 2}) {
            SCOPED_TRACE(QStringLiteral("xhtml %1 trim %2").arg(xhtml).arg(trim).toStdString());
            doc.page.isXHTML = xhtml;
            settings.trimCode = trim;
            const QString code = mapcode::getHTML(doc, settings, true, false, true, false, false);
            // A new document for each pass keeps earlier results from hiding a loss. It needs the
            // same picture size and encoding, because these affect how coordinates and entities
            // are read.
            MapDocument again;
            again.imageW = doc.imageW;
            again.imageH = doc.imageH;
            again.page.mapEncoding = doc.page.mapEncoding;
            ASSERT_TRUE(openCode(again, settings, false, code, QString()));
            // Letter case of other attribute names follows the code style.
            EXPECT_EQ(lines(recordLines(again.attributes).replaceInStrings("DATA-X", "data-x")),
                      lines(recordLines(before)));
            EXPECT_EQ(recordText(again.defaultAttributes), recordText(defaultsBefore));
        }
    }
}

TEST_F(OpenCode, AnAreaOfManyAttributesIsReadAndWrittenLookingAtAFewNamesForEach)
{
    // One AREA of n distinct names, one of them repeated in another letter
    // case: the first counts, as browsers read it.
    // Reading it, writing its code and reading that back looks at a few
    // names for each attribute; looking each one up among those before it
    // would take about n * n / 2.
    constexpr int n = 5000;
    QString code = QStringLiteral("<map name=m><area shape=rect coords=\"1,2,3,4\" href=a.html");
    for (int i = 0; i < n; ++i)
        code += QStringLiteral(" a%1=\"%1\"").arg(i);
    code += QStringLiteral(" A7=again onclick=go()></map>");
    // Makes the generated names differ in case from the keys read, a7 against A7, so the second
    // reading has to match them without regard to case.
    settings.caseAttrsUppercase = true;

    // The counter keeps running, so only the difference between two readings measures this work.
    // The limit is 100 * 5000 = 500,000 comparisons for two reads and one write, while a single
    // pairwise search would need about 12,500,000.
    const quint64 before = casekey::comparisons();
    ASSERT_TRUE(openCode(doc, settings, false, code, QString()));
    doc.mapName = QStringLiteral("m");
    const QString written = mapcode::getHTML(doc, settings, true, false, true, false, false);
    MapDocument again;
    again.imageW = doc.imageW;
    again.imageH = doc.imageH;
    again.page.mapEncoding = doc.page.mapEncoding;
    ASSERT_TRUE(openCode(again, settings, false, written, QString()));
    const quint64 looked = casekey::comparisons() - before;
    EXPECT_LT(looked, quint64(100) * n);

    ASSERT_EQ(doc.attributes.size(), 1);
    const CaseDict &area = doc.attributes.first();
    // The n numbered names plus SHAPE, COORDS, HREF and onClick; the repeated A7 adds no entry.
    ASSERT_EQ(area.count(), n + 4);
    EXPECT_EQ(area.keyAt(0), "SHAPE");
    EXPECT_EQ(area.keyAt(1), "COORDS");
    EXPECT_EQ(area.keyAt(2), "HREF");
    EXPECT_EQ(area.keyAt(3), "a0");
    // Numbered names start at index 3, so a7 sits at 3 + 7 = 10, and the last one, a4999, at n + 2
    // = 5002.
    EXPECT_EQ(area.keyAt(10), "a7");
    // The lookup ignores case and finds the first value, "7", not the later "again".
    EXPECT_EQ(area.value("A7"), "7");
    EXPECT_EQ(area.keyAt(n + 2), QStringLiteral("a%1").arg(n - 1));
    EXPECT_EQ(area.keyAt(n + 3), "onClick");
    // A8 following directly shows that the attribute also keeps its place in the written code.
    EXPECT_TRUE(written.contains(QStringLiteral(" A7=\"7\" A8=\"8\"")));
    EXPECT_FALSE(written.contains(QStringLiteral("again")));
    // The written names are upper case; read back they are the same keys.
    ASSERT_EQ(again.attributes.size(), 1);
    const CaseDict &back = again.attributes.first();
    ASSERT_EQ(back.count(), area.count());
    for (int i = 0; i < area.count(); ++i) {
        // Assertions rather than expectations, so a shifted list stops at its first wrong index
        // instead of reporting thousands.
        ASSERT_EQ(back.keyAt(i).compare(area.keyAt(i), Qt::CaseInsensitive), 0) << i;
        ASSERT_EQ(back.valueAt(i), area.valueAt(i)) << i;
    }
}

TEST(GetAreasFromText, TagsOfManyAttributesEachKeepEveryOne)
{
    // A tag of more attributes than are walked looks its names up by an
    // index: two AREAs of the same 20 names each keep all of them.
    QString code;
    for (int tag = 0; tag < 2; ++tag) {
        // The value is the tag's number, so an attribute taken from the wrong tag would show.
        // Names remembered from the first tag would make those of the second look like repeats and
        // lose them.
        code += QStringLiteral("<AREA");
        for (int i = 0; i < 20; ++i)
            code += QStringLiteral(" a%1=%2").arg(i).arg(tag);
        code += u'>';
    }
    const QList<CaseDict> records = getAreasFromText(code);
    ASSERT_EQ(records.size(), 2);
    for (int tag = 0; tag < 2; ++tag) {
        SCOPED_TRACE(tag);
        ASSERT_EQ(records[tag].count(), 20);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(records[tag].keyAt(i), QStringLiteral("a%1").arg(i));
            EXPECT_EQ(records[tag].valueAt(i), QString::number(tag));
        }
    }
}

TEST_F(OpenCode, UnreadableCodeLeavesTheDocumentAlone)
{
    ASSERT_TRUE(openCode(doc, settings, false,
                         QStringLiteral("<AREA SHAPE=rect COORDS=\"1,1,2,2\">"), QString()));
    // The value alone is one character over the limit, so the tag is too long whatever else it
    // holds.
    QString huge = QStringLiteral("<AREA ALT=\"") + QString(kMaxTagText + 1, u'x') + u'"' + u'>';
    ScanStatus st;
    // The oversized text is passed as the document's own code, with nothing to bring in. The
    // failure must be reported through the status, and the area opened before must still be there.
    EXPECT_FALSE(openCode(doc, settings, true, QString(), huge, &st));
    EXPECT_EQ(st.error, ScanError::TagTooLong);
    EXPECT_EQ(doc.attributes.size(), 1);
}

TEST_F(OpenCode, HugeNumbersSaturateInsteadOfOverflowing)
{
    // The numbers lie far outside the range of a 32-bit int, and -2147483648 is its lowest value,
    // so negating it or subtracting the radius 1 would overflow. Both areas must still be kept.
    ASSERT_TRUE(openCode(doc, settings, false,
                         QStringLiteral("<AREA SHAPE=rect COORDS=\"99999999999999999999,-99999999999999999999,"
                                        "1e308,-1e308\"><AREA SHAPE=circle COORDS=\"-2147483648,5,1\">"),
                         QString()));
    EXPECT_EQ(doc.attributes.size(), 2);
}

} // namespace
