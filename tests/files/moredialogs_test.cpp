// The document dialogs of saving, reverting and quitting: their layout,
// the answers of every button and key, the settings their "Don't show
// again" boxes write, and the attributes palette around the sheets.

#include "app/app.h"
#include "app/controls.h"
#include "settings/settingsclass.h"
#include "common/dialogchecks.h"
#include "common/testapp.h"
#include "model/mapdocument.h"
#include "files/comparecodewin.h"
#include "files/namechangedwin.h"
#include "files/replaceintowin.h"
#include "files/revertwin.h"
#include "files/reviewchangeswin.h"
#include "files/savewin.h"
#include "files/styledtextwin.h"
#include "files_helpers.h"
#include "platform/windowregister.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the palette calls of the dialogs for the life of the guard.
class ScopedPaletteHook {
public:
    // The hook captures this and appends to calls, so the guard has to stay at one address while
    // installed. The hook that was set before is kept for the destructor.
    ScopedPaletteHook()
    {
        m_old = documentDialog::setPaletteHook([this](bool visible) { calls.push_back(visible); });
    }
    // Puts the earlier hook back before calls goes away; otherwise a dialog opened later would
    // write through a dangling pointer. Guards that overlap have to end in reverse order, which
    // block scope provides.
    ~ScopedPaletteHook() { documentDialog::setPaletteHook(m_old); }
    // One entry per call, in call order, holding the visible argument: {false, true} means the
    // palette was hidden once and then shown once.
    std::vector<bool> calls;

private:
    documentDialog::PaletteHook m_old;
};

// A key typed into the dialog's active window, where its shortcuts live.
void typeKey(QDialog &d, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    // Shortcuts are matched against the active window, so the key waits until the dialog is
    // active. A failed wait is reported, but the key is still sent because EXPECT does not leave
    // the function.
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    // The key goes where a user's typing would land. With no focused child focusWidget() is null,
    // and the dialog itself takes the key.
    QWidget *target = d.focusWidget() ? d.focusWidget() : &d;
    QTest::keyClick(target, key, mods);
}

// One way of answering a dialog and the getResult it leads to.
template <class W>
struct Way {
    // Printed through SCOPED_TRACE, so a failure tells which button or key was being tried.
    const char *name;
    // Runs inside the modal loop of the dialog and has to close the dialog itself; expectAnswers
    // checks that right after the call.
    std::function<void(W &)> act;
    bool result;
};

// The keys every dialog with a default and a cancel button answers.
template <class W>
std::vector<Way<W>> frameKeys(bool defaultResult)
{
    // Only the two default keys depend on the caller: Return and the keypad's Enter press the
    // default button, so they give defaultResult. Escape, Ctrl+. and the close box count as Cancel
    // and give false whatever is passed. A dialog without a default button cannot use this list.
    return {
        {"Return", [](W &w) { typeKey(w, Qt::Key_Return); }, defaultResult},
        {"Enter", [](W &w) { typeKey(w, Qt::Key_Enter, Qt::KeypadModifier); }, defaultResult},
        {"Escape", [](W &w) { typeKey(w, Qt::Key_Escape); }, false},
        {"Ctrl+.", [](W &w) { typeKey(w, Qt::Key_Period, Qt::ControlModifier); }, false},
        {"close box", [](W &w) { w.close(); }, false},
    };
}

// Fixture of the file. It holds one test application, its settings, a document and a window to
// parent the sheets to. GoogleTest builds a new fixture for each test, so settings or answers
// changed in one test do not reach the next.
class DocumentDialogs : public ::testing::Test {
protected:
    // Runs a new dialog from make once per way: each must close the dialog
    // and leave its answer, whatever the answer before.
    template <class W>
    void expectAnswers(const std::function<std::unique_ptr<W>()> &make, const std::vector<Way<W>> &ways)
    {
        for (const Way<W> &way : ways) {
            SCOPED_TRACE(way.name);
            // Both starting values are needed to notice an answer that is never written. If Cancel
            // left getResult alone, the pass starting from false would still look right, but the
            // pass starting from true would end with true and fail.
            for (bool before : {false, true}) {
                doc.getResult = before;
                bool closed = false;
                // The runner has to exist before ShowModal, which does not return until the dialog
                // is closed. Its callback is the only place where the test can act on the open
                // dialog.
                ScopedDialogRunner runner([&](QDialog &d) {
                    // The cast to a reference throws std::bad_cast if some other kind of dialog
                    // came up, so a way is never tried on the wrong one.
                    way.act(dynamic_cast<W &>(d));
                    // Read inside the callback on purpose. The runner closes a dialog that is
                    // still open afterwards, so after ShowModal a way that did nothing would look
                    // as if it had closed the dialog.
                    closed = !d.isVisible();
                });
                std::unique_ptr<W> w = make();
                w->ShowModal();
                EXPECT_TRUE(closed);
                EXPECT_EQ(doc.getResult, way.result);
            }
        }
    }

