// The long-value editor: the key filter of its field per attribute, what
// Close writes (and what it leaves alone), its one undo step, the focus it
// gives back to the row, and what happens when the palette, the row or the
// document goes away while it is open.

#include "menutext.h"
#include "palette_fixture.h"

#include "inspector/editvaluewin.h"
#include "inspector/valuemenu.h"
#include "mapcode/codereader.h"
#include "mapcode/mapsinpage.h"
#include "platform/numbers.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QWindow>

namespace {

class Editor : public PaletteTest {
protected:
    using PaletteTest::type;

    // One area (or, for NAME, the map) whose attribute tag holds text; the
    // row that shows it.
    int rowFor(const QString &tag, const QString &text, const QString &shape = QStringLiteral("rect"))
    {
        if (tag == u"NAME") {
            d().mapName = text;
            setAreas({}, {});
            return 0;
        }
        CaseDict a;
        a.setValue(QStringLiteral("SHAPE"), shape);
        a.setValue(QStringLiteral("COORDS"), tag == u"COORDS" ? text : QStringLiteral("1,1,9,9"));
        if (tag != u"COORDS")
            a.setValue(tag, text);
        setAreas({a}, {0});
        return rowOf(tag);
    }

    // Opens the editor on the row, as the value menu's "Edit…" does.
    QPointer<editValueWin> openEditor(int row)
    {
        flushWindows();
        p->editLongValue(row);
        // The editor comes to the front.
        QApplication::processEvents();
        const QList<editValueWin *> open = doc->findChildren<editValueWin *>();
        for (editValueWin *e : open)
            if (e->isVisible())
                return e;
        return nullptr;
    }

    static void setCaret(editValueWin *e, int position)
    {
        QTextCursor c = e->editFld->textCursor();
        c.setPosition(position);
        e->editFld->setTextCursor(c);
    }

    // Types keys one by one: "\t" Tab, "\r" Return, "\x03" Enter, "\n" a
    // line feed, "\x1b" Escape, "\x01" Home; any other character as itself.
    static void type(QPointer<editValueWin> e, const QString &keys)
    {
        for (QChar k : keys) {
            if (!e)
                return;
            QWidget *f = e->editFld;
            switch (k.unicode()) {
            case '\t': QTest::keyClick(f, Qt::Key_Tab); break;
            case '\r': QTest::keyClick(f, Qt::Key_Return); break;
            case 3: QTest::keyClick(f, Qt::Key_Enter); break;
            case 0x1b: QTest::keyClick(f, Qt::Key_Escape); break;
            case 1: QTest::keyClick(f, Qt::Key_Home); break;
            case '\n': {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\n"));
                QApplication::sendEvent(f, &press);
                break;
            }
            default: QTest::keyClick(f, k.toLatin1()); break;
            }
        }
    }

    static QString text(const editValueWin *e) { return e->editFld->toPlainText(); }
    QString stored(const char *tag) { return d().attributes.value(0).value(QString::fromUtf8(tag)); }

