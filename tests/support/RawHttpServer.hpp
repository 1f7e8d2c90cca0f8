#pragma once

// A bare TCP listener on 127.0.0.1 for the cases an HTTP server cannot play:
// capturing the exact bytes of a request, answering with bytes that are not
// HTTP or with a gzip body of any shape, in clear or over TLS. Runs on the
// test's event loop. Also a port where nobody listens, and servers of threads
// of their own (a flood, a slow line, in clear or over TLS).

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <csignal>
#include <climits>
#include <pthread.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vermix::testing {

// A listening socket on 127.0.0.1 (for a server of its own thread), on a
// free port written to `port`; `receiveBuffer` bytes for each connection's
// receive buffer (0: the system's), set before it listens so that it holds;
// `segment`: the largest segment its connections take (0: loopback's own).
inline int loopbackListener(int backlog, quint16& port, int receiveBuffer = 0, int segment = 0)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (segment > 0)
        ::setsockopt(listener, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener, backlog);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// Sends every byte to a socket of a server thread; false once the client is gone.
inline bool sendAll(int client, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(client, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

inline bool sendAll(int client, const QByteArray& bytes)
{
    return sendAll(client, bytes.constData(), std::size_t(bytes.size()));
}

// The server's side of TLS for the threads of a server, with OpenSSL: the
// certificate and key of `configuration`.
class ServerTls {
public:
    explicit ServerTls(const QSslConfiguration& configuration)
        : m_context(SSL_CTX_new(TLS_server_method()))
    {
        const QByteArray certificate = configuration.localCertificate().toPem();
        const QByteArray key = configuration.privateKey().toPem();
        BIO* certificateBio = BIO_new_mem_buf(certificate.constData(), int(certificate.size()));
        BIO* keyBio = BIO_new_mem_buf(key.constData(), int(key.size()));
        X509* x509 = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
        EVP_PKEY* pkey = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        SSL_CTX_use_certificate(m_context, x509);
        SSL_CTX_use_PrivateKey(m_context, pkey);
        X509_free(x509);
        EVP_PKEY_free(pkey);
        BIO_free(certificateBio);
        BIO_free(keyBio);
    }
    ~ServerTls() { SSL_CTX_free(m_context); }

    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;

    SSL_CTX* context() const { return m_context; }

private:
    SSL_CTX* m_context;
};

// A connection of a server thread, in clear, or over TLS once its handshake
// is done (with `tls`).
class ServedLine {
public:
    ServedLine(int socket, const ServerTls* tls)
        : m_socket(socket)
    {
        if (!tls)
            return;
        // OpenSSL writes with write(): a client gone must fail the write, not
        // end the process. The signal stays pending on this thread alone.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        m_ssl = SSL_new(tls->context());
        SSL_set_fd(m_ssl, socket);
        m_ready = SSL_accept(m_ssl) == 1;
    }
    ~ServedLine()
    {
        if (m_ssl)
            SSL_free(m_ssl);
    }

    ServedLine(const ServedLine&) = delete;
    ServedLine& operator=(const ServedLine&) = delete;

    bool ready() const { return m_ready; }

    // As recv(): 0 at the end, less on a failure.
    ssize_t receive(char* data, std::size_t size)
    {
        if (!m_ssl)
            return ::recv(m_socket, data, size, 0);
        const int n = SSL_read(m_ssl, data, int(std::min<std::size_t>(size, INT_MAX)));
        return n > 0 ? n : (SSL_get_error(m_ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
    }

    // Every byte; false once the client is gone.
    bool sendAll(const char* data, std::size_t size)
    {
        if (!m_ssl)
            return testing::sendAll(m_socket, data, size);
        while (size > 0) {
            const int n = SSL_write(m_ssl, data, int(std::min<std::size_t>(size, INT_MAX)));
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

private:
    int m_socket;
    SSL* m_ssl = nullptr;
    bool m_ready = true;
};

// A loopback port with nobody listening.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class RawHttpServer {
public:
    // `answers`: the bytes written back once a whole request has arrived, one
    // per request in order, the last one repeating.
    // With `closeAfterAnswer`, the connection is closed once the answer is written.
    explicit RawHttpServer(QList<QByteArray> answers, bool closeAfterAnswer = false)
        : m_answers(std::move(answers))
        , m_close(closeAfterAnswer)
        , m_server(std::make_unique<QTcpServer>())
    {
        listen(&QTcpServer::newConnection);
    }

    // The same over TLS, with `tls` (a certificate for "localhost").
    RawHttpServer(QList<QByteArray> answers, const QSslConfiguration& tls)
        : m_answers(std::move(answers))
    {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        m_server = std::move(server);
        // Pending once its handshake is done.
        listen(&QTcpServer::pendingConnectionAvailable);
    }

    // An HTTP/1.1 reply with a JSON body.
    static QByteArray jsonReply(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // `body` in gzip, as a server compresses an answer.
    static QByteArray gzipped(const QByteArray& body) { return compressed(body, 15 + 16); }

    // `body` compressed by zlib with its `windowBits`: 15 + 16 for gzip, 15
    // for deflate in its zlib wrapper, -15 for raw deflate.
    static QByteArray compressed(const QByteArray& body, int windowBits)
    {
        z_stream stream {};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(qsizetype(deflateBound(&stream, uLong(body.size()))), Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
        stream.avail_in = uInt(body.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(qsizetype(stream.total_out));
        deflateEnd(&stream);
        return out;
    }

    // In gzip, a JSON object whose one text member holds `blanks` spaces:
    // about a thousandth of that on the wire.
    static QByteArray gzippedBlanks(qint64 blanks)
    {
        z_stream stream {};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        QByteArray out;
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        const auto feed = [&](const QByteArray& in, int flush) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            stream.avail_in = uInt(in.size());
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
                stream.avail_out = uInt(buffer.size());
                deflate(&stream, flush);
                out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
            } while (stream.avail_out == 0);
        };
        feed(R"({"id":1,"label":")", Z_NO_FLUSH);
        const QByteArray spaces(1024 * 1024, ' ');
        for (qint64 left = blanks; left > 0; left -= spaces.size())
            feed(left >= spaces.size() ? spaces : spaces.left(left), Z_NO_FLUSH);
        feed(R"("})", Z_FINISH);
        deflateEnd(&stream);
        return out;
    }

    // A 200 reply whose body `coded` is declared gzip, its length matching it.
    static QByteArray gzipReply(const QByteArray& coded, const QByteArray& contentType = "application/json")
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Encoding: gzip\r\nContent-Length: "
            + QByteArray::number(coded.size()) + "\r\nConnection: close\r\n\r\n" + coded;
    }

    quint16 port() const { return m_server->serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QString tlsBaseUrl() const { return QStringLiteral("https://localhost:%1").arg(port()); }
    // Every complete request received, bytes as sent.
    const QList<QByteArray>& requests() const { return m_requests; }

    // The body of a captured request (after the blank line).
    static QByteArray bodyOf(const QByteArray& request)
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : request.mid(end + 4);
    }
    // A header of a captured request (name compared without case).
    static std::optional<QByteArray> headerOf(const QByteArray& request, const QByteArray& name)
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = request.left(end).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return std::nullopt;
    }

private:
    template <class Signal>
    void listen(Signal connectionReady)
    {
        m_server->listen(QHostAddress::LocalHost);
        QObject::connect(m_server.get(), connectionReady, m_server.get(), [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
    }

    void accept(QTcpSocket* socket)
    {
        socket->setParent(m_server.get());
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const qsizetype length = headerOf(*buffer, "Content-Length").value_or("0").toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            m_requests.append(buffer->left(end + 4 + length));
            buffer->clear();
            socket->write(m_answers.at(std::min(m_requests.size(), m_answers.size()) - 1));
            socket->flush();
            if (m_close)
                socket->disconnectFromHost();
        });
    }

    QList<QByteArray> m_answers;
    bool m_close = false;
    QList<QByteArray> m_requests;
    std::unique_ptr<QTcpServer> m_server; // last: its sockets go before what they use
};

// Answers every request with `head`, then `body` one byte (or `piece`
// bytes) per `interval`: a server that keeps a connection busy without ever
// finishing.
class DrippingHttpServer {
public:
    DrippingHttpServer(QByteArray head, QByteArray body, std::chrono::milliseconds interval, qsizetype piece = 1)
        : m_head(std::move(head))
        , m_body(std::move(body))
        , m_interval(interval)
        , m_piece(piece)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Bytes of the body written so far, over every connection.
    qsizetype dripped() const { return m_dripped; }

private:
    void accept(QTcpSocket* socket)
    {
        socket->setParent(&m_server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (socket->property("answering").toBool() || !socket->readAll().contains("\r\n\r\n"))
                return;
            socket->setProperty("answering", true);
            socket->write(m_head);
            auto* timer = new QTimer(socket);
            auto next = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, next] {
                if (*next >= m_body.size()) {
                    timer->stop();
                    return;
                }
                socket->write(m_body.mid(*next, m_piece));
                *next += m_piece;
                m_dripped += m_piece;
            });
            timer->start(m_interval);
        });
    }

    QTcpServer m_server;
    QByteArray m_head;
    QByteArray m_body;
    std::chrono::milliseconds m_interval;
    qsizetype m_piece;
    qsizetype m_dripped = 0;
};