    // Has to be declared before settings: members are initialised in order of declaration, and the
    // reference below is bound to an object that the application holds.
    std::unique_ptr<App> application = makeTestApp();
    settingsClass &settings = *application->settings;
    MapDocument doc;
    QWidget docWindow;   // the document window the sheets belong to
};

// ---- Layouts

TEST_F(DocumentDialogs, SheetsAreModalToTheirDocumentAndMovableDialogsToTheApplication)
{
    // Each names the command it belongs to in its title bar.
    struct Sheet {
        std::unique_ptr<documentDialog> dialog;
        const char *title;
    };
    // The sheets are built but not shown; modality and title have to be right from the constructor
    // on.
    Sheet sheets[] = {
        {std::make_unique<compareCodeWin>(doc, settings, &docWindow), "Save"},
        {std::make_unique<styledTextWin>(doc, &docWindow), "Save"},
        {std::make_unique<nameChangedWin>(settings, &docWindow), "Save"},
        {std::make_unique<revertWin>(doc, &docWindow), "Revert"},
        {std::make_unique<saveWin>(doc, nullptr, &docWindow), "Close"},
    };
    for (const Sheet &s : sheets) {
        SCOPED_TRACE(s.dialog->metaObject()->className());
        EXPECT_EQ(s.dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(s.dialog->windowTitle(), QString::fromUtf8(s.title));
        // The layout of a window that was never shown has not placed its widgets yet. Activating
        // it does that now, so the icon's geometry can be read.
        s.dialog->layout()->activate();
        EXPECT_EQ(s.dialog->Canvas11->geometry(), QRect(24, 15, 64, 64));
    }
    replaceIntoWin r(doc, &docWindow);
    reviewChangesWin q(2, &docWindow);
    EXPECT_EQ(r.windowTitle(), QStringLiteral("Save Into"));
    EXPECT_EQ(q.windowTitle(), QStringLiteral("Quit"));
    for (documentDialog *d : {static_cast<documentDialog *>(&r), static_cast<documentDialog *>(&q)})
        EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    // The save-changes sheet of a quit belongs to Quit.
    application->isQuitting = true;
    // The flag is set only while the constructor runs and is cleared before the title is checked.
    // The title therefore has to be chosen at construction, not when the sheet is shown.
    saveWin quitting(doc, nullptr, &docWindow);
    application->isQuitting = false;
    EXPECT_EQ(quitting.windowTitle(), QStringLiteral("Quit"));
    // A sheet without a document window is modal to the whole application.
    revertWin alone(doc);
    EXPECT_EQ(alone.windowModality(), Qt::ApplicationModal);
}

TEST_F(DocumentDialogs, CompareCodeLayout)
{
    compareCodeWin w(doc, settings, &docWindow);
    // show() returns at once, so the open sheet can be measured here without a runner. The sheet
    // has to be shown for isVisible() and the positions to mean anything.
    w.show();
    EXPECT_EQ(w.StaticText1->text(), QStringLiteral("Overwrite existing code"));
    EXPECT_EQ(w.changedTextWarning->text(),
              QStringLiteral("The program is about to replace the original imagemap with the new one. You may want "
                             "to check that nothing of value in the code is accidently replaced and deleted before "
                             "you continue."));
    EXPECT_EQ(w.inspectLabel->text(), QStringLiteral("Inspect code"));
    EXPECT_EQ(w.dontChk->text(), QStringLiteral("Don't show again"));
    EXPECT_FALSE(w.dontChk->isChecked());
    EXPECT_EQ(w.cancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w.saveBtn->text(), QStringLiteral("Save"));
    EXPECT_TRUE(w.saveBtn->isDefault());
    EXPECT_FALSE(w.cancelBtn->isDefault());
    EXPECT_EQ(w.GroupBox1->title(), QStringLiteral("Old code"));
    EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("New code"));
    // The texts beside the icon; under them one row from the window's left
    // edge: the triangle and its label, the box, Cancel and Save.
    dialogchecks::expectColumn(w, {w.StaticText1, w.changedTextWarning});
    // The row is checked while the sheet is closed, and the triangle is clicked only at the end,
    // because the height checks below hold for the closed sheet only.
    dialogchecks::expectRow(w, {w.disTriangle, w.inspectLabel, w.dontChk, w.cancelBtn, w.saveBtn});
    EXPECT_LT(w.disTriangle->x(), w.Canvas11->x());
    EXPECT_GT(w.saveBtn->y(), w.changedTextWarning->geometry().bottom());
    // The closed sheet ends below the buttons: the code is out of sight.
    EXPECT_FALSE(w.oldCode->isVisible());
    EXPECT_FALSE(w.newCode->isVisible());
    EXPECT_LT(w.saveBtn->geometry().bottom(), w.height());
    // Together with the line above this bounds the margin under the buttons. QRect::bottom() is
    // the last row inside the button, so with a bottom of 199 the height has to lie between 200
    // and 220, which leaves at most 20 free rows.
    EXPECT_GE(w.saveBtn->geometry().bottom() + 21, w.height());
    // Open, the old code over the new below the buttons.
    w.disTriangle->click();
    // Visibility and order of the code boxes are checked only after the click, since in the closed
    // sheet they are hidden.
    dialogchecks::expectColumn(w, {w.GroupBox1, w.GroupBox2});
    EXPECT_GT(w.GroupBox1->y(), w.saveBtn->geometry().bottom());
    EXPECT_LT(w.GroupBox1->x(), w.Canvas11->x());
    EXPECT_TRUE(w.oldCode->isReadOnly());
    EXPECT_TRUE(w.newCode->isReadOnly());
}

