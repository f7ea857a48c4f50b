// Typing in the palette's value fields: the key filter of each attribute,
// the writing into every shown record, the map name and the coordinates,
// the one undo step of a field's visit, Tab and Enter, and the Edit menu's
// commands while a field has the focus.

#include "palette_fixture.h"

#include "mapcode/codegen.h"
#include "mapcode/htmltext.h"

#include <QInputMethodEvent>

namespace {

class Fields : public PaletteTest {
protected:
    // One area (or, for NAME, the map) whose attribute tag holds text, the
    // row's field focused on a new visit with the caret at caret.
    int fieldFor(const QString &tag, const QString &text, int caret, const QString &shape = QStringLiteral("rect"))
    {
        if (tag == u"NAME") {
            d().mapName = text;
            setAreas({}, {});
        } else {
            CaseDict a;
            a.setValue(QStringLiteral("SHAPE"), shape);
            a.setValue(QStringLiteral("COORDS"), tag == u"COORDS" ? text : QStringLiteral("1,1,9,9"));
            if (tag != u"COORDS")
                a.setValue(tag, text);
            setAreas({a}, {0});
        }
        const int row = tag == u"NAME" ? 0 : rowOf(tag);
        EXPECT_GE(row, 0);
        if (row < 0)
            return row;
        d().winUC.dump(false, QString());
        focusField(row);
        p->txt[size_t(row)]->setCursorPosition(caret);
        return row;
    }
    QString stored(const char *tag) { return d().attributes.value(0).value(QString::fromUtf8(tag)); }
};

TEST_F(Fields, EachAttributeTakesTheKeysItsValueAllows)
{
    struct Case {
        const char *tag;
        const char *text;
        int caret;
        QString key;        // one character, or "\r" for Return, "\x1b" for Escape
        const char *expected;
        bool accepted;      // the field took the key: the visit's undo step is taken
        const char *shape = "rect";
    };
    const Case cases[] = {
        // Coordinates: numbers, "%" at a number's end, commas up to the shape's count.
        {"COORDS", "10,20,30", 8, ".", "10,20,30", false, "circle"},
        {"COORDS", "10,20,30", 8, " ", "10,20,30", false, "circle"},
        {"COORDS", "10,20,30", 8, ",", "10,20,30", false, "circle"},
        {"COORDS", "1,2,3", 5, ".", "1,2,3,", true},
        {"COORDS", "1,2,3", 5, " ", "1,2,3,", true},
        {"COORDS", "1,2,3,4", 7, ",", "1,2,3,4", false},
        {"COORDS", "1,2,3,4", 7, ",", "1,2,3,4,", true, "poly"},
        {"COORDS", "1,2,50", 6, "%", "1,2,50%", true},
        {"COORDS", "1,2,50%", 7, "1", "1,2,50%", false},
        {"COORDS", "05", 2, "%", "05", false},
        {"COORDS", "0", 1, "%", "0%", true},
        {"COORDS", "50", 0, "%", "50", false},
        {"COORDS", "5", 1, "a", "5", false},
        {"COORDS", "5", 1, "-", "5", false},
        {"COORDS", "5", 1, "7", "57", true},
        // Target: the reserved names one character at a time, else a name.
        {"TARGET", "", 0, "_", "_", true},
        {"TARGET", "_blan", 5, "k", "_blank", true},
        {"TARGET", "_blank", 6, "x", "_blank", false},
        {"TARGET", "_BL", 3, "A", "_BLA", true},
        {"TARGET", "main", 4, "_", "main_", true},
        {"TARGET", "", 0, "1", "", false},
        // Access key: the key is the whole value, selected.
        {"ACCESSKEY", "x", 1, "y", "y", true},
        {"ACCESSKEY", "x", 0, "7", "7", true},
        // Map name and ID: a name token.
        {"NAME", "", 0, "1", "", false},
        {"NAME", "", 0, "_", "", false},
        {"NAME", "", 0, "-", "", false},
        {"NAME", "map", 3, " ", "map", false},
        {"NAME", "map", 3, "1", "map1", true},
        {"ID", "", 0, "a", "a", true},
        {"ID", "a", 1, " ", "a", false},
        {"ID", "a", 1, ":", "a:", true},
        // Letters beyond ASCII, first or later, in names of the page's own letters.
        {"NAME", "", 0, "\u00dc", "\u00dc", true},
        {"NAME", "\u5730", 1, "\u56f3", "\u5730\u56f3", true},
        {"ID", "caf", 3, "\u00e9", "caf\u00e9", true},
        {"TARGET", "", 0, "\u043f", "\u043f", true},
        // Tab index: digits, and one blank.
        {"TABINDEX", "1", 1, "a", "1", false},
        {"TABINDEX", "1", 1, "2", "12", true},
        {"TABINDEX", "1", 1, " ", "1 ", true},
        // Any other value: what its cleaning leaves as it is.
        {"ALT", "it's", 4, "\"", "it's", false},
        {"TITLE", "say \"hi\"", 0, "'", "say \"hi\"", false},
        {"ALT", "a", 1, " ", "a ", true},
        {"ALT", "a ", 2, " ", "a ", false},
        {"ALT", "a ", 2, "b", "a b", true},
        {"ALT", " ", 1, "b", " ", false},
        {"ALT", "a", 1, "\r", "a", false},
        {"ALT", "a", 1, "\x1b", "a", false},
        {"HREF", "a.htm", 5, "l", "a.html", true},
        {"onClick", "go(", 3, ")", "go()", true},
        // Names that differ from those above beyond ASCII letters (long s) are
        // any other attribute.
        {"acce\u017F\u017Fkey", "x", 1, "y", "xy", true},
        {"coord\u017F", "1,2,3", 5, ".", "1,2,3.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " \"" + c.text + "\" + \"" + c.key.toStdString() + "\" (" + c.shape + ")");
        const int row = fieldFor(QString::fromUtf8(c.tag), QString::fromUtf8(c.text), c.caret, QString::fromUtf8(c.shape));
        ASSERT_GE(row, 0);
        attrTxt *f = p->txt[size_t(row)];
        if (c.key == u"\r")
            QTest::keyClick(f, Qt::Key_Return);
        else if (c.key == u"\x1b")
            QTest::keyClick(f, Qt::Key_Escape);
        else
            typeKey(f, c.key.at(0));
        EXPECT_EQ(f->text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(d().winUC.enabled, c.accepted);
        EXPECT_EQ(p->hasTxtFocus, row);
    }
}

TEST_F(Fields, EveryKeystrokeGoesIntoEveryShownArea)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"ALT", ""}}),
              record({{"SHAPE", "rect"}, {"COORDS", "5,5,9,9"}, {"ALT", ""}}),
              record({{"SHAPE", "rect"}, {"COORDS", "1,1,3,3"}, {"ALT", "other"}}),
              record({{"SHAPE", "circle"}, {"COORDS", "9,9,3"}, {"ALT", ""}})},
             {3, 0, 1});
    const int row = rowOf(QStringLiteral("ALT"));
    ASSERT_GE(row, 1);
    d().setModified(false);
    focusField(row);
    type(row, QStringLiteral("a b"));
    for (int i : {0, 1, 3})
        EXPECT_EQ(d().attributes[i].value(u"ALT"), QStringLiteral("a b")) << i;
    EXPECT_EQ(d().attributes[2].value(u"ALT"), QStringLiteral("other"));
    EXPECT_TRUE(d().winModified);
    EXPECT_TRUE(doc->isWindowModified());
    // A trailing blank is shown until the visit ends, never stored.
    type(row, QStringLiteral(" "));
    EXPECT_EQ(p->txt[size_t(row)]->text(), QStringLiteral("a b "));
    EXPECT_EQ(d().attributes[0].value(u"ALT"), QStringLiteral("a b"));
    p->txt[size_t(row)]->clearFocus();
    EXPECT_EQ(p->txt[size_t(row)]->text(), QStringLiteral("a b"));
    EXPECT_EQ(p->hasTxtFocus, -1);
    // The palette stayed as it was: its own edits are no refills.
    EXPECT_EQ(rowOf(QStringLiteral("ALT")), row);
}

