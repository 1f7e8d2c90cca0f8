#pragma once

// A file's download: one GET on a connection of its own ("Connection:
// close"), its answer read by hand with HttpResponseReader. Qt's reply can end
// a body cut short as if it were whole (chunked or not, on a new connection
// or a reused one); this exchange completes only when the body is provably
// whole. An answer whose body only the closing of the connection ends is
// never whole, so never saved.
//
// It keeps the rules of QtHttpClient's exchanges: redirects put to the
// caller's rule, the silence time-out, the trickle's end, the size limit.
// Only a length or "chunked" alone frames a file, and only a whole answer is
// one: a part (206) is never asked for, so never taken.
// Part of QtHttpClient; nothing else uses it.
//
// finished() is emitted from the event loop, never from inside a socket's
// signal: whoever it resumes may destroy the client, and this exchange and
// its socket with it.

#include "Services/HttpClient.hpp"
#include "Services/HttpResponseReader.hpp"
#include "Services/TransferPace.hpp"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace vermix {

// Redirects followed that end on no final answer (an informational status or
// yet another redirect): refused as any other refused redirect.
inline bool endedInRedirects(int followed, int status)
{
    return followed > 0 && (status < 200 || (status >= 300 && status < 400));
}

class DownloadExchange : public QObject {
    Q_OBJECT

public:
    // `silence`: the transfer time-out when the request leaves it open (0: none).
    DownloadExchange(HttpRequest request, std::chrono::milliseconds silence, QObject* parent = nullptr);
    ~DownloadExchange() override;

    void start();
    bool isFinished() const { return m_finished; }
    // The outcome, once finished.
    HttpReply takeReply() { return std::move(m_reply); }

signals:
    void finished();

private:
    void connectTo(const QUrl& url);
    void dropSocket();
    void sendRequest();
    void readAvailable();
    void socketFailed(QAbstractSocket::SocketError error);
    // On a redirect: follows it or refuses it, and answers true.
    bool followedRedirect();
    void finish(HttpReply::Stop stop, int networkError);
    void restartSilence();

    HttpRequest m_request;
    QUrl m_url;
    QPointer<QAbstractSocket> m_socket;
    HttpResponseReader m_reader;
    QByteArray m_chunk; // what the latest read took off the socket
    int m_redirects = 0;
    bool m_finished = false;
    HttpReply m_reply;
    QTimer m_silence;
    TransferPace m_pace;
};

} // namespace vermix
