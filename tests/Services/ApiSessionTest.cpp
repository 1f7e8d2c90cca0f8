// A request belongs to the session it started in: once that session has
// ended, its refusal neither renews the token, nor resends the request, nor
// ends the next session, and nothing of it goes out with the next session's
// token; the next session's own refusals renew and retry as before.

#include "ApiTestSupport.hpp"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace vermix::apitest {
namespace {

using namespace std::chrono_literals;


struct Renewals {
    int started = 0;
    int expired = 0;
    // The first renewal waits for this before it ends, when set.
    bool holdFirst = false;
    bool releaseFirst = false;
};

// As the sign-in service renews: a new token for whoever is signed in now.
QCoro::Task<bool> renew(ApiService* api, Renewals* renewals)
{
    const int n = ++renewals->started;
    if (n == 1 && renewals->holdFirst) {
        while (!renewals->releaseFirst)
            co_await QCoro::sleepFor(5ms);
        co_return true;
    }
    api->setBearerToken(std::string("B-renewed"));
    co_return true;
}

QCoro::Task<void> countExpired(Renewals* renewals)
{
    ++renewals->expired;
    co_return;
}

class ApiSession : public ApiFixture {
protected:
    Renewals renewals;

    void SetUp() override { watch(*api); }

    void watch(ApiService& client)
    {
        client.setRefreshHandler([this, &client] { return renew(&client, &renewals); });
        client.setSessionExpiredHandler([this] { return countExpired(&renewals); });
    }

    // Only the next session's renewed token is accepted; a refusal of A's
    // token comes `delay` late, while the test changes the session.
    void acceptOnlyTheRenewedToken(std::chrono::milliseconds delay)
    {
        server->handle("GET", "/api/v1/data", [delay](const RecordedRequest& request) {
            const std::string n = request.queryParam("n").value_or("0");
            if (request.header("Authorization") == "Bearer B-renewed")
                return FakeReply::json(200, R"({"id":)" + n + R"(,"label":"ok"})");
            FakeReply refusal = FakeReply::error(401, "Jeton expiré");
            if (request.header("Authorization") == "Bearer A")
                refusal.after(delay);
            return refusal;
        });
    }

