#include "scanner.h"

#include "htmltext.h"
#include "platform/charset.h"

#include <QFile>
#include <QStringView>

#include <vector>

namespace htmlModule {

namespace {

const QString kStart = QStringLiteral("ztr start");
const QString kName = QStringLiteral("ztr name");
const QString kStop = QStringLiteral("ztr stop");
const QString kEncoding = QStringLiteral("ztr encoding");
const QString kLang = QStringLiteral("ztr lang");
const QString kHtml = QStringLiteral("html");
const QString kXhtml = QStringLiteral("xhtml");
const QString kLatin1 = QStringLiteral("iso-8859-1");
const QString kUtf8 = QStringLiteral("UTF-8");

// Bytes read from the file at a time (less for a smaller file).
constexpr qsizetype kBlockSize = 1024 * 1024;
// A page is read at most this many times (the three restarts each change
// something that cannot change back, so this is a safety net only).
constexpr int kMaxPasses = 3;
// Longest tag name worth remembering: every wanted name has at most 4 characters.
constexpr int kNameBuf = 8;

inline bool blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

inline char16_t asciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Case-blind comparison with an upper-case ASCII word.
bool nameEquals(const char16_t *name, int len, const char *upperWord)
{
    int i = 0;
    for (; i < len; ++i) {
        if (upperWord[i] == 0 || asciiUpper(name[i]) != char16_t(upperWord[i]))
            return false;
    }
    return upperWord[i] == 0;
}

bool blankOnlyTrimmed(const QString &s, QString &out)
{
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s.at(b).unicode()))
        ++b;
    while (e > b && blank(s.at(e - 1).unicode()))
        --e;
    out = s.mid(b, e - b);
    return !out.isEmpty();
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s.at(b).unicode()))
        ++b;
    while (e > b && blank(s.at(e - 1).unicode()))
        --e;
    return s.mid(b, e - b).toString();
}

// Whether trimHtml(value, attr) would give value itself: no white space to
// change, no pair of quote kinds, and no attribute with a rule of its own.
// Most values of a page are like that, and skipping the cleaning for them
// keeps the scan fast.
bool alreadyClean(const QString &value, const QString &attr)
{
    // The attributes with rules of their own, by length first.
    const char *special = nullptr;
    switch (attr.size()) {
    case 2: special = "ID"; break;
    case 4: special = "NAME"; break;
    case 6: special = "TARGET"; break;
    case 8: special = "TABINDEX"; break;
    case 9: special = "ACCESSKEY"; break;
    default: break;
    }
    if (special && nameEquals(reinterpret_cast<const char16_t *>(attr.constData()),
                              int(attr.size()), special))
        return false;
    const qsizetype n = value.size();
    if (n > 1 && (value.front() == u' ' || value.back() == u' '))
        return false;
    bool apostrophe = false, quote = false;
    char16_t prev = 0;
    for (QChar qc : value) {
        const char16_t c = qc.unicode();
        if (c == u'\r' || c == u'\n' || c == u'\t' || (c == u' ' && prev == u' '))
            return false;
        apostrophe |= c == u'\'';
        quote |= c == u'"';
        prev = c;
    }
    return !(apostrophe && quote);
}

QString cleaned(const QString &value, const QString &attr, bool copy)
{
    if (!alreadyClean(value, attr))
        return trimHtml(value, attr);
    return copy ? QString(value.constData(), value.size()) : value;
}

// A charset value worth switching to: not empty and not the TAB of a
// value-less attribute.
QString usableCharset(const QString &value)
{
    QString t;
    if (value == tab() || !blankOnlyTrimmed(value, t))
        return QString();
    return t;
}

class Engine {
public:
    Engine(TokenSink &sink, bool fileMode) : m_sink(sink), m_fileMode(fileMode) {}

    // Survive restarts.
    QString readingCharset = kLatin1;
    QString declaredCharset;
    QString lang = kHtml;
    bool charsetFromBom = false;
    bool mayRestart = true;