TEST_F(DocumentDialogs, SmallSheetLayouts)
{
    // Cancel 12 pixels to the left of the positive button, which ends the
    // row at the text column's right edge.
    auto expectButtons = [](const QWidget &w, const QWidget &text, const QWidget &cancel, const QWidget &ok) {
        dialogchecks::expectRow(w, {&cancel, &ok});
        // QRect::right() is x + width - 1, hence the extra 1. A Cancel button at x 100 with width
        // 80 has right() 179; with OK at 192 the gap is 192 - 179 - 1 = 12.
        EXPECT_EQ(ok.x() - cancel.geometry().right() - 1, 12);
        // Both sides use right(), so its offset of one cancels out and the edges can be compared
        // directly.
        EXPECT_EQ(ok.geometry().right(), text.geometry().right());
        EXPECT_GT(ok.y(), text.geometry().bottom());
    };

    styledTextWin s(doc, &docWindow);
    s.show();
    EXPECT_EQ(s.StaticText1->text(), QStringLiteral("Remove textstyles"));
    EXPECT_EQ(s.styledTextWarning->text(),
              QStringLiteral("The text in the file seems to be styled. The text in the saved file will not be. "
                             "Please see the documentation for more information."));
    EXPECT_EQ(s.PushButton1->text(), QStringLiteral("Save"));
    EXPECT_EQ(s.PushButton2->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(s.PushButton1->isDefault());
    dialogchecks::expectColumn(s, {s.StaticText1, s.styledTextWarning});
    expectButtons(s, *s.styledTextWarning, *s.PushButton2, *s.PushButton1);

    nameChangedWin n(settings, &docWindow);
    n.show();
    EXPECT_EQ(n.StaticText1->text(), QStringLiteral("Map name has changed"));
    EXPECT_EQ(n.styledTextWarning1->text(),
              QStringLiteral("You will need to manually update any IMG-tags in your code that uses the map."));
    EXPECT_EQ(n.dontShowChk->text(), QStringLiteral("Don't show again"));
    EXPECT_FALSE(n.dontShowChk->isChecked());
    EXPECT_EQ(n.PushButton1->text(), QStringLiteral("OK"));
    EXPECT_TRUE(n.PushButton1->isDefault());
    dialogchecks::expectColumn(n, {n.StaticText1, n.styledTextWarning1, n.dontShowChk});
    // This notice has a single button, so expectButtons, which needs a Cancel beside it, does not
    // fit; the edge and the order are checked by hand.
    EXPECT_EQ(n.PushButton1->geometry().right(), n.styledTextWarning1->geometry().right());
    EXPECT_GT(n.PushButton1->y(), n.dontShowChk->geometry().bottom());

    revertWin r(doc, &docWindow);
    r.show();
    EXPECT_EQ(r.StaticText1->text(), QStringLiteral("Discard changes?"));
    EXPECT_EQ(r.StaticText2->text(),
              QStringLiteral("Do you want to revert to the last saved version of the imagemap? This can not be undone."));
    EXPECT_EQ(r.okBtn->text(), QStringLiteral("Revert"));
    EXPECT_EQ(r.cancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(r.okBtn->isDefault());
    dialogchecks::expectColumn(r, {r.StaticText1, r.StaticText2});
    expectButtons(r, *r.StaticText2, *r.cancelBtn, *r.okBtn);

    saveWin v(doc, nullptr, &docWindow);
    v.show();
    // Both names have to point to the same icon widget. Code that uses either of them then reaches
    // the same object.
    EXPECT_EQ(v.Canvas1, v.Canvas11);
    EXPECT_EQ(v.saveTxt->text(), QStringLiteral("Save changes?"));
    EXPECT_EQ(v.info->text(), QStringLiteral("If you don't save, your changes will be lost."));
    EXPECT_EQ(v.dontSaveBtn->text(), QStringLiteral("Don't save"));
    EXPECT_EQ(v.cancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(v.okBtn->text(), QStringLiteral("Save"));
    EXPECT_TRUE(v.okBtn->isDefault());
    EXPECT_FALSE(v.dontSaveBtn->isDefault());
    // "Don't save" at the left under the texts.
    dialogchecks::expectColumn(v, {v.saveTxt, v.info, v.dontSaveBtn});
    // All three buttons share one row, although "Don't save" also belongs to the text column
    // above. expectButtons then checks the gap and the right edge for the other two.
    dialogchecks::expectRow(v, {v.dontSaveBtn, v.cancelBtn, v.okBtn});
    expectButtons(v, *v.info, *v.cancelBtn, *v.okBtn);
}

TEST_F(DocumentDialogs, MovableDialogLayouts)
{
    replaceIntoWin r(doc);
    r.show();
    EXPECT_EQ(r.StaticText1->text(), QStringLiteral("Replace imagemap?"));
    EXPECT_EQ(r.okBtn->text(), QStringLiteral("Replace"));
    EXPECT_EQ(r.cancelBtn->text(), QStringLiteral("Cancel"));
    // Neither button may be the default, so that Return cannot replace a map by accident of
    // typing. The mouse test further down checks the same rule with real keys.
    EXPECT_FALSE(r.okBtn->isDefault());
    EXPECT_FALSE(r.cancelBtn->isDefault());
    dialogchecks::expectColumn(r, {r.StaticText1, r.infoTxt});
    dialogchecks::expectRow(r, {r.cancelBtn, r.okBtn});
    EXPECT_EQ(r.okBtn->geometry().right(), r.infoTxt->geometry().right());
    // The name goes in unchanged, into the first marker only.
    r.init(QStringLiteral("nav %1 & \"bar\""));
    // The name itself contains %1, an ampersand and quotes. A second round of substitution would
    // swallow that %1, so its presence in the result shows that the text was filled in once only.
    EXPECT_EQ(r.infoTxt->text(),
              QStringLiteral("An imagemap with the name \"nav %1 & \"bar\"\" does already exist in the file. "
                             "Do you want to replace that map?"));

    // The number given to the constructor appears in the first text: 3 gives "You have 3
    // documents".
    reviewChangesWin q(3);
    q.show();
    EXPECT_EQ(q.StaticText1->text(),
              QStringLiteral("You have 3 documents with unsaved changes. Do you want to review these changes "
                             "before quitting?"));
    EXPECT_EQ(q.StaticText2->text(), QStringLiteral("If you don't review your documents, all changes will be lost."));
    EXPECT_EQ(q.discardBtn->text(), QStringLiteral("Discard Changes"));
    EXPECT_EQ(q.cancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(q.reviewBtn->text(), QStringLiteral("Review Changes…"));
    EXPECT_TRUE(q.reviewBtn->isDefault());
    EXPECT_FALSE(q.discardBtn->isDefault());
    dialogchecks::expectColumn(q, {q.StaticText1, q.StaticText2, q.discardBtn});
    dialogchecks::expectRow(q, {q.discardBtn, q.cancelBtn, q.reviewBtn});
    EXPECT_EQ(q.reviewBtn->geometry().right(), q.StaticText2->geometry().right());
}

// ---- Answers

TEST_F(DocumentDialogs, StyledTextAndRevertAnswerThroughTheDocument)
{
    // True, because Save is the default button here and Return has to give the same answer as a
    // click on it.
    auto styled = frameKeys<styledTextWin>(true);
    styled.push_back({"Save", [](styledTextWin &w) { w.PushButton1->click(); }, true});
    styled.push_back({"Cancel", [](styledTextWin &w) { w.PushButton2->click(); }, false});
    expectAnswers<styledTextWin>([&] { return std::make_unique<styledTextWin>(doc, &docWindow); }, styled);

    auto revert = frameKeys<revertWin>(true);
    revert.push_back({"Revert", [](revertWin &w) { w.okBtn->click(); }, true});
    revert.push_back({"Cancel", [](revertWin &w) { w.cancelBtn->click(); }, false});
    expectAnswers<revertWin>([&] { return std::make_unique<revertWin>(doc, &docWindow); }, revert);
}

TEST_F(DocumentDialogs, CompareCodeAnswersAndOnlySaveStoresTheBox)
{
    auto ways = frameKeys<compareCodeWin>(true);
    ways.push_back({"Save", [](compareCodeWin &w) { w.saveBtn->click(); }, true});
    ways.push_back({"Cancel", [](compareCodeWin &w) { w.cancelBtn->click(); }, false});
    expectAnswers<compareCodeWin>([&] { return std::make_unique<compareCodeWin>(doc, settings, &docWindow); }, ways);

    // The rule behind the rows: after Save the setting is the opposite of the box, after Cancel it
    // is what it was before. In the second row the box is checked and saved, so true becomes
    // false.
    struct Case {
        bool before;
        bool check;
        bool save;
        bool after;
    } cases[] = {
        {true, false, true, true},
        {true, true, true, false},
        {false, false, true, true},   // Save stores the box every time
        {true, true, false, true},    // Cancel stores nothing
        {false, false, false, false},
    };
    for (const Case &c : cases) {
        // Set before the sheet is built and answered, so that the value read at the end can only
        // differ through the sheet.
        settings.compareCode = c.before;
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &w = dynamic_cast<compareCodeWin &>(d);
            w.dontChk->setChecked(c.check);
            (c.save ? w.saveBtn : w.cancelBtn)->click();
        });
        compareCodeWin w(doc, settings, &docWindow);
        w.ShowModal();
        // On failure the three flags are printed as digits: 110 is the row that starts from true,
        // checks the box and cancels.
        EXPECT_EQ(settings.compareCode, c.after) << c.before << c.check << c.save;
    }
}

TEST_F(DocumentDialogs, CompareCodeKeysToggleTheBoxAndTheCodeWithoutClosing)
{
    // The sheet has to open with the code hidden, or closedHeight below would be the height of the
    // open sheet and the comparisons would be the wrong way round.
    settings.compareCodeShowCode = false;
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &w = dynamic_cast<compareCodeWin &>(d);
        typeKey(w, Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(w.dontChk->isChecked());
        // Ctrl+D and Ctrl+Shift+D both flip the box, so the second key undoes the first. The box
        // ends as it began.
        typeKey(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(w.dontChk->isChecked());

        const int closedHeight = w.height();
        typeKey(w, Qt::Key_I);
        EXPECT_FALSE(w.disTriangle->isChecked());
        typeKey(w, Qt::Key_I, Qt::ControlModifier);
        EXPECT_TRUE(w.disTriangle->isChecked());
        EXPECT_GT(w.height(), closedHeight);
        EXPECT_TRUE(w.oldCode->isVisible());
        // The setting changes as soon as the triangle turns, while the sheet is still open. Unlike
        // the "Don't show again" box it does not wait for Save.
        EXPECT_TRUE(settings.compareCodeShowCode);
        typeKey(w, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(w.height(), closedHeight);
        EXPECT_FALSE(settings.compareCodeShowCode);
        EXPECT_TRUE(w.isVisible());
        w.cancelBtn->click();
    });
    compareCodeWin w(doc, settings, &docWindow);
    w.ShowModal();
    // The expectations above run inside the callback. If no dialog had come up, they would be
    // skipped without a word; this count makes that a failure.
    EXPECT_EQ(runner.shown, 1);
}

TEST_F(DocumentDialogs, CompareCodeOpensAsTheTriangleWasLeft)
{
    settings.compareCodeShowCode = false;
    {
        // The inner block ends the first sheet before the next one is built, so the state can only
        // travel through the setting.
        compareCodeWin w(doc, settings, &docWindow);
        w.show();
        EXPECT_FALSE(w.disTriangle->isChecked());
        EXPECT_FALSE(w.oldCode->isVisible());
        const int closedHeight = w.height();
        // A click on the label turns the triangle as a click on it does.
        QTest::mouseClick(w.inspectLabel, Qt::LeftButton);
        EXPECT_TRUE(w.disTriangle->isChecked());
        EXPECT_GT(w.height(), closedHeight);
        EXPECT_TRUE(w.oldCode->isVisible());
        // Label and triangle are mixed: the label opens, the triangle closes, the label opens
        // again. The setting is therefore true when the block ends, which is what the second sheet
        // starts from.
        w.disTriangle->click();
        EXPECT_EQ(w.height(), closedHeight);
        QTest::mouseClick(w.inspectLabel, Qt::LeftButton);
        EXPECT_TRUE(settings.compareCodeShowCode);
    }
    compareCodeWin next(doc, settings, &docWindow);
    // Checked before show(): the triangle takes its state from the setting in the constructor.
    EXPECT_TRUE(next.disTriangle->isChecked());
    next.show();
    EXPECT_TRUE(next.oldCode->isVisible());
    EXPECT_TRUE(next.newCode->isVisible());
}

TEST_F(DocumentDialogs, NameChangedOkStoresTheInverseOfTheBox)
{
    // OK stores the opposite of the box and Escape leaves the old value. The third row shows that
    // an unchecked box turns a false setting back to true; the last shows that a checked box is
    // forgotten on Escape.
    struct Case {
        bool before;
        bool check;
        bool escape;
        bool after;
    } cases[] = {
        {true, false, false, true},
        {true, true, false, false},
        {false, false, false, true},
        {true, true, true, true},   // Escape stores nothing
    };
    for (const Case &c : cases) {
        settings.nameChangedWarning = c.before;
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &n = dynamic_cast<nameChangedWin &>(d);
            n.dontShowChk->setChecked(c.check);
            // Return stands for OK here, being the default button, so the row also covers the
            // keyboard path to storing the box.
            typeKey(n, c.escape ? Qt::Key_Escape : Qt::Key_Return);
            EXPECT_FALSE(n.isVisible());
        });
        nameChangedWin n(settings, &docWindow);
        n.ShowModal();
        EXPECT_EQ(settings.nameChangedWarning, c.after) << c.before << c.check << c.escape;
    }
}

TEST_F(DocumentDialogs, ReplaceIntoIsAnsweredWithTheMouse)
{
    // Written out instead of taken from frameKeys, because Return and Enter must not answer this
    // dialog.
    const std::vector<Way<replaceIntoWin>> ways = {
        {"Replace", [](replaceIntoWin &w) { w.okBtn->click(); }, true},
        {"Cancel", [](replaceIntoWin &w) { w.cancelBtn->click(); }, false},
        {"Escape", [](replaceIntoWin &w) { typeKey(w, Qt::Key_Escape); }, false},
        {"close box", [](replaceIntoWin &w) { w.close(); }, false},
    };
    expectAnswers<replaceIntoWin>(
        [&] {
            // init has to come before ShowModal, since it puts the name of the map into the
            // question.
            auto w = std::make_unique<replaceIntoWin>(doc);
            w->init(QStringLiteral("nav"));
            return w;
        },
        ways);

    // Return and Enter press no button, whichever has the focus.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Starts as true so that the false expected at the end has to come from the dialog's
        // closing.
        doc.getResult = true;
        bool open = false;
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &w = dynamic_cast<replaceIntoWin &>(d);
            typeKey(w, key);
            // The first key goes to whatever has the focus when the dialog opens, the second to
            // the focused Replace button. Neither may press it.
            w.okBtn->setFocus();
            typeKey(w, key);
            // Noted inside the callback, because by the time ShowModal returns the runner has
            // closed the dialog.
            open = w.isVisible();
        });
        replaceIntoWin w(doc);
        w.ShowModal();
        EXPECT_TRUE(open);
        EXPECT_FALSE(doc.getResult);   // the close box afterwards answers Cancel
    }
}

