#pragma once
// The program's menu bar: File, Edit, Object and Window, with the About item
// as the last child of the Window menu. One instance, built on first use,
// shown in every document window and in the application window.

#include "platform/menumodel.h"

class defaultMenubar : public MenuModel {
    Q_OBJECT
public:
    // Builds the whole tree (English captions, shortcuts, AutoEnable flags).
    explicit defaultMenubar(QObject *parent = nullptr);
    // The one instance of the program, built on the first call.
    static defaultMenubar &instance();
};

// Localizes every caption of the bar and takes the keys of Zoom In, Zoom Out
// and the four stacking-order commands from the texts "cmd=" and "cmd-".
// The application calls it once, at start-up, after the settings are read.
void initMenus(MenuModel &bar);

// Accessors of the items that other code addresses, in the application's
// menu bar (MenuModel::applicationMenuBar(), else defaultMenubar::instance()).
// nullptr when no item has that name and index.
MenuItem *FileMenu();
MenuItem *FileImport();
MenuItem *FileExport();
MenuItem *FileCheckforUpdates();
MenuItem *EditMenu();
MenuItem *EditSelectAll();
MenuItem *ObjectMenu();
MenuItem *OrderMove(int index);
MenuItem *ObjectShowObjectOrder();
MenuItem *AlignMenu(int index);
MenuItem *WindowsMenu();
MenuItem *WindowsShowTagswindow();
MenuItem *WindowZoomIn();
MenuItem *WindowZoomOut();
MenuItem *mapsMenu();
MenuItem *AppleAboutzentar();
