// The single shared token renewal, the one retry and the session-expired handler.

#include "ApiTestSupport.hpp"

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <atomic>
#include <map>

namespace vermix::apitest {
namespace {

using namespace std::chrono_literals;

// Checks how ApiService renews a refused bearer token, using a FakeServer that records what
// arrives. Each test starts a session with the token "old" and installs a refresh handler. A data
// request that meets a 401 makes the service run that handler, and the request is then sent again
// or fails with its 401. The coroutines standing in for the sign-in service can hold a renewal
// back until the expected first attempts have been read, so the concurrent tests do not depend on
// timing. The handlers write to the shared counters, which the assertions compare with the
// server's log.
struct Counters {
    std::atomic<int> renewals {0};
    std::atomic<int> expired {0};
};

// The server accepts "Bearer new" only; any other token meets a 401 whose
// message names the request ("Jeton expiré n").
void acceptOnlyTheNewToken(FakeServer& server, const std::string& path)
{
    // The number n goes into the JSON without quotes, so requests that are to succeed must carry a
    // numeric n: "?n=4" gives {"id":4,"label":"ok"}. Echoing it lets a test match each result or
    // error to its own request.
    server.handle("GET", path, [](const RecordedRequest& request) {
        const std::string n = request.queryParam("n").value_or("?");
        if (request.header("Authorization") == "Bearer new")
            return FakeReply::json(200, R"({"id":)" + n + R"(,"label":"ok"})");
        return FakeReply::error(401, "Jeton expiré " + n);
    });
}

// True once the server has received `count` data requests and the client has
// read every reply it was waiting for (a request that reads its 401 joins the
// renewal at once, on the same turn of the event loop).
bool firstAttemptsRead(ApiService* api, FakeServer* server, std::size_t count)
{
    // This test has to come first: before any request is out, the reply list is empty and all_of
    // would return true for it. A count of 0 passes at once.
    if (server->count("GET", "/api/v1/data") < count)
        return false;
    // The search relies on replies being descendants of the service. A reply that has already been
    // deleted is not in the list and so counts as read.
    const auto replies = api->findChildren<QNetworkReply*>();
    return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* reply) { return reply->isFinished(); });
}

// A renewal as the sign-in service runs it: the refresh request (exempt from
// renewal by its path), then the new token. It first waits until the first
// `firstAttempts` requests have all met their 401, so that every one of them
// joins this renewal while it runs.
QCoro::Task<bool> renewAfter(ApiService* api, FakeServer* server, Counters* counters, std::size_t firstAttempts,
                             bool succeed)
{
    // Counted before the first wait, so a renewal that fails later is included.
    ++counters->renewals;
    // Awaiting a short sleep, instead of blocking, gives control back to the event loop, which has
    // to run for the awaited 401 replies to arrive.
    while (!firstAttemptsRead(api, server, firstAttempts))
        co_await QCoro::sleepFor(5ms);
    // The failing variant stops before the refresh request, so the server sees no POST and the
    // token is left as it was.
    if (!succeed)
        co_return false;
    RefreshBody body;
    body.refreshToken = "refresh-1";
    // The new token is stored before the task answers true, because the waiting requests are sent
    // again on that answer and must carry it.
    const auto reply = co_await api->post<RefreshResponse>(q("/api/v1/auth/refresh"), body, RequestOptions::renewal());
    api->setBearerToken(reply.token);
    co_return true;
}

// The co_return makes this a coroutine, as the handler's task type requires; it finishes without
// suspending.
QCoro::Task<void> countExpired(Counters* counters)
{
    ++counters->expired;
    co_return;
}

class ApiRefresh : public ApiFixture {
protected:
    Counters counters;

    void SetUp() override
    {
        // The token must stay "new", since acceptOnlyTheNewToken compares the header with "Bearer
        // new".
        server->reply("POST", "/api/v1/auth/refresh", FakeReply::json(200, R"({"token":"new"})"));
        api->beginSession("old");
        api->setSessionExpiredHandler([this] { return countExpired(&counters); });
    }

    void renewWith(std::size_t firstAttempts, bool succeed)
    {
        // The lambda is not a coroutine itself. It passes its captures as arguments to renewAfter,
        // whose frame keeps its own copies, so a suspended renewal does not read them from the
        // lambda object.
        api->setRefreshHandler([this, firstAttempts, succeed] {
            return renewAfter(api.get(), server.get(), &counters, firstAttempts, succeed);
        });
    }