// Answers each request with "200" and a chunked body of `total` bytes, sent
// as fast as the network takes it from a thread of its own, so that the flood
// keeps coming whatever the test's event loop does. It hangs up once `stopAt`
// bytes are sent (a client that never stops costs no more than that), or when
// the client closes.
class ChunkedFloodServer {
public:
    ChunkedFloodServer(qint64 total, qint64 stopAt)
        : m_total(total)
        , m_stopAt(stopAt)
    {
        m_listener = loopbackListener(4, m_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~ChunkedFloodServer()
    {
        ::shutdown(m_listener, SHUT_RDWR); // wakes accept()
        m_thread.join();
        ::close(m_listener);
    }

    ChunkedFloodServer(const ChunkedFloodServer&) = delete;
    ChunkedFloodServer& operator=(const ChunkedFloodServer&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Body bytes the network took from the server for the latest answer.
    qint64 sent() const { return m_sent.load(); }

private:
    void serve()
    {
        for (;;) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, std::size_t(n));
        }
        m_sent = 0;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        if (!sendAll(client, head.data(), head.size()))
            return;
        constexpr std::size_t kChunk = 64 * 1024;
        const std::string chunk = "10000\r\n" + std::string(kChunk, ' ') + "\r\n"; // 0x10000 bytes each
        while (m_sent < m_total && m_sent < m_stopAt) {
            if (!sendAll(client, chunk.data(), chunk.size()))
                return;
            m_sent += qint64(kChunk);
        }
        if (m_sent >= m_total)
            sendAll(client, "0\r\n\r\n", 5);
    }

    qint64 m_total;
    qint64 m_stopAt;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent {0};
    std::thread m_thread;
};

// A loopback server whose every connection is served by a thread of its own:
// a real server's timing, not the test's event loop's. A derived server
// starts accepting once it is whole (startServing()) and stops before its
// own members go (stopServing(), first thing in its destructor).
class ThreadedLoopbackServer {
public:
    ThreadedLoopbackServer(const ThreadedLoopbackServer&) = delete;
    ThreadedLoopbackServer& operator=(const ThreadedLoopbackServer&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    quint16 port() const { return m_port; }

protected:
    // `receiveBuffer`: the connections' receive buffer, in bytes (0: the
    // system's); `segment`: their largest segment (0: loopback's own).
    explicit ThreadedLoopbackServer(int receiveBuffer = 0, int segment = 0)
    {
        m_listener = loopbackListener(16, m_port, receiveBuffer, segment);
    }

    virtual ~ThreadedLoopbackServer() { stopServing(); }

    // Serves one connection until it ends; the socket is closed afterwards.
    virtual void serve(int socket) = 0;
    bool stopping() const { return m_stopping.load(); }

    // Reads `client` until `received` holds a whole request head, then takes
    // that head off it (what follows stays there); none once the connection ended.
    static std::optional<QByteArray> takeHead(int client, QByteArray& received, std::vector<char>& buffer)
    {
        return takeHead([client](char* data, std::size_t size) { return ::recv(client, data, size, 0); }, received,
                        buffer);
    }

    // The same from what `receive` reads, as recv() would.
    template <class Receive>
    static std::optional<QByteArray> takeHead(Receive receive, QByteArray& received, std::vector<char>& buffer)
    {
        qsizetype end = -1;
        while ((end = received.indexOf("\r\n\r\n")) < 0) {
            const ssize_t n = receive(buffer.data(), buffer.size());
            if (n <= 0)
                return std::nullopt;
            received.append(buffer.data(), qsizetype(n));
        }
        QByteArray head = received.left(end + 4);
        received.remove(0, end + 4);
        return head;
    }

    // Holds a serving thread until `until`, as a line's pace or a paused
    // server would, or less once the server stops; false when it stopped.
    bool holdUntil(std::chrono::steady_clock::time_point until)
    {
        std::unique_lock lock(m_holdMutex);
        return !m_stopped.wait_until(lock, until, [this] { return stopping(); });
    }

    void startServing()
    {
        m_acceptor = std::thread([this] { acceptAll(); });
    }

    void stopServing()
    {
        {
            const std::lock_guard lock(m_holdMutex);
            if (m_stopping.exchange(true))
                return;
        }
        m_stopped.notify_all(); // ends every hold
        ::shutdown(m_listener, SHUT_RDWR); // wakes accept()
        if (m_acceptor.joinable())
            m_acceptor.join();
        {
            const std::lock_guard lock(m_mutex);
            for (Connection& connection : m_connections) {
                if (connection.socket >= 0)
                    ::shutdown(connection.socket, SHUT_RDWR); // wakes recv() and send()
            }
        }
        for (Connection& connection : m_connections)
            connection.thread.join();
        ::close(m_listener);
    }

private:
    struct Connection {
        int socket = -1;
        std::thread thread;
    };

    void acceptAll()
    {
        for (;;) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const std::lock_guard lock(m_mutex);
            Connection& connection = m_connections.emplace_back();
            connection.socket = client;
            connection.thread = std::thread([this, &connection] {
                serve(connection.socket);
                const std::lock_guard closing(m_mutex);
                ::close(connection.socket);
                connection.socket = -1;
            });
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping {false};
    std::mutex m_holdMutex;
    std::condition_variable m_stopped;
    std::mutex m_mutex;
    std::list<Connection> m_connections; // stable addresses for their threads
    std::thread m_acceptor;
};

// Keeps each connection alive and answers on it: a request whose path holds
// one of `cutPaths` gets an answer that is not the whole file and then the
// connection is closed: the start of a 200 answer, a declared length never
// reached or chunks without the last one; or, framed whole, the file under a
// transfer coding nobody asked for, or a part of it (206). Any other request
// gets a small whole JSON answer, "{}".
class CutDownloadServer : public ThreadedLoopbackServer {
public:
    enum class Cut { declaredLength, chunked, codedChunks, partialContent };

    // What a cut answer sends before the connection is closed.
    static constexpr qsizetype kCutBodyBytes = 5000;

    CutDownloadServer(Cut cut, QList<QByteArray> cutPaths)
        : m_cut(cut)
        , m_cutPaths(std::move(cutPaths))
    {
        startServing();
    }

    ~CutDownloadServer() override { stopServing(); }

    // Answers cut so far.
    int cutAnswers() const { return m_cuts.load(); }

private:
    QByteArray cutAnswer() const
    {
        const QByteArray body(kCutBodyBytes, 'x');
        if (m_cut == Cut::codedChunks) {
            const QByteArray coded = RawHttpServer::gzipped(body);
            return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                + QByteArray::number(coded.size(), 16) + "\r\n" + coded + "\r\n0\r\n\r\n";
        }
        if (m_cut == Cut::partialContent)
            return "HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 0-"
                + QByteArray::number(body.size() - 1) + '/' + QByteArray::number(body.size() * 6)
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        if (m_cut == Cut::declaredLength)
            return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(kCutBodyBytes * 20) + "\r\n\r\n" + body;
        QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (qsizetype sent = 0; sent < body.size(); sent += 1000)
            out += QByteArray::number(1000, 16) + "\r\n" + body.mid(sent, 1000) + "\r\n";
        return out; // no last chunk
    }

    // Both ends are on this machine: the kernel's table of TCP sockets tells
    // how many bytes wait unread at the client. Returns when none do, when the
    // client's socket is gone, or after five seconds.
    static void waitUntilPeerHasRead(int socket)
    {
        sockaddr_in ours {};
        sockaddr_in peer {};
        socklen_t length = sizeof ours;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&ours), &length);
        length = sizeof peer;
        ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length);
        // The table's form: the address as the kernel holds it, the port in
        // host order, both in hexadecimal.
        const auto key = [](const sockaddr_in& address) {
            return QByteArray::number(address.sin_addr.s_addr, 16).rightJustified(8, '0').toUpper() + ':'
                + QByteArray::number(ntohs(address.sin_port), 16).rightJustified(4, '0').toUpper();
        };
        const QByteArray peerKey = key(peer);
        const QByteArray ourKey = key(ours);
        const auto unread = [&]() -> qint64 {
            QFile table(QStringLiteral("/proc/net/tcp"));
            if (!table.open(QIODevice::ReadOnly))
                return 0;
            for (const QByteArray& line : table.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() > 4 && fields[1] == peerKey && fields[2] == ourKey)
                    return fields[4].mid(fields[4].indexOf(':') + 1).toLongLong(nullptr, 16);
            }
            return 0; // closed already
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (unread() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

    void serve(int client) override
    {
        QByteArray received;
        char buffer[4096];
        for (;;) {
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                received.append(buffer, qsizetype(n));
                continue;
            }
            const QByteArray requestLine = received.left(received.indexOf("\r\n"));
            received.remove(0, end + 4);
            const bool cut = std::any_of(m_cutPaths.cbegin(), m_cutPaths.cend(),
                                         [&](const QByteArray& path) { return requestLine.contains(path); });
            if (cut) {
                // Counted first: a client that refuses the head may be done before the rest is sent.
                ++m_cuts;
                sendAll(client, cutAnswer());
                // Closed once the client has read every byte, as a proxy that
                // loses its upstream some time later: the end of the stream
                // comes apart from the bytes, on a reply already under way.
                waitUntilPeerHasRead(client);
                ::shutdown(client, SHUT_WR);
                // Whatever the client still sends is read until it closes, so
                // that closing here never resets the connection.
                while (::recv(client, buffer, sizeof buffer, 0) > 0) {
                }
                return;
            }
            if (!sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"))
                return;
        }
    }

    Cut m_cut;
    QList<QByteArray> m_cutPaths;
    std::atomic<int> m_cuts {0};
};

// A server that answers an upload as soon as its head has come, before its
// body (a refusal such as "413"), then closes at once, leaving the body
// unread (the system then resets the connection); or that goes on reading
// whatever the client still sends, 16 KiB per 50 ms through a small receive
// buffer, answering or not, until the client ends the connection.
class EarlyAnswerServer : public ThreadedLoopbackServer {
public:
    enum class After { close, readOn };

