/*
 * Pairs every accepted client with an upstream socket of its own and copies bytes both ways from
 * Qt signals, so it needs a running event loop. Accepted clients become children of the relay and
 * carry a marker property, and cutting the line finds them by both. start() has to come before
 * restore(), since it records the port to listen on again.
 */
#include "tour/TourRelay.hpp"

#include <QTcpSocket>

namespace vermix::tour {

namespace {

const char* const kRelayedProperty = "vermixTourRelayed";

} // namespace

TourRelay::TourRelay(QString upstreamHost, quint16 upstreamPort, QObject* parent)
    : QObject(parent)
    , m_upstreamHost(std::move(upstreamHost))
    , m_upstreamPort(upstreamPort)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &TourRelay::relayNext);
}

bool TourRelay::start()
{
    if (!m_listener.listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = m_listener.serverPort();
    return true;
}

void TourRelay::cut()
{
    m_listener.close();
    for (QTcpSocket* client : findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!client->property(kRelayedProperty).toBool())
            continue;
        // abort() closes at once and discards unsent bytes, where disconnectFromHost() would first
        // let them drain.
        client->abort();
        client->deleteLater(); // takes its upstream socket with it
    }
}

bool TourRelay::restore()
{
    // A listener that is still open counts as restored.
    return m_listener.isListening() || m_listener.listen(QHostAddress::LocalHost, m_port);
}

void TourRelay::relayNext()
{
    while (QTcpSocket* client = m_listener.nextPendingConnection()) {
        client->setParent(this);
        client->setProperty(kRelayedProperty, true);
        // The upstream socket buffers what arrives while it connects.
        auto* upstream = new QTcpSocket(client);
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(upstream, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError) {
            client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, upstream, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater(); // takes the upstream socket with it
        });
        upstream->connectToHost(m_upstreamHost, m_upstreamPort);
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are forwarded here, after connectToHost() has opened the socket for writing.
        if (client->bytesAvailable() > 0)
            upstream->write(client->readAll());
    }
}

} // namespace vermix::tour
