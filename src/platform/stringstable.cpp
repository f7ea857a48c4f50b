/*
 * Reads translation files of quoted pairs and answers lookups from one table shared by the whole
 * process. Loading parses the English file first, lays at most one file for the locale over it,
 * then swaps the result in as a whole. Lookups before any load or install find nothing.
 */
#include "stringstable.h"

#include <QFile>
#include <QLocale>

namespace stringstable {
namespace {
QHash<QString, QString> &table()
{
    static QHash<QString, QString> t;
    return t;
}

// Reads a quoted string starting at s[i] == '"'; returns false when unterminated.
bool readQuoted(const QString &s, qsizetype &i, QString &out)
{
    if (i >= s.size() || s[i] != u'"')
        return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        const QChar c = s[i];
        // Skips both characters, so an escaped quote does not end the string: "a\"b" gives a"b and
        // leaves i at 6, just past the closing quote. An unknown escape yields the character
        // itself.
        if (c == u'\\' && i + 1 < s.size()) {
            const QChar n = s[i + 1];
            if (n == u'n') out += u'\n';
            else if (n == u't') out += u'\t';
            else out += n;
            i += 2;
            continue;
        }
        if (c == u'"') {
            ++i;
            return true;
        }
        out += c;
        ++i;
    }
    return false;
}

void skipBlanks(const QString &s, qsizetype &i)
{
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
}
} // namespace

QHash<QString, QString> parse(const QString &text)
{
    QHash<QString, QString> out;
    const auto lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        qsizetype i = 0;
        skipBlanks(line, i);
        QString key, value;
        // Comment and blank lines drop out here, since they don't start with a quote.
        if (!readQuoted(line, i, key))
            continue;
        skipBlanks(line, i);
        if (i >= line.size() || line[i] != u'=')
            continue;
        ++i;
        skipBlanks(line, i);
        if (!readQuoted(line, i, value))
            continue;
        // A repeated key takes its last value. Whatever follows the closing quote, the semicolon
        // included, is not checked.
        out.insert(key, value);
    }
    return out;
}

void install(const QHash<QString, QString> &t)
{
    table() = t;
}

void loadFor(const QLocale &locale, const QString &folder)
{
    const auto fileOf = [&folder](const QString &name) {
        return folder + QLatin1Char('/') + name + QStringLiteral(".strings");
    };
    const QString english = QStringLiteral("en");
    QHash<QString, QString> t;
    QFile base(fileOf(english));
    if (base.open(QIODevice::ReadOnly))
        t = parse(QString::fromUtf8(base.readAll()));
    // For de_CH this tries "de_CH", then "de"; the first file that opens ends the search, so the
    // two are never combined.
    const QStringList names = {locale.name(), locale.name().section(u'_', 0, 0)};
    for (const QString &n : names) {
        if (n == english)
            break; // already read
        QFile f(fileOf(n));
        if (f.open(QIODevice::ReadOnly)) {
            // Overwrites the English entries that share a key and keeps the rest as fallback.
            t.insert(parse(QString::fromUtf8(f.readAll())));
            break;
        }
    }
    install(t);
}

void loadForSystemLocale()
{
    loadFor(QLocale::system());
}

bool find(const QString &key, QString *out)
{
    const auto it = table().constFind(key);
    if (it == table().constEnd())
        return false;
    // A null out just tests for the key; on a miss *out stays untouched.
    if (out)
        *out = it.value();
    return true;
}

} // namespace stringstable
