// The preferences window: every control shows its setting when the window
// opens and Save stores it back; Cancel stores nothing and Restore changes
// only the controls; the swatch and the code sample follow the controls;
// Save repaints the open maps only when the area colour or opacity changed;
// every encoding preset has a converter and is written under a label
// browsers read, and Save refuses a name without a converter.

#include "app/app.h"
#include "app/controls.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/saveaspage.h"
#include "model/mapdocument.h"
#include "platform/charset.h"
#include "platform/stringstable.h"
#include "platform/windowregister.h"
#include "preferences/settingswin.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Words instead of a bool let a row about a button be compared as a QString, the same way as a row
// about a menu's text or a slider's number.
QString onOff(const QAbstractButton *b)
{
    return b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
}

// The Encoding page in words: the radio button on, the name, and whether
// the field and the preset menu are enabled.
QString encodingState(const settingsWin &w)
{
    // With the radio button on and utf-8 in the field this gives: encoding "utf-8" field on menu
    // on. The four values go in through one arg() call, which fills the places in a single pass,
    // so a percent sign typed into the name could not be taken for a place.
    return QStringLiteral("%1 \"%2\" field %3 menu %4")
        .arg(w.useEncRadio->isChecked() ? "encoding" : "entities", w.defEncTxt->text(),
             w.defEncTxt->isEnabled() ? "on" : "off", w.defEncPop->isEnabled() ? "on" : "off");
}

// Every setting the window edits turned away from its default.
void unusual(settingsClass &s)
{
    // The values must come through the window unchanged, because tests compare the whole settings
    // text after a Save. That rules out values a control would pull into its range: a transparency
    // of 120 shows as opacity 135 and is stored as 120 again, while 230 would come back as 205.
    // The snap is written in small letters for the same reason, as Save writes it.
    s.compareCode = false;
    s.snap = QStringLiteral("bottom");
    s.dimObjectsVal = 120;
    s.dimObjectsColor = QColor(0x33, 0x66, 0x99);
    s.checkForUpdatesAtStartup = false;
    s.safariSavvy = false;
    s.alwaysCreateDefault = false;
    s.defaultEncoding = QString();
    s.alwaysConvertEntities = true;
    s.autoAddLink = false;
    s.trimCode = 2;
    s.newXhtml = true;
    s.imgSizeWarning = false;
    s.nameChangedWarning = false;
    s.trimIndent = 5;
    s.caseTagsUppercase = false;
    s.caseAttrsUppercase = false;
    s.caseScriptKeep = false;
}

// Gives a test an application of its own on fake seams, so that alerts, colour choices and system
// facts come from the test. Tests keep a preferences window in a QPointer, since the window is
// deleted after it closes; those still open at the end are left to TearDown.
class Preferences : public ::testing::Test {
protected:
    // The order matters: a preferences window was built on the settings the application holds, so
    // the windows go first, then the documents, and the application last.
    void TearDown() override
    {
        // A window's pop-up lists are top-level windows too, and go with it.
        QList<QPointer<settingsWin>> left;
        // The windows are collected before any is deleted, because a deletion changes the set of
        // top-level widgets. Deleting through a QPointer also does no harm if a window has gone by
        // the time its turn comes, as it then yields null.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<settingsWin *>(w))
                left << s;
        for (const QPointer<settingsWin> &w : left)
            delete w.data();
        closeDocuments(*application);
        application.reset();
        // An empty table takes away the translations a test installed; the next test would
        // otherwise find German captions where it expects English ones.
        stringstable::install({});
    }

    // Valid until TearDown resets the application. The reference is to the live settings, so what
    // Save stores can be read here at once.
    settingsClass &settings() { return *application->settings; }
    // The window comes back without being shown. Buttons and menus work on it all the same, so
    // tests call show() just where visibility, focus or painting counts.
    settingsWin *open() { return new settingsWin(settings()); }

    // Saves through the button and lets the closed window go.
    static void save(QPointer<settingsWin> &w)
    {
        // The pointer is taken by reference so that the check below sees the caller's QPointer
        // turn null once the window is deleted. Use this only where Save is expected to succeed: a
        // refused Save leaves the window open and fails the check.
        w->okBtn->click();
        flushWindows();
        EXPECT_FALSE(w) << "Save leaves the window open";
    }