TEST_F(Fields, ALongValueIsEditedWholeInEveryShownArea)
{
    // Long enough that the field lays it out as a long text once typed into.
    const QString start = QString(600, u'm') + QString(399, u'i');
    QList<CaseDict> areas;
    for (int i = 0; i < 3; ++i)
        areas << record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
    for (CaseDict &a : areas)
        a.setValue(QStringLiteral("ALT"), start);
    setAreas(areas, {0, 1, 2});
    const int row = rowOf(QStringLiteral("ALT"));
    ASSERT_GE(row, 1);
    attrTxt *f = p->txt[size_t(row)];
    focusField(row);
    f->setCursorPosition(600);
    type(row, QStringLiteral("ab"));
    QString expected = start;
    expected.insert(600, QStringLiteral("ab"));
    EXPECT_EQ(f->text(), expected);
    EXPECT_EQ(f->cursorPosition(), 602);
    for (const CaseDict &a : d().attributes)
        EXPECT_EQ(a.value(u"ALT"), expected);
    // Far wider than its field: the arrow offers the long-value editor.
    EXPECT_FALSE(p->invokePop[size_t(row)]->isHidden());
    key(row, Qt::Key_Backspace);
    key(row, Qt::Key_Backspace);
    EXPECT_EQ(f->text(), start);
    EXPECT_EQ(f->cursorPosition(), 600);
    for (const CaseDict &a : d().attributes)
        EXPECT_EQ(a.value(u"ALT"), start);
    // Short again, and narrower than the field: no arrow.
    f->selectAll();
    type(row, QStringLiteral("x"));
    EXPECT_EQ(d().attributes[1].value(u"ALT"), QStringLiteral("x"));
    EXPECT_TRUE(p->invokePop[size_t(row)]->isHidden());
}

