// Request building: URL, headers, bodies, the addresses that are never sent.

#include "ApiTestSupport.hpp"

#include <QUrl>

#include <cstdlib>

namespace vermix::apitest {
namespace {

// Fixes what ApiService puts on the wire and which addresses it refuses to use. The fixture tests
// run calls one after another against a FakeServer and then compare its log, in call order, with
// the expected targets, headers and bodies. A refused address shows up as an ApiException with
// status 0 and, where a server is present, an empty log. The tests without the fixture go through
// tables of base URLs and environment values, building their own services where one is needed.
TEST_F(ApiFixture, EveryMethodGoesUnderTheBaseUrlWithTheClientHeaderAndJsonOnlyOnBodies)
{
    server->reply("GET", "/api/v1/items/7", FakeReply::json(200, R"({"id":7,"label":"Vis"})"));
    server->reply("DELETE", "/api/v1/items/7", FakeReply::json(204, ""));
    server->reply("POST", "/api/v1/items", FakeReply::json(201, R"({"id":8,"label":"Écrou"})"));
    server->reply("PUT", "/api/v1/items/8", FakeReply::json(200, R"({"id":8,"label":"Écrou","unit_price":0.1})"));
    // The reply is not JSON: getData must hand back the bytes as they came, without decoding them.
    server->reply("GET", "/api/v1/items/7/pdf", FakeReply::json(200, "%PDF"));

    ItemBody body;
    body.firstName = "Claire";
    body.totalAmount = 1250;

    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/items/7"))).label, "Vis");
    runTask(api->del<EmptyResponse>(q("/api/v1/items/7")));
    EXPECT_EQ(runTask(api->post<Item>(q("/api/v1/items"), body)).id, 8);
    EXPECT_EQ(runTask(api->put<Item>(q("/api/v1/items/8"), body)).unitPrice, 0.1);
    EXPECT_EQ(runTask(api->getData(q("/api/v1/items/7/pdf"))), QByteArray("%PDF"));

    const auto log = server->requests();
    // Stops the test on a wrong count, since the loop below uses the log's size to index the five
    // expected rows.
    ASSERT_EQ(log.size(), 5u);
    const struct {
        const char* method;
        const char* target;
        bool json;
    } expected[] = {
        {"GET", "/api/v1/items/7", false},  {"DELETE", "/api/v1/items/7", false}, {"POST", "/api/v1/items", true},
        {"PUT", "/api/v1/items/8", true},   {"GET", "/api/v1/items/7/pdf", false},
    };
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(log[i].method + " " + log[i].target);
        EXPECT_EQ(log[i].method, expected[i].method);
        EXPECT_EQ(log[i].target, expected[i].target);
        EXPECT_EQ(log[i].header("X-Vermix-Client"), "desktop-mac/1.0");
        EXPECT_FALSE(log[i].header("Authorization"));
        EXPECT_FALSE(log[i].header("X-E2E-Encrypted"));
        // An empty optional stands for an absent header, so the requests without a body must not
        // send Content-Type at all.
        EXPECT_EQ(log[i].header("Content-Type"), expected[i].json ? std::optional<std::string>("application/json")
                                                                   : std::nullopt);
    }
    // The text is compared exactly: keys are in snake case, in this order, and fields left unset,
    // such as internalNote, do not appear.
    EXPECT_EQ(log[2].body, R"({"first_name":"Claire","total_amount":1250})");
    EXPECT_EQ(log[3].body, log[2].body);
}

TEST_F(ApiFixture, TheBearerTokenTravelsOnlyWhileHeldAndOnRequestsBuiltAfterTheSetter)
{
    server->reply("GET", "/api/v1/me", FakeReply::json(200, "{}"));
    runTask(api->get<EmptyResponse>(q("/api/v1/me")));
    api->setBearerToken(std::string("jeton-1"));
    runTask(api->get<EmptyResponse>(q("/api/v1/me")));
    // An empty token still counts as held: the header is sent and logged as "Bearer" with nothing
    // after it. Only nullopt removes it.
    api->setBearerToken(std::string());
    runTask(api->get<EmptyResponse>(q("/api/v1/me")));
    api->setBearerToken(std::nullopt);
    runTask(api->get<EmptyResponse>(q("/api/v1/me")));

    const auto log = server->requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_FALSE(log[0].header("Authorization"));
    EXPECT_EQ(log[1].header("Authorization"), "Bearer jeton-1");
    EXPECT_EQ(log[2].header("Authorization"), "Bearer");
    EXPECT_FALSE(log[3].header("Authorization"));
    for (const auto& request : log)
        EXPECT_EQ(request.header("X-Vermix-Client"), "desktop-mac/1.0");
}

TEST_F(ApiFixture, BodiesOfEmptyRecordsAreAnEmptyObject)
{
    // The reply is deliberately not JSON. The call must still succeed, which shows that
    // EmptyResponse does not depend on the content of the reply.
    server->reply("POST", "/api/v1/treasury/sync", FakeReply::json(200, "not json at all"));
    runTask(api->post<EmptyResponse>(q("/api/v1/treasury/sync"), EmptyResponse {}));
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].body, "{}");
}

