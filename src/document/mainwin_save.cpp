// Saving the map into its page, Save Into another page, and Revert. The
// work is done by the saving functions of src/files; the document's change
// notices bring the window up to date.

#include "mainwin.h"

#include "files/pagereverting.h"
#include "files/pagesaving.h"
#include "platform/menumodel.h"

void mainWin::installSaving()
{
    MenuModel &bar = menus();
    bar.addHandler(this, QStringLiteral("FileSave"), std::function<bool()>([this] { return FileSave_Action(); }));
    bar.addHandler(this, QStringLiteral("FileSaveinto"), std::function<bool()>([this] { return FileSaveinto_Action(); }));
    bar.addHandler(this, QStringLiteral("FileRevert"), std::function<bool()>([this] { return FileRevert_Action(); }));
}

bool mainWin::save(bool insertMode)
{
    // A map made from a picture has no page yet.
    if (m.page.codeSrc.isEmpty())
        return saveAs(false);
    return pageSaving::save(m, settings(), insertMode, this);
}

bool mainWin::FileSave_Action()
{
    save(false);
    return true;
}

bool mainWin::FileSaveinto_Action()
{
    pageSaving::saveInto(m, settings(), this);
    return true;
}

bool mainWin::FileRevert_Action()
{
    pageReverting::revert(m, settings(), this);
    return false;
}
