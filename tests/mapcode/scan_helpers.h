#pragma once
// Helpers of the scanner, page and code-reader tests.

#include "platform/casedict.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace scantest {

// A tag token as one line: NAME@start-stop, then each attribute as
// key="value", or the key alone for a value-less attribute.
inline QString tokenText(const CaseDict &t)
{
    QString s = t.value(u"ztr name") + u'@' + t.value(u"ztr start") + u'-' + t.value(u"ztr stop");
    for (const auto &[k, v] : t.entries()) {
        if (k.contains(u' '))
            continue;
        s += u' ' + k;
        if (v != QStringLiteral("\t"))
            s += QStringLiteral("=\"") + v + u'"';
    }
    return s;
}

// The tag tokens (header left out) as lines.
inline QStringList tagLines(const QList<CaseDict> &tokens)
{
    QStringList out;
    for (qsizetype i = 1; i < tokens.size(); ++i)
        out << tokenText(tokens[i]);
    return out;
}

// A record as key="value" pairs in key order.
inline QString recordText(const CaseDict &r)
{
    QStringList parts;
    for (const auto &[k, v] : r.entries())
        parts << k + QStringLiteral("=\"") + v + u'"';
    return parts.join(u' ');
}

// A list as one text, line by line, for comparisons that print readably.
inline std::string lines(const QStringList &l)
{
    return l.join(u'\n').toStdString();
}

inline QString pagePath(const char *name)
{
    return QStringLiteral(ZENTAR_TEST_DATA "/pages/") + QString::fromLatin1(name);
}

// A file with exactly these bytes in a temporary folder.
class TempPage {
public:
    explicit TempPage(const QByteArray &bytes, const char *name = "page.html");
    QString path() const { return m_path; }
private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace scantest