TEST_F(DocumentDialogs, SaveChangesAnswersWhatSavingAnswers)
{
    for (bool saved : {true, false}) {
        SCOPED_TRACE(saved);
        int saves = 0;
        bool hiddenWhileSaving = false;
        // Lets the save function look at the sheet that called it. Each call of make points it to
        // the new sheet, as expectAnswers builds one for every pass.
        QDialog *current = nullptr;
        const auto make = [&] {
            auto w = std::make_unique<saveWin>(
                doc,
                [&] {
                    ++saves;
                    // Sampled during the save itself: the sheet has to be out of the way before
                    // saving begins, not merely after it.
                    hiddenWhileSaving = current && !current->isVisible();
                    return saved;
                },
                &docWindow);
            current = w.get();
            return w;
        };
        // Return and Enter press Save, and Save answers whatever the save function returns. A save
        // that fails or is cancelled therefore gives false, the same as Cancel.
        auto ways = frameKeys<saveWin>(saved);
        ways.push_back({"Save", [](saveWin &w) { w.okBtn->click(); }, saved});
        // The answer is true in both rounds of the loop, since this button goes on without calling
        // the save function; the count of saves below would show a call.
        ways.push_back({"Don't save", [](saveWin &w) { w.dontSaveBtn->click(); }, true});
        ways.push_back({"Ctrl+D", [](saveWin &w) { typeKey(w, Qt::Key_D, Qt::ControlModifier); }, true});
        ways.push_back({"Ctrl+Shift+D",
                        [](saveWin &w) { typeKey(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); }, true});
        ways.push_back({"Cancel", [](saveWin &w) { w.cancelBtn->click(); }, false});
        expectAnswers<saveWin>(make, ways);
        // Return, Enter and Save, each twice.
        EXPECT_EQ(saves, 6);
        EXPECT_TRUE(hiddenWhileSaving);
    }
}

