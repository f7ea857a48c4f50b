#pragma once
// The translation table of the user's language: "Localizable" strings files,
// one per language, with lines of the form  "key" = "value";
// The keys are the English texts, so English needs no entry for a text that
// reads as its key. The English table ("en") holds only the texts worded
// differently on this platform (the Mac's Option key is Alt here); it lies
// under every other language's table, so their entries keep the old keys and
// a text they lack still shows in its English wording.

#include <QHash>
#include <QLocale>
#include <QString>

namespace stringstable {

// Parses the text of a strings file. Lines that do not have the form above,
// and comments (// or /* */ on their own lines), are skipped. Inside the
// quotes, \" \\ \n and \t are escapes.
QHash<QString, QString> parse(const QString &text);

// Installs the table used by lookup (tests install their own).
void install(const QHash<QString, QString> &table);
// Installs the English table from folder with the table of the locale's
// language (by full name, such as "de_CH", else by language, "de") over it;
// either may be missing. The program's tables are in the resources.
void loadFor(const QLocale &locale, const QString &folder = QStringLiteral(":/strings"));
// loadFor the system locale.
void loadForSystemLocale();

// The translation of key: true and *out set when the table has an entry.
bool find(const QString &key, QString *out);

} // namespace stringstable