    bool restartRequested = false;
    ScanStatus status;

    void beginPass()
    {
        m_state = State::Tag;
        m_kept = false;
        m_nameLen = 0;
        m_nameOverflow = false;
        m_attrName.resize(0);
        m_value.resize(0);
        m_token = TagToken();
        restartRequested = false;
        m_sink.beginPass();
    }

    CaseDict header() const
    {
        CaseDict h;
        h.setValue(kEncoding, m_fileMode ? declaredCharset : QString());
        h.setValue(kLang, m_fileMode ? lang : kHtml);
        return h;
    }

    // Runs the units u[0..n). Position of unit i: offs ? offs[i] + 1 : base + i + 1.
    // False when the scan is to stop here (a restart or a failure).
    bool feed(const QChar *u, qsizetype n, const qint64 *offs, qint64 base);

private:
    enum class State { Tag, Name, Attribute, Value, Single, Double, Space };

    qint64 pos(const qint64 *offs, qint64 base, qsizetype i) const
    {
        return offs ? offs[i] + 1 : base + qint64(i) + 1;
    }

    bool nameIs(const char *upperWord) const
    {
        return !m_nameOverflow && nameEquals(m_name, m_nameLen, upperWord);
    }
    QString nameText() const
    {
        return QString(reinterpret_cast<const QChar *>(m_name), m_nameLen);
    }
    bool keptName() const
    {
        return nameIs("MAP") || nameIs("AREA") || nameIs("IMG") || nameIs("BODY")
               || nameIs("META") || nameIs("?XML") || nameIs("HTML");
    }

    bool tooLong(qsizetype size)
    {
        if (size <= kMaxTagText)
            return false;
        status.error = ScanError::TagTooLong;
        status.message = QStringLiteral("The page holds a %1 tag with a name or value too long to read.")
                             .arg(nameText());
        return true;
    }

    void storeAttribute(bool valueless)
    {
        if (m_attrName.isEmpty())
            return;
        // Fresh copies, so the scratch texts keep their buffers for the next attribute.
        const QString key = cleaned(m_attrName, QString(), true);
        if (key.isEmpty())
            return;
        m_token.set(key, valueless ? m_tab : cleaned(m_value, m_attrName, true));
    }

    void valueComplete()
    {
        if (m_kept)
            storeAttribute(false);
        m_state = State::Attribute;
        m_attrName.resize(0);
        m_value.resize(0);
    }

    void finishTag(qint64 p);
    // Asks for the page to be read again in charset; false when the last
    // allowed pass is running (the tag is then taken as it is).
    bool restart(const QString &charset)
    {
        if (!mayRestart)
            return false;
        readingCharset = charset;
        declaredCharset = charset;
        restartRequested = true;
        return true;
    }

    TokenSink &m_sink;
    const bool m_fileMode;

    State m_state = State::Tag;
    bool m_kept = false;
    char16_t m_name[kNameBuf] = {};
    int m_nameLen = 0;
    bool m_nameOverflow = false;
    qint64 m_tagStart = 0;
    QString m_attrName;
    QString m_value;
    TagToken m_token;
    const QString m_tab = tab();
};

