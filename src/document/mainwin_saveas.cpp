// Save As and Preview. The pages are built and written by the functions of
// src/files; the window answers for its document.

#include "mainwin.h"

#include "files/saveaspage.h"
#include "platform/menumodel.h"

void mainWin::installSaveAs()
{
    MenuModel &bar = menus();
    bar.addHandler(this, QStringLiteral("FileSaveas"), std::function<bool()>([this] { return FileSaveas_Action(); }));
    bar.addHandler(this, QStringLiteral("EditPreview"), std::function<bool()>([this] { return EditPreview_Action(); }));
}

bool mainWin::saveAs(bool preview)
{
    return preview ? saveAsPage::preview(m, settings(), this) : saveAsPage::saveAs(m, settings(), this);
}

bool mainWin::FileSaveas_Action()
{
    saveAs(false);
    return false;
}

bool mainWin::EditPreview_Action()
{
    saveAs(true);
    return false;
}
