#include "Services/ReplyExchange.hpp"

#include "Services/BodyInflater.hpp"
#include "Services/DownloadExchange.hpp"
#include "Services/PaddedBody.hpp"
#include "Services/RunSoon.hpp"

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
// Inflated per turn of the event loop: a few milliseconds' work.
constexpr qsizetype kInflateStep = 2 * 1024 * 1024;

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

// The body of one reply as its bytes come: as they are, or inflated from the
// coding they came in, never held past the limit.
struct ReplyExchange::Received {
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

    // One step: what the reply holds, and no more than one step's inflating.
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
            // More coded bytes only once the earlier ones are inflated: what
            // waits stays in Qt's bounded buffer, which holds the line back.
            if (!inflater->hasWork()) {
                const QByteArray coded = reply.read(reply.bytesAvailable());
                codedBytes += coded.size();
                inflater->feed(coded);
            }
            if (inflater->step(body, kInflateStep) == BodyInflater::State::damaged) {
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

    // Whether take() has more to do with what the reply holds.
    bool hasMore(const QNetworkReply& reply) const
    {
        return reply.bytesAvailable() > 0 || (inflater && inflater->hasWork());
    }

    // A coded stream that stopped before its end is cut.
    bool codingEnded() const
    {
        return !inflater || codedBytes == 0 || inflater->state() == BodyInflater::State::ended;
    }
};

ReplyExchange::ReplyExchange(HttpRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_received(std::make_unique<Received>())
    , m_pace(m_request.paceWindow, [this] { stop(HttpReply::Stop::TooSlow); })
{
    m_received->limit = m_request.maxBodyBytes;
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
            m_received->restart();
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
        } else if (m_received->body.isEmpty()) {
            // The declared length is the server's word: reserve no more than
            // the bound, or than one buffer's worth when there is none.
            const qint64 wanted = std::min<qint64>(*declared, limit.value_or(kBoundedReadBuffer));
            reservePadded(m_received->body, qsizetype(wanted));
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        if (!m_pumpQueued)
            pump();
    });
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
        if (m_stop != HttpReply::Stop::Completed || m_redirectRefused || m_received->undecodable
            || !m_network->isOpen()) // a reply Qt closed (never connected, timed out) has nothing more to read
            complete();
        else if (!m_pumpQueued)
            pump();
    });
}

void ReplyExchange::abort()
{
    m_aborted = true;
    m_network->abort(); // its finished() completes the exchange
}

void ReplyExchange::pumpSoon()
{
    m_pumpQueued = true;
    runSoonIfAlive(this, [](ReplyExchange* self) {
        self->m_resumeNow = true; // an event of its own: nothing runs after it
        self->pump();
    });
}

void ReplyExchange::pump()
{
    m_pumpQueued = false;
    if (m_finished || !m_network || m_stop != HttpReply::Stop::Completed || m_received->undecodable)
        return;
    switch (m_received->take(*m_network)) {
    case Received::Take::ok:
        break;
    case Received::Take::tooLarge:
        stop(HttpReply::Stop::TooLarge);
        return;
    case Received::Take::undecodable:
        if (m_replyDone)
            complete();
        else
            abort();
        return;
    }
    if (m_received->hasMore(*m_network))
        pumpSoon();
    else if (m_replyDone)
        complete();
}

void ReplyExchange::stop(HttpReply::Stop why)
{
    if (m_finished || m_stop != HttpReply::Stop::Completed)
        return;
    m_stop = why;
    if (why == HttpReply::Stop::TooLarge)
        m_received->body = QByteArray();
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
            if (m_received->undecodable)
                out.networkError = QNetworkReply::UnknownContentError;
            else if (out.networkError == QNetworkReply::NoError
                     && (!m_received->codingEnded()
                         || (declared && !bodiless && m_received->codedBytes != *declared)))
                out.networkError = QNetworkReply::UnknownContentError;
            out.body = std::move(m_received->body);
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
