#include "Services/ReplyExchange.hpp"

#include "Services/InflateTurns.hpp"
#include "Services/PaddedBody.hpp"
#include "Services/RunSoon.hpp"
#include "Services/SocketExchange.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <climits>
#include <optional>

namespace vermix {
namespace {

// Qt's own buffer of a reply whose size is bounded: Qt reads no further ahead
// of the caller than this, so a flood is stopped where it arrives.
constexpr qint64 kBoundedReadBuffer = 1024 * 1024;

// Appends what the reply holds to `body`, keeping room after it for the JSON
// reader's padding: a large list is then read where it lies, not copied
// first. Answers how many bytes came.
qint64 takeAvailable(QNetworkReply& reply, QByteArray& body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return 0;
    const qsizetype held = body.size();
    reservePadded(body, held + available);
    body.resize(held + available);
    const qint64 got = std::max<qint64>(reply.read(body.data() + held, available), 0);
    body.resize(held + got);
    return got;
}

// The length the final answer declares. After a redirect, Qt can hand over
// the redirect's headers and the answer's merged ("Content-Length: 0, 22"):
// the answer's own value comes last.
std::optional<qint64> declaredLength(const QNetworkReply& reply)
{
    const QByteArray raw = reply.rawHeader("Content-Length");
    if (raw.isEmpty())
        return std::nullopt;
    const QByteArray last = raw.mid(raw.lastIndexOf(',') + 1).trimmed();
    bool ok = false;
    const qint64 length = last.toLongLong(&ok);
    if (!ok || length < 0)
        return std::nullopt;
    return length;
}

} // namespace

ReplyExchange::ReplyExchange(HttpRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_received(m_request.maxBodyBytes)
    , m_pace(m_request.paceWindow, [this] { stop(HttpReply::Stop::TooSlow); })
{
}

ReplyExchange::~ReplyExchange()
{
    // The reply is the manager's; nothing of it reaches this object any more.
    if (m_network)
        m_network->disconnect(this);
}

void ReplyExchange::start(QNetworkAccessManager& manager)
{
    QNetworkRequest outgoing(m_request.url);
    outgoing.setTransferTimeout(int(std::min<qint64>(m_request.transferTimeout.count(), INT_MAX)));
    // Redirects are put one by one to the caller's rule: neither a token nor a
    // body may follow one to where the caller would not send them.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (m_request.alwaysNetwork)
        outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : std::as_const(m_request.headers))
        outgoing.setRawHeader(name, value);
    // Qt leaves the bytes as they come when the request names its own
    // Accept-Encoding: they are inflated here, in steps and within the
    // limit. (Qt inflates a whole answer ahead to count it, and ends one that
    // inflates too far with an error that it may never finish.)
    outgoing.setRawHeader("Accept-Encoding", "gzip, deflate");

    if (m_request.hasBody)
        m_network = manager.sendCustomRequest(outgoing, m_request.method, m_request.body);
    else if (m_request.alwaysNetwork && m_request.method == "GET")
        m_network = manager.get(outgoing); // Qt rules on its cache for get() alone
    else
        m_network = manager.sendCustomRequest(outgoing, m_request.method);
    connectReply();
}

void ReplyExchange::connectReply()
{
    QNetworkReply* reply = m_network;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (m_request.allowRedirect && m_request.allowRedirect(target)) {
            ++m_redirectsFollowed;
            m_received.restart();
            m_codingKnown = false;
            m_sent = 0;
            m_came = 0;
            m_pace.pause();
            emit reply->redirectAllowed();
        } else {
            m_redirectRefused = true;
            abort();
        }
    });
    // The body is taken as it arrives, so that what is held never passes the
    // limit by more than one read: Qt's progress reports come too seldom to
    // stop a fast answer, and Qt would read it all ahead of us.
    const std::optional<qint64> limit = m_request.maxBodyBytes;
    if (limit)
        reply->setReadBufferSize(std::min(*limit + 1, kBoundedReadBuffer));
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, limit] {
        const std::optional<qint64> declared = declaredLength(*reply);
        if (!declared)
            return;
        // A declared length over the limit stops before the bytes come.
        if (limit && *declared > *limit) {
            stop(HttpReply::Stop::TooLarge);
        } else if (m_received.body().isEmpty()) {
            // The declared length is the server's word: reserve no more than
            // the bound, or than one buffer's worth when there is none.
            const qint64 wanted = std::min<qint64>(*declared, limit.value_or(kBoundedReadBuffer));
            reservePadded(m_received.body(), qsizetype(wanted));
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, &ReplyExchange::pump);
    // What moves, up then down, for the trickle's rule. Once the request is
    // sent whole, the wait for its answer is silence, the transfer time-out's.
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        m_pace.moved(sent - m_sent);
        m_sent = std::max(m_sent, sent);
        if (total > 0 && sent >= total)
            m_pace.pause();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 came, qint64) {
        m_pace.moved(came - m_came);
        m_came = std::max(m_came, came);
    });
    connect(reply, &QNetworkReply::finished, this, [this] {
        m_replyDone = true;
        m_pace.stop();
        // Qt ends a reply from its own event, after which it touches nothing
        // of it: the answer is handled there and then, before any other event
        // (a refused renewal clears its token before another request starts).
        // Not so inside abort(), whose caller goes on.
        m_resumeNow = !m_aborted;
        if (m_stop != HttpReply::Stop::Completed || m_redirectRefused || m_received.undecodable()
            || !m_network->isOpen()) // a reply Qt closed (never connected, timed out) has nothing more to read
            complete();
        else
            pump();
    });
}

