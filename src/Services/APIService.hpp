#pragma once

// The one API client. Every server request of the application goes through it:
// it builds the request from the configured base URL and a path under
// "/api/v1/", sends it through one HttpClient (made on the first request, so
// that start-up loads no network code; made anew once a session's end ended
// its exchanges), applies one set of status rules (a
// single shared token renewal and one retry on 401), and decodes the reply
// into the record the caller asks for.
//
// Threading: a QObject on the main thread. Its operations are QCoro coroutines
// that resume on the main thread; like an actor, its state changes only between
// co_await points, so it needs no lock.
//
// Choosing the decoding: the response type T of get/del/post/put/postE2E/
// postMultipart says how the 2xx body is read:
//   T                              one record; null, an empty body or a missing field is a read error
//   std::optional<T>               a JSON null gives none; anything else must read as T
//   std::vector<T>                 a JSON array of T
//   EmptyResponse                  the body is not read at all (any body, even empty or not JSON)
//   std::optional<EmptyResponse>   the body must be JSON: null gives none, any other value the empty record
// Examples:
//   auto company = co_await api.get<CompanyDto>(u"/api/v1/company"_s);
//   auto years   = co_await api.get<std::optional<FiscalYearsFullListDto>>(u"/api/v1/fiscal-years"_s);
//   auto assets  = co_await api.get<std::vector<FixedAssetDto>>(u"/api/v1/fixed-assets"_s);
//   co_await api.post<EmptyResponse>(u"/api/v1/treasury/sync"_s, EmptyResponse {});
//   co_await api.del<EmptyResponse>(u"/api/v1/billing/quotes/"_s + ApiService::pathSegment(id));
//
// Errors reach the caller as exceptions, each with a French what():
//   ApiException      an error status (the server's "message", else the body text unless it
//                     is a web page, else "Erreur HTTP " + status), or status 0 for a failure
//                     found on the client
//                     ("Réponse invalide du serveur.", "Adresse de requête invalide.", ...)
//   TransportError    the exchange itself failed (refused, host not found, time-out, TLS...),
//                     or a success's body came cut short or undecodable
//   wire::WireReadError   a 2xx body that does not read as T (kind and member path)
//   wire::WireWriteError  a body record that cannot be written; nothing was sent
//   CryptoError       the sealing of a body failed; nothing was sent
// A screen shows them with `e.what()` after catching `const std::exception& e`.
//
// Texts put into paths or queries: pass them through pathSegment()/queryValue().
// A joined URL that does not parse (a raw space, "{", "|"...) is never sent.
//
// Lifetime of callers: a coroutine that awaits the client may resume after its
// own object is gone (a screen closed, a sign-out), and the client may be gone
// too. The house rule: keep a QPointer to your QObject (and to the client if it
// can die first) and re-check it after every co_await before touching members:
//   QPointer<MyViewModel> self(this);
//   auto list = co_await api->get<HrEmployeesListDto>(path);
//   if (!self) co_return;
// When the client itself is destroyed, its pending calls end with
// ApiException(0, "Requête interrompue.") (delivered from the event loop), and
// so do those of a session that ended (see beginSession()).
//
// Writing coroutines with g++ 12: never co_await a temporary awaiter object
// that has members with destructors (`co_await Awaiter {sharedPtr}`): the
// compiler destroys it twice. Name it first (`Awaiter a {p}; co_await a;`).
// Awaiting tasks (`co_await api.get<T>(...)`) is not affected.

#include "Models/ApiException.hpp"
#include "Models/ApiModels.hpp"
#include "Models/CoreModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "Services/ByteView.hpp"
#include "Services/CryptoService.hpp"
#include "Services/HttpClient.hpp"
#include "Services/InBackground.hpp"
#include "Services/TransportError.hpp"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vermix {