// A value far longer than a field shows (a traced polygon's coordinates)
// is not laid out whole until the field is edited; unedited, the field
// shows the same pixels as it would with the whole text laid out.
TEST_F(Fields, AHugeValueIsLaidOutWholeOnlyWhenEdited)
{
    QString coords = QStringLiteral("10,20");
    for (int k = 0; coords.size() <= attrTxt::kHugeText * 3; ++k)
        coords += u',' + QString::number(100 + k % 97) + u',' + QString::number(50 + k % 89);
    const QString link = QStringLiteral("https://example.org/") + QString(attrTxt::kHugeText, u'w') + u'z';
    setAreas({record({{"SHAPE", "poly"}, {"HREF", ""}})}, {});
    // Whole-pixel advances: with fractional ones the stretch shown may
    // stand up to half a pixel from where the whole line puts it.
    for (attrTxt *f : p->txt) {
        QFont font = f->font();
        font.setHintingPreference(QFont::PreferFullHinting);
        f->setFont(font);
    }
    d().attributes[0].setValue(QStringLiteral("COORDS"), coords);
    d().attributes[0].setValue(QStringLiteral("HREF"), link);
    d().selectedItems = {0};
    d().announce(C::Selection);
    QApplication::processEvents();
    const int linkRow = rowOf(QStringLiteral("HREF"));
    ASSERT_GE(linkRow, 1);
    for (const auto &[row, value] : {std::pair{0, coords}, std::pair{linkRow, link}}) {
        attrTxt *f = p->txt[size_t(row)];
        EXPECT_EQ(f->text(), value);
        EXPECT_LT(f->displayText().size(), attrTxt::kHugeText);
        const QImage shown = f->grab().toImage();
        f->setEchoMode(QLineEdit::Normal);
        EXPECT_EQ(f->displayText(), value);
        EXPECT_EQ(shown, f->grab().toImage()) << "row " << row;
    }
    // Filled again, then edited: the whole text is there to edit.
    d().announce(C::Selection);
    attrTxt *f = p->txt[size_t(linkRow)];
    ASSERT_LT(f->displayText().size(), attrTxt::kHugeText);
    focusField(linkRow);
    EXPECT_EQ(f->displayText(), link);
    // Filled again while it has the focus: still laid out whole.
    f->setValue(link);
    EXPECT_TRUE(f->hasFocus());
    EXPECT_EQ(f->displayText(), link);
    key(linkRow, Qt::Key_End);
    type(linkRow, QStringLiteral("x"));
    EXPECT_EQ(stored("HREF"), link + u'x');
    EXPECT_EQ(f->displayText(), link + u'x');
    // A short value in the same field is laid out as ever.
    f->selectAll();
    type(linkRow, QStringLiteral("y"));
    p->setInfo(false);
    EXPECT_EQ(f->displayText(), QStringLiteral("y"));
}

TEST_F(Fields, TheMapNameFollowsTheFieldAndTheTitleFollowsTheName)
{
    setAreas({}, {});
    focusField(0);
    p->txt[0]->selectAll();
    clipboard.fake.content = QStringLiteral("1my map");
    ASSERT_TRUE(mainWin::menus().dispatch(QStringLiteral("EditPaste")));
    EXPECT_EQ(d().mapName, QStringLiteral("mymap"));
    EXPECT_TRUE(doc->windowTitle().startsWith(QStringLiteral("mymap")));
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("1my map"));
    p->txt[0]->clearFocus();
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("mymap"));

    // A name in the letters of another script, typed or composed by an
    // input method, is the map's name and is written as such.
    const QString name = QString::fromUtf8("\u5730\u56f3");
    for (bool composed : {false, true}) {
        SCOPED_TRACE(composed ? "input method" : "keys");
        focusField(0);
        p->txt[0]->clear();
        if (composed) {
            QInputMethodEvent commit;
            commit.setCommitString(name);
            QApplication::sendEvent(p->txt[0], &commit);
        } else {
            type(0, name);
        }
        EXPECT_EQ(d().mapName, name);
        EXPECT_TRUE(doc->windowTitle().startsWith(name));
        p->txt[0]->clearFocus();
        EXPECT_EQ(p->txt[0]->text(), name);
        EXPECT_TRUE(mapcode::getHTML(d(), *application->settings, true, false, true, true, false)
                        .startsWith(QStringLiteral("<MAP NAME=\"") + name + u'"'));
        EXPECT_TRUE(alerts.fake.shown.isEmpty());
    }
}

