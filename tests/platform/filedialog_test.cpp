// The dialog behind the default file chooser, built and looked at without
// ever running it.

#include "platform/filetypes.h"
#include "platform/seams.h"
#include "platform/stringstable.h"
#include "common/fakeseams.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Checks the file dialog that seams::makeFileDialog builds from a seams::FileRequest and an
// action, and the filter text that filetypes::nameFilter builds from a list of MIME types. The
// dialog tests fill in a request, take ownership of the returned dialog and read its properties,
// or show it and let pending events run so that its geometry is real. Each test on the fixture has
// a temporary folder of its own, while the settings path is redirected once for the suite. Tests
// that look at filter text call filetypes::initialize first.
class FileDialog : public ::testing::Test {
protected:
    // Googletest calls this once, before the first test of the suite. The directory is static so
    // that it outlives this function: a plain local would be deleted on return, leaving the
    // settings path pointing at nothing while dialogs are still being destroyed.
    static void SetUpTestSuite()
    {
        // Qt's dialog keeps its recent folders in the user's settings when
        // it goes: here they go to a folder of the test's own.
        static QTemporaryDir settingsDir;
        // setPath leaves existing QSettings objects alone, so it has to come before the first
        // dialog is made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }
    // Searches all descendants by object name and gives null when there is no such label. Both
    // outcomes are relied on: if the label's object name changed, the test for requests without a
    // prompt would pass without checking anything.
    static QLabel *promptOf(QFileDialog &d) { return d.findChild<QLabel *>(QStringLiteral("prompt")); }
    QTemporaryDir folder;
};

TEST_F(FileDialog, PromptStandsInFullAboveTheContents)
{
    // Has no space in it, so wrapping at spaces alone cannot shorten it: the dialog has to be wide
    // enough or break it elsewhere.
    const QString longPath = QStringLiteral("pictures/2024/summer-holiday/at-the-seaside/"
                                            "a-rather-long-file-name-for-a-picture-of-the-beach.gif");
    struct Case {
        const char *what;
        seams::FileAction action;
        QString title, prompt;
    } cases[] = {
        {"a missing picture", seams::FileAction::Open, QStringLiteral("Can't find image a.gif"),
         QStringLiteral("Where is the file \"img/a.gif\"?")},
        {"a long path, one word", seams::FileAction::Open,
         QStringLiteral("Can't find image a-rather-long-file-name-for-a-picture-of-the-beach.gif"),
         QStringLiteral("Where is the file \"%1\"?").arg(longPath)},
        {"markup and an ampersand are text", seams::FileAction::Open, QStringLiteral("Can't find image x"),
         QStringLiteral("Where is the file \"<b>tom&amp;jerry</b>&x.gif\"?")},
        {"a long sentence wraps", seams::FileAction::Open, QStringLiteral("Choose Image\u2026"),
         QStringLiteral("Can't find any images in the code that uses the imagemap. ").repeated(4).trimmed()},
        {"a save dialog", seams::FileAction::Save, QStringLiteral("Save As"),
         QStringLiteral("Save the map as a page")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seams::FileRequest req;
        req.title = c.title;
        req.prompt = c.prompt;
        req.buttonCaption = QStringLiteral("Open");
        req.fileTypes = {QStringLiteral("image/gif")};
        req.startFolder = folder.path();
        // The dialog belongs to this turn of the loop and is destroyed at its end, so no case sees
        // the widgets of the one before.
        const std::unique_ptr<QFileDialog> d = seams::makeFileDialog(req, c.action);
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->isVisible());
        // Only Qt's own dialog is made of child widgets; with a native one there would be no label
        // or tree view to find and measure.
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d->windowTitle(), c.title);
        QLabel *prompt = promptOf(*d);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->text(), c.prompt);
        // text() returns the source string whatever the format, so the comparison above would hold
        // even if "<b>" were rendered as bold. The format is what shows that markup stays literal.
        EXPECT_EQ(prompt->textFormat(), Qt::PlainText);

        // Laid out as it would be shown (offscreen, nothing waits).
        d->show();
        // Showing only queues part of the layout work; the geometry read below is final once these
        // events have run.
        QApplication::processEvents();
        EXPECT_TRUE(prompt->isVisible());
        const QRect box = prompt->geometry();
        // geometry() is relative to the label's parent, so this comparison relies on the label
        // being a direct child of the dialog.
        EXPECT_TRUE(d->rect().contains(box)) << box.width() << " in " << d->width();
        // Nothing of the text is cut: the label has the width of its longest
        // word and the height its lines need at its width.
        EXPECT_GE(box.width(), prompt->minimumSizeHint().width());
        EXPECT_GE(box.height(), prompt->heightForWidth(box.width()));
        // Above everything else.
        for (QWidget *w : d->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Hidden widgets may hold a stale geometry, and a child that is a window has screen
            // coordinates, so neither can be compared with the label.
            if (w == prompt || !w->isVisible() || w->isWindow())
                continue;
            EXPECT_LE(box.bottom(), w->geometry().top()) << w->metaObject()->className() << " "
                                                         << w->objectName().toStdString();
        }
        d->hide();
    }
}

