#pragma once
// What the document window's enable-menu-items pass sets, computed from the
// document alone: the window applies the settings in order to the menu
// items they name and touches nothing else.

#include <QList>
#include <QString>
#include <optional>

class MapDocument;

namespace menustate {

// What the pass knows besides the document.
struct Context {
    QString clipboardText;
    bool paletteOpen = false;
    // One of the palette's value fields has the keyboard focus.
    bool paletteFieldFocused = false;
};

// One item's new state; what is not given stays as it is.
struct Setting {
    QString name;
    int index = -1;                    // the member of a family; -1 for a single item
    std::optional<bool> enabled;
    std::optional<QString> caption;    // already localized
    std::optional<bool> checked;
};

// The settings of one pass, in the order they are to be applied. While a
// polygon is being drawn: the File, Edit, Object and Window menus and the
// About, Preferences and Quit items disabled, nothing else.
QList<Setting> documentMenuState(const MapDocument &doc, const Context &context);

// The setting for an item in a pass's list; nullptr when the pass leaves
// the item alone.
const Setting *find(const QList<Setting> &settings, const QString &name, int index = -1);

// The English caption of the Paste item for a clipboard text: "Paste Area"
// for one AREA tag, "Paste Areas" for more, else "Paste". A paste of areas
// also takes it as its undo label.
QString pasteCaption(const QString &clipboardText);
// Whether the text holds area code ("<AREA ", letter case ignored).
bool holdsAreaCode(const QString &text);

} // namespace menustate
