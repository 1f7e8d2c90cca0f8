#include "Services/SocketExchange.hpp"

#include "Services/BodyInflater.hpp"
#include "Services/InflateTurns.hpp"
#include "Services/RunSoon.hpp"

#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpSocket>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#if __has_include(<linux/sockios.h>)
#include <linux/sockios.h>
#endif

#include <algorithm>
#include <optional>

namespace vermix {
namespace {

// Qt's own count before it gives up on redirects.
constexpr int kMaxRedirects = 50;
// Read no further ahead than this: each turn of the event loop handles at
// most this much, and a flood is stopped where it arrives.
constexpr qint64 kReadBuffer = 1024 * 1024;
// The request's bytes held in the socket's own buffers at most: the system
// takes them from there as the line lets it.
constexpr qint64 kWriteAhead = 256 * 1024;
// How often the system's queue is looked at while the request goes out.
constexpr std::chrono::milliseconds kLinePoll {100};
// A proxy's answer to a tunnel asked for is a head alone: a line this long
// is none.
constexpr qsizetype kMaxTunnelAnswer = 64 * 1024;
// A slow uplink's pace, at which a transfer always counts as moving: what a
// proxy took of a request is taken to leave it at this pace at least.
constexpr qint64 kSlowUplinkBytesPerSecond = 16 * 1024;
// More than the largest file the program sends takes at that pace.
constexpr std::chrono::milliseconds kMaxProxyHold = std::chrono::hours(1);

int networkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyProtocolError: return QNetworkReply::UnknownProxyError;
    case QAbstractSocket::NetworkError: return QNetworkReply::TemporaryNetworkFailureError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

// A failure before the tunnel was open is the proxy's.
QAbstractSocket::SocketError proxyFailure(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError: return QAbstractSocket::ProxyNotFoundError;
    case QAbstractSocket::ConnectionRefusedError: return QAbstractSocket::ProxyConnectionRefusedError;
    case QAbstractSocket::SocketTimeoutError: return QAbstractSocket::ProxyConnectionTimeoutError;
    case QAbstractSocket::RemoteHostClosedError: return QAbstractSocket::ProxyConnectionClosedError;
    default: return error;
    }
}

// A proxy that answered a tunnel asked for with anything but a success, read
// as Qt's own tunnels read it, so that every exchange fails alike.
QAbstractSocket::SocketError tunnelRefusal(int status)
{
    switch (status) {
    case 407: return QAbstractSocket::ProxyAuthenticationRequiredError;
    case 403:
    case 405: return QAbstractSocket::SocketAccessError;
    case 404: return QAbstractSocket::HostNotFoundError;
    case 503: return QAbstractSocket::ConnectionRefusedError;
    default: return QAbstractSocket::ProxyProtocolError;
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isTls(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// A header line cannot carry a line break: it would start another header.
bool isSafeHeaderText(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

quint16 portOf(const QUrl& url)
{
    return quint16(url.port(isTls(url) ? 443 : 80));
}

// The host as a request names it: encoded, an IPv6 address in brackets.
QByteArray hostOf(const QUrl& url)
{
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    return host.contains(':') ? '[' + host + ']' : host;
}

// The request line and headers. `bodyLength`: the length of the body that
// follows, when one does.
QByteArray requestHead(const HttpRequest& request, const QByteArray& method, const QUrl& url,
                       std::optional<qint64> bodyLength)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = hostOf(url);
    const int port = url.port();
    if (port != -1 && port != (isTls(url) ? 443 : 80))
        host += ':' + QByteArray::number(port);

    QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& header : request.headers) {
        const QByteArray& name = header.first;
        const QByteArray& value = header.second;
        const auto is = [&name](const char* ours) { return name.compare(ours, Qt::CaseInsensitive) == 0; };
        const bool ours = is("Host") || is("Connection") || is("Accept-Encoding") || is("Content-Length")
            || is("Transfer-Encoding") || (!bodyLength && is("Content-Type"));
        if (!ours && isSafeHeaderText(name) && isSafeHeaderText(value))
            out += name + ": " + value + "\r\n";
    }
    if (bodyLength)
        out += "Content-Length: " + QByteArray::number(*bodyLength) + "\r\n";
    // A file as the server holds it; any other answer in the codings read.
    // The connection is for this answer alone.
    out += request.bodyAsIs ? "Accept-Encoding: identity\r\n" : "Accept-Encoding: gzip, deflate\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

// Bytes the system still holds of what was written to the connection:
// unsent, or sent and not yet acknowledged. 0 where it cannot tell.
qint64 queuedInSystem(qintptr descriptor)
{
#ifdef SIOCOUTQ
    int queued = 0;
    if (descriptor >= 0 && ::ioctl(int(descriptor), SIOCOUTQ, &queued) == 0)
        return queued;
#else
    Q_UNUSED(descriptor);
#endif
    return 0;
}

// Whether the system holds bytes received on the connection that nobody read yet.
bool waitingInSystem(qintptr descriptor)
{
    char byte = 0;
    return descriptor >= 0 && ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// The way Qt's own requests reach `url`, asked as they ask: the first proxy
// the answer names that can tunnel a connection (an HTTP proxy, with
// CONNECT), or none. (Clear HTTP goes to loopback servers alone, which Qt
// never sends through a proxy.)
std::optional<QNetworkProxy> proxyFor(const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& proxy : proxies) {
        if (proxy.isTransparentProxy())
            return proxy;
    }
    return std::nullopt;
}

} // namespace

SocketExchange::SocketExchange(HttpRequest request, std::chrono::milliseconds silence, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_method(m_request.method)
    , m_sendsBody(m_request.hasBody)
    , m_reader(m_request.maxBodyBytes)
    , m_received(m_request.maxBodyBytes)
    , m_pace(m_request.paceWindow,
             [this] { finish(HttpReply::Stop::TooSlow, QNetworkReply::OperationCanceledError); })
{
    m_wait = m_request.transferTimeout.count() > 0 ? m_request.transferTimeout : silence;
    m_silence.setSingleShot(true);
    // As Qt's transfer time-out does it.
    connect(&m_silence, &QTimer::timeout, this,
            [this] { finish(HttpReply::Stop::Completed, QNetworkReply::OperationCanceledError); });
    m_linePoll.setInterval(kLinePoll);
    connect(&m_linePoll, &QTimer::timeout, this, &SocketExchange::watchLine);
}

SocketExchange::~SocketExchange()
{
    // Nothing is told once this object goes, and what the request still had
    // to send stops here.
    dropSocket();
}

void SocketExchange::start()
{
    connectTo(m_request.url);
}

qint64 SocketExchange::requestBytes() const
{
    return m_head.size() + (m_sendsBody ? m_request.body.size() : 0);
}

void SocketExchange::connectTo(const QUrl& url)
{
    dropSocket();
    m_url = url;
    m_reader = HttpResponseReader(m_request.maxBodyBytes);
    m_received.restart();
    m_head.clear();
    m_handedOut = 0;
    m_inSystem = 0;
    m_carried = 0;
    m_requestCarried = false;
    m_tunnel = Tunnel::none;
    m_tunnelProxy.reset();
    m_tunnelAnswer = HttpResponseReader();
    m_linePoll.stop();
    m_pace.pause();
    m_tls = isTls(url);
    if (!m_tls && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        finish(HttpReply::Stop::Completed, QNetworkReply::ProtocolUnknownError);
        return;
    }
    // Asked again for each target, as a redirect may lead elsewhere.
    const std::optional<QNetworkProxy> proxy = proxyFor(url);
    if (!proxy) {
        finish(HttpReply::Stop::Completed, QNetworkReply::ProxyNotFoundError);
        return;
    }
    m_proxied = proxy->type() != QNetworkProxy::NoProxy;
    if (proxy->type() == QNetworkProxy::HttpProxy)
        m_tunnelProxy = *proxy;
    QAbstractSocket* socket = nullptr;
    QSslSocket* secure = nullptr;
    if (m_tls) {
        secure = new QSslSocket(this);
        connect(secure, &QSslSocket::encrypted, this, &SocketExchange::sendRequest);
        // What the system takes is the connection's records, not the request's bytes.
        connect(secure, &QSslSocket::encryptedBytesWritten, this, [this](qint64 bytes) {
            m_inSystem += bytes;
            sendMore();
        });
        connect(secure, &QSslSocket::bytesWritten, this, &SocketExchange::sendMore);
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::bytesWritten, this, [this](qint64 bytes) {
            if (m_head.isEmpty())
                return; // the tunnel's request, not this one
            m_inSystem += bytes;
            sendMore();
        });
    }
    m_socket = socket;
    socket->setReadBufferSize(kReadBuffer);
    connect(socket, &QAbstractSocket::readyRead, this, &SocketExchange::readAvailable);
    connect(socket, &QAbstractSocket::errorOccurred, this, &SocketExchange::socketFailed);
    connect(socket, &QAbstractSocket::disconnected, this,
            [this] { socketFailed(QAbstractSocket::RemoteHostClosedError); });
    restartSilence();
    if (m_tunnelProxy) {
        socket->setProxy(QNetworkProxy::NoProxy);
        connect(socket, &QAbstractSocket::connected, this, &SocketExchange::askTunnel);
        socket->connectToHost(m_tunnelProxy->hostName(), m_tunnelProxy->port());
        return;
    }
    // Never asked again by the socket itself: it would ask for a bare TCP
    // connection, which the system may answer otherwise than for the address.
    socket->setProxy(*proxy);
    if (secure) {
        secure->connectToHostEncrypted(url.host(), portOf(url));
    } else {
        connect(socket, &QAbstractSocket::connected, this, &SocketExchange::sendRequest);
        socket->connectToHost(url.host(), portOf(url));
    }
}

void SocketExchange::askTunnel()
{
    if (m_finished || !m_socket || !m_tunnelProxy)
        return;
    m_tunnel = Tunnel::asked;
    // Only the target's address goes to the proxy, and the proxy's own
    // credentials when the system names some.
    const QByteArray authority = hostOf(m_url) + ':' + QByteArray::number(portOf(m_url));
    QByteArray out = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    out += "User-Agent: Mozilla/5.0\r\n"; // as Qt's own tunnels name themselves
    if (!m_tunnelProxy->user().isEmpty()) {
        const QByteArray credentials = (m_tunnelProxy->user() + u':' + m_tunnelProxy->password()).toUtf8();
        out += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    out += "\r\n";
    m_socket->write(out);
}

void SocketExchange::readTunnelAnswer()
{
    QAbstractSocket* socket = m_socket;
    // Line by line, through the answer reader: what follows the head is the
    // server's, and stays on the socket.
    while (m_socket == socket && !m_finished && m_tunnel == Tunnel::asked && socket->canReadLine()) {
        m_tunnelAnswer.take(socket->readLine());
        if (m_tunnelAnswer.headRead()) {
            tunnelAnswered();
            return;
        }
        if (m_tunnelAnswer.state() == HttpResponseReader::State::malformed)
            break;
    }
    // Not HTTP, or a head longer than any proxy's answer.
    if (m_socket == socket && !m_finished && m_tunnel == Tunnel::asked
        && (m_tunnelAnswer.state() == HttpResponseReader::State::malformed
            || socket->bytesAvailable() > kMaxTunnelAnswer))
        finish(HttpReply::Stop::Completed, networkErrorOf(QAbstractSocket::ProxyProtocolError));
}

void SocketExchange::tunnelAnswered()
{
    // "HTTP/1.1 200 Connection established"
    const int status = m_tunnelAnswer.status();
    if (status < 200 || status >= 300) {
        finish(HttpReply::Stop::Completed, networkErrorOf(tunnelRefusal(status)));
        return;
    }
    // The proxy's answer is a head alone (what it says of a body announces
    // nothing): a byte after it, before the server was even spoken to, is the
    // proxy's own, and would pass for the server's once TLS starts.
    if (m_socket->bytesAvailable() > 0 || waitingInSystem(m_socket->socketDescriptor())) {
        finish(HttpReply::Stop::Completed, networkErrorOf(QAbstractSocket::ProxyProtocolError));
        return;
    }
    m_tunnel = Tunnel::open;
    if (!m_tls) {
        sendRequest();
        return;
    }
    // The server's certificate is checked for its own name, as on a direct connection.
    auto* secure = static_cast<QSslSocket*>(m_socket.data());
    secure->setPeerVerifyName(m_url.host());
    secure->startClientEncryption();
}

void SocketExchange::holdLine()
{
    if (!m_socket || m_line >= 0 || m_socket->socketDescriptor() < 0)
        return;
    m_line = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
}

void SocketExchange::dropSocket()
{
    m_linePoll.stop();
    if (m_socket) {
        QAbstractSocket* socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        // A request the line has not wholly carried is abandoned: the
        // connection is reset, so that nothing of it goes on leaving the
        // system's queue once it is closed.
        if (m_line >= 0 && !requestCarried(socket)) {
            const linger reset {1, 0};
            ::setsockopt(m_line, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        socket->abort();
        socket->deleteLater(); // its own signal may be running
    }
    // The connection's last descriptor: closing it ends the connection.
    if (m_line >= 0) {
        ::close(m_line);
        m_line = -1;
    }
}

void SocketExchange::restartSilence(std::chrono::milliseconds extra)
{
    if (!m_finished && m_wait.count() > 0)
        m_silence.start(m_wait + extra);
}

std::chrono::milliseconds SocketExchange::proxyHold() const
{
    using namespace std::chrono;
    if (!m_proxied)
        return milliseconds(0);
    // At worst the proxy took the whole request at once, and passes it on at
    // a slow uplink's pace: the server is receiving until then.
    const milliseconds carrying(m_inSystem * 1000 / kSlowUplinkBytesPerSecond);
    const milliseconds since = duration_cast<milliseconds>(steady_clock::now() - m_sendingSince);
    return std::clamp(carrying - since, milliseconds(0), kMaxProxyHold);
}

void SocketExchange::sendRequest()
{
    holdLine();
    restartSilence();
    m_sendingSince = std::chrono::steady_clock::now();
    m_head = requestHead(m_request, m_method, m_url,
                         m_sendsBody ? std::optional<qint64>(m_request.body.size()) : std::nullopt);
    m_linePoll.start();
    sendMore();
}

qint64 SocketExchange::heldBySocket(QAbstractSocket* socket) const
{
    qint64 held = socket->bytesToWrite();
    if (m_tls)
        held += static_cast<QSslSocket*>(socket)->encryptedBytesToWrite();
    return held;
}

void SocketExchange::sendMore()
{
    QAbstractSocket* socket = m_socket;
    if (m_finished || !socket || m_head.isEmpty())
        return;
    const qint64 total = requestBytes();
    while (m_handedOut < total && heldBySocket(socket) < kWriteAhead) {
        const bool inHead = m_handedOut < m_head.size();
        const char* from = inHead ? m_head.constData() + m_handedOut
                                  : m_request.body.constData() + (m_handedOut - m_head.size());
        const qint64 left = inHead ? m_head.size() - m_handedOut : total - m_handedOut;
        const qint64 written = socket->write(from, std::min(left, kWriteAhead));
        if (written <= 0)
            return; // the socket says why through errorOccurred
        m_handedOut += written;
    }
}

bool SocketExchange::requestCarried(QAbstractSocket* socket) const
{
    return m_requestCarried || (!m_head.isEmpty() && allHandedOut(socket) && queuedInSystem(m_line) == 0);
}

bool SocketExchange::allHandedOut(QAbstractSocket* socket) const
{
    return m_handedOut == requestBytes() && heldBySocket(socket) == 0;
}

void SocketExchange::watchLine()
{
    QAbstractSocket* socket = m_socket;
    if (m_finished || !socket || m_requestCarried)
        return;
    const qint64 queued = queuedInSystem(m_line);
    const qint64 carried = m_inSystem - queued;
    if (carried > m_carried) {
        restartSilence();
        m_pace.moved(carried - m_carried);
        m_carried = carried;
    }
    if (allHandedOut(socket) && queued == 0) {
        // The line carried the request: the wait for the answer is silence
        // from here (unless the answer already began), and what a proxy may
        // still be passing on.
        m_requestCarried = true;
        m_linePoll.stop();
        restartSilence(proxyHold());
        if (m_reader.answerBytes() == 0)
            m_pace.pause();
    }
}

void SocketExchange::readAvailable()
{
    if (m_finished || !m_socket)
        return;
    if (m_tunnel == Tunnel::asked) {
        readTunnelAnswer();
        return;
    }
    QAbstractSocket* socket = m_socket;
    while (m_socket == socket && !m_finished && socket->bytesAvailable() > 0) {
        // One buffer for every read: a large file is many of them.
        m_chunk.resize(std::min(socket->bytesAvailable(), kReadBuffer));
        const qint64 got = socket->read(m_chunk.data(), m_chunk.size());
        if (got <= 0)
            return;
        take(got);
    }
}

void SocketExchange::readLeftInSystem()
{
    QAbstractSocket* socket = m_socket;
    while (m_socket == socket && !m_finished && m_line >= 0) {
        m_chunk.resize(kReadBuffer);
        const ssize_t got = ::recv(m_line, m_chunk.data(), std::size_t(m_chunk.size()), MSG_DONTWAIT);
        if (got <= 0)
            return;
        take(got);
    }
}

void SocketExchange::take(qint64 got)
{
    const qint64 before = m_reader.answerBytes();
    const bool hadHead = m_reader.headRead();
    const HttpResponseReader::State state = m_reader.take(QByteArrayView(m_chunk).first(got));
    // Interim answers are no movement.
    if (const qint64 moved = m_reader.answerBytes() - before; moved > 0) {
        restartSilence();
        m_pace.moved(moved);
    }
    if (!hadHead && m_reader.headRead()) {
        if (followedRedirect())
            return;
        // A part of the file is not the file; no range was asked for.
        if (m_request.bodyAsIs && m_reader.status() == 206) {
            finish(HttpReply::Stop::Completed, QNetworkReply::UnknownContentError);
            return;
        }
    }
    switch (state) {
    case HttpResponseReader::State::whole:
        answered();
        return;
    case HttpResponseReader::State::malformed:
        // Not HTTP at all; or HTTP whose framing does not read, or that
        // never comes to its answer.
        finish(HttpReply::Stop::Completed, m_reader.headRead() || m_reader.interimAnswers() > 0
                                               ? QNetworkReply::UnknownContentError
                                               : QNetworkReply::ProtocolFailure);
        return;
    case HttpResponseReader::State::tooLarge:
        finish(HttpReply::Stop::TooLarge, QNetworkReply::OperationCanceledError);
        return;
    case HttpResponseReader::State::head:
    case HttpResponseReader::State::body:
        break;
    }
}

bool SocketExchange::followedRedirect()
{
    const std::optional<QByteArray> location = m_reader.header("Location");
    const int status = m_reader.status();
    if (!isRedirect(status) || !location)
        return false; // an answer like any other
    const QUrl target = m_url.resolved(QUrl::fromEncoded(*location));
    if (!target.isValid() || !m_request.allowRedirect || !m_request.allowRedirect(target)
        || ++m_redirects > kMaxRedirects) {
        finish(HttpReply::Stop::RedirectRefused, QNetworkReply::NoError);
        return true;
    }
    if (m_sendsBody && status != 307 && status != 308) {
        m_method = QByteArrayLiteral("GET");
        m_sendsBody = false;
    }
    connectTo(target);
    return true;
}

void SocketExchange::socketFailed(QAbstractSocket::SocketError error)
{
    if (m_finished || !m_socket)
        return;
    if (m_tunnelProxy && m_tunnel != Tunnel::open) {
        // The proxy's answer may have come just before it closed.
        QAbstractSocket* socket = m_socket;
        if (m_tunnel == Tunnel::asked)
            readTunnelAnswer();
        if (!m_finished && m_socket == socket)
            finish(HttpReply::Stop::Completed, networkErrorOf(proxyFailure(error)));
        return;
    }
    // What came before the end is read first: the end may be the answer's own.
    // A write that met the server's reset drops what the socket had not yet
    // read, though the system still holds it: an answer sent before the
    // server closed. In clear, it is read there.
    QAbstractSocket* socket = m_socket;
    readAvailable();
    if (!m_tls)
        readLeftInSystem();
    if (m_finished || m_socket != socket)
        return;
    // An answer that only the end of the connection frames ends there, as
    // Qt takes it; never a file, which cannot be told from a cut one.
    if (error == QAbstractSocket::RemoteHostClosedError && !m_request.bodyAsIs && m_reader.endsWithTheConnection()) {
        answered();
        return;
    }
    // The connection ended before the answer was whole: a body cut short, or
    // one that only the end of the connection would have ended.
    finish(HttpReply::Stop::Completed, networkErrorOf(error));
}

void SocketExchange::answered()
{
    const QByteArray coding = m_reader.header("Content-Encoding").value_or(QByteArray());
    if (m_request.bodyAsIs || !BodyInflater::isCoded(coding)) {
        finish(HttpReply::Stop::Completed, QNetworkReply::NoError);
        return;
    }
    // Coded: inflated at its turns, the connection done with.
    dropSocket();
    m_silence.stop();
    m_pace.stop();
    m_received.begin(coding);
    m_received.feed(m_reader.body());
    m_reader.body() = QByteArray();
    InflateTurns::queue(this, [this](qsizetype budget) { return inflate(budget); });
}

bool SocketExchange::inflate(qsizetype budget)
{
    if (m_finished)
        return false;
    const ReceivedBody::Take took = m_received.step(budget);
    if (took == ReceivedBody::Take::ok && m_received.hasWork())
        return true;
    if (took == ReceivedBody::Take::tooLarge)
        finish(HttpReply::Stop::TooLarge, QNetworkReply::OperationCanceledError);
    else
        finish(HttpReply::Stop::Completed, took == ReceivedBody::Take::undecodable || !m_received.codingEnded()
                                               ? QNetworkReply::UnknownContentError
                                               : QNetworkReply::NoError);
    return false;
}

void SocketExchange::finish(HttpReply::Stop stop, int networkError)
{
    if (m_finished)
        return;
    m_finished = true;
    m_silence.stop();
    m_pace.stop();

    HttpReply out;
    out.stop = stop;
    out.networkError = networkError;
    if (m_reader.headRead()) {
        const int status = m_reader.status();
        out.status = status;
        out.contentType = m_reader.header("Content-Type").value_or(QByteArray());
        if (stop == HttpReply::Stop::Completed && endedInRedirects(m_redirects, status))
            out.stop = HttpReply::Stop::RedirectRefused;
    }
    if (out.stop == HttpReply::Stop::Completed) {
        const bool coded = BodyInflater::isCoded(m_reader.header("Content-Encoding").value_or(QByteArray()));
        if (networkError == QNetworkReply::NoError && coded && m_request.bodyAsIs)
            out.networkError = QNetworkReply::UnknownContentError; // coded anyway: not the bytes asked for
        out.body = m_received.inflates() ? std::move(m_received.body()) : std::move(m_reader.body());
    }
    m_reply = std::move(out);
    dropSocket();
    // From the event loop: not from inside the socket's signal, nor from an
    // event of this object's own, since the task it resumes may destroy both.
    runSoonIfAlive(this, [](SocketExchange* self) { emit self->finished(); });
}

} // namespace vermix