// ---- The attributes palette

TEST_F(DocumentDialogs, SheetsHideThePaletteWhileOpenAndShowItAfterEitherButton)
{
    using Make = std::function<std::unique_ptr<documentDialog>()>;
    // The buttons are named by their captions, because the three classes use different members for
    // them.
    struct Case {
        const char *name;
        Make make;
        const char *yes;
        const char *no;
    } cases[] = {
        {"compare code", [&] { return std::make_unique<compareCodeWin>(doc, settings, &docWindow); }, "Save", "Cancel"},
        {"styled text", [&] { return std::make_unique<styledTextWin>(doc, &docWindow); }, "Save", "Cancel"},
        {"revert", [&] { return std::make_unique<revertWin>(doc, &docWindow); }, "Revert", "Cancel"},
    };
    for (const Case &c : cases) {
        // No button has the caption "close box", so the callback clicks nothing and the sheet is
        // left for the runner to close. That covers the third way out.
        for (const char *button : {c.yes, c.no, "close box"}) {
            SCOPED_TRACE(std::string(c.name) + " " + button);
            ScopedPaletteHook palette;
            std::vector<bool> whileOpen;
            ScopedDialogRunner runner([&](QDialog &d) {
                // Copied before a button is pressed. It has to hold a single false by then: hidden
                // already, and not yet shown again.
                whileOpen = palette.calls;
                for (QPushButton *b : d.findChildren<QPushButton *>())
                    if (b->text() == QString::fromUtf8(button))
                        b->click();
            });
            // The temporary pointer lives until the end of the statement, so the sheet exists
            // throughout ShowModal.
            c.make()->ShowModal();
            EXPECT_EQ(whileOpen, std::vector<bool>({false}));
            EXPECT_EQ(palette.calls, std::vector<bool>({false, true}));
        }
    }
}

