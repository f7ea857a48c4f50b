#include "mapdocument.h"

#include "settings/settingsclass.h"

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
