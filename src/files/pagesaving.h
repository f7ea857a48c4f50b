#pragma once
// Saving a map into an HTML page, without the window: File > Save writes
// the map back into its page in place of the stretch its code took there,
// and Save Into writes it into another page, over that page's map of the
// same name or just after its last BODY start tag. The document window's
// save and Save Into commands call these.
//
// Only the map's stretch of the page changes: the page is read as bytes,
// the new code is encoded in the page's charset (characters it lacks as
// numeric character references) and the bytes before and after the stretch
// are written back untouched. In ISO-2022-JP the code starts in the state
// the page is in there, and an escape back to the state the page went on in
// after the old code follows it where needed; it stays the page's, outside
// the stretch recorded for the map. What the page's map holds besides its
// areas (text, links, comments, other tags; white space alone is nothing)
// is the page's too: it goes after the new areas, before the end tag, in
// the page's own bytes and order (PageOrigin::mapContent), so that a map
// saved again unchanged keeps the same bytes; where a piece would join the
// next into markup the page did not have ("x<" then "!--") or into a
// character ("\xe2\x82" then "\xac" in UTF-8), an empty comment, which
// browsers do not show, keeps them apart, as the area between them did.
// A map put in after a BODY tag brings none of it. The page is replaced
// atomically, and only when it is still the file that was read: a save
// that fails or is cancelled at any point leaves the page whole and the
// document as it was.
// After a save the document records the page's new date and size and the
// positions of the code just written, and is no longer marked modified.
//
// Every question and alert goes through the seams and the document
// dialogs, so all of it runs in tests.

#include <QString>
#include <functional>

class MapDocument;
class QWidget;
class settingsClass;
struct PageOrigin;

namespace pageSaving {

// Saves the map into the page it belongs to (doc.page; its codeSrc must not
// be empty). insertMode: the recorded stretch is an insertion point, and a
// line end goes in front of the code. True when the page was written.
bool save(MapDocument &doc, settingsClass &settings, bool insertMode, QWidget *parent);

// The same into target: the page, the stretch to replace, its date and size
// as last seen, its charset and the form of the code. On success target,
// with the new positions, date, size, code and name, becomes doc.page.
bool saveTo(MapDocument &doc, settingsClass &settings, const PageOrigin &target, bool insertMode,
            QWidget *parent);

// File > Save Into: asks for a page; replaces its first map named exactly
// like the document's map (the same characters, letter case included, once
// line ends and character references are read as HTML reads them), after
// asking, or else inserts the map after its last BODY start tag. True when
// the page was written; the document then belongs to that page.
bool saveInto(MapDocument &doc, settingsClass &settings, QWidget *parent);

// Whether a page carries styled-text information that a saved page loses,
// which Save asks about first. Files here have no resource fork, so by
// default no page does; tests install their own. An empty test restores
// the default; answers the one installed before.
using StyledTextTest = std::function<bool(const QString &page)>;
StyledTextTest setStyledTextTest(StyledTextTest test);

} // namespace pageSaving