    // The document as saved, with no undo step.
    void clean()
    {
        d().setModified(false);
        d().winUC.dump(false, QString());
    }
};

TEST_F(Editor, EachAttributeTakesTheKeysItsValueAllows)
{
    struct Case {
        const char *tag;
        const char *text;
        int caret;
        const char *keys;
        const char *expected;
        bool closes = false;
        const char *shape = "rect";
    };
    const Case cases[] = {
        // Coordinates: commas up to the shape's count; ".", blank and Tab
        // stand for a comma.
        {"COORDS", "10,20,5", 7, ",", "10,20,5", false, "circle"},
        {"COORDS", "10,20", 5, ",", "10,20,", false, "circle"},
        {"COORDS", "1,2,3,4", 7, ",", "1,2,3,4"},
        {"COORDS", "1,2,3,4,5,6", 11, ",", "1,2,3,4,5,6,", false, "poly"},
        {"COORDS", "1020", 2, ".", "10,20"},
        {"COORDS", "1020", 2, " ", "10,20"},
        {"COORDS", "1020", 2, "\t", "10,20"},
        {"COORDS", "1,2,3,4", 7, "\t", "1,2,3,4"},
        // ... "%" only at the end of a number.
        {"COORDS", "25", 2, "%", "25%"},
        {"COORDS", "05", 2, "%", "05"},
        {"COORDS", "25%", 3, "1", "25%"},
        {"COORDS", "25%", 3, "%", "25%"},
        {"COORDS", "25", 2, "a", "25"},
        {"COORDS", "25", 2, "7", "257"},
        // Target: the reserved names key by key, then nothing more; a frame
        // name as long as cleaning keeps it; never a blank.
        {"TARGET", "", 0, "_blank", "_blank"},
        {"TARGET", "_blank", 6, "_", "_blank"},
        {"TARGET", "_blank", 6, " ", "_blank"},
        {"TARGET", "", 0, "main", "main"},
        {"TARGET", "main", 4, " ", "main"},
        {"TARGET", "main", 4, "\t", "main"},
        // Access key: the last key typed is the whole value; Tab is a blank.
        {"ACCESSKEY", "", 0, "ab", "b"},
        {"ACCESSKEY", "x", 1, "\t", " "},
        // Name tokens take no blank.
        {"NAME", "map", 3, " ", "map"},
        {"ID", "a", 1, " ", "a"},
        {"ID", "a", 1, "\t", "a"},
        // Other values: one blank at a time, at an end as well; Tab puts a blank.
        {"ALT", "a", 1, " ", "a "},
        {"ALT", "a ", 2, " ", "a "},
        {"ALT", "a", 1, "\t", "a "},
        {"TITLE", "a", 1, "\tb", "a b"},
        {"TABINDEX", "1", 1, "a2", "12"},
        {"onClick", "go(", 3, ")", "go()"},
        // Escape and the navigation keys close nothing.
        {"HREF", "x", 1, "\x1b", "x"},
        {"COORDS", "25", 2, "\x01", "25"},
        // Enter, Return and line feed close the editor, also in the access
        // key's row; a line break never gets into a value.
        {"ALT", "a", 1, "\r", "a", true},
        {"ALT", "a", 1, "\x03", "a", true},
        {"ALT", "a", 1, "\n", "a", true},
        {"ACCESSKEY", "x", 1, "\r", "x", true},
        {"NAME", "map", 3, "\n", "map", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " \"" + c.text + "\" + \"" + QString::fromUtf8(c.keys).toHtmlEscaped().toStdString()
                     + "\" (" + c.shape + ")");
        const int row = rowFor(QString::fromUtf8(c.tag), QString::fromUtf8(c.text), QString::fromUtf8(c.shape));
        ASSERT_GE(row, 0);
        QPointer<editValueWin> e = openEditor(row);
        ASSERT_TRUE(e);
        setCaret(e, c.caret);
        type(e, QString::fromUtf8(c.keys));
        if (c.closes) {
            flushWindows();
            EXPECT_FALSE(e);
            EXPECT_EQ(p->txt[size_t(row)]->text(), QString::fromUtf8(c.expected));
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(text(e), QString::fromUtf8(c.expected));
        // Nothing reaches the row or the records while the editor is open.
        EXPECT_EQ(p->txt[size_t(row)]->text(), QString::fromUtf8(c.text));
        delete e.data();
    }
}

TEST_F(Editor, TheAccessKeyIsSelectedAfterEachKey)
{
    QPointer<editValueWin> e = openEditor(rowFor(QStringLiteral("ACCESSKEY"), QStringLiteral("q")));
    ASSERT_TRUE(e);
    type(e, QStringLiteral("a"));
    type(e, QStringLiteral("b"));
    EXPECT_EQ(text(e), QStringLiteral("b"));
    EXPECT_EQ(e->editFld->textCursor().selectedText(), QStringLiteral("b"));
    delete e.data();
}

TEST_F(Editor, OpensOnTheRowsTextWithTheCaretAtItsEnd)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "1,2,30,40"}, {"HREF", "index.html"}, {"TITLE", "Home"}})}, {0});
    struct Case {
        const char *tag;
        const char *title;
        const char *text;
    };
    for (const Case &c : {Case{"COORDS", "Coordinates", "1,2,30,40"}, Case{"HREF", "Link", "index.html"},
                          Case{"TITLE", "Title (Tooltip)", "Home"}}) {
        SCOPED_TRACE(c.tag);
        QPointer<editValueWin> e = openEditor(rowOf(QString::fromUtf8(c.tag)));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(text(e), QString::fromUtf8(c.text));
        EXPECT_EQ(e->editFld->tag, QString::fromUtf8(c.tag));
        EXPECT_EQ(e->editFld->textCursor().position(), int(qstrlen(c.text)));
        EXPECT_FALSE(e->editFld->textCursor().hasSelection());
        // Window-modal to its document, and a child of it.
        EXPECT_EQ(e->windowModality(), Qt::WindowModal);
        EXPECT_EQ(e->parentWidget(), doc);
        delete e.data();
    }
}

