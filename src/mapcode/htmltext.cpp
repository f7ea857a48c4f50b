#include "htmltext.h"

#include "settings/localization.h"
#include "platform/casekey.h"
#include "platform/seams.h"

namespace htmlModule {

QString qm()
{
    return QStringLiteral("\"");
}

QString tab()
{
    return QStringLiteral("\t");
}

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9';
}

bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || isDigit(c) || u == u'-' || u == u'_' || u == u':' || u == u'.';
}

// White space of a value: LF and TAB become blanks, CR goes, runs of
// blanks collapse to one, and the ends are trimmed unless the whole value is
// one blank.
QString cleanWhiteSpace(const QString &value)
{
    QString out;
    out.reserve(value.size());
    bool lastBlank = false;
    for (QChar c : value) {
        char16_t u = c.unicode();
        if (u == u'\r')
            continue;
        if (u == u'\n' || u == u'\t')
            u = u' ';
        if (u == u' ') {
            if (lastBlank)
                continue;
            lastBlank = true;
        } else {
            lastBlank = false;
        }
        out.append(QChar(u));
    }
    if (out.size() > 1) {
        qsizetype b = 0;
        qsizetype e = out.size();
        while (b < e && out.at(b) == u' ')
            ++b;
        while (e > b && out.at(e - 1) == u' ')
            --e;
        if (b > 0 || e < out.size())
            out = out.mid(b, e - b);
    }
    return out;
}

// A name token: a letter first, then letters, digits and "-_:." only.
QString nameToken(const QString &value)
{
    qsizetype i = 0;
    while (i < value.size() && !isAsciiLetter(value.at(i)))
        ++i;
    if (i == value.size())
        return QString();
    QString out;
    out.reserve(value.size() - i);
    out.append(value.at(i));
    for (++i; i < value.size(); ++i) {
        if (isTokenChar(value.at(i)))
            out.append(value.at(i));
    }
    return out;
}

bool isReservedTarget(const QString &value)
{
    static const char *const targets[] = {"_blank", "_self", "_parent", "_top"};
    for (const char *t : targets) {
        if (value.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString trimHtml(const QString &value, const QString &attr)
{
    QString v = cleanWhiteSpace(value);
    if (v.contains(u'\'') && v.contains(u'"'))
        v.replace(u'"', QStringLiteral("''"));

    if (casekey::same(attr, QLatin1String("TARGET"))) {
        if (isReservedTarget(v))
            return v;
        return nameToken(v);
    }
    if (casekey::same(attr, QLatin1String("NAME")) || casekey::same(attr, QLatin1String("ID")))
        return nameToken(v);
    if (casekey::same(attr, QLatin1String("TABINDEX"))) {
        QString out;
        for (QChar c : v) {
            if (isDigit(c))
                out.append(c);
        }
        return out;
    }
    if (casekey::same(attr, QLatin1String("ACCESSKEY"))) {
        // The first character, whole: a surrogate pair stays a pair.
        if (v.size() > 1)
            v.truncate(v.at(0).isHighSurrogate() && v.at(1).isLowSurrogate() ? 2 : 1);
        return v;
    }
    return v;
}

QString getNestingChar(QString &value, bool reportConflict)
{
    if (!value.contains(u'"'))
        return qm();
    if (!value.contains(u'\''))
        return QStringLiteral("'");
    if (!reportConflict) {
        value.replace(u'"', u'\'');
        return qm();
    }
    const QString &le = localizationModule::lineEnd();
    seams::alert(localizationModule::lookup(QStringLiteral("Could not save")) + le + le
                 + localizationModule::lookup(
                     QStringLiteral("Some of the values contains both ' and \""))
                 + QStringLiteral("."));
    return QStringLiteral("error");
}

} // namespace htmlModule
