// The client against hostile or broken servers: redirects that leave the
// server, answers that trickle in forever, error bodies of any size.

#include "ApiTestSupport.hpp"
#include "support/RawHttpServer.hpp"

#include <QTest>

namespace vermix::apitest {
namespace {

using namespace std::chrono_literals;
using testing::DrippingHttpServer;

// The error a failed task ended with, as the text a screen would show.
template <class T>
std::string failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task), 15s);
    } catch (const testing::TaskTimedOut&) {
        return "<still running>";
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

TEST_F(ApiFixture, ARedirectToAnotherOriginIsRefusedAndNothingReachesIt)
{
    FakeServer other(noSamples());
    other.reply("POST", "/api/v1/auth/login", FakeReply::json(200, R"({"token":"stolen"})"));
    other.reply("GET", "/api/v1/items/1", FakeReply::json(200, R"({"id":1,"label":"ailleurs"})"));
    api->setBearerToken("secret-token");

    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        FakeReply redirect = FakeReply::json(status, "");
        redirect.headers = {{"Location", other.baseUrl() + "/api/v1/auth/login"}};
        server->reply("POST", "/api/v1/auth/login", redirect);
        FakeReply getRedirect = FakeReply::json(status, "");
        getRedirect.headers = {{"Location", other.baseUrl() + "/api/v1/items/1"}};
        server->reply("GET", "/api/v1/items/1", getRedirect);
        FakeReply uploadRedirect = FakeReply::json(status, "");
        uploadRedirect.headers = {{"Location", other.baseUrl() + "/api/v1/items"}};
        server->reply("POST", "/api/v1/items", uploadRedirect);

        ItemBody body;
        body.firstName = "mot-de-passe";
        EXPECT_EQ(failureOf(api->post<Item>(q("/api/v1/auth/login"), body)), "Redirection du serveur refusée.");
        EXPECT_EQ(failureOf(api->get<Item>(q("/api/v1/items/1"))), "Redirection du serveur refusée.");
        EXPECT_EQ(failureOf(api->getData(q("/api/v1/items/1"))), "Redirection du serveur refusée.");
        // A large upload goes on a connection of its own, under the same rule.
        EXPECT_EQ(failureOf(api->postMultipart<Item>(q("/api/v1/items"), q("file"), q("scan.pdf"),
                                                     QByteArray(300 * 1000, '%'))),
                  "Redirection du serveur refusée.");
    }
    // Neither the token nor the body ever reached the other server.
    EXPECT_EQ(other.requests().size(), 0u);
}

TEST_F(ApiFixture, ARedirectInsideTheSameOriginIsFollowed)
{
    FakeReply redirect = FakeReply::json(302, "");
    redirect.headers = {{"Location", server->baseUrl() + "/api/v1/items/2"}};
    server->reply("GET", "/api/v1/items/1", redirect);
    server->reply("GET", "/api/v1/items/2", FakeReply::json(200, R"({"id":2,"label":"ici"})"));
    api->setBearerToken("t");

    const Item item = runTask(api->get<Item>(q("/api/v1/items/1")));
    EXPECT_EQ(item.id, 2);
    // A download follows it the same way, a relative target included.
    FakeReply relative = FakeReply::json(307, "");
    relative.headers = {{"Location", "/api/v1/items/2"}};
    server->reply("GET", "/api/v1/items/1/pdf", relative);
    EXPECT_EQ(runTask(api->getData(q("/api/v1/items/1/pdf"))), QByteArray(R"({"id":2,"label":"ici"})"));
    ASSERT_EQ(server->count("GET", "/api/v1/items/2"), 2u);
    for (const RecordedRequest& request : server->requests("GET", "/api/v1/items/2"))
        EXPECT_EQ(request.header("Authorization"), "Bearer t");
}

// Inside the origin, a large upload follows a redirect with its body only
// where the status keeps the method (307, 308); any other turns it into a
// GET without a body, as browsers do.
TEST_F(ApiFixture, ALargeUploadFollowsARedirectWithItsBodyOnlyWhereTheMethodIsKept)
{
    const QByteArray file(300 * 1000, '%');
    server->reply("POST", "/api/v1/moved", FakeReply::json(200, R"({"id":4,"label":"reçu"})"));
    server->reply("GET", "/api/v1/moved", FakeReply::json(200, R"({"id":5,"label":"vu"})"));
    for (int status : {303, 307}) {
        SCOPED_TRACE(status);
        FakeReply redirect = FakeReply::json(status, "");
        redirect.headers = {{"Location", "/api/v1/moved"}};
        server->reply("POST", "/api/v1/items", redirect);
        const Item item = runTask(api->postMultipart<Item>(q("/api/v1/items"), q("file"), q("scan.pdf"), file));
        EXPECT_EQ(item.id, status == 307 ? 4 : 5);
    }
    const auto posted = server->requests("POST", "/api/v1/moved");
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].parts.size(), 1u);
    EXPECT_EQ(posted[0].parts[0].content, file.toStdString());
    const auto got = server->requests("GET", "/api/v1/moved");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].body.empty());
    EXPECT_FALSE(got[0].header("Content-Type"));
}