TEST_F(Editor, ChosenFromTheValueMenuItTakesTheKeysAtOnce)
{
    const QString title = QStringLiteral("A title far too long for the palette's field, so the value menu offers Edit");
    const int row = rowFor(QStringLiteral("TITLE"), title);
    clean();
    // The user clicks the row's arrow in the palette and chooses "Edit…".
    focusField(row);
    ASSERT_FALSE(p->invokePop[size_t(row)]->isHidden());
    MenuItem::setPopUpHook([](MenuItem &menu, const QPoint &) { return menutext::findTag(menu, valuemenu::kEdit); });
    QTest::mouseClick(p->invokePop[size_t(row)], Qt::LeftButton, {}, QPoint(4, 4));
    MenuItem::setPopUpHook(nullptr);
    QApplication::processEvents();
    QPointer<editValueWin> e;
    for (editValueWin *open : doc->findChildren<editValueWin *>())
        if (open->isVisible())
            e = open;
    ASSERT_TRUE(e);
    EXPECT_EQ(QApplication::activeWindow(), e.data());
    EXPECT_EQ(QApplication::focusWidget(), e->editFld);
    // A window manager may still hand the activation to the document, which
    // takes no keys while the editor is open: the editor takes it back.
    doc->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), e.data());
    EXPECT_EQ(QApplication::focusWidget(), e->editFld);

    // Keys as the keyboard sends them, to whichever window has the focus:
    // typing, Tab (a blank here) and Escape (which leaves it open) work in
    // the editor without a click first; Return closes it with the value.
    const auto typed = [](auto key) {
        QWindow *to = QGuiApplication::focusWindow();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, key);
    };
    typed('x');
    typed(Qt::Key_Tab);
    typed('y');
    typed(Qt::Key_Escape);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(text(e), title + QStringLiteral("x y"));
    EXPECT_EQ(p->txt[size_t(row)]->text(), title);
    typed(Qt::Key_Return);
    flushWindows();
    EXPECT_FALSE(e);
    EXPECT_EQ(stored("TITLE"), title + QStringLiteral("x y"));
    EXPECT_TRUE(p->txt[size_t(row)]->hasFocus());
}

