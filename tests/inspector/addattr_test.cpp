// The add-attribute dialog, opened by "Other…" of a row's add menu: the
// check of the name at every change of the field, Add with and without a
// value, and Cancel.

#include "menutext.h"
#include "palette_fixture.h"

#include "dialog_runner.h"

#include "app/controls.h"
#include "inspector/addattrwin.h"

#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>

namespace {

class AddDialog : public PaletteTest {
protected:

    // Presses row's add button, chooses "Other…" and hands the dialog to
    // drive; answers how many dialogs ran.
    int other(int row, const std::function<void(addAttrWin &)> &drive)
    {
        MenuItem::setPopUpHook([](MenuItem &menu, const QPoint &) { return menutext::findTag(menu, QStringLiteral("other")); });
        ScopedDialogAnswer answer([&](QDialog &d) {
            auto *dialog = qobject_cast<addAttrWin *>(&d);
            ASSERT_NE(dialog, nullptr);
            // Bound to the palette and the row before the user does anything.
            EXPECT_EQ(dialog->wRef.data(), p);
            EXPECT_EQ(dialog->where, row);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New Attribute"));
            drive(*dialog);
        });
        QTest::mouseClick(p->add[size_t(row)], Qt::LeftButton, {}, QPoint(7, 7));
        MenuItem::setPopUpHook(nullptr);
        flushWindows();
        return answer.shown;
    }

    // The dialog on the palette as it stands, outside any menu.
    addAttrWin *dialog()
    {
        addAttrWin *a = addAttrWinInstance();
        a->wRef = p;
        a->where = 0;
        a->show();
        return a;
    }
    static void retype(addAttrWin *a, const QString &name)
    {
        a->attrTxt->clear();
        for (QChar c : name) {
            if (c.unicode() < 128) {
                QTest::keyClick(a->attrTxt, c.toLatin1());
                continue;
            }
            // A letter from a keyboard of another language.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(a->attrTxt, &press);
        }
    }

    void clean()
    {
        d().setModified(false);
        d().winUC.dump(false, QString());
    }
};

TEST_F(AddDialog, AddIsEnabledForAcceptableNamesOnly)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a.html"}, {"data-x", "1"},
                      {"data-\u212A", "2"}})},
             {0});
    struct Case {
        const char *name;
        bool accepted;
    };
    const Case cases[] = {
        {"", false},
        // Reserved for the map code, in any letter case; a name that only
        // contains one is a name of its own.
        {"shape", false}, {"Coords", false}, {"nohref", false}, {"Map", false}, {"AREA", false},
        {"usemap", false}, {"IsMap", false},
        {"SHAPES", true}, {"AREA1", true}, {"my-map", true},
        // Names a row shows, in any letter case; row 0 (the coordinates) is no row of an attribute.
        {"href", false}, {"HREF", false}, {"DATA-X", false}, {"COORDS", false}, {"title", true},
        // A row's name with a Kelvin sign is another name.
        {"data-k", true},
        // ASCII letters, digits, "-" and "_", in any place.
        {"data-id", true}, {"x_1", true}, {"3d", true}, {"-", true}, {"_", true},
        {"my attr", false}, {"a:b", false}, {"a=b", false}, {"caf\u00e9", false}, {"\u00e9t\u00e9", false},
        {"a.b", false}, {" a", false}, {"a\"", false},
        // At most 20 characters.
        {"abcdefghijklmnopqrst", true},
    };
    addAttrWin *a = dialog();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        retype(a, QString::fromUtf8(c.name));
        EXPECT_EQ(a->attrTxt->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(a->okBtn->isEnabled(), c.accepted);
    }

    // Add follows each change of the text: MA is a name, MAP is reserved,
    // MAPS a name again; deleting back to nothing disables it.
    retype(a, QString());
    QStringList states;
    for (const char *typed : {"M", "MA", "MAP", "MAPS"}) {
        QTest::keyClick(a->attrTxt, typed[qstrlen(typed) - 1]);
        states << a->attrTxt->text() + (a->okBtn->isEnabled() ? u'+' : u'-');
    }
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(a->attrTxt, Qt::Key_Backspace);
        states << a->attrTxt->text() + (a->okBtn->isEnabled() ? u'+' : u'-');
    }
    EXPECT_EQ(states, QStringList({"M+", "MA+", "MAP-", "MAPS+", "MAP-", "MA+", "M+", "-"}));

    // A 21st character is not taken; pasted text is checked as well.
    retype(a, QStringLiteral("abcdefghijklmnopqrstu"));
    EXPECT_EQ(a->attrTxt->text(), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_TRUE(a->okBtn->isEnabled());
    for (const Case &c : {Case{"my attr", false}, Case{"data-pasted", true}, Case{"nohref", false},
                          Case{"a-name-much-longer-than-twenty", true}}) {
        SCOPED_TRACE(std::string("pasted ") + c.name);
        a->attrTxt->clear();
        QApplication::clipboard()->setText(QString::fromUtf8(c.name));
        QTest::keyClick(a->attrTxt, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(a->attrTxt->text(), QString::fromUtf8(c.name).left(20));
        EXPECT_EQ(a->okBtn->isEnabled(), c.accepted);
    }
    a->PushButton2->click();
}

TEST_F(AddDialog, NameIsAcceptedForTheDefaultAttributes)
{
    // Row 0 shows the map name; NAME is no attribute of the default record.
    setDefaults(record({{"HREF", "index.html"}}));
    ASSERT_EQ(p->txt[0]->tag, QStringLiteral("NAME"));
    addAttrWin *a = dialog();
    retype(a, QStringLiteral("NAME"));
    EXPECT_TRUE(a->okBtn->isEnabled());
    retype(a, QStringLiteral("Href"));
    EXPECT_FALSE(a->okBtn->isEnabled());
    a->PushButton2->click();
}

TEST_F(AddDialog, AddGivesEveryShownRecordTheAttributeInANewRow)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a.html"}, {"ALT", "x"}}),
              record({{"SHAPE", "rect"}, {"COORDS", "2,2,8,8"}, {"HREF", "a.html"}, {"ALT", "x"}, {"data-id", "7"}})},
             {0, 1});
    ASSERT_EQ(rowTags(), names({"HREF", "ALT"}));
    clean();
    EXPECT_EQ(other(1, [](addAttrWin &a) {
                  // Opened in its initial state.
                  EXPECT_TRUE(a.attrTxt->text().isEmpty());
                  EXPECT_FALSE(a.emptyValue->isChecked());
                  EXPECT_FALSE(a.okBtn->isEnabled());
                  QTest::keyClicks(a.attrTxt, QStringLiteral("data-id"));
                  a.okBtn->click();
              }),
              1);
    EXPECT_EQ(rowTags(), names({"HREF", "data-id", "ALT"}));
    EXPECT_EQ(rowLabels(), names({"Link:", "data-id:", "Alternate Text:"}));
    EXPECT_FALSE(p->txt[2]->isHidden());
    EXPECT_TRUE(p->txt[2]->hasFocus());
    EXPECT_EQ(p->hasTxtFocus, 2);
    // A record that had it keeps its value; the other gets an empty one,
    // in the rows' place.
    EXPECT_EQ(d().attributes[0].keys(), names({"SHAPE", "COORDS", "HREF", "data-id", "ALT"}));
    EXPECT_EQ(d().attributes[0].value(u"data-id"), QString());
    EXPECT_EQ(d().attributes[1].value(u"data-id"), QStringLiteral("7"));
    EXPECT_TRUE(d().winModified);
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Add Attribute"));
    d().winUC.undo();
    EXPECT_FALSE(d().attributes[0].hasKey(QStringLiteral("data-id")));

    // With the box on: a value-less attribute, TAB everywhere, no field;
    // Return presses Add.
    clean();
    other(0, [](addAttrWin &a) {
        QTest::keyClicks(a.attrTxt, QStringLiteral("nowrap"));
        a.emptyValue->setChecked(true);
        QTest::keyClick(a.attrTxt, Qt::Key_Return);
    });
    EXPECT_EQ(rowLabels(), names({"nowrap", "Link:", "Alternate Text:"}));
    EXPECT_TRUE(p->txt[1]->isHidden());
    EXPECT_EQ(d().attributes[0].value(u"nowrap"), QStringLiteral("\t"));
    EXPECT_EQ(d().attributes[1].value(u"nowrap"), QStringLiteral("\t"));
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Add Attribute"));
}