// (Qt itself writes a path that starts with "//" as "/" on the wire, so the
// base here carries a path of its own.)
TEST_F(ApiFixture, ABaseUrlEndingInASlashGivesADoubledSlashThatIsKept)
{
    // The base and the request path are simply joined: "/vermix/" followed by "/api/v1/..." gives
    // "/vermix//api/v1/...".
    api = std::make_unique<ApiService>(configFor(server->baseUrl() + "/vermix/"), crypto,
                                       ApiService::Options {false, std::chrono::seconds(60)});
    // No script matches this path, so the call fails, but the server logs the request and its
    // target can still be checked.
    EXPECT_THROW(runTask(api->get<EmptyResponse>(q("/api/v1/dashboard/summary"))), ApiException); // 404
    const auto log = server->requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "/vermix//api/v1/dashboard/summary");
}

TEST_F(ApiFixture, TextsPutIntoPathsAndQueriesArriveWhole)
{
    // Holds the characters that would change the URL's structure if left raw: a slash would split
    // the segment, "&" and "=" the query, "?" would start the query early, "#" would start a
    // fragment and "%" an escape.
    const QString awkward = q("411/DUP é&x=1 ?#%+");
    server->reply("GET", "/api/v1/accounting/ledger/" + awkward.toStdString(), FakeReply::json(200, "{}"));
    const QString path = q("/api/v1/accounting/ledger/") + ApiService::pathSegment(awkward)
        + q("?search=") + ApiService::queryValue(awkward) + q("&perPage=1000");
    runTask(api->get<EmptyResponse>(path));

    const auto log = server->requests();
    ASSERT_EQ(log.size(), 1u);
    const RecordedRequest& request = log[0];
    EXPECT_EQ(request.path, "/api/v1/accounting/ledger/" + awkward.toStdString());
    // rfind with position 0 is a test for a prefix. It reads the raw target, where "411/DUP" must
    // appear as "411%2FDUP"; the decoded path checked above could not tell an escaped slash from a
    // real one.
    EXPECT_EQ(request.target.rfind("/api/v1/accounting/ledger/411%2FDUP%20%C3%A9%26x%3D1%20%3F%23%25%2B?search=", 0), 0u)
        << request.target;
    EXPECT_EQ(request.queryParam("search"), awkward.toStdString());
    // This parameter follows the awkward text, so it arrives intact only if the "&" inside that
    // text was escaped.
    EXPECT_EQ(request.queryParam("perPage"), "1000");
    EXPECT_EQ(ApiService::pathSegment(awkward), q("411%2FDUP%20%C3%A9%26x%3D1%20%3F%23%25%2B"));
}

TEST_F(ApiFixture, ARequestUrlThatDoesNotParseIsNeverSent)
{
    // Each path has one kind of fault: a raw space, braces, a pipe, an escape with non-hexadecimal
    // digits, a line break or a quotation mark. Callers must escape such text before building the
    // path.
    const char* paths[] = {
        "/api/v1/customers/Boulangerie Dupont", "/api/v1/quotes/{id}", "/api/v1/a|b", "/api/v1/a%zz",
        "/api/v1/a\nb",                         "/api/v1/a\"b",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        ItemBody body;
        try {
            runTask(api->post<EmptyResponse>(q(path), body));
            ADD_FAILURE() << "sent";
        } catch (const ApiException& e) {
            // Status 0 marks a failure without any HTTP reply, unlike the 401 and 404 errors that
            // come from the server.
            EXPECT_EQ(e.statusCode, 0);
            EXPECT_STREQ(e.what(), "Adresse de requête invalide.");
        }
        EXPECT_THROW(runTask(api->get<EmptyResponse>(q(path))), ApiException);
        EXPECT_THROW(runTask(api->getData(q(path))), ApiException);
    }
    // Checked once after the loop, so it covers all 18 calls: six paths through post, get and
    // getData.
    EXPECT_TRUE(server->requests().empty());
}

