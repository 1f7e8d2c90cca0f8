#include "Services/DownloadExchange.hpp"

#include "Services/BodyInflater.hpp"
#include "Services/RunSoon.hpp"

#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace vermix {
namespace {

// Qt's own count before it gives up on redirects.
constexpr int kMaxRedirects = 50;
// Read no further ahead than this: each turn of the event loop handles at
// most this much, and a flood is stopped where it arrives.
constexpr qint64 kReadBuffer = 1024 * 1024;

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

QByteArray requestBytes(const HttpRequest& request, const QUrl& url)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    if (port != -1 && port != (isTls(url) ? 443 : 80))
        host += ':' + QByteArray::number(port);

    QByteArray out = request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : request.headers) {
        const bool ours = name.compare("Host", Qt::CaseInsensitive) == 0
            || name.compare("Connection", Qt::CaseInsensitive) == 0
            || name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
        if (!ours && isSafeHeaderText(name) && isSafeHeaderText(value))
            out += name + ": " + value + "\r\n";
    }
    // The file as the server holds it, and the connection for this answer alone.
    out += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    return out;
}

} // namespace

DownloadExchange::DownloadExchange(HttpRequest request, std::chrono::milliseconds silence, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_reader(m_request.maxBodyBytes)
    , m_pace(m_request.paceWindow,
             [this] { finish(HttpReply::Stop::TooSlow, QNetworkReply::OperationCanceledError); })
{
    const std::chrono::milliseconds wait = m_request.transferTimeout.count() > 0 ? m_request.transferTimeout : silence;
    m_silence.setSingleShot(true);
    m_silence.setInterval(wait);
    // As Qt's transfer time-out does it.
    connect(&m_silence, &QTimer::timeout, this,
            [this] { finish(HttpReply::Stop::Completed, QNetworkReply::OperationCanceledError); });
}

DownloadExchange::~DownloadExchange()
{
    // Nothing is told once this object goes: its socket goes with it.
    if (m_socket)
        m_socket->disconnect(this);
}

void DownloadExchange::start()
{
    connectTo(m_request.url);
}

void DownloadExchange::connectTo(const QUrl& url)
{
    dropSocket();
    m_url = url;
    m_reader = HttpResponseReader(m_request.maxBodyBytes);
    m_pace.pause();
    const bool tls = isTls(url);
    if (!tls && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        finish(HttpReply::Stop::Completed, QNetworkReply::ProtocolUnknownError);
        return;
    }
    QAbstractSocket* socket = nullptr;
    QSslSocket* secure = nullptr;
    if (tls) {
        secure = new QSslSocket(this);
        connect(secure, &QSslSocket::encrypted, this, &DownloadExchange::sendRequest);
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, &DownloadExchange::sendRequest);
    }
    m_socket = socket;
    socket->setReadBufferSize(kReadBuffer);
    connect(socket, &QAbstractSocket::readyRead, this, &DownloadExchange::readAvailable);
    connect(socket, &QAbstractSocket::bytesWritten, this, &DownloadExchange::restartSilence);
    connect(socket, &QAbstractSocket::errorOccurred, this, &DownloadExchange::socketFailed);
    connect(socket, &QAbstractSocket::disconnected, this,
            [this] { socketFailed(QAbstractSocket::RemoteHostClosedError); });
    restartSilence();
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (secure)
        secure->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
}

void DownloadExchange::dropSocket()
{
    if (!m_socket)
        return;
    QAbstractSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater(); // its own signal may be running
}

void DownloadExchange::restartSilence()
{
    if (!m_finished && m_silence.interval() > 0)
        m_silence.start();
}

void DownloadExchange::sendRequest()
{
    restartSilence();
    m_socket->write(requestBytes(m_request, m_url));
}

void DownloadExchange::readAvailable()
{
    if (m_finished || !m_socket)
        return;
    restartSilence();
    QAbstractSocket* socket = m_socket;
    while (m_socket == socket && !m_finished && socket->bytesAvailable() > 0) {
        // One buffer for every read: a large file is many of them.
        m_chunk.resize(std::min(socket->bytesAvailable(), kReadBuffer));
        const qint64 got = socket->read(m_chunk.data(), m_chunk.size());
        if (got <= 0)
            return;
        m_pace.moved(got);
        const bool hadHead = m_reader.headRead();
        const HttpResponseReader::State state = m_reader.take(QByteArrayView(m_chunk).first(got));
        if (!hadHead && m_reader.headRead()) {
            if (followedRedirect())
                return;
            // A part of the file is not the file; no range was asked for.
            if (m_reader.status() == 206) {
                finish(HttpReply::Stop::Completed, QNetworkReply::UnknownContentError);
                return;
            }
        }
        switch (state) {
        case HttpResponseReader::State::whole:
            finish(HttpReply::Stop::Completed, QNetworkReply::NoError);
            return;
        case HttpResponseReader::State::malformed:
            // Not HTTP at all, or a body whose framing does not read.
            finish(HttpReply::Stop::Completed,
                   m_reader.headRead() ? QNetworkReply::UnknownContentError : QNetworkReply::ProtocolFailure);
            return;
        case HttpResponseReader::State::tooLarge:
            finish(HttpReply::Stop::TooLarge, QNetworkReply::OperationCanceledError);
            return;
        case HttpResponseReader::State::head:
        case HttpResponseReader::State::body:
            break;
        }
    }
}

bool DownloadExchange::followedRedirect()
{
    const std::optional<QByteArray> location = m_reader.header("Location");
    if (!isRedirect(m_reader.status()) || !location)
        return false; // an answer like any other
    const QUrl target = m_url.resolved(QUrl::fromEncoded(*location));
    if (!target.isValid() || !m_request.allowRedirect || !m_request.allowRedirect(target)
        || ++m_redirects > kMaxRedirects) {
        finish(HttpReply::Stop::RedirectRefused, QNetworkReply::NoError);
        return true;
    }
    connectTo(target);
    return true;
}

void DownloadExchange::socketFailed(QAbstractSocket::SocketError error)
{
    if (m_finished || !m_socket)
        return;
    // What came before the end is read first: the end may be the answer's own.
    QAbstractSocket* socket = m_socket;
    readAvailable();
    if (m_finished || m_socket != socket)
        return;
    // The connection ended before the answer was whole: a body cut short, or
    // one that only the end of the connection would have ended.
    finish(HttpReply::Stop::Completed, networkErrorOf(error));
}

void DownloadExchange::finish(HttpReply::Stop stop, int networkError)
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
        if (networkError == QNetworkReply::NoError
            && BodyInflater::isCoded(m_reader.header("Content-Encoding").value_or(QByteArray())))
            out.networkError = QNetworkReply::UnknownContentError; // coded anyway: not the bytes asked for
        out.body = std::move(m_reader.body());
    }
    m_reply = std::move(out);
    dropSocket();
    // From the event loop: not from inside the socket's signal, nor from an
    // event of this object's own, since the task it resumes may destroy both.
    runSoonIfAlive(this, [](DownloadExchange* self) { emit self->finished(); });
}

} // namespace vermix