    std::vector<Settled<Item>> fetchConcurrently(int count)
    {
        // A QCoro task runs up to its first suspension when it is created, so the loop starts all
        // the requests before settleAll waits for any of them. Results are read by the same index
        // n.
        std::vector<QCoro::Task<Item>> tasks;
        for (int n = 0; n < count; ++n)
            tasks.push_back(api->get<Item>(q("/api/v1/data?n=") + QString::number(n)));
        return runTask(settleAll(std::move(tasks)), 30s);
    }
};

TEST_F(ApiRefresh, FiftyRequestsMeetingA401StartOneRenewalAndAreEachSentOnceMoreWithTheNewToken)
{
    acceptOnlyTheNewToken(*server, "/api/v1/data");
    // The number must match the size of the batch below. A larger one would leave the renewal
    // waiting for requests that never come, and a smaller one would let it end before all had
    // joined.
    renewWith(50, true);

    const auto results = fetchConcurrently(50);

    EXPECT_EQ(counters.renewals, 1);
    EXPECT_EQ(counters.expired, 0);
    EXPECT_EQ(server->count("POST", "/api/v1/auth/refresh"), 1u);
    for (int n = 0; n < 50; ++n) {
        // An assertion that stops the test, because the next line dereferences the value.
        ASSERT_TRUE(results[std::size_t(n)].value) << n;
        EXPECT_EQ(results[std::size_t(n)].value->id, n);
    }
    // Grouping by n checks each request separately: a total of 100 sends could hide one sent three
    // times and another sent once. The vector comparison also fixes the order, old token first.
    std::map<std::string, std::vector<std::string>> tokensByRequest;
    for (const auto& request : server->requests("GET", "/api/v1/data"))
        tokensByRequest[*request.queryParam("n")].push_back(request.header("Authorization").value_or(""));
    ASSERT_EQ(tokensByRequest.size(), 50u);
    for (const auto& [n, tokens] : tokensByRequest)
        EXPECT_EQ(tokens, (std::vector<std::string> {"Bearer old", "Bearer new"})) << "request " << n;
}

TEST_F(ApiRefresh, AFailedRenewalEndsTheSessionOnceAndEachWaitingRequestFailsWithItsOwn401)
{
    acceptOnlyTheNewToken(*server, "/api/v1/data");
    renewWith(50, false);

    const auto results = fetchConcurrently(50);

    EXPECT_EQ(counters.renewals, 1);
    EXPECT_EQ(counters.expired, 1);
    // The failed renewal must clear the session and its token, besides calling the handler once.
    EXPECT_FALSE(api->hasSession());
    EXPECT_FALSE(api->bearerToken());
    EXPECT_EQ(server->count("GET", "/api/v1/data"), 50u); // nothing sent twice
    for (int n = 0; n < 50; ++n) {
        // Request 7 must report "Jeton expiré 7", which shows that the waiting requests do not
        // share the error of the one that started the renewal.
        const ApiException error = results[std::size_t(n)].apiError();
        EXPECT_EQ(error.statusCode, 401);
        EXPECT_EQ(error.message, "Jeton expiré " + std::to_string(n));
    }
}

TEST_F(ApiRefresh, ARetriedRequestMeetingA401AgainFailsAsAnOrdinaryError)
{
    // The scripted 401 ignores the token, so the retry with "Bearer new" is refused too. It must
    // neither start a second renewal nor end the session.
    server->reply("GET", "/api/v1/data", FakeReply::error(401, "Accès refusé"));
    renewWith(1, true);

    const auto results = fetchConcurrently(1);

    const ApiException error = results[0].apiError();
    EXPECT_EQ(error.statusCode, 401);
    EXPECT_EQ(error.message, "Accès refusé");
    EXPECT_EQ(counters.renewals, 1);
    EXPECT_EQ(counters.expired, 0);
    const auto sent = server->requests("GET", "/api/v1/data");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer new");
}

TEST_F(ApiRefresh, ANew401AfterARenewalEndedStartsANewRenewal)
{
    acceptOnlyTheNewToken(*server, "/api/v1/data");
    renewWith(1, true);
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/data?n=1"))).id, 1);
    // Putting the old token back makes the next request meet a 401, although the first renewal
    // succeeded.
    api->setBearerToken(std::string("old"));
    // The server's log is cumulative: n=1 was sent twice, with the old and then the new token, so
    // the first attempt of n=2 is the third data request.
    renewWith(3, true);
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/data?n=2"))).id, 2);
    EXPECT_EQ(counters.renewals, 2);
}

