#pragma once
// The kinds of file the program reads and writes, by name ("text/html", ...),
// with their extensions and the name a person reads. Dialogs filter by these
// kinds.

#include <QString>
#include <QStringList>
#include <vector>

namespace filetypes {

struct FileType {
    QString name;        // "text/html"
    QString extensions;  // ".htm;.html;.shtml"
    QString macType;     // "TEXT"
    QString macCreator;  // "????"
    QString description; // "Web pages": what the file chooser calls the kind (looked up)
};

// Declares the program's file types, in order. Idempotent.
void initialize();
// The declared types, in declaration order (empty before initialize()).
const std::vector<FileType> &all();
// The type of the given name, or nullptr.
const FileType *byName(const QString &name);
// Extensions of a type without the dots ("htm", "html", "shtml").
QStringList extensionsOf(const QString &name);
// A file dialog name filter for several type names: their descriptions in
// the user's language, then the patterns of all their extensions, as in
// "Pictures (*.jpg *.jpeg *.jpe *.jfif *.png *.gif)". Empty for no known type.
QString nameFilter(const QStringList &typeNames);

} // namespace filetypes