// A name put in by the user is cleaned, and a character reference in it
// goes in whole or not at all, by the character it stands for: "&#98;" is
// a "b" and stays, "&amp;" and "&#32;" go, "&#49;" goes where a name
// starts and stays after its first letter; one without its ";" gets it.
TEST_F(Fields, APastedNameKeepsOrDropsEachReferenceWhole)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"TARGET", "t"}})}, {});
    const struct {
        const char *pasted;
        const char *stored;
    } cases[] = {
        {"&#98;c", "&#98;c"},
        {"&#49;a&#49;&amp;b&#32;c&ndash;", "a&#49;bc&ndash;"},
        {"a&#98", "a&#98;"},
        {"R&D 2", "RD2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pasted);
        focusField(0);
        p->txt[0]->selectAll();
        clipboard.fake.content = QString::fromUtf8(c.pasted);
        ASSERT_TRUE(mainWin::menus().dispatch(QStringLiteral("EditPaste")));
        EXPECT_EQ(d().mapName, QString::fromUtf8(c.stored));
        p->txt[0]->clearFocus();
        EXPECT_EQ(p->txt[0]->text(), QString::fromUtf8(c.stored));
    }
    // An area's TARGET alike.
    d().selectedItems = {0};
    d().announce(C::Selection);
    const int row = rowOf(QStringLiteral("TARGET"));
    focusField(row);
    p->txt[size_t(row)]->selectAll();
    clipboard.fake.content = QStringLiteral("_x&#98;&#x20;");
    ASSERT_TRUE(mainWin::menus().dispatch(QStringLiteral("EditPaste")));
    EXPECT_EQ(stored("TARGET"), QStringLiteral("x&#98;"));
}

// A name read from a page shows as the page wrote it, and a visit of its
// field that changes nothing leaves it so: it is cleaned only when edited.
TEST_F(Fields, ANameReadFromAPageStaysAsWrittenUntilEdited)
{
    for (const char *name : {"a\nb", "m ", "2nd map"}) {
        SCOPED_TRACE(name);
        d().mapName = QString::fromUtf8(name);
        setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"ID", "a b"}, {"TARGET", "_nav"}})}, {});
        EXPECT_EQ(p->txt[0]->text(), QString::fromUtf8(name));
        focusField(0);
        p->txt[0]->clearFocus();
        EXPECT_EQ(p->txt[0]->text(), QString::fromUtf8(name));
        EXPECT_EQ(d().mapName, QString::fromUtf8(name));
        EXPECT_FALSE(d().winModified);
    }

    d().selectedItems = {0};
    d().announce(C::Selection);
    for (const char *tag : {"ID", "TARGET"}) {
        const int row = rowOf(QString::fromLatin1(tag));
        const QString before = stored(tag);
        focusField(row);
        p->txt[size_t(row)]->clearFocus();
        EXPECT_EQ(p->txt[size_t(row)]->text(), before);
        EXPECT_EQ(stored(tag), before);
    }
    EXPECT_FALSE(d().winModified);

    // Edited, the name is the user's and cleaned as typed names are.
    d().selectedItems.clear();
    d().announce(C::Selection);
    focusField(0);
    p->txt[0]->end(false);
    key(0, Qt::Key_Backspace);
    EXPECT_EQ(d().mapName, QStringLiteral("ndma"));
    p->txt[0]->clearFocus();
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("ndma"));

    // A key typed into such a name is taken when the cleaning keeps it where
    // it goes in, and the name is then cleaned; one it drops is refused.
    struct Typed {
        int caret;
        QChar key;
        const char *name;
    };
    for (const Typed &t : {Typed{-1, u'x', "ndmapx"}, Typed{-1, u'!', "2nd map"},
                           Typed{0, u'x', "x2ndmap"}, Typed{0, u'1', "2nd map"}}) {
        SCOPED_TRACE(std::string(1, char(t.key.unicode())) + " at " + std::to_string(t.caret));
        d().mapName = QStringLiteral("2nd map");
        d().announce(C::MapName);
        focusField(0);
        if (t.caret < 0)
            p->txt[0]->end(false);
        else
            p->txt[0]->setCursorPosition(t.caret);
        type(0, QString(t.key));
        EXPECT_EQ(d().mapName, QString::fromUtf8(t.name));
        p->txt[0]->clearFocus();
    }

    // So for an area's ID and TARGET, whose names the page wrote as it
    // liked.
    struct TypedIn {
        const char *tag, *before;
        int caret;
        QChar key;
        const char *after;
    };
    for (const TypedIn &t : {TypedIn{"TARGET", "a}b", 3, u'x', "abx"}, TypedIn{"TARGET", "2nd frame", 9, u'x', "ndframex"},
                             TypedIn{"TARGET", "2nd frame", 0, u'x', "x2ndframe"}, TypedIn{"TARGET", "a}b", 3, u'}', "a}b"},
                             TypedIn{"ID", "a}b", 3, u'x', "abx"}}) {
        SCOPED_TRACE(std::string(t.tag) + " " + t.before + ", " + char(t.key.unicode()) + " at "
                     + std::to_string(t.caret));
        const int row = fieldFor(QString::fromLatin1(t.tag), QString::fromUtf8(t.before), t.caret);
        ASSERT_GE(row, 0);
        type(row, QString(t.key));
        EXPECT_EQ(stored(t.tag), QString::fromUtf8(t.after));
        p->txt[size_t(row)]->clearFocus();
    }
}