TEST_F(Editor, ClosingUnchangedWritesNothingAndFocusesTheRow)
{
    const int row = rowFor(QStringLiteral("HREF"), QStringLiteral("Index.html"));
    clean();
    QPointer<editValueWin> e = openEditor(row);
    ASSERT_TRUE(e);
    // Escape does not close it.
    type(e, QStringLiteral("\x1b"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isVisible());
    e->closeBtn->click();
    flushWindows();
    EXPECT_FALSE(e);
    EXPECT_FALSE(d().winModified);
    EXPECT_FALSE(d().winUC.enabled);
    EXPECT_EQ(stored("HREF"), QStringLiteral("Index.html"));
    attrTxt *f = p->txt[size_t(row)];
    EXPECT_EQ(f->selectedText(), QStringLiteral("Index.html"));
    EXPECT_EQ(f->selectionStart(), 0);
    EXPECT_TRUE(f->hasFocus());
    EXPECT_EQ(p->hasTxtFocus, row);
}

TEST_F(Editor, ClosingChangedIsOneUndoStep)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "a.html"}, {"ALT", "x"}}),
              record({{"SHAPE", "rect"}, {"COORDS", "2,2,8,8"}, {"HREF", "a.html"}, {"ALT", "y"}})},
             {0, 1});
    const int row = rowOf(QStringLiteral("HREF"));
    ASSERT_GE(row, 0);
    clean();
    QPointer<editValueWin> e = openEditor(row);
    ASSERT_TRUE(e);
    type(e, QStringLiteral("l\r"));
    flushWindows();
    EXPECT_FALSE(e);
    // Written into every shown area, through the row.
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.htmll"));
    EXPECT_EQ(d().attributes[1].value(u"HREF"), QStringLiteral("a.htmll"));
    EXPECT_EQ(p->txt[size_t(row)]->text(), QStringLiteral("a.htmll"));
    EXPECT_EQ(p->txt[size_t(row)]->selectedText(), QStringLiteral("a.htmll"));
    EXPECT_TRUE(p->txt[size_t(row)]->hasFocus());
    EXPECT_TRUE(d().winModified);
    EXPECT_TRUE(d().winUC.enabled);
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Edit Attribute"));

    // A key typed in the row afterwards is a step of its own: undo takes
    // back only that key.
    key(row, Qt::Key_End);
    type(row, QStringLiteral("x"));
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.htmllx"));
    d().winUC.undo();
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.htmll"));

    // The editor's own step takes back everything it wrote.
    e = openEditor(rowOf(QStringLiteral("HREF")));
    ASSERT_TRUE(e);
    e->editFld->setPlainText(QStringLiteral("b.html"));
    e->closeBtn->click();
    EXPECT_EQ(d().attributes[1].value(u"HREF"), QStringLiteral("b.html"));
    d().winUC.undo();
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.htmll"));
    EXPECT_EQ(d().attributes[1].value(u"HREF"), QStringLiteral("a.htmll"));
    EXPECT_EQ(d().attributes[1].value(u"ALT"), QStringLiteral("y"));

    // The window system's close is a way out like any other: it applies.
    e = openEditor(rowOf(QStringLiteral("HREF")));
    ASSERT_TRUE(e);
    e->editFld->setPlainText(QStringLiteral("c.html"));
    e->close();
    flushWindows();
    EXPECT_FALSE(e);
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("c.html"));
}

TEST_F(Editor, CloseCleansTheValueAndComparesItExactly)
{
    struct Case {
        const char *tag;
        const char *before;
        const char *edited;      // put into the field as a paste would
        const char *written;     // the row's text and the stored value afterwards
        bool changed;
        const char *shape = "rect";
    };
    const Case cases[] = {
        // A change of letter case alone is a change.
        {"HREF", "index.html", "Index.html", "Index.html", true},
        {"NAME", "nav", "Nav", "Nav", true},
        // Blanks at the ends, runs of blanks and line breaks are cleaned.
        {"ALT", "start", "  back\nto   start ", "back to start", true},
        {"TITLE", "a b", " a b ", "a b", false},
        {"ID", "x", "1 first-id", "first-id", true},
        // A name read from a page and left as it was stays as written.
        {"NAME", "2nd map", "2nd map", "2nd map", false},
        {"ID", "a  b", "a  b", "a  b", false},
        {"TARGET", "_nav", "_nav x", "navx", true},
        // Coordinates are normalized for the area's shape.
        {"COORDS", "1,2,3,4", "10 20 30 40", "10,20,30,40", true},
        {"COORDS", "5,5,2", "5,5,2", "5,5,2", false, "circle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " \"" + c.edited + "\"");
        const int row = rowFor(QString::fromUtf8(c.tag), QString::fromUtf8(c.before), QString::fromUtf8(c.shape));
        ASSERT_GE(row, 0);
        clean();
        QPointer<editValueWin> e = openEditor(row);
        ASSERT_TRUE(e);
        e->editFld->setPlainText(QString::fromUtf8(c.edited));
        e->closeBtn->click();
        flushWindows();
        EXPECT_FALSE(e);
        EXPECT_EQ(p->txt[size_t(row)]->text(), QString::fromUtf8(c.written));
        const QString value = c.tag == std::string("NAME") ? d().mapName : stored(c.tag);
        EXPECT_EQ(value, QString::fromUtf8(c.written));
        EXPECT_EQ(d().winModified, c.changed);
        EXPECT_EQ(d().winUC.enabled, c.changed);
    }
}

