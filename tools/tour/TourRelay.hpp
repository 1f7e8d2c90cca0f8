#pragma once

// A pass-through between Vermix and the local server for the tour: every
// connection made to it is relayed byte for byte to the server, until the
// tour cuts the line to show what a user meets when the server cannot be
// reached (new connections refused, open ones dropped), and then restores it
// on the same port.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace vermix::tour {

class TourRelay : public QObject {
    Q_OBJECT
public:
    TourRelay(QString upstreamHost, quint16 upstreamPort, QObject* parent = nullptr);

    // Listens on a free loopback port; false when none could be had.
    bool start();
    quint16 port() const { return m_port; }

    // Drops every relayed connection and refuses new ones.
    void cut();
    // Accepts connections again on the same port; false when it is taken.
    bool restore();

private:
    void relayNext();

    QString m_upstreamHost;
    quint16 m_upstreamPort = 0;
    QTcpServer m_listener;
    quint16 m_port = 0;
};

} // namespace vermix::tour
