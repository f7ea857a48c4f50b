/*
 * Keeps a fixed table of attributes as parallel lists of English strings and answers lookups on
 * it. An attribute is found by its position in names(), and the same index then picks its label
 * from displayNames() or its help from helpTexts(). The strings stay English in the lists and go
 * through lookup() only when a caller asks for a text. COORDS and NAME are not in the table;
 * humanTag and getHelpTag treat them apart, with help texts picked by fixed index.
 */
#include "attrtable.h"

#include "platform/casekey.h"
#include "settings/localization.h"

using localizationModule::lookup;

namespace attrtable {

namespace {

// Whether the value a is b without regard to letter case.
bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Help of the coordinates (by shape) and of the map-name row.
const QStringList &specialHelp()
{
    // getHelpTag picks these by number: 0 for rect, 1 for circle, 2 for poly, 3 for the map name.
    // Reordering them means changing those indices too.
    static const QStringList l = {
        QStringLiteral("The coordinates for the area, representing its left, top, right and bottom edges. "
                       "Updates automatically when you resize the area."),
        QStringLiteral("The coordinates for the area, representing its center spot and radius. "
                       "Updates automatically when you resize the area."),
        QStringLiteral("The coordinates for the area, representing each spot in the polygon in pairs of two. "
                       "Updates automatically when you resize the area."),
        QStringLiteral("The case-sensitive one-word name of the map. To use an image as a map, "
                       "place USEMAP=\"#name\" in the IMG-tag."),
    };
    return l;
}

} // namespace

const QStringList &names()
{
    // Position is the only link to the other lists, so an entry added, moved or removed here needs
    // the same change in helpTexts(), separators included.
    static const QStringList l = {
        "HREF", "ALT", "TARGET", "TITLE", "ACCESSKEY", "TABINDEX", "ID", "HIDEFOCUS",
        "onMouseOver", "onMouseOut", "onMouseMove", "-", "onClick", "onDblClick", "-",
        "onFocus", "onBlur", "-", "onKeyPress", "onKeyDown", "onKeyUp", "-", "onContextMenu",
    };
    return l;
}

const QStringList &displayNames()
{
    static const QStringList l = [] {
        // These eight labels pair with HREF to HIDEFOCUS. The loop starts at index 8, onMouseOver,
        // and copies the rest, separators too, so the list ends up as long as names(). A new plain
        // attribute put after HIDEFOCUS without a label here would show under its own name.
        QStringList d = {"Link", "Alternate Text", "Target", "Title (Tooltip)", "Access Key",
                         "Tab Index", "Unique ID", "Hide Focus"};
        // Script events are shown by their own names.
        for (qsizetype i = d.size(); i < names().size(); ++i)
            d << names().at(i);
        return d;
    }();
    return l;
}

const QStringList &helpTexts()
{
    // Neighbouring literals with no comma between them join into one entry, as the first two lines
    // do for HREF. A comma lost or added by mistake would shift every later help text against its
    // name.
    static const QStringList l = {
        "Relative path or URL to the target of the link. If HREF is omitted or if you leave it empty, "
        "NOHREF will be used instead.",
        "A short description of the link. Used by many browsers when the image is not displayed. "
        "The text may also be displayed as a tooltip in some browsers.",
        "The window or frame in which the link will be opened.",
        "A short description of the link. Most browsers will display the text as a tooltip, like this one.",
        "Pressing the access key with ctrl in most Mac browsers will open the link automatically or, on PC, "
        "hilite the link when pressed together with alt.",
        "Pressing tab in a Windows-browser will hilite the next link in the order.",
        "A document-unique name for the object, of interest in scripts.",
        "Hides the focus border in Internet Explorer and other browsers.",
        "Script code that executes when the mouse has entered the area.",
        "Script code that executes when the mouse has left the area.",
        "Script code that executes while the mouse moves within the area.",
        "-",
        "Script code that executes when the user has clicked in the area.",
        "Script code that executes when the user has double-clicked in the area.",
        "-",
        "Script code that executes when the area has received the focus.",
        "Script code that executes when the area has lost the focus.",
        "-",
        "Script code that executes when a key has been pressed and released while the area has the focus.",
        "Script code that executes when a key has been pressed while the area has the focus.",
        "Script code that executes when a key has been released while the area has the focus.",
        "-",
        "Script code that executes when right-clicking (or ctrl-clicking) the area.",
    };
    return l;
}

QString humanTag(const QString &tag)
{
    if (casekey::same(tag, QStringLiteral("COORDS")))
        return lookup(QStringLiteral("Coordinates"));
    const QStringList &n = names();
    // The first match gives the index: TITLE is at 3, so the label looked up is "Title (Tooltip)".
    for (qsizetype i = 0; i < n.size(); ++i)
        if (casekey::same(n.at(i), tag))
            return lookup(displayNames().at(i));
    return tag;
}

QString getHelpTag(const QString &tag, bool isMap, const QString &shape)
{
    const QString &le = localizationModule::lineEnd();
    const bool special = casekey::same(tag, QStringLiteral("COORDS")) || casekey::same(tag, QStringLiteral("NAME"));
    // A shape other than these three, an empty one included, leaves this block without returning
    // and goes on to the search below.
    if (casekey::same(tag, QStringLiteral("COORDS"))) {
        if (same(shape, QStringLiteral("poly")))
            return QStringLiteral("COORDS") + le + lookup(specialHelp().at(2));
        if (same(shape, QStringLiteral("circle")))
            return QStringLiteral("COORDS") + le + lookup(specialHelp().at(1));
        if (same(shape, QStringLiteral("rect")))
            return QStringLiteral("COORDS") + le + lookup(specialHelp().at(0));
    } else if (casekey::same(tag, QStringLiteral("NAME")) && isMap) {
        return QStringLiteral("NAME") + le + lookup(specialHelp().at(3));
    }
    const QStringList &n = names();
    const QStringList &help = special ? specialHelp() : helpTexts();
    // COORDS and NAME match nothing in names(), so COORDS of another shape, or NAME with isMap
    // false, ends as the bare tag. A match keeps the caller's spelling of the tag in the result.
    for (qsizetype i = 0; i < n.size(); ++i)
        if (casekey::same(n.at(i), tag))
            return tag + le + lookup(help.at(i));
    return tag;
}

} // namespace attrtable
