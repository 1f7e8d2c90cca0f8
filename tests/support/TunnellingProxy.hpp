#pragma once

// An HTTP proxy on loopback, as a company's: it tunnels "CONNECT host:port".
// The names it knows lead to 127.0.0.1 on the port asked for; nobody else
// resolves them. It may also refuse every request, ask for credentials, or
// close without an answer. Each connection is served by a thread of its own.
// What it holds of a tunnel's bytes is chosen (Holds): a little, in small
// socket buffers, so that the program's upload leaves it at the server's
// pace; or as much as comes, so that the program's queue empties into it
// while the server still reads slowly. It may also stop taking the
// program's bytes for ever, past a number of them.

#include "support/RawHttpServer.hpp"

#include <QNetworkProxyFactory>

#include <poll.h>

#include <map>
#include <set>

namespace vermix::testing {

// What a tunnelling proxy holds of a tunnel's bytes.
struct TunnelHolds {
    // Each of a tunnel's sockets' send and receive buffers (0: the system's).
    int socketBuffer = 0;
    // The largest segment on both sides (0: loopback's own, far larger than
    // a real line's, so that a small buffer's window reopens only in bursts).
    int segment = 0;
    // What the proxy itself holds of one way before it stops reading it.
    qint64 held = 64 * 1024;
    // The program's bytes the proxy takes at most, then never reads again (-1: no end).
    qint64 takesAtMost = -1;
};

class TunnellingProxy : public ThreadedLoopbackServer {
public:
    enum class Mode { tunnel, refuse, askCredentials, close };

    using Holds = TunnelHolds;

    // Holds of a proxy with small buffers: about 32 KiB on each side (the
    // system doubles what is asked), on an Ethernet line's segments.
    static constexpr Holds kLittle {16 * 1024, 1460, 16 * 1024, -1};
    // A proxy that takes whatever the program sends, however slowly the server reads.
    static constexpr Holds kEverything {0, 0, qint64(1) << 40, -1};

    explicit TunnellingProxy(std::set<std::string> names, Mode mode = Mode::tunnel, Holds holds = {})
        : ThreadedLoopbackServer(holds.socketBuffer, holds.segment)
        , m_names(std::move(names))
        , m_mode(mode)
        , m_holds(holds)
    {
        startServing();
    }

    ~TunnellingProxy() override { stopServing(); }

    // The proxy's address, as the environment names it.
    std::string address() const { return baseUrl(); }

    // The first line of every request the proxy received.
    QList<QByteArray> requestLines() const
    {
        const std::lock_guard lock(m_linesMutex);
        return m_lines;
    }

    // From now on a tunnel opens with `answer`, written at once: its answer to
    // CONNECT and whatever bytes of its own it adds after it. The tunnel's
    // bytes are then relayed as they come.
    void answerTunnelsWith(QByteArray answer)
    {
        const std::lock_guard lock(m_linesMutex);
        m_established = std::move(answer);
    }

    // Every request the proxy received, its head whole.
    QList<QByteArray> requestHeads() const
    {
        const std::lock_guard lock(m_linesMutex);
        return m_heads;
    }

private:
    void serve(int client) override
    {
        QByteArray head;
        char buffer[16 * 1024];
        while (!head.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, qsizetype(n));
        }
        const QByteArray line = head.left(head.indexOf("\r\n"));
        {
            const std::lock_guard lock(m_linesMutex);
            m_lines.append(line);
            m_heads.append(head.left(head.indexOf("\r\n\r\n") + 4));
        }
        if (m_mode == Mode::close)
            return;
        if (m_mode == Mode::refuse) {
            sendAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        if (m_mode == Mode::askCredentials) {
            sendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                            "Content-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        // "CONNECT host:port HTTP/1.1"
        const QList<QByteArray> words = line.split(' ');
        const QByteArray authority = words.value(1);
        const qsizetype colon = authority.lastIndexOf(':');
        const std::string host = authority.left(colon).toStdString();
        const int server = words.value(0) == "CONNECT" && colon > 0 && m_names.count(host) > 0
            ? connectToLoopback(authority.mid(colon + 1).toInt())
            : -1;
        if (server < 0) {
            sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        if (m_holds.socketBuffer > 0)
            ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &m_holds.socketBuffer, sizeof m_holds.socketBuffer);
        QByteArray established;
        {
            const std::lock_guard lock(m_linesMutex);
            established = m_established;
        }
        const bool ready = sendAll(client, established)
            && sendAll(server, head.mid(head.indexOf("\r\n\r\n") + 4));
        if (ready)
            relay(client, server);
        ::close(server);
    }

    int connectToLoopback(int port) const
    {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_holds.socketBuffer > 0) {
            for (int option : {SO_SNDBUF, SO_RCVBUF})
                ::setsockopt(server, SOL_SOCKET, option, &m_holds.socketBuffer, sizeof m_holds.socketBuffer);
        }
        if (m_holds.segment > 0)
            ::setsockopt(server, IPPROTO_TCP, TCP_MAXSEG, &m_holds.segment, sizeof m_holds.segment);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(server);
            return -1;
        }
        return server;
    }

