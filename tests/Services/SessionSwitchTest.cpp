// One account signs out while its requests are under way on a slow line, and
// another signs in on the same program, remembered or not. The server ends
// every session of an account when it signs out. The first account's requests
// are stopped at its sign-out, are never sent with the second's token, never
// renew the second's session and never end it; the second account's own
// refusal still renews and is sent once more.

#include "ApiTestSupport.hpp"
#include "Models/ApiException.hpp"
#include "Models/SessionModels.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/LargeBodies.hpp"
#include "support/RawHttpServer.hpp"
#include "support/RunTask.hpp"
#include "support/SessionRig.hpp"

#include <QCoro/QCoroTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace vermix::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKarim = "karim.haddad@atelier-vert.fr";
using apitest::expectInterrupted;

struct Note {
    std::string text;
};
BOOST_DESCRIBE_STRUCT(Note, (), (text))

struct Saved {
    std::int64_t id = 0;
};
BOOST_DESCRIBE_STRUCT(Saved, (), (id))

// A server on a slow line that ends every session of an account when it signs
// out (FakeAuth's sign-in endpoints). Each connection is read kStep bytes per
// tick; a write, once whole, is worked on for a while (the client closing the
// connection meanwhile is noticed), then applied for the account whose live
// token it carries, or refused with 401.
class RevokingSlowServer : public ThreadedLoopbackServer {
public:
    static constexpr qsizetype kStep = 128 * 1024;
    static constexpr auto kTick = 50ms;

    enum class Outcome { underWay, applied, refused, cut, gone };

    struct Seen {
        std::string method;
        std::string path;
        std::optional<std::string> authorization;
        std::string body; // small bodies only
        qint64 declared = 0;
        qint64 read = 0;
        Outcome outcome = Outcome::underWay;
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
            if (left <= 0ms)
                return true;
            // In short spans, so that a stopping server is noticed.
            pollfd watched {client, POLLRDHUP, 0};
            if (::poll(&watched, 1, int(std::min(left, 50ms).count())) > 0)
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
            } else if (!clientStays(client, m_work.load())) {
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
        }
    }

    std::shared_ptr<FakeAuth> m_auth;
    std::atomic<std::chrono::milliseconds> m_work {2s};
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

using Outcome = RevokingSlowServer::Outcome;

Note noteOf(const char* text)
{
    Note note;
    note.text = text;
    return note;
}

TEST(SessionSwitch, TheRequestsOfAnAccountThatSignsOutStopAndNeverServeTheNextAccount)
{
    constexpr qsizetype kInvoiceBytes = 8 * 1024 * 1024;
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "next account remembered" : "next account not remembered");
        const auto auth = std::make_shared<FakeAuth>(AuthScenario {});
        RevokingSlowServer server(auth);
        SessionRig::Options options;
        options.baseUrl = server.baseUrl();
        SessionRig rig(options);

        // A, remembered: its refresh token is in the keychain until it signs out.
        ASSERT_TRUE(rig.signIn(kKarim, true).success);
        const std::string tokenA = *rig.api->bearerToken();
        auto upload = rig.api->postMultipart<Saved>(qs("/api/v1/purchases/analyze"), qs("file"),
                                                    qs("facture-scannée.pdf"), scannedDocument(kInvoiceBytes));
        auto write = rig.api->post<Saved>(qs("/api/v1/notes"), noteOf("note de Karim"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto uploads = server.seen("/api/v1/purchases/analyze");
                const auto writes = server.seen("/api/v1/notes");
                return !uploads.empty() && uploads[0].read >= 128 * 1024 && !writes.empty()
                    && writes[0].read == writes[0].declared;
            },
            10000));

        runTask(rig.auth->logout());
        const qint64 readAtSignOut = server.seen("/api/v1/purchases/analyze").at(0).read;
        const LoginResult b = rig.signIn(kJulien, remembered);
        ASSERT_TRUE(b.success);
        const std::string tokenB = *rig.api->bearerToken();

        expectInterrupted(std::move(upload));
        expectInterrupted(std::move(write));
        // The upload stopped going out: its connection closed before the body was whole.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto seen = server.seen();
                return std::none_of(seen.begin(), seen.end(),
                                    [](const auto& request) { return request.outcome == Outcome::underWay; });
            },
            30000));
        const auto uploads = server.seen("/api/v1/purchases/analyze");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].outcome, Outcome::cut);
        EXPECT_LT(uploads[0].read, kInvoiceBytes);
        // Reset, not closed gracefully: what the system had queued of it did not go on
        // reaching the server (megabytes on this line) once the account signed out.
        EXPECT_LT(uploads[0].read - readAtSignOut, 1024 * 1024);
        EXPECT_EQ(uploads[0].authorization, "Bearer " + tokenA);
        const auto writes = server.seen("/api/v1/notes");
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].outcome, Outcome::gone);
        EXPECT_EQ(writes[0].authorization, "Bearer " + tokenA);
        EXPECT_TRUE(server.seen("/api/v1/auth/refresh").empty());
        EXPECT_EQ(*rig.sessionExpiredCalls, 0);
        EXPECT_EQ(rig.api->bearerToken(), tokenB);
        ASSERT_TRUE(rig.auth->currentUser());
        EXPECT_EQ(rig.auth->currentUser()->email, kJulien);

        // B's own refusal: renewed with B's refresh token and sent once more,
        // or, with nothing to renew with, the end of B's session.
        server.setWorkTime(0ms);
        const std::optional<std::string> refreshB = rig.refreshToken();
        EXPECT_EQ(refreshB.has_value(), remembered);
        auth->expireAccessTokens();
        auto own = rig.api->post<Saved>(qs("/api/v1/notes"), noteOf("note de Julien"));
        if (remembered) {
            EXPECT_NO_THROW(runTask(std::move(own), 10s));
            const auto refreshes = server.seen("/api/v1/auth/refresh");
            ASSERT_EQ(refreshes.size(), 1u);
            EXPECT_NE(refreshes[0].body.find(*refreshB), std::string::npos);
            EXPECT_EQ(*rig.sessionExpiredCalls, 0);
        } else {
            try {
                runTask(std::move(own), 10s);
                ADD_FAILURE() << "the call succeeded";
            } catch (const ApiException& e) {
                EXPECT_EQ(e.statusCode, 401);
            }
            EXPECT_TRUE(server.seen("/api/v1/auth/refresh").empty());
            EXPECT_EQ(*rig.sessionExpiredCalls, 1);
        }
        const auto after = server.seen("/api/v1/notes");
        ASSERT_EQ(after.size(), remembered ? 3u : 2u);
        EXPECT_EQ(after[1].authorization, "Bearer " + tokenB);
        EXPECT_EQ(after[1].outcome, Outcome::refused);
        if (remembered) {
            EXPECT_EQ(after[2].authorization, "Bearer " + *rig.api->bearerToken());
            EXPECT_EQ(after[2].outcome, Outcome::applied);
            EXPECT_EQ(after[2].body, after[1].body);
        }
        // Nothing of A's was ever applied nor sent again.
        for (const auto& request : server.seen()) {
            if (request.authorization == "Bearer " + tokenA && !request.path.starts_with("/api/v1/auth/")) {
                EXPECT_NE(request.outcome, Outcome::applied) << request.path;
            }
        }
        EXPECT_EQ(server.seen("/api/v1/purchases/analyze").size(), 1u);
    }
}