    // A shown document of a picture of its own.
    mainWin *openDocument(const QString &name)
    {
        // The picture gets a file named after the document, so two documents opened in one test do
        // not share a picture.
        QImage img(60, 40, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(img.save(path, "PNG"));
        // The leading colons pick the free function; without them the name would find this method,
        // which takes other arguments.
        mainWin *w = ::openDocument(*application, path);
        if (!w)
            ADD_FAILURE() << "no document opened";
        // May be null. A fatal assertion cannot be used in a function that returns a value, so the
        // failure is recorded here and the callers assert on the result themselves.
        return w;
    }

    // Presses the swatch and lets go at a point, in the swatch or not.
    static void clickSwatch(settingsWin &w, QPoint releaseAt = QPoint(7, 7))
    {
        // The point (7, 7) is the middle of the swatch, which is 14 pixels wide and high. The
        // release brings up the picker, so an answer has to be queued before this is called; with
        // none queued the fake acts as a cancelled picker.
        QTest::mousePress(w.preview, Qt::LeftButton, {}, QPoint(7, 7));
        QTest::mouseRelease(w.preview, Qt::LeftButton, {}, releaseAt);
    }

    // Members are built in the order they stand in, so the fakes are in place before makeTestApp()
    // runs, and they outlast the application. Keep the application last.
    ScopedSystem system;
    ScopedAlerts alerts;
    ScopedColorPicker picker;
    QTemporaryDir dir;
    std::unique_ptr<App> application = makeTestApp();
};

// A row starts from the defaults, puts in its own setting, opens the window, compares what the
// control shows, makes its edit and saves. The row's last function then describes the outcome on a
// copy of the settings, and the two are compared as whole texts.
TEST_F(Preferences, EveryControlShowsItsSettingAndSaveStoresItBack)
{
    // Functions instead of values, because the controls are of different classes and a change may
    // take several steps, such as turning on a radio button before typing.
    struct Row {
        const char *name;
        std::function<void(settingsClass &)> stored;   // the setting before the window opens
        std::function<QString(settingsWin &)> shows;   // what its control shows then
        QString shown;
        std::function<void(settingsWin &)> edit;       // the user's change, if any
        std::function<void(settingsClass &)> saved;    // what Save then stores
    };
    // A check box and its Boolean setting, turned from one state to the other.
    auto box = [](const char *name, bool settingsClass::*field, QCheckBox *settingsWin::*control, bool from) {
        // The pointers to members name the setting and its check box, so one helper serves the
        // whole set. With from false, as for the first row, the box must show "off", is clicked
        // once, and Save must store true.
        return Row{name, [=](settingsClass &s) { s.*field = from; },
                   [=](settingsWin &w) { return onOff(w.*control); }, from ? "on" : "off",
                   [=](settingsWin &w) { (w.*control)->click(); }, [=](settingsClass &s) { s.*field = !from; }};
    };
    // An empty function, which tests as false, marks a row without an edit. Such a row checks what
    // Save makes of a setting that was merely shown.
    auto none = std::function<void(settingsWin &)>();
    // Setting the index from code sends currentIndexChanged but not activated, which Qt keeps for
    // a choice made by the user. Choosing the index already shown sends nothing.
    auto pick = [](QComboBox *settingsWin::*pop, int index) {
        return [=](settingsWin &w) { (w.*pop)->setCurrentIndex(index); };
    };
    // Reads the caption and not the index, so a row also notices entries that have changed places
    // or wording.
    auto chosen = [](QComboBox *settingsWin::*pop) {
        return [=](settingsWin &w) { return (w.*pop)->currentText(); };
    };
    auto value = [](QSlider *settingsWin::*slider) {
        return [=](settingsWin &w) { return QString::number((w.*slider)->value()); };
    };
    // QSlider holds a value set from code to its range, as it does with one dragged there.
    auto slide = [](QSlider *settingsWin::*slider, int to) {
        return [=](settingsWin &w) { (w.*slider)->setValue(to); };
    };
    // Replaces the whole name. The blanks in " Shift_JIS " must reach the settings as they are.
    auto typed = [](const QString &text) {
        return [=](settingsWin &w) { w.defEncTxt->setText(text); };
    };
    // Save stores what the control shows, so a row without an edit can still end with another
    // value. A transparency of 230 would be opacity 25, the slider stops at 50, and 255 - 50 = 205
    // is stored; one of -20 would be 275, stops at 255 and is stored as 0. A line feed code of 7
    // becomes 2, and one of -3 becomes 0. The snap is read without regard to case and written back
    // as "bottom" or "right".
    const Row rows[] = {
        box("ask before replacing", &settingsClass::compareCode, &settingsWin::askReplace, false),
        box("ask before replacing, on", &settingsClass::compareCode, &settingsWin::askReplace, true),
        {"snap, bottom in capitals", [](settingsClass &s) { s.snap = "BOTTOM"; }, chosen(&settingsWin::snapPop),
         "window bottom", none, [](settingsClass &s) { s.snap = "bottom"; }},
        {"snap, anything else", [](settingsClass &s) { s.snap = "left"; }, chosen(&settingsWin::snapPop),
         "window side", none, [](settingsClass &s) { s.snap = "right"; }},
        {"snap, to the bottom", [](settingsClass &s) { s.snap = "right"; }, chosen(&settingsWin::snapPop),
         "window side", pick(&settingsWin::snapPop, 1), [](settingsClass &s) { s.snap = "bottom"; }},
        {"snap, to the side", [](settingsClass &s) { s.snap = "Bottom"; }, chosen(&settingsWin::snapPop),
         "window bottom", pick(&settingsWin::snapPop, 0), [](settingsClass &s) { s.snap = "right"; }},
        {"link, manual", [](settingsClass &s) { s.autoAddLink = false; }, chosen(&settingsWin::showLinkPop),
         "let me add a link manually", pick(&settingsWin::showLinkPop, 0),
         [](settingsClass &s) { s.autoAddLink = true; }},
        {"link, automatic", [](settingsClass &s) { s.autoAddLink = true; }, chosen(&settingsWin::showLinkPop),
         "automatically add an empty link", pick(&settingsWin::showLinkPop, 1),
         [](settingsClass &s) { s.autoAddLink = false; }},
        // The slider is the opacity: 255 minus the stored transparency.
        {"opacity 100", [](settingsClass &s) { s.dimObjectsVal = 50; }, value(&settingsWin::dimObjectsValue), "205",
         slide(&settingsWin::dimObjectsValue, 100), [](settingsClass &s) { s.dimObjectsVal = 155; }},
        {"opacity 50", [](settingsClass &s) { s.dimObjectsVal = 0; }, value(&settingsWin::dimObjectsValue), "255",
         slide(&settingsWin::dimObjectsValue, 50), [](settingsClass &s) { s.dimObjectsVal = 205; }},
        {"transparency beyond the slider", [](settingsClass &s) { s.dimObjectsVal = 230; },
         value(&settingsWin::dimObjectsValue), "50", none, [](settingsClass &s) { s.dimObjectsVal = 205; }},
        {"transparency below 0", [](settingsClass &s) { s.dimObjectsVal = -20; },
         value(&settingsWin::dimObjectsValue), "255", none, [](settingsClass &s) { s.dimObjectsVal = 0; }},
        {"area colour", [](settingsClass &s) { s.dimObjectsColor = QColor(0x33, 0x66, 0x99); },
         [](settingsWin &w) { return w.dimColor.name(); }, "#336699",
         [this](settingsWin &w) {
             // Queued before the click, because the picker takes its answer while the release is
             // being handled.
             picker.fake.answers.push_back(QColor(0xab, 0xcd, 0xef));
             clickSwatch(w);
         },
         [](settingsClass &s) { s.dimObjectsColor = QColor(0xab, 0xcd, 0xef); }},
        box("update check", &settingsClass::checkForUpdatesAtStartup, &settingsWin::checkForUpdates, false),
        box("update check, on", &settingsClass::checkForUpdatesAtStartup, &settingsWin::checkForUpdates, true),
        box("safari", &settingsClass::safariSavvy, &settingsWin::safariSavvy, false),
        box("default tag", &settingsClass::alwaysCreateDefault, &settingsWin::alwaysCreateDefault, true),
        box("entities", &settingsClass::alwaysConvertEntities, &settingsWin::alwaysConvertEntities, false),
        box("xhtml", &settingsClass::newXhtml, &settingsWin::newXhtml, false),
        box("xhtml, on", &settingsClass::newXhtml, &settingsWin::newXhtml, true),
        box("script events", &settingsClass::caseScriptKeep, &settingsWin::jsCase, true),
        box("script events, off", &settingsClass::caseScriptKeep, &settingsWin::jsCase, false),
        {"encoding, another name", [](settingsClass &s) { s.defaultEncoding = "utf-8"; }, encodingState,
         "encoding \"utf-8\" field on menu on", typed("x-sjis"),
         [](settingsClass &s) { s.defaultEncoding = "x-sjis"; }},
        {"encoding, stored as typed", [](settingsClass &s) { s.defaultEncoding = "utf-8"; }, encodingState,
         "encoding \"utf-8\" field on menu on", typed(" Shift_JIS "),
         [](settingsClass &s) { s.defaultEncoding = " Shift_JIS "; }},
        {"encoding, to entities", [](settingsClass &s) { s.defaultEncoding = "utf-8"; }, encodingState,
         "encoding \"utf-8\" field on menu on", [](settingsWin &w) { w.useEntRadio->click(); },
         [](settingsClass &s) { s.defaultEncoding = ""; }},
        {"encoding, from entities", [](settingsClass &s) { s.defaultEncoding = ""; }, encodingState,
         "entities \"\" field off menu off",
         [](settingsWin &w) {
             // The radio button comes first: the field is disabled while entities are on, and Save
             // would then store an empty name whatever the field holds.
             w.useEncRadio->click();
             w.defEncTxt->setText("koi8-r");
         },
         [](settingsClass &s) { s.defaultEncoding = "koi8-r"; }},
        {"encoding, left empty", [](settingsClass &s) { s.defaultEncoding = "utf-8"; }, encodingState,
         "encoding \"utf-8\" field on menu on", typed(""), [](settingsClass &s) { s.defaultEncoding = ""; }},
        {"line feeds", [](settingsClass &s) { s.trimCode = 1; }, chosen(&settingsWin::trimPop), "after each tag",
         pick(&settingsWin::trimPop, 2), [](settingsClass &s) { s.trimCode = 2; }},
        {"line feeds, never", [](settingsClass &s) { s.trimCode = 2; }, chosen(&settingsWin::trimPop),
         "after each attribute", pick(&settingsWin::trimPop, 0), [](settingsClass &s) { s.trimCode = 0; }},
        {"line feeds beyond the menu", [](settingsClass &s) { s.trimCode = 7; }, chosen(&settingsWin::trimPop),
         "after each attribute", none, [](settingsClass &s) { s.trimCode = 2; }},
        {"line feeds below the menu", [](settingsClass &s) { s.trimCode = -3; }, chosen(&settingsWin::trimPop),
         "never", none, [](settingsClass &s) { s.trimCode = 0; }},
        {"indentation", [](settingsClass &s) { s.trimIndent = 4; }, value(&settingsWin::indentSlide), "4",
         slide(&settingsWin::indentSlide, 6), [](settingsClass &s) { s.trimIndent = 6; }},
        {"indentation below the slider", [](settingsClass &s) { s.trimIndent = 0; }, value(&settingsWin::indentSlide),
         "2", none, [](settingsClass &s) { s.trimIndent = 2; }},
        {"tag case, lower", [](settingsClass &s) { s.caseTagsUppercase = false; }, chosen(&settingsWin::casePop1),
         "lowercase", pick(&settingsWin::casePop1, 0), [](settingsClass &s) { s.caseTagsUppercase = true; }},
        {"tag case, upper", [](settingsClass &s) { s.caseTagsUppercase = true; }, chosen(&settingsWin::casePop1),
         "UPPERCASE", pick(&settingsWin::casePop1, 1), [](settingsClass &s) { s.caseTagsUppercase = false; }},
        {"attribute case, lower", [](settingsClass &s) { s.caseAttrsUppercase = false; },
         chosen(&settingsWin::casePop2), "lowercase", pick(&settingsWin::casePop2, 0),
         [](settingsClass &s) { s.caseAttrsUppercase = true; }},
        {"attribute case, upper", [](settingsClass &s) { s.caseAttrsUppercase = true; },
         chosen(&settingsWin::casePop2), "UPPERCASE", pick(&settingsWin::casePop2, 1),
         [](settingsClass &s) { s.caseAttrsUppercase = false; }},
        // The two notice settings pass through unseen and unchanged.
        {"image size notice off", [](settingsClass &s) { s.imgSizeWarning = false; },
         [](settingsWin &w) { return onOff(w.imgSizeWarning); }, "off", none, [](settingsClass &) {}},
        {"name notice off", [](settingsClass &s) { s.nameChangedWarning = false; },
         [](settingsWin &w) { return onOff(w.nameChangedWarning); }, "off", none, [](settingsClass &) {}},
        {"image size notice on", [](settingsClass &s) { s.imgSizeWarning = true; },
         [](settingsWin &w) { return onOff(w.imgSizeWarning); }, "on", none, [](settingsClass &) {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Clears away what the row before has saved, so the rows can be put in any order.
        settings().setDefaultSettings();
        r.stored(settings());
        // A copy taken after the row's setting and before the window opens. Taken later it would
        // already contain what Save wrote, and the comparison would prove nothing.
        settingsClass expected = settings();
        QPointer<settingsWin> w = open();
        EXPECT_EQ(r.shows(*w), r.shown);
        if (r.edit)
            r.edit(*w);
        save(w);
        r.saved(expected);
        // Comparing the full text also catches a Save that changes a setting the row does not
        // speak of.
        EXPECT_EQ(settings().settingsText(), expected.settingsText());
    }
}

// Guards against a control that shows one thing and stores another. The second round matters
// because a setting that Save forgot and reset to its default would pass unseen with the defaults.
TEST_F(Preferences, OpeningAndSavingUntouchedKeepsEverySetting)
{
    for (bool odd : {false, true}) {
        SCOPED_TRACE(odd ? "unusual settings" : "defaults");
        settings().setDefaultSettings();
        if (odd)
            unusual(settings());
        const QString before = settings().settingsText();
        QPointer<settingsWin> w = open();
        // Opening shows the page "Appearance" and the notices stay unseen.
        w->show();
        EXPECT_EQ(w->TabPanel1->currentIndex(), 0);
        // Checked after show(), since a child of a window that has not been shown reports itself
        // as not visible in any case.
        EXPECT_FALSE(w->imgSizeWarning->isVisible());
        EXPECT_FALSE(w->nameChangedWarning->isVisible());
        EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
        save(w);
        EXPECT_EQ(settings().settingsText(), before);
    }
}

// Four ways out of a window in which much has been changed. After each, the window must be gone
// and the settings text the same as before, and no open map may have been told to repaint.
TEST_F(Preferences, CancelEscapeAndTheCloseBoxStoreNothing)
{
    // The last way presses Restore first: that fills the controls with the defaults, and leaving
    // by Cancel must drop those as well.
    const std::pair<const char *, std::function<void(settingsWin &)>> ways[] = {
        {"Cancel", [](settingsWin &w) { w.cancelBtn->click(); }},
        {"Escape", [](settingsWin &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](settingsWin &w) { w.close(); }},
        {"Cancel after Restore", [](settingsWin &w) {
             w.defaultBtn->click();
             w.cancelBtn->click();
         }},
    };
    mainWin *doc = openDocument("map");
    ASSERT_TRUE(doc);
    int repaints = 0;
    // The context object of the connection. It is destroyed before the counter and long before
    // TearDown closes the document, so the lambda cannot run on locals that are gone.
    QObject listening;
    QObject::connect(&doc->doc(), &MapDocument::changed, &listening, [&](MapDocument::Changes c) {
        // The flag adds 1 when the change concerns the display and 0 otherwise. The count runs
        // through all the ways out and is looked at once, after the loop.
        repaints += c.testFlag(MapDocument::Change::Display);
    });
    for (const auto &[name, leave] : ways) {
        SCOPED_TRACE(name);
        unusual(settings());
        const QString before = settings().settingsText();
        QPointer<settingsWin> w = open();
        w->show();
        // Every kind of control changed.
        w->askReplace->click();
        // The new values differ from those of unusual(), otherwise a wrong store would not show:
        // the snap goes from entry 1 to 0, the opacity from 135 to 255, the line feeds from 2 to
        // 1, the indentation from 5 to 3 and the tag case from entry 1 to 0.
        w->snapPop->setCurrentIndex(0);
        w->dimObjectsValue->setValue(255);
        picker.fake.answers.push_back(QColor(Qt::yellow));
        clickSwatch(*w);
        // The settings stand at entities here, so the field has to be enabled before a name goes
        // in.
        w->useEncRadio->click();
        w->defEncTxt->setText("utf-8");
        w->trimPop->setCurrentIndex(1);
        w->indentSlide->setValue(3);
        w->casePop1->setCurrentIndex(0);
        leave(*w);
        flushWindows();
        EXPECT_FALSE(w) << "the window stays";
        EXPECT_EQ(settings().settingsText(), before);
    }
    EXPECT_EQ(repaints, 0);
}

// Works in two halves: after Restore the controls show the defaults while the settings still hold
// the unusual values, and after Save the settings hold the defaults too.
TEST_F(Preferences, RestorePutsTheDefaultsIntoTheControlsOnly)
{
    // The update check comes back on even where the store's own default
    // would be off (no network address).
    system.fake.networkAddress = false;
    unusual(settings());
    QPointer<settingsWin> w = open();
    w->defEncTxt->setText(QString());
    w->defaultBtn->click();

    EXPECT_EQ(onOff(w->askReplace), "on");
    EXPECT_EQ(w->snapPop->currentIndex(), 0);
    EXPECT_EQ(w->showLinkPop->currentIndex(), 0);
    // The default transparency is 50, and the slider shows 255 - 50 = 205.
    EXPECT_EQ(w->dimObjectsValue->value(), 205);
    EXPECT_EQ(w->dimColor, QColor(Qt::white));
    EXPECT_EQ(onOff(w->checkForUpdates), "on");
    EXPECT_EQ(onOff(w->safariSavvy), "on");
    EXPECT_EQ(onOff(w->alwaysCreateDefault), "on");
    EXPECT_EQ(encodingState(*w), "encoding \"iso-8859-1\" field on menu on");
    EXPECT_EQ(onOff(w->useEntRadio), "off");
    EXPECT_EQ(onOff(w->alwaysConvertEntities), "off");
    EXPECT_EQ(w->trimPop->currentIndex(), 0);
    EXPECT_EQ(w->indentSlide->value(), 2);
    EXPECT_EQ(w->casePop1->currentIndex(), 0);
    EXPECT_EQ(w->casePop2->currentIndex(), 0);
    EXPECT_EQ(onOff(w->jsCase), "on");
    EXPECT_EQ(onOff(w->newXhtml), "off");
    EXPECT_EQ(onOff(w->imgSizeWarning), "on");
    EXPECT_EQ(onOff(w->nameChangedWarning), "on");
    // The previews show the restored state.
    EXPECT_EQ(w->preview->backdrop, settingsWin::swatchPicture(w->preview->size(), Qt::white, 205));
    EXPECT_EQ(w->outputExampleFld->toPlainText(),
              "<MAP NAME=\"name\"><AREA SHAPE=\"default\" onMouseOver=\"doSomething\"></MAP> ");
    // The indentation belongs to the layout with a line for each attribute, entry 2 of the menu.
    // Restore goes back to entry 0, so the slider has to be disabled along with it.
    EXPECT_FALSE(w->indentSlide->isEnabled());

    // Nothing stored yet.
    settingsClass untouched;
    // A second settings object is brought to the same state by the same two calls, which gives a
    // text to compare with without relying on the one under test.
    untouched.setDefaultSettings();
    unusual(untouched);
    EXPECT_EQ(settings().settingsText(), untouched.settingsText());

    save(w);
    settingsClass expected;
    expected.setDefaultSettings();
    // Set by hand, because the box ticked by Restore is what Save stores, whatever default
    // setDefaultSettings() settles on without a network address.
    expected.checkForUpdatesAtStartup = true;
    EXPECT_EQ(settings().settingsText(), expected.settingsText());
}

// Calls the function behind the sample directly, with no window or application. The indentation
// counts with layout 2 alone: 2 and 6 give the same line in layout 0. With keepScript on,
// onMouseOver stays mixed whatever the attribute case; with it off, it follows the attributes and
// becomes ONMOUSEOVER or onmouseover.
TEST(SampleCode, EachLayoutAndCase)
{
    struct Case {
        int trim, indent;
        bool tags, attrs, keepScript;
        QString code;
    };
    const Case cases[] = {
        // One line; every blank of the pieces kept, the end tag's included.
        {0, 2, true, true, true, "<MAP NAME=\"name\"><AREA SHAPE=\"default\" onMouseOver=\"doSomething\"></MAP> "},
        {0, 6, true, true, true, "<MAP NAME=\"name\"><AREA SHAPE=\"default\" onMouseOver=\"doSomething\"></MAP> "},
        {1, 2, true, true, true,
         "<MAP NAME=\"name\">\n<AREA SHAPE=\"default\" onMouseOver=\"doSomething\">\n</MAP> "},
        // Attribute lines begin with the indentation twice; the blanks that
        // end "<MAP " and "<AREA " and follow the SHAPE value stay put.
        {2, 2, true, true, true,
         "<MAP \n    NAME=\"name\">\n<AREA \n    SHAPE=\"default\" \n    onMouseOver=\"doSomething\">\n</MAP> "},
        {2, 6, true, true, true,
         "<MAP \n            NAME=\"name\">\n<AREA \n            SHAPE=\"default\" \n"
         "            onMouseOver=\"doSomething\">\n</MAP> "},
        {0, 2, false, true, true, "<map NAME=\"name\"><area SHAPE=\"default\" onMouseOver=\"doSomething\"></map> "},
        {0, 2, true, false, true, "<MAP name=\"name\"><AREA shape=\"default\" onMouseOver=\"doSomething\"></MAP> "},
        {0, 2, true, true, false, "<MAP NAME=\"name\"><AREA SHAPE=\"default\" ONMOUSEOVER=\"doSomething\"></MAP> "},
        {0, 2, true, false, false, "<MAP name=\"name\"><AREA shape=\"default\" onmouseover=\"doSomething\"></MAP> "},
        {2, 3, false, false, false,
         "<map \n      name=\"name\">\n<area \n      shape=\"default\" \n      onmouseover=\"doSomething\">\n</map> "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(settingsWin::sampleCode(c.trim, c.indent, c.tags, c.attrs, c.keepScript), c.code);
    }
}

// Changes the controls of one window step by step and reads the sample after them. The settings
// are not saved in between, so what the sample shows comes from the controls.
TEST_F(Preferences, TheSampleFollowsTheOutputPage)
{
    settings().trimCode = 0;
    settings().trimIndent = 2;
    QPointer<settingsWin> w = open();
    EXPECT_FALSE(w->indentTxt->isEnabled());
    EXPECT_FALSE(w->indentSlide->isEnabled());

    w->trimPop->setCurrentIndex(2);
    EXPECT_TRUE(w->indentTxt->isEnabled());
    EXPECT_TRUE(w->indentSlide->isEnabled());
    // A slider value of 3 gives attribute lines that begin with 6 blanks.
    w->indentSlide->setValue(3);
    w->casePop1->setCurrentIndex(1);
    // The box is on by default, so this click turns it off. The attributes are still in capitals,
    // and the event name therefore turns into ONMOUSEOVER; once the attribute case goes to
    // lowercase below, it follows.
    w->jsCase->click();
    // XHTML does not change the sample.
    w->newXhtml->click();
    EXPECT_EQ(w->outputExampleFld->toPlainText(), "<map \n      NAME=\"name\">\n<area \n      SHAPE=\"default\" \n"
                                                  "      ONMOUSEOVER=\"doSomething\">\n</map> ");
    w->casePop2->setCurrentIndex(1);
    EXPECT_EQ(w->outputExampleFld->toPlainText(), "<map \n      name=\"name\">\n<area \n      shape=\"default\" \n"
                                                  "      onmouseover=\"doSomething\">\n</map> ");
    // In this layout the break between tags stays, while the attributes return to their tag's line
    // and the 3 of the slider has no effect.
    w->trimPop->setCurrentIndex(1);
    EXPECT_FALSE(w->indentTxt->isEnabled());
    EXPECT_FALSE(w->indentSlide->isEnabled());
    EXPECT_EQ(w->outputExampleFld->toPlainText(),
              "<map name=\"name\">\n<area shape=\"default\" onmouseover=\"doSomething\">\n</map> ");
    // The sample is the user's to read, not to edit.
    EXPECT_TRUE(w->outputExampleFld->isReadOnly());

    // Opening with the attribute layout enables the indentation at once.
    settings().trimCode = 2;
    // A second window beside the first, which is still open with its own unsaved choices. It must
    // go by the settings alone. TearDown deletes both.
    QPointer<settingsWin> again = open();
    EXPECT_TRUE(again->indentSlide->isEnabled());
}

// Two halves: the picture as the static function makes it, where exact pixels can be asked for,
// and then the same swatch as the window paints it over its own background, where the result is a
// blend.
TEST_F(Preferences, TheSwatchShowsTheColourAtTheSlidersOpacity)
{
    const QColor colour(0x20, 0x80, 0xc0);
    // 255 and 50 are the ends of the slider, 205 is the default and 128 lies between.
    for (int opacity : {255, 205, 128, 50}) {
        SCOPED_TRACE(opacity);
        const QImage swatch = settingsWin::swatchPicture(QSize(14, 14), colour, opacity);
        ASSERT_EQ(swatch.size(), QSize(14, 14));
        // The points next to the corners, such as (1, 1) and (12, 12), show that the frame is one
        // pixel wide and the colour reaches right up to it.
        for (QPoint inside : {QPoint(1, 1), QPoint(7, 7), QPoint(12, 12), QPoint(1, 12)})
            EXPECT_EQ(swatch.pixel(inside), qRgba(0x20, 0x80, 0xc0, opacity));
        // The frame is black and opaque whatever the opacity.
        for (QPoint edge : {QPoint(0, 0), QPoint(13, 0), QPoint(0, 13), QPoint(13, 13), QPoint(7, 0),
                            QPoint(0, 7), QPoint(13, 7), QPoint(7, 13)})
            EXPECT_EQ(swatch.pixel(edge), qRgba(0, 0, 0, 255));
    }

    // In the window: the slider rebuilds the swatch at every step, and the
    // colour lies over the window's background in proportion.
    settings().dimObjectsColor = colour;
    QPointer<settingsWin> w = open();
    w->show();
    for (int opacity : {255, 50}) {
        SCOPED_TRACE(opacity);
        w->dimObjectsValue->setValue(opacity);
        EXPECT_EQ(w->preview->backdrop, settingsWin::swatchPicture(w->preview->size(), colour, opacity));
        const QImage shown = w->grab().toImage();
        // The grabbed picture covers the whole window, so the swatch's corner is first turned into
        // window coordinates. Using them as pixels of the picture holds at a display scale of 1.
        const QPoint at = w->preview->mapTo(w.data(), QPoint(0, 0));
        // Three pixels to the left of the swatch, where the bare window background shows. It is
        // read from the picture, so the test does not depend on the colours of the style in use.
        const QColor background = shown.pixelColor(at + QPoint(-3, 7));
        const QColor middle = shown.pixelColor(at + QPoint(7, 7));
        // The usual mix by opacity. For example, red 32 at opacity 50 over a background of 240
        // gives (32 * 50 + 240 * 205) / 255 = 199. The tolerance of 2 leaves room for the rounding
        // of the painting.
        auto blend = [&](int c, int b) { return (c * opacity + b * (255 - opacity)) / 255; };
        EXPECT_NEAR(middle.red(), blend(colour.red(), background.red()), 2);
        EXPECT_NEAR(middle.green(), blend(colour.green(), background.green()), 2);
        EXPECT_NEAR(middle.blue(), blend(colour.blue(), background.blue()), 2);
        EXPECT_EQ(shown.pixelColor(at), QColor(Qt::black));
        EXPECT_EQ(shown.pixelColor(at + QPoint(13, 13)), QColor(Qt::black));
    }
}

// Follows three picks in a row: one cancelled, one confirmed and one more to see where it starts.
// The choice lives in the window until Save, so the settings must keep the old colour throughout.
TEST_F(Preferences, TheColourPickerOpensOnReleaseAndChangesOnlyTheWindow)
{
    settings().dimObjectsColor = QColor(0x11, 0x22, 0x33);
    // A transparency of 55 makes an opacity of 200, which is the alpha looked for in the swatch
    // after the second pick.
    settings().dimObjectsVal = 55;
    QPointer<settingsWin> w = open();
    w->show();
    // A copy, so a swatch rebuilt later does not change it.
    const QImage before = w->preview->backdrop;

    QTest::mousePress(w->preview, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(picker.fake.requests.isEmpty()) << "the picker opens on release";
    // Let go far outside the swatch: the picker opens all the same. Cancelled.
    QTest::mouseRelease(w->preview, Qt::LeftButton, {}, QPoint(300, -40));
    // Fatal, because the next lines read the first request. No answer was queued, so this pick
    // counts as cancelled, and neither the colour nor the swatch may have changed.
    ASSERT_EQ(picker.fake.requests.size(), 1);
    EXPECT_EQ(picker.fake.requests[0].start, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(picker.fake.requests[0].prompt, "Select a color:");
    EXPECT_EQ(picker.fake.requests[0].parent, w.data());
    EXPECT_EQ(w->dimColor, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(w->preview->backdrop, before);

    // Confirmed: the swatch shows the new colour at once, the settings wait.
    picker.fake.answers.push_back(QColor(0x00, 0xff, 0x00));
    clickSwatch(*w);
    ASSERT_EQ(picker.fake.requests.size(), 2);
    EXPECT_EQ(w->dimColor, QColor(0x00, 0xff, 0x00));
    EXPECT_EQ(w->preview->backdrop.pixel(7, 7), qRgba(0, 255, 0, 200));
    EXPECT_EQ(settings().dimObjectsColor, QColor(0x11, 0x22, 0x33));
    // The next pick starts from the colour picked.
    clickSwatch(*w);
    // This pick is cancelled too; just its starting colour matters. That has to be the green the
    // window holds and not the colour still in the settings.
    ASSERT_EQ(picker.fake.requests.size(), 3);
    EXPECT_EQ(picker.fake.requests[2].start, QColor(0x00, 0xff, 0x00));
}

// Records each display change of two open documents while the window is edited and saved in
// several ways. What decides is whether colour or opacity differ from the stored ones at Save, not
// whether their controls were touched.
TEST_F(Preferences, SaveRepaintsTheOpenMapsOnlyWhenColourOrOpacityChanged)
{
    mainWin *first = openDocument("first");
    mainWin *second = openDocument("second");
    ASSERT_TRUE(first && second);
    QList<mainWin *> repainted;
    // Declared out here so that the connected lambda can look at the window of the current round
    // while Save is under way.
    QPointer<settingsWin> w;
    QObject listening;
    for (mainWin *doc : {first, second})
        QObject::connect(&doc->doc(), &MapDocument::changed, &listening, [&, doc](MapDocument::Changes c) {
            // Documents report other kinds of change through the same signal; these are not
            // repaints and are left out.
            if (!c.testFlag(MapDocument::Change::Display))
                return;
            // The document is captured by value because the loop variable is gone when the signal
            // comes. The locals captured by reference outlive the connection, which ends with the
            // context object.
            repainted << doc;
            // The window went first and the settings are stored already.
            EXPECT_TRUE(!w || !w->isVisible());
            // Looked at during the signal itself: by the time a map is told to repaint, its scene
            // must already carry the new colour, or it would be painted with the old one.
            EXPECT_EQ(doc->imageLayer->backdrop.scene().look.dimObjectsColor, settings().dimObjectsColor);
        });

    struct Case {
        const char *name;
        std::function<void(settingsWin &)> edit;
        bool repaint;
    };
    // The cases build on each other, as the settings are not reset between them. The colour saved
    // by the second case is still there at the end, and the opacity case takes 50 off the default
    // of 205, so the next one starts from 155.
    const Case cases[] = {
        {"nothing", [](settingsWin &) {}, false},
        {"colour",
         [this](settingsWin &w) {
             picker.fake.answers.push_back(QColor(0x80, 0x00, 0x40));
             clickSwatch(w);
         },
         true},
        {"colour and back",
         [this](settingsWin &w) {
             // The first pick is answered with another colour and the second with the original
             // one. The window thus ends where it began, and Save must see no difference.
             const QColor was = w.dimColor;
             picker.fake.answers.push_back(QColor(0x10, 0x20, 0x30));
             picker.fake.answers.push_back(was);
             clickSwatch(w);
             clickSwatch(w);
         },
         false},
        {"opacity", [](settingsWin &w) { w.dimObjectsValue->setValue(w.dimObjectsValue->value() - 50); }, true},
        {"opacity and back",
         [](settingsWin &w) {
             const int was = w.dimObjectsValue->value();
             w.dimObjectsValue->setValue(60);
             w.dimObjectsValue->setValue(was);
         },
         false},
        {"every other setting",
         [](settingsWin &w) {
             // The type of the list is spelled out because the buttons are of different classes
             // and a plain list in braces would not find a common one.
             for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
                      w.askReplace, w.checkForUpdates, w.alwaysCreateDefault, w.safariSavvy,
                      w.alwaysConvertEntities, w.newXhtml, w.jsCase, w.useEntRadio})
                 b->click();
             // These menus have two entries, so 1 minus the index turns 0 into 1 and 1 into 0. The
             // line feed menu has three and is set by itself.
             for (QComboBox *pop : {w.snapPop, w.showLinkPop, w.casePop1, w.casePop2})
                 pop->setCurrentIndex(1 - pop->currentIndex());
             w.trimPop->setCurrentIndex(2);
             w.indentSlide->setValue(5);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the documents and the earlier rounds may have left entries; the list must hold
        // this round's alone.
        repainted.clear();
        w = open();
        w->show();
        c.edit(*w);
        save(w);
        if (c.repaint)
            EXPECT_EQ(repainted, (QList<mainWin *>{first, second})) << "each map once, in Window menu order";
        else
            EXPECT_TRUE(repainted.isEmpty());
    }
    EXPECT_EQ(first->imageLayer->backdrop.scene().look.dimObjectsColor, QColor(0x80, 0x00, 0x40));
    // The second document shows that the settings reach each open map and not just the first one.
    EXPECT_EQ(second->imageLayer->backdrop.scene().look.dimObjectsVal, settings().dimObjectsVal);
}

// Follows the focus and the selection as the user moves between the pages, the radio buttons and
// the preset menu. The steps depend on each other: the name left by one is what the next expects.
TEST_F(Preferences, TheEncodingFieldAndItsPresets)
{
    settings().defaultEncoding = QStringLiteral("iso-8859-2");
    QPointer<settingsWin> w = open();
    w->show();
    w->activateWindow();
    // A widget has the keyboard focus only in the active window, so the hasFocus() checks below
    // would fail if the window were not yet active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // The presets: names shown as they are, separators that cannot be chosen.
    ASSERT_EQ(w->defEncPop->count(), 25);
    // A separator has an empty text in the menu and stands as "-" in the preset list. Written the
    // same way, both can be compared entry by entry, order included.
    QStringList names;
    for (int i = 0; i < w->defEncPop->count(); ++i)
        names << (w->defEncPop->itemText(i).isEmpty() ? QStringLiteral("-") : w->defEncPop->itemText(i));
    EXPECT_EQ(names, settingsWin::encodingPresets());
    // No entry is chosen at the start: the menu is a way to fill the field and does not show the
    // current name.
    EXPECT_EQ(w->defEncPop->currentIndex(), -1);

    // Coming to the page with "Use encoding:" on selects the name in its field.
    w->TabPanel1->setCurrentIndex(1);
    EXPECT_TRUE(w->defEncTxt->hasFocus());
    EXPECT_EQ(w->defEncTxt->selectedText(), "iso-8859-2");

    // A preset replaces the name, selected; the menu shows no choice
    // afterwards, so the same preset works again at once.
    const int utf8 = int(settingsWin::encodingPresets().indexOf("utf-8"));
    // The second round chooses the same preset again. QComboBox sends no change for the index it
    // already has, so this works just because the menu has gone back to -1.
    for (int round = 0; round < 2; ++round) {
        w->defEncTxt->setText("typed");
        // Moves the focus away first, so that finding it in the field afterwards is the work of
        // the preset.
        w->okBtn->setFocus();
        w->defEncPop->setCurrentIndex(utf8);
        EXPECT_EQ(w->defEncTxt->text(), "utf-8");
        EXPECT_EQ(w->defEncTxt->selectedText(), "utf-8");
        EXPECT_TRUE(w->defEncTxt->hasFocus());
        EXPECT_EQ(w->defEncPop->currentIndex(), -1);
    }

    // "Use entities": both disabled, the name kept but not selected; coming
    // to the page then does nothing.
    w->useEntRadio->click();
    EXPECT_EQ(encodingState(*w), "entities \"utf-8\" field off menu off");
    EXPECT_FALSE(w->defEncTxt->hasSelectedText());
    // Leaves the page and comes back, with the focus parked on the Save button. With entities on,
    // arriving must not pull the focus into the disabled field.
    w->TabPanel1->setCurrentIndex(0);
    w->okBtn->setFocus();
    w->TabPanel1->setCurrentIndex(1);
    EXPECT_FALSE(w->defEncTxt->hasFocus());
    EXPECT_FALSE(w->defEncTxt->hasSelectedText());

    // Back to "Use encoding:": the name returns selected, with the focus.
    w->useEncRadio->click();
    EXPECT_EQ(encodingState(*w), "encoding \"utf-8\" field on menu on");
    EXPECT_EQ(w->defEncTxt->selectedText(), "utf-8");
    EXPECT_TRUE(w->defEncTxt->hasFocus());

    // Another page takes nothing.
    w->okBtn->setFocus();
    w->TabPanel1->setCurrentIndex(2);
    EXPECT_FALSE(w->defEncTxt->hasFocus());
}

// A preset without a converter would be refused by Save. The page text is encoded as for a file
// and decoded again, and must come back character for character.
TEST(EncodingPresets, EveryPresetHasAConverter)
{
    // New maps take the preset, and their pages are written in it.
    const QString code = QStringLiteral("<MAP NAME=\"nav\"><AREA HREF=\"a.html\" ALT=\"A\"></MAP>");
    for (const QString &name : settingsWin::encodingPresets()) {
        // A separator, not a name.
        if (name == u"-")
            continue;
        SCOPED_TRACE(name.toStdString());
        const Charset cs = Charset::forName(name);
        EXPECT_TRUE(cs.isKnown());
        EXPECT_EQ(cs.decode(cs.encodeFile(code)), code);
    }
}

// The Encoding Standard's labels, each with the name of its encoding.
QHash<QString, QString> standardLabels()
{
    // The folder is a string literal set by the build and joined to the file name by the compiler.
    // If the file cannot be read or parsed, the result is empty, and the caller stops on that.
    QFile f(QStringLiteral(ZENTAR_ENCODING_DATA "/encodings.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Turned round from the file, which lists groups of encodings, each encoding with its name and
    // its labels. An encoding with several labels has an entry for each of them here, so a label
    // leads straight to its encoding.
    QHash<QString, QString> out;
    for (const QJsonValue &group : QJsonDocument::fromJson(f.readAll()).array())
        for (const QJsonValue &e : group.toObject().value("encodings").toArray())
            for (const QJsonValue &label : e.toObject().value("labels").toArray())
                out.insert(label.toString(), e.toObject().value("name").toString());
    return out;
}

// A new map in each preset, in both forms, is written by Save As under a
// label browsers know, of an encoding they read: no replacement encoding,
// no charset outside the Standard. A name dropped from the presets still
// serves when the settings file names it.
TEST(EncodingPresets, SaveAsDeclaresEveryPresetByALabelBrowsersRead)
{
    // This test does not use the fixture, so it sets up its own application and fakes.
    std::unique_ptr<App> application = makeTestApp();
    settingsClass &settings = *application->settings;
    const QHash<QString, QString> labels = standardLabels();
    // Without the labels the lookups below would fail one by one for a reason that has nothing to
    // do with the presets.
    ASSERT_FALSE(labels.isEmpty());
    QTemporaryDir dir;
    ScopedFiles files;
    ScopedAlerts alerts;
    // The label a written page declares, in its META or XML declaration.
    const auto declared = [](const QString &page) {
        // One of the two alternatives matches and the group of the other is empty, so joining them
        // gives the label that was found: charset=utf-8" and encoding="utf-8" both give utf-8. A
        // page that declares nothing gives an empty text, which is not among the labels.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("charset=([^\"]*)\"|encoding=\"([^\"]*)\"")).match(page);
        return m.captured(1) + m.captured(2);
    };
    const auto saveAs = [&](const QString &encoding, bool xhtml) {
        // Set before the document is made from these settings, since a new map takes its encoding
        // and its form from them.
        settings.defaultEncoding = encoding;
        settings.newXhtml = xhtml;
        MapDocument doc(settings, false);
        doc.imageW = 100;
        doc.imageH = 100;
        doc.graphicSrc = dir.filePath(QStringLiteral("pic.png"));
        doc.mapName = QStringLiteral("nav");
        doc.attributes = {CaseDict{{"SHAPE", "rect"}, {"COORDS", "1,2,3,4"}, {"HREF", "a.html"}}};
        const QString page = dir.filePath(QStringLiteral("page.html"));
        // The answer for the file dialog of Save As. It is the same path each time, so a page
        // replaces the one before.
        files.fake.answers.push_back(page);
        EXPECT_TRUE(saveAsPage::saveAs(doc, settings, nullptr)) << qPrintable(alerts.fake.lastText());
        QFile f(page);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Decoded with the converter of the encoding asked for, so that the declaration can be
        // searched as text.
        return Charset::forName(encoding).decode(f.readAll());
    };
    for (const QString &name : settingsWin::encodingPresets()) {
        if (name == u"-")
            continue;
        for (const bool xhtml : {false, true}) {
            SCOPED_TRACE(name.toStdString() + (xhtml ? " XHTML" : " HTML"));
            const QString label = declared(saveAs(name, xhtml));
            // The lookup is exact, case included. The label need not be the preset's own name, as
            // long as the Standard knows it.
            ASSERT_TRUE(labels.contains(label)) << label.toStdString();
            // The Standard uses "replacement" for labels whose content browsers refuse to decode.
            // A page under such a label would have a known label and still be unreadable.
            EXPECT_NE(labels.value(label), QStringLiteral("replacement"));
        }
    }
    // These names are declared just as the setting gives them and are not looked up. iso-2022-kr,
    // for one, belongs to the replacement encoding in the Standard.
    for (const char *dropped : {"iso-2022-kr", "x-mac-ce", "euc-cn"}) {
        SCOPED_TRACE(dropped);
        EXPECT_EQ(declared(saveAs(QLatin1String(dropped), false)), QLatin1String(dropped));
    }
}

// A refusal has to leave things so that the user can put them right: one alert over the window,
// nothing stored, the Encoding page in front and the name selected. Typing a usable name and
// saving again must then work in the same window.
TEST_F(Preferences, SaveRefusesAnEncodingWithoutAConverterAndStaysOpen)
{
    struct Case {
        const char *what;
        QString stored;
        QString typed;  // null: the field keeps what it shows
        QString shown;  // the name the alert gives
    };
    const Case cases[] = {
        {"typed", "utf-8", "x-mac-arabic", "x-mac-arabic"},
        {"kept from the settings file", "x-mac-korean", QString(), "x-mac-korean"},
        {"blanks alone", "utf-8", "  ", "  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings().setDefaultSettings();
        settings().defaultEncoding = c.stored;
        const QString before = settings().settingsText();
        // Alerts of the round before would spoil the count of exactly one.
        alerts.fake.shown.clear();
        QPointer<settingsWin> w = open();
        w->show();
        // A null string means no typing, which is not the same as a text of blanks: blanks are
        // typed and must be refused as a name.
        if (!c.typed.isNull())
            w->defEncTxt->setText(c.typed);
        // Pressed directly and not through save(), which expects the window to be gone afterwards.
        w->okBtn->click();
        flushWindows();
        // Fatal, as the lines below use the window.
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(alerts.fake.shown.size(), 1);
        EXPECT_EQ(alerts.fake.lastText(), "Unknown encoding \"" + c.shown
                                              + "\"\n\nNew imagemaps could not be saved in it. Choose another "
                                                "encoding, or use entities.");
        EXPECT_EQ(alerts.fake.shown.last().parent, w.data());
        EXPECT_EQ(settings().settingsText(), before);
        // The Encoding page shows, the name selected to be mended.
        EXPECT_EQ(w->TabPanel1->currentIndex(), 1);
        EXPECT_EQ(w->defEncTxt->selectedText(), c.shown);

        // What counts is a converter, not a place among the presets: this name is accepted
        // although the menu does not offer it.
        w->defEncTxt->setText("x-mac-ce");
        save(w);
        EXPECT_EQ(settings().defaultEncoding, "x-mac-ce");
        EXPECT_EQ(alerts.fake.shown.size(), 1);
    }

    // With "Use entities" the name in the field is not used, nor checked.
    settings().defaultEncoding = QString();
    QPointer<settingsWin> w = open();
    w->useEncRadio->click();
    w->defEncTxt->setText("x-mac-hebrew");
    w->useEntRadio->click();
    save(w);
    EXPECT_EQ(settings().defaultEncoding, QString());
    // Still the one alert from the last round of the loop, so this Save has brought up none.
    EXPECT_EQ(alerts.fake.shown.size(), 1);
}

// Captions are read from the strings table when a window is built, so the English window is
// checked first and a new one is opened after the table is installed.
TEST_F(Preferences, CaptionsAreLookedUpAndShowTheirAmpersands)
{
    {
        // English: the note's "&&" is one ampersand, as the user reads it.
        QPointer<settingsWin> w = open();
        EXPECT_TRUE(w->StaticText12->text().contains("(such as &ouml; for ö)"));
        EXPECT_EQ(w->windowTitle(), "Preferences");
        EXPECT_EQ(w->TabPanel1->tabText(3), "Miscellaneous");
        EXPECT_EQ(w->StaticText7->text(), "Transparent areas draws faster,\ncertainly on slow machines.");
        delete w;
    }
    // The keys are the English captions without their colon: "Use encoding" is looked up and shown
    // as "Kodierung:". A star in a caption stands for a line break. The entry for "utf-8" is there
    // to show that the presets are not looked up, since it would change the menu if they were.
    stringstable::install({
        {"Preferences", "Einstellungen"}, {"Appearance", "Darstellung"}, {"Save", "Sichern"},
        {"Restore", "Standard"}, {"Use encoding", "Kodierung"}, {"window bottom", "Fensterunterkante"},
        {"UPPERCASE", "GROSS"}, {"after each attribute", "nach jedem Attribut"}, {"Sample", "Beispiel"},
        {"Area opacity", "Deckkraft"},
        {"Transparent areas draws faster,*certainly on slow machines.", "Durchsichtig ist schneller,*vor allem alt."},
        {"Keep script events mixed", "Skript- & Ereignisnamen"}, {"Select a color", "Farbe w\u00e4hlen"},
        {"utf-8", "UTF-acht"},
    });
    // Chooses entries whose captions are translated, so that the current texts of the menus can be
    // checked. The stored value "bottom" must go on selecting its entry whatever that is called.
    settings().snap = QStringLiteral("bottom");
    settings().trimCode = 2;
    QPointer<settingsWin> w = open();
    EXPECT_EQ(w->windowTitle(), "Einstellungen");
    EXPECT_EQ(w->TabPanel1->tabText(0), "Darstellung");
    EXPECT_EQ(w->okBtn->text(), "Sichern");
    EXPECT_EQ(w->defaultBtn->text(), "Standard");
    EXPECT_EQ(w->useEncRadio->text(), "Kodierung:");
    EXPECT_EQ(w->StaticText3->text(), "Deckkraft:");
    EXPECT_EQ(w->snapPop->currentText(), "Fensterunterkante");
    EXPECT_EQ(w->casePop1->itemText(0), "GROSS");
    EXPECT_EQ(w->trimPop->currentText(), "nach jedem Attribut");
    EXPECT_EQ(w->StaticText10->text(), "Beispiel");
    // The same key serves the label and the title of the group box.
    EXPECT_EQ(w->GroupBox1->title(), "Beispiel");
    EXPECT_EQ(w->StaticText7->text(), "Durchsichtig ist schneller,\nvor allem alt.");
    // An ampersand in a button's caption shows; it is no mnemonic.
    EXPECT_EQ(w->jsCase->text(), "Skript- && Ereignisnamen");
    // Qt reads a single ampersand in a button's text as the mark of a shortcut letter and shows
    // two as one. The doubled form keeps the character visible, and the empty key sequence
    // confirms that no shortcut came of it.
    EXPECT_TRUE(QKeySequence::mnemonic(w->jsCase->text()).isEmpty());
    // The presets are charset names, never translated.
    EXPECT_GE(w->defEncPop->findText("utf-8"), 0);
    clickSwatch(*w);
    ASSERT_EQ(picker.fake.requests.size(), 1);
    EXPECT_EQ(picker.fake.requests[0].prompt, "Farbe w\u00e4hlen:");
}

// Goes through the menu as the program does, from the handler to a window on screen, twice. The
// second window shows that nothing of the first one's state is kept.
TEST_F(Preferences, TheMenuCommandOpensANewWindowEachTime)
{
    MenuModel &bar = defaultMenubar::instance();
    application->ApplicationAddMenuHandlers(bar);
    // Counts visible windows alone, so one that is closed but not yet deleted does not count as
    // open.
    auto windows = [] {
        QList<settingsWin *> out;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<settingsWin *>(t); s && s->isVisible())
                out << s;
        return out;
    };
    bar.enableMenuItems();
    EXPECT_TRUE(bar.item("FilePreferences")->enabled());

    // The command returns while the window is on screen: modal, not blocking.
    bar.dispatch(QStringLiteral("FilePreferences"));
    ASSERT_EQ(windows().size(), 1);
    QPointer<settingsWin> first = windows().first();
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(first->TabPanel1->currentIndex(), 0);
    // Moves off the first page, so that a page remembered from this window would show in the next.
    first->TabPanel1->setCurrentIndex(2);
    first->cancelBtn->click();
    flushWindows();
    EXPECT_FALSE(first);

    bar.dispatch(QStringLiteral("FilePreferences"));
    ASSERT_EQ(windows().size(), 1);
    QPointer<settingsWin> second = windows().first();
    EXPECT_EQ(second->TabPanel1->currentIndex(), 0) << "a new window, in its first state";
    second->casePop1->setCurrentIndex(1);
    save(second);
    // The window opened by the command works on the application's own settings, so its Save can be
    // read back here.
    EXPECT_FALSE(settings().caseTagsUppercase);
}

} // namespace
