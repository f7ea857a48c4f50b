#pragma once
// Tests that talk over the network: a small HTTP server on 127.0.0.1 with
// canned answers, and a wait for the event loop to reach a state.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// Lets the event loop run until pred holds or ms have passed; answers pred.
// Between checks it sleeps until an event comes (a tick at least every
// 20 ms), so the wait takes no processor time from the work it waits for.
inline bool waitUntil(const std::function<bool()> &pred, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(20);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// For each path (with its query) a list of answers, one per request, the
// last one repeated; a path without answers gets a 404. A stalling answer
// keeps the connection open after what it sent; a feeding one then sends
// its feed again and again, every feedMs (0: as fast as it is taken),
// until the other side closes.
class LoopbackServer : public QObject {
public:
    struct Answer {
        Answer(QByteArray bytes = {}, bool stall = false, QByteArray feed = {}, int feedMs = 0)
            : bytes(std::move(bytes))
            , stall(stall || !feed.isEmpty())
            , feed(std::move(feed))
            , feedMs(feedMs)
        {
        }
        QByteArray bytes;
        bool stall = false;
        QByteArray feed;
        int feedMs = 0;
    };
    LoopbackServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                s->setParent(this);
                connections << s;
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
    }
    QString url(const QString &path = QString()) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    // A whole answer; withLength false leaves the end of the body to the
    // closing connection.
    static QByteArray response(const QByteArray &status, const QByteArray &body, const QByteArray &headers = {},
                               bool withLength = true)
    {
        QByteArray r = "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Type: text/plain\r\n";
        if (withLength)
            r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return r + headers + "\r\n" + body;
    }
    // The Authorization header of a request head, or an empty text.
    static QByteArray authorization(const QByteArray &request)
    {
        for (const QByteArray &line : request.split('\n'))
            if (line.toLower().startsWith("authorization:"))
                return line.mid(14).trimmed();
        return {};
    }

    // Connections that the other side has not closed yet.
    int openConnections() const
    {
        int n = 0;
        for (const QPointer<QTcpSocket> &s : connections)
            if (s && s->state() == QAbstractSocket::ConnectedState)
                ++n;
        return n;
    }

    QTcpServer server;
    QHash<QByteArray, QList<Answer>> answers;
    QList<QPointer<QTcpSocket>> connections;
    QList<QByteArray> paths;       // of every request, in order
    QList<QByteArray> requests;    // their heads

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = pending[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buf.left(end + 4);
        buf.remove(0, end + 4);
        const QByteArray path = head.split(' ').value(1);
        paths << path;
        requests << head;
        QList<Answer> &list = answers[path];
        Answer a{response("404 Not Found", "not here")};
        if (!list.isEmpty())
            a = list.size() > 1 ? list.takeFirst() : list.first();
        s->write(a.bytes);
        if (!a.feed.isEmpty()) {
            auto *feeder = new QTimer(s);
            QObject::connect(feeder, &QTimer::timeout, s, [s, feed = a.feed] {
                if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 64 * 1024)
                    s->write(feed);
            });
            feeder->start(a.feedMs);
        }
        if (!a.stall)
            s->disconnectFromHost();
    }
    QHash<QTcpSocket *, QByteArray> pending;
};