TEST_F(Fields, BothQuotesNeverStandInOneValue)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"TITLE", "it's"}})}, {0});
    const int row = rowOf(QStringLiteral("TITLE"));
    focusField(row);
    p->txt[size_t(row)]->setCursorPosition(4);
    clipboard.fake.content = QStringLiteral(" \"big\"");
    mainWin::menus().dispatch(QStringLiteral("EditPaste"));
    EXPECT_EQ(p->txt[size_t(row)]->text(), QStringLiteral("it's ''big''"));
    EXPECT_EQ(d().attributes[0].value(u"TITLE"), QStringLiteral("it's ''big''"));
    EXPECT_TRUE(d().winModified);
}

TEST_F(Fields, CoordinatesAreStoredNormalizedAndShownAsTyped)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "10,20,30,40"}})}, {0});
    int repaints = 0;
    QObject::connect(&d(), &MapDocument::changed, p, [&](MapDocument::Changes c) { repaints += c.testFlag(C::Areas); });
    focusField(0);
    // A leading zero normalizes to the same text: rewritten, not redrawn.
    p->txt[0]->setCursorPosition(0);
    type(0, QStringLiteral("0"));
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("010,20,30,40"));
    EXPECT_EQ(d().attributes[0].value(u"COORDS"), QStringLiteral("10,20,30,40"));
    EXPECT_EQ(repaints, 0);

    p->txt[0]->selectAll();
    type(0, QStringLiteral("10,10,10,10"));
    EXPECT_EQ(d().attributes[0].value(u"COORDS"), QStringLiteral("10,10,11,11"));
    EXPECT_GT(repaints, 0);
    p->txt[0]->clearFocus();
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("10,10,10,10"));
}

TEST_F(Fields, OneUndoStepPerVisitOfAField)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a.html"}})}, {0});
    const int row = rowOf(QStringLiteral("HREF"));
    d().winUC.dump(false, QString());

    // A refused key takes none.
    focusField(row);
    p->txt[size_t(row)]->end(false);
    QTest::keyClick(p->txt[size_t(row)], Qt::Key_Return);
    EXPECT_FALSE(d().winUC.enabled);
    type(row, QStringLiteral("xyz"));
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.htmlxyz"));
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Edit Attribute"));
    // Undo is the document's, also with the field focused, and takes back
    // the whole visit.
    QTest::keyClick(p->txt[size_t(row)], Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.html"));
    EXPECT_EQ(p->txt[size_t(row)]->text(), QStringLiteral("a.html"));

    // The next visit has its own step.
    focusField(row);
    p->txt[size_t(row)]->end(false);
    type(row, QStringLiteral("1"));
    focusField(rowOf(QStringLiteral("COORDS")));
    focusField(row);
    p->txt[size_t(row)]->end(false);
    type(row, QStringLiteral("2"));
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.html12"));
    d().winUC.undo();
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.html1"));
}

