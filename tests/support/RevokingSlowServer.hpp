#pragma once

#include "support/FakeServerAuth.hpp"
#include "support/RawHttpServer.hpp"

#include <boost/describe.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

// What the server answers a write it applied: {"id": n}.
struct Saved {
    std::int64_t id = 0;
};
BOOST_DESCRIBE_STRUCT(Saved, (), (id))

// A server on a slow line that ends every session of an account when it signs
// out (FakeAuth's sign-in endpoints). Each connection is read kStep bytes per
// tick; a write, once whole, is worked on for a while (the client closing the
// connection meanwhile is noticed), then applied for the account whose live
// token it carries, or refused with 401; a read is answered at once, by the
// same rule. The sign-out can be answered late.
class RevokingSlowServer : public ThreadedLoopbackServer {
public:
    static constexpr qsizetype kStep = 128 * 1024;
    static constexpr auto kTick = std::chrono::milliseconds(50);

    enum class Outcome { underWay, applied, refused, cut, gone };

    struct Seen {
        std::string method;
        std::string path;
        std::optional<std::string> authorization;
        std::string body; // small bodies only
        qint64 declared = 0;
        qint64 read = 0;
        Outcome outcome = Outcome::underWay;
        bool answered = false;
    };

    explicit RevokingSlowServer(std::shared_ptr<FakeAuth> auth)
        : ThreadedLoopbackServer(int(kStep))
        , m_auth(std::move(auth))
    {
        startServing();
    }

    ~RevokingSlowServer() override { stopServing(); }

    std::vector<Seen> seen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

    std::vector<Seen> seen(const std::string& path) const
    {
        std::vector<Seen> out;
        for (Seen& request : seen())
            if (request.path == path)
                out.push_back(std::move(request));
        return out;
    }

    // How long a write is worked on before it is applied.
    void setWorkTime(std::chrono::milliseconds time) { m_work = time; }
    // How long the sign-out's answer is held (the session ends at once).
    void setSignOutDelay(std::chrono::milliseconds delay) { m_signOutDelay = delay; }

    // Whether every request received so far has its outcome.
    bool settled() const
    {
        const auto all = seen();
        return std::none_of(all.begin(), all.end(), [](const Seen& s) { return s.outcome == Outcome::underWay; });
    }

private:
    std::size_t record(RecordedRequest& request, qint64 declared)
    {
        Seen seen;
        seen.method = request.method;
        seen.path = request.path;
        seen.authorization = request.header("Authorization");
        seen.declared = declared;
        const std::lock_guard lock(m_mutex);
        m_seen.push_back(std::move(seen));
        return m_seen.size() - 1;
    }

    void update(std::size_t index, const std::function<void(Seen&)>& change)
    {
        const std::lock_guard lock(m_mutex);
        change(m_seen[index]);
    }

    // Works `time` on a request, watching the connection: false once the
    // client closed or reset it (bytes of a next request are not our concern),
    // or the server stopped.
    bool clientStays(int client, std::chrono::milliseconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        while (!stopping()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds(0))
                return true;
            // In short spans, so that a stopping server is noticed.
            pollfd watched {client, POLLRDHUP, 0};
            if (::poll(&watched, 1, int(std::min(left, std::chrono::milliseconds(50)).count())) > 0)
                return false;
        }
        return false;
    }

    FakeReply signInEndpoint(const RecordedRequest& request)
    {
        if (request.path == "/api/v1/auth/login")
            return m_auth->login(request);
        if (request.path == "/api/v1/auth/refresh")
            return m_auth->refresh(request);
        if (request.path == "/api/v1/auth/logout")
            return m_auth->logout(request);
        if (request.path == "/api/v1/auth/me")
            return m_auth->me(request);
        return FakeReply::error(404, "Introuvable.");
    }

    void serve(int client) override
    {
        QByteArray received;
        std::vector<char> buffer(static_cast<std::size_t>(kStep));
        while (!stopping()) {
            const std::optional<QByteArray> taken = takeHead(client, received, buffer);
            if (!taken)
                return;
            const QByteArray& head = *taken;

            RecordedRequest request;
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            request.method = requestLine.value(0).toStdString();
            request.target = requestLine.value(1).toStdString();
            request.path = request.target.substr(0, request.target.find('?'));
            for (const QByteArray& line : head.split('\n').mid(1)) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.emplace_back(line.left(colon).trimmed().toStdString(),
                                                 line.mid(colon + 1).trimmed().toStdString());
            }
            const qint64 declared = RawHttpServer::headerOf(head, "Content-Length").value_or("0").toLongLong();
            const std::size_t index = record(request, declared);

            // The body at the line's pace.
            QByteArray body = received.left(declared);
            received.remove(0, body.size());
            auto at = std::chrono::steady_clock::now();
            while (body.size() < declared) {
                update(index, [&](Seen& seen) { seen.read = body.size(); });
                const std::size_t want = std::size_t(std::min<qint64>(kStep, declared - body.size()));
                const ssize_t n = ::recv(client, buffer.data(), want, 0);
                if (n <= 0) {
                    update(index, [](Seen& seen) { seen.outcome = Outcome::cut; });
                    return;
                }
                body.append(buffer.data(), qsizetype(n));
                at += kTick;
                if (!holdUntil(at))
                    return;
            }
            request.body = body.toStdString();
            update(index, [&](Seen& seen) {
                seen.read = body.size();
                if (body.size() < 64 * 1024)
                    seen.body = request.body;
            });

            FakeReply reply;
            if (request.path.starts_with("/api/v1/auth/")) {
                reply = signInEndpoint(request);
                update(index, [](Seen& seen) { seen.outcome = Outcome::applied; });
                if (request.path == "/api/v1/auth/logout" && !holdUntil(std::chrono::steady_clock::now() + m_signOutDelay.load()))
                    return;
            } else if (request.method != "GET" && !clientStays(client, m_work.load())) {
                update(index, [](Seen& seen) { seen.outcome = Outcome::gone; });
                return;
            } else if (m_auth->accountFor(request)) {
                reply = FakeReply::json(201, R"({"id":)" + std::to_string(index) + "}");
                update(index, [](Seen& seen) { seen.outcome = Outcome::applied; });
            } else {
                reply = FakeReply::error(401, "Session expirée.");
                update(index, [](Seen& seen) { seen.outcome = Outcome::refused; });
            }
            const std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: "
                + reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n"
                + reply.body;
            if (!sendAll(client, answer.data(), answer.size()))
                return;
            update(index, [](Seen& seen) { seen.answered = true; });
        }
    }

    std::shared_ptr<FakeAuth> m_auth;
    std::atomic<std::chrono::milliseconds> m_work {std::chrono::seconds(2)};
    std::atomic<std::chrono::milliseconds> m_signOutDelay {std::chrono::milliseconds(0)};
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

} // namespace vermix::testing
