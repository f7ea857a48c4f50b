/*
 * Builds the menu tree from tables of rows, translates it and gives other code access to its items
 * by name. The constructor adds the four bar menus, then their rows, then the rows of the
 * submenus, which it finds again by name. initMenus works on the finished tree and overwrites
 * captions and some keys in place. The accessors search the current bar on each call, so the names
 * in the tables tie the tree, the translation and the callers together.
 */
#include "menubar.h"

#include "settings/localization.h"

namespace {

using Kind = MenuItem::Kind;
constexpr bool On = true;
constexpr bool Off = false;

// One row of the tree: a command, a separator ("-") or a submenu title.
struct Row {
    // Commands of one family share a name and differ in index, as the four OrderMove rows do.
    const char *name;
    const char *text;
    const char *shortcut = "";
    bool autoEnable = On;
    int index = MenuItem::NoIndex;
    Kind kind = Kind::Plain;
    bool submenu = false;
};

Row sep(const char *name)
{
    return Row{name, "-"};
}

Row submenu(const char *name, const char *text)
{
    return Row{name, text, "", Off, MenuItem::NoIndex, Kind::Plain, true};
}

// A submenu's title has to be added before its own rows, because the constructor finds the parent
// by name with item().
void addRows(MenuModel &bar, MenuItem *parent, std::initializer_list<Row> rows)
{
    for (const Row &r : rows) {
        // Captions are read as UTF-8 because of the "…" in them; the names are plain ASCII.
        MenuItem *it = bar.add(parent, QString::fromLatin1(r.name), QString::fromUtf8(r.text), r.kind);
        it->setAutoEnable(r.autoEnable);
        it->setIndex(r.index);
        it->setKeyboardShortcut(QString::fromUtf8(r.shortcut));
        if (r.submenu)
            it->setSubmenu(true);
    }
}

} // namespace