// How one call takes part in the token renewal.
struct RequestOptions {
    // Off: a 401 is an ordinary error (no renewal, no retry, no session-expired handler).
    bool allowRefreshRetry = true;
    // The call is made by the token renewal itself: the handshake's key fetch
    // goes with refresh-and-retry off and a renewal asked for answers false at
    // once, so nothing waits on the renewal it belongs to.
    bool insideRenewal = false;

    // The call is a step of a sign-in: it belongs to no session, and goes out
    // even once a session has ended, when nothing else does.
    bool signIn = false;

    // The options of the renewal's own calls: the sign-in service's token
    // renewal passes them to its refresh request, to its handshake guard call
    // and to its read of the current user, whoever started the renewal.
    static RequestOptions renewal() { return {false, true, false}; }
    // The options of a sign-in's own requests (and of the handshake before them).
    static RequestOptions signInStep() { return {true, false, true}; }
};

namespace api_detail {

template <class T>
struct Decode {
    static T from(const QByteArray& body)
    {
        return wire::readRecord<T>(byteView(body), wire::KeyMode::Server, std::size_t(body.capacity()));
    }
};
template <class T>
struct Decode<std::optional<T>> {
    static std::optional<T> from(const QByteArray& body)
    {
        return wire::readOptional<T>(byteView(body), wire::KeyMode::Server, std::size_t(body.capacity()));
    }
};
template <class T>
struct Decode<std::vector<T>> {
    static std::vector<T> from(const QByteArray& body)
    {
        return wire::readList<T>(byteView(body), wire::KeyMode::Server, std::size_t(body.capacity()));
    }
};
template <>
struct Decode<EmptyResponse> {
    static EmptyResponse from(const QByteArray&) { return {}; }
};
template <>
struct Decode<std::optional<EmptyResponse>> {
    static std::optional<EmptyResponse> from(const QByteArray& body);
};

// An answer larger than this is read into its records on a pool thread, so
// that the window keeps turning (tens of megabytes take a good half second).
inline constexpr qsizetype kDecodeInBackgroundBytes = 1024 * 1024;

template <class T>
QCoro::Task<T> decode(QByteArray body)
{
    if (body.size() < kDecodeInBackgroundBytes)
        co_return Decode<T>::from(body);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    auto reading = inBackground([body = std::move(body)] { return Decode<T>::from(body); });
    co_return co_await std::move(reading);
}

} // namespace api_detail

class ApiService : public QObject {
    Q_OBJECT

public:
    // Renews the access token; answers whether it succeeded.
    using RefreshHandler = std::function<QCoro::Task<bool>()>;
    // Told, once, that a failed renewal ended the session: before the
    // requests that waited on it fail with their own 401.
    using SessionExpiredHandler = std::function<QCoro::Task<void>()>;

    static constexpr qint64 kDefaultMaxResponseBytes = qint64(64) * 1024 * 1024;

    struct Options {
        // None: the environment switch VERMIX_E2E, read once at construction.
        std::optional<bool> e2eEnabled;
        // The time-out carried by each request (no byte received for this long).
        std::chrono::milliseconds requestTimeout {std::chrono::seconds(60)};
        // An answer larger than this is dropped as it arrives, never held
        // whole; the call fails with tooLargeMessage().
        qint64 maxResponseBytes = kDefaultMaxResponseBytes;
    };
    // "Réponse du serveur trop volumineuse (plus de 64 Mo)."
    static std::string tooLargeMessage(qint64 maxBytes);

    // `config.api.baseUrl` is parsed as it stands; a text that does not parse
    // leaves the client without a base URL and every request then fails with
    // "Adresse de requête invalide." (start-up checks it with isAllowedBaseUrl
    // first). The HTTP client's transfer time-out is `config.api.timeoutSeconds`;
    // each request carries its own (Options::requestTimeout), which wins. Both
    // measure silence: a transfer that keeps moving is never cut, however long.
    // One that trickles, below 1 KiB/s on average over `timeoutSeconds` (60 s
    // when not positive), fails with TransportError(TimeoutError). A redirect is
    // followed only to the base URL's own scheme, host and port; any other
    // fails with TransportError(InsecureRedirectError) before anything is sent there.
    ApiService(const AppConfig& config, std::shared_ptr<CryptoService> crypto, QObject* parent = nullptr);
    ApiService(const AppConfig& config, std::shared_ptr<CryptoService> crypto, Options options,
               QObject* parent = nullptr);
    ~ApiService() override;

