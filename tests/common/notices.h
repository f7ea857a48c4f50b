#pragma once
// Records the change notices of a document, for tests that check what a
// command announced.

#include "model/mapdocument.h"

#include <QList>
#include <QObject>

class NoticeLog {
public:
    explicit NoticeLog(MapDocument &doc)
    {
        m_connection = QObject::connect(&doc, &MapDocument::changed,
                                        [this](MapDocument::Changes what) { notices << what; });
    }
    ~NoticeLog() { QObject::disconnect(m_connection); }
    NoticeLog(const NoticeLog &) = delete;
    NoticeLog &operator=(const NoticeLog &) = delete;

    // How many notices said that.
    int count(MapDocument::Change what) const
    {
        int n = 0;
        for (MapDocument::Changes c : notices)
            n += c.testFlag(what);
        return n;
    }
    // Everything announced since the log began (or was cleared).
    MapDocument::Changes all() const
    {
        MapDocument::Changes c;
        for (MapDocument::Changes n : notices)
            c |= n;
        return c;
    }
    void clear() { notices.clear(); }

    QList<MapDocument::Changes> notices;

private:
    QMetaObject::Connection m_connection;
};