    std::vector<std::string> tokensSentFor(const std::string& n) const
    {
        std::vector<std::string> tokens;
        for (const auto& request : server->requests("GET", "/api/v1/data"))
            if (request.queryParam("n") == n)
                tokens.push_back(request.header("Authorization").value_or(""));
        return tokens;
    }
};

TEST_F(ApiSession, ARefusalMetAfterTheSessionChangedNeitherRenewsResendsNorEndsTheNextSession)
{
    acceptOnlyTheRenewedToken(400ms);
    const struct {
        const char* change;
        std::function<void(ApiService&)> apply;
    } cases[] = {
        {"sign-out", [](ApiService& client) { client.endSession(); }},
        {"sign-in after an expiry", [](ApiService& client) { client.beginSession("B"); }},
        {"sign-out then sign-in",
         [](ApiService& client) {
             client.endSession();
             client.beginSession("B");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        server->clearRequests();
        renewals = {};
        api->beginSession("A");

        auto call = api->get<Item>(q("/api/v1/data?n=1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", "/api/v1/data") == 1; }, 5000));
        c.apply(*api);
        expectInterrupted(std::move(call));

        EXPECT_EQ(renewals.started, 0);
        EXPECT_EQ(renewals.expired, 0);
        EXPECT_EQ(tokensSentFor("1"), std::vector<std::string> {"Bearer A"});

        // The next session's own refusal renews once and is sent once more.
        api->beginSession("B");
        EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/data?n=2")), 10s).id, 2);
        EXPECT_EQ(renewals.started, 1);
        EXPECT_EQ(renewals.expired, 0);
        EXPECT_EQ(tokensSentFor("2"), (std::vector<std::string> {"Bearer B", "Bearer B-renewed"}));
    }
}

TEST_F(ApiSession, ARequestOfTheNextSessionNeverJoinsTheRenewalOfTheSessionThatEnded)
{
    acceptOnlyTheRenewedToken(0ms);
    renewals.holdFirst = true;
    api->beginSession("A");

    auto stale = api->get<Item>(q("/api/v1/data?n=1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return renewals.started == 1; }, 5000));
    api->endSession();
    api->beginSession("B");

    // Its own renewal, while the other one still runs.
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/data?n=2")), 5s).id, 2);
    EXPECT_EQ(renewals.started, 2);
    EXPECT_EQ(tokensSentFor("2"), (std::vector<std::string> {"Bearer B", "Bearer B-renewed"}));

    // The old renewal ends well, too late: its request is not sent again.
    renewals.releaseFirst = true;
    expectInterrupted(std::move(stale));
    EXPECT_EQ(tokensSentFor("1"), std::vector<std::string> {"Bearer A"});
    EXPECT_EQ(renewals.expired, 0);
    EXPECT_EQ(api->bearerToken(), std::string("B-renewed"));
}

// The request is built once the handshake's key has come: by then the
// bearer token is the next session's, and the request must not go out.
TEST_F(ApiSession, ARequestWhoseSessionEndedWhileItWasPreparedIsNotSent)
{
    api = makeApi(true);
    watch(*api);
    server->reply("GET", "/api/v1/pubkey",
                  FakeReply::json(200, R"({"public_key":")" + server->publicKeyBase64() + R"("})").after(400ms));
    acceptOnlyTheRenewedToken(0ms);
    api->beginSession("A");

    auto stale = api->get<Item>(q("/api/v1/data?n=1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", "/api/v1/pubkey") == 1; }, 5000));
    api->endSession();
    api->beginSession("B");
    expectInterrupted(std::move(stale));

    EXPECT_EQ(server->count("GET", "/api/v1/data"), 0u);
    EXPECT_EQ(renewals.started, 0);
}

// A sign-in's own steps, before any session and after one ended: a refusal is
// an ordinary error, with no session to renew or to end.
TEST_F(ApiSession, OutsideASessionARefusalIsAnOrdinaryError)
{
    acceptOnlyTheRenewedToken(0ms);
    for (const bool afterASession : {false, true}) {
        SCOPED_TRACE(afterASession ? "after a sign-out" : "before any sign-in");
        if (afterASession) {
            api->beginSession("A");
            api->endSession();
        }
        try {
            runTask(api->get<Item>(q("/api/v1/data?n=3"), RequestOptions::signInStep()), 5s);
            ADD_FAILURE() << "the call succeeded";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, 401);
            EXPECT_EQ(e.message, "Jeton expiré");
        }
        EXPECT_EQ(renewals.started, 0);
        EXPECT_EQ(renewals.expired, 0);
        EXPECT_EQ(tokensSentFor("3").back(), "");
    }
}

// Once a session ended, nothing of it goes out: the calls under way end at
// once, and a read, a write, an upload or a handshake asked for afterwards
// ends interrupted without reaching the network, until a sign-in's steps and
// the next session, whose requests go out.
TEST_F(ApiSession, OnceASessionEndedNothingButASignInGoesOutUntilTheNextSession)
{
    for (const bool e2e : {false, true}) {
        SCOPED_TRACE(e2e ? "encrypted channel" : "in clear");
        server->clearRequests();
        api = makeApi(e2e);
        watch(*api);
        server->reply("GET", "/api/v1/slow", FakeReply::json(200, R"({"id":1,"label":"lent"})").after(3s));
        server->reply("GET", "/api/v1/data", FakeReply::json(200, R"({"id":2,"label":"ok"})"));
        server->reply("POST", "/api/v1/items", FakeReply::json(201, R"({"id":3,"label":"ok"})"));
        api->beginSession("A");

        auto call = api->get<Item>(q("/api/v1/slow"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", "/api/v1/slow") == 1; }, 5000));
        QElapsedTimer clock;
        clock.start();
        api->endSession();
        expectInterrupted(std::move(call));
        EXPECT_LT(clock.elapsed(), 1000);

        const std::size_t sent = server->requests().size();
        expectInterrupted(api->get<Item>(q("/api/v1/data")));
        expectInterrupted(api->post<Item>(q("/api/v1/items"), ItemBody {"Sophie", std::nullopt, 12}));
        expectInterrupted(api->postMultipart<Item>(q("/api/v1/items"), q("file"), q("scan.pdf"), QByteArray("%PDF")));
        runTask(api->ensureCryptoSession());
        EXPECT_EQ(server->requests().size(), sent);
        EXPECT_FALSE(api->isCryptoFailed());

        EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/data"), RequestOptions::signInStep()), 5s).id, 2);
        api->beginSession("B");
        EXPECT_EQ(runTask(api->post<Item>(q("/api/v1/items"), ItemBody {"Sophie", std::nullopt, 12}), 5s).id, 3);
        const auto posts = server->requests("POST", "/api/v1/items");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].header("Authorization"), "Bearer B");
        EXPECT_EQ(posts[0].header("X-E2E-Encrypted").has_value(), e2e);
    }
}