TEST_F(ApiRefresh, WithoutARefreshHandlerOrWithOneThatFailsAtOnceThe401IsFinal)
{
    server->reply("GET", "/api/v1/data", FakeReply::error(401, "Session expirée"));
    const std::function<QCoro::Task<bool>()> handlers[] = {
        nullptr,
        []() -> QCoro::Task<bool> { co_return false; },
        []() -> QCoro::Task<bool> {
            // The exception is meant to surface when the task is awaited, not when the handler is
            // called. The co_return after it is never reached, but it makes the lambda a
            // coroutine, which stores the exception in its task.
            throw std::runtime_error("keychain unreachable");
            co_return true;
        },
    };
    int expectedExpired = 0;
    for (const auto& handler : handlers) {
        // A failed renewal ends the session, so each handler needs a fresh one.
        api->beginSession("old");
        api->setRefreshHandler(handler);
        try {
            runTask(api->get<Item>(q("/api/v1/data")));
            ADD_FAILURE() << "no error";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, 401);
            EXPECT_EQ(e.message, "Session expirée");
        }
        // The expected total rises to 1, 2 and 3: each kind of failure reports the expiry exactly
        // once.
        EXPECT_EQ(counters.expired, ++expectedExpired);
    }
    EXPECT_EQ(server->count("GET", "/api/v1/data"), 3u);
}

TEST_F(ApiRefresh, OnlyTheSignInAndRefreshPathsAndCallsWithTheRetryOffAreKeptOutOfTheRenewal)
{
    // The exempt paths are compared whole and without their query: "/auth/login?next=1" is kept
    // out, while "/auth/login/help" is renewed. The last row repeats "/auth/me" with the retry
    // off, so only the option makes the difference.
    const struct {
        const char* path;
        bool allowRetry;
        bool renews;
    } cases[] = {
        {"/api/v1/auth/login", true, false},
        {"/api/v1/auth/refresh", true, false},
        {"/api/v1/auth/login?next=1", true, false},
        {"/api/v1/auth/2fa/verify", true, true},
        {"/api/v1/auth/me", true, true},
        {"/api/v1/auth/logout", true, true},
        {"/api/v1/auth/login/help", true, true},
        {"/api/v1/auth/me", false, false},
    };
    // These cases send no GET to the data path, so any count above 0 would keep the renewal
    // waiting.
    renewWith(0, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server->clearScripts();
        server->clearRequests();
        counters.renewals = 0;
        api->setBearerToken(std::string("old"));
        // Scripts are registered by path alone, so the query of "/api/v1/auth/login?next=1" is
        // removed first.
        const std::string path = QUrl(q(c.path)).path().toStdString();
        server->handle("POST", path, [](const RecordedRequest& request) {
            return request.header("Authorization") == "Bearer new" ? FakeReply::json(200, "{}")
                                                                   : FakeReply::error(401, "Identifiants refusés");
        });
        // clearScripts also removed the refresh reply from SetUp. It is put back except when the
        // refresh path is itself the case under test, where it would compete with the handler just
        // registered.
        if (path != "/api/v1/auth/refresh")
            server->reply("POST", "/api/v1/auth/refresh", FakeReply::json(200, R"({"token":"new"})"));

        RequestOptions options;
        options.allowRefreshRetry = c.allowRetry;
        try {
            runTask(api->post<EmptyResponse>(q(c.path), EmptyResponse {}, options));
            // Getting here means the post succeeded, which takes a second send with the new token.
            EXPECT_TRUE(c.renews);
        } catch (const ApiException& e) {
            EXPECT_FALSE(c.renews);
            EXPECT_EQ(e.statusCode, 401);
            EXPECT_EQ(e.message, "Identifiants refusés");
        }
        EXPECT_EQ(counters.renewals, c.renews ? 1 : 0);
    }
    EXPECT_EQ(counters.expired, 0);
}

TEST_F(ApiRefresh, TheRetrySendsTheSameBodyWithTheNewToken)
{
    server->handle("POST", "/api/v1/hr/leaves", [](const RecordedRequest& request) {
        return request.header("Authorization") == "Bearer new" ? FakeReply::json(201, R"({"id":5,"label":"Congé"})")
                                                               : FakeReply::error(401, "Jeton expiré");
    });
    // The token is set during the handler call itself, and the inner lambda then returns a task
    // that has already finished. This covers a renewal that never suspends.
    api->setRefreshHandler([this] {
        ++counters.renewals;
        api->setBearerToken(std::string("new"));
        return []() -> QCoro::Task<bool> { co_return true; }();
    });
    ItemBody body;
    body.firstName = "Karim";
    body.internalNote = "Pont de l'Ascension";
    body.totalAmount = 3;

    EXPECT_EQ(runTask(api->post<Item>(q("/api/v1/hr/leaves"), body)).id, 5);

    const auto sent = server->requests("POST", "/api/v1/hr/leaves");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer old");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer new");
    EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
}

