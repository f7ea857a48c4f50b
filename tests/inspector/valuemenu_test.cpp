// The items of the rows' value shortcut menus, built without popping
// anything up: which values are offered and in what order, the frame
// targets, the other maps' names, the coordinates' commands, the link
// helpers and "Edit…", their tags, and where the separators stand.

#include "menutext.h"
#include "common/testapp.h"
#include "inspector/valuemenu.h"
#include "mapcode/htmltext.h"

#include <QSet>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using valuemenu::Request;


// Keys and values are read as UTF-8 and set in the order given. A value of "\t" stands for an
// attribute without a value, as opposed to "", which is an empty one; the menu offers neither.
CaseDict record(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    CaseDict r;
    for (const auto &e : entries)
        r.setValue(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
    return r;
}

// Fixture of four small maps whose values clash on purpose: same text in another letter case,
// empty, value-less or missing. Requests are made for own, with the other three as the open
// documents beside it, so an expected menu can be worked out by reading SetUp from top to bottom.
class ValueMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        own.mapName = QStringLiteral("own");
        // The default attributes are met before the areas, so "Home" here beats "home" in the
        // second area. "_SELF" equals a fixed frame target but for case and must not be listed a
        // second time.
        own.defaultAttributes = record({{"HREF", ""}, {"TARGET", "_SELF"}, {"TITLE", "Home"}});
        // Areas stand front-most first. For HREF the empty default is skipped, "a.html" is met,
        // "A.HTML" under the lower-case key is a repeat, then "b.html" follows; with "zzz" as the
        // current text the menu therefore starts with a.html, b.html.
        own.attributes = {
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "a.html"}, {"TARGET", "_Blank"},
                    {"TITLE", "\t"}, {"ALT", "x"}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"href", "A.HTML"}, {"TARGET", "main"},
                    {"TITLE", "home"}, {"ALT", ""}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "b.html"}, {"TARGET", "_top"},
                    {"TITLE", "Main"}}),
        };
        // Gives the HREF submenu b.html, a.html: order of first meeting, not alphabetical, with
        // "B.HTML" folded into the first. Its TITLE values are only empty or value-less, so a
        // TITLE menu gets no submenu for this map.
        second.mapName = QStringLiteral("mapB");
        second.attributes = {
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "b.html"}, {"TARGET", "\t"}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "a.html"}, {"TITLE", ""}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "B.HTML"}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", ""}, {"TITLE", "\t"}}),
        };
        // No link, and a name that differs from the second's only in case.
        third.mapName = QStringLiteral("MAPB");
        // A title held only by the default attributes still yields a "Third" submenu, also when
        // own already offers "Main": repeats are dropped within one document's values, not between
        // documents.
        third.defaultAttributes = record({{"TITLE", "Main"}});
        third.attributes = {record({{"SHAPE", "circle"}, {"COORDS", "5,5,3"}})};
        fourth.mapName = QString();
        fourth.attributes = {record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "c.html"}})};
    }

    // The request only points at the fixture's maps, so it is good for the running test and sees
    // later changes to them.
    Request request(const char *attr, const char *text, bool tooWide = false, bool mapNameRow = false)
    {
        Request r;
        r.doc = &own;
        r.attr = QString::fromUtf8(attr);
        r.text = QString::fromUtf8(text);
        r.tooWide = tooWide;
        r.mapNameRow = mapNameRow;
        // The first member is the submenu's caption, while a map name row offers the document's
        // mapName. The two differ here ("Second.html" against "mapB") so that a mix-up shows. The
        // submenus keep this order.
        r.others = {{QStringLiteral("Second.html"), &second},
                    {QStringLiteral("Third"), &third},
                    {QStringLiteral("Fourth"), &fourth}};
        return r;
    }

    // Declared before the maps, so it is destroyed after them.
    std::unique_ptr<App> application;
    MapDocument own, second, third, fourth;
};

