#include "Services/APIService.hpp"

#include "Services/InBackground.hpp"
#include "Services/RunSoon.hpp"
#include "Services/ServerErrorMessage.hpp"

#include <QPointer>
#include <QScopeGuard>
#include <QUuid>

#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace vermix {
namespace {

const char* const kClientHeaderValue = "desktop-mac/1.0";
const char* const kInvalidReply = "Réponse invalide du serveur.";
const char* const kInvalidAddress = "Adresse de requête invalide.";
const char* const kInterrupted = "Requête interrompue.";
const char* const kCryptoUnavailable = "Session cryptographique indisponible.";
const QString kPubKeyPath = QStringLiteral("/api/v1/pubkey");

// localhost, 127.0.0.0/8, ::1 or ::ffff:127.x.x.x. The host comes from QUrl,
// which already writes an address in one canonical form.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QByteArray text = host.toLatin1();
    if (text.contains(':')) {
        const qsizetype zone = text.lastIndexOf('%'); // "::1%25lo": the zone names an interface
        if (zone >= 0)
            text.truncate(zone);
        in6_addr address {};
        if (inet_pton(AF_INET6, text.constData(), &address) != 1)
            return false;
        const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
        return std::memcmp(&address, &loopback, sizeof address) == 0
            || (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127);
    }
    in_addr address {};
    return inet_pton(AF_INET, text.constData(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// A connection that ends without a readable HTTP status line: Qt reports a
// reply that is not HTTP this way (it closes the connection itself).
bool isNotAnHttpReply(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

QByteArray escapeMultipartName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray multipartBody(const QByteArray& boundary, const QString& fieldName, const QString& fileName,
                         const QByteArray& fileData)
{
    const QByteArray field = escapeMultipartName(fieldName);
    const QByteArray file = escapeMultipartName(fileName);
    QByteArray body;
    body.reserve(108 + 2 * boundary.size() + field.size() + file.size() + fileData.size());
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + file + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += fileData;
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

// The status of a reply, or the failure its exchange's end stands for.
int replyStatus(const HttpReply& reply, qint64 maxResponseBytes)
{
    if (reply.stop == HttpReply::Stop::ClientGone)
        throw ApiException(0, kInterrupted); // the exchange went with the client
    if (reply.stop == HttpReply::Stop::TooSlow)
        throw TransportError(QNetworkReply::TimeoutError);
    if (reply.stop == HttpReply::Stop::TooLarge)
        throw ApiException(0, ApiService::tooLargeMessage(maxResponseBytes));
    if (reply.stop != HttpReply::Stop::Completed)
        throw TransportError(QNetworkReply::InsecureRedirectError);

    const auto error = QNetworkReply::NetworkError(reply.networkError);
    if (!reply.status) {
        if (isNotAnHttpReply(error))
            throw ApiException(0, kInvalidReply);
        throw TransportError(error);
    }
    const int status = *reply.status;
    // A success whose transfer broke off, or whose body is shorter than
    // declared or did not decode, is not a success: the body is cut or
    // unreadable, and is said so.
    if (status >= 200 && status <= 299 && error != QNetworkReply::NoError)
        throw TransportError(error == QNetworkReply::RemoteHostClosedError ? QNetworkReply::UnknownContentError : error);
    return status;
}

// The body of a 2xx reply; any other status fails with the server's message.
QByteArray successBody(int status, HttpReply& reply)
{
    if (status < 200 || status > 299)
        throw ApiException(status, serverErrorMessage(reply.body, reply.contentType, status));
    return std::move(reply.body);
}

// The body in its envelope, sealed with `seal`; none (the channel's keys
// cleared meanwhile) is refused, never sent in clear.
QByteArray sealedBody(const std::shared_ptr<const ChannelSeal>& seal, const std::string& json)
{
    if (!seal)
        throw ApiException(0, CryptoService::kNotReady);
    E2EEnvelope envelope;
    envelope.payload = seal->encrypt(json);
    envelope.clientPubkey = seal->publicKeyBase64();
    return QByteArray::fromStdString(wire::writeRecord(envelope));
}

void setBearer(HttpRequest& request, const std::string& token)
{
    request.setHeader("Authorization", "Bearer " + QByteArray::fromStdString(token));
}

} // namespace

namespace api_detail {

std::optional<EmptyResponse> Decode<std::optional<EmptyResponse>>::from(const QByteArray& body)
{
    const wire::ParserRelease release;
    const auto root = wire::parseBody(byteView(body), wire::KeyMode::Server);
    if (root.is_null())
        return std::nullopt;
    return EmptyResponse {};
}

} // namespace api_detail

// ---- The shared token renewal ----------------------------------------------

// One renewal in flight: every request that meets a 401 while it runs waits
// for its one result. Waiters resume in the order they joined.
struct ApiService::RefreshFlight {
    quint64 session = 0; // the session it renews
    bool done = false;
    bool result = false;
    // Its refusal ended the session.
    bool expired = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(bool renewed)
    {
        if (done)
            return;
        done = true;
        result = renewed;
        auto ready = std::exchange(waiters, {});
        for (auto waiter : ready)
            waiter.resume();
    }

    struct Awaiter {
        std::shared_ptr<RefreshFlight> flight;
        bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> waiter) { flight->waiters.push_back(waiter); }
        bool await_resume() const noexcept { return flight->result; }
    };
};

namespace {

// Runs the refresh handler outside any request: it goes on to its end even if
// the request that started it is abandoned. Without a handler nothing is renewed.
QCoro::Task<> runRefresh(std::shared_ptr<ApiService::RefreshHandler> handler,
                         std::function<void(bool)> finish)
{
    bool renewed = false;
    try {
        if (*handler)
            renewed = co_await (*handler)();
    } catch (...) {
        renewed = false; // a handler that fails has not renewed the token
    }
    finish(renewed);
}

QCoro::Task<> tellSessionExpired(ApiService::SessionExpiredHandler handler)
{
    try {
        co_await handler();
    } catch (...) {
        // The session has ended all the same.
    }
}

} // namespace

// ---- Construction ------------------------------------------------------------

ApiService::ApiService(const AppConfig& config, std::shared_ptr<CryptoService> crypto, QObject* parent)
    : ApiService(config, std::move(crypto), Options {}, parent)
{
}

ApiService::ApiService(const AppConfig& config, std::shared_ptr<CryptoService> crypto, Options options,
                       QObject* parent)
    : QObject(parent)
    , m_crypto(std::move(crypto))
    , m_e2eEnabled(options.e2eEnabled.value_or(e2eSwitchFromEnvironment()))
    , m_requestTimeout(options.requestTimeout)
    , m_maxResponseBytes(options.maxResponseBytes > 0 ? options.maxResponseBytes : kDefaultMaxResponseBytes)
{
    const QUrl base(QString::fromStdString(config.api.baseUrl), QUrl::StrictMode);
    if (base.isValid() && !base.isRelative()) {
        m_baseUrl = base;
        m_baseText = base.toString(QUrl::FullyEncoded);
    }
    // No HTTP client yet: the application makes this service before its first
    // window is painted, and the client loads the network code.
    const std::int64_t seconds = config.api.timeoutSeconds;
    const bool usable = seconds > 0 && seconds < INT_MAX / 1000;
    m_clientTimeout = std::chrono::milliseconds(usable ? seconds * 1000 : 0);
    // The transfer time-out only measures silence: a server sending a byte now
    // and then would hold a request forever. Such a trickle is judged over the
    // same time; a transfer that keeps moving is never cut, however long.
    m_paceWindow = usable ? std::chrono::milliseconds(seconds * 1000) : std::chrono::milliseconds(std::chrono::seconds(60));
}

std::string ApiService::tooLargeMessage(qint64 maxBytes)
{
    const qint64 megabytes = std::max<qint64>(1, maxBytes / (1024 * 1024));
    return "Réponse du serveur trop volumineuse (plus de " + std::to_string(megabytes) + " Mo).";
}

ApiService::~ApiService()
{
    // Pending exchanges go with the HTTP client, a child of this object: their
    // calls end with an error from the event loop, once this object is gone.
    // Requests waiting on a renewal that may never end (its handler is
    // someone else's) are let go as for a failed renewal.
    if (m_refreshFlight && !m_refreshFlight->done) {
        const std::shared_ptr<RefreshFlight> flight = m_refreshFlight;
        runSoonOrOnDrop([flight] {
            if (!flight->done)
                flight->finish(false);
        });
    }
}

bool ApiService::e2eSwitchFromEnvironment()
{
    return qEnvironmentVariableIsSet("VERMIX_E2E") && qgetenv("VERMIX_E2E") == "1";
}

bool ApiService::isAllowedUrl(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool ApiService::isAllowedBaseUrl(const QString& text)
{
    return isAllowedUrl(QUrl(text, QUrl::StrictMode));
}

bool ApiService::isSameOrigin(const QUrl& a, const QUrl& b)
{
    const auto defaultPort = [](const QUrl& url) {
        return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QString ApiService::pathSegment(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString ApiService::queryValue(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void ApiService::setBearerToken(std::optional<std::string> token)
{
    m_bearerToken = std::move(token);
}

void ApiService::beginSession(std::string token)
{
    endSession();
    m_inSession = true;
    m_bearerToken = std::move(token);
}

std::optional<ApiService::EndedSession> ApiService::leavingSession() const
{
    if (!m_bearerToken)
        return std::nullopt;
    EndedSession leaving;
    leaving.token = *m_bearerToken;
    leaving.channelOn = m_e2eEnabled;
    // Sealed exactly when the session's own bodies are.
    if (m_e2eEnabled && m_cryptoReady && !m_cryptoFailed)
        leaving.seal = m_crypto->seal();
    return leaving;
}

bool ApiService::closedTo(const RequestOptions& options) const
{
    return !m_inSession && m_session > 0 && !options.signIn;
}

void ApiService::endSession()
{
    // The channel's state belongs to the session: the next one sets it up
    // anew, whether it had failed or agreed keys. A sign-in's own exchange,
    // made before its session begins, is that session's.
    if (m_inSession) {
        m_cryptoReady = false;
        m_cryptoFailed = false;
    }
    ++m_session;
    m_inSession = false;
    // The renewal in flight goes on to its end for the requests waiting on
    // it, which then fail as interrupted.
    m_refreshFlight.reset();
    m_bearerToken.reset();
    endExchanges();
}

void ApiService::endExchanges()
{
    if (!m_client)
        return;
    // Destroyed from the event loop: the caller may run inside the signal of
    // one of its exchanges. Its pending exchanges then end with ClientGone.
    HttpClient* ending = std::exchange(m_client, nullptr);
    runSoonIfAlive(ending, [](HttpClient* client) { delete client; });
}

void ApiService::setRefreshHandler(RefreshHandler handler)
{
    m_refreshHandler = std::move(handler);
}

void ApiService::setSessionExpiredHandler(SessionExpiredHandler handler)
{
    m_sessionExpiredHandler = std::move(handler);
}

// ---- Building a request --------------------------------------------------------

HttpRequest ApiService::makeRequest(const QString& path, const QByteArray& method) const
{
    // The path is appended as it stands: nothing is added, removed or encoded.
    const QUrl url(m_baseText + path, QUrl::StrictMode);
    if (m_baseText.isEmpty() || !isAllowedUrl(url))
        throw ApiException(0, kInvalidAddress);

    HttpRequest out;
    out.url = url;
    out.method = method;
    out.transferTimeout = m_requestTimeout;
    out.paceWindow = m_paceWindow;
    out.maxBodyBytes = m_maxResponseBytes;
    // A redirect is followed only inside the base URL's origin, so that
    // neither the token nor a body ever leaves it.
    out.allowRedirect = [origin = m_baseUrl](const QUrl& target) {
        return isSameOrigin(target, origin) && isAllowedUrl(target);
    };
    out.setHeader("X-Vermix-Client", kClientHeaderValue);
    if (m_bearerToken)
        out.setHeader("Authorization", "Bearer " + QByteArray::fromStdString(*m_bearerToken));
    return out;
}

HttpClient& ApiService::client()
{
    if (!m_client) {
        m_client = newHttpClient(this);
        m_client->setTransferTimeout(m_clientTimeout);
    }
    return *m_client;
}

bool ApiService::isAuthEndpoint(const QUrl& url)
{
    if (url.isEmpty())
        return false;
    const QString path = url.path(QUrl::FullyEncoded);
    return path.endsWith(QLatin1String("/api/v1/auth/refresh")) || path.endsWith(QLatin1String("/api/v1/auth/login"));
}

// ---- Public operations -------------------------------------------------------

QCoro::Task<QByteArray> ApiService::getData(QString path, RequestOptions options)
{
    // A file is saved as it comes: its bytes are asked for uncoded, so that a
    // stream cut short cannot pass for a whole one.
    co_return co_await transfer(std::move(path), QByteArrayLiteral("GET"), options, true);
}

QCoro::Task<QByteArray> ApiService::transfer(QString path, QByteArray method, RequestOptions options, bool bodyAsIs)
{
    QPointer<ApiService> self(this);
    const quint64 session = m_session;
    co_await ensureCryptoSession(false, options);
    if (!self)
        throw ApiException(0, kInterrupted);
    HttpRequest request = makeRequest(path, method);
    request.bodyAsIs = bodyAsIs;
    co_return co_await send(std::move(request), options, session);
}

QCoro::Task<> ApiService::ensureCryptoSession(bool force, RequestOptions options)
{
    // A screen of an ended session neither fetches the key nor marks the handshake failed.
    if (closedTo(options))
        co_return;
    if (!m_e2eEnabled && !force) {
        m_cryptoReady = false;
        co_return;
    }
    if (force && m_cryptoFailed && !m_cryptoReady) {
        try {
            m_crypto->clearSession();
        } catch (const std::exception&) {
            co_return; // no new key pair: stays failed
        }
        m_cryptoFailed = false;
    }
    if (m_cryptoReady) {
        if (m_crypto->isReady())
            co_return;
        m_cryptoReady = false;
    }
    // A sign-in opens a session of its own: a failure recorded before it
    // (an earlier attempt's) does not leave its password in clear.
    if (m_cryptoFailed && options.signIn && !m_inSession)
        m_cryptoFailed = false;
    if (m_cryptoFailed)
        co_return;

    // Inside a renewal the key fetch must not wait for that same renewal.
    RequestOptions fetch;
    fetch.allowRefreshRetry = !options.insideRenewal;
    fetch.insideRenewal = options.insideRenewal;
    fetch.signIn = options.signIn;

    QPointer<ApiService> self(this);
    const quint64 session = m_session;
    std::string serverKey;
    bool fetched = false;
    try {
        serverKey = co_await fetchServerKey(makeRequest(kPubKeyPath, QByteArrayLiteral("GET")),
                                            [this, fetch, session](HttpRequest request, bool first) {
                                                RequestOptions options = fetch;
                                                options.allowRefreshRetry = first && fetch.allowRefreshRetry;
                                                return send(std::move(request), options, session);
                                            });
        fetched = true;
    } catch (...) {
        fetched = false; // the reason is dropped: the handshake is only recorded as failed
    }
    // An exchange cut short by its session's end failed nothing: the next
    // session sets the channel up anew.
    if (!self || session != m_session)
        co_return;
    if (!fetched) {
        m_cryptoFailed = true;
        co_return;
    }
    try {
        m_crypto->establishSharedSecret(serverKey);
        m_cryptoReady = true;
        m_cryptoFailed = false;
    } catch (...) {
        m_cryptoFailed = true;
    }
}

QCoro::Task<QByteArray> ApiService::sendJson(QString path, QByteArray method, Encoder encode, bool mustSeal,
                                             RequestOptions options)
{
    if (closedTo(options))
        throw ApiException(0, kInterrupted);
    QPointer<ApiService> self(this);
    const quint64 session = m_session;
    co_await ensureCryptoSession(mustSeal, options);
    if (!self)
        throw ApiException(0, kInterrupted);
    const bool sealed = m_cryptoReady && !m_cryptoFailed;
    if (mustSeal && !sealed)
        throw ApiException(0, kCryptoUnavailable);

    QByteArray body;
    if (mustSeal) {
        // A body that must travel sealed is a whole document (the vault's, up
        // to tens of megabytes): written and sealed on a pool thread.
        auto sealing = inBackground([encode = std::move(encode), seal = m_crypto->seal()] {
            return sealedBody(seal, encode());
        });
        body = co_await std::move(sealing);
        if (!self)
            throw ApiException(0, kInterrupted);
    } else {
        body = sealed ? sealedBody(m_crypto->seal(), encode()) : QByteArray::fromStdString(encode());
    }

    HttpRequest request = makeRequest(path, method);
    request.body = std::move(body);
    if (sealed)
        request.setHeader("X-E2E-Encrypted", "1");
    request.hasBody = true;
    request.setHeader("Content-Type", "application/json");
    co_return co_await send(std::move(request), options, session);
}

QCoro::Task<QByteArray> ApiService::sendMultipart(QString path, QString fieldName, QString fileName,
                                                  QByteArray fileData, RequestOptions options)
{
    if (closedTo(options))
        throw ApiException(0, kInterrupted);
    QPointer<ApiService> self(this);
    const quint64 session = m_session;
    co_await ensureCryptoSession(false, options);
    if (!self)
        throw ApiException(0, kInterrupted);
    HttpRequest request = makeRequest(path, QByteArrayLiteral("POST"));
    const QByteArray boundary = "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    // The file may be tens of megabytes: its copy into the body is made on a
    // pool thread, which also lets the file's bytes go.
    auto building = inBackground([boundary, fieldName, fileName, fileData = std::move(fileData)]() mutable {
        QByteArray body = multipartBody(boundary, fieldName, fileName, fileData);
        fileData = QByteArray();
        return body;
    });
    request.body = co_await std::move(building);
    if (!self)
        throw ApiException(0, kInterrupted);
    request.hasBody = true;
    co_return co_await send(std::move(request), options, session);
}

// ---- The pipeline ---------------------------------------------------------------

QCoro::Task<QByteArray> ApiService::send(HttpRequest request, RequestOptions options, quint64 session)
{
    QPointer<ApiService> self(this);
    // A request whose session ended while it was being prepared is not sent:
    // it may have been built with the next session's token.
    if (session != m_session || closedTo(options))
        throw ApiException(0, kInterrupted);
    HttpReply reply = co_await client().exchange(request);
    // An answer that came once its session had ended is nobody's.
    if (!self || session != m_session)
        throw ApiException(0, kInterrupted);
    const int status = replyStatus(reply, m_maxResponseBytes);

    if (status == 401 && options.allowRefreshRetry && !isAuthEndpoint(request.url)) {
        // A session that ended is neither renewed, nor resent with the next
        // session's token, nor may its refusal end the next one.
        if (session != m_session)
            throw ApiException(0, kInterrupted);
        if (m_inSession) {
            const Renewal renewal = co_await performRefresh(options.insideRenewal, session);
            if (!self)
                throw ApiException(0, kInterrupted);
            if (renewal == Renewal::renewed && session == m_session) {
                if (m_bearerToken)
                    setBearer(request, *m_bearerToken);
                RequestOptions retry = options;
                retry.allowRefreshRetry = false;
                co_return co_await send(std::move(request), retry, session);
            }
            // Ended otherwise than by this renewal's refusal: a sign-out, a sign-in.
            if (renewal != Renewal::sessionExpired && session != m_session)
                throw ApiException(0, kInterrupted);
        }
    }
    co_return successBody(status, reply);
}

QCoro::Task<QByteArray> ApiService::sendForEndedSession(QString path, Encoder encode, EndedSession ended)
{
    QPointer<ApiService> self(this);
    HttpRequest request = makeRequest(path, QByteArrayLiteral("POST"));
    // Under the ended session's own seal: the channel has moved on since.
    request.body = ended.seal ? sealedBody(ended.seal, encode()) : QByteArray::fromStdString(encode());
    if (ended.seal)
        request.setHeader("X-E2E-Encrypted", "1");
    request.hasBody = true;
    request.setHeader("Content-Type", "application/json");

    std::string token = std::move(ended.token);
    bool renewed = false;
    for (;;) {
        setBearer(request, token);
        HttpReply reply = co_await exchangeApart(request);
        if (!self)
            throw ApiException(0, kInterrupted);
        const int status = replyStatus(reply, m_maxResponseBytes);
        if (status == 401 && !renewed && ended.renew && !isAuthEndpoint(request.url)) {
            renewed = true;
            const std::optional<std::string> fresh = co_await ended.renew();
            if (!self)
                throw ApiException(0, kInterrupted);
            if (fresh) {
                token = *fresh;
                continue;
            }
        }
        co_return successBody(status, reply);
    }
}

QCoro::Task<std::shared_ptr<const ChannelSeal>> ApiService::sealForEndedSession(std::string token)
{
    QPointer<ApiService> self(this);
    try {
        HttpRequest request = makeRequest(kPubKeyPath, QByteArrayLiteral("GET"));
        setBearer(request, token);
        const std::string serverKey = co_await fetchServerKey(
            std::move(request), [this](HttpRequest request, bool) { return exchangeApartForBody(std::move(request)); });
        if (!self)
            co_return {};
        co_return m_crypto->sealApart(serverKey);
    } catch (...) {
        co_return {}; // no seal: what needs one does not go
    }
}

QCoro::Task<QByteArray> ApiService::exchangeApartForBody(HttpRequest request)
{
    QPointer<ApiService> self(this);
    HttpReply reply = co_await exchangeApart(std::move(request));
    if (!self)
        throw ApiException(0, kInterrupted);
    co_return successBody(replyStatus(reply, m_maxResponseBytes), reply);
}

QCoro::Task<std::string> ApiService::fetchServerKey(HttpRequest request, KeyAsk ask)
{
    // A 401 refuses the token, not the channel: the server gives its key to a
    // request without one, as it does for every sign-in.
    QByteArray body;
    bool refused = false;
    try {
        body = co_await ask(request, true);
    } catch (const ApiException& e) {
        if (e.statusCode != 401 || !request.hasHeader("Authorization"))
            throw;
        refused = true;
    }
    if (refused) {
        request.removeHeader("Authorization");
        body = co_await ask(std::move(request), false);
    }
    co_return wire::readRecord<PubKeyResponse>(byteView(body)).publicKey;
}

QCoro::Task<HttpReply> ApiService::exchangeApart(HttpRequest request)
{
    QPointer<HttpClient> own = newHttpClient(this);
    own->setTransferTimeout(m_clientTimeout);
    const auto release = qScopeGuard([own] {
        if (own)
            own->deleteLater();
    });
    co_return co_await own->exchange(std::move(request));
}

QCoro::Task<ApiService::Renewal> ApiService::performRefresh(bool insideRenewal, quint64 session)
{
    if (insideRenewal)
        co_return Renewal::refused; // never wait for the renewal this call belongs to
    // The flight in place is always the current session's: a session's end drops it.
    std::shared_ptr<RefreshFlight> flight = m_refreshFlight;
    if (!flight) {
        flight = std::make_shared<RefreshFlight>();
        flight->session = session;
        m_refreshFlight = flight; // stored first: the handler may finish at once
        QPointer<ApiService> self(this);
        (void)runRefresh(std::make_shared<RefreshHandler>(m_refreshHandler), [self, flight](bool renewed) {
            if (self)
                self->refreshEnded(flight, renewed);
            else
                flight->finish(false);
        });
    }
    // Named, not a temporary: GCC 12 destroys a prvalue awaiter twice.
    RefreshFlight::Awaiter joined {flight};
    if (co_await joined)
        co_return Renewal::renewed;
    co_return flight->expired ? Renewal::sessionExpired : Renewal::refused;
}

void ApiService::refreshEnded(const std::shared_ptr<RefreshFlight>& flight, bool renewed)
{
    if (m_refreshFlight == flight)
        m_refreshFlight.reset();
    if (!renewed && flight->session == m_session) {
        // The session cannot go on: it ends here, once, and is said to have
        // expired before the requests that waited hear of their refusal.
        flight->expired = true;
        endSession();
        if (m_sessionExpiredHandler)
            (void)tellSessionExpired(m_sessionExpiredHandler);
    }
    flight->finish(renewed);
}

} // namespace vermix
