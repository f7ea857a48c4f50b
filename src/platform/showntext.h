#pragma once
// Names, paths and values as the user is shown them where a window quotes
// them: an alert, a prompt, a title, a list of names, the code of a sheet.
// A page may hold a value of millions of characters (a picture written into
// it as a data: address); quoted whole it would make the window wider than
// any screen and take seconds to lay out. What is stored or written stays
// whole: only what is shown is shortened.

#include <QString>
#include <QStringView>

namespace showntext {

// The most characters a quoted name, path or value shows.
inline constexpr qsizetype kMost = 200;

// text as a window quotes it: whole when it has at most most characters
// (UTF-16 units); else its head and its tail around "…", most characters in
// all, a character beyond U+FFFF never cut in two.
QString shortened(QStringView text, qsizetype most = kMost);

} // namespace showntext