TEST_F(Fields, AVisitThatBeginsWithADeletionOrAPasteHasItsUndoStep)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a.html"}})}, {0});
    const int row = rowOf(QStringLiteral("HREF"));
    attrTxt *f = p->txt[size_t(row)];
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"Backspace", [&] { f->end(false); QTest::keyClick(f, Qt::Key_Backspace); }},
        {"Delete", [&] { f->home(false); QTest::keyClick(f, Qt::Key_Delete); }},
        {"Paste", [&] { clipboard.fake.content = QStringLiteral("x"); mainWin::menus().dispatch(QStringLiteral("EditPaste")); }},
        {"Cut", [&] { f->selectAll(); mainWin::menus().dispatch(QStringLiteral("EditCut")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a.html"}})}, {0});
        // A step of some earlier command.
        d().winUC.dump(true, QStringLiteral("Move"));
        focusField(row);
        // Arrow keys take no step.
        QTest::keyClick(f, Qt::Key_Left);
        EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Move"));
        c.change();
        EXPECT_NE(d().attributes[0].value(u"HREF"), QStringLiteral("a.html"));
        EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Edit Attribute"));
        d().winUC.undo();
        EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.html"));
    }
}

TEST_F(Fields, TabAndShiftTabStepThroughTheShownFields)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a"}, {"ALT", "b"},
                      {"HIDEFOCUS", "\t"}, {"TITLE", "c"}})},
             {0});
    ASSERT_EQ(rowTags(), names({"HREF", "ALT", "HIDEFOCUS", "TITLE"}));
    focusField(2);
    // Row 3 has no field.
    key(2, Qt::Key_Tab);
    EXPECT_EQ(p->hasTxtFocus, 4);
    EXPECT_EQ(p->txt[4]->selectedText(), QStringLiteral("c"));
    // Past the last field: no field keeps the focus.
    key(4, Qt::Key_Tab);
    EXPECT_EQ(p->hasTxtFocus, -1);
    EXPECT_FALSE(p->txt[4]->hasFocus());
    // The next Tab reaches the document, which brings it back to the first.
    system.fake.mods = {};
    QTest::keyClick(p, Qt::Key_Tab);
    EXPECT_EQ(p->hasTxtFocus, 0);
    EXPECT_TRUE(p->txt[0]->hasFocus());
    // Shift+Tab from the first field leaves them all.
    key(0, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(p->hasTxtFocus, -1);
    // ... and the document's Tab with Shift takes the last.
    system.fake.mods = Qt::ShiftModifier;
    QTest::keyClick(p, Qt::Key_Backtab, Qt::ShiftModifier);
    system.fake.mods = {};
    EXPECT_EQ(p->hasTxtFocus, 4);

    // With several areas selected row 0 takes no part.
    setAreas({record({{"SHAPE", "rect"}, {"HREF", "a"}}), record({{"SHAPE", "rect"}, {"HREF", "a"}})}, {0, 1});
    p->setInfo(true);
    EXPECT_EQ(p->hasTxtFocus, 1);
    key(1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(p->hasTxtFocus, -1);
}

TEST_F(Fields, TabInTheDocumentFillsThePaletteAndFocusesItsFirstField)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a"}})}, {0});
    EXPECT_TRUE(doc->xKeyDown(9, {}));
    EXPECT_EQ(p->hasTxtFocus, 0);
    EXPECT_EQ(p->txt[0]->selectedText(), QStringLiteral("0,0,9,9"));
}

TEST_F(Fields, EnterEndsTheVisit)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"ALT", "x "}})}, {0});
    // Shown as stored, which a visit's end cleans for the eye only.
    const int row = rowOf(QStringLiteral("ALT"));
    focusField(row);
    QTest::keyClick(p->txt[size_t(row)], Qt::Key_Enter);
    EXPECT_EQ(p->hasTxtFocus, -1);
    EXPECT_FALSE(p->txt[size_t(row)]->hasFocus());
}

TEST_F(Fields, WhileAPolygonIsDrawnTheFieldsTakeNoKeys)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"ALT", "ab"}, {"TITLE", "t"}})}, {0});
    const int row = rowOf(QStringLiteral("ALT"));
    d().isMakingPoly = true;
    focusField(row);
    EXPECT_TRUE(p->txt[size_t(row)]->isReadOnly());
    p->txt[size_t(row)]->end(false);
    for (Qt::Key k : {Qt::Key_C, Qt::Key_Backspace, Qt::Key_Tab, Qt::Key_Enter})
        QTest::keyClick(p->txt[size_t(row)], k);
    EXPECT_EQ(p->txt[size_t(row)]->text(), QStringLiteral("ab"));
    EXPECT_EQ(p->hasTxtFocus, row);
    d().isMakingPoly = false;
    p->txt[size_t(row)]->clearFocus();
    EXPECT_FALSE(p->txt[size_t(row)]->isReadOnly());
}

