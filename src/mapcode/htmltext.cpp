#include "htmltext.h"

#include "settings/localization.h"
#include "platform/casekey.h"
#include "platform/seams.h"
#include "platform/showntext.h"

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

// A character beyond ASCII (either unit of a surrogate pair as well): HTML
// names may hold any, and browsers match them as written, so a name keeps
// every one wherever it stands.
bool isBeyondAscii(QChar c)
{
    return c.unicode() >= 0x80;
}

// The length of the character reference at value[at] when it stands for a
// character beyond ASCII ("&Uuml;", "&#22320;"), as the code is written
// where the page's charset lacks the character; 0 for anything else.
qsizetype referenceBeyondAscii(const QString &value, qsizetype at)
{
    QString character;
    const qsizetype n = referenceLength(value, at, &character);
    return n > 0 && isBeyondAscii(character.at(0)) ? n : 0;
}

// A name token: an ASCII letter first, then ASCII letters, digits and
// "-_:." only; every character beyond ASCII, and every reference to one, is
// kept as written wherever it stands, the first place included.
QString nameToken(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        const QChar c = value.at(i);
        if (isBeyondAscii(c) || (out.isEmpty() ? isAsciiLetter(c) : isTokenChar(c))) {
            out.append(c);
            ++i;
        } else if (const qsizetype n = c == u'&' ? referenceBeyondAscii(value, i) : 0) {
            out.append(QStringView(value).mid(i, n));
            i += n;
        } else {
            ++i;
        }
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

QString shownCode(const QString &code, qsizetype most)
{
    const auto isBreak = [](QChar c) {
        return c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'\n' || c == u'\r';
    };
    QString out;
    qsizetype done = 0;
    for (qsizetype i = 0; i < code.size();) {
        if (isBreak(code[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < code.size() && !isBreak(code[end]))
            ++end;
        if (end - i > most) {
            out += QStringView(code).sliced(done, i - done);
            out += showntext::shortened(QStringView(code).sliced(i, end - i), most);
            done = end;
        }
        i = end;
    }
    if (done == 0)
        return code;
    out += QStringView(code).sliced(done);
    return out;
}

} // namespace htmlModule