TEST(ApiBaseUrl, OnlyHttpsOrLoopbackHttpBaseUrlsAreAllowedAndOthersSendNothing)
{
    const struct {
        const char* text;
        bool allowed;
    } cases[] = {
        {"https://api.vermix.fr", true},   {"https://api.vermix.fr/", true},    {"http://127.0.0.1:8787", true},
        {"http://127.8.9.10:80", true},    {"http://localhost:8787", true},     {"http://[::1]:8787", true},
        {"http://api.vermix.fr", false},   {"http://192.168.1.10:8787", false}, {"ftp://api.vermix.fr", false},
        {"api.vermix.fr", false},          {"", false},                         {"https://", false},
        {"https://api vermix.fr", false},  {"/api", false},
    };
    auto crypto = std::make_shared<CryptoService>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ApiService::isAllowedBaseUrl(q(c.text)), c.allowed);
        // For allowed addresses only the predicate is tested, so the test never contacts a real
        // host. A service is built for the refused ones alone.
        if (c.allowed)
            continue;
        ApiService api(configFor(c.text), crypto, ApiService::Options {false, std::chrono::seconds(5)});
        try {
            runTask(api.get<EmptyResponse>(q("/api/v1/auth/me")));
            ADD_FAILURE() << "sent";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, 0);
            EXPECT_STREQ(e.what(), "Adresse de requête invalide.");
        }
    }
}

// Loopback is recognised by address, in whatever form the URL writes it.
TEST(ApiBaseUrl, PlainHttpIsAllowedForEveryWritingOfALoopbackAddressOnly)
{
    const struct {
        const char* text;
        bool allowed;
    } cases[] = {
        {"http://LocalHost:8787", true},          {"http://127.1:8787", true},
        {"http://2130706433:8787", true},         {"http://127.255.255.254", true},
        {"http://[0:0:0:0:0:0:0:1]:8787", true},  {"http://[::ffff:127.0.0.1]:8787", true},
        {"http://[::FFFF:7F00:2]:8787", true},    {"http://[::1%25lo]:8787", true},
        {"http://128.0.0.1:8787", false},         {"http://126.255.255.255", false},
        {"http://0.0.0.0:8787", false},           {"http://[::]:8787", false},
        {"http://[::2]:8787", false},             {"http://[::127.0.0.1]:8787", false},
        {"http://[::ffff:10.0.0.1]:8787", false}, {"http://[fe80::1]:8787", false},
        {"http://127.0.0.1.exemple.fr", false},   {"http://localhost.exemple.fr", false},
        {"http://exemple.localhost", false},      {"http://127.0.0.1.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ApiService::isAllowedBaseUrl(q(c.text)), c.allowed);
    }
}

TEST(ApiSwitch, OnlyTheExactValueOneTurnsTheChannelOnAndItIsReadOnce)
{
    // The value is not trimmed or read as a number, so "1 ", " 1" and "01" all leave the channel
    // off.
    const struct {
        const char* value; // nullptr: unset
        bool on;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"true", false},
                 {"1 ", false},    {" 1", false}, {"01", false}, {"1", true}};
    auto crypto = std::make_shared<CryptoService>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Unset and empty are separate cases, and qputenv cannot express the first, so a null
        // value removes the variable.
        if (c.value)
            qputenv("VERMIX_E2E", c.value);
        else
            qunsetenv("VERMIX_E2E");
        EXPECT_EQ(ApiService::e2eSwitchFromEnvironment(), c.on);
        // No Options are passed here, so the service takes the switch from the environment while
        // it is being constructed.
        ApiService api(configFor("https://api.vermix.fr"), crypto);
        // The variable is flipped to the opposite value after construction. A service that read it
        // again would now report the reverse of c.on.
        qputenv("VERMIX_E2E", c.on ? "0" : "1"); // a later change has no effect
        EXPECT_EQ(api.isE2eEnabled(), c.on);
    }
    // The environment belongs to the whole process, so the variable is removed to keep later tests
    // from inheriting the last value.
    qunsetenv("VERMIX_E2E");
}

} // namespace
} // namespace vermix::apitest