defaultMenubar::defaultMenubar(QObject *parent) : MenuModel(parent)
{
    MenuItem *file = add(nullptr, QStringLiteral("FileMenu"), QStringLiteral("File"));
    MenuItem *edit = add(nullptr, QStringLiteral("EditMenu"), QStringLiteral("Edit"));
    MenuItem *object = add(nullptr, QStringLiteral("ObjectMenu"), QStringLiteral("Object"));
    MenuItem *window = add(nullptr, QStringLiteral("WindowsMenu"), QStringLiteral("Window"));

    addRows(*this, file, {
        {"FileNewMapfromGraphic", "New Map from Image…", "Cmd+N"},
        {"FileOpenMap", "Open Map…", "Cmd+O"},
        sep("UntitledMenu13"),
        {"FileClose", "Close", "Cmd+W"},
        {"FileSave", "Save", "Cmd+S", Off},
        {"FileSaveas", "Save As…", "Cmd+Shift+S"},
        {"FileSaveinto", "Save Into…"},
        sep("UntitledMenu12"),
        {"FileRevert", "Revert…", "", Off},
        sep("UntitledMenu11"),
        submenu("FileImport", "Import"),
        submenu("FileExport", "Export"),
        {"FileCopycode", "Copy Code to Clipboard", "Cmd+Option+C"},
        {"FileCopyWithImage", "Copy Code with Image Tag", "Cmd+Shift+C"},
        sep("UntitledMenu10"),
        {"FileCheckforUpdates", "Check for Updates…", "", Off},
        sep("UntitledMenu9"),
        {"FileQuit", "Quit", "Cmd+Q", On, MenuItem::NoIndex, Kind::Quit},
        {"FilePreferences", "Preferences…", "Cmd+,", On, MenuItem::NoIndex, Kind::Preferences},
    });
    addRows(*this, item(QStringLiteral("FileImport")), {
        {"ImportHTML", "Import from HTML…"},
        {"ImportCERNNCSA", "Import CERN map…", "", On, 1},
        {"ImportCERNNCSA", "Import NCSA map…", "", On, 2},
    });
    addRows(*this, item(QStringLiteral("FileExport")), {
        {"ExportCERN", "Export as CERN map…"},
        {"ExportNCSA", "Export as NCSA map…"},
    });
    addRows(*this, edit, {
        {"EditUndo", "Undo", "Cmd+Z", Off},
        sep("UntitledMenu8"),
        {"EditCut", "Cut", "Cmd+X"},
        {"EditCopy", "Copy", "Cmd+C"},
        {"EditPaste", "Paste", "Cmd+V"},
        {"EditClear", "Clear"},
        {"EditSelectAll", "Select All", "Cmd+A"},
        sep("UntitledMenu7"),
        {"EditDelete", "Delete"},
        {"EditDuplicate", "Duplicate", "Cmd+D"},
        sep("UntitledMenu6"),
        {"EditPreview", "Preview", "Cmd+R", Off},
    });
    // The keys of the four OrderMove rows stand until initMenus sets them from the looked-up
    // texts. Odd indexes move by one step, even ones all the way.
    addRows(*this, object, {
        {"OrderMove", "Move Forward", "Cmd+Shift+-", Off, 1},
        {"OrderMove", "Move to Front", "Cmd+Shift+Option+-", Off, 2},
        {"OrderMove", "Move Backward", "Cmd+Shift+=", Off, 3},
        {"OrderMove", "Move to Back", "Cmd+Shift+Option+=", Off, 4},
        sep("UntitledMenu5"),
        {"ObjectShowObjectOrder", "Show Order", "Cmd+K"},
        sep("UntitledMenu4"),
        {"ObjectSetBounds", "Set Bounds…", "", Off},
        submenu("ObjectAlign", "Align Areas"),
    });
    // The index tells the command, not its place: Align Right Edges stands second with index 3,
    // Align Top Edges third with index 2.
    addRows(*this, item(QStringLiteral("ObjectAlign")), {
        {"AlignMenu", "Align Left Edges", "", On, 1},
        {"AlignMenu", "Align Right Edges", "", On, 3},
        {"AlignMenu", "Align Top Edges", "", On, 2},
        {"AlignMenu", "Align Bottom Edges", "", On, 4},
        sep("UntitledMenu3"),
        {"AlignMenu", "Align Center Horizontally", "", On, 5},
        {"AlignMenu", "Align Center Vertically", "", On, 6},
    });
    // Maps gets no rows here; a mapsMenuItem takes its digit from the number of entries the menu
    // holds at that moment.
    addRows(*this, window, {
        {"WindowsMinimizewindow", "Minimize Window", "Cmd+M"},
        {"WindowsBringAlltoFront", "Bring All to Front"},
        sep("UntitledMenu2"),
        {"WindowsShowTagswindow", "Show Attributes", "Cmd+I"},
        {"WindowTips", "Tips"},
        sep("UntitledMenu1"),
        {"WindowActualSize", "Actual Size", "Cmd+0", Off},
        {"WindowZoomIn", "Zoom In", "Cmd+=", Off},
        {"WindowZoomOut", "Zoom Out", "Cmd+-", Off},
        sep("UntitledMenu0"),
        submenu("mapsMenu", "Maps"),
        {"AppleAboutzentar", "About zentar…", "", On, MenuItem::NoIndex, Kind::ApplicationMenu},
    });
}

defaultMenubar &defaultMenubar::instance()
{
    // Held by a pointer, the bar has no destructor run at exit, so it outlasts the other statics.
    static defaultMenubar *bar = new defaultMenubar; // lives until exit
    return *bar;
}