TEST_F(Fields, TheEditMenuServesTheFocusedField)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "page.html"}}),
              record({{"SHAPE", "rect"}, {"COORDS", "20,20,29,29"}})},
             {0});
    const int row = rowOf(QStringLiteral("HREF"));
    attrTxt *f = p->txt[size_t(row)];
    focusField(row);
    MenuModel &bar = mainWin::menus();
    auto item = [&](const char *name) { return bar.item(QString::fromLatin1(name)); };

    // Select All: the field's text; the areas' selection stays.
    f->deselect();
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f->selectedText(), QStringLiteral("page.html"));
    EXPECT_EQ(d().selectedItems, QList<int>({0}));

    // Copy: the field's text, not the areas' code.
    f->setSelection(0, 4);
    bar.enableMenuItems();
    EXPECT_TRUE(item("EditCopy")->enabled());
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.fake.content, QStringLiteral("page"));

    // Paste: plain text goes into the field; area code does not.
    clipboard.fake.content = QStringLiteral("index");
    bar.enableMenuItems();
    EXPECT_TRUE(item("EditPaste")->enabled());
    EXPECT_EQ(item("EditPaste")->text(), QStringLiteral("Paste"));
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QStringLiteral("index.html"));
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("index.html"));
    clipboard.fake.content = QStringLiteral("<AREA SHAPE=\"rect\" COORDS=\"1,1,5,5\">");
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QStringLiteral("index.html"));
    EXPECT_EQ(d().attributes.size(), 2);
    EXPECT_FALSE(item("EditPaste")->enabled());

    // Nothing selected in the field: nothing to copy or cut.
    f->deselect();
    bar.enableMenuItems();
    EXPECT_FALSE(item("EditCopy")->enabled());
    EXPECT_FALSE(item("EditCut")->enabled());
    EXPECT_TRUE(item("EditSelectAll")->enabled());

    // The field leaves: the Edit menu is the canvas's again.
    f->clearFocus();
    bar.enableMenuItems();
    EXPECT_TRUE(item("EditCopy")->enabled());
    EXPECT_TRUE(item("EditPaste")->enabled());
    EXPECT_EQ(item("EditPaste")->text(), QStringLiteral("Paste Area"));
}

// On a page of undeclared charset, where the letters the page's bytes stand
// for show as ISO-8859-1 reads them, a letter of ISO-8859-1 put into a
// field, typed or pasted, shows and goes in as a reference, at once; the
// text around it, the letters beyond ISO-8859-1 and a text copied from the
// map's own fields stay as they are. A page with a charset takes them all
// as they come.
TEST_F(Fields, OnAPageOfUndeclaredCharsetLettersOfIso88591GoInAsReferences)
{
    const QString read = QString::fromLatin1("\xf4\xee\xf2\xee");  // the bytes of "фото"
    // Types text as a keyboard does, letter by letter.
    const auto typeText = [&](int row, const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(p->txt[size_t(row)], &press);
        }
    };
    for (const bool undeclared : {true, false}) {
        SCOPED_TRACE(undeclared ? "undeclared" : "declared");
        d().page.mapEncoding = QStringLiteral("iso-8859-1");
        d().page.charsetUndeclared = undeclared;
        const auto shown = [&](const char *text) {
            return undeclared ? QString::fromUtf8(text) : htmlModule::decodeReferences(QString::fromUtf8(text));
        };
        const int row = fieldFor(QStringLiteral("ALT"), read, int(read.size()));
        attrTxt *f = p->txt[size_t(row)];
        typeText(row, QStringLiteral(" Caf\u00e9"));
        EXPECT_EQ(f->text(), read + shown(" Caf&#233;"));
        typeText(row, QStringLiteral("s \u0444\u043e\u0442\u043e"));
        EXPECT_EQ(f->text(), read + shown(" Caf&#233;s \u0444\u043e\u0442\u043e"));
        // Typed in the middle, the caret stays after the letter.
        f->setCursorPosition(int(read.size()));
        typeText(row, QStringLiteral("\u00bb"));
        EXPECT_EQ(f->cursorPosition(), f->text().indexOf(u' '));
        EXPECT_EQ(stored("ALT"), read + shown("&#187; Caf&#233;s \u0444\u043e\u0442\u043e"));

        // Pasted: text from elsewhere, and the map's own text copied.
        f->selectAll();
        clipboard.fake.content = QStringLiteral("\u00e9");
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(stored("ALT"), shown("&#233;"));
        f->clearFocus();
        ASSERT_EQ(fieldFor(QStringLiteral("ALT"), read, 0), row);
        f->selectAll();
        QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
        f->end(false);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(stored("ALT"), read + read);
        f->clearFocus();
    }
}