// A key exchange that its session's end cuts short fails nothing: the next
// sign-in fetches a key and seals. A real failure still counts: the key
// endpoint answering 500 leaves the channel failed, bodies plain and no new
// fetch, until a forced exchange.
TEST_F(ApiSession, AKeyExchangeCutByItsSessionsEndFailsNothingWhereARefusedOneStillDoes)
{
    api = makeApi(true);
    watch(*api);
    const std::string keyReply = R"({"public_key":")" + server->publicKeyBase64() + R"("})";
    server->reply("GET", "/api/v1/pubkey", FakeReply::json(200, keyReply).after(800ms));
    server->reply("POST", "/api/v1/items", FakeReply::json(201, R"({"id":3,"label":"ok"})"));
    server->reply("POST", "/api/v1/security/documents/upload-e2e", FakeReply::json(201, R"({"id":9,"label":"ok"})"));
    const auto keyFetches = [this] { return server->count("GET", "/api/v1/pubkey"); };
    const auto lastPost = [this](const char* path) { return server->requests("POST", path).back(); };
    const ItemBody body {"Sophie", std::nullopt, 12};
    api->beginSession("A");

    auto cut = api->get<Item>(q("/api/v1/items/3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyFetches() == 1; }, 5000));
    api->endSession();
    expectInterrupted(std::move(cut));
    EXPECT_FALSE(api->isCryptoFailed());
    EXPECT_FALSE(api->isCryptoReady());

    server->reply("GET", "/api/v1/pubkey", FakeReply::json(200, keyReply));
    runTask(api->post<Item>(q("/api/v1/items"), body, RequestOptions::signInStep()), 5s);
    EXPECT_EQ(keyFetches(), 2u);
    EXPECT_EQ(lastPost("/api/v1/items").header("X-E2E-Encrypted"), "1");

    // The next session's channel is set up anew (as after a sign-out), and the key is refused.
    api->beginSession("B");
    crypto->clearSession();
    server->reply("GET", "/api/v1/pubkey", FakeReply::error(500, "Clé indisponible"));
    for (int i = 0; i < 2; ++i) {
        runTask(api->post<Item>(q("/api/v1/items"), body), 5s);
        EXPECT_FALSE(lastPost("/api/v1/items").header("X-E2E-Encrypted"));
    }
    EXPECT_EQ(keyFetches(), 3u);
    EXPECT_TRUE(api->isCryptoFailed());

    server->reply("GET", "/api/v1/pubkey", FakeReply::json(200, keyReply));
    runTask(api->postE2E<Item>(q("/api/v1/security/documents/upload-e2e"), body), 5s);
    EXPECT_EQ(keyFetches(), 4u);
    EXPECT_EQ(lastPost("/api/v1/security/documents/upload-e2e").header("X-E2E-Encrypted"), "1");
    EXPECT_FALSE(api->isCryptoFailed());
}

} // namespace
} // namespace vermix::apitest
