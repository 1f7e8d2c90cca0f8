#pragma once

// One HTTP exchange, with no Qt Network type in sight. The API client and the
// update check reach the network only through this interface, so that the
// program starts without loading Qt Network: the one implementation
// (QtHttpClient) comes from newHttpClient(), which the services call on their
// first exchange, never earlier.
//
// Lifetime: a client destroyed while exchanges are pending ends each of them
// with Stop::ClientGone, from the event loop (never inside its destructor);
// the caller's coroutine resumes after the client is gone and must check its
// own guards before touching anything.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace vermix {

struct HttpRequest {
    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    // Sent in this order.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool hasBody = false;
    // Silence allowed before the transfer is abandoned (networkError then
    // reads OperationCanceledError); 0 leaves it to the client's setting.
    // The wait for the answer counts from when the line has carried the
    // request, not from when the system's buffers took it; through a proxy,
    // it also allows for what the proxy may still be passing on.
    std::chrono::milliseconds transferTimeout {0};
    // The window over which a transfer that keeps moving must average at
    // least TransferPace::kFloorBytesPerSecond (a trickle ends it); a
    // transfer that moves faster is never cut, however long it takes.
    std::chrono::milliseconds paceWindow {std::chrono::seconds(60)};
    // Asked before each redirect is followed; without it none is.
    std::function<bool(const QUrl& target)> allowRedirect;
    // A reply body growing past this (inflated, when it comes coded) stops
    // the exchange at once; no more than about this much is ever held.
    std::optional<qint64> maxBodyBytes;
    // Never answered from a cache.
    bool alwaysNetwork = false;
    // The body as the server holds it, with no content coding (a file that is
    // saved): a stream cut short inside a coding can pass for a whole one. A
    // reply that comes coded anyway ends with UnknownContentError. It goes
    // on a connection of its own and completes without an error only when
    // its body is provably whole: its declared length, or its last chunk, has
    // come (a body that only the end of the connection ends never is).
    bool bodyAsIs = false;

    // Replaces any header of that name (compared without case); the new one
    // goes last, as QNetworkRequest orders them.
    void setHeader(const QByteArray& name, const QByteArray& value)
    {
        removeHeader(name);
        headers.append({name, value});
    }
    void removeHeader(const QByteArray& name)
    {
        headers.removeIf([&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
    bool hasHeader(const QByteArray& name) const
    {
        return std::any_of(headers.begin(), headers.end(),
                           [&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
};

struct HttpReply {
    enum class Stop {
        Completed,       // the transfer ended by itself, with or without an error
        TooSlow,         // a trickle: slower than the floor over HttpRequest::paceWindow
        RedirectRefused, // allowRedirect said no, or the redirects went round in a loop
        TooLarge,        // HttpRequest::maxBodyBytes
        ClientGone,      // the client was destroyed meanwhile
    };

    Stop stop = Stop::Completed;
    // The HTTP status, when a status line was read.
    std::optional<int> status;
    // A QNetworkReply::NetworkError value; 0 is NoError. UnknownContentError
    // on a success: its body did not decode, its coded stream stopped short,
    // or it is shorter than its declared length. RemoteHostClosedError after
    // a status: the body was cut.
    int networkError = 0;
    // The Content-Type header as received (empty when none).
    QByteArray contentType;
    // The body (inflated when it came in gzip or deflate), with room left
    // after it for the JSON reader's padding (wire::kReadPadding): it is then
    // read where it lies. Empty unless the exchange was Completed.
    QByteArray body;
};

class HttpClient : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Sends the request and answers how the exchange went; never throws.
    virtual QCoro::Task<HttpReply> exchange(HttpRequest request) = 0;
    // Silence allowed on the transfers whose request leaves it open (0: no limit).
    virtual void setTransferTimeout(std::chrono::milliseconds timeout) = 0;
};

// The one way to get a client.
HttpClient* newHttpClient(QObject* parent);

} // namespace vermix
