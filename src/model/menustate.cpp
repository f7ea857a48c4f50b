/*
 * Derives the state of the document window's menu items from the model, the clipboard text and the
 * palette's focus, without touching a menu. documentMenuState builds the ordered list of settings,
 * and find looks an item up in it by name and index. Paste's enabling and its caption rest on the
 * same search for an AREA tag.
 */
#include "menustate.h"

#include "mapdocument.h"

#include "settings/localization.h"

namespace menustate {

namespace {

// The trailing space is part of the match, so "<AREAS" does not count as area code.
constexpr QLatin1String kAreaTag("<AREA ");

Setting enable(const char *name, bool on, int index = -1)
{
    Setting s;
    s.name = QLatin1String(name);
    s.index = index;
    s.enabled = on;
    return s;
}

} // namespace

bool holdsAreaCode(const QString &text)
{
    return text.contains(kAreaTag, Qt::CaseInsensitive);
}

QString pasteCaption(const QString &clipboardText)
{
    const qsizetype p = clipboardText.indexOf(kAreaTag, 0, Qt::CaseInsensitive);
    if (p < 0)
        return QStringLiteral("Paste");
    if (clipboardText.indexOf(kAreaTag, p + 1, Qt::CaseInsensitive) >= 0)
        return QStringLiteral("Paste Areas");
    return QStringLiteral("Paste Area");
}

QList<Setting> documentMenuState(const MapDocument &doc, const Context &context)
{
    QList<Setting> out;
    // Items left out of this short list, such as EditUndo and EditPaste, keep the state an earlier
    // pass gave them.
    if (doc.isMakingPoly) {
        for (const char *name : {"AppleAboutzentar", "FilePreferences", "FileQuit", "FileMenu",
                                 "FileImport", "FileExport", "EditMenu", "ObjectMenu",
                                 "WindowsMenu"})
            out << enable(name, false);
        return out;
    }

    const bool one = !doc.selectedItems.isEmpty();
    const bool two = doc.selectedItems.size() >= 2;
    const bool focused = context.paletteOpen && context.paletteFieldFocused;
    // The zoom last applied; the field's text may be half typed.
    const int zoom = doc.lastZoomVal > 0 ? doc.lastZoomVal : 100;

    out << enable("AppleAboutzentar", true) << enable("FilePreferences", true)
        << enable("FileQuit", true) << enable("EditPreview", true)
        << enable("FileSaveinto", true) << enable("ExportCERN", true)
        << enable("ExportNCSA", true);

    // Only checked is given, so the item's enabling stays as it is.
    Setting tags;
    tags.name = QStringLiteral("WindowsShowTagswindow");
    tags.checked = context.paletteOpen;
    out << tags;

    Setting undo = enable("EditUndo", doc.winUC.enabled);
    undo.caption = doc.winUC.text;
    out << undo;

    out << enable("EditDelete", one) << enable("EditDuplicate", one)
        << enable("ObjectSetBounds", one) << enable("FileSave", doc.winModified)
        << enable("FileRevert", doc.winModified);
    // The indices are those MapDocument::orderMove takes.
    for (int i = 1; i <= 4; ++i)
        out << enable("OrderMove", one, i);

    // A focused palette field enables these for its own text.
    if (!focused)
        out << enable("EditSelectAll", !doc.attributes.isEmpty()) << enable("EditCut", one)
            << enable("EditCopy", one);

    const bool areaCode = holdsAreaCode(context.clipboardText);
    // Area code needs the focus outside the palette's fields; any other text, even an empty one,
    // needs it in one of them.
    Setting paste = enable("EditPaste", areaCode ? !focused : focused);
    paste.caption = localizationModule::lookup(pasteCaption(context.clipboardText));
    out << paste;

    // Before the first zoom is applied, zoom is 100: both zoom items are enabled and
    // WindowActualSize is disabled.
    out << enable("ObjectAlign", two) << enable("WindowZoomIn", zoom < 999)
        << enable("WindowZoomOut", zoom > 10) << enable("WindowActualSize", zoom != 100);
    return out;
}

const Setting *find(const QList<Setting> &settings, const QString &name, int index)
{
    // The pointer leads into settings, so it is valid only while that list lives unchanged.
    // OrderMove is found only with an index of 1 to 4.
    for (const Setting &s : settings)
        if (s.name == name && s.index == index)
            return &s;
    return nullptr;
}

} // namespace menustate