    // True exactly when VERMIX_E2E is set to the one-character text "1".
    static bool e2eSwitchFromEnvironment();
    // An absolute https URL with a host, or http on a loopback host
    // (127.0.0.0/8, ::1, localhost): plain http would carry passwords and
    // tokens in clear. The update feed and its redirects keep the same rule.
    static bool isAllowedUrl(const QUrl& url);
    // The same for a text, parsed strictly.
    static bool isAllowedBaseUrl(const QString& text);
    // Same scheme, host and port (the scheme's own when none is written): the
    // rule every redirect must pass.
    static bool isSameOrigin(const QUrl& a, const QUrl& b);
    // Percent-encodes a text for one path segment / one query value: every
    // byte of its UTF-8 form but A-Z a-z 0-9 - . _ ~ is written as %XX.
    static QString pathSegment(const QString& text);
    static QString queryValue(const QString& text);

    const QUrl& baseUrl() const { return m_baseUrl; }
    const std::shared_ptr<CryptoService>& crypto() const { return m_crypto; }
    const std::optional<std::string>& bearerToken() const { return m_bearerToken; }
    bool isE2eEnabled() const { return m_e2eEnabled; }
    bool isCryptoReady() const { return m_cryptoReady; }
    bool isCryptoFailed() const { return m_cryptoFailed; }

    // Takes effect for requests built (or retried after a renewal) afterwards.
    void setBearerToken(std::optional<std::string> token);

    // Sessions. A request belongs to the session current when it starts, and
    // so does a token renewal. A session ends at once however it ends (a
    // sign-out, a renewal refused, a sign-in that replaces it): from then on
    // none of its requests is sent (again), its exchanges are ended (the
    // connections closed, an upload's queued bytes dropped), and its 401s
    // neither renew, nor resend, nor call the session-expired handler: its
    // calls fail with ApiException(0, "Requête interrompue."). Another
    // session's token never goes out with them, and another session's renewal
    // never serves them. Outside a session (a sign-in's own steps) a 401 is an
    // ordinary error: there is nothing to renew.
    //
    // Once a session has ended, and until the next begins, no request goes
    // out but a sign-in's own steps (RequestOptions::signIn): the others fail
    // at once as interrupted, the handshake untouched. A client just made has
    // no session to end, and its requests go as they come.
    //
    // A sign-in or a restore begins a session with its access token, ending
    // the one before.
    void beginSession(std::string token);
    // Ends the current session, as above, and drops the bearer token.
    void endSession();
    // Which session is current; changes with beginSession() and endSession().
    quint64 session() const { return m_session; }
    bool hasSession() const { return m_inSession; }

    // A session that has ended, for its sign-out's own calls: its token, the
    // channel's seal its bodies went under (none: they went in clear, or its
    // key exchange had not ended), whether the channel was on, and how to
    // renew the token for them alone (the new token, or none).
    struct EndedSession {
        std::string token;
        std::shared_ptr<const ChannelSeal> seal;
        bool channelOn = false;
        std::function<QCoro::Task<std::optional<std::string>>()> renew;
    };
    // The current session as its sign-out takes it, before it ends: its token
    // and, while its bodies go sealed, the channel's seal. None without a token.
    std::optional<EndedSession> leavingSession() const;

    // A seal for an ended session's own calls when it had none at hand: the
    // server's key fetched with its token (without, when the token is refused)
    // on a connection of its own, agreed under a key pair of its own. The
    // channel, which is the next session's, is neither read nor changed. None
    // when the exchange fails.
    QCoro::Task<std::shared_ptr<const ChannelSeal>> sealForEndedSession(std::string token);