// On a page read in the charset detected for it, letters typed or pasted
// into a field show and are held as the letters they are, in the access-key
// row too; Save writes what they put in as references, and what was left
// of the page's text as the page had it.
TEST_F(Fields, OnAPageWhoseCharsetIsDetectedLettersStayLetters)
{
    const QString read = QStringLiteral(u"\u0444\u043e\u0442\u043e");  // "фото" as read
    d().page.mapEncoding = QStringLiteral("windows-1251");
    d().page.charsetDetected = true;
    const int row = fieldFor(QStringLiteral("ALT"), read, int(read.size()));
    d().page.textRead.addRecord(d().attributes[0]);
    attrTxt *f = p->txt[size_t(row)];
    for (const QChar c : QStringLiteral(u" \u041a\u0440")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(f, &press);
    }
    clipboard.fake.content = QStringLiteral(u" Zo\u00e9");
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    const QString typed = read + QStringLiteral(u" \u041a\u0440 Zo\u00e9");
    EXPECT_EQ(f->text(), typed);
    EXPECT_EQ(stored("ALT"), typed);
    EXPECT_EQ(d().page.textRead.valueToWrite(u"ALT", typed), read + QStringLiteral(" &#1050;&#1088; Zo&#233;"));
    f->clearFocus();

    const int key = fieldFor(QStringLiteral("ACCESSKEY"), QStringLiteral("a"), 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral(u"\u0444"));
    QApplication::sendEvent(p->txt[size_t(key)], &press);
    EXPECT_EQ(p->txt[size_t(key)]->text(), QStringLiteral(u"\u0444"));
    EXPECT_EQ(stored("ACCESSKEY"), QStringLiteral(u"\u0444"));
    EXPECT_EQ(d().page.textRead.valueToWrite(u"ACCESSKEY", stored("ACCESSKEY")), QStringLiteral("&#1092;"));
}

// Text copied from the field of another map, here one of a UTF-8 page, is
// text from elsewhere for a map of a page of undeclared charset: its
// letters go in as references, not as the bytes they would be there.
TEST_F(Fields, TextCopiedFromAnotherMapGoesIntoAPageOfUndeclaredCharsetAsReferences)
{
    mainWin *other = openPicture(QStringLiteral("other.png"));
    ASSERT_NE(other, nullptr);
    MapDocument &o = other->doc();
    o.page.mapEncoding = QStringLiteral("utf-8");
    o.attributes = {record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"ALT", "Caf\u00e9"}})};
    o.selectedItems = {0};
    p->bind(other);
    p->setInfo(false);
    const int otherRow = rowOf(QStringLiteral("ALT"));
    focusField(otherRow);
    p->txt[size_t(otherRow)]->selectAll();
    QTest::keyClick(p->txt[size_t(otherRow)], Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(clipboard.fake.content, QString::fromUtf8("Caf\u00e9"));
    p->txt[size_t(otherRow)]->clearFocus();

    p->bind(doc);
    d().page.mapEncoding = QStringLiteral("iso-8859-1");
    d().page.charsetUndeclared = true;
    const QString read = QString::fromLatin1("\xf4\xee\xf2\xee");  // the bytes of "\u0444\u043e\u0442\u043e"
    const int row = fieldFor(QStringLiteral("ALT"), read, int(read.size()));
    QTest::keyClick(p->txt[size_t(row)], Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(stored("ALT"), read + QStringLiteral("Caf&#233;"));
    EXPECT_EQ(o.attributes[0].value(u"ALT"), QString::fromUtf8("Caf\u00e9"));
}

TEST_F(Fields, KeysOutsideTheFieldsAreTheDocumentsKeys)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}}), record({{"SHAPE", "rect"}, {"COORDS", "20,20,29,29"}})},
             {1});
    QApplication::setActiveWindow(p);
    if (QWidget *f = p->focusWidget())
        f->clearFocus();
    QTest::keyClick(p, Qt::Key_Right);
    EXPECT_EQ(d().attributes[1].value(u"COORDS"), QStringLiteral("21,20,30,29"));
    doc->moveTimer_Action();
    QTest::keyClick(p, Qt::Key_Backspace);
    EXPECT_EQ(d().attributes.size(), 1);
    // A key the document has no use for: a beep, not handled.
    const int beeps = system.fake.beeps;
    EXPECT_FALSE(p->Event_KeyDown('x', {}));
    EXPECT_EQ(system.fake.beeps, beeps + 1);
    // A menu shortcut runs the document's command: Copy Code.
    clipboard.fake.content.clear();
    QTest::keyClick(p, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(clipboard.fake.content.contains(QStringLiteral("<MAP")));
}

} // namespace
