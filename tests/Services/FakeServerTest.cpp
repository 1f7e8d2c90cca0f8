// The fake server itself: default answer, scripts, samples and its request log.

#include "ApiTestSupport.hpp"

#include <stdexcept>

#include "support/FakeServerHr.hpp"
#include "support/FakeServerSampleCompany.hpp"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vermix::apitest {
namespace {

// Drives the fake HTTP server from the client side: a test registers answers, sends requests over
// a local connection through ApiService or a bare httplib client, then checks the reply or the
// server's request log. Answers come from scripts (reply, replySequence), from routes added in
// code, or from sample files listed in a module's routes.json, and a script wins over the other
// two. Fixture tests share the server and api of ApiFixture; the others build their own server.
// Sample files are written before the server is constructed, since it loads them then.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A fatal assertion leaves only this helper, which must return void for it to compile; the
    // calling test goes on after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(ApiFixture, AnUnscriptedPathIsA404WithAFrenchMessage)
{
    try {
        runTask(api->get<Item>(q("/api/v1/nulle-part?x=1")));
        // Reached only when nothing was thrown; without it a successful answer would let the test
        // pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode, 404);
        // The message names the method and path but drops the query, so "?x=1" is not expected
        // here.
        EXPECT_STREQ(e.what(), "Ressource introuvable : GET /api/v1/nulle-part");
    }
}

TEST_F(ApiFixture, ScriptsAnswerInOrderTheLastRepeatsAndLaterScriptsWin)
{
    // The sequence advances per pattern, not per concrete path: quotes/1 takes the 503, quotes/2
    // the 200, and quotes/3 gets the 200 again because the last reply repeats.
    server->replySequence("GET", "/api/v1/quotes/{id}",
                          {FakeReply::error(503, "Occupé"), FakeReply::json(200, R"({"id":1,"label":"Devis"})")});
    EXPECT_THROW(runTask(api->get<Item>(q("/api/v1/quotes/1"))), ApiException);
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/quotes/2"))).label, "Devis");
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/quotes/3"))).label, "Devis");
    EXPECT_THROW(runTask(api->get<Item>(q("/api/v1/quotes/3/pdf"))), ApiException); // one segment only

    server->reply("GET", "/api/v1/quotes/{id}", FakeReply::json(200, R"({"id":9,"label":"Nouveau"})"));
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/quotes/4"))).id, 9);

    // The log filter uses the same one-segment pattern, so the /pdf request is left out and quotes
    // 1 to 4 remain, in order of arrival. Four entries also show that the 503 was not retried.
    const auto quotes = server->requests("GET", "/api/v1/quotes/{id}");
    ASSERT_EQ(quotes.size(), 4u);
    EXPECT_EQ(quotes[3].target, "/api/v1/quotes/4");
}

TEST(FakeServerSamples, RoutesOfEveryModuleAreServedAndBrokenOnesAreSkipped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Four routes are declared, but absent.json is never written, so that one must be dropped
    // without losing the other three.
    writeFile(dir.filePath("hr/routes.json"),
              R"([{"method":"GET","path":"/api/v1/hr/employees","file":"employees.json"},
                  {"method":"GET","path":"/api/v1/hr/employees/{id}","file":"employee.json"},
                  {"method":"GET","path":"/api/v1/hr/payslips/{id}/pdf","file":"payslip.pdf"},
                  {"method":"GET","path":"/api/v1/hr/missing","file":"absent.json"}])");
    writeFile(dir.filePath("hr/employees.json"), R"([{"id":1,"label":"Karim Haddad"}])");
    writeFile(dir.filePath("hr/employee.json"), R"({"id":1,"label":"Karim Haddad"})");
    // The length is explicit because the bytes hold a NUL: nine characters, then 00 and FF, make
    // 11, where a plain literal would stop at 9.
    writeFile(dir.filePath("hr/payslip.pdf"), QByteArray("%PDF-1.7\n\x00\xff", 11));
    // JSON cut in mid-object: this module must be skipped without the constructor throwing or the
    // hr module suffering.
    writeFile(dir.filePath("broken/routes.json"), R"([{"method":"GET","path":)");

    FakeServer::Options options;
    options.fixturesDir = dir.path().toStdString();
    FakeServer server(options);
    EXPECT_EQ(server.sampleRoutes().size(), 3u);

    auto crypto = std::make_shared<CryptoService>();
    auto api = std::make_unique<ApiService>(configFor(server.baseUrl()), crypto,
                                            ApiService::Options {false, std::chrono::seconds(10)});
    EXPECT_EQ(runTask(api->get<std::vector<Item>>(q("/api/v1/hr/employees"))).at(0).label, "Karim Haddad");
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/hr/employees/1"))).id, 1);
    EXPECT_EQ(runTask(api->getData(q("/api/v1/hr/payslips/7/pdf"))), QByteArray("%PDF-1.7\n\x00\xff", 11));
    EXPECT_THROW(runTask(api->get<Item>(q("/api/v1/hr/missing"))), ApiException);

    // This path was just answered from its sample with id 1; the script takes over at once and
    // gives id 2.
    server.reply("GET", "/api/v1/hr/employees/{id}", FakeReply::json(200, R"({"id":2,"label":"Léa Fontaine"})"));
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/hr/employees/1"))).id, 2);
    api.reset();
}

