// Map code generation and the Copy Code commands, checked against the exact
// code they write.

#include "common/fakeseams.h"
#include "mapcode/codegen.h"

#include "settings/settingsclass.h"
#include "model/mapdocument.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mapcode;

namespace {

// Feeds a small map document and settings to the code generator and compares the returned text
// character by character, alerts and clipboard included. Table cases start from the same document
// and default settings, let a setup function change them, then pass five switches to one shared
// test body, which also demands that no alert appeared. Failures, hidden windows and clipboard
// copies have their own fixtures, because they need to see alerts, the returned error text or the
// clipboard afterwards. The scoped fakes must exist before the call under test, since they record
// what it shows or copies.
const QString kUnnamedAlert = QStringLiteral(
    "Could not save\n\nYou must set the name of the map. Deselect all items and set the name in "
    "the Default Attributes window.");
// Expected when a strict call meets an ordinary attribute value holding both quote kinds, as
// neither kind could then enclose it. Map names, TARGET and ID are exempt; see
// NamesAreWrittenWholeInQuotesThatHoldThem.
const QString kQuotesAlert =
    QStringLiteral("Could not save\n\nSome of the values contains both ' and \".");

// The fake system has to be alive while setDefaultSettings() runs and is gone once the settings
// are returned. The expected strings lean on these defaults: upper-case tags and attributes,
// mixed-case names kept, trimCode 0, an indent of 2, and a default area with coordinates.
settingsClass defaultSettings()
{
    ScopedSystem system; // the defaults ask the system about the network
    settingsClass s;
    s.setDefaultSettings();
    return s;
}

// A 400 x 300 picture in a page's img folder, one linked rectangle, no
// default attributes.
void baseDocument(MapDocument &d)
{
    d.mapName = QStringLiteral("m");
    d.imageW = 400;
    d.imageH = 300;
    // A named charset keeps accented characters as they are; cases that want entities clear it.
    d.page.mapEncoding = QStringLiteral("iso-8859-1");
    // Together with codeSrc below this fixes the image address: seen from /site/index.html,
    // /site/img/pic.gif is img/pic.gif.
    d.graphicSrc = QStringLiteral("/site/img/pic.gif");
    d.page.codeSrc = QStringLiteral("/site/index.html");
    d.attributes = {CaseDict{{"SHAPE", "rect"}, {"COORDS", "10,20,30,40"},
                             {"HREF", "a.html"}, {"ALT", "A"}}};
}

// SHAPE and COORDS go in first and the extra entries follow in the order given. That order shows
// in the output, and the tests on where NOHREF stands depend on it.
CaseDict rect(const QString &coords, std::initializer_list<CaseDict::Entry> more = {})
{
    CaseDict r{{"SHAPE", "rect"}, {"COORDS", coords}};
    for (const auto &e : more)
        r.setValue(e.first, e.second);
    return r;
}

// The fields stand in the order of getHTML's boolean arguments, and the constants below fill them
// by position, so a reordering here would silently change what each constant means.
struct Switches {
    bool areas, img, mapTags, strict, selectedOnly;
};
// Strict with map tags: the combination in which a missing map name is an error.
constexpr Switches kCopyCode{true, false, true, true, false};
constexpr Switches kCopyWithImage{true, true, true, true, false};
// The same output as kCopyCode but not strict, so a missing name or mixed quotes are worked around
// instead of refused.
constexpr Switches kPaste{true, false, true, false, false};
// Bare area tags of the selected items. Without map tags and with selectedOnly set there is no
// default area either, so the attribute cases can expect a single tag.
constexpr Switches kEditCopy{true, false, false, false, true};
// Differs from kEditCopy in ignoring the selection; used to see which areas are dropped for lying
// outside the picture.
constexpr Switches kAreasOnly{true, false, false, false, false};
constexpr Switches kImgOnly{false, true, false, false, false};

// One row of a table. Because setup runs after the base document and the default settings are in
// place, a row states just its differences from them.
struct CodeCase {
    const char *what;
    std::function<void(MapDocument &, settingsClass &)> setup;
    Switches sw;
    // Compared as a whole, so a stray blank or line end fails the case.
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CodeCase. Without it a failing parameter would be printed as raw bytes instead of its
// description.
void PrintTo(const CodeCase &c, std::ostream *os) { *os << c.what; }

// Holds no state of its own; the suites instantiated below differ in their prefix and rows and all
// run the one TEST_P body.
class GetHTML : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GetHTML, WritesTheExpectedCode)
{
    const CodeCase &c = GetParam();
    // Installed before getHTML runs, so that an alert is recorded here and can be checked at the
    // end.
    ScopedAlerts alerts;
    MapDocument doc;
    baseDocument(doc);
    settingsClass s = defaultSettings();
    // Must follow both the base document and the defaults, or they would overwrite the changes of
    // the case.
    c.setup(doc, s);
    const Switches &w = c.sw;
    // Both sides become UTF-8 std::string, which GoogleTest prints as readable text when they
    // differ.
    EXPECT_EQ(getHTML(doc, s, w.areas, w.img, w.mapTags, w.strict, w.selectedOnly)
                  .toStdString(),
              c.expected.toStdString());
    // Holds for strict rows as well: a table row is a call that succeeds. Calls that must fail
    // belong in GetHTMLFailures.
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

// What the one area of baseDocument becomes under the default settings. Rows that change letter
// case, layout or XHTML have to spell the tag out instead.
const QString kArea = QStringLiteral(R"(<AREA SHAPE="rect" COORDS="10,20,30,40" HREF="a.html" ALT="A">)");
// The coordinates are the whole picture, 0,0 to imageW,imageH, and NOHREF is there because
// baseDocument sets no default link.
const QString kDefault = QStringLiteral(R"(<AREA SHAPE="default" COORDS="0,0,400,300" NOHREF>)");
const QString kImg =
    QStringLiteral(R"(<IMG SRC="img/pic.gif" WIDTH="400" HEIGHT="300" USEMAP="#m" BORDER="0">)");

// For rows that test the base document and the defaults unchanged.
auto none = [](MapDocument &, settingsClass &) {};

// The three layouts: trimCode 0 runs the tags together, 1 puts a line end between them, 2 also
// starts a new line for each attribute, indented by trimIndent. At 2 the blank before the
// attribute stays at the end of the previous line, hence the " \n" in the expected text.
INSTANTIATE_TEST_SUITE_P(
    Layout, GetHTML,
    ::testing::Values(
        CodeCase{"html trim 0", none, kCopyCode,
                 R"(<MAP NAME="m">)" + kArea + kDefault + "</MAP>"},
        CodeCase{"html trim 0 with image", none, kCopyWithImage,
                 R"(<MAP NAME="m">)" + kArea + kDefault + "</MAP>\n" + kImg},
        CodeCase{"html trim 1 with image",
                 [](MapDocument &, settingsClass &s) { s.trimCode = 1; }, kCopyWithImage,
                 R"(<MAP NAME="m">)" "\n" + kArea + "\n" + kDefault + "\n</MAP>\n" + kImg},
        CodeCase{"html trim 2 indent 2 with image",
                 [](MapDocument &d, settingsClass &s) {
                     s.trimCode = 2;
                     // Extra code for the MAP tag is inserted as it stands right after the name.
                     // It brings its own leading blank and gets no line break, even at trimCode 2.
                     d.mapCode = QStringLiteral(R"( class="x")");
                 },
                 kCopyWithImage,
                 "<MAP \n  NAME=\"m\" class=\"x\">\n"
                 "<AREA \n  SHAPE=\"rect\" \n  COORDS=\"10,20,30,40\" \n  HREF=\"a.html\" \n  ALT=\"A\">\n"
                 "<AREA \n  SHAPE=\"default\" \n  COORDS=\"0,0,400,300\" \n  NOHREF>\n"
                 "</MAP>\n"
                 "<IMG \n  SRC=\"img/pic.gif\" \n  WIDTH=\"400\" \n  HEIGHT=\"300\" \n"
                 "  USEMAP=\"#m\" \n  BORDER=\"0\">"},
        CodeCase{"trim 2 indent 0; stored values out of range are clamped",
                 [](MapDocument &d, settingsClass &s) {
                     // 7 acts as 2 and the indent of -3 as 0, so NAME starts a new line with no
                     // blanks before it.
                     s.trimCode = 7;
                     s.trimIndent = -3;
                     // With neither areas nor a default area the map is just its two tags, which
                     // leaves the attribute indent as the thing to look at.
                     d.attributes.clear();
                     s.alwaysCreateDefault = false;
                 },
                 kCopyCode, "<MAP \nNAME=\"m\">\n</MAP>"},
        CodeCase{"indent above 6 is 6",
                 [](MapDocument &d, settingsClass &s) {
                     s.trimCode = 2;
                     // The expected text has six blanks before NAME, not forty.
                     s.trimIndent = 40;
                     d.attributes.clear();
                     s.alwaysCreateDefault = false;
                 },
                 kCopyCode, "<MAP \n      NAME=\"m\">\n</MAP>"},
        CodeCase{"xhtml with image",
                 [](MapDocument &d, settingsClass &) { d.page.isXHTML = true; }, kCopyWithImage,
                 R"(<map name="m" id="m"><area shape="rect" coords="10,20,30,40" href="a.html" alt="A" />)"
                 R"(<area shape="default" coords="0,0,400,300" nohref="nohref" /></map>)" "\n"
                 R"(<img src="img/pic.gif" width="400" height="300" usemap="#m" />)"},
        CodeCase{"xhtml trim 1",
                 [](MapDocument &d, settingsClass &s) {
                     d.page.isXHTML = true;
                     s.trimCode = 1;
                     // Leaves a single area, so the line ends after the opening tag, the area and
                     // the closing tag can be told apart.
                     s.alwaysCreateDefault = false;
                 },
                 kPaste,
                 "<map name=\"m\" id=\"m\">\n"
                 R"(<area shape="rect" coords="10,20,30,40" href="a.html" alt="A" />)" "\n</map>"},
        CodeCase{"image tag alone", none, kImgOnly, kImg},
        CodeCase{"picture address wins over the page",
                 [](MapDocument &d, settingsClass &) {
                     // graphicSrc and codeSrc stay set, so the row shows that the address is taken
                     // as it is and not made relative to the page.
                     d.graphicUrl = QStringLiteral("http://example.test/p.gif");
                 },
                 kImgOnly,
                 R"(<IMG SRC="http://example.test/p.gif" WIDTH="400" HEIGHT="300" USEMAP="#m" BORDER="0">)"},
        CodeCase{"no page: the picture's file name",
                 [](MapDocument &d, settingsClass &) { d.page.codeSrc.clear(); }, kImgOnly,
                 R"(<IMG SRC="pic.gif" WIDTH="400" HEIGHT="300" USEMAP="#m" BORDER="0">)"},
        CodeCase{"page in a sister folder",
                 [](MapDocument &d, settingsClass &) {
                     // The way from /site/pages leads up to /site and down into img, which gives
                     // ../img/pic.gif.
                     d.page.codeSrc = QStringLiteral("/site/pages/a.html");
                 },
                 kImgOnly,
                 R"(<IMG SRC="../img/pic.gif" WIDTH="400" HEIGHT="300" USEMAP="#m" BORDER="0">)"},
        CodeCase{"a double quote in the picture's name is escaped",
                 [](MapDocument &d, settingsClass &) {
                     d.page.codeSrc.clear();
                     // With no page the folder is dropped and my "best".gif remains. Each quote
                     // becomes %22 while the blank stays, so the address can still stand in double
                     // quotes; other attribute values switch to apostrophes instead.
                     d.graphicSrc = QStringLiteral("/p/my \"best\".gif");
                 },
                 kImgOnly,
                 R"(<IMG SRC="my %22best%22.gif" WIDTH="400" HEIGHT="300" USEMAP="#m" BORDER="0">)"},
        CodeCase{"what an address reads otherwise in the picture's path is escaped",
                 [](MapDocument &d, settingsClass &) {
                     // The percent sign is escaped as well: a%20b becomes a%2520b, otherwise a
                     // reader would decode it to a blank and look for another file. # and ? would
                     // start a fragment or a query, so they become %23 and %3F. The ampersand of
                     // &amp; becomes %26, as HTML would read the entity as a plain &. Escaping %
                     // after the others would spoil their escapes, turning %23 into %2523.
                     d.graphicSrc = QStringLiteral("/site/img/a%20b #1?&amp;.gif");
                 },
                 kImgOnly,
                 R"(<IMG SRC="img/a%2520b %231%3F%26amp;.gif" WIDTH="400" HEIGHT="300" USEMAP="#m" BORDER="0">)"}));

// Mixes an all-capitals name with two mixed-case ones, since the setting that keeps scripts
// affects names of mixed case, Title as much as onMouseOver.
auto scriptArea = [](MapDocument &d, settingsClass &s) {
    s.alwaysCreateDefault = false;
    d.attributes = {rect("1,2,3,4", {{"HREF", "a"}, {"onMouseOver", "go"}, {"Title", "t"}})};
};

// Tags and attributes have separate case settings, and caseScriptKeep exempts mixed-case attribute
// names from theirs. XHTML overrides all three with lower case.
INSTANTIATE_TEST_SUITE_P(
    LetterCase, GetHTML,
    ::testing::Values(
        CodeCase{"lower tags and attributes, scripts kept",
                 [](MapDocument &d, settingsClass &s) {
                     scriptArea(d, s);
                     s.caseTagsUppercase = false;
                     s.caseAttrsUppercase = false;
                 },
                 kPaste,
                 R"(<map name="m"><area shape="rect" coords="1,2,3,4" href="a" onMouseOver="go" Title="t"></map>)"},
        CodeCase{"lower tags, upper attributes, scripts not kept",
                 [](MapDocument &d, settingsClass &s) {
                     scriptArea(d, s);
                     s.caseTagsUppercase = false;
                     // NAME is an attribute and stays upper case beside the lower-case map tag.
                     // With the exemption off, onMouseOver follows the attribute setting too.
                     s.caseScriptKeep = false;
                 },
                 kPaste,
                 R"(<map NAME="m"><area SHAPE="rect" COORDS="1,2,3,4" HREF="a" ONMOUSEOVER="go" TITLE="t"></map>)"},
        CodeCase{"lower attributes, scripts not kept",
                 [](MapDocument &d, settingsClass &s) {
                     scriptArea(d, s);
                     s.caseAttrsUppercase = false;
                     s.caseScriptKeep = false;
                 },
                 kPaste,
                 R"(<MAP name="m"><AREA shape="rect" coords="1,2,3,4" href="a" onmouseover="go" title="t"></MAP>)"},
        CodeCase{"xhtml ignores the case preferences",
                 [](MapDocument &d, settingsClass &s) {
                     scriptArea(d, s);
                     // caseScriptKeep is still on from the defaults, yet onMouseOver must come out
                     // in lower case, as XHTML names are case-sensitive.
                     d.page.isXHTML = true;
                 },
                 kPaste,
                 R"(<map name="m" id="m"><area shape="rect" coords="1,2,3,4" href="a" onmouseover="go" title="t" /></map>)"},
        CodeCase{"values, the name and map code keep their case",
                 [](MapDocument &d, settingsClass &s) {
                     s.alwaysCreateDefault = false;
                     s.caseTagsUppercase = false;
                     s.caseAttrsUppercase = false;
                     d.mapName = QStringLiteral("MyMap");
                     // Class keeps its capital although attributes are set to lower case: this
                     // text is not taken apart into names and values.
                     d.mapCode = QStringLiteral(" Class=\"Big\"");
                     // The percentages are written as they stand. Against a width of 400 they mean
                     // 40 to 120 pixels, so the area lies inside the picture and is not skipped.
                     d.attributes = {rect("10%,2,30%,4", {{"HREF", "A.HTML"}})};
                 },
                 kPaste,
                 R"(<map name="MyMap" Class="Big"><area shape="rect" coords="10%,2,30%,4" href="A.HTML"></map>)"},
        // The ASCII letters end at A and Z, a and z; their neighbours ` { @ [
        // are no letters and stay.
        CodeCase{"upper case: a to z become A to Z, their neighbours stay",
                 [](MapDocument &d, settingsClass &s) {
                     s.alwaysCreateDefault = false;
                     // The backtick comes just before a and the brace just after z. A range one
                     // too wide would turn them into @ and [, the characters 32 places lower. None
                     // of these names holds both cases, so the exemption for mixed case does not
                     // hide such a slip.
                     d.attributes = {rect("1,2,3,4", {{"HREF", "h"}, {"z", "1"}, {"a", "2"},
                                                      {"`{", "3"}, {"z`{a", "4"}})};
                 },
                 kPaste,
                 R"(<MAP NAME="m"><AREA SHAPE="rect" COORDS="1,2,3,4" HREF="h" Z="1" A="2" `{="3" Z`{A="4"></MAP>)"},
        CodeCase{"lower case: A to Z become a to z, their neighbours stay",
                 [](MapDocument &d, settingsClass &s) {
                     s.alwaysCreateDefault = false;
                     s.caseAttrsUppercase = false;
                     // The reverse check: @ comes just before A and [ just after Z, and a range
                     // one too wide would turn them into the backtick and the brace.
                     d.attributes = {rect("1,2,3,4", {{"href", "h"}, {"Z", "1"}, {"A", "2"},
                                                      {"@[", "3"}, {"Z@[A", "4"}})};
                 },
                 kPaste,
                 R"(<MAP name="m"><AREA shape="rect" coords="1,2,3,4" href="h" z="1" a="2" @[="3" z@[a="4"></MAP>)"},
        CodeCase{"names beyond ASCII: only their ASCII letters count and change case",
                 [](MapDocument &d, settingsClass &s) {
                     s.alwaysCreateDefault = false;
                     d.page.mapEncoding = QStringLiteral("utf-8");
                     // Three sides of the mixed-case test. data-é has lower-case ASCII letters and
                     // is raised around the é. In Été the capital É does not count, so the name is
                     // not mixed and its t is raised. étE holds both t and E, is mixed, and stays
                     // as it is.
                     d.attributes = {rect("1,2,3,4", {{"HREF", "a"},
                                                      {QString::fromUtf16(u"data-\u00e9"), "x"},
                                                      {QString::fromUtf16(u"\u00c9t\u00e9"), "y"},
                                                      {QString::fromUtf16(u"\u00e9tE"), "z"}})};
                 },
                 kPaste,
                 QString::fromUtf16(u"<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a\" "
                                    u"DATA-\u00e9=\"x\" \u00c9T\u00e9=\"y\" \u00e9tE=\"z\"></MAP>")}));

// A default area is written when alwaysCreateDefault asks for one or when the default attributes
// say something of their own. safariSavvy decides whether it carries the picture's size as COORDS.
INSTANTIATE_TEST_SUITE_P(
    DefaultArea, GetHTML,
    ::testing::Values(
        CodeCase{"no areas, no default",
                 [](MapDocument &d, settingsClass &s) {
                     d.attributes.clear();
                     s.alwaysCreateDefault = false;
                 },
                 kCopyCode, R"(<MAP NAME="m"></MAP>)"},
        CodeCase{"no areas, always a default",
                 [](MapDocument &d, settingsClass &) { d.attributes.clear(); }, kCopyCode,
                 R"(<MAP NAME="m">)" + kDefault + "</MAP>"},
        CodeCase{"not safari savvy: no coordinates",
                 [](MapDocument &d, settingsClass &s) {
                     d.attributes.clear();
                     s.safariSavvy = false;
                 },
                 kCopyCode, R"(<MAP NAME="m"><AREA SHAPE="default" NOHREF></MAP>)"},
        CodeCase{"one empty link: no default area",
                 [](MapDocument &d, settingsClass &s) {
                     d.attributes.clear();
                     s.alwaysCreateDefault = false;
                     // An empty link says no more than having no link, so it is no reason to write
                     // a default area. The lower-case key shows that the case of HREF does not
                     // matter here.
                     d.defaultAttributes = CaseDict{{"href", ""}};
                 },
                 kCopyCode, R"(<MAP NAME="m"></MAP>)"},
        CodeCase{"a default link",
                 [](MapDocument &d, settingsClass &s) {
                     d.attributes.clear();
                     s.alwaysCreateDefault = false;
                     s.safariSavvy = false;
                     // A real link calls for the default area although alwaysCreateDefault is off,
                     // and no NOHREF is added.
                     d.defaultAttributes = CaseDict{{"HREF", "d.html"}};
                 },
                 kCopyCode, R"(<MAP NAME="m"><AREA SHAPE="default" HREF="d.html"></MAP>)"},
        CodeCase{"a default ALT alone gets the no-link mark",
                 [](MapDocument &d, settingsClass &s) {
                     d.attributes.clear();
                     s.alwaysCreateDefault = false;
                     // Any attribute other than an empty link is enough to bring the area about;
                     // NOHREF then stands right after the coordinates, before ALT.
                     d.defaultAttributes = CaseDict{{"ALT", "x"}};
                 },
                 kCopyCode,
                 R"(<MAP NAME="m"><AREA SHAPE="default" COORDS="0,0,400,300" NOHREF ALT="x"></MAP>)"},
        CodeCase{"an empty default link is NOHREF in its place",
                 [](MapDocument &d, settingsClass &) {
                     d.attributes.clear();
                     // An empty HREF that is present keeps its place, so NOHREF lands between
                     // TITLE and ID rather than after COORDS.
                     d.defaultAttributes = CaseDict{{"TITLE", "t"}, {"HREF", ""}, {"ID", "z"}};
                 },
                 kCopyCode,
                 R"(<MAP NAME="m"><AREA SHAPE="default" COORDS="0,0,400,300" TITLE="t" NOHREF ID="z"></MAP>)"},
        CodeCase{"xhtml value-less attributes in the default area",
                 [](MapDocument &d, settingsClass &) {
                     d.attributes.clear();
                     d.page.isXHTML = true;
                     // A value of a single tab marks an attribute without a value. XHTML has no
                     // such attributes, so the name is repeated as its value, and the empty link
                     // becomes nohref="nohref".
                     d.defaultAttributes = CaseDict{{"HREF", ""}, {"HIDEFOCUS", "\t"}};
                 },
                 kCopyCode,
                 R"(<map name="m" id="m"><area shape="default" coords="0,0,400,300" nohref="nohref" hidefocus="hidefocus" /></map>)"}));

// Each row selects area 0 and uses kEditCopy, so the expected text is one bare AREA tag with
// nothing around it.
INSTANTIATE_TEST_SUITE_P(
    Attributes, GetHTML,
    ::testing::Values(
        CodeCase{"no link: the mark follows COORDS",
                 [](MapDocument &d, settingsClass &s) {
                     s.alwaysCreateDefault = false;
                     d.selectedItems = {0};
                     // The record has no HREF key at all, so there is no place to take over and
                     // NOHREF goes directly after COORDS.
                     d.attributes = {rect("1,2,3,4", {{"ALT", "a"}})};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" NOHREF ALT="a">)"},
        CodeCase{"empty link: NOHREF where HREF stands",
                 [](MapDocument &d, settingsClass &) {
                     d.selectedItems = {0};
                     d.attributes = {rect("1,2,3,4", {{"ALT", "a"}, {"HREF", ""}, {"TITLE", "t"}})};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" ALT="a" NOHREF TITLE="t">)"},
        CodeCase{"empty tab index and access key vanish, empty ALT stays",
                 [](MapDocument &d, settingsClass &) {
                     d.selectedItems = {0};
                     // Dropping depends on the name, not on emptiness: TABINDEX and the lower-case
                     // accesskey go, while ALT is written as ALT="". TABINDEX is set twice to show
                     // that a repeat leaves nothing behind either.
                     d.attributes = {rect("1,2,3,4", {{"HREF", "h"}, {"TABINDEX", ""},
                                                      {"accesskey", ""}, {"ALT", ""},
                                                      {"TABINDEX", ""}})};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" HREF="h" ALT="">)"},
        CodeCase{"value-less attribute, html",
                 [](MapDocument &d, settingsClass &) {
                     d.selectedItems = {0};
                     d.attributes = {rect("1,2,3,4", {{"HREF", "h"}, {"HIDEFOCUS", "\t"}})};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" HREF="h" HIDEFOCUS>)"},
        CodeCase{"value-less attribute, xhtml",
                 [](MapDocument &d, settingsClass &) {
                     d.page.isXHTML = true;
                     d.selectedItems = {0};
                     // Name and value are both lowered: HideFocus gives hidefocus="hidefocus".
                     d.attributes = {rect("1,2,3,4", {{"HREF", "h"}, {"HideFocus", "\t"}})};
                 },
                 kEditCopy, R"(<area shape="rect" coords="1,2,3,4" href="h" hidefocus="hidefocus" />)"},
        CodeCase{"value-less attributes, xhtml: the name as written is the value",
                 [](MapDocument &d, settingsClass &) {
                     d.page.isXHTML = true;
                     d.page.mapEncoding = QStringLiteral("utf-8");
                     d.selectedItems = {0};
                     // The repeated value is the name after its case change, so DATA- is lowered
                     // on both sides and the É, which is no ASCII letter, stays on both.
                     d.attributes = {rect("1,2,3,4", {{QString::fromUtf16(u"DATA-\u00c9"), "\t"}})};
                 },
                 kEditCopy,
                 QString::fromUtf16(u"<area shape=\"rect\" coords=\"1,2,3,4\" nohref=\"nohref\" "
                                    u"data-\u00c9=\"data-\u00c9\" />")},
        CodeCase{"stray keys of a record are not written",
                 [](MapDocument &d, settingsClass &) {
                     // The record's own nohref would contradict its link; the mark is derived from
                     // HREF alone. An empty key has no name to write, so its value is dropped too.
                     CaseDict r = rect("1,2,3,4", {{"HREF", "h"}, {"nohref", "\t"}, {"", "x"}});
                     d.selectedItems = {0};
                     d.attributes = {r};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" HREF="h">)"},
        CodeCase{"a double quote: apostrophes around the value",
                 [](MapDocument &d, settingsClass &) {
                     d.selectedItems = {0};
                     // Apostrophes can enclose this value unchanged because it holds none itself.
                     d.attributes = {rect("1,2,3,4", {{"HREF", "h"}, {"TITLE", "say \"hi\""}})};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" HREF="h" TITLE='say "hi"'>)"},
        CodeCase{"both quotes, not strict: double quotes become apostrophes",
                 [](MapDocument &d, settingsClass &) {
                     d.selectedItems = {0};
                     // Neither quote kind can enclose this value, and kEditCopy is not strict, so
                     // its inner double quotes are changed and it is written. The same value in a
                     // strict call gives the quotes alert.
                     d.attributes = {rect("1,2,3,4", {{"HREF", "h"}, {"TITLE", "it's \"x\""}})};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" HREF="h" TITLE="it's 'x'">)"},
        CodeCase{"markup characters are not escaped",
                 [](MapDocument &d, settingsClass &) {
                     // With no charset named, accented characters are turned into entities; the
                     // row shows that this conversion still leaves &, < and > alone.
                     d.page.mapEncoding.clear();
                     d.selectedItems = {0};
                     d.attributes = {rect("1,2,3,4", {{"HREF", "a?b=1&c=2"}, {"ALT", "<b>"}})};
                 },
                 kEditCopy, R"(<AREA SHAPE="rect" COORDS="1,2,3,4" HREF="a?b=1&c=2" ALT="<b>">)"}));

// é is in Latin-1 and ™ is not, and they occur in both a map name and a value. The rows set the
// charset after calling this, because baseDocument names one.
auto accented = [](MapDocument &d, settingsClass &s) {
    s.alwaysCreateDefault = false;
    d.mapName = QString::fromUtf16(u"Zo\u00e9");
    d.attributes = {rect("1,2,3,4", {{"HREF", "h"}, {"ALT", QString::fromUtf16(u"Caf\u00e9 \u2122")}})};
};

// Characters become entities when the document names no charset or when alwaysConvertEntities is
// set; otherwise they are written as they are.
INSTANTIATE_TEST_SUITE_P(
    Entities, GetHTML,
    ::testing::Values(
        CodeCase{"no charset: entities in the map part only",
                 [](MapDocument &d, settingsClass &s) {
                     accented(d, s);
                     // The map's name is written with &eacute; and the image's usemap with a plain
                     // é. The two still match, since a browser decodes entities in attribute
                     // values.
                     d.page.mapEncoding.clear();
                     d.page.isXHTML = true;
                 },
                 kCopyWithImage,
                 R"(<map name="Zo&eacute;" id="Zo&eacute;"><area shape="rect" coords="1,2,3,4" href="h" alt="Caf&eacute; &trade;" /></map>)"
                 "\n" + QString::fromUtf16(u"<img src=\"img/pic.gif\" width=\"400\" height=\"300\" usemap=\"#Zo\u00e9\" />")},
        CodeCase{"a charset: characters stay",
                 [](MapDocument &d, settingsClass &s) {
                     accented(d, s);
                     d.page.mapEncoding = QStringLiteral("utf-8");
                 },
                 kPaste,
                 QString::fromUtf16(u"<MAP NAME=\"Zo\u00e9\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"h\" ALT=\"Caf\u00e9 \u2122\"></MAP>")},
        CodeCase{"a charset and always converting",
                 [](MapDocument &d, settingsClass &s) {
                     accented(d, s);
                     d.page.mapEncoding = QStringLiteral("utf-8");
                     // The charset could hold both characters, so the setting alone brings about
                     // the entities.
                     s.alwaysConvertEntities = true;
                 },
                 kPaste,
                 R"(<MAP NAME="Zo&eacute;"><AREA SHAPE="rect" COORDS="1,2,3,4" HREF="h" ALT="Caf&eacute; &trade;"></MAP>)"}));

// Areas against a 400 x 300 picture: wholly outside is skipped, touching
// an edge or partly outside is written.
auto edges = [](MapDocument &d, settingsClass &s) {
    s.alwaysCreateDefault = false;
    // Bounds count as touching when equal: a left edge of 400 on a width of 400 is written, 401 is
    // not. For a circle the edge is centre minus radius, so 410 - 10 = 400 is written. No entry
    // has a link, hence NOHREF throughout the expected text. The Selection suite picks entries by
    // index, so new ones belong at the end.
    d.attributes = {
        rect("400,0,500,10"),                 // left on the right edge: written
        rect("401,0,500,10"),                 // wholly right: skipped
        rect("-10,0,0,10"),                   // right on the left edge: written
        rect("-10,0,-1,10"),                  // wholly left: skipped
        rect("0,300,10,310"),                 // top on the bottom edge: written
        rect("0,301,10,310"),                 // wholly below: skipped
        rect("0,-10,10,0"),                   // bottom on the top edge: written
        rect("0,-10,10,-1"),                  // wholly above: skipped
        rect("101%,0,110%,10"),               // 404 pixels: skipped
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "410,10,10"}},   // left 400: written
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "411,10,10"}},   // left 401: skipped
        CaseDict{{"SHAPE", "poly"}, {"COORDS", "-5,-5,-1,-9,-3,-2"}},  // skipped
        CaseDict{{"SHAPE", "poly"}, {"COORDS", "-5,-5,0,-9,-3,0"}},   // written
        CaseDict{{"SHAPE", "rect"}},                                   // no COORDS: skipped
        CaseDict{{"COORDS", "1,1,2,2"}},                               // no SHAPE: skipped
        // A negative radius, kept as written, spans its magnitude.
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "-50,10,-60"}},  // right 10: written
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "-61,10,-60"}},  // right -1: skipped
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "395,10,-10"}},  // left 385: written
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "50,320,-20"}},  // top 300: written
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "50,321,-20"}},  // top 301: skipped
    };
};

// Which records reach the output: those outside the picture are dropped, selectedOnly narrows the
// rest, and a default area is not added to a selection.
INSTANTIATE_TEST_SUITE_P(
    Selection, GetHTML,
    ::testing::Values(
        CodeCase{"areas outside the picture", edges, kAreasOnly,
                 R"(<AREA SHAPE="rect" COORDS="400,0,500,10" NOHREF>)"
                 R"(<AREA SHAPE="rect" COORDS="-10,0,0,10" NOHREF>)"
                 R"(<AREA SHAPE="rect" COORDS="0,300,10,310" NOHREF>)"
                 R"(<AREA SHAPE="rect" COORDS="0,-10,10,0" NOHREF>)"
                 R"(<AREA SHAPE="circle" COORDS="410,10,10" NOHREF>)"
                 R"(<AREA SHAPE="poly" COORDS="-5,-5,0,-9,-3,0" NOHREF>)"
                 R"(<AREA SHAPE="circle" COORDS="-50,10,-60" NOHREF>)"
                 R"(<AREA SHAPE="circle" COORDS="395,10,-10" NOHREF>)"
                 R"(<AREA SHAPE="circle" COORDS="50,320,-20" NOHREF>)"},
        CodeCase{"selected areas only, in stacking order",
                 [](MapDocument &d, settingsClass &s) {
                     edges(d, s);
                     // Given out of order on purpose. The output follows the document, entry 0
                     // before entry 9, and entry 1 is missing although selected because its left
                     // edge of 401 lies outside the picture.
                     d.selectedItems = {9, 0, 1};
                     // Without map tags the line end still follows each area, the last one
                     // included.
                     s.trimCode = 1;
                 },
                 Switches{true, false, false, false, true},
                 "<AREA SHAPE=\"rect\" COORDS=\"400,0,500,10\" NOHREF>\n"
                 "<AREA SHAPE=\"circle\" COORDS=\"410,10,10\" NOHREF>\n"},
        CodeCase{"selected only with nothing selected, no map tags",
                 [](MapDocument &d, settingsClass &) { d.selectedItems.clear(); }, kEditCopy, ""},
        CodeCase{"selected only with map tags: never a default area",
                 [](MapDocument &d, settingsClass &) { d.selectedItems.clear(); },
                 Switches{true, true, true, false, true},
                 R"(<MAP NAME="m"></MAP>)" + kImg},
        CodeCase{"no areas switch: nothing but the image",
                 none, Switches{false, true, true, true, false}, kImg}));

// An empty map name matters only when the name must be written. A call that is not strict puts
// untitled in its place.
INSTANTIATE_TEST_SUITE_P(
    Unnamed, GetHTML,
    ::testing::Values(
        CodeCase{"unnamed, not strict: untitled",
                 [](MapDocument &d, settingsClass &) {
                     d.mapName.clear();
                     d.page.isXHTML = true;
                     d.attributes.clear();
                 },
                 Switches{true, true, true, false, false},
                 R"(<map name="untitled" id="untitled"><area shape="default" coords="0,0,400,300" nohref="nohref" /></map>)"
                 "\n" R"(<img src="img/pic.gif" width="400" height="300" usemap="#untitled" />)"},
        CodeCase{"unnamed, strict, no map tags: no alert",
                 [](MapDocument &d, settingsClass &s) {
                     // The call is strict, but without map tags no name is written and so none is
                     // demanded.
                     d.mapName.clear();
                     s.alwaysCreateDefault = false;
                 },
                 Switches{true, false, false, true, false}, kArea}));

// For calls whose alerts or document are examined afterwards. GoogleTest builds a new fixture for
// each test, so a test may change doc and s freely, and alerts starts out empty.
class GetHTMLFailures : public ::testing::Test {
protected:
    ScopedAlerts alerts;
    settingsClass s = defaultSettings();
    MapDocument doc;
    void SetUp() override { baseDocument(doc); }
};

// Strict plus map tags plus no name: the caller gets the text "error" and the user exactly one
// alert.
TEST_F(GetHTMLFailures, UnnamedMapInStrictMode)
{
    doc.mapName.clear();
    EXPECT_EQ(getHTML(doc, s, true, false, true, true, false), QStringLiteral("error"));
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(), kUnnamedAlert);
    // The document itself must not pick up a substitute name.
    EXPECT_TRUE(doc.mapName.isEmpty());
}

TEST_F(GetHTMLFailures, BothQuotesInStrictModeAnywhere)
{
    // In an area.
    doc.attributes[0].setValue(QStringLiteral("TITLE"), QStringLiteral("it's \"x\""));
    // Image and map tags are requested as well, but one bad value makes the whole result "error";
    // no partial code is returned.
    EXPECT_EQ(getHTML(doc, s, true, true, true, true, false), QStringLiteral("error"));
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(), kQuotesAlert);
    // The failed call must leave the user's value as it was.
    EXPECT_EQ(doc.attributes[0].value(u"TITLE"), QStringLiteral("it's \"x\""));

    // In the default area; a non-strict call leaves the record alone.
    doc.attributes[0].remove(u"TITLE");
    doc.defaultAttributes.setValue(QStringLiteral("ALT"), QStringLiteral("\"'"));
    EXPECT_EQ(getHTML(doc, s, true, false, true, true, false), QStringLiteral("error"));
    // The same recorder is still in use, so this is one alert from the area plus one from the
    // default area.
    EXPECT_EQ(alerts.fake.shown.size(), 2);
    // The value "' becomes two apostrophes within double quotes.
    EXPECT_TRUE(getHTML(doc, s, true, false, true, false, false).contains(u"ALT=\"''\""));
    // The replacement happens in the written text; the stored value still has its double quote.
    EXPECT_EQ(doc.defaultAttributes.value(u"ALT"), QStringLiteral("\"'"));
}

// Names are written as a page had them, whatever they hold: in quotes that
// keep them whole, never refused for a quote, a blank or emptiness after
// cleaning; with both quote kinds, the double quotes as "&quot;".
TEST_F(GetHTMLFailures, NamesAreWrittenWholeInQuotesThatHoldThem)
{
    s.alwaysCreateDefault = false;
    // Replaces the base record to get rid of ALT, so that TARGET and ID follow HREF directly in
    // the expected text.
    doc.attributes[0] = rect(QStringLiteral("10,20,30,40"), {{"HREF", "a.html"}});
    struct Case {
        const char *name;
        const char *written;
    } cases[] = {
        {" ", "\" \""},
        {"&#0;", "\"&#0;\""},
        {"2nd map\n", "\"2nd map\n\""},
        {"a\"b", "'a\"b'"},
        {"it's \"x\"", "\"it's &quot;x&quot;\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name), written = QString::fromUtf8(c.written);
        doc.mapName = name;
        // TARGET and ID hold names too, so they must be quoted like the map's own name and not
        // refused like a TITLE would be.
        doc.attributes[0].setValue(QStringLiteral("TARGET"), name);
        doc.attributes[0].setValue(QStringLiteral("ID"), name);
        // USEMAP needs its # inside the quotes. written starts with the quote chosen for the name,
        // so the # goes after that first character: 'a"b' becomes '#a"b'.
        EXPECT_EQ(getHTML(doc, s, true, true, true, true, false),
                  "<MAP NAME=" + written + "><AREA SHAPE=\"rect\" COORDS=\"10,20,30,40\" HREF=\"a.html\" TARGET="
                      + written + " ID=" + written + "></MAP>\n<IMG SRC=\"img/pic.gif\" WIDTH=\"400\" HEIGHT=\"300\" "
                      + "USEMAP=" + written.left(1) + u'#' + written.mid(1) + " BORDER=\"0\">");
        doc.page.isXHTML = true;
        // XHTML writes the name a second time as id, which must be quoted in the same way.
        EXPECT_TRUE(getHTML(doc, s, true, false, true, true, false)
                        .startsWith("<map name=" + written + " id=" + written + "><area"));
        // doc is shared by the rounds of the loop; left on, the flag would make the next round's
        // HTML comparison fail.
        doc.page.isXHTML = false;
    }
    // The calls were strict and one name holds both quote kinds, yet nothing may be refused.
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << qPrintable(alerts.fake.lastText());
}

// The last argument is false here; other calls leave it out. The document has both faults, no name
// and mixed quotes, so a check made before looking at that argument would show an alert or return
// "error".
TEST_F(GetHTMLFailures, HiddenWindowGivesNothingAndNoAlert)
{
    doc.mapName.clear();
    doc.attributes[0].setValue(QStringLiteral("TITLE"), QStringLiteral("it's \"x\""));
    // Runs through the 32 combinations of the five switches, lowest bit first. For example, 13 is
    // 1 + 4 + 8: areas, map tags and strict, the same as kCopyCode.
    for (int bits = 0; bits < 32; ++bits) {
        EXPECT_EQ(getHTML(doc, s, bits & 1, bits & 2, bits & 4, bits & 8, bits & 16, false),
                  QString());
    }
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

// Tests the helper that shapes a single piece of code. s and doc are changed step by step, so a
// line's result depends on the settings left by those before it.
TEST(CodeCase, LayoutAndCase)
{
    settingsClass s = defaultSettings();
    MapDocument doc;
    s.trimCode = 2;
    // An attribute name brings its own line break and indent; the tag text below gets neither.
    EXPECT_EQ(codeCase(doc, s, QStringLiteral("SHAPE="), AttrName), QStringLiteral("\n  SHAPE="));
    EXPECT_EQ(codeCase(doc, s, QStringLiteral("<AREA "), TagText), QStringLiteral("<AREA "));
    s.trimIndent = 0;
    EXPECT_EQ(codeCase(doc, s, QStringLiteral("onClick"), AttrName), QStringLiteral("\nonClick"));
    // From here on attribute names get no line break, which leaves letter case as the only change.
    s.trimCode = 1;
    s.caseTagsUppercase = false;
    EXPECT_EQ(codeCase(doc, s, QStringLiteral("</MAP>"), TagText), QStringLiteral("</map>"));
    // Mixed case is kept because caseScriptKeep is on by default. The next name has a single
    // lower-case letter, is not mixed, and is raised.
    EXPECT_EQ(codeCase(doc, s, QStringLiteral("Href"), AttrName), QStringLiteral("Href"));
    EXPECT_EQ(codeCase(doc, s, QStringLiteral("x-1="), AttrName), QStringLiteral("X-1="));
    // ASCII letters only: any other letter cased would be another name.
    s.caseTagsUppercase = true;
    // Full Unicode upper-casing would turn ß into SS, making the name longer, and the dotless ı
    // into a plain I.
    EXPECT_EQ(codeCase(doc, s, QString::fromUtf16(u"<m\u00B5\u00DF\u0131 "), TagText),
              QString::fromUtf16(u"<M\u00B5\u00DF\u0131 "));
    // Here ſ, the long s, is the trap: its Unicode upper case is the ASCII letter S.
    EXPECT_EQ(codeCase(doc, s, QString::fromUtf16(u"data-\u00FF\u00E9\u017F"), AttrName),
              QString::fromUtf16(u"DATA-\u00FF\u00E9\u017F"));
    s.caseAttrsUppercase = false;
    // The first character after the hyphen is the Kelvin sign, whose Unicode lower case is an
    // ordinary k; it must survive.
    EXPECT_EQ(codeCase(doc, s, QString::fromUtf16(u"DATA-\u212A\u00C9\u0130"), AttrName),
              QString::fromUtf16(u"data-\u212A\u00C9\u0130"));
    // Mixed case is a matter of ASCII letters too.
    EXPECT_EQ(codeCase(doc, s, QString::fromUtf16(u"\u00C9x"), AttrName), QString::fromUtf16(u"\u00C9x"));
    // X is the only ASCII letter, so it is lowered. If é counted as a lower-case letter, the name
    // would be mixed and X would stay.
    EXPECT_EQ(codeCase(doc, s, QString::fromUtf16(u"\u00E9X"), AttrName), QString::fromUtf16(u"\u00E9x"));
    doc.page.isXHTML = true;
    // The same mixed-case exemption is still on, but XHTML takes precedence over it.
    EXPECT_EQ(codeCase(doc, s, QStringLiteral("onMouseOver"), AttrName),
              QStringLiteral("onmouseover"));
    EXPECT_EQ(codeCase(doc, s, QString::fromUtf16(u"Data-\u212A\u03A3"), AttrName),
              QString::fromUtf16(u"data-\u212A\u03A3"));

    // Picks between two spellings by the document's form: the last argument for XHTML, the middle
    // one for HTML.
    EXPECT_EQ(htmlXhtml(doc, QString(), QStringLiteral(" />")), QStringLiteral(" />"));
    doc.page.isXHTML = false;
    EXPECT_EQ(htmlXhtml(doc, QString(), QStringLiteral(" />")), QString());
}

TEST(GetMapEncoding, NamedCharsetOrLatin1)
{
    MapDocument doc;
    // A new document names no charset, and Latin-1 is the answer for that.
    EXPECT_EQ(getMapEncoding(doc).canonicalName(), Charset::latin1().canonicalName());
    doc.page.mapEncoding = QStringLiteral("utf-8");
    EXPECT_EQ(getMapEncoding(doc).canonicalName(), Charset::utf8().canonicalName());
    doc.page.mapEncoding = QStringLiteral("x-no-such-charset");
    // An unknown name does not fall back to Latin-1; the charset reports itself as unknown and
    // keeps the name as given.
    EXPECT_FALSE(getMapEncoding(doc).isKnown());
    EXPECT_EQ(getMapEncoding(doc).name(), QStringLiteral("x-no-such-charset"));
}

TEST(GetNamedTag, ValueByKeyWithoutRegardToCase)
{
    MapDocument doc;
    doc.attributes = {rect("1,2,3,4", {{"HREF", "a.html"}}), rect("1,2,3,4")};
    EXPECT_EQ(getNamedTag(doc, 0, QStringLiteral("href")), QStringLiteral("a.html"));
    EXPECT_EQ(getNamedTag(doc, 1, QStringLiteral("href")), QString());
    // Index 2 is one past the last of the two areas: it gives an empty string, the same answer as
    // a missing key.
    EXPECT_EQ(getNamedTag(doc, 2, QStringLiteral("href")), QString());
}

// Adds a fake clipboard to the alerts, so that a test can see both what was copied and what was
// left alone.
class CopyCode : public ::testing::Test {
protected:
    ScopedAlerts alerts;
    ScopedClipboard clipboard;
    settingsClass s = defaultSettings();
    MapDocument doc;
    void SetUp() override
    {
        baseDocument(doc);
        s.alwaysCreateDefault = false;
        // A known earlier content, so that a failed copy can be told from one that emptied the
        // clipboard.
        clipboard.fake.content = QStringLiteral("before");
    }
};

// The copied form follows newXhtml, not the document's isXHTML. Both mismatches are tried, and the
// document's flag has to be unchanged after each.
TEST_F(CopyCode, UsesTheNewMapFormAndLeavesTheDocumentsForm)
{
    s.newXhtml = true;
    ASSERT_TRUE(copyCode(doc, s, false));
    EXPECT_EQ(clipboard.fake.content,
              QStringLiteral(R"(<map name="m" id="m"><area shape="rect" coords="10,20,30,40" href="a.html" alt="A" /></map>)"));
    EXPECT_FALSE(doc.page.isXHTML);
    // A later getHTML call still goes by the document's own flag.
    EXPECT_TRUE(getHTML(doc, s, true, false, true, true, false).startsWith(u"<MAP NAME="));

    doc.page.isXHTML = true;
    s.newXhtml = false;
    ASSERT_TRUE(copyCode(doc, s, true));
    EXPECT_EQ(clipboard.fake.content, R"(<MAP NAME="m">)" + kArea + "</MAP>\n" + kImg);
    EXPECT_TRUE(doc.page.isXHTML);
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

TEST_F(CopyCode, CopiesEveryAreaWhateverIsSelected)
{
    doc.attributes.append(rect("5,5,9,9", {{"HREF", "b"}}));
    // Selects just the second area, yet both must be copied, with the default area last.
    doc.selectedItems = {1};
    s.alwaysCreateDefault = true;
    ASSERT_TRUE(copyCode(doc, s, false));
    EXPECT_EQ(clipboard.fake.content,
              R"(<MAP NAME="m">)" + kArea + R"(<AREA SHAPE="rect" COORDS="5,5,9,9" HREF="b">)"
                  + kDefault + "</MAP>");
}

TEST_F(CopyCode, StrictFailuresLeaveTheClipboard)
{
    doc.mapName.clear();
    for (bool withImage : {false, true}) {
        EXPECT_FALSE(copyCode(doc, s, withImage));
        EXPECT_EQ(alerts.fake.lastText(), kUnnamedAlert);
    }
    // The name is put back so that the next failure can come only from the quotes.
    doc.mapName = QStringLiteral("m");
    doc.attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("it's \"x\""));
    // Asks for a form other than the document's; the last check below shows that a failing copy
    // also leaves the document's flag as it was.
    s.newXhtml = true;
    EXPECT_FALSE(copyCode(doc, s, false));
    EXPECT_EQ(alerts.fake.lastText(), kQuotesAlert);
    // Two alerts from the loop above and one for the quotes.
    EXPECT_EQ(alerts.fake.shown.size(), 3);
    EXPECT_EQ(clipboard.fake.content, QStringLiteral("before"));
    EXPECT_FALSE(doc.page.isXHTML);
}

// The copied text is what the map's page can hold, and nothing is lost:
// a character the charset lacks becomes a numeric character reference.
TEST_F(CopyCode, PassesThroughTheMapsCharsetLosslessly)
{
    // Four steps of difficulty: é is in Latin-1, € in windows-1252 but not Latin-1, ł in neither,
    // and the last lies beyond 16 bits. QString holds that one as two units, but it must become a
    // single reference, 0x1F600 = 128512.
    const QString alt = QString::fromUtf16(u"\u00e9\u20ac\u0142\U0001F600");
    doc.attributes[0].setValue(QStringLiteral("ALT"), alt);
    // Ends inside the open quote of ALT; the comparison below appends the value, the closing quote
    // and the rest.
    const QString prefix = QStringLiteral(R"(<MAP NAME="m"><AREA SHAPE="rect" COORDS="10,20,30,40" HREF="a.html" ALT=")");
    const struct {
        const char *encoding;
        QString alt;
    } cases[] = {
        {"", QStringLiteral("&eacute;&euro;&#322;&#128512;")},
        {"iso-8859-1", QString::fromUtf16(u"\u00e9&#8364;&#322;&#128512;")},
        {"windows-1252", QString::fromUtf16(u"\u00e9\u20ac&#322;&#128512;")},
        {"utf-8", alt},
        {"x-no-such-charset", alt},
    };
    // With no charset, é and € first become named entities and numbers cover the rest. Latin-1
    // keeps é and needs numbers for three characters, windows-1252 for two and utf-8 for none. An
    // unknown charset leaves the text unchanged, as nothing is known about what it lacks.
    for (const auto &c : cases) {
        doc.page.mapEncoding = QString::fromLatin1(c.encoding);
        ASSERT_TRUE(copyCode(doc, s, false)) << c.encoding;
        EXPECT_EQ(clipboard.fake.content, prefix + c.alt + "\"></MAP>") << c.encoding;
    }
}

TEST_F(CopyCode, WithImageAlwaysSeparatesByOneLineEnd)
{
    for (int trim : {0, 1}) {
        s.trimCode = trim;
        ASSERT_TRUE(copyCode(doc, s, true));
        // At trimCode 1 the layout already ends lines after tags, so this guards against a doubled
        // line end between the map and the image as well as a missing one at 0.
        const QString expected = trim == 0
            ? R"(<MAP NAME="m">)" + kArea + "</MAP>\n" + kImg
            : R"(<MAP NAME="m">)" "\n" + kArea + "\n</MAP>\n" + kImg;
        EXPECT_EQ(clipboard.fake.content, expected) << "trimCode " << trim;
    }
}

} // namespace