TEST_F(FileDialog, RequestsWithoutPromptHaveNoPromptLine)
{
    // The prompt is left at its default, and the same request serves both actions.
    seams::FileRequest req;
    req.title = QStringLiteral("Open");
    for (auto action : {seams::FileAction::Open, seams::FileAction::Save}) {
        const std::unique_ptr<QFileDialog> d = seams::makeFileDialog(req, action);
        EXPECT_EQ(promptOf(*d), nullptr);
    }
}

// Both dialogs come from one request, so the differences in accept mode and file mode stem from
// the action alone.
TEST_F(FileDialog, RequestSetsModeButtonTypesFolderAndName)
{
    seams::FileRequest req;
    req.title = QStringLiteral("Save Into");
    req.prompt = QStringLiteral("Choose a page");
    // Neither "Open" nor "Save", so a button that kept its default label cannot pass for one that
    // took the caption.
    req.buttonCaption = QStringLiteral("Replace");
    req.fileTypes = {QStringLiteral("image/png"), QStringLiteral("image/gif")};
    req.startFolder = folder.path();
    req.suggestedName = QStringLiteral("index.html");

    filetypes::initialize();
    const std::unique_ptr<QFileDialog> open = seams::makeFileDialog(req, seams::FileAction::Open);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->labelText(QFileDialog::Accept), QStringLiteral("Replace"));
    EXPECT_EQ(open->nameFilters(), QStringList{filetypes::nameFilter(req.fileTypes)});
    // Both sides of the comparison above come from nameFilter, so an empty result could match
    // itself. The literal pattern rules that out.
    EXPECT_TRUE(open->nameFilters().value(0).contains(QStringLiteral("*.png")));
    // The temporary folder may be reached through a symbolic link, so both paths are resolved
    // before they are compared.
    EXPECT_EQ(QDir(open->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());

    const std::unique_ptr<QFileDialog> save = seams::makeFileDialog(req, seams::FileAction::Save);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, as index.html does not in this empty folder;
    // ExistingFile would refuse it.
    EXPECT_EQ(save->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(save->labelText(QFileDialog::Accept), QStringLiteral("Replace"));
    save->show();
    QApplication::processEvents();
    // first() must not be called on an empty list, so the test stops here if nothing is selected.
    ASSERT_FALSE(save->selectedFiles().isEmpty());
    // selectedFiles() gives full paths; only the last part is the suggested name.
    EXPECT_EQ(QFileInfo(save->selectedFiles().first()).fileName(), QStringLiteral("index.html"));
    save->hide();
}

TEST_F(FileDialog, TheDetailColumnsShowTheirTextsWholeOnTheScreen)
{
    // A folder, a page of some kilobytes and pictures of nearly a megabyte
    // and of some megabytes, last changed in different months.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pictures")));
    const struct {
        const char *name;
        qint64 size;
        int month;
    } files[] = {{"index.html", 59700, 12}, {"photo.png", 1048000, 9}, {"wide.gif", 5500000, 5}};
    for (const auto &f : files) {
        QFile file(QDir(folder.path()).filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing any content, which is all the size column needs.
        ASSERT_TRUE(file.resize(f.size));
        // Comes after resize, which would itself set the modification time to now. The file must
        // still be open for this call.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, f.month, 15), QTime(13, 53, 41)),
                                     QFileDevice::FileModificationTime));
    }
    filetypes::initialize();
    ScopedSystem system;
    struct Case {
        const char *what;
        seams::FileAction action;
        QStringList types;
        QRect screen;
    } cases[] = {
        {"open a page or picture", seams::FileAction::Open,
         {QStringLiteral("text/html"), QStringLiteral("image/png"), QStringLiteral("image/gif")}, QRect(0, 0, 1600, 1200)},
        {"save a page", seams::FileAction::Save, {QStringLiteral("text/html")}, QRect(0, 0, 1600, 1200)},
        {"a small screen", seams::FileAction::Open, {QStringLiteral("image/png")}, QRect(40, 30, 560, 420)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the dialog is made, so that the size chosen while building it can already
        // depend on this screen.
        system.fake.screen = c.screen;
        seams::FileRequest req;
        req.title = QStringLiteral("Open");
        req.prompt = QStringLiteral("Select a file.");
        req.fileTypes = c.types;
        req.startFolder = folder.path();
        const std::unique_ptr<QFileDialog> d = seams::makeFileDialog(req, c.action);
        // The tree view with its size, kind and date columns belongs to the detail mode; the list
        // mode uses another view.
        d->setViewMode(QFileDialog::Detail);
        d->show();
        auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QAbstractItemModel *model = view->model();
        // Qt's file system model reads the folder in the background, so rows arrive after show().
        // Two is the least a case displays: saving a page lists the folder "pictures" and
        // index.html, the pictures being filtered out. After five seconds without them the test
        // fails.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) >= 2; }, 5000));
        QApplication::processEvents();

        // No more than the free area holds, frame included.
        const QRect frame = d->frameGeometry();
        EXPECT_LE(frame.width(), c.screen.width());
        EXPECT_LE(frame.height(), c.screen.height());

        // Each size, kind and date fits its column with the margins of a
        // cell, as the view draws it; where the screen has the room, the
        // view shows the columns side by side without scrolling.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // The view's own font, since the cells are drawn with it and another font would give other
        // widths.
        const QFontMetrics metrics(view->font());
        QHeaderView *header = view->header();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            // Starts at 1 because column 0 holds the file name, which may be of any length and is
            // not held to this rule.
            for (int column = 1; column < model->columnCount(view->rootIndex()); ++column) {
                // A hidden section reports a size of 0, which any text would exceed.
                if (header->isSectionHidden(column))
                    continue;
                const QString text = model->index(row, column, view->rootIndex()).data().toString();
                // With a focus margin of 2, margins is 2 * (2 + 1) = 6, so a text 70 pixels wide
                // needs a section of at least 76.
                EXPECT_LE(metrics.horizontalAdvance(text) + margins, header->sectionSize(column))
                    << text.toStdString() << " in column " << column;
            }
        }
        // Holds for the two cases 1600 wide; on the screen 560 wide the columns may scroll.
        if (c.screen.width() >= 1000)
            EXPECT_LE(header->length(), view->viewport()->width());
        d->hide();
    }
}

