#include "Services/QtHttpClient.hpp"

#include "Services/ReplyExchange.hpp"
#include "Services/RunSoon.hpp"
#include "Services/SocketExchange.hpp"

#include <QNetworkAccessManager>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

namespace vermix {
namespace {

// A body larger than this goes on a connection of its own. The system takes
// megabytes of a body at once and Qt then calls it sent, while a slow line
// may carry it for minutes more; a body this small is carried within seconds
// even at 16 KiB/s, well inside any request's time-out.
constexpr qsizetype kOwnConnectionBodyBytes = 64 * 1024;

} // namespace

// ---- Awaiting a reply or a download ---------------------------------------------

class QtHttpClient::FinishedAwaiter {
public:
    template <class Source>
    FinishedAwaiter(QtHttpClient* client, Source* source)
        : m_client(client)
        , m_source(source)
        , m_ready(source->isFinished())
    {
        m_connect = [client, source](std::coroutine_handle<> waiter) {
            QObject::connect(
                source, &Source::finished, client,
                [client, source, waiter] {
                    client->m_waiting.remove(source);
                    waiter.resume();
                },
                Qt::SingleShotConnection);
        };
    }

    bool await_ready() const { return m_ready; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_client->m_waiting.insert(m_source, waiter);
        m_connect(waiter);
    }

    void await_resume() const noexcept {}

private:
    QtHttpClient* m_client;
    QObject* m_source;
    bool m_ready;
    std::function<void(std::coroutine_handle<>)> m_connect;
};

// ---- The client ----------------------------------------------------------------

QtHttpClient::QtHttpClient(QObject* parent)
    : HttpClient(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

QtHttpClient::~QtHttpClient()
{
    // Pending exchanges end once this object is gone, from the event loop, so
    // that none of them resumes inside this destructor. One dropped unrun (the
    // application closing) still resumes its coroutine, which then ends:
    // nothing stays suspended. Their replies go with the manager, their
    // exchanges with this object.
    const auto waiting = std::exchange(m_waiting, {});
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        QObject::disconnect(it.key(), nullptr, this, nullptr);
        const std::coroutine_handle<> waiter = it.value();
        runSoonOrOnDrop([waiter] { waiter.resume(); });
    }
}

void QtHttpClient::setTransferTimeout(std::chrono::milliseconds timeout)
{
    m_manager->setTransferTimeout(int(std::clamp<qint64>(timeout.count(), 0, INT_MAX)));
}

template <class Exchange>
QCoro::Task<HttpReply> QtHttpClient::outcomeOf(Exchange* exchange)
{
    QPointer<QtHttpClient> self(this);
    FinishedAwaiter finished(this, exchange);
    co_await finished;
    HttpReply out;
    if (!self) {
        out.stop = HttpReply::Stop::ClientGone; // the exchange went with the client
        co_return out;
    }
    out = exchange->takeReply();
    exchange->deleteLater();
    co_return out;
}

QCoro::Task<HttpReply> QtHttpClient::exchange(HttpRequest request)
{
    // Qt's reply can end a body cut short as if it were whole, on any
    // connection and in chunks as well as with a declared length: a file that
    // is saved is read by hand instead, so that only a whole one is returned.
    // Qt also calls a body sent once the system's buffers hold it: a large
    // one goes where what the line has carried can be known.
    if (request.bodyAsIs || (request.hasBody && request.body.size() > kOwnConnectionBodyBytes)) {
        auto* own = new SocketExchange(std::move(request), std::chrono::milliseconds(m_manager->transferTimeout()), this);
        own->start();
        co_return co_await outcomeOf(own);
    }
    auto* exchange = new ReplyExchange(std::move(request), this);
    exchange->start(*m_manager);
    co_return co_await outcomeOf(exchange);
}

} // namespace vermix