// Each caption serves as its own lookup key and is overwritten by the result, so a second call
// would look up texts already translated.
void initMenus(MenuModel &bar)
{
    using localizationModule::lookup;
    auto localize = [](MenuItem *it) {
        if (it)
            it->setText(lookup(it->text()));
    };

    // This has to come before the loop over the Window menu, which looks up whatever caption it
    // finds: "About Zentar" if the word "About" comes back unchanged.
    if (MenuItem *about = bar.item(QStringLiteral("AppleAboutzentar")))
        about->setText(lookup(QStringLiteral("About")) + QStringLiteral(" Zentar"));

    const char *const menus[] = {"FileMenu", "EditMenu", "ObjectMenu", "WindowsMenu"};
    for (const char *m : menus)
        localize(bar.item(QString::fromLatin1(m)));

    // The children of these menus; the About item, a child of the Window
    // menu, passes the lookup a second time as a whole.
    const char *const parents[] = {"FileMenu", "FileImport", "FileExport",
                                   "EditMenu", "ObjectMenu", "WindowsMenu"};
    // Submenu titles such as Import and Align Areas are translated as children of their menu. A
    // name the bar lacks ends its loop at once.
    for (const char *p : parents) {
        MenuItem *menu = bar.item(QString::fromLatin1(p));
        for (int i = 0; menu && i < menu->count(); ++i)
            localize(menu->child(i));
    }
    // ObjectAlign is not among the parents above, so its six commands are reached by index, which
    // passes over the separator.
    for (int i = 1; i <= 6; ++i)
        localize(bar.item(QStringLiteral("AlignMenu"), i));

    // The stacking commands share the keys of the zoom commands.
    const QString zoomIn = lookup(QStringLiteral("cmd=")).right(1);
    // Only the last character counts: a result of "cmd-" gives the key "-". A translated text
    // therefore has to end in the key itself.
    const QString zoomOut = lookup(QStringLiteral("cmd-")).right(1);
    auto setKey = [&bar](const char *name, int index, const QString &key) {
        if (MenuItem *it = bar.item(QString::fromLatin1(name), index))
            it->setCommandKey(key);
    };
    setKey("WindowZoomIn", MenuItem::NoIndex, zoomIn);
    // Zoom In's key serves the two backward commands and Zoom Out's the two forward ones. With
    // "=", index 3 gets "shift-=" and index 4 "option-shift-=".
    setKey("OrderMove", 3, QStringLiteral("shift-") + zoomIn);
    setKey("OrderMove", 4, QStringLiteral("option-shift-") + zoomIn);
    setKey("WindowZoomOut", MenuItem::NoIndex, zoomOut);
    setKey("OrderMove", 1, QStringLiteral("shift-") + zoomOut);
    setKey("OrderMove", 2, QStringLiteral("option-shift-") + zoomOut);
}

namespace {
MenuItem *appItem(const char *name, int index = MenuItem::NoIndex)
{
    MenuModel *bar = MenuModel::applicationMenuBar();
    // While no application bar is set, the first call through here builds the default one.
    if (!bar)
        bar = &defaultMenubar::instance();
    return bar->item(QString::fromLatin1(name), index);
}
} // namespace

// The strings must match the names in the tables exactly; a misspelt one still compiles and finds
// no item.
MenuItem *FileMenu() { return appItem("FileMenu"); }
MenuItem *FileImport() { return appItem("FileImport"); }
MenuItem *FileExport() { return appItem("FileExport"); }
MenuItem *FileCheckforUpdates() { return appItem("FileCheckforUpdates"); }
MenuItem *EditMenu() { return appItem("EditMenu"); }
MenuItem *EditSelectAll() { return appItem("EditSelectAll"); }
MenuItem *ObjectMenu() { return appItem("ObjectMenu"); }
MenuItem *ObjectShowObjectOrder() { return appItem("ObjectShowObjectOrder"); }
MenuItem *WindowsMenu() { return appItem("WindowsMenu"); }
MenuItem *WindowsShowTagswindow() { return appItem("WindowsShowTagswindow"); }
MenuItem *WindowZoomIn() { return appItem("WindowZoomIn"); }
MenuItem *WindowZoomOut() { return appItem("WindowZoomOut"); }
MenuItem *mapsMenu() { return appItem("mapsMenu"); }
MenuItem *AppleAboutzentar() { return appItem("AppleAboutzentar"); }

// A family accessor answers only a member with that very index.
MenuItem *OrderMove(int index)
{
    // Without this test NoIndex would go on to a lookup by the family's name alone.
    return index == MenuItem::NoIndex ? nullptr : appItem("OrderMove", index);
}

MenuItem *AlignMenu(int index)
{
    return index == MenuItem::NoIndex ? nullptr : appItem("AlignMenu", index);
}