TEST(FakeServerRoutes, OneRoutePerMethodAndPathAndScriptsStillWinOverIt)
{
    FakeServer::Options options;
    // Without the project's samples, the only answers are those the test registers.
    options.loadSamples = false;
    FakeServer server(options);
    const auto answering = [](const char* label) {
        // The handler keeps the pointer, not the characters, so a label must outlive the server,
        // as string literals do.
        return [label](const RecordedRequest&) { return FakeReply::json(200, std::string(R"({"id":1,"label":")") + label + "\"}"); };
    };
    server.route("GET", "/api/v1/items/{id}", answering("route"));
    // The same method and path, whatever its segment's name, fails loudly.
    EXPECT_THROW(server.route("GET", "/api/v1/items/{id}", answering("seconde")), std::logic_error);
    EXPECT_THROW(server.route("GET", "/api/v1/items/{key}", answering("seconde")), std::logic_error);
    // Another method or another path is another route.
    EXPECT_NO_THROW(server.route("PUT", "/api/v1/items/{id}", answering("put")));
    EXPECT_NO_THROW(server.route("GET", "/api/v1/items/{id}/pdf", answering("pdf")));
    // "archive" would also fit the {id} segment, yet a literal segment counts as a different path
    // and is accepted.
    EXPECT_NO_THROW(server.route("GET", "/api/v1/items/archive", answering("archive")));

    httplib::Client client("127.0.0.1", server.port());
    EXPECT_EQ(wire::readRecord<Item>(client.Get("/api/v1/items/7")->body).label, "route");
    server.reply("GET", "/api/v1/items/{id}", FakeReply::json(200, R"({"id":2,"label":"script"})"));
    EXPECT_EQ(wire::readRecord<Item>(client.Get("/api/v1/items/7")->body).label, "script");
    // Forgotten with the scripts, it can be added again.
    server.clearScripts();
    EXPECT_NO_THROW(server.route("GET", "/api/v1/items/{id}", answering("encore")));
}

TEST(FakeServerRoutes, TheSampleCompanyAnswersEachPathOnceAndAModuleCannotBeInstalledTwice)
{
    FakeServer server;
    EXPECT_NO_THROW(installSampleCompany(server));
    // The sample company already brought in the HR module, so installing it again meets its own
    // routes and throws as any duplicate does.
    EXPECT_THROW(installHr(server), std::logic_error);
}

TEST(FakeServerSamples, TheProjectSamplesLoad)
{
    FakeServer server; // every tests/fixtures/<module>/routes.json
    for (const auto& route : server.sampleRoutes()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that never scans the whole path.
        EXPECT_EQ(route.path.rfind("/api/v1/", 0), 0u) << route.path;
        EXPECT_TRUE(route.method == "GET" || route.method == "POST" || route.method == "PUT" || route.method == "DELETE")
            << route.method;
    }
}

// Qt's client accepts brotli, and compressing large JSON bodies with it is slow.
TEST(FakeServerReplies, GoOutUncompressedWhateverTheClientAccepts)
{
    FakeServer::Options options;
    options.loadSamples = false;
    FakeServer server(options);
    const std::string body = "[" + std::string(100000, ' ') + "]";
    server.reply("GET", "/api/v1/items", FakeReply::json(200, body));
    httplib::Client client("127.0.0.1", server.port());
    // Keeps the client from unpacking the body itself, so the comparison below sees the bytes as
    // they were sent.
    client.set_decompress(false);
    const auto reply = client.Get("/api/v1/items", {{"Accept-Encoding", "zstd, br, gzip, deflate"}});
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->has_header("Content-Encoding"));
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 100002
    // characters.
    EXPECT_TRUE(reply->body == body) << "the body changed on the way";
    EXPECT_EQ(server.requests().at(0).header("Accept-Encoding"), "zstd, br, gzip, deflate"); // logged as sent
}

TEST(FakeServerSealed, AnEnvelopeThatCannotBeOpenedIsRefusedBeforeAnyScript)
{
    FakeServer server;
    // The script would answer 201, so a 400 below proves that the envelope is checked first.
    server.reply("POST", "/api/v1/items", FakeReply::json(201, "{}"));
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Headers sealed = {{"X-E2E-Encrypted", "1"}};
    // Each kind of row gets one step further: no usable envelope, then a client key that cannot be
    // read, then a well-formed key (the server's own, borrowed) with a payload that does not open.
    const struct {
        std::string body;
        const char* message;
    } cases[] = {
        {"{}", "Enveloppe chiffrée illisible."},
        {"pas du json", "Enveloppe chiffrée illisible."},
        {R"({"payload":"AAAA","client_pubkey":"AAAA"})", "Clé publique du client illisible."},
        {R"({"payload":"QUJD","client_pubkey":")" + server.publicKeyBase64() + R"("})", "Charge chiffrée illisible."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto reply = client.Post("/api/v1/items", sealed, c.body, "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        EXPECT_EQ(wire::readRecord<ApiErrorBody>(reply->body).message, c.message);
    }
    const auto plain = client.Post("/api/v1/items", "{}", "application/json");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 201);
    // Four refused requests and the plain one: a refusal is logged too.
    EXPECT_EQ(server.count("POST", "/api/v1/items"), 5u);
}

} // namespace
} // namespace vermix::apitest
