#include "Services/QtHttpClient.hpp"

#include "Services/BodyInflater.hpp"
#include "Services/DownloadExchange.hpp"
#include "Services/PaddedBody.hpp"
#include "Services/RunSoon.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vermix {
namespace {

// Qt's own buffer of a reply whose size is bounded: Qt reads no further ahead
// of the caller than this, so a flood is stopped where it arrives.
constexpr qint64 kBoundedReadBuffer = 1024 * 1024;

// Appends what the reply holds to `body`, keeping room after it for the JSON
// reader's padding: a large list is then read where it lies, not copied first.
void takeAvailable(QNetworkReply& reply, QByteArray& body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype held = body.size();
    reservePadded(body, held + available);
    body.resize(held + available);
    const qint64 got = reply.read(body.data() + held, available);
    body.resize(held + std::max<qint64>(got, 0));
}

// The body of one reply as its bytes come: as they are, or inflated from the
// coding they came in, never held past the limit.
struct Received {
    enum class Take { ok, tooLarge, undecodable };

    std::optional<qint64> limit;
    QByteArray body;
    // Off the connection, before any inflating.
    qint64 codedBytes = 0;
    bool codingKnown = false;
    std::optional<BodyInflater> inflater;
    bool undecodable = false;

    // What came with a redirect is not the answer.
    void restart()
    {
        body.clear();
        codedBytes = 0;
        codingKnown = false;
        inflater.reset();
        undecodable = false;
    }

    Take take(QNetworkReply& reply)
    {
        if (!codingKnown) {
            codingKnown = true;
            const QByteArray coding = reply.rawHeader("Content-Encoding");
            if (BodyInflater::isCoded(coding)) {
                if (BodyInflater::reads(coding))
                    inflater.emplace(limit);
                else
                    undecodable = true; // a coding not asked for
            }
        }
        if (undecodable)
            return Take::undecodable;
        if (!inflater) {
            const qsizetype before = body.size();
            takeAvailable(reply, body);
            codedBytes += body.size() - before;
        } else {
            const QByteArray coded = reply.read(reply.bytesAvailable());
            codedBytes += coded.size();
            if (inflater->take(coded, body) == BodyInflater::State::damaged) {
                undecodable = true;
                return Take::undecodable;
            }
        }
        if ((inflater && inflater->state() == BodyInflater::State::tooLarge) || (limit && body.size() > *limit)) {
            body = QByteArray();
            return Take::tooLarge;
        }
        return Take::ok;
    }

    // A coded stream that stopped before its end is cut.
    bool codingEnded() const
    {
        return !inflater || codedBytes == 0 || inflater->state() == BodyInflater::State::ended;
    }
};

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
    // downloads with this object.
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

QCoro::Task<HttpReply> QtHttpClient::download(HttpRequest request)
{
    QPointer<QtHttpClient> self(this);
    auto* exchange = new DownloadExchange(std::move(request), std::chrono::milliseconds(m_manager->transferTimeout()), this);
    exchange->start();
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
    if (request.bodyAsIs)
        co_return co_await download(std::move(request));

    QNetworkRequest outgoing(request.url);
    outgoing.setTransferTimeout(int(std::min<qint64>(request.transferTimeout.count(), INT_MAX)));
    // Redirects are put one by one to the caller's rule: neither a token nor a
    // body may follow one to where the caller would not send them.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (request.alwaysNetwork)
        outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : std::as_const(request.headers))
        outgoing.setRawHeader(name, value);
    // Qt leaves the bytes as they come when the request names its own
    // Accept-Encoding: they are inflated here, as they come and within the
    // limit. (Qt inflates a whole answer ahead to count it, and ends one that
    // inflates too far with an error that it may never finish.)
    outgoing.setRawHeader("Accept-Encoding", "gzip, deflate");

    QPointer<QtHttpClient> self(this);
    QNetworkReply* reply = nullptr;
    if (request.hasBody)
        reply = m_manager->sendCustomRequest(outgoing, request.method, request.body);
    else if (request.alwaysNetwork && request.method == "GET")
        reply = m_manager->get(outgoing); // Qt rules on its cache for get() alone
    else
        reply = m_manager->sendCustomRequest(outgoing, request.method);