    void setRefreshHandler(RefreshHandler handler);
    void setSessionExpiredHandler(SessionExpiredHandler handler);

    // The handshake guard of the encrypted channel; never throws. Unforced with
    // the switch off it only marks the channel not ready; otherwise, unless a
    // session is ready or the last attempt failed (a forced call forgets a
    // failure and starts over with a new key pair), it fetches the server's key
    // from "/api/v1/pubkey" and derives the keys. The fetch carries the bearer
    // token; refused with 401 (once the renewal rule has run), it is asked for
    // once more without it, as for a sign-in: a refused token is no failure of
    // the channel. The channel's state is its session's: when a session ends,
    // the next one sets it up anew, and a sign-in step is never kept in clear
    // by an earlier attempt's failure.
    QCoro::Task<> ensureCryptoSession(bool force = false, RequestOptions options = {});

    template <class T>
    QCoro::Task<T> get(QString path, RequestOptions options = {})
    {
        QByteArray body = co_await transfer(std::move(path), QByteArrayLiteral("GET"), options);
        co_return co_await api_detail::decode<T>(std::move(body));
    }

    // DELETE (`delete` is a C++ keyword).
    template <class T>
    QCoro::Task<T> del(QString path, RequestOptions options = {})
    {
        QByteArray body = co_await transfer(std::move(path), QByteArrayLiteral("DELETE"), options);
        co_return co_await api_detail::decode<T>(std::move(body));
    }

    // The body bytes of a successful GET, unchanged (PDF and CSV downloads),
    // asked for without content coding; only a whole body is ever returned.
    QCoro::Task<QByteArray> getData(QString path, RequestOptions options = {});

    // JSON bodies: snake_case keys; sealed in the envelope (with
    // "X-E2E-Encrypted: 1") while the encrypted channel is ready, plain otherwise.
    template <class T, class Body>
    QCoro::Task<T> post(QString path, Body body, RequestOptions options = {})
    {
        QByteArray reply = co_await sendJson(std::move(path), QByteArrayLiteral("POST"), encoder(std::move(body)),
                                                   false, options);
        co_return co_await api_detail::decode<T>(std::move(reply));
    }

    template <class T, class Body>
    QCoro::Task<T> put(QString path, Body body, RequestOptions options = {})
    {
        QByteArray reply = co_await sendJson(std::move(path), QByteArrayLiteral("PUT"), encoder(std::move(body)),
                                                   false, options);
        co_return co_await api_detail::decode<T>(std::move(reply));
    }

    // A POST whose body must travel sealed: forces the handshake and fails with
    // ApiException(0, "Session cryptographique indisponible.") rather than send
    // in clear.
    template <class T, class Body>
    QCoro::Task<T> postE2E(QString path, Body body, RequestOptions options = {})
    {
        QByteArray reply = co_await sendJson(std::move(path), QByteArrayLiteral("POST"), encoder(std::move(body)),
                                                   true, options);
        co_return co_await api_detail::decode<T>(std::move(reply));
    }

    // One file as a "multipart/form-data" POST with a single part; never sealed.
    // Callers pass the field name "file" and the file's last path component.
    template <class T>
    QCoro::Task<T> postMultipart(QString path, QString fieldName, QString fileName, QByteArray fileData,
                                 RequestOptions options = {})
    {
        QByteArray reply = co_await sendMultipart(std::move(path), std::move(fieldName), std::move(fileName),
                                                        std::move(fileData), options);
        co_return co_await api_detail::decode<T>(std::move(reply));
    }