    // `answer` empty: never answers.
    EarlyAnswerServer(QByteArray answer, After after)
        : ThreadedLoopbackServer(4096)
        , m_answer(std::move(answer))
        , m_after(after)
    {
        startServing();
    }

    ~EarlyAnswerServer() override { stopServing(); }

    // Request bytes read so far, head included.
    qint64 bytesRead() const { return m_read.load(); }
    // Connections the client has ended.
    int ended() const { return m_ended.load(); }

private:
    void serve(int client) override
    {
        QByteArray head;
        std::vector<char> buffer(16 * 1024);
        while (!head.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            head.append(buffer.data(), qsizetype(n));
            m_read += n;
        }
        if (!m_answer.isEmpty() && !sendAll(client, m_answer))
            return;
        if (m_after == After::close)
            return;
        auto at = std::chrono::steady_clock::now();
        while (!stopping()) {
            const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            m_read += n;
            at += std::chrono::milliseconds(50);
            holdUntil(at);
        }
        ++m_ended;
    }

    QByteArray m_answer;
    After m_after;
    std::atomic<qint64> m_read {0};
    std::atomic<int> m_ended {0};
};

// Where an answer stands still, and for how long.
struct AnswerPause {
    qsizetype after = 0; // bytes of the answer sent first
    std::chrono::milliseconds length {0};
};

// A server on a slow line: each request's body is read `step` bytes per
// `tick`, then the answer of the first route whose path part its request line
// holds is written `step` bytes per `tick`. A small receive buffer keeps the
// client's upload at the server's pace. Unrouted requests get a 404. With a
// pause, the answer stands still for that long once its first bytes are sent.
// Over TLS with `tls` (its certificate and key).
class PacedHttpServer : public ThreadedLoopbackServer {
public:
    struct Route {
        QByteArray pathPart;
        QByteArray answer; // the whole answer, status line to the body's end
    };
    using Pause = AnswerPause;