TEST_F(ValueMenu, ItemsTagsAndGroupsOfEachKindOfRow)
{
    // Expected lines read "caption|tag", with "-" for a separator, "Title >" for a submenu and two
    // blanks before its items. A value's tag is the value itself; the tags of the link helpers and
    // Edit… begin with a tab, so a value "mail" would not be taken for the E-mail… item.
    struct Case {
        const char *what;
        Request r;
        QStringList expected;
    };
    const Case cases[] = {
        {"frame targets first, whatever the value; a value equal to one in any case not again",
         request("TARGET", "_self"),
         {"New window|_blank", "Current frame|_self", "Parent frame or window|_parent", "Current window|_top", "-",
          "main|main"}},
        {"the current value is not listed here, but is in another document's submenu; values differing in "
         "case once, empty and value-less ones never",
         request("HREF", "a.html"),
         {"b.html|b.html", "-", "Second.html >", "  b.html|b.html", "  a.html|a.html",
          "Fourth >", "  c.html|c.html", "-", "E-mail…|\tmail", "Choose…|\tchoose"}},
        {"a link row with nothing to offer still has its two helpers",
         request("HREF", "zzz"),
         {"a.html|a.html", "b.html|b.html", "-", "Second.html >", "  b.html|b.html", "  a.html|a.html",
          "Fourth >", "  c.html|c.html", "-", "E-mail…|\tmail", "Choose…|\tchoose"}},
        {"the first spelling met wins: the default attributes, then the front-most area",
         request("TITLE", "x"),
         {"Home|Home", "Main|Main", "-", "Third >", "  Main|Main"}},
        {"a text too wide for its field adds Edit… as a group of its own",
         request("TITLE", "Home", true),
         {"Main|Main", "-", "Third >", "  Main|Main", "-", "Edit…|\tedit"}},
        {"only Edit…: no separator before it", request("ALT", "x", true), {"Edit…|\tedit"}},
        {"no value elsewhere, text fits: no menu", request("ALT", "x"), {}},
        {"an attribute no record holds", request("ID", "y"), {}},
        {"other maps' names, once each in any case, the empty one never",
         request("NAME", "own", false, true),
         {"mapB|mapB"}},
        {"the map name row's Edit… after a separator",
         request("NAME", "own", true, true),
         {"mapB|mapB", "-", "Edit…|\tedit"}},
        {"the current name is not offered", request("NAME", "MAPb", false, true), {}},
        {"coordinates in pixels", request("COORDS", "10,20,30,40"),
         {"Change to percentage values|percentage", "-", "Set bounds…|bounds"}},
        {"coordinates in percentages", request("COORDS", "10%,20%,30%,40%"),
         {"Change to absolute values|absolute", "-", "Set bounds…|bounds"}},
        {"mixed coordinates", request("COORDS", "10%,20,30,40"),
         {"Change to percentage values|percentage", "Change to absolute values|absolute", "-",
          "Set bounds…|bounds"}},
        {"no coordinates", request("COORDS", ""),
         {"Change to percentage values|percentage", "-", "Set bounds…|bounds"}},
        {"Edit… follows Set bounds directly", request("COORDS", "10,20,30,40", true),
         {"Change to percentage values|percentage", "-", "Set bounds…|bounds", "Edit…|\tedit"}},
        {"a name that differs from COORDS beyond ASCII letters (long s) is any other attribute",
         request("coord\u017F", "10,20,30,40"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A request with nothing to offer still gets a menu object, merely an empty one: the cases
        // that expect no lines dereference it too.
        const std::unique_ptr<MenuItem> menu = valuemenu::build(c.r);
        // Joined into one text, so that a failure prints both menus whole.
        EXPECT_EQ(menutext::describe(*menu).join(u'\n').toStdString(), c.expected.join(u'\n').toStdString());
        // The arrow's question agrees with the menu.
        EXPECT_EQ(valuemenu::hasMenu(c.r), !c.expected.isEmpty());
    }
}

TEST_F(ValueMenu, TheOwnDocumentNeverOffersItselfAsAnotherOne)
{
    Request r = request("ALT", "y");
    // Put first, so the own document is met before the real others. Without the check on its
    // identity an "Own" submenu holding x would follow the item x.
    r.others.prepend({QStringLiteral("Own"), &own});
    // ALT "x" of the own document is offered once, as its own value.
    EXPECT_EQ(menutext::describe(*valuemenu::build(r)), QStringList{QStringLiteral("x|x")});

    // The text is "mine", not the map's name "own": otherwise "own" would be left out as the
    // current name, and the test would pass without the own document being recognised.
    r = request("NAME", "mine", false, true);
    r.others.prepend({QStringLiteral("Own"), &own});
    EXPECT_EQ(menutext::describe(*valuemenu::build(r)), QStringList{QStringLiteral("mapB|mapB")});
}

// The arrow's question as the menu answered it when it case-folded every
// value it met: the first value that is none of the current text, the empty
// value or the value-less mark (letter case ignored) shows the arrow.
bool foldedDecision(const Request &r)
{
    auto is = [](const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; };
    // Comes before the other rules: without a document even a text too wide for its field shows no
    // arrow.
    if (!r.doc)
        return false;
    // The text is cleaned the way it would be stored before it is folded: "  Home  page " becomes
    // "home page", which is also what an area's "HOME PAGE" folds to.
    const QSet<QString> offered = {htmlModule::trimHtml(r.text, r.attr).toCaseFolded(), QString(),
                                   QStringLiteral("\t")};
    // Lists the values d holds for the attribute, default attributes first. A record without the
    // attribute adds nothing.
    auto values = [&](const MapDocument &d) {
        QStringList out;
        for (const CaseDict *rec : QList<const CaseDict *>{&d.defaultAttributes})
            if (rec->hasKey(r.attr))
                out << rec->value(r.attr);
        for (const CaseDict &rec : d.attributes)
            if (rec.hasKey(r.attr))
                out << rec.value(r.attr);
        return out;
    };
    // A map name row looks at the other maps' names alone; what the areas hold under NAME plays no
    // part.
    if (r.mapNameRow) {
        for (const valuemenu::OtherDocument &o : r.others)
            if (o.doc && o.doc != r.doc && !offered.contains(o.doc->mapName.toCaseFolded()))
                return true;
    } else if (is(r.attr, "COORDS") || is(r.attr, "TARGET")) {
        // These rows have fixed items, the conversions and Set bounds… or the four frame targets,
        // so no value needs to be looked at.
        return true;
    } else {
        for (const QString &v : values(*r.doc))
            if (!offered.contains(v.toCaseFolded()))
                return true;
        // Values of other documents are not compared with the current text, as a submenu lists
        // that one too: with "Home" in the field and "Home" in another map the arrow shows.
        for (const valuemenu::OtherDocument &o : r.others)
            if (o.doc && o.doc != r.doc)
                for (const QString &v : values(*o.doc))
                    if (!v.isEmpty() && v != u"\t")
                        return true;
        if (is(r.attr, "HREF"))
            return true;
    }
    // Nothing to offer, but a text that does not fit still brings up Edit… on its own.
    return r.tooWide;
}

// The arrow is decided without folding every value, from what the menu
// would hold: the same answer as before in every case, and the same menu
// whether the areas share one text (as after a palette edit) or each hold
// their own copy (as after reading a page).
TEST(ValueMenuArrow, DecidesAsFoldingEveryValueDid)
{
    const auto application = makeTestApp();
    struct Other {
        const char *name;
        QStringList values;
    };
    struct Case {
        const char *what;
        const char *attr;
        QString text;
        QList<std::optional<QString>> areas;   // the attribute's value in each area; none: not held
        std::optional<QString> defaults;
        QList<Other> others;
        // The four flags close each row of the table in this order: "false, true, false, true" is
        // a text too wide for its field, which shows the arrow.
        bool mapNameRow = false;
        bool tooWide = false;
        bool ownAmongOthers = false;
        bool expected = false;
    };
    const QString tab = QStringLiteral("\t");
    const auto u = [](const char *t) { return QString::fromUtf8(t); };
    // The folding cases go beyond ASCII: both small sigmas and the capital fold to one letter,
    // while "straße" keeps six letters against the seven of "STRASSE". U+10400 and U+10428 are
    // surrogate pairs that differ only in the second unit, so folding single units would miss that
    // they match.
    const Case cases[] = {
        {"values differing from the text only in letter case", "TITLE", u("Home"),
         {u("home"), u("HOME"), u("Home"), u("hOmE")}, {}, {}, false, false, false, false},
        {"the text as it is stored: blanks cleaned", "TITLE", u("  Home  page "),
         {u("HOME PAGE"), u("home page")}, {}, {}, false, false, false, false},
        {"one more letter", "TITLE", u("Home"), {u("home"), u("Homes")}, {}, {}, false, false, false, true},
        {"as long, one letter else", "TITLE", u("abcd"), {u("ABCD"), u("abce")}, {}, {}, false, false, false, true},
        {"the one that differs last", "ALT", u("x"), {u("X"), u("x"), u("X"), u("y")}, {}, {}, false, false, false, true},
        {"Greek sigma: final and capital fold alike", "TITLE", u("ΣΟΦΟΣ"), {u("σοφος"), u("Σοφοσ")}, {}, {}, false,
         false, false, false},
        {"long s folds to s", "TITLE", u("Sense"), {u("\u017fense")}, {}, {}, false, false, false, false},
        {"sharp s is not SS", "TITLE", u("STRASSE"), {u("straße")}, {}, {}, false, false, false, true},
        {"letters beyond the first plane, case only", "TITLE", u("\U00010400"), {u("\U00010428")}, {}, {}, false,
         false, false, false},
        {"letters beyond the first plane, another letter", "TITLE", u("\U00010400"), {u("\U00010429")}, {}, {},
         false, false, false, true},
        {"empty and value-less values are never offered", "TITLE", u("x"), {u(""), tab, u("X"), tab}, {}, {}, false,
         false, false, false},
        {"a value-less row", "HIDEFOCUS", u(""), {tab, tab}, {}, {}, false, false, false, false},
        {"areas without the attribute", "ALT", u("x"), {std::nullopt, u("X"), std::nullopt}, {}, {}, false, false,
         false, false},
        {"the default attributes count", "TITLE", u("Home"), {u("home")}, u("Start"), {}, false, false, false, true},
        {"the default attributes in another case", "TITLE", u("Home"), {u("home")}, u("HOME"), {}, false, false,
         false, false},
        {"another open map's value, even the current one", "TITLE", u("Home"), {u("home")}, {},
         {{"b", {u("Home")}}}, false, false, false, true},
        {"other maps with only empty and value-less values", "TITLE", u("Home"), {u("home")}, {},
         {{"b", {u(""), tab}}, {"c", {}}}, false, false, false, false},
        {"several maps open, a value in the last", "TITLE", u("Home"), {u("home")}, {},
         {{"b", {}}, {"c", {tab}}, {"d", {u("x")}}}, false, false, false, true},
        {"the own map among the others counts once", "TITLE", u("Home"), {u("home")}, {}, {}, false, false, true,
         false},
        {"too wide for its field", "TITLE", u("Home"), {u("home")}, {}, {}, false, true, false, true},
        {"a link row always has its helpers", "HREF", u("a"), {u("A")}, {}, {}, false, false, false, true},
        {"frame targets", "TARGET", u("_self"), {u("_SELF")}, {}, {}, false, false, false, true},
        {"coordinates", "COORDS", u("1,2,3,4"), {u("1,2,3,4")}, {}, {}, false, false, false, true},
        {"map names in another case only", "NAME", u("own"), {}, {}, {{"OWN", {}}, {"", {}}}, true, false, false,
         false},
        {"another map name", "NAME", u("own"), {}, {}, {{"OWN", {}}, {"other", {}}}, true, false, false, true},
        {"a map name row ignores the areas' values", "NAME", u("own"), {u("x")}, {}, {}, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString attr = QString::fromUtf8(c.attr);
        QStringList menus;
        // Both passes build the same maps from the same row; only the sharing of the strings'
        // memory differs, and the two menus are compared after the loop.
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(shared ? "values sharing one text" : "each value its own copy");
            MapDocument own;
            own.mapName = QStringLiteral("own");
            if (c.defaults)
                own.defaultAttributes.setValue(attr, *c.defaults);
            QList<QString> written;
            for (const std::optional<QString> &v : c.areas) {
                CaseDict rec{{QStringLiteral("SHAPE"), QStringLiteral("rect")},
                             {QStringLiteral("COORDS"), QStringLiteral("1,1,9,9")}};
                if (v) {
                    // Equal values share the text written first, or are copies.
                    QString value = *v;
                    // A copied QString shares its buffer until detached. Without this the areas
                    // given the same tab string would share one text in the pass meant for
                    // separate copies.
                    value.detach();
                    // The comparison is exact, so "home" and "HOME" keep separate texts even in
                    // the sharing pass.
                    for (const QString &w : written)
                        if (shared && w == *v)
                            value = w;
                    written << value;
                    rec.setValue(attr, value);
                }
                own.attributes << rec;
            }
            // Owns the other maps through pointers, since the request keeps their plain addresses:
            // these stay valid when the vector grows.
            std::vector<std::unique_ptr<MapDocument>> others;
            Request r;
            r.doc = &own;
            r.attr = attr;
            r.text = c.text;
            r.mapNameRow = c.mapNameRow;
            r.tooWide = c.tooWide;
            if (c.ownAmongOthers)
                r.others << valuemenu::OtherDocument{QStringLiteral("Own"), &own};
            for (const Other &o : c.others) {
                auto d = std::make_unique<MapDocument>();
                d->mapName = QString::fromUtf8(o.name);
                for (const QString &v : o.values)
                    d->attributes << CaseDict{{QStringLiteral("SHAPE"), QStringLiteral("rect")}, {attr, v}};
                r.others << valuemenu::OtherDocument{d->mapName, d.get()};
                others.push_back(std::move(d));
            }

            // The table is first checked against the folding rule. A row that disagrees ends the
            // test here, before it could be blamed on hasMenu or build.
            ASSERT_EQ(foldedDecision(r), c.expected);
            EXPECT_EQ(valuemenu::hasMenu(r), c.expected);
            const std::unique_ptr<MenuItem> menu = valuemenu::build(r);
            EXPECT_EQ(menu->count() > 0, c.expected);
            menus << menutext::describe(*menu).join(u'\n');
        }
        EXPECT_EQ(menus.first().toStdString(), menus.last().toStdString());
    }
    // A request with nothing filled in must be answered without an arrow, not by reaching for a
    // document.
    Request none;
    EXPECT_FALSE(valuemenu::hasMenu(none));
}

// Of values that differ only in letter case the first one met is offered,
// also when many areas share one text and when lengths alone tell values
// apart.
TEST(ValueMenuArrow, OffersTheFirstSpellingOfSharedAndFoldedValues)
{
    const auto application = makeTestApp();
    MapDocument own;
    const QString shared = QStringLiteral("Home");
    own.defaultAttributes.setValue(QStringLiteral("TITLE"), QString::fromUtf8("σοφος"));
    for (int i = 0; i < 5; ++i)
        own.attributes << CaseDict{{QStringLiteral("TITLE"), shared}};
    // Met after the default σοφος and five shared "Home": ΣΟΦΟΣ and HOME repeat these in capitals,
    // "Homes" is new by its length alone, and the last "Home" shares the earlier text again after
    // others came between.
    own.attributes << CaseDict{{QStringLiteral("TITLE"), QString::fromUtf8("ΣΟΦΟΣ")}}
                   << CaseDict{{QStringLiteral("TITLE"), QStringLiteral("HOME")}}
                   << CaseDict{{QStringLiteral("TITLE"), QStringLiteral("Homes")}}
                   << CaseDict{{QStringLiteral("TITLE"), shared}};
    Request r;
    r.doc = &own;
    r.attr = QStringLiteral("TITLE");
    // Matches none of the values, so the first spelling of all three is offered.
    r.text = QStringLiteral("x");
    EXPECT_EQ(menutext::describe(*valuemenu::build(r)),
              (QStringList{QString::fromUtf8("σοφος|σοφος"), QStringLiteral("Home|Home"),
                           QStringLiteral("Homes|Homes")}));
    // The current text takes out its value in any spelling: "HOME" removes "Home", and neither is
    // offered, while the other two keep their order.
    r.text = QStringLiteral("HOME");
    EXPECT_EQ(menutext::describe(*valuemenu::build(r)),
              (QStringList{QString::fromUtf8("σοφος|σοφος"), QStringLiteral("Homes|Homes")}));
}

} // namespace
