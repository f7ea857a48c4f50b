#pragma once
// The translation table of the user's language: "Localizable" strings files,
// one per language, with lines of the form  "key" = "value";
// English needs none: without a table every key translates to itself.

#include <QHash>
#include <QString>

namespace stringstable {

// Parses the text of a strings file. Lines that do not have the form above,
// and comments (// or /* */ on their own lines), are skipped. Inside the
// quotes, \" \\ \n and \t are escapes.
QHash<QString, QString> parse(const QString &text);

// Installs the table used by lookup (tests install their own).
void install(const QHash<QString, QString> &table);
// Loads the table for the system locale from the resources, if there is one.
void loadForSystemLocale();

// The translation of key: true and *out set when the table has an entry.
bool find(const QString &key, QString *out);

} // namespace stringstable