    PacedHttpServer(QList<Route> routes, qsizetype step, std::chrono::milliseconds tick, Pause pause = {},
                    const std::optional<QSslConfiguration>& tls = std::nullopt)
        : ThreadedLoopbackServer(int(std::clamp<qsizetype>(step, 4096, 1 << 24)))
        , m_routes(std::move(routes))
        , m_step(step)
        , m_tick(tick)
        , m_pause(pause)
    {
        if (tls)
            m_tls = std::make_unique<ServerTls>(*tls);
        startServing();
    }

    ~PacedHttpServer() override { stopServing(); }

    // Request bodies read so far, over every request.
    qint64 bodyBytesRead() const { return m_bodyBytes.load(); }

    // An answer with `body`, its length declared.
    static QByteArray answer(const QByteArray& contentType, const QByteArray& body, int status = 200)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

private:
    // The line's pace: the next step waits for its tick.
    void nextTick(std::chrono::steady_clock::time_point& at)
    {
        at += m_tick;
        holdUntil(at);
    }

    void serve(int client) override
    {
        ServedLine line(client, m_tls.get());
        if (!line.ready())
            return;
        const auto receive = [&line](char* data, std::size_t size) { return line.receive(data, size); };
        QByteArray received;
        std::vector<char> buffer(std::size_t(std::max<qsizetype>(m_step, 4096)));
        while (!stopping()) {
            const std::optional<QByteArray> taken = takeHead(receive, received, buffer);
            if (!taken)
                return;
            const QByteArray& head = *taken;
            // The body, `step` bytes per tick.
            qint64 left = RawHttpServer::headerOf(head, "Content-Length").value_or("0").toLongLong() - received.size();
            m_bodyBytes += received.size();
            received.clear();
            auto at = std::chrono::steady_clock::now();
            while (left > 0 && !stopping()) {
                // A whole step per tick, in as many reads as the small buffer needs.
                for (qint64 step = std::min<qint64>(left, m_step); step > 0;) {
                    const ssize_t n = line.receive(buffer.data(), std::size_t(step));
                    if (n <= 0)
                        return;
                    step -= n;
                    left -= n;
                    m_bodyBytes += n;
                }
                nextTick(at);
            }
            const QByteArray requestLine = head.left(head.indexOf("\r\n"));
            QByteArray out = answer("application/json", R"({"message":"Introuvable."})", 404);
            for (const Route& route : m_routes) {
                if (requestLine.contains(route.pathPart)) {
                    out = route.answer;
                    break;
                }
            }
            qsizetype sent = 0;
            if (m_pause.length.count() > 0) {
                sent = std::min(m_pause.after, out.size());
                if (!line.sendAll(out.constData(), std::size_t(sent)))
                    return;
                if (!holdUntil(std::chrono::steady_clock::now() + m_pause.length))
                    return;
            }
            at = std::chrono::steady_clock::now();
            for (; sent < out.size() && !stopping(); sent += m_step) {
                if (!line.sendAll(out.constData() + sent, std::size_t(std::min(m_step, out.size() - sent))))
                    return;
                nextTick(at);
            }
        }
    }

    QList<Route> m_routes;
    qsizetype m_step;
    std::chrono::milliseconds m_tick;
    Pause m_pause;
    std::unique_ptr<ServerTls> m_tls;
    std::atomic<qint64> m_bodyBytes {0};
};

} // namespace vermix::testing