// The keychain: reads of the refresh token wait while `hold` is set, and then
// read what it holds by then.
class HeldRefreshReads final : public SecretStore {
public:
    std::shared_ptr<MemorySecretStore> inner = std::make_shared<MemorySecretStore>();
    bool hold = false;
    int held = 0;

    QCoro::Task<SecretResult> read(QString service, QString account) override
    {
        if (account == AuthService::refreshTokenKey() && hold) {
            ++held;
            while (hold)
                co_await QCoro::sleepFor(5ms);
        }
        co_return co_await inner->read(std::move(service), std::move(account));
    }
    QCoro::Task<SecretResult> write(QString service, QString account, QByteArray secret) override
    {
        return inner->write(std::move(service), std::move(account), std::move(secret));
    }
    QCoro::Task<SecretResult> remove(QString service, QString account) override
    {
        return inner->remove(std::move(service), std::move(account));
    }
};

// A's refusal starts a renewal whose read of the refresh token is answered
// only once A has signed out and B has signed in: by then the keychain holds
// B's tokens, or none. That renewal renews nothing, clears nothing, and its
// request is not sent again.
TEST(SessionSwitch, ARenewalOfTheAccountThatSignedOutNeverUsesOrClearsTheNextAccountsTokens)
{
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "next account remembered" : "next account not remembered");
        FakeServer::Options serverOptions;
        serverOptions.loadSamples = false;
        FakeServer server(serverOptions);
        installAuthRoutes(server);
        server.reply("GET", "/api/v1/company", FakeReply::error(401, "Jeton refusé."));
        QTemporaryDir folder;
        QSettings preferences(folder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        const auto store = std::make_shared<HeldRefreshReads>();
        KeychainService keychain(store, SessionRig::kIdentifier, 20s);
        AppConfig config;
        config.api.baseUrl = server.baseUrl();
        config.api.timeoutSeconds = 30;
        ApiService::Options apiOptions;
        apiOptions.e2eEnabled = false;
        auto crypto = std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt));
        ApiService api(config, crypto, apiOptions);
        AuthService auth(api, keychain, *crypto, &preferences);
        api.setRefreshHandler(auth.refreshHandler());
        int expired = 0;
        api.setSessionExpiredHandler([&expired]() -> QCoro::Task<void> {
            ++expired;
            co_return;
        });

        ASSERT_TRUE(runTask(auth.login(qs(kKarim), qs(kDemoPassword), true)).success);
        store->hold = true;
        auto stale = api.get<EmptyResponse>(qs("/api/v1/company"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->held == 1; }, 5000));
        runTask(auth.logout());
        ASSERT_TRUE(runTask(auth.login(qs(kJulien), qs(kDemoPassword), remembered)).success);
        const std::string tokenB = *api.bearerToken();
        store->hold = false;
        expectInterrupted(std::move(stale));

        EXPECT_EQ(server.count("POST", "/api/v1/auth/refresh"), 0u);
        EXPECT_EQ(server.count("GET", "/api/v1/company"), 1u);
        EXPECT_EQ(expired, 0);
        EXPECT_EQ(api.bearerToken(), tokenB);
        ASSERT_TRUE(auth.currentUser());
        EXPECT_EQ(auth.currentUser()->email, kJulien);
        const auto& items = store->inner->items();
        const auto stored = items.find({SessionRig::kIdentifier, AuthService::refreshTokenKey()});
        EXPECT_EQ(stored != items.end(), remembered);
    }
}

} // namespace
} // namespace vermix::testing