// The renewal's own user read goes with the retry off: a 401 there makes the
// renewal answer false instead of waiting for itself.
QCoro::Task<bool> renewThenReadUser(ApiService* api, FakeServer* server, Counters* counters, std::size_t firstAttempts)
{
    ++counters->renewals;
    while (!firstAttemptsRead(api, server, firstAttempts))
        co_await QCoro::sleepFor(5ms);
    RefreshBody body;
    body.refreshToken = "refresh-1";
    // Any exception from the three calls becomes the answer false, after the token has been
    // dropped.
    try {
        const auto reply = co_await api->post<RefreshResponse>(q("/api/v1/auth/refresh"), body, RequestOptions::renewal());
        api->setBearerToken(reply.token);
        // The order matters: the key fetch needs the token stored just above, since the key fetch
        // test accepts only "Bearer new" there.
        co_await api->ensureCryptoSession(false, RequestOptions::renewal());
        co_await api->get<MeResponse>(q("/api/v1/auth/me"), RequestOptions::renewal());
        co_return true;
    } catch (const std::exception&) {
        api->setBearerToken(std::nullopt);
        co_return false;
    }
}

TEST_F(ApiRefresh, A401OnTheRenewalsUserReadEndsTheRenewalAndTheWaitingRequestsFail)
{
    server->reply("GET", "/api/v1/data", FakeReply::error(401, "Jeton expiré"));
    server->reply("GET", "/api/v1/auth/me", FakeReply::error(401, "Utilisateur inconnu"));
    api->setRefreshHandler([this] { return renewThenReadUser(api.get(), server.get(), &counters, 5); });

    const auto results = fetchConcurrently(5);

    for (const auto& result : results)
        EXPECT_EQ(result.apiError().statusCode, 401);
    EXPECT_EQ(server->count("GET", "/api/v1/auth/me"), 1u);
    EXPECT_EQ(counters.expired, 1);
    EXPECT_EQ(counters.renewals, 1);
    // Five sends for five requests: the new token was obtained, yet nothing is retried because the
    // renewal as a whole answered false.
    EXPECT_EQ(server->count("GET", "/api/v1/data"), 5u);
}

// With the encrypted channel on, the first request's key fetch meets the 401;
// the renewal's own calls fetch the key again with the old token, and that 401
// must not wait for the renewal in progress.
TEST_F(ApiRefresh, A401OnTheKeyFetchInsideARenewalEnds)
{
    // This replaces the service prepared by SetUp, so the session and both handlers have to be
    // installed again on the new one.
    api = makeApi(true);
    api->beginSession("old");
    api->setSessionExpiredHandler([this] { return countExpired(&counters); });
    // The first request is stopped at the key fetch and has not reached the data path, so the
    // renewal must not wait for a data request.
    api->setRefreshHandler([this] { return renewThenReadUser(api.get(), server.get(), &counters, 0); });
    server->handle("GET", "/api/v1/pubkey", [this](const RecordedRequest& request) {
        if (request.header("Authorization") != "Bearer new")
            return FakeReply::error(401, "Jeton expiré");
        return FakeReply::json(200, R"({"public_key":")" + server->publicKeyBase64() + R"("})");
    });
    server->reply("GET", "/api/v1/auth/me",
                  FakeReply::json(200, R"({"user":{"id":1,"first_name":"Claire","last_name":"Martin","email":"claire.martin@atelier-vert.fr"}})"));
    acceptOnlyTheNewToken(*server, "/api/v1/data");

    const Item item = runTask(api->get<Item>(q("/api/v1/data?n=4")), 10s);

    EXPECT_EQ(item.id, 4);
    EXPECT_EQ(counters.renewals, 1);
    EXPECT_TRUE(api->isCryptoReady());
    const auto fetches = server->requests("GET", "/api/v1/pubkey");
    // At least one fetch is refused with the old token and one accepted with the new; the exact
    // number is left open.
    ASSERT_GE(fetches.size(), 2u);
    EXPECT_EQ(fetches.back().header("Authorization"), "Bearer new");
}

} // namespace
} // namespace vermix::apitest
