// Map code as the compare-code sheet shows it. The code of a page's map may
// hold a value, a comment or text of millions of characters, made of one
// long run or of short pieces (quotes, references, line ends), and a map
// may hold thousands of tags. A text field takes time to lay out that grows
// with every line and faster than the length of a line without blanks; so
// what is shown is bounded whatever the code is made of, in three steps,
// each of them linear in the code.

#include "htmlchars.h"
#include "htmltext.h"

#include "platform/showntext.h"

#include <algorithm>

namespace htmlModule {

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Where a line may wrap: a blank or a line end.
bool isBreak(QChar c)
{
    return isHtmlBlank(c.unicode()) || isLineEnd(c);
}

// A copy of a text with some of its stretches shortened: stretches are
// handed over in order; the text between them is copied as it is.
class Shortening {
public:
    Shortening(const QString &text, qsizetype most) : m_text(text), m_most(most) {}

    // The stretch [from, to) of the text, shortened when it is longer than
    // the most shown.
    void stretch(qsizetype from, qsizetype to)
    {
        if (to - from <= m_most)
            return;
        const QStringView all(m_text);
        m_out += all.sliced(m_copied, from - m_copied);
        m_out += showntext::shortened(all.sliced(from, to - from), m_most);
        m_copied = to;
    }

    QString result()
    {
        if (m_copied == 0)
            return m_text;
        m_out += QStringView(m_text).sliced(m_copied);
        return std::move(m_out);
    }

private:
    const QString &m_text;
    qsizetype m_most;
    QString m_out;
    qsizetype m_copied = 0;
};

// The first step: every value (quoted or not), name, run of blanks inside a
// tag, comment body and text between two tags, each read whole as HTML
// reads it, whatever it holds: "a'a'…" inside double quotes, or a value of
// line ends, is one value.
QString shortenPieces(const QString &code, qsizetype most)
{
    Shortening s(code, most);
    const qsizetype n = code.size();
    const auto opensMarkup = [&](qsizetype at) {
        if (code[at] != u'<' || at + 1 >= n)
            return false;
        const char16_t next = code[at + 1].unicode();
        return isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?';
    };
    const auto upTo = [&](QStringView what, qsizetype from) {
        const qsizetype at = QStringView(code).indexOf(what, from);
        return at < 0 ? n : at;
    };
    qsizetype i = 0;
    while (i < n) {
        qsizetype lt = i;
        while (lt < n && !opensMarkup(lt))
            ++lt;
        s.stretch(i, lt);
        if (lt >= n)
            break;
        i = lt + 1;
        const QStringView rest = QStringView(code).sliced(lt);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = upTo(u"-->", lt + 4);
            s.stretch(lt + 4, end);
            i = std::min(n, end + 3);
            continue;
        }
        if (code[i] != u'/' ? !isAsciiLetter(code[i].unicode())
                            : i + 1 >= n || !isAsciiLetter(code[i + 1].unicode())) {
            // A declaration, a processing instruction or a bogus comment,
            // up to the first ">".
            const qsizetype end = upTo(u">", i + 1);
            s.stretch(i + 1, end);
            i = std::min(n, end + 1);
            continue;
        }
        // A tag: its name, its attributes' names and values, and the
        // blanks between them.
        bool afterEquals = false;
        while (i < n && code[i] != u'>') {
            const QChar c = code[i];
            qsizetype end = i;
            if (isHtmlBlank(c.unicode())) {
                while (end < n && isHtmlBlank(code[end].unicode()))
                    ++end;
            } else if (afterEquals && (c == u'"' || c == u'\'')) {
                end = upTo(QStringView(&c, 1), i + 1);
                s.stretch(i + 1, end);
                i = std::min(n, end + 1);
                afterEquals = false;
                continue;
            } else if (c == u'=') {
                afterEquals = true;
                ++i;
                continue;
            } else {
                while (end < n && !isHtmlBlank(code[end].unicode()) && code[end] != u'>' && code[end] != u'=')
                    ++end;
                afterEquals = false;
            }
            s.stretch(i, end);
            i = end;
        }
        if (i < n)
            ++i;
    }
    return s.result();
}

// The second step: every run without a blank or line end that is still
// longer than most (a tag of thousands of short attributes written without
// blanks between them), which a field would lay out in a time that grows
// with its square.
QString shortenRuns(const QString &text, qsizetype most)
{
    Shortening s(text, most);
    for (qsizetype i = 0; i < text.size();) {
        if (isBreak(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        s.stretch(i, end);
        i = end;
    }
    return s.result();
}

// The third step: text of more than mostChars characters or mostLines
// lines shows as its head (two thirds of each) and its tail (a third),
// with a line "…" between them. Each cut goes back (the head's) or on (the
// tail's) to the start of a line or a tag within near characters, or else
// to the start of a word.
QString headAndTail(const QString &text, qsizetype mostChars, qsizetype mostLines, qsizetype near)
{
    const qsizetype n = text.size();
    qsizetype lines = 1;
    for (const QChar c : text)
        lines += isLineEnd(c);
    if (n <= mostChars && lines <= mostLines)
        return text;
    const auto startsLine = [&](qsizetype at) { return text[at] == u'<' || isLineEnd(text[at - 1]); };
    const auto startsWord = [&](qsizetype at) { return isBreak(text[at - 1]) && !isBreak(text[at]); };
    // The place nearest at, going by step (-1 back, 1 on) for up to near
    // characters, where a line or a tag starts, else where a word does; at
    // itself when there is none. at lies inside the text, not at an end.
    const auto cut = [&](qsizetype at, qsizetype step) {
        const qsizetype last = std::clamp<qsizetype>(at + step * near, 1, n - 1);
        const auto find = [&](auto starts) -> qsizetype {
            for (qsizetype k = at;; k += step) {
                if (starts(k))
                    return k;
                if (k == last)
                    return -1;
            }
        };
        if (const qsizetype k = find(startsLine); k >= 0)
            return k;
        if (const qsizetype k = find(startsWord); k >= 0)
            return k;
        return at;
    };

    qsizetype head = std::min(n - 1, mostChars * 2 / 3);
    qsizetype seen = 0;
    for (qsizetype k = 0; k < head; ++k) {
        if (isLineEnd(text[k]) && ++seen >= mostLines * 2 / 3) {
            head = k + 1;
            break;
        }
    }
    head = cut(std::max<qsizetype>(head, 1), -1);
    if (text[head].isLowSurrogate())
        --head;

    qsizetype tail = std::max(head, n - mostChars / 3);
    seen = 0;
    for (qsizetype k = n - 2; k >= tail; --k) {
        if (isLineEnd(text[k]) && ++seen >= mostLines / 3) {
            tail = k + 1;
            break;
        }
    }
    tail = cut(std::clamp<qsizetype>(tail, 1, n - 1), 1);
    if (text[tail].isLowSurrogate())
        ++tail;

    const QStringView all(text);
    QString out;
    out.reserve(head + 3 + (n - tail));
    out += all.first(head);
    if (head > 0 && !isLineEnd(text[head - 1]))
        out += u'\n';
    out += QChar(0x2026);
    out += u'\n';
    out += all.sliced(tail);
    return out;
}

} // namespace

QString shownCode(const QString &code, qsizetype most)
{
    most = std::max<qsizetype>(most, 1);
    return headAndTail(shortenRuns(shortenPieces(code, most), 2 * most), 64 * most, 4 * most, 8 * most);
}

} // namespace htmlModule