TEST_F(AddDialog, TheNameIsHandedOverAsTyped)
{
    setDefaults(record({{"TITLE", "t"}}));
    other(1, [](addAttrWin &a) {
        QTest::keyClicks(a.attrTxt, QStringLiteral("href"));
        a.okBtn->click();
    });
    EXPECT_EQ(rowTags(), names({"TITLE", "href"}));
    EXPECT_EQ(d().defaultAttributes.keys(), names({"TITLE", "href"}));
}

TEST_F(AddDialog, CancelAndEscapeChangeNothing)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a.html"}})}, {0});
    const QList<CaseDict> before = d().attributes;
    clean();
    const std::function<void(addAttrWin &)> ways[] = {
        [](addAttrWin &a) {
            QTest::keyClicks(a.attrTxt, QStringLiteral("data-x"));
            a.emptyValue->setChecked(true);
            a.PushButton2->click();
        },
        [](addAttrWin &a) {
            QTest::keyClicks(a.attrTxt, QStringLiteral("data-x"));
            QTest::keyClick(a.attrTxt, Qt::Key_Escape);
        },
        // Return with Add disabled does nothing; the close box cancels.
        [](addAttrWin &a) {
            QTest::keyClicks(a.attrTxt, QStringLiteral("map"));
            QTest::keyClick(a.attrTxt, Qt::Key_Return);
            EXPECT_TRUE(a.isVisible());
        },
    };
    for (const auto &way : ways) {
        EXPECT_EQ(other(1, way), 1);
        EXPECT_EQ(d().attributes, before);
        EXPECT_EQ(rowTags(), names({"HREF"}));
        EXPECT_FALSE(d().winModified);
        EXPECT_FALSE(d().winUC.enabled);
    }
    // Each "Other…" opens a dialog of its own, in its initial state.
    other(1, [](addAttrWin &a) {
        EXPECT_TRUE(a.attrTxt->text().isEmpty());
        EXPECT_FALSE(a.emptyValue->isChecked());
        EXPECT_FALSE(a.okBtn->isEnabled());
    });
}

} // namespace