void Engine::finishTag(qint64 p)
{
    const State endState = m_state;
    const bool kept = m_kept;
    m_kept = false;
    m_state = State::Tag;
    if (!kept)
        return;

    // The attribute still open at the ">" is stored before the charset and
    // language tests look at the tag, so `<meta charset=utf-8>` and an
    // unquoted CONTENT or xmlns count as well.
    if (endState == State::Attribute)
        storeAttribute(true);
    else if (endState == State::Value || endState == State::Space)
        storeAttribute(false);
    m_attrName.resize(0);
    m_value.resize(0);

    const bool isXml = nameIs("?XML");
    const bool isHtml = nameIs("HTML");
    if (m_fileMode) {
        if (isXml && lang == kHtml) {
            lang = kXhtml;
            const QString *encAttr = m_token.find(u"encoding");
            const QString enc = encAttr ? usableCharset(*encAttr) : QString();
            // A byte-order mark outranks the declaration.
            if (!enc.isEmpty() && !charsetFromBom
                && enc.compare(readingCharset, Qt::CaseInsensitive) != 0)
                restart(enc);
            return;
        }
        if (isHtml && lang == kHtml
            && m_token.find(u"xmlns")
            && m_token.find(u"xmlns")->contains(kXhtml, Qt::CaseInsensitive)) {
            lang = kXhtml;
            if (declaredCharset.isEmpty())
                restart(kUtf8);
            return;
        }
        if (declaredCharset.isEmpty() && nameIs("META")) {
            QString enc = getMyEncoding(m_token.toCaseDict());
            const QString *cs = m_token.find(u"charset");
            if (enc.isEmpty() && cs)
                enc = usableCharset(*cs);
            if (!enc.isEmpty() && restart(enc))
                return;
        }
    }
    if (isXml || isHtml || nameIs("META"))
        return;
    m_token.stop = p;
    m_sink.tag(std::move(m_token));
    m_token = TagToken();
}

bool Engine::feed(const QChar *chars, qsizetype n, const qint64 *offs, qint64 base)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(chars);
    qsizetype i = 0;
    while (i < n) {
        switch (m_state) {
        case State::Tag: {
            // Text between tags: only the next "<" matters.
            const qsizetype j = QStringView(u + i, n - i).indexOf(u'<');
            if (j < 0)
                return true;
            i += j;
            m_state = State::Name;
            m_nameLen = 0;
            m_nameOverflow = false;
            m_tagStart = pos(offs, base, i);
            ++i;
            break;
        }
        case State::Name: {
            const char16_t c = u[i];
            if (c == u'>') {
                // A tag closed right after its name.
                if (nameIs("/MAP") || nameIs("BODY")) {
                    TagToken t;
                    t.start = m_tagStart;
                    t.name = nameText();
                    t.stop = pos(offs, base, i);
                    m_sink.tag(std::move(t));
                }
                m_state = State::Tag;
            } else if (blank(c)) {
                if (m_nameLen > 0 || m_nameOverflow) {
                    if (keptName()) {
                        m_token = TagToken();
                        m_token.start = m_tagStart;
                        m_token.name = nameText();
                        m_attrName.resize(0);
                        m_value.resize(0);
                        m_kept = true;
                    }
                    m_state = State::Attribute;
                }
            } else if (m_nameLen < kNameBuf) {
                m_name[m_nameLen++] = c;
            } else {
                m_nameOverflow = true;
            }
            ++i;
            break;
        }
        case State::Attribute: {
            const char16_t c = u[i];
            if (c == u'>') {
                finishTag(pos(offs, base, i));
                if (restartRequested)
                    return false;
                ++i;
            } else if (c == u'=') {
                m_state = State::Value;
                ++i;
            } else if (blank(c)) {
                if (m_kept)
                    storeAttribute(true);
                m_attrName.resize(0);
                ++i;
            } else {
                // The rest of the name in one run.
                qsizetype j = i + 1;
                while (j < n && u[j] != u'>' && u[j] != u'=' && !blank(u[j]))
                    ++j;
                if (m_kept) {
                    m_attrName.append(reinterpret_cast<const QChar *>(u + i), j - i);
                    if (tooLong(m_attrName.size()))
                        return false;
                }
                i = j;
            }
            break;
        }
        case State::Value: {
            const char16_t c = u[i];
            if (c == u'>') {
                finishTag(pos(offs, base, i));
                if (restartRequested)
                    return false;
            } else if (c == u'\'') {
                m_state = State::Single;
            } else if (c == u'"') {
                m_state = State::Double;
            } else if (!blank(c)) {
                if (m_kept) {
                    m_value.resize(0);
                    m_value.append(QChar(c));
                }
                m_state = State::Space;
            }
            ++i;
            break;
        }
        case State::Single:
        case State::Double: {
            // A quoted value runs to its closing quote, across ">" and blanks.
            const char16_t quote = m_state == State::Single ? u'\'' : u'"';
            const qsizetype j = QStringView(u + i, n - i).indexOf(QChar(quote));
            const qsizetype runEnd = j < 0 ? n : i + j;
            if (m_kept) {
                m_value.append(reinterpret_cast<const QChar *>(u + i), runEnd - i);
                if (tooLong(m_value.size()))
                    return false;
            }
            if (j < 0)
                return true;
            i = runEnd + 1;
            valueComplete();
            break;
        }
        case State::Space: {
            // An unquoted value runs to a blank or to the tag's ">".
            qsizetype j = i;
            while (j < n && u[j] != u'>' && !blank(u[j]))
                ++j;
            if (m_kept && j > i) {
                m_value.append(reinterpret_cast<const QChar *>(u + i), j - i);
                if (tooLong(m_value.size()))
                    return false;
            }
            if (j == n)
                return true;
            if (u[j] == u'>') {
                finishTag(pos(offs, base, j));
                if (restartRequested)
                    return false;
            } else {
                valueComplete();
            }
            i = j + 1;
            break;
        }
        }
    }
    return true;
}

