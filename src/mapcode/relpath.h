#pragma once
// The relative "/" path under which a page refers to a file, the file that
// a page's address leads to, and the pieces of a URL that both of them and
// the server map files read: escapes and schemes.

#include <QString>
#include <QStringView>

// The byte that the escape "%XX" at text[at] names (hexadecimal digits in
// either letter case); -1 when no escape is there.
int escapeAt(QStringView text, qsizetype at);

// Appends the escape of byte, "%" and two hexadecimal digits in capitals.
void appendEscape(QString &url, uchar byte);

// The length of the scheme a URL starts with, its ":" included ("http:"
// gives 5): a letter, then letters, digits, "+", "-" and ".", then ":".
// 0 when it starts with none (a relative URL).
qsizetype schemeLength(QStringView url);

// target is the absolute path of the file referred to, base the absolute
// path of the page (the file itself, not its folder). The result is target
// relative to the folder of base: the leading folders both share are
// dropped, and every further folder of base adds one "../". Folder names
// compare exactly, as the file system does. It never fails.
QString getRelPath(const QString &target, const QString &base);

// The path of the local file that a browser loads for url (an address as
// a browser's URL parser takes it: htmlModule::pageUrl) from the page at
// base, an absolute path. The address is read as a URL relative to the
// page's: "\" separates folders as "/" does; "." and ".." (also written
// "%2e") step as in a URL, never above the top folder; a "?" or "#" ends
// the path; an address of "/" or of a "file:" URL starts at the top
// folder ("file://localhost/" too). Each %XX escape is the byte it names,
// and the bytes of each name, characters beyond ASCII as their UTF-8, are
// the file's name, read as UTF-8 ("my%20pic.png" is "my pic.png").
// Empty where the address leads to no local file: another scheme
// ("http:", "data:"), a host of its own, the page itself (an address of
// only a query or a fragment), a folder (a path that ends in "/"), or a
// name no file has (an escape of "/" or of NUL, bytes that are not
// UTF-8). Whether the file exists is not asked.
QString fileOfUrl(const QString &url, const QString &base);

// A relative path (getRelPath's) as the address a page writes for it, so
// that a browser, and fileOfUrl, load that very file: each character that
// an address reads otherwise is written as %XX of its byte: "%" (an
// escape's start), "?" and "#" (which end the path), "\" (which separates
// folders), "&" (which may start a reference), the double quote, every
// control character and a blank at either end. Everything else stays as
// the file system names it, blanks within and letters beyond ASCII too.
QString pathAsUrl(const QString &path);