TEST_F(Editor, PastedTextIsTakenAsItIsUntilClose)
{
    const int row = rowFor(QStringLiteral("TABINDEX"), QStringLiteral("1"));
    QPointer<editValueWin> e = openEditor(row);
    ASSERT_TRUE(e);
    clipboard.fake.setText(QStringLiteral("2 x\n3"));
    QTest::keyClick(e->editFld, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(e), QStringLiteral("12 x\n3"));
    // Copying goes to the clipboard; other Ctrl keys (the field's own undo
    // among them) change nothing.
    QTest::keyClick(e->editFld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e->editFld, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.fake.text(), QStringLiteral("12 x\n3"));
    QTest::keyClick(e->editFld, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(e), QStringLiteral("12 x\n3"));
    e->closeBtn->click();
    EXPECT_EQ(stored("TABINDEX"), QStringLiteral("123"));
}

TEST_F(Editor, WritesNothingWhenWhatItEditsHasGone)
{
    auto setUpHref = [this] {
        setAreas({record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "a.html"}, {"ALT", "x"}})}, {0});
        clean();
    };
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
        std::function<void()> afterwards;   // what must still hold
    };
    mainWin *other = nullptr;
    const Case cases[] = {
        {"the palette refilled: the row shows another attribute",
         [this] {
             setAreas({record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"ALT", "x"}, {"HREF", "a.html"}})}, {0});
             clean();
         },
         [this] {
             EXPECT_EQ(stored("ALT"), QStringLiteral("x"));
             EXPECT_EQ(stored("HREF"), QStringLiteral("a.html"));
         }},
        {"the row removed",
         [this] {
             QTest::mouseClick(p->remove[1], Qt::LeftButton, {}, QPoint(7, 7));
             clean();
         },
         [this] { EXPECT_EQ(stored("ALT"), QStringLiteral("x")); }},
        {"the palette closed",
         [this] {
             delete p;
             p = nullptr;
         },
         [this] { EXPECT_EQ(stored("HREF"), QStringLiteral("a.html")); }},
        {"the palette showing another document with the same row",
         [this, &other] {
             other = openPicture(QStringLiteral("other.png"));
             ASSERT_NE(other, nullptr);
             MapDocument &o = other->doc();
             o.attributes = {record({{"SHAPE", "rect"}, {"COORDS", "1,1,9,9"}, {"HREF", "o.html"}})};
             o.selectedItems = {0};
             p->bind(other);
             p->setInfo(false);
             ASSERT_EQ(p->txt[1]->tag, QStringLiteral("HREF"));
             o.setModified(false);
         },
         [this, &other] {
             EXPECT_EQ(other->doc().attributes[0].value(u"HREF"), QStringLiteral("o.html"));
             EXPECT_FALSE(other->doc().winModified);
             EXPECT_EQ(stored("HREF"), QStringLiteral("a.html"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!p) {
            doc->showAttributes();
            p = application->attributes;
        }
        p->bind(doc);
        setUpHref();
        QPointer<editValueWin> e = openEditor(1);
        ASSERT_TRUE(e);
        type(e, QStringLiteral("l"));
        c.meanwhile();
        ASSERT_TRUE(e);
        e->closeBtn->click();
        flushWindows();
        EXPECT_FALSE(e);
        EXPECT_FALSE(d().winModified);
        EXPECT_FALSE(d().winUC.enabled);
        c.afterwards();
    }
}

TEST_F(Editor, ClosesWithItsDocumentWritingNothing)
{
    const int row = rowFor(QStringLiteral("HREF"), QStringLiteral("a.html"));
    QPointer<editValueWin> e = openEditor(row);
    ASSERT_TRUE(e);
    type(e, QStringLiteral("l"));
    QPointer<mainWin> w = doc;
    closeDocuments(*application);
    EXPECT_FALSE(w);
    EXPECT_FALSE(e);
    doc = nullptr;
}

TEST_F(Editor, TheFieldFollowsTheWindowAndCloseStaysCentred)
{
    QPointer<editValueWin> e = openEditor(rowFor(QStringLiteral("HREF"), QStringLiteral("a.html")));
    ASSERT_TRUE(e);
    const int bw = e->closeBtn->width();
    for (int width : {368, 369, 500, 501, 64}) {
        SCOPED_TRACE(width);
        e->resize(width, 300);
        QApplication::processEvents();
        const int w = e->width();
        EXPECT_EQ(e->closeBtn->x(), int(num::roundHalfAway(w / 2.0 - bw / 2.0)));
        EXPECT_EQ(e->closeBtn->geometry().bottom(), e->height() - 20 - 1);
        EXPECT_EQ(e->editFld->geometry(), QRect(10, 10, w - 20, e->closeBtn->y() - 20 - 10));
    }
    // At the narrowest the button overhangs both edges, still centred.
    e->resize(64, 300);
    QApplication::processEvents();
    EXPECT_EQ(e->width(), 64);
    EXPECT_LT(e->closeBtn->x(), 0);
    EXPECT_GT(e->closeBtn->geometry().right(), 63);
    delete e.data();
}

// Values far longer than a line edit holds by default (32,767 characters)
// go whole through everything: a page's link of 100,000 characters shown in
// its row, edited there and in the editor, a pasted text of as many
// characters, and both saved into the page and read back.
TEST_F(Editor, LongValuesGoWholeFromThePageThroughThePaletteAndBack)
{
    const QString link = QStringLiteral("https://example.org/") + QString(100000 - 20, u'l');
    const QString pasted = QString(100000, u'p');
    const QString page = dir.filePath(QStringLiteral("long.html"));
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>\n<img src=\"pic.png\" width=\"200\" height=\"100\" usemap=\"#m\">\n"
                "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,30,40\" href=\"" + link.toUtf8()
                + "\" alt=\"short\"></map>\n</body></html>\n");
    }
    application->settings->compareCode = false;
    doc = openDocument(*application, page);
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    d().selectedItems = {0};
    d().announce(C::Selection);

    const int linkRow = rowOf(QStringLiteral("HREF"));
    ASSERT_GE(linkRow, 0);
    EXPECT_EQ(p->txt[size_t(linkRow)]->text(), link);
    focusField(linkRow);
    key(linkRow, Qt::Key_End);
    type(linkRow, QStringLiteral("x"));
    EXPECT_EQ(stored("HREF"), link + u'x');

    QPointer<editValueWin> e = openEditor(linkRow);
    ASSERT_TRUE(e);
    EXPECT_EQ(text(e), link + u'x');
    type(e, QStringLiteral("y"));
    e->closeBtn->click();
    EXPECT_EQ(stored("HREF"), link + QStringLiteral("xy"));

    const int altRow = rowOf(QStringLiteral("ALT"));
    ASSERT_GE(altRow, 0);
    focusField(altRow);
    p->txt[size_t(altRow)]->selectAll();
    clipboard.fake.content = pasted;
    ASSERT_TRUE(mainWin::menus().dispatch(QStringLiteral("EditPaste")));
    EXPECT_EQ(stored("ALT"), pasted);

    ASSERT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileSave")));
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    const htmlModule::MapsResult found = htmlModule::getMapsFromFile(page);
    ASSERT_TRUE(found.status.ok());
    ASSERT_EQ(found.maps.size(), 1);
    const QList<CaseDict> areas = htmlModule::getAreasFromText(found.maps.at(0).value(QStringLiteral("code")));
    // The area, then the map's default area that the code adds.
    ASSERT_FALSE(areas.isEmpty());
    EXPECT_EQ(areas[0].value(u"HREF"), link + QStringLiteral("xy"));
    EXPECT_EQ(areas[0].value(u"ALT"), pasted);
}

} // namespace