    // A POST of a session that has ended (the sign-out's): it goes with that
    // session's token, on a connection of its own that no session's end cuts,
    // whatever session is current, and reads or changes nothing of it. Its
    // body is sealed with `ended.seal` when there is one (no handshake). A 401
    // is renewed by `ended.renew` and the request sent once more with the new token.
    template <class T, class Body>
    QCoro::Task<T> postForEndedSession(QString path, Body body, EndedSession ended)
    {
        QByteArray reply = co_await sendForEndedSession(std::move(path), encoder(std::move(body)), std::move(ended));
        co_return co_await api_detail::decode<T>(std::move(reply));
    }

private:
    struct RefreshFlight;
    using Encoder = std::function<std::string()>;

    template <class Body>
    static Encoder encoder(Body body)
    {
        return [body = std::move(body)] { return wire::writeRecord(body); };
    }

    HttpRequest makeRequest(const QString& path, const QByteArray& method) const;
    // Made on the first exchange, not before: see HttpClient.hpp.
    HttpClient& client();
    static bool isAuthEndpoint(const QUrl& url);

    QCoro::Task<QByteArray> transfer(QString path, QByteArray method, RequestOptions options, bool bodyAsIs = false);
    QCoro::Task<QByteArray> sendJson(QString path, QByteArray method, Encoder encode, bool mustSeal,
                                     RequestOptions options);
    QCoro::Task<QByteArray> sendMultipart(QString path, QString fieldName, QString fileName, QByteArray fileData,
                                          RequestOptions options);
    // The pipeline: status rules, renewal and retry; returns the body of a
    // 2xx reply. `session`: the one the request was started in.
    QCoro::Task<QByteArray> send(HttpRequest request, RequestOptions options, quint64 session);
    QCoro::Task<QByteArray> sendForEndedSession(QString path, Encoder encode, EndedSession ended);
    // One exchange on a client of its own, which no session's end cuts.
    QCoro::Task<HttpReply> exchangeApart(HttpRequest request);
    // The same, giving the body of a 2xx answer as send() does.
    QCoro::Task<QByteArray> exchangeApartForBody(HttpRequest request);
    // Sends a key request (`first`: as built; then without its token).
    using KeyAsk = std::function<QCoro::Task<QByteArray>(HttpRequest request, bool first)>;
    // The server's public key, asked for with `request`; refused with 401,
    // asked for once more without the token.
    QCoro::Task<std::string> fetchServerKey(HttpRequest request, KeyAsk ask);
    // How a 401 fared with the session's renewal.
    enum class Renewal { renewed, refused, sessionExpired };
    QCoro::Task<Renewal> performRefresh(bool insideRenewal, quint64 session);
    // The renewal's outcome: a refusal ends the session it was for, if still current.
    void refreshEnded(const std::shared_ptr<RefreshFlight>& flight, bool renewed);
    // Ends the exchanges under way: the next request starts on a new HTTP client.
    void endExchanges();
    // A session has ended and none has begun since: only a sign-in's steps go.
    bool closedTo(const RequestOptions& options) const;

    QUrl m_baseUrl;
    QString m_baseText;
    HttpClient* m_client = nullptr;
    std::shared_ptr<CryptoService> m_crypto;
    std::optional<std::string> m_bearerToken;
    bool m_cryptoReady = false;
    bool m_cryptoFailed = false;
    RefreshHandler m_refreshHandler;
    SessionExpiredHandler m_sessionExpiredHandler;
    // The current session's renewal, while one runs.
    std::shared_ptr<RefreshFlight> m_refreshFlight;
    quint64 m_session = 0;
    bool m_inSession = false;
    bool m_e2eEnabled = false;
    std::chrono::milliseconds m_requestTimeout;
    qint64 m_maxResponseBytes = kDefaultMaxResponseBytes;
    // The client's own transfer time-out: `timeoutSeconds` (0: none).
    std::chrono::milliseconds m_clientTimeout {0};
    // The window a trickle is judged over: `timeoutSeconds`.
    std::chrono::milliseconds m_paceWindow {std::chrono::seconds(60)};
};

} // namespace vermix