    struct Stops {
        int redirectsFollowed = 0;
        bool redirectRefused = false;
        bool tooLarge = false;
        bool deadlinePassed = false;
    };
    auto stops = std::make_shared<Stops>();
    auto received = std::make_shared<Received>();
    received->limit = request.maxBodyBytes;
    connect(reply, &QNetworkReply::redirected, reply,
            [reply, stops, received, allow = std::move(request.allowRedirect)](const QUrl& target) {
                if (allow && allow(target)) {
                    ++stops->redirectsFollowed;
                    received->restart();
                    emit reply->redirectAllowed();
                } else {
                    stops->redirectRefused = true;
                    reply->abort();
                }
            });
    // The body is taken as it arrives, so that what is held never passes the
    // limit by more than one read: Qt's progress reports come too seldom to
    // stop a fast answer, and Qt would read it all ahead of us.
    const std::optional<qint64> limit = request.maxBodyBytes;
    if (limit)
        reply->setReadBufferSize(std::min(*limit + 1, kBoundedReadBuffer));
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stops, received, limit] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!declared.isValid())
            return;
        // A declared length over the limit stops before the bytes come.
        if (limit && declared.toLongLong() > *limit) {
            stops->tooLarge = true;
            reply->abort();
        } else if (received->body.isEmpty()) {
            // The declared length is the server's word: reserve no more than
            // the bound, or than one buffer's worth when there is none.
            const qlonglong wanted = std::clamp<qlonglong>(declared.toLongLong(), 0, limit.value_or(kBoundedReadBuffer));
            reservePadded(received->body, qsizetype(wanted));
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, stops, received] {
        switch (received->take(*reply)) {
        case Received::Take::ok:
            break;
        case Received::Take::tooLarge:
            stops->tooLarge = true;
            reply->abort();
            break;
        case Received::Take::undecodable:
            reply->abort();
            break;
        }
    });
    // The transfer time-out only measures silence: a server sending a byte now
    // and then would hold an exchange forever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, stops] {
        stops->deadlinePassed = true;
        reply->abort();
    });
    deadline->start(request.deadline);

    FinishedAwaiter finished(this, reply);
    co_await finished;
    HttpReply out;
    if (!self) {
        out.stop = HttpReply::Stop::ClientGone; // the reply went with the client
        co_return out;
    }
    reply->deleteLater();
    // A reply Qt closed (never connected, timed out) has nothing more to read.
    if (!stops->deadlinePassed && !stops->tooLarge && !received->undecodable && reply->isOpen()
        && received->take(*reply) == Received::Take::tooLarge)
        stops->tooLarge = true;
    if (stops->deadlinePassed)
        out.stop = HttpReply::Stop::DeadlinePassed;
    else if (stops->tooLarge)
        out.stop = HttpReply::Stop::TooLarge;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        out.status = status.toInt();
    // Redirects that go round (even inside the origin) end without a final
    // answer: Qt stops them with an informational status, another redirect,
    // or its own count. They are refused as any other redirect is.
    const bool unresolved = out.status && endedInRedirects(stops->redirectsFollowed, *out.status);
    if (out.stop == HttpReply::Stop::Completed
        && (stops->redirectRefused || unresolved || reply->error() == QNetworkReply::TooManyRedirectsError))
        out.stop = HttpReply::Stop::RedirectRefused;
    out.networkError = int(reply->error());
    out.contentType = reply->rawHeader("Content-Type");
    if (out.stop == HttpReply::Stop::Completed) {
        // Qt can end a body cut short without an error: a coded stream that
        // stops before its end, or bytes fewer than declared, are not the answer.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool bodiless = out.status && (*out.status == 204 || *out.status == 304);
        if (received->undecodable)
            out.networkError = QNetworkReply::UnknownContentError;
        else if (out.networkError == QNetworkReply::NoError
                 && (!received->codingEnded()
                     || (declared.isValid() && !bodiless && received->codedBytes != declared.toLongLong())))
            out.networkError = QNetworkReply::UnknownContentError;
        out.body = std::move(received->body);
    }
    co_return out;
}

} // namespace vermix
