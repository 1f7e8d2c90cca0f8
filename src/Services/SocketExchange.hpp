#pragma once

// An exchange on a connection of its own ("Connection: close"), its answer
// read by hand with HttpResponseReader: a file's download, and the upload of
// a large body.
//
// A download: Qt's reply can end a body cut short as if it were whole
// (chunked or not, on a new connection or a reused one); this exchange
// completes only when the body is provably whole. An answer whose body only
// the closing of the connection ends is never whole, so never saved. Only a
// length or "chunked" alone frames a file, and only a whole answer is one: a
// part (206) is never asked for, so never taken. The file is asked for
// uncoded, and refused coded.
//
// An upload: Qt calls a body sent once the system's buffers hold it (they
// take megabytes), and the silence of the wait for the answer would then run
// while the line still carries them. Here the body is handed to the system a
// little at a time and what the system still holds of it (unsent or not yet
// acknowledged) is watched: bytes leaving that queue are movement, and the
// wait for the answer starts only once the queue is empty. Its answer keeps
// the rules of Qt's: in gzip or deflate it is inflated at its turns
// (InflateTurns), and one that the closing of the connection ends is taken.
//
// It goes the way Qt's requests go: through the proxy the system names for
// the request's address (asked again at each redirect), tunnelled. An HTTP
// proxy's tunnel is opened here, on the connection's own socket, TLS started
// on it: Qt's would take the whole request into a buffer of the process, and
// the system's queue watched would no longer be the line's. Beyond a proxy
// the line cannot be seen: once the request has left the machine the proxy
// may still be passing it on, and the wait for the answer allows for that
// (proxyHold()). An exchange abandoned before its request went out (an early
// answer, a time-out, the caller gone) resets its connection: what the
// system still held of the request is dropped, not sent.
//
// It keeps the rules of QtHttpClient's exchanges: redirects put to the
// caller's rule, the silence time-out, the trickle's end, the size limit.
// Interim answers (1xx) are not movement: they neither break the silence nor
// count for the trickle's rule, and a few of them at most are skipped.
// Part of QtHttpClient; nothing else uses it.
//
// finished() is emitted from the event loop, never from inside a socket's
// signal: whoever it resumes may destroy the client, and this exchange and
// its socket with it.

#include "Services/HttpClient.hpp"
#include "Services/HttpResponseReader.hpp"
#include "Services/ReceivedBody.hpp"
#include "Services/TransferPace.hpp"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

namespace vermix {

// Redirects followed that end on no final answer (an informational status or
// yet another redirect): refused as any other refused redirect.
inline bool endedInRedirects(int followed, int status)
{
    return followed > 0 && (status < 200 || (status >= 300 && status < 400));
}

class SocketExchange : public QObject {
    Q_OBJECT

public:
    // `silence`: the transfer time-out when the request leaves it open (0: none).
    SocketExchange(HttpRequest request, std::chrono::milliseconds silence, QObject* parent = nullptr);
    ~SocketExchange() override;

    void start();
    bool isFinished() const { return m_finished; }
    // The outcome, once finished.
    HttpReply takeReply() { return std::move(m_reply); }

signals:
    void finished();

private:
    void connectTo(const QUrl& url);
    // Through an HTTP proxy: asks it for a tunnel to the target, then reads its answer.
    void askTunnel();
    void readTunnelAnswer();
    void tunnelAnswered();
    // As the request starts: a descriptor of the connection's own, kept until it is dropped.
    void holdLine();
    // Closes the connection; resets it when the request was still going out.
    void dropSocket();
    void sendRequest();
    // Hands the system the next part of the request, keeping little in the socket's own buffers.
    void sendMore();
    qint64 heldBySocket(QAbstractSocket* socket) const;
    // What the system's queue let go of since the last look: movement, and
    // the request carried once the queue is empty.
    void watchLine();
    bool allHandedOut(QAbstractSocket* socket) const;
    bool requestCarried(QAbstractSocket* socket) const;
    void readAvailable();
    // What the system still holds of the answer once the socket dropped it.
    void readLeftInSystem();
    // Reads the first `got` bytes of m_chunk into the answer.
    void take(qint64 got);
    void socketFailed(QAbstractSocket::SocketError error);
    // On a redirect: follows it or refuses it, and answers true.
    bool followedRedirect();
    // The answer is whole: done, or inflated first.
    void answered();
    // One turn's step of inflating; answers whether more is to be done.
    bool inflate(qsizetype budget);
    void finish(HttpReply::Stop stop, int networkError);
    // The silence allowed from now: the time-out, and `extra` for once.
    void restartSilence(std::chrono::milliseconds extra = std::chrono::milliseconds(0));
    // What a proxy may still be carrying once the request has left the machine, as time.
    std::chrono::milliseconds proxyHold() const;
    qint64 requestBytes() const;

    HttpRequest m_request;
    // What goes to the current target: a redirect other than 307 or 308
    // turns a request with a body into a GET without one, as browsers do.
    QByteArray m_method;
    bool m_sendsBody = false;
    QUrl m_url;
    QPointer<QAbstractSocket> m_socket;
    bool m_tls = false;
    // The connection goes through a proxy: the line beyond it is not seen.
    bool m_proxied = false;
    // The HTTP proxy whose tunnel this connection opens, and what it answered so far.
    std::optional<QNetworkProxy> m_tunnelProxy;
    enum class Tunnel { none, asked, open };
    Tunnel m_tunnel = Tunnel::none;
    HttpResponseReader m_tunnelAnswer;
    // A duplicate of the connection's descriptor (to the server or to the
    // proxy): the system's queue is read on it, and it outlives the socket's
    // own when a failed write closes that one.
    int m_line = -1;
    // The request's head, then its body, handed to the socket a part at a time.
    QByteArray m_head;
    qint64 m_handedOut = 0;
    // Bytes the socket gave the system (a TLS connection's records), and how
    // many of them the system no longer holds: the line carried them.
    qint64 m_inSystem = 0;
    qint64 m_carried = 0;
    bool m_requestCarried = false;
    // When the request began to go out.
    std::chrono::steady_clock::time_point m_sendingSince;
    QTimer m_linePoll;
    HttpResponseReader m_reader;
    ReceivedBody m_received;
    QByteArray m_chunk; // what the latest read took off the socket
    int m_redirects = 0;
    bool m_finished = false;
    HttpReply m_reply;
    QTimer m_silence;
    std::chrono::milliseconds m_wait {0};
    TransferPace m_pace;
};

} // namespace vermix