    // Carries bytes both ways until both ends are done, each way holding at
    // most m_holds.held bytes read and not yet passed on. A side that resets
    // resets the other: a client's abandon reaches the server as it would
    // through a real proxy.
    void relay(int client, int server)
    {
        struct Way {
            int from;
            int to;
            QByteArray held;
            bool ended = false; // its source is done; its destination is told once all is passed on
        };
        Way ways[2] = {{client, server, {}, false}, {server, client, {}, false}};
        std::vector<char> buffer(64 * 1024);
        const auto reset = [](int socket) {
            const linger now {1, 0};
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        };
        const auto reads = [this, client](const Way& way) {
            return !way.ended && way.held.size() < m_holds.held
                && (way.from != client || m_holds.takesAtMost < 0 || m_taken.load() < m_holds.takesAtMost);
        };
        const auto done = [](const Way& way) { return way.ended && way.to < 0; };
        while (!stopping() && !(done(ways[0]) && done(ways[1]))) {
            // A side is watched until nothing more goes either way through it;
            // one the proxy does not read still tells of its end.
            pollfd ends[2] = {{client, 0, 0}, {server, 0, 0}};
            for (int side = 0; side < 2; ++side) {
                if (ways[side].ended && ways[1 - side].to < 0)
                    ends[side].fd = -1;
                if (reads(ways[side]))
                    ends[side].events |= POLLIN;
                if (!ways[1 - side].held.isEmpty())
                    ends[side].events |= POLLOUT;
            }
            if (::poll(ends, 2, 100) < 0)
                return;
            for (int side = 0; side < 2; ++side) {
                Way& way = ways[side];
                const short seen = ends[side].revents;
                if (seen & POLLERR) {
                    reset(ways[1 - side].from);
                    return;
                }
                if ((seen & POLLHUP) && !(ends[side].events & POLLIN))
                    way.ended = true; // closed both ways: what it still sends is never read
                if ((seen & (POLLIN | POLLHUP)) && reads(way)) {
                    qint64 room = std::min<qint64>(qint64(buffer.size()), m_holds.held - way.held.size());
                    if (way.from == client && m_holds.takesAtMost >= 0)
                        room = std::min(room, m_holds.takesAtMost - m_taken.load());
                    const ssize_t n = ::recv(way.from, buffer.data(), std::size_t(room), MSG_DONTWAIT);
                    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                        reset(way.to);
                        return;
                    }
                    if (n == 0)
                        way.ended = true;
                    if (n > 0) {
                        way.held.append(buffer.data(), qsizetype(n));
                        if (way.from == client)
                            m_taken += n;
                    }
                }
            }
            for (Way& way : ways) {
                if (!way.held.isEmpty()) {
                    const ssize_t n = ::send(way.to, way.held.constData(), std::size_t(way.held.size()),
                                             MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                        reset(way.from);
                        return;
                    }
                    if (n > 0)
                        way.held.remove(0, qsizetype(n));
                }
                if (way.ended && way.held.isEmpty() && way.to >= 0) {
                    ::shutdown(way.to, SHUT_WR);
                    way.to = -1; // told
                }
            }
        }
    }

    std::set<std::string> m_names;
    Mode m_mode;
    Holds m_holds;
    mutable std::mutex m_linesMutex;
    QList<QByteArray> m_lines;
    QList<QByteArray> m_heads;
    QByteArray m_established = "HTTP/1.1 200 Connection established\r\n\r\n";
    std::atomic<qint64> m_taken {0};
};

// While it lives, the environment names `proxy` for one scheme's requests
// (`variable`: "https_proxy"), and `direct` as going without one
// ("no_proxy"); every other proxy variable is cleared.
class ProxyEnvironment {
public:
    ProxyEnvironment(const char* variable, const std::string& proxy, const std::string& direct = {})
    {
        for (const char* name : kNames) {
            if (qEnvironmentVariableIsSet(name))
                m_before.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
        qputenv(variable, QByteArray::fromStdString(proxy));
        if (!direct.empty())
            qputenv("no_proxy", QByteArray::fromStdString(direct));
    }

    ~ProxyEnvironment()
    {
        for (const char* name : kNames)
            qunsetenv(name);
        for (const auto& [name, value] : m_before)
            qputenv(name, value);
    }

    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                             "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};
    std::vector<std::pair<const char*, QByteArray>> m_before;
};

// While it lives, the program's connections to each server port named go
// through that port's proxy, as the system's settings would name one, and
// every other connection goes direct: proxies of different kinds at once.
class ProxiesByPort {
public:
    explicit ProxiesByPort(std::map<quint16, const TunnellingProxy*> proxies)
    {
        QNetworkProxyFactory::setApplicationProxyFactory(new Factory(std::move(proxies)));
    }
    // The system's settings again.
    ~ProxiesByPort() { QNetworkProxyFactory::setUseSystemConfiguration(true); }

    ProxiesByPort(const ProxiesByPort&) = delete;
    ProxiesByPort& operator=(const ProxiesByPort&) = delete;

private:
    class Factory : public QNetworkProxyFactory {
    public:
        explicit Factory(std::map<quint16, const TunnellingProxy*> proxies)
            : m_proxies(std::move(proxies))
        {
        }

        QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
        {
            const auto found = m_proxies.find(quint16(query.peerPort()));
            if (found == m_proxies.end())
                return {QNetworkProxy(QNetworkProxy::NoProxy)};
            return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), found->second->port())};
        }

    private:
        std::map<quint16, const TunnellingProxy*> m_proxies;
    };
};

} // namespace vermix::testing
