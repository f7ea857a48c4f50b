#pragma once
// The kinds of file the program reads and writes, by name ("text/html", ...),
// with their extensions. Dialogs filter by these names.

#include <QString>
#include <QStringList>
#include <vector>

namespace filetypes {

struct FileType {
    QString name;        // "text/html"
    QString extensions;  // ".htm;.html;.shtml"
    QString macType;     // "TEXT"
    QString macCreator;  // "????"
};

// Declares the program's file types, in order. Idempotent.
void initialize();
// The declared types, in declaration order (empty before initialize()).
const std::vector<FileType> &all();
// The type of the given name, or nullptr.
const FileType *byName(const QString &name);
// Extensions of a type without the dots ("htm", "html", "shtml").
QStringList extensionsOf(const QString &name);
// A file dialog name filter for several type names: "HTML (*.htm *.html)" style.
QString nameFilter(const QStringList &typeNames);

} // namespace filetypes