TEST_F(DocumentDialogs, NoticeAndMovableDialogsLeaveThePaletteAlone)
{
    // One hook and one runner serve all three dialogs, so a palette call from any of them would be
    // found in the list at the end.
    ScopedPaletteHook palette;
    ScopedDialogRunner runner([](QDialog &d) { d.close(); });
    nameChangedWin(settings, &docWindow).ShowModal();
    replaceIntoWin(doc).ShowModal();
    app().rwIsOpen = true;
    reviewChangesWin(2).ShowModal();
    EXPECT_EQ(runner.shown, 3);
    EXPECT_TRUE(palette.calls.empty());
}

// A window registered as a document window; its close can be refused.
class FakeDocumentWindow : public QWidget {
public:
    // The list is shared between windows and not owned, so it has to outlive them. Tests declare
    // it before the windows for that reason.
    explicit FakeDocumentWindow(std::vector<FakeDocumentWindow *> *closed)
        : m_closed(closed)
    {
        // Registration is what makes the window count as a document for the dialogs, which find
        // the open documents through the register.
        WindowRegister::instance().add(this, WindowRegister::Kind::Document);
    }
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Recorded before the decision, so the list holds the windows that were asked to close,
        // including one that refuses.
        m_closed->push_back(this);
        if (refuse) {
            // A refusal has to do both: abortQuit tells the quit to stop, and the ignored event
            // keeps the window on screen.
            app().abortQuit = true;
            event->ignore();
        } else {
            event->accept();
        }
    }