TEST_F(ApiFixture, AnAnswerThatTricklesInEndsWithinTheConfiguredTimeOut)
{
    // One byte every 200 ms: the transfer time-out (silence) never fires.
    DrippingHttpServer drip("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n",
                            QByteArray(100000, ' '), 200ms);
    ApiService::Options options;
    options.e2eEnabled = false;
    ApiService client(configFor(drip.baseUrl().toStdString(), 1), crypto, options);

    for (bool download : {false, true}) {
        SCOPED_TRACE(download);
        const std::string failure = download ? failureOf(client.getData(q("/api/v1/items/1/pdf")))
                                             : failureOf(client.get<Item>(q("/api/v1/items/1")));
        EXPECT_EQ(failure, "Le serveur n'a pas répondu à temps.");
    }
    EXPECT_GT(drip.dripped(), 0);
}

// A server thinking longer than the settings' time-out before it answers is
// silence, judged by the request's own time-out, not a trickle: once a request
// is sent whole, nothing moves until the answer comes.
TEST_F(ApiFixture, TheWaitForTheAnswerOnceTheRequestIsSentIsSilenceNotATrickle)
{
    ApiService::Options options;
    options.e2eEnabled = false;
    ApiService client(configFor(server->baseUrl(), 1), crypto, options);
    server->reply("GET", "/api/v1/items/1", FakeReply::json(200, R"({"id":1,"label":"Vis"})").after(2500ms));
    server->reply("POST", "/api/v1/items", FakeReply::json(200, R"({"id":2,"label":"Écrou"})").after(2500ms));
    server->reply("GET", "/api/v1/items/1/pdf", FakeReply {200, "%PDF-1.7", "application/pdf", {}, {}}.after(2500ms));
    EXPECT_EQ(runTask(client.get<Item>(q("/api/v1/items/1"))).id, 1);
    EXPECT_EQ(runTask(client.getData(q("/api/v1/items/1/pdf"))), QByteArray("%PDF-1.7"));
    // A body of a few megabytes: its upload moves, then the wait is silence.
    EXPECT_EQ(runTask(client.postMultipart<Item>(q("/api/v1/items"), q("file"), q("scan.pdf"),
                                                 QByteArray(4 * 1024 * 1024, '%')))
                  .id,
              2);
}

// Once the line has carried a large upload, a server that never answers
// ends it at the request's time-out.
TEST_F(ApiFixture, ALargeUploadWhoseAnswerNeverComesEndsAtTheRequestsTimeOut)
{
    server->reply("POST", "/api/v1/items", FakeReply::json(200, "{}").after(std::chrono::hours(1)));
    ApiService::Options options;
    options.e2eEnabled = false;
    options.requestTimeout = 1s;
    ApiService client(configFor(server->baseUrl()), crypto, options);
    EXPECT_EQ(failureOf(client.postMultipart<Item>(q("/api/v1/items"), q("file"), q("scan.pdf"),
                                                   QByteArray(4 * 1024 * 1024, '%'))),
              "Le serveur n'a pas répondu à temps.");
    EXPECT_EQ(server->count("POST", "/api/v1/items"), 1u);
}

TEST_F(ApiFixture, AnAnswerOverTheSizeLimitEndsWithAFrenchMessage)
{
    ApiService::Options options;
    options.e2eEnabled = false;
    options.maxResponseBytes = 1024 * 1024;
    ApiService client(configFor(server->baseUrl()), crypto, options);
    const std::string big = "[" + std::string(3 * 1024 * 1024, ' ') + "]";
    server->reply("GET", "/api/v1/big", FakeReply::json(200, big));
    server->reply("GET", "/api/v1/big.pdf", FakeReply {200, big, "application/pdf", {}, {}});
    server->reply("GET", "/api/v1/fits", FakeReply::json(200, "[" + std::string(1000 * 1000, ' ') + "]"));

    EXPECT_EQ(failureOf(client.get<std::vector<Item>>(q("/api/v1/big"))),
              "Réponse du serveur trop volumineuse (plus de 1 Mo).");
    EXPECT_EQ(failureOf(client.getData(q("/api/v1/big.pdf"))), "Réponse du serveur trop volumineuse (plus de 1 Mo).");
    EXPECT_TRUE(runTask(client.get<std::vector<Item>>(q("/api/v1/fits"))).empty());
    EXPECT_EQ(ApiService::kDefaultMaxResponseBytes, 64 * 1024 * 1024);
}