void ReplyExchange::abort()
{
    m_aborted = true;
    m_network->abort(); // its finished() completes the exchange
}

void ReplyExchange::pump()
{
    if (m_finished || !m_network || m_stop != HttpReply::Stop::Completed || m_inflating)
        return;
    if (!m_codingKnown) {
        m_codingKnown = true;
        m_received.begin(m_network->rawHeader("Content-Encoding"));
    }
    if (m_received.undecodable()) {
        if (m_replyDone)
            complete();
        else
            abort();
        return;
    }
    if (!m_received.inflates()) {
        const qint64 got = takeAvailable(*m_network, m_received.body());
        if (m_received.appended(got) == ReceivedBody::Take::tooLarge) {
            stop(HttpReply::Stop::TooLarge);
            return;
        }
    } else if (m_network->bytesAvailable() > 0) {
        // More coded bytes only once the earlier ones are inflated: what
        // waits stays in Qt's bounded buffer, which holds the line back.
        m_received.feed(m_network->read(m_network->bytesAvailable()));
        m_inflating = true;
        InflateTurns::queue(this, [this](qsizetype budget) { return inflate(budget); });
        return;
    }
    if (m_replyDone)
        complete();
}

bool ReplyExchange::inflate(qsizetype budget)
{
    // A turn of its own: nothing of this exchange runs after it.
    m_resumeNow = true;
    const ReceivedBody::Take took = m_received.step(budget);
    if (took == ReceivedBody::Take::ok && m_received.hasWork())
        return true;
    m_inflating = false;
    if (took == ReceivedBody::Take::tooLarge)
        stop(HttpReply::Stop::TooLarge);
    else
        pump(); // the next coded bytes, the end, or what did not inflate
    return false;
}

void ReplyExchange::stop(HttpReply::Stop why)
{
    if (m_finished || m_stop != HttpReply::Stop::Completed)
        return;
    m_stop = why;
    if (why == HttpReply::Stop::TooLarge)
        m_received.body() = QByteArray();
    if (m_replyDone)
        complete();
    else if (m_network)
        abort();
}

void ReplyExchange::complete()
{
    if (m_finished)
        return;
    m_finished = true;
    m_pace.stop();
    QNetworkReply* reply = m_network;
    HttpReply out;
    out.stop = m_stop;
    if (reply) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            out.status = status.toInt();
        // Redirects that go round (even inside the origin) end without a final
        // answer: Qt stops them with an informational status, another redirect,
        // or its own count. They are refused as any other redirect is.
        const bool unresolved = out.status && endedInRedirects(m_redirectsFollowed, *out.status);
        if (out.stop == HttpReply::Stop::Completed
            && (m_redirectRefused || unresolved || reply->error() == QNetworkReply::TooManyRedirectsError))
            out.stop = HttpReply::Stop::RedirectRefused;
        out.networkError = int(reply->error());
        out.contentType = reply->rawHeader("Content-Type");
        if (out.stop == HttpReply::Stop::Completed) {
            // Qt can end a body cut short without an error: a coded stream that
            // stops before its end, or bytes fewer than declared, are not the answer.
            const std::optional<qint64> declared = declaredLength(*reply);
            const bool bodiless = out.status && (*out.status == 204 || *out.status == 304);
            if (m_received.undecodable())
                out.networkError = QNetworkReply::UnknownContentError;
            else if (out.networkError == QNetworkReply::NoError
                     && (!m_received.codingEnded()
                         || (declared && !bodiless && m_received.codedBytes() != *declared)))
                out.networkError = QNetworkReply::UnknownContentError;
            out.body = std::move(m_received.body());
        }
        reply->disconnect(this);
        reply->deleteLater();
    } else {
        out.stop = HttpReply::Stop::ClientGone;
    }
    m_outcome = std::move(out);
    if (m_resumeNow) {
        emit finished();
        return;
    }
    // From the event loop: the task it resumes may destroy the client, the
    // reply and this exchange, which the code calling here still uses.
    runSoonIfAlive(this, [](ReplyExchange* self) { emit self->finished(); });
}

} // namespace vermix
