#pragma once
// Helpers of the document-files tests: running document dialogs without a
// nested event loop, and waiting for the event loop to reach a state.

#include "files/docdialog.h"

#include <QCoreApplication>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QDeadlineTimer>
#include <QImage>
#include <QString>
#include <functional>

// Installs a dialog runner for the life of the guard and counts the dialogs
// it ran. The runner shows the dialog, hands it to drive and, when the
// dialog is still open afterwards, closes it with its close box.
class ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(std::function<void(QDialog &)> drive)
    {
        m_old = documentDialog::setRunner([this, drive](QDialog &d) {
            ++shown;
            d.show();
            drive(d);
            if (d.isVisible())
                d.close();
        });
    }
    ~ScopedDialogRunner() { documentDialog::setRunner(m_old); }
    ScopedDialogRunner(const ScopedDialogRunner &) = delete;
    ScopedDialogRunner &operator=(const ScopedDialogRunner &) = delete;
    int shown = 0;

private:
    documentDialog::Runner m_old;
};

// Lets the event loop run until pred holds or ms have passed; answers pred.
inline bool waitUntil(const std::function<bool()> &pred, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A picture of w by h pixels in one colour, saved as a PNG under path
// (whatever its extension says).
inline bool savePicture(const QString &path, int w, int h, QRgb colour = 0xff3060c0)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "PNG");
}

// A minimal HTTP/1.0 server: one canned answer per path. A stalling answer
// keeps the connection open after what it sent.
class TestServer : public QObject {
public:
    struct Answer {
        QByteArray bytes;
        bool stall = false;
    };
    TestServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    static QByteArray response(const QByteArray &status, const QByteArray &body, bool withLength = true)
    {
        QByteArray r = "HTTP/1.0 " + status + "\r\nConnection: close\r\n";
        if (withLength)
            r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return r + "\r\n" + body;
    }
    QTcpServer server;
    QHash<QByteArray, Answer> answers;
    QList<QByteArray> requested;

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = pending[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QByteArray path = buf.split(' ').value(1);
        requested << path;
        const Answer a = answers.value(path, Answer{response("404 Not Found", "no")});
        s->write(a.bytes);
        if (!a.stall)
            s->disconnectFromHost();
    }
    QHash<QTcpSocket *, QByteArray> pending;
};
