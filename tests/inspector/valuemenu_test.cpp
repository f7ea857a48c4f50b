// The items of the rows' value shortcut menus, built without popping
// anything up: which values are offered and in what order, the frame
// targets, the other maps' names, the coordinates' commands, the link
// helpers and "Edit…", their tags, and where the separators stand.

#include "menutext.h"
#include "common/testapp.h"
#include "inspector/valuemenu.h"

#include <gtest/gtest.h>

namespace {

using valuemenu::Request;


CaseDict record(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    CaseDict r;
    for (const auto &e : entries)
        r.setValue(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
    return r;
}

class ValueMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        own.mapName = QStringLiteral("own");
        own.defaultAttributes = record({{"HREF", ""}, {"TARGET", "_SELF"}, {"TITLE", "Home"}});
        own.attributes = {
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "a.html"}, {"TARGET", "_Blank"},
                    {"TITLE", "\t"}, {"ALT", "x"}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"href", "A.HTML"}, {"TARGET", "main"},
                    {"TITLE", "home"}, {"ALT", ""}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "b.html"}, {"TARGET", "_top"},
                    {"TITLE", "Main"}}),
        };
        second.mapName = QStringLiteral("mapB");
        second.attributes = {
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "b.html"}, {"TARGET", "\t"}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "a.html"}, {"TITLE", ""}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "B.HTML"}}),
            record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", ""}, {"TITLE", "\t"}}),
        };
        // No link, and a name that differs from the second's only in case.
        third.mapName = QStringLiteral("MAPB");
        third.defaultAttributes = record({{"TITLE", "Main"}});
        third.attributes = {record({{"SHAPE", "circle"}, {"COORDS", "5,5,3"}})};
        fourth.mapName = QString();
        fourth.attributes = {record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "c.html"}})};
    }

    Request request(const char *attr, const char *text, bool tooWide = false, bool mapNameRow = false)
    {
        Request r;
        r.doc = &own;
        r.attr = QString::fromUtf8(attr);
        r.text = QString::fromUtf8(text);
        r.tooWide = tooWide;
        r.mapNameRow = mapNameRow;
        r.others = {{QStringLiteral("Second.html"), &second},
                    {QStringLiteral("Third"), &third},
                    {QStringLiteral("Fourth"), &fourth}};
        return r;
    }

    std::unique_ptr<App> application;
    MapDocument own, second, third, fourth;
};

TEST_F(ValueMenu, ItemsTagsAndGroupsOfEachKindOfRow)
{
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<MenuItem> menu = valuemenu::build(c.r);
        EXPECT_EQ(menutext::describe(*menu).join(u'\n').toStdString(), c.expected.join(u'\n').toStdString());
        // The arrow's question agrees with the menu.
        EXPECT_EQ(valuemenu::hasMenu(c.r), !c.expected.isEmpty());
    }
}

TEST_F(ValueMenu, TheOwnDocumentNeverOffersItselfAsAnotherOne)
{
    Request r = request("ALT", "y");
    r.others.prepend({QStringLiteral("Own"), &own});
    // ALT "x" of the own document is offered once, as its own value.
    EXPECT_EQ(menutext::describe(*valuemenu::build(r)), QStringList{QStringLiteral("x|x")});

    r = request("NAME", "mine", false, true);
    r.others.prepend({QStringLiteral("Own"), &own});
    EXPECT_EQ(menutext::describe(*valuemenu::build(r)), QStringList{QStringLiteral("mapB|mapB")});
}

} // namespace
