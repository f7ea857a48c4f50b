#include "relpath.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

QString getRelPath(const QString &target, const QString &base)
{
    QStringView rest(target);
    int ups = 0;
    bool diverged = false;
    for (QStringView field : QStringView(base).tokenize(u'/')) {
        if (diverged) {
            ++ups;
            continue;
        }
        const qsizetype slash = rest.indexOf(u'/');
        const QStringView head = slash < 0 ? rest : rest.left(slash);
        if (head != field)
            diverged = true;
        else if (slash >= 0)
            rest = rest.mid(slash + 1);
        // A last component equal to the field stays: it is the file's name.
    }
    QString out;
    out.reserve(ups * 3 + rest.size());
    for (int i = 0; i < ups; ++i)
        out += QStringLiteral("../");
    out += rest;
    return out;
}

namespace {

bool isSlash(QChar c)
{
    return c == u'/' || c == u'\\';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// The bytes of a name in an address: its characters' UTF-8, each %XX
// escape the byte it names; a "%" of anything else stays.
QByteArray nameBytes(QStringView name)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            const int high = hexValue(utf8[i + 1]), low = hexValue(utf8[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += utf8[i];
    }
    return out;
}

// Whether text starts with a URL's scheme and its ":" (a letter, then
// letters, digits, "+", "-" and "."); its length with the ":" in *length.
bool schemeAt(QStringView text, qsizetype *length)
{
    const auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (text.isEmpty() || !letter(text[0]))
        return false;
    qsizetype i = 1;
    while (i < text.size()
           && (letter(text[i]) || (text[i] >= u'0' && text[i] <= u'9') || text[i] == u'+' || text[i] == u'-'
               || text[i] == u'.'))
        ++i;
    if (i == text.size() || text[i] != u':')
        return false;
    *length = i + 1;
    return true;
}

} // namespace

QString fileOfUrl(const QString &url, const QString &base)
{
    if (base.isEmpty())
        return QString();
    QStringView rest(url);
    if (qsizetype length = 0; schemeAt(rest, &length)) {
        if (rest.first(length - 1).compare(u"file", Qt::CaseInsensitive) != 0)
            return QString();
        rest = rest.sliced(length);
    }
    // The path ends where a query or a fragment begins.
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    QStringView path = rest.first(end);

    QList<QByteArray> names;
    if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
        // A host: only this machine's names a local file.
        qsizetype h = 2;
        while (h < path.size() && !isSlash(path[h]))
            ++h;
        const QStringView host = path.sliced(2, h - 2);
        if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
            return QString();
        path = path.sliced(h);
        if (path.isEmpty())
            return QString();
        path = path.sliced(1);
    } else if (!path.isEmpty() && isSlash(path[0])) {
        path = path.sliced(1);
    } else {
        // Nothing but a query or a fragment: the page itself.
        if (path.isEmpty())
            return QString();
        // The page's folder, its names as the file system has them.
        for (QStringView field : QStringView(base).first(base.lastIndexOf(u'/') + 1).tokenize(u'/', Qt::SkipEmptyParts)) {
            if (field == u"..") {
                if (!names.isEmpty())
                    names.removeLast();
            } else if (field != u".") {
                names.append(field.toUtf8());
            }
        }
    }

    bool folder = false;
    qsizetype from = 0;
    while (true) {
        qsizetype slash = from;
        while (slash < path.size() && !isSlash(path[slash]))
            ++slash;
        const QByteArray name = nameBytes(path.sliced(from, slash - from));
        folder = name == "." || name == "..";
        if (name == "..") {
            if (!names.isEmpty())
                names.removeLast();
        } else if (!folder) {
            // Neither a "/" nor a NUL can be part of a file's name.
            if (name.contains('/') || name.contains('\0'))
                return QString();
            names.append(name);
        }
        if (slash == path.size())
            break;
        from = slash + 1;
    }
    if (folder || names.isEmpty() || names.last().isEmpty())
        return QString();
    const QByteArray bytes = '/' + names.join('/');
    const QString file = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 name no file this program can open.
    if (file.toUtf8() != bytes)
        return QString();
    return file;
}

QString pathAsUrl(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        const bool atEnd = i == 0 || i == path.size() - 1;
        if (c < 0x20 || c == 0x7F || (c == u' ' && atEnd) || c == u'%' || c == u'?' || c == u'#' || c == u'\\'
            || c == u'&' || c == u'"') {
            static constexpr char16_t kHex[] = u"0123456789ABCDEF";
            out += u'%';
            out += QChar(kHex[c >> 4]);
            out += QChar(kHex[c & 0xF]);
        } else {
            out += QChar(c);
        }
    }
    return out;
}