class CollectSink : public TokenSink {
public:
    QList<CaseDict> tokens;
    void beginPass() override { tokens.clear(); }
    void tag(TagToken &&token) override { tokens.append(token.toCaseDict()); }
};

bool cancelled(const ScanOptions &options)
{
    return options.cancelRequested && options.cancelRequested();
}

} // namespace

const QString *TagToken::find(QStringView key) const
{
    for (const auto &a : attrs)
        if (a.first.size() == key.size() && QStringView(a.first).compare(key, Qt::CaseInsensitive) == 0)
            return &a.second;
    return nullptr;
}

void TagToken::set(const QString &key, const QString &value)
{
    // Letter-case folding keeps the length of a text, so only names of the
    // same length can match.
    for (auto &a : attrs) {
        if (a.first.size() == key.size() && a.first.compare(key, Qt::CaseInsensitive) == 0) {
            a.second = value;
            return;
        }
    }
    attrs.emplace_back(key, value);
}

CaseDict TagToken::toCaseDict() const
{
    CaseDict d;
    d.setValue(kStart, QString::number(start));
    d.setValue(kName, name);
    for (const auto &a : attrs)
        d.setValue(a.first, a.second);
    d.setValue(kStop, QString::number(stop));
    return d;
}

bool isSpace(QChar c)
{
    return blank(c.unicode());
}

ScanSummary scanText(const QString &source, TokenSink &sink, const ScanOptions &options)
{
    ScanSummary sum;
    Engine engine(sink, false);
    engine.beginPass();
    sum.passes = 1;
    // Fed in slices so that a cancel request is heard on long texts too.
    const qsizetype slice = kBlockSize;
    for (qsizetype at = 0; at < source.size(); at += slice) {
        if (cancelled(options)) {
            engine.status.error = ScanError::Cancelled;
            engine.status.message = QStringLiteral("The scan was cancelled.");
            break;
        }
        const qsizetype len = qMin(slice, source.size() - at);
        if (!engine.feed(source.constData() + at, len, nullptr, at))
            break;
    }
    sum.status = engine.status;
    sum.header = engine.header();
    return sum;
}

