// The palette's edits of the document: the attributes several areas have in
// common, writing values, the map name and coordinates, the rows' order,
// adding and removing attributes; their undo steps and their notices.

#include "common/notices.h"
#include "model/paletteedit.h"

#include <gtest/gtest.h>

namespace {

using C = MapDocument::Change;

CaseDict record(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    CaseDict d;
    for (const auto &e : entries)
        d.setValue(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
    return d;
}

QStringList list(std::initializer_list<const char *> names)
{
    QStringList l;
    for (const char *n : names)
        l << QString::fromUtf8(n);
    return l;
}

PaletteTargets areas(std::initializer_list<int> indices)
{
    PaletteTargets t;
    t.areas = QList<int>(indices);
    return t;
}

struct PaletteEdit : testing::Test {
    MapDocument d;
    void SetUp() override
    {
        d.imageW = 400;
        d.imageH = 300;
    }
};

TEST_F(PaletteEdit, CommonAttributesAreThoseEveryTargetHoldsAlike)
{
    struct Case {
        const char *name;
        QList<CaseDict> records;
        QStringList expected; // name=value, in order
    };
    const Case cases[] = {
        {"one area: everything but its shape and coordinates",
         {record({{"SHAPE", "rect"}, {"COORDS", "1,2,3,4"}, {"ALT", "a"}, {"HREF", "x.html"}})},
         {"ALT=a", "HREF=x.html"}},
        {"values compared without letter case, shown as the first area has them",
         {record({{"SHAPE", "rect"}, {"HREF", "a.html"}}), record({{"SHAPE", "circle"}, {"href", "A.html"}})},
         {"HREF=a.html"}},
        {"the first area's order wins",
         {record({{"ALT", "t"}, {"HREF", "h"}}), record({{"HREF", "h"}, {"ALT", "t"}})},
         {"ALT=t", "HREF=h"}},
        {"held by only some, or differently: no row",
         {record({{"HREF", "h"}, {"TITLE", "t"}, {"ID", "x"}}), record({{"HREF", "h"}, {"ID", "y"}})},
         {"HREF=h"}},
        {"a name differing only in letter case is one attribute",
         {record({{"onClick", "go()"}}), record({{"ONCLICK", "go()"}})},
         {"onClick=go()"}},
        {"an empty value and a value-less attribute are values like any other",
         {record({{"HREF", ""}, {"HIDEFOCUS", "\t"}}), record({{"HREF", ""}, {"HIDEFOCUS", "\t"}})},
         {"HREF=", "HIDEFOCUS=\t"}},
        {"SHAPE and COORDS in any letter case never",
         {record({{"shape", "rect"}, {"Coords", "1,1,2,2"}, {"REL", "x"}})},
         {"REL=x"}},
        {"nothing in common", {record({{"HREF", "a"}}), record({{"ALT", "b"}})}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d.attributes = c.records;
        PaletteTargets t;
        for (int i = 0; i < c.records.size(); ++i)
            t.areas << i;
        QStringList got;
        for (const paletteedit::Attribute &a : paletteedit::commonAttributes(d, t))
            got << a.name + u'=' + a.value;
        EXPECT_EQ(got, c.expected);
        // Asked for the first few, the same ones.
        for (int most : {0, 1, 2}) {
            QStringList first;
            for (const paletteedit::Attribute &a : paletteedit::commonAttributes(d, t, most))
                first << a.name + u'=' + a.value;
            EXPECT_EQ(first, c.expected.mid(0, most)) << most;
        }
    }
}

TEST_F(PaletteEdit, AnAreaOfManyAttributesIsShownAndOrderedAsAFewAre)
{
    // Records of far more names than the palette has rows, which look
    // their names up by an index.
    CaseDict many = record({{"SHAPE", "rect"}, {"COORDS", "1,1,2,2"}, {"HREF", "h"}});
    CaseDict other = many;
    for (int i = 0; i < 3000; ++i) {
        many.setValue(QStringLiteral("a%1").arg(i), QString::number(i));
        // The second area holds every third name, in another letter case,
        // and every sixth with another value.
        if (i % 3 == 0)
            other.setValue(QStringLiteral("A%1").arg(i), QString::number(i % 2 ? i : -i));
    }
    d.attributes = {many, other};

    QStringList shown;
    for (const paletteedit::Attribute &a : paletteedit::commonAttributes(d, areas({0}), 4))
        shown << a.name + u'=' + a.value;
    EXPECT_EQ(shown, list({"HREF=h", "a0=0", "a1=1", "a2=2"}));
    EXPECT_EQ(paletteedit::commonAttributes(d, areas({0})).size(), 3001);
    shown.clear();
    for (const paletteedit::Attribute &a : paletteedit::commonAttributes(d, areas({0, 1}), 4))
        shown << a.name + u'=' + a.value;
    EXPECT_EQ(shown, list({"HREF=h", "a0=0", "a3=3", "a9=9"}));
    shown.clear();
    for (const paletteedit::Attribute &a : paletteedit::commonAttributes(d, areas({1, 0}), 3))
        shown << a.name + u'=' + a.value;
    EXPECT_EQ(shown, list({"HREF=h", "A0=0", "A3=3"}));

    // Rows in the order and spelling the areas have: nothing changes,
    // nothing is announced.
    NoticeLog log(d);
    const QList<CaseDict> before = d.attributes;
    paletteedit::orderKeys(d, areas({0}), list({"COORDS", "HREF", "a0", "a3"}));
    paletteedit::orderKeys(d, areas({1}), list({"COORDS", "HREF", "A0", "A3"}));
    EXPECT_EQ(d.attributes, before);
    EXPECT_TRUE(log.notices.isEmpty());
    // Rows swapped and respelled: the places those names hold take them in
    // the rows' order and spelling, the rest stay.
    paletteedit::orderKeys(d, areas({0, 1}), list({"COORDS", "A3", "HREF", "a0"}));
    EXPECT_EQ(log.notices.size(), 1);
    const CaseDict &first = d.attributes[0];
    ASSERT_EQ(first.count(), many.count());
    EXPECT_EQ(first.keys().mid(0, 8), list({"SHAPE", "COORDS", "A3", "HREF", "a1", "a2", "a0", "a4"}));
    EXPECT_EQ(d.attributes[1].keys().mid(0, 6), list({"SHAPE", "COORDS", "A3", "HREF", "a0", "A6"}));
    for (int i = 0; i < first.count(); ++i)
        EXPECT_EQ(first.value(first.keyAt(i)), many.value(first.keyAt(i))) << i;
    EXPECT_EQ(first.indexOf(u"a3"), 2);
    EXPECT_EQ(first.indexOf(u"href"), 3);
    EXPECT_EQ(first.indexOf(u"A0"), 6);
    EXPECT_EQ(first.indexOf(u"A2999"), 3002);
}

TEST_F(PaletteEdit, NoSelectionMeansTheDefaultAttributes)
{
    d.defaultAttributes = record({{"HREF", "home.html"}});
    d.attributes = {record({{"SHAPE", "rect"}, {"HREF", "a.html"}})};
    const PaletteTargets t = paletteedit::targetsOf(d);
    EXPECT_TRUE(t.isDefaults());
    ASSERT_EQ(paletteedit::records(d, t).size(), 1);
    EXPECT_EQ(paletteedit::records(d, t).first(), &d.defaultAttributes);
    // Areas no longer there are skipped, never read.
    EXPECT_EQ(paletteedit::records(d, areas({0, 5, -1})).size(), 1);
}

TEST_F(PaletteEdit, OrderKeysPutsTheShownNamesIntoTheRowsOrder)
{
    struct Case {
        const char *name;
        QList<CaseDict> records;
        QStringList rows;
        QList<QStringList> expected; // keys of each record afterwards
    };
    const Case cases[] = {
        {"coordinates row, and two rows swapped",
         {record({{"SHAPE", "rect"}, {"COORDS", "1,1,2,2"}, {"HREF", "h"}, {"ALT", "a"}})},
         list({"COORDS", "ALT", "HREF"}),
         {list({"SHAPE", "COORDS", "ALT", "HREF"})}},
        {"COORDS moves to the first place a shown name held",
         {record({{"HREF", "h"}, {"SHAPE", "rect"}, {"COORDS", "1,1,2,2"}, {"ALT", "a"}})},
         list({"COORDS", "HREF", "ALT"}),
         {list({"COORDS", "SHAPE", "HREF", "ALT"})}},
        {"the third row dragged to the first place",
         {record({{"SHAPE", "rect"}, {"COORDS", "1"}, {"HREF", "h"}, {"ALT", "a"}, {"TITLE", "t"}})},
         list({"COORDS", "TITLE", "HREF", "ALT"}),
         {list({"SHAPE", "COORDS", "TITLE", "HREF", "ALT"})}},
        {"with two areas, names that are no rows keep their places",
         {record({{"SHAPE", "rect"}, {"COORDS", "1"}, {"ALT", "a"}, {"HREF", "h"}, {"TITLE", "t"}}),
          record({{"SHAPE", "rect"}, {"COORDS", "2"}, {"HREF", "h"}, {"ID", "i"}, {"ALT", "a"}})},
         list({"HREF", "ALT"}),
         {list({"SHAPE", "COORDS", "HREF", "ALT", "TITLE"}), list({"SHAPE", "COORDS", "HREF", "ID", "ALT"})}},
        {"a key takes the row's spelling",
         {record({{"href", "h"}, {"ALT", "a"}})}, list({"ALT", "HREF"}), {list({"ALT", "HREF"})}},
        {"a key takes the row's spelling also where the order stays",
         {record({{"href", "h"}, {"ALT", "a"}})}, list({"HREF", "ALT"}), {list({"HREF", "ALT"})}},
        {"names that differ beyond ASCII letters are rows of their own",
         {record({{"data-k", "1"}, {"data-\u212A", "2"}, {"data-\u017F", "3"}})},
         list({"data-\u017F", "data-\u212A", "data-k"}),
         {list({"data-\u017F", "data-\u212A", "data-k"})}},
        {"a row's name the first record lacks takes no part",
         {record({{"ALT", "a"}, {"HREF", "h"}})}, list({"NAME", "HREF", "ALT"}), {list({"HREF", "ALT"})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d.attributes = c.records;
        PaletteTargets t;
        for (int i = 0; i < c.records.size(); ++i)
            t.areas << i;
        const QList<CaseDict> before = d.attributes;
        paletteedit::orderKeys(d, t, c.rows);
        for (int i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(d.attributes[i].keys(), c.expected[i]);
            // Every value stays with its key.
            for (const QString &k : before[i].keys())
                EXPECT_EQ(d.attributes[i].value(k), before[i].value(k)) << k.toStdString();
        }
    }
}

TEST_F(PaletteEdit, OrderKeysNeverLosesAnAttributeOfARecordThatLacksARow)
{
    // The second record lacks HREF, which the rows show (a state the
    // palette does not show, but an order must never drop a key).
    d.attributes = {record({{"HREF", "h"}, {"ALT", "a"}}), record({{"ALT", "b"}, {"TITLE", "t"}})};
    paletteedit::orderKeys(d, areas({0, 1}), list({"ALT", "HREF"}));
    EXPECT_EQ(d.attributes[0].keys(), list({"ALT", "HREF"}));
    EXPECT_EQ(d.attributes[1].keys(), list({"ALT", "TITLE"}));
    EXPECT_EQ(d.attributes[1].value(u"ALT"), QStringLiteral("b"));
}

TEST_F(PaletteEdit, WritesGoIntoEveryTargetAndAnnounceOnce)
{
    d.attributes = {record({{"SHAPE", "rect"}, {"ALT", "x"}}), record({{"SHAPE", "rect"}, {"ALT", "x"}}),
                    record({{"SHAPE", "rect"}, {"ALT", "x"}})};
    NoticeLog log(d);
    paletteedit::setValue(d, areas({2, 0}), QStringLiteral("ALT"), QStringLiteral("a b"));
    EXPECT_EQ(d.attributes[0].value(u"ALT"), QStringLiteral("a b"));
    EXPECT_EQ(d.attributes[1].value(u"ALT"), QStringLiteral("x"));
    EXPECT_EQ(d.attributes[2].value(u"ALT"), QStringLiteral("a b"));
    EXPECT_TRUE(d.winModified);
    ASSERT_EQ(log.notices.size(), 1);
    // The areas' values, not their geometry: the canvas need not be redrawn.
    EXPECT_TRUE(log.notices[0].testFlag(C::AreaAttributes));
    EXPECT_FALSE(log.notices[0].testFlag(C::Areas));

    log.clear();
    paletteedit::setValue(d, PaletteTargets{}, QStringLiteral("HREF"), QStringLiteral("home.html"));
    EXPECT_EQ(d.defaultAttributes.value(u"HREF"), QStringLiteral("home.html"));
    ASSERT_EQ(log.notices.size(), 1);
    EXPECT_TRUE(log.notices[0].testFlag(C::DefaultAttributes));

    log.clear();
    paletteedit::setMapName(d, QStringLiteral("nav"));
    EXPECT_EQ(d.mapName, QStringLiteral("nav"));
    ASSERT_EQ(log.notices.size(), 1);
    EXPECT_TRUE(log.notices[0].testFlag(C::MapName));
}

TEST_F(PaletteEdit, CoordinatesAreNormalizedAndRedrawnOnlyWhenTheyChange)
{
    d.attributes = {record({{"SHAPE", "rect"}, {"COORDS", "10,20,30,40"}})};
    NoticeLog log(d);
    EXPECT_FALSE(paletteedit::setCoords(d, areas({0}), QStringLiteral("010,20,30,40")));
    EXPECT_EQ(d.attributes[0].value(u"COORDS"), QStringLiteral("10,20,30,40"));
    EXPECT_EQ(log.count(C::Areas), 0);
    EXPECT_TRUE(d.winModified);

    EXPECT_TRUE(paletteedit::setCoords(d, areas({0}), QStringLiteral("10,10,10,10")));
    EXPECT_EQ(d.attributes[0].value(u"COORDS"), QStringLiteral("10,10,11,11"));
    EXPECT_EQ(log.count(C::Areas), 1);
}

TEST_F(PaletteEdit, AddingIsOneUndoStepAndFollowsTheRows)
{
    d.attributes = {record({{"SHAPE", "rect"}, {"HREF", "a"}, {"TITLE", "old"}, {"ALT", "x"}}),
                    record({{"SHAPE", "rect"}, {"HREF", "a"}, {"ALT", "x"}})};
    d.selectedItems = {0, 1};
    const QList<CaseDict> before = d.attributes;
    NoticeLog log(d);
    // TITLE goes between the rows HREF and ALT.
    paletteedit::addAttribute(d, areas({0, 1}), QStringLiteral("TITLE"), true, list({"HREF", "TITLE", "ALT"}));
    EXPECT_EQ(d.attributes[0].keys(), list({"SHAPE", "HREF", "TITLE", "ALT"}));
    EXPECT_EQ(d.attributes[0].value(u"TITLE"), QStringLiteral("old"));
    EXPECT_EQ(d.attributes[1].keys(), list({"SHAPE", "HREF", "TITLE", "ALT"}));
    EXPECT_EQ(d.attributes[1].value(u"TITLE"), QString());
    EXPECT_EQ(log.notices.size(), 1);
    EXPECT_TRUE(d.winModified);
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Add Attribute"));
    d.winUC.undo();
    EXPECT_EQ(d.attributes, before);

    // Without a value: TAB, replacing any value.
    paletteedit::addAttribute(d, areas({0, 1}), QStringLiteral("TITLE"), false, list({"HREF", "ALT", "TITLE"}));
    EXPECT_EQ(d.attributes[0].value(u"TITLE"), QStringLiteral("\t"));
    EXPECT_EQ(d.attributes[1].value(u"TITLE"), QStringLiteral("\t"));
}

TEST_F(PaletteEdit, RemovingAndArrangingAreUndoneAsOneStep)
{
    d.attributes = {record({{"SHAPE", "rect"}, {"HREF", "a"}, {"ALT", "x"}, {"TITLE", "t"}})};
    d.selectedItems = {0};
    const QList<CaseDict> before = d.attributes;
    paletteedit::removeAttribute(d, areas({0}), QStringLiteral("alt"), list({"HREF", "TITLE"}));
    EXPECT_EQ(d.attributes[0].keys(), list({"SHAPE", "HREF", "TITLE"}));
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Remove Attribute"));
    d.winUC.undo();
    EXPECT_EQ(d.attributes, before);

    // Put back where it was: the order, no undo step, not modified.
    d.setModified(false);
    paletteedit::arrangeAttributes(d, areas({0}), list({"HREF", "ALT", "TITLE"}), false);
    EXPECT_FALSE(d.winModified);
    EXPECT_FALSE(d.winUC.enabled);
    paletteedit::arrangeAttributes(d, areas({0}), list({"TITLE", "HREF", "ALT"}), true);
    EXPECT_EQ(d.attributes[0].keys(), list({"SHAPE", "TITLE", "HREF", "ALT"}));
    EXPECT_TRUE(d.winModified);
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Arrange Attributes"));
    d.winUC.undo();
    EXPECT_EQ(d.attributes[0].keys(), list({"SHAPE", "HREF", "ALT", "TITLE"}));
    d.winUC.undo();
    EXPECT_EQ(d.attributes[0].keys(), list({"SHAPE", "TITLE", "HREF", "ALT"}));
}

// On a page of undeclared charset, where "\u00f4" in a value is a byte of
// the page (here windows-1251's "ф"), a letter of ISO-8859-1 that an edit
// puts in is written as a reference; the rest of the text keeps its form.
// Elsewhere, and in a field whose cleaning keeps no reference, the text is
// what was typed.
TEST_F(PaletteEdit, TypedLettersOfIso88591AreReferencesWhereThePagesCharsetIsUndeclared)
{
    const QString read = QString::fromLatin1("\xf4\xee\xf2\xee");  // the bytes of "фото"
    const struct {
        const char *what;
        const char *attr;
        QString before, after, expected;
    } cases[] = {
        {"appended", "ALT", read, read + QStringLiteral(" Caf\u00e9"), read + QStringLiteral(" Caf&#233;")},
        {"put in before", "ALT", read, QStringLiteral("\u00e9 ") + read, QStringLiteral("&#233; ") + read},
        {"beside the same letter read", "ALT", QString::fromLatin1("\xe9\xe9"), QString::fromLatin1("\xe9\xe9\xe9"),
         QString::fromLatin1("\xe9\xe9&#233;")},
        {"a selection replaced", "ALT", read, read.first(1) + QStringLiteral("\u00ab\u00bb") + read.last(1),
         read.first(1) + QStringLiteral("&#171;&#187;") + read.last(1)},
        {"the first and the last of them", "ALT", read, read + QStringLiteral("\u0080\u00ff"),
         read + QStringLiteral("&#128;&#255;")},
        {"letters beyond ISO-8859-1 keep their form", "ALT", read, read + QStringLiteral(" \u0444\u043e \u2713"),
         read + QStringLiteral(" \u0444\u043e \u2713")},
        {"text deleted", "ALT", read + QStringLiteral("!"), read, read},
        {"a name", "NAME", QStringLiteral("m"), QStringLiteral("m\u00e9"), QStringLiteral("m&#233;")},
        {"an access key keeps the letter", "ACCESSKEY", QString(), QStringLiteral("\u00e9"),
         QStringLiteral("\u00e9")},
    };
    for (const bool undeclared : {true, false}) {
        d.page.mapEncoding = QStringLiteral("iso-8859-1");
        d.page.charsetUndeclared = undeclared;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (undeclared ? "" : ", declared"));
            EXPECT_EQ(paletteedit::typedText(d, QLatin1String(c.attr), c.before, c.after),
                      undeclared ? c.expected : c.after);
        }
    }
}

// On a page read in the charset detected for it the palette keeps what the
// user puts in as letters, as on a page that declares its charset; what
// Save writes of each value into that page is a text the page held as it
// stands, and of an edit of one, one edit after the other, what it kept of
// that text at its start and end as it stands and every other character
// beyond ASCII as a reference (one beyond the BMP as one reference, also
// when an edit changes only half of its pair). A text of the page under
// another attribute, or put into a value that held none, goes wholly as
// references.
TEST_F(PaletteEdit, ValuesEditedOnAPageWhoseCharsetIsDetectedKeepTheirLetters)
{
    const QString read = QStringLiteral("\u0444\u043e\u0442\u043e");  // "фото" as read
    const QString face = QStringLiteral("\U0001F600");
    const struct {
        const char *what;
        const char *attr;       // "" for the map's name
        QStringList edits;      // the value after each edit, from what the page held
        QString written;        // the last one, as Save writes it
    } cases[] = {
        {"appended", "ALT", {read + QStringLiteral(" \u041a\u0440 Caf\u00e9")},
         read + QStringLiteral(" &#1050;&#1088; Caf&#233;")},
        {"appended key by key", "ALT",
         {read + QStringLiteral(" \u041a"), read + QStringLiteral(" \u041a\u0440")},
         read + QStringLiteral(" &#1050;&#1088;")},
        {"put in before", "ALT", {QStringLiteral("\u041a ") + read}, QStringLiteral("&#1050; ") + read},
        {"the letter the value ends with, typed again", "ALT", {read + read.last(1)}, read + QStringLiteral("&#1086;")},
        {"a selection replaced", "ALT", {read.first(1) + QStringLiteral("\u2713") + read.last(1)},
         read.first(1) + QStringLiteral("&#10003;") + read.last(1)},
        {"a character beyond the BMP", "ALT", {read + face}, read + QStringLiteral("&#128512;")},
        {"half of a pair changed", "TITLE", {QStringLiteral("\U0001F601")}, QStringLiteral("&#128513;")},
        {"text deleted", "ALT", {read.first(3)}, read.first(3)},
        {"replaced wholly, then deleted back to the page's text", "ALT",
         {QStringLiteral("\u041a"), QString(), read}, read},
        {"ASCII typed", "HREF", {read + QStringLiteral(".html")}, read + QStringLiteral(".html")},
        {"the page's text under another attribute", "ID", {read}, QStringLiteral("&#1092;&#1086;&#1090;&#1086;")},
        {"a name", "", {read + QStringLiteral("\u0444")}, read + QStringLiteral("&#1092;")},
        {"an access key", "ACCESSKEY", {QStringLiteral("\u0444")}, QStringLiteral("&#1092;")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MapDocument doc;
        doc.page.mapEncoding = QStringLiteral("windows-1251");
        doc.page.charsetDetected = true;
        doc.attributes = {record({{"SHAPE", "rect"}, {"COORDS", "1,2,3,4"}, {"HREF", "x.html"}, {"ID", "m1"},
                                  {"ACCESSKEY", "a"}})};
        doc.attributes[0].setValue(QStringLiteral("ALT"), read);
        doc.attributes[0].setValue(QStringLiteral("TITLE"), face);
        doc.attributes[0].setValue(QStringLiteral("HREF"), read);
        doc.mapName = read;
        doc.page.textRead.addRecord(doc.attributes[0]);
        doc.page.textRead.addMap(doc.mapName, QString());
        doc.selectedItems = {0};
        const QString attr = QLatin1String(c.attr);
        QString value = attr.isEmpty() ? doc.mapName : doc.attributes[0].value(attr);
        for (const QString &edit : c.edits) {
            // The palette shows the letters typed.
            const QString typed = paletteedit::typedText(doc, attr.isEmpty() ? QStringLiteral("NAME") : attr, value, edit);
            EXPECT_EQ(typed, edit);
            if (attr.isEmpty())
                paletteedit::setMapName(doc, typed);
            else
                paletteedit::setValue(doc, paletteedit::targetsOf(doc), attr, typed);
            value = typed;
        }
        EXPECT_EQ(attr.isEmpty() ? doc.mapName : doc.attributes[0].value(attr), c.edits.last());
        EXPECT_EQ(attr.isEmpty() ? doc.page.textRead.nameToWrite(value) : doc.page.textRead.valueToWrite(attr, value),
                  c.written);
        // What the page held stays as it was, in any letter case of its
        // attribute's name; the text of the MAP tag as well.
        EXPECT_EQ(doc.page.textRead.valueToWrite(u"alt", read), read);
        EXPECT_EQ(doc.page.textRead.nameToWrite(read), read);
    }
    // Without a text of the page (another page's map), every character
    // beyond ASCII goes as a reference.
    EXPECT_EQ(PageTexts().valueToWrite(u"ALT", read + QStringLiteral(" ok")), QStringLiteral("&#1092;&#1086;&#1090;&#1086; ok"));
    EXPECT_EQ(PageTexts().mapCodeToWrite(QStringLiteral(" title=\"\u00e9\"")), QStringLiteral(" title=\"&#233;\""));
}

} // namespace
