#pragma once
// File > Revert…, without the window: after the user confirms in the revert
// sheet, the document goes back to the map code and name it had when it was
// last read from or saved to its page. Both are kept in memory; no file is
// read.

class MapDocument;
class QWidget;
class settingsClass;

namespace pageReverting {

// True when the document was reverted; false when the user cancelled.
bool revert(MapDocument &doc, settingsClass &settings, QWidget *parent);

} // namespace pageReverting