ScanSummary scanFile(const QString &file, TokenSink &sink, const ScanOptions &options)
{
    ScanSummary sum;
    Engine engine(sink, true);
    QFile f(file);
    QByteArray block;
    QString text;
    std::vector<qint64> offsets;
    bool firstPass = true;
    for (;;) {
        if (!f.open(QIODevice::ReadOnly)) {
            engine.status.error = ScanError::CannotOpen;
            engine.status.message = QStringLiteral("Could not open \"%1\" for reading: %2")
                                        .arg(file, f.errorString());
            break;
        }
        if (f.isSequential()) {
            // A device or a pipe: it may never end, and it cannot be read twice.
            engine.status.error = ScanError::CannotOpen;
            engine.status.message = QStringLiteral("\"%1\" is not a regular file.").arg(file);
            f.close();
            break;
        }
        if (firstPass) {
            firstPass = false;
            const QByteArray head = f.peek(3);
            if (head == QByteArray("\xEF\xBB\xBF")) {
                // A UTF-8 byte-order mark: the page is UTF-8 whatever it declares.
                engine.charsetFromBom = true;
                engine.readingCharset = kUtf8;
                engine.declaredCharset = kUtf8;
            }
        }
        if (block.isEmpty())
            block.resize(qsizetype(qBound<qint64>(4096, f.size() + 1, kBlockSize)));
        ++sum.passes;
        engine.mayRestart = sum.passes < kMaxPasses;
        engine.beginPass();
        const Charset cs = Charset::forName(engine.readingCharset);
        Charset::Decoder decoder(cs);
        qint64 base = 0;
        bool stop = false;
        for (;;) {
            if (cancelled(options)) {
                engine.status.error = ScanError::Cancelled;
                engine.status.message = QStringLiteral("The scan was cancelled.");
                stop = true;
                break;
            }
            const qint64 got = f.read(block.data(), block.size());
            if (got < 0) {
                engine.status.error = ScanError::CannotRead;
                engine.status.message = QStringLiteral("Could not read \"%1\": %2")
                                            .arg(file, f.errorString());
                stop = true;
                break;
            }
            text.resize(0);  // keeps the buffer for the next block
            offsets.clear();
            decoder.decode(block.constData(), qsizetype(got), base, got == 0, text, &offsets);
            base += got;
            if (!engine.feed(text.constData(), text.size(), offsets.data(), 0)) {
                stop = !engine.restartRequested;
                break;
            }
            if (got == 0)
                break;
        }
        f.close();
        if (stop || !engine.restartRequested)
            break;
    }
    sum.status = engine.status;
    sum.header = engine.header();
    return sum;
}

ScanResult renderHtml(const QString &file, const QString &source, const ScanOptions &options)
{
    CollectSink sink;
    const ScanSummary sum = file.isEmpty() ? scanText(source, sink, options)
                                           : scanFile(file, sink, options);
    ScanResult r;
    r.status = sum.status;
    r.passes = sum.passes;
    r.tokens.reserve(sink.tokens.size() + 1);
    r.tokens.append(sum.header);
    r.tokens.append(std::move(sink.tokens));
    return r;
}

QString getMyEncoding(const CaseDict &token)
{
    if (token.value(kName).compare(QLatin1String("META"), Qt::CaseInsensitive) != 0)
        return QString();
    bool hasContent = false;
    bool isContentType = false;
    QString content;
    for (const auto &e : token.entries()) {
        if (e.first.compare(QLatin1String("CONTENT"), Qt::CaseInsensitive) == 0) {
            hasContent = true;
            content = e.second;
        } else if (e.first.compare(QLatin1String("HTTP-EQUIV"), Qt::CaseInsensitive) == 0
                   && e.second.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) {
            isContentType = true;
        }
    }
    if (!hasContent || !isContentType)
        return QString();
    const QStringView text(content);
    for (QStringView field : text.split(u';')) {
        const qsizetype eq = field.indexOf(u'=');
        const QStringView before = eq < 0 ? field : field.left(eq);
        if (trimBlanks(before).compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        if (eq < 0)
            return QString();
        QStringView rest = field.mid(eq + 1);
        const qsizetype eq2 = rest.indexOf(u'=');
        if (eq2 >= 0)
            rest = rest.left(eq2);
        return trimBlanks(rest);
    }
    return QString();
}

} // namespace htmlModule
