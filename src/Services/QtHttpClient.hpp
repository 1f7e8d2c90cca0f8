#pragma once

// HttpClient over one QNetworkAccessManager (ReplyExchange), and over a
// connection of their own for the downloads and the uploads of large bodies
// (SocketExchange): the only code of the program that touches Qt Network. The rest of the program gets a client from
// newHttpClient().
//
// Threading: a QObject on the main thread; its exchanges resume there.

#include "Services/HttpClient.hpp"

#include <QHash>

#include <coroutine>

class QNetworkAccessManager;
class QNetworkReply;

namespace vermix {

// No Q_OBJECT: it adds no signal or property; callers find it as an HttpClient.
class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(QObject* parent = nullptr);
    ~QtHttpClient() override;

    QCoro::Task<HttpReply> exchange(HttpRequest request) override;
    void setTransferTimeout(std::chrono::milliseconds timeout) override;

private:
    class FinishedAwaiter;

    // Waits for a SocketExchange or a ReplyExchange to finish.
    template <class Exchange>
    QCoro::Task<HttpReply> outcomeOf(Exchange* exchange);

    QNetworkAccessManager* m_manager = nullptr;
    // Replies and downloads being awaited, so that a destroyed client can
    // still wake their coroutines.
    QHash<QObject*, std::coroutine_handle<>> m_waiting;
};

} // namespace vermix
