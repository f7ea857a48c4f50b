#pragma once
// Map code generation: a document's areas and default attributes written as
// MAP, AREA and IMG code in the style the preferences ask for, and the two
// Copy Code commands that put that code on the clipboard.
//
// These are the document window's code methods; the window passes its
// document state, the preferences and whether it is visible.

#include "platform/charset.h"

#include <QString>

class MapDocument;
class settingsClass;
struct PageOrigin;

namespace mapcode {

// The two kinds of text codeCase is given.
enum CodeKind {
    TagText = 1,  // "<MAP ", "<AREA ", "<IMG ", "</MAP>"
    AttrName = 2, // "NAME=", "SHAPE=", a record key, "NOHREF", ...
};

// text laid out and cased for the document: an attribute name starts a new,
// indented line in the attribute-per-line layout; XHTML is all lower case;
// otherwise the case preferences apply (mixed-case names are kept when
// caseScriptKeep is set).
QString codeCase(const MapDocument &doc, const settingsClass &settings, const QString &text,
                 int kind);

// xhtmlForm for an XHTML document, else htmlForm.
QString htmlXhtml(const MapDocument &doc, const QString &htmlForm, const QString &xhtmlForm);

// The document's map code under the five switches:
//   includeAreas   the map part: AREA tags, the default area and, with
//                  includeMapTags, the MAP start and end tags;
//   includeImg     the IMG tag that uses the map;
//   includeMapTags wrap the areas in MAP tags;
//   strict         an unnamed map (with MAP tags) or a value holding both
//                  quote characters is reported in an alert and the result
//                  is "error"; otherwise the map is called "untitled" and
//                  such a value has its double quotes turned into apostrophes;
//   selectedOnly   only the selected areas, no default area.
// A hidden window (visible false) gives the empty text. Nothing of the
// document changes.
QString getHTML(const MapDocument &doc, const settingsClass &settings, bool includeAreas,
                bool includeImg, bool includeMapTags, bool strict, bool selectedOnly,
                bool visible = true);

// The NAME and ID of the map's MAP tag in its page (PageOrigin::mapNameAttr
// and mapIdAttr) once the map is called name: where name is another name
// than the one the map had there (originalMapName; names compared as
// browsers match them), those of the two that held that one hold name,
// and the other stays as the page wrote it; where then neither holds name
// (a map that had none), NAME does. A null text where the tag has none.
struct MapTagNames {
    QString name;
    QString id;
};
MapTagNames mapTagNames(const PageOrigin &page, const QString &name);

// The charset of the map's page: ISO-8859-1 when the map names none.
Charset getMapEncoding(const MapDocument &doc);

// The value of attribute key of area index (letter case of the key
// ignored); the empty text when the area has no such key or there is no
// such area.
QString getNamedTag(const MapDocument &doc, int index, const QString &key);

// "Copy Code to Clipboard" (withImage false) and "Copy Code with Image Tag"
// (withImage true): the whole map, strict, in the form the newXhtml
// preference asks for, passed through the map's charset (characters it lacks
// become numeric character references) and put on the clipboard. The
// document keeps its own form. False when the code could not be generated;
// the alert has been shown and the clipboard is as it was.
bool copyCode(const MapDocument &doc, const settingsClass &settings, bool withImage,
              bool visible = true);

} // namespace mapcode
