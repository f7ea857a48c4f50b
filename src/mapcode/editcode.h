#pragma once
// The Edit commands that travel through map code: Copy, Cut, Paste and
// Duplicate (also the copy that an Option-drag makes). Areas go to the
// clipboard as the AREA tags of the selected areas; new areas are read back
// from code and put in front of the existing records, which stay as they
// are.

#include <QString>

class MapDocument;
class settingsClass;

namespace mapcode {

// The AREA tags of the selected areas, in stacking order, in XHTML form
// when xhtml is set, passed through the map's charset (characters it lacks
// become numeric character references).
QString selectedAreasCode(MapDocument &doc, const settingsClass &settings, bool xhtml);

// Copy: the selected areas' tags, in the form the newXhtml preference
// gives new maps, onto the clipboard. Nothing with an empty selection.
void copySelection(MapDocument &doc, const settingsClass &settings);
// Cut: the tags in the map's own form onto the clipboard, then the areas
// deleted ("Delete" snapshot). Nothing with an empty selection or while a
// polygon is being drawn.
void cutSelection(MapDocument &doc, const settingsClass &settings);

// Paste: the areas of the AREA tags on the clipboard (default-shape tags
// and tags without coordinates skipped) go in front of all areas, in their
// order, and become the selection. The undo label is the Paste caption.
// False, and nothing changes, when the clipboard holds no area code or the
// code cannot be read.
bool pasteAreas(MapDocument &doc, const settingsClass &settings);
// The same with a given text in place of the clipboard's.
bool pasteAreasFromText(MapDocument &doc, const settingsClass &settings, const QString &text);

// Duplicate: copies of the selected areas, read back from their code, in
// front of all areas and selected; moved 5 pixels right and down when
// offset (the command; the Option-drag copy has none). "Duplicate" snapshot.
// Nothing with an empty selection.
void duplicateSelection(MapDocument &doc, const settingsClass &settings, bool offset);

} // namespace mapcode
