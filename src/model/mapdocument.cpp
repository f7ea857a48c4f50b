#include "mapdocument.h"

#include "platform/casekey.h"
#include "settings/settingsclass.h"

#include <algorithm>

namespace {

bool isLatin1Beyond(QChar c)
{
    return c.unicode() >= 0x80 && c.unicode() <= 0xFF;
}

} // namespace

QString referenceLatin1(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isLatin1Beyond))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (isLatin1Beyond(c))
            out += QStringLiteral("&#%1;").arg(c.unicode());
        else
            out += c;
    }
    return out;
}

void referenceLatin1(CaseDict &record)
{
    for (int i = 0; i < record.count(); ++i)
        if (std::any_of(record.valueAt(i).cbegin(), record.valueAt(i).cend(), isLatin1Beyond))
            record.setValueAt(i, referenceLatin1(record.valueAt(i)));
}

bool holdsBeyondAscii(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x80; });
}

QString referenceBeyondAscii(const QString &text)
{
    if (!holdsBeyondAscii(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            out += text[i];
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        out += QStringLiteral("&#%1;").arg(uint(c));
    }
    return out;
}

EditEnds editEnds(QStringView before, QStringView after)
{
    const qsizetype most = std::min(before.size(), after.size());
    EditEnds e;
    while (e.head < most && before.at(e.head) == after.at(e.head))
        ++e.head;
    // A character one half of which lies in between goes with it.
    if (e.head > 0 && e.head < after.size() && after.at(e.head).isLowSurrogate())
        --e.head;
    while (e.tail < most - e.head && before.at(before.size() - 1 - e.tail) == after.at(after.size() - 1 - e.tail))
        ++e.tail;
    if (e.tail > 0 && after.at(after.size() - e.tail).isLowSurrogate())
        --e.tail;
    return e;
}

// A text is held with the fields that held it, one bit each: a field is a
// kind ('v' a value, 'n' the map's name, 'c' the MAP tag's other code) and,
// for a value, its attribute's name in lower case. Fields past the 63rd
// share the last bit: a text held in one of them counts as held in all,
// and what is written as it stands is then still a text of the page.
quint64 PageTexts::fieldBit(QChar kind, QStringView attr) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const QString &field = m_fields.at(i);
        if (field.size() == attr.size() + 1 && field.front() == kind && casekey::same(QStringView(field).sliced(1), attr))
            return quint64(1) << std::min<qsizetype>(i, 63);
    }
    return 0;
}

bool PageTexts::held(QChar kind, QStringView attr, const QString &text) const
{
    const auto it = m_texts.constFind(text);
    return it != m_texts.cend() && (*it & fieldBit(kind, attr)) != 0;
}

// An edited text is known by its hash alone, so that a value edited key by
// key does not keep a copy of every text it passed through. Two texts of
// one hash would share what they were edited from: what a text keeps as it
// stands is then still a stretch of a text of the page.
size_t PageTexts::editKey(QChar kind, QStringView attr, const QString &text)
{
    return qHashMulti(0, kind, casekey::hash(attr), text);
}

void PageTexts::add(QChar kind, QStringView attr, const QString &text)
{
    if (!holdsBeyondAscii(text))
        return;
    quint64 bit = fieldBit(kind, attr);
    if (bit == 0) {
        m_fields.append(kind + casekey::toLower(attr));
        bit = fieldBit(kind, attr);
    }
    m_texts[text] |= bit;
}

void PageTexts::addRecord(const CaseDict &record)
{
    for (const CaseDict::Entry &e : record.entries())
        add(u'v', e.first, e.second);
}

void PageTexts::addMap(const QString &name, const QString &mapCode)
{
    add(u'n', {}, name);
    add(u'c', {}, mapCode);
}

