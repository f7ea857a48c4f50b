/*
 * Converts between absolute file paths and the addresses a page uses for them. In one direction
 * getRelPath makes a path relative to the page's folder and pathAsUrl escapes what a URL would
 * read differently; in the other, fileOfUrl splits an address into names, decodes each to bytes
 * and steps through "." and "..". The functions share no state, and fileOfUrl reports an address
 * that leads to no local file by an empty string.
 */
#include "relpath.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

QString getRelPath(const QString &target, const QString &base)
{
    QStringView rest(target);
    int ups = 0;
    bool diverged = false;
    // With target "/a/b/c.png" and base "/a/d/page.html", "" and "a" match, "d" diverges and only
    // "page.html" after it counts, giving "../b/c.png". The diverging field itself adds nothing
    // because base's last field is the page, not a folder.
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

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // Setting bit 0x20 folds a capital onto its small letter, so "A" and "a" both give 10.
    if ((u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f'))
        return (u | 0x20) - u'a' + 10;
    return -1;
}

// The bytes of a name in an address: its characters' UTF-8, each %XX
// escape the byte it names; a "%" of anything else stays.
QByteArray nameBytes(QStringView name)
{
    QByteArray out;
    qsizetype done = 0;
    for (qsizetype i = 0; i < name.size();) {
        const int byte = escapeAt(name, i);
        if (byte < 0) {
            ++i;
            continue;
        }
        // The run is converted whole, up to a "%", so a surrogate pair is not split.
        out += name.sliced(done, i - done).toUtf8();
        out += char(byte);
        // Stepping past the escape keeps its result from being decoded again: "%2541" gives "%41",
        // not "A".
        i += 3;
        done = i;
    }
    out += name.sliced(done).toUtf8();
    return out;
}

} // namespace

int escapeAt(QStringView text, qsizetype at)
{
    // Two more characters must follow the "%", so "%4" at the end of text is no escape.
    if (at + 2 >= text.size() || text[at] != u'%')
        return -1;
    const int high = hexValue(text[at + 1]), low = hexValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void appendEscape(QString &url, uchar byte)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    url += u'%';
    url += QChar(kHex[byte >> 4]);
    url += QChar(kHex[byte & 0xF]);
}

qsizetype schemeLength(QStringView url)
{
    const auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (url.isEmpty() || !letter(url[0]))
        return 0;
    qsizetype i = 1;
    while (i < url.size()
           && (letter(url[i]) || (url[i] >= u'0' && url[i] <= u'9') || url[i] == u'+' || url[i] == u'-'
               || url[i] == u'.'))
        ++i;
    // The scan stops at the first character a scheme cannot hold, so a colon further on, as in
    // "a/b:c", does not count.
    return i < url.size() && url[i] == u':' ? i + 1 : 0;
}

QString fileOfUrl(const QString &url, const QString &base)
{
    if (base.isEmpty())
        return QString();
    QStringView rest(url);
    if (const qsizetype length = schemeLength(rest)) {
        if (rest.first(length - 1).compare(u"file", Qt::CaseInsensitive) != 0)
            return QString();
        rest = rest.sliced(length);
    }
    // The path ends where a query or a fragment begins.
    qsizetype end = 0;
    // Cutting before any escape is decoded lets "%3F" and "%23" remain part of a file's name.
    while (end < rest.size() && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    QStringView path = rest.first(end);

    QList<QByteArray> names;
    if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
        // A host: only this machine's names a local file.
        qsizetype h = 2;
        // For "//localhost/a.png" h stops at 11, leaving "/a.png"; "///a.png" has an empty host
        // and leaves the same.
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
            // Names from base are file system names already, so a "%" in them is not decoded.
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
        // Splitting comes before decoding, so an escaped "/" ends up inside a name, where it is
        // refused below, and "%2e%2e" still steps up.
        const QByteArray name = nameBytes(path.sliced(from, slash - from));
        folder = name == "." || name == "..";
        if (name == "..") {
            if (!names.isEmpty())
                names.removeLast();
        } else if (!folder) {
            // Neither a "/" nor a NUL can be part of a file's name.
            if (name.contains('/') || name.contains('\0'))
                return QString();
            // Empty names are kept: "a//b" stays "/a//b", and a ".." after "a//" removes the empty
            // name, not "a".
            names.append(name);
        }
        if (slash == path.size())
            break;
        from = slash + 1;
    }
    // folder holds the verdict on the last name alone; a path ending in "/" leaves an empty last
    // name instead.
    if (folder || names.isEmpty() || names.last().isEmpty())
        return QString();
    const QByteArray bytes = '/' + names.join('/');
    // Malformed bytes decode to U+FFFD, which encodes back differently, so the comparison catches
    // them.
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
            // Every character chosen here is below 0x80, so the cast loses nothing and one escape
            // is enough: " a b&.png" becomes "%20a b%26.png".
            appendEscape(out, uchar(c));
        } else {
            out += QChar(c);
        }
    }
    return out;
}