private:
    std::vector<FakeDocumentWindow *> *m_closed;
};

TEST_F(DocumentDialogs, SaveChangesShowsThePaletteForADocumentThatStaysOrAnotherOne)
{
    std::vector<FakeDocumentWindow *> closed;
    FakeDocumentWindow own(&closed);
    FakeDocumentWindow other(&closed);
    own.show();
    // The palette comes back if a document remains to use it: after Cancel the own one does,
    // otherwise another visible one has to. Only "Don't save" and "Save" without another visible
    // window leave it hidden, giving {false}.
    struct Case {
        const char *button;
        bool otherVisible;
        std::vector<bool> calls;
    } cases[] = {
        {"Cancel", false, {false, true}},
        {"Don't save", true, {false, true}},
        {"Don't save", false, {false}},   // the last visible document closes
        {"Save", true, {false, true}},
        {"Save", false, {false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.otherVisible ? " with another" : " alone"));
        other.setVisible(c.otherVisible);
        ScopedPaletteHook palette;
        ScopedDialogRunner runner([&](QDialog &d) {
            for (QPushButton *b : d.findChildren<QPushButton *>())
                if (b->text() == QString::fromUtf8(c.button))
                    b->click();
        });
        saveWin(doc, [] { return true; }, &own).ShowModal();
        EXPECT_EQ(palette.calls, c.calls);
    }
    // A save that does not complete keeps the document open: the palette comes back.
    ScopedPaletteHook palette;
    // With no other document visible, the final true can only come from the own document staying
    // open.
    other.hide();
    ScopedDialogRunner runner([](QDialog &d) { dynamic_cast<saveWin &>(d).okBtn->click(); });
    saveWin(doc, [] { return false; }, &own).ShowModal();
    EXPECT_EQ(palette.calls, std::vector<bool>({false, true}));
}

// ---- Review changes

