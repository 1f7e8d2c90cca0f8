#pragma once

// A bare TCP listener on 127.0.0.1 for the cases an HTTP server cannot play:
// capturing the exact bytes of a request, answering with bytes that are not
// HTTP. Runs on the test's event loop. Also a port where nobody listens.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace vermix::testing {

// A loopback port with nobody listening.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class RawHttpServer {
public:
    // `answers`: the bytes written back once a whole request has arrived, one
    // per request in order, the last one repeating.
    // With `closeAfterAnswer`, the connection is closed once the answer is written.
    explicit RawHttpServer(QList<QByteArray> answers, bool closeAfterAnswer = false)
        : m_answers(std::move(answers))
        , m_close(closeAfterAnswer)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    // An HTTP/1.1 reply with a JSON body.
    static QByteArray jsonReply(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // Every complete request received, bytes as sent.
    const QList<QByteArray>& requests() const { return m_requests; }

    // The body of a captured request (after the blank line).
    static QByteArray bodyOf(const QByteArray& request)
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : request.mid(end + 4);
    }
    // A header of a captured request (name compared without case).
    static std::optional<QByteArray> headerOf(const QByteArray& request, const QByteArray& name)
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = request.left(end).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return std::nullopt;
    }

private:
    void accept(QTcpSocket* socket)
    {
        socket->setParent(&m_server);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const qsizetype length = headerOf(*buffer, "Content-Length").value_or("0").toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            m_requests.append(buffer->left(end + 4 + length));
            buffer->clear();
            socket->write(m_answers.at(std::min(m_requests.size(), m_answers.size()) - 1));
            socket->flush();
            if (m_close)
                socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QList<QByteArray> m_answers;
    bool m_close = false;
    QList<QByteArray> m_requests;
};

// Answers every request with `head`, then `body` one byte per `interval`: a
// server that keeps a connection busy without ever finishing.
class DrippingHttpServer {
public:
    DrippingHttpServer(QByteArray head, QByteArray body, std::chrono::milliseconds interval)
        : m_head(std::move(head))
        , m_body(std::move(body))
        , m_interval(interval)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Bytes of the body written so far, over every connection.
    qsizetype dripped() const { return m_dripped; }

private:
    void accept(QTcpSocket* socket)
    {
        socket->setParent(&m_server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (socket->property("answering").toBool() || !socket->readAll().contains("\r\n\r\n"))
                return;
            socket->setProperty("answering", true);
            socket->write(m_head);
            auto* timer = new QTimer(socket);
            auto next = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, next] {
                if (*next >= m_body.size()) {
                    timer->stop();
                    return;
                }
                socket->write(m_body.mid((*next)++, 1));
                ++m_dripped;
            });
            timer->start(m_interval);
        });
    }

    QTcpServer m_server;
    QByteArray m_head;
    QByteArray m_body;
    std::chrono::milliseconds m_interval;
    qsizetype m_dripped = 0;
};

} // namespace vermix::testing
