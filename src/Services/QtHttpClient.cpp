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
    if (body.capacity() < held + available + qint64(wire::kReadPadding))
        body.reserve(std::max<qsizetype>(2 * body.capacity(), held + available + qint64(wire::kReadPadding)));
    body.resize(held + available);
    const qint64 got = reply.read(body.data() + held, available);
    body.resize(held + std::max<qint64>(got, 0));
}

// Whether the body came under a content coding (gzip, deflate…), which Qt
// leaves as it is when the request named its own Accept-Encoding.
bool isContentCoded(const QNetworkReply& reply)
{
    const QByteArray coding = reply.rawHeader("Content-Encoding").trimmed();
    return !coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0;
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
    // Qt asks for gzip and inflates on its own unless the request names its
    // own Accept-Encoding: "identity" keeps the bytes as the server holds them.
    if (request.bodyAsIs)
        outgoing.setRawHeader("Accept-Encoding", "identity");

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
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::redirected, reply,
            [reply, stops, body, allow = std::move(request.allowRedirect)](const QUrl& target) {
                if (allow && allow(target)) {
                    ++stops->redirectsFollowed;
                    body->clear(); // what came with the redirect is not the answer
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
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stops, body, limit] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!declared.isValid())
            return;
        // A declared length over the limit stops before the bytes come.
        if (limit && declared.toLongLong() > *limit) {
            stops->tooLarge = true;
            reply->abort();
        } else if (body->isEmpty()) {
            // The declared length is the server's word: reserve no more than
            // the bound, or than one buffer's worth when there is none.
            const qlonglong wanted = std::clamp<qlonglong>(declared.toLongLong(), 0, limit.value_or(kBoundedReadBuffer));
            body->reserve(qsizetype(wanted) + qsizetype(wire::kReadPadding));
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, stops, body, limit] {
        takeAvailable(*reply, *body);
        if (limit && body->size() > *limit) {
            stops->tooLarge = true;
            *body = QByteArray();
            reply->abort();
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

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        out.status = status.toInt();
    // Redirects that go round (even inside the origin) end without a final
    // answer: Qt stops them with an informational status, another redirect,
    // or its own count. They are refused as any other redirect is.
    const bool unresolved = stops->redirectsFollowed > 0 && out.status
        && (*out.status < 200 || (*out.status >= 300 && *out.status < 400));
    if (out.stop == HttpReply::Stop::Completed
        && (stops->redirectRefused || unresolved || reply->error() == QNetworkReply::TooManyRedirectsError))
        out.stop = HttpReply::Stop::RedirectRefused;
    out.networkError = int(reply->error());
    out.contentType = reply->rawHeader("Content-Type");
    if (request.bodyAsIs && out.networkError == QNetworkReply::NoError && isContentCoded(*reply))
        out.networkError = QNetworkReply::UnknownContentError; // Qt left it coded: not the bytes asked for
    // A reply Qt closed (never connected, timed out) has nothing more to read.
    if (out.stop == HttpReply::Stop::Completed) {
        if (reply->isOpen())
            takeAvailable(*reply, *body);
        out.body = std::move(*body);
    }
    co_return out;
}

} // namespace vermix