class ReviewChanges : public DocumentDialogs {
protected:
    void SetUp() override
    {
        for (auto &w : docs) {
            w = std::make_unique<FakeDocumentWindow>(&closed);
            w->show();
        }
        // Registered but not shown. The tests need it to prove that a hidden document is neither
        // asked to close nor counted among the visible ones.
        hiddenDoc = std::make_unique<FakeDocumentWindow>(&closed);
        showAll();
    }
    // Shows the documents, front to back: docs[0], docs[1], docs[2], then
    // the hidden one; the quit has just asked.
    void showAll()
    {
        closed.clear();
        // Each call puts its window in front of the earlier ones, so the order is built from the
        // back: hidden, then 2, 1, 0, which leaves docs[0] in front.
        WindowRegister::instance().bringToFront(hiddenDoc.get());
        for (int i = 2; i >= 0; --i) {
            docs[i]->show();
            WindowRegister::instance().bringToFront(docs[i].get());
        }
        // Earlier runs leave their marks, such as abortQuit set by Cancel and documents hidden by
        // Discard, so every flag and window state is put back before each way. The refuse flags
        // are not reset here.
        app().abortQuit = false;
        app().rwIsOpen = true;
    }
    void run(const std::function<void(reviewChangesWin &)> &way)
    {
        ScopedDialogRunner runner([&](QDialog &d) { way(dynamic_cast<reviewChangesWin &>(d)); });
        // The 2 does not limit the work: the tests expect all three visible documents to be hidden
        // or closed.
        reviewChangesWin(2).ShowModal();
        EXPECT_EQ(runner.shown, 1);
        EXPECT_FALSE(app().rwIsOpen);
    }
    // Declared before the windows and so destroyed after them, as they keep a pointer to it.
    std::vector<FakeDocumentWindow *> closed;
    std::unique_ptr<FakeDocumentWindow> docs[3];
    std::unique_ptr<FakeDocumentWindow> hiddenDoc;
};

TEST_F(ReviewChanges, CancelAbandonsTheQuitAndTouchesNoWindow)
{
    const std::function<void(reviewChangesWin &)> ways[] = {
        [](reviewChangesWin &w) { w.cancelBtn->click(); },
        [](reviewChangesWin &w) { typeKey(w, Qt::Key_Escape); },
        [](reviewChangesWin &w) { typeKey(w, Qt::Key_Period, Qt::ControlModifier); },
        [](reviewChangesWin &w) { w.close(); },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        showAll();
        run(ways[i]);
        EXPECT_TRUE(app().abortQuit);
        // An empty list means that not one window received a close event, so Cancel stops before
        // any document is asked.
        EXPECT_TRUE(closed.empty());
        for (auto &w : docs)
            EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(ReviewChanges, DiscardHidesEveryVisibleDocument)
{
    const std::function<void(reviewChangesWin &)> ways[] = {
        [](reviewChangesWin &w) { w.discardBtn->click(); },
        [](reviewChangesWin &w) { typeKey(w, Qt::Key_D, Qt::ControlModifier); },
        [](reviewChangesWin &w) { typeKey(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        showAll();
        run(ways[i]);
        EXPECT_FALSE(app().abortQuit);
        // The windows disappear by being hidden, not closed. A close event would have been
        // recorded, and could have been refused.
        EXPECT_TRUE(closed.empty());
        for (auto &w : docs)
            EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(ReviewChanges, ReviewClosesFrontToBackUntilOneIsCancelled)
{
    // Review is the default button, so Return has to take the same path as the click.
    for (const char *way : {"button", "Return"}) {
        SCOPED_TRACE(way);
        showAll();
        run([&](reviewChangesWin &w) {
            if (std::string(way) == "Return")
                typeKey(w, Qt::Key_Return);
            else
                w.reviewBtn->click();
        });
        EXPECT_FALSE(app().abortQuit);
        // Exact order matters: the front window first. The hidden document is missing from the
        // list because only visible ones are reviewed.
        EXPECT_EQ(closed, std::vector<FakeDocumentWindow *>({docs[0].get(), docs[1].get(), docs[2].get()}));
    }

    showAll();
    // Set after showAll, in the middle of the order. docs[0] closes, docs[1] is asked and refuses,
    // and docs[2] is not asked at all, so the list ends after two entries and two windows stay
    // visible.
    docs[1]->refuse = true;
    run([](reviewChangesWin &w) { w.reviewBtn->click(); });
    EXPECT_TRUE(app().abortQuit);
    EXPECT_EQ(closed, std::vector<FakeDocumentWindow *>({docs[0].get(), docs[1].get()}));
    EXPECT_FALSE(docs[0]->isVisible());
    EXPECT_TRUE(docs[1]->isVisible());
    EXPECT_TRUE(docs[2]->isVisible());
}

} // namespace