TEST(FileTypes, FiltersNameTheKindsAPersonReadsWithEveryPattern)
{
    filetypes::initialize();
    // The expected text names each kind once, in the order the types first bring it up, then lists
    // the patterns of every type in request order. JPEG, PNG and GIF thus share one "Pictures",
    // while HTML with PNG gives "Web pages, Pictures" before the patterns of both.
    struct Case {
        QStringList types;
        const char *filter;
    } cases[] = {
        {{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/gif")},
         "Pictures (*.jpg *.jpeg *.jpe *.jfif *.png *.gif)"},
        {{QStringLiteral("text/html")}, "Web pages (*.htm *.html *.shtml)"},
        {{QStringLiteral("text/ncsa")}, "NCSA map files (*.map)"},
        {{QStringLiteral("text/cern")}, "CERN map files (*.conf)"},
        {{QStringLiteral("image/gif")}, "Pictures (*.gif)"},
        {{QStringLiteral("text/html"), QStringLiteral("image/png")}, "Web pages, Pictures (*.htm *.html *.shtml *.png)"},
        // No known type: no filter, every file shows.
        {{}, ""},
        {{QStringLiteral("text/plain")}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filetypes::nameFilter(c.types), QString::fromUtf8(c.filter)) << c.filter;

    // Every extension a type declares stays a pattern of its filter.
    for (const filetypes::FileType &t : filetypes::all())
        for (const QString &e : filetypes::extensionsOf(t.name))
            EXPECT_TRUE(filetypes::nameFilter({t.name}).contains(QStringLiteral("*.") + e)) << e.toStdString();

    // The names are the user's language's.
    stringstable::install({{QStringLiteral("Pictures"), QStringLiteral("Bilder")},
                           {QStringLiteral("Web pages"), QStringLiteral("Webseiten")}});
    // There is no second initialize after the install, so the label has to follow the new table by
    // itself. The patterns stay as they were.
    EXPECT_EQ(filetypes::nameFilter({QStringLiteral("image/png"), QStringLiteral("image/gif")}),
              QStringLiteral("Bilder (*.png *.gif)"));
    EXPECT_EQ(filetypes::nameFilter({QStringLiteral("text/html")}), QStringLiteral("Webseiten (*.htm *.html *.shtml)"));
    // The table outlives this test, so it is emptied again; otherwise later tests in the same
    // process would get "Bilder" for "Pictures". The checks above are EXPECTs, which do not return
    // on failure, so this line is still reached.
    stringstable::install({});
}

} // namespace
