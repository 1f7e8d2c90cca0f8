#pragma once

// An HTTP proxy on loopback, as a company's: it tunnels "CONNECT host:port".
// The names it knows lead to 127.0.0.1 on the port asked for; nobody else
// resolves them. It may also refuse every request, or ask for credentials.
// Each connection is served by a thread of its own.

#include "support/RawHttpServer.hpp"

#include <poll.h>

#include <set>

namespace vermix::testing {

class TunnellingProxy : public ThreadedLoopbackServer {
public:
    enum class Mode { tunnel, refuse, askCredentials };

    explicit TunnellingProxy(std::set<std::string> names, Mode mode = Mode::tunnel)
        : m_names(std::move(names))
        , m_mode(mode)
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
        }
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
        const bool ready = sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n")
            && sendAll(server, head.mid(head.indexOf("\r\n\r\n") + 4));
        if (ready)
            relay(client, server);
        ::close(server);
    }

    static int connectToLoopback(int port)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

    // Carries bytes both ways until both ends are done. A side that resets
    // resets the other: a client's abandon reaches the server as it would
    // through a real proxy.
    void relay(int client, int server)
    {
        const int sockets[2] = {client, server};
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        std::vector<char> buffer(64 * 1024);
        while (!stopping() && (ends[0].fd >= 0 || ends[1].fd >= 0)) {
            if (::poll(ends, 2, 100) < 0)
                return;
            for (int side = 0; side < 2; ++side) {
                if (ends[side].fd < 0 || ends[side].revents == 0)
                    continue;
                const int to = sockets[1 - side];
                const ssize_t n = ::recv(sockets[side], buffer.data(), buffer.size(), 0);
                if (n < 0) {
                    const linger reset {1, 0};
                    ::setsockopt(to, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    return;
                }
                if (n == 0 || !sendAll(to, buffer.data(), std::size_t(n))) {
                    ::shutdown(to, SHUT_WR);
                    ends[side].fd = -1; // no longer watched
                }
            }
        }
    }

    std::set<std::string> m_names;
    Mode m_mode;
    mutable std::mutex m_linesMutex;
    QList<QByteArray> m_lines;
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

} // namespace vermix::testing