bool PageTexts::edited(QChar kind, QStringView attr, const QString &before, const QString &after)
{
    if (m_texts.isEmpty() || before == after || !holdsBeyondAscii(before) || !holdsBeyondAscii(after))
        return false;
    QString base;
    if (held(kind, attr, before)) {
        base = before;
    } else {
        const auto it = m_edits.constFind(editKey(kind, attr, before));
        if (it == m_edits.cend())
            return false;
        base = *it;
    }
    m_edits.insert(editKey(kind, attr, after), base);
    return true;
}

bool PageTexts::valueEdited(QStringView attr, const QString &before, const QString &after)
{
    return edited(u'v', attr, before, after);
}

bool PageTexts::nameEdited(const QString &before, const QString &after)
{
    return edited(u'n', {}, before, after);
}

QString PageTexts::toWrite(QChar kind, QStringView attr, const QString &text) const
{
    if (!holdsBeyondAscii(text))
        return text;
    if (m_texts.isEmpty())
        return referenceBeyondAscii(text);
    if (held(kind, attr, text))
        return text;
    const auto it = m_edits.constFind(editKey(kind, attr, text));
    if (it == m_edits.cend())
        return referenceBeyondAscii(text);
    // What the edits left of the page's text at the start and at the end.
    const auto [head, tail] = editEnds(*it, text);
    return text.first(head) + referenceBeyondAscii(text.sliced(head, text.size() - head - tail))
           + text.last(tail);
}

QString PageTexts::valueToWrite(QStringView attr, const QString &value) const
{
    return toWrite(u'v', attr, value);
}

QString PageTexts::nameToWrite(const QString &name) const
{
    return toWrite(u'n', {}, name);
}

QString PageTexts::mapCodeToWrite(const QString &mapCode) const
{
    return toWrite(u'c', {}, mapCode);
}

MapDocument::MapDocument()
{
    winUC.init(this);
}

MapDocument::MapDocument(const settingsClass &settings, bool showOrderMark)
    : MapDocument()
{
    showObjectOrder = showOrderMark;
    page.mapEncoding = settings.defaultEncoding;
    page.isXHTML = settings.newXhtml;
    page.mapModificationDate = QDateTime::currentDateTime();
    if (settings.autoAddLink)
        defaultAttributes.setValue(QStringLiteral("HREF"), QString());
}

void MapDocument::announce(Changes what)
{
    if (gestureUnderWay()) {
        // Listeners that show settled state (the palette, the backdrop)
        // hear of these when the gesture ends.
        const Changes held = what & (Change::Areas | Change::Selection);
        if (held) {
            m_settle |= held;
            what &= ~held;
            what |= Change::Live;
        }
    }
    m_pending |= what;
    if (m_batchDepth > 0 || !m_pending)
        return;
    const Changes notice = m_pending;
    m_pending = {};
    Q_EMIT changed(notice);
}

void MapDocument::settle()
{
    if (gestureUnderWay() || !m_settle)
        return;
    const Changes held = m_settle;
    m_settle = {};
    announce(held);
}

MapDocument::Batch::Batch(MapDocument &doc)
    : m_doc(doc)
{
    ++m_doc.m_batchDepth;
}

MapDocument::Batch::~Batch()
{
    if (--m_doc.m_batchDepth == 0)
        m_doc.announce({});
}

void MapDocument::setModified(bool modified)
{
    const bool changedMark = modified != winModified;
    winModified = modified;
    if (!modified)
        winUC.dump(false, QString());
    if (changedMark)
        announce(Change::Modified);
}

void MapDocument::pageWritten(PageOrigin origin)
{
    Batch batch(*this);
    const bool otherPage = origin.codeSrc != page.codeSrc;
    page = std::move(origin);
    if (otherPage)
        announce(Change::Title);
    setModified(false);
}

void MapDocument::setShowObjectOrder(bool show)
{
    if (show == showObjectOrder)
        return;
    showObjectOrder = show;
    announce(Change::Display);
}

void MapDocument::zoomApplied(int zoom)
{
    lastZoomVal = zoom;
    announce(Change::Zoom);
}
