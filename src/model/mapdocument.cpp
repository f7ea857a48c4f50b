#include "mapdocument.h"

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