TEST_F(ApiFixture, AFloodingAnswerIsStoppedAtTheLimitAsItArrives)
{
    constexpr qint64 kLimit = 8 * 1024 * 1024;
    constexpr qint64 kGigabyte = qint64(1) << 30;
    // 1 GB in chunks, no length announced; a client that never stops is hung
    // up on 64 MB past the limit, so that a fault costs a second, not a minute.
    testing::ChunkedFloodServer flood(kGigabyte, kLimit + 64 * 1024 * 1024);
    ApiService::Options options;
    options.e2eEnabled = false;
    options.maxResponseBytes = kLimit;
    ApiService client(configFor(flood.baseUrl()), crypto, options);

    for (bool download : {false, true}) {
        SCOPED_TRACE(download);
        const std::string failure = download ? failureOf(client.getData(q("/api/v1/items/1/pdf")))
                                             : failureOf(client.get<std::vector<Item>>(q("/api/v1/items")));
        EXPECT_EQ(failure, "Réponse du serveur trop volumineuse (plus de 8 Mo).");
        // What the network took from the server bounds what the client held:
        // the limit, and no more than the buffers of the connection past it.
        EXPECT_LT(flood.sent(), kLimit + 24 * 1024 * 1024);
    }
}

// A small answer that inflates to eight times the limit: it ends where it
// passes the limit, at once, and says so.
TEST_F(ApiFixture, AnAnswerThatInflatesPastTheLimitEndsThereWithTheTooLargeMessage)
{
    static const QByteArray bomb = testing::RawHttpServer::gzippedBlanks(qint64(64) * 1024 * 1024);
    testing::RawHttpServer raw({testing::RawHttpServer::gzipReply(bomb)});
    ApiService::Options options;
    options.e2eEnabled = false;
    options.maxResponseBytes = 8 * 1024 * 1024;
    // A read left waiting would meet the test's bound long before its own.
    ApiService client(configFor(raw.baseUrl().toStdString(), 120), crypto, options);
    EXPECT_EQ(failureOf(client.get<Item>(q("/api/v1/items/1"))), "Réponse du serveur trop volumineuse (plus de 8 Mo).");

    // Under the limit, the same coding reads.
    testing::RawHttpServer fits({testing::RawHttpServer::gzipReply(testing::RawHttpServer::gzippedBlanks(1000 * 1000))});
    ApiService fitting(configFor(fits.baseUrl().toStdString()), crypto, options);
    EXPECT_EQ(runTask(fitting.get<Item>(q("/api/v1/items/1"))).label, std::string(1000 * 1000, ' '));
}

TEST_F(ApiFixture, ARedirectLoopInsideTheOriginIsRefusedAsARedirect)
{
    FakeReply loop = FakeReply::json(302, "");
    loop.headers = {{"Location", server->baseUrl() + "/api/v1/items/1"}};
    server->reply("GET", "/api/v1/items/1", loop);
    EXPECT_EQ(failureOf(api->get<Item>(q("/api/v1/items/1"))), "Redirection du serveur refusée.");
    EXPECT_EQ(failureOf(api->getData(q("/api/v1/items/1"))), "Redirection du serveur refusée.");
}

TEST_F(ApiFixture, AnErrorTextIsCutToAReadableLengthOnACharacterBoundary)
{
    // 1 MB of two-byte characters, as a plain body and as the "message" member.
    std::string huge;
    for (int i = 0; i < 500000; ++i)
        huge += "é";
    server->reply("GET", "/api/v1/plain", FakeReply {500, huge, "text/plain", {}, {}});
    server->reply("GET", "/api/v1/json", FakeReply::error(400, huge));

    for (const char* path : {"/api/v1/plain", "/api/v1/json"}) {
        SCOPED_TRACE(path);
        try {
            runTask(api->get<Item>(q(path)));
            ADD_FAILURE() << "no error";
        } catch (const ApiException& e) {
            const QString message = QString::fromStdString(e.message);
            EXPECT_LE(message.size(), 301);
            EXPECT_GE(message.size(), 200);
            EXPECT_TRUE(message.endsWith(QChar(0x2026)));
            EXPECT_TRUE(message.chopped(1).toStdString() == std::string(huge, 0, std::size_t(2 * (message.size() - 1))));
            EXPECT_EQ(message.toUtf8().toStdString(), e.message) << "cut inside a character";
            EXPECT_STREQ(e.what(), e.message.c_str());
        }
    }
    // A short text stays whole.
    server->reply("GET", "/api/v1/short", FakeReply {500, "Panne brève", "text/plain", {}, {}});
    EXPECT_EQ(failureOf(api->get<Item>(q("/api/v1/short"))), "Panne brève");
}

} // namespace
} // namespace vermix::apitest
