#include "Services/QtHttpClient.hpp"

#include "Models/Wire.hpp"
#include "Services/RunSoon.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace vermix {
namespace {

// The whole answer, with room left after it for the JSON reader's padding:
// a large list is then read where it lies instead of being copied first.
QByteArray readPaddedBody(QNetworkReply& reply)
{
    QByteArray body;
    const qint64 available = reply.bytesAvailable();
    if (available > 0) {
        body.reserve(available + qint64(wire::kReadPadding));
        body.resize(available);
        const qint64 got = reply.read(body.data(), available);
        body.resize(got > 0 ? got : 0);
    }
    body += reply.readAll(); // whatever the first read left (nothing once the reply is finished)
    return body;
}

} // namespace

// ---- Awaiting a reply --------------------------------------------------------

class QtHttpClient::ReplyAwaiter {
public:
    ReplyAwaiter(QtHttpClient* client, QNetworkReply* reply) : m_client(client), m_reply(reply) {}

    bool await_ready() const { return m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        QtHttpClient* client = m_client;
        QNetworkReply* reply = m_reply;
        client->m_waiting.insert(reply, waiter);
        QObject::connect(
            reply, &QNetworkReply::finished, client,
            [client, reply, waiter] {
                client->m_waiting.remove(reply);
                waiter.resume();
            },
            Qt::SingleShotConnection);
    }

    void await_resume() const noexcept {}

private:
    QtHttpClient* m_client;
    QNetworkReply* m_reply;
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
    // nothing stays suspended. Their replies go with the manager.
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

QCoro::Task<HttpReply> QtHttpClient::exchange(HttpRequest request)
{
    QNetworkRequest outgoing(request.url);
    outgoing.setTransferTimeout(int(std::min<qint64>(request.transferTimeout.count(), INT_MAX)));
    // Redirects are put one by one to the caller's rule: neither a token nor a
    // body may follow one to where the caller would not send them.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (request.alwaysNetwork)
        outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : std::as_const(request.headers))
        outgoing.setRawHeader(name, value);

    QPointer<QtHttpClient> self(this);
    QNetworkReply* reply = nullptr;
    if (request.hasBody)
        reply = m_manager->sendCustomRequest(outgoing, request.method, request.body);
    else if (request.alwaysNetwork && request.method == "GET")
        reply = m_manager->get(outgoing); // Qt rules on its cache for get() alone
    else
        reply = m_manager->sendCustomRequest(outgoing, request.method);

    struct Stops {
        bool redirectRefused = false;
        bool tooLarge = false;
        bool deadlinePassed = false;
    };
    auto stops = std::make_shared<Stops>();
    connect(reply, &QNetworkReply::redirected, reply,
            [reply, stops, allow = std::move(request.allowRedirect)](const QUrl& target) {
                if (allow && allow(target)) {
                    emit reply->redirectAllowed();
                } else {
                    stops->redirectRefused = true;
                    reply->abort();
                }
            });
    if (request.maxBodyBytes) {
        connect(reply, &QNetworkReply::downloadProgress, reply,
                [reply, stops, limit = *request.maxBodyBytes](qint64 received, qint64 total) {
                    // A declared length over the limit stops before the bytes come.
                    if (received > limit || total > limit) {
                        stops->tooLarge = true;
                        reply->abort();
                    }
                });
    }
    // The transfer time-out only measures silence: a server sending a byte now
    // and then would hold an exchange forever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, stops] {
        stops->deadlinePassed = true;
        reply->abort();
    });
    deadline->start(request.deadline);

    ReplyAwaiter finished(this, reply);
    co_await finished;
    HttpReply out;
    if (!self) {
        out.stop = HttpReply::Stop::ClientGone; // the reply went with the client
        co_return out;
    }
    reply->deleteLater();
    if (stops->deadlinePassed)
        out.stop = HttpReply::Stop::DeadlinePassed;
    else if (stops->tooLarge)
        out.stop = HttpReply::Stop::TooLarge;
    else if (stops->redirectRefused)
        out.stop = HttpReply::Stop::RedirectRefused;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        out.status = status.toInt();
    out.networkError = int(reply->error());
    // A reply Qt closed (never connected, timed out) has nothing to read.
    if (out.stop == HttpReply::Stop::Completed && reply->isOpen())
        out.body = readPaddedBody(*reply);
    co_return out;
}

} // namespace vermix
