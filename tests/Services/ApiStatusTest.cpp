// Status rules, error messages, the decoding shapes and raw downloads.

#include "ApiTestSupport.hpp"

namespace vermix::apitest {
namespace {

// Runs each row twice, once through a decoded get and once through a raw getData, and expects the
// same ApiException from both. The rows fix an order of preference: a non-blank string in the JSON
// member "message", else the body as text, else "Erreur HTTP" with the status. A message of spaces
// and a zero-width space counts as blank, so that 422 row falls to the status, while a null or
// numeric message shows the whole body. Bytes that are not valid UTF-8, even a single cut
// character at the end, also fall to the status.
TEST_F(ApiFixture, AnErrorStatusCarriesTheServersMessageElseTheBodyElseTheStatus)
{
    const struct {
        int status;
        // A std::string rather than a char pointer, since one row holds a zero byte and must keep
        // all four of its bytes.
        std::string body;
        std::string message;
        // Last, so that a row may leave it out and be plain text. An empty string is a case of its
        // own: there the page must be known by its body alone.
        const char* contentType = "text/plain";
    } cases[] = {
        {500, R"({"message":"Exercice clôturé"})", "Exercice clôturé"},
        {422, R"({"message":"","code":12})", "Erreur HTTP 422"},
        {422, R"({"message":" \u200b "})", "Erreur HTTP 422"},
        {400, R"({"message":"Exercice \u202Eclos\u0007"})", "Exercice clos"},
        {400, R"({"error":"bad"})", R"({"error":"bad"})"},
        {400, R"({"message":null})", R"({"message":null})"},
        {409, R"({"message":42})", R"({"message":42})"},
        {403, R"(["message"])", R"(["message"])"},
        {502, "Passerelle en panne", "Passerelle en panne"},
        {500, "", "Erreur HTTP 500"},
        {500, " \n ", "Erreur HTTP 500"},
        {503, std::string("\xff\xfe\x00\x01", 4), "Erreur HTTP 503"},
        {404, "caf\xc3", "Erreur HTTP 404"},
        {300, R"({"message":"Plusieurs choix"})", "Plusieurs choix"},
        // A proxy's or a gateway's page: its markup says nothing, the status does.
        {502, "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body><center><h1>502 Bad Gateway</h1></center>"
              "<hr><center>nginx</center></body></html>", "Erreur HTTP 502", "text/html"},
        {504, "Délai dépassé", "Erreur HTTP 504", "Text/HTML; charset=utf-8"},
        {503, "\n <!DOCTYPE html>\n<html lang=\"fr\"><body>Maintenance</body></html>", "Erreur HTTP 503"},
        {502, "<HTML><BODY>Proxy Error</BODY></HTML>", "Erreur HTTP 502", "application/xhtml+xml"},
        {500, R"({"message":"Exercice clôturé"})", "Exercice clôturé", "text/html"},
        {400, "<b>Montant</b> requis", "<b>Montant</b> requis"},
        // An untyped page behind a byte-order mark, comments or an XML declaration is a page too.
        {502, "\xEF\xBB\xBF<!DOCTYPE html><html><body>Bad Gateway</body></html>", "Erreur HTTP 502", ""},
        {502, "<!-- proxy -->\r\n<!--x-->  <html><body>Bad Gateway</body></html>", "Erreur HTTP 502", ""},
        {503,
         "\xEF\xBB\xBF <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- maintenance -->\n"
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
         "<body>Maintenance</body></html>",
         "Erreur HTTP 503", ""},
        {503, "<?XML version=\"1.0\"?><HTML><body>Maintenance</body></HTML>", "Erreur HTTP 503", ""},
        // A page that opens with its head or body, or whose comment never ends, is markup too.
        {502, "<head><title>502</title></head><body>Bad Gateway</body>", "Erreur HTTP 502", ""},
        {502, " <BODY>Bad Gateway</BODY>", "Erreur HTTP 502", ""},
        {409, "<!-- jamais fermé <html>", "Erreur HTTP 409", ""},
        {409, "<?xml version=\"1.0\" <html>", "Erreur HTTP 409", ""},
        // Only a page: other markup is shown as it came.
        {409, "<?xml version=\"1.0\"?><erreur>Quota atteint</erreur>", "<?xml version=\"1.0\"?><erreur>Quota atteint</erreur>", ""},
        {409, "<header>Quota atteint</header>", "<header>Quota atteint</header>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeReply reply = FakeReply::json(c.status, c.body);
        reply.contentType = c.contentType;
        server->reply("GET", "/api/v1/fail", reply);
        server->reply("GET", "/api/v1/fail.pdf", reply);
        // EmptyResponse decodes whatever the body is, so in the decoded call the only thing left
        // to throw is the status.
        for (bool raw : {false, true}) {
            try {
                if (raw)
                    runTask(api->getData(q("/api/v1/fail.pdf")));
                else
                    runTask(api->get<EmptyResponse>(q("/api/v1/fail")));
                // Records the failure without throwing, so the remaining rows still run.
                ADD_FAILURE() << "no error";
            } catch (const ApiException& e) {
                EXPECT_EQ(e.statusCode, c.status);
                EXPECT_EQ(e.message, c.message);
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
}

// Both edges of the range matter: 299 passes here, while the 300 row of the test above must throw.
// The body is empty, which EmptyResponse accepts, so a throw can only come from the status.
TEST_F(ApiFixture, StatusesFrom200To299AreSuccesses)
{
    for (int status : {200, 201, 204, 299}) {
        SCOPED_TRACE(status);
        server->reply("DELETE", "/api/v1/items/1", FakeReply::json(status, ""));
        EXPECT_NO_THROW(runTask(api->del<EmptyResponse>(q("/api/v1/items/1"))));
    }
}

// One row per body; the expected outcome per decoding shape: true = decodes.
TEST_F(ApiFixture, EachDecodingShapeAcceptsExactlyItsBodies)
{
    const struct {
        const char* body;
        // In order: Item, std::optional<Item>, std::vector<Item>, EmptyResponse and
        // std::optional<EmptyResponse>. An optional admits null but still refuses a record with a
        // missing member, as {"id":3} shows. The last two differ only on bodies that are not JSON:
        // the empty body and "<html>" suit EmptyResponse but not its optional.
        bool record, optional, list, empty, optionalEmpty;
    } cases[] = {
        {R"({"id":3,"label":"Vis","unit_price":0.25})", true, true, false, true, true},
        {"null", false, true, false, true, true},
        {"", false, false, false, true, false},
        {R"([{"id":1,"label":"a"}])", false, false, true, true, true},
        {"[]", false, false, true, true, true},
        {"42", false, false, false, true, true},
        {"<html>", false, false, false, true, false},
        {R"({"id":3})", false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Set once per row, this reply answers all five requests below.
        server->reply("GET", "/api/v1/x", FakeReply::json(200, c.body));
        const QString path = q("/api/v1/x");
        // Only a WireReadError counts as a refusal. Any other exception, an ApiException for
        // instance, leaves the lambda and fails the test instead of passing for an expected false.
        auto outcome = [](auto&& call) {
            try {
                call();
                return true;
            } catch (const wire::WireReadError&) {
                return false;
            }
        };
        EXPECT_EQ(outcome([&] { runTask(api->get<Item>(path)); }), c.record);
        EXPECT_EQ(outcome([&] { runTask(api->get<std::optional<Item>>(path)); }), c.optional);
        EXPECT_EQ(outcome([&] { runTask(api->get<std::vector<Item>>(path)); }), c.list);
        EXPECT_EQ(outcome([&] { runTask(api->get<EmptyResponse>(path)); }), c.empty);
        EXPECT_EQ(outcome([&] { runTask(api->get<std::optional<EmptyResponse>>(path)); }), c.optionalEmpty);
    }
}

TEST_F(ApiFixture, DecodedValuesAreTheBodysAndNullGivesNone)
{
    // The label comes before the id to show that members are matched by name, not by position,
    // with unit_price filling unitPrice.
    server->reply("GET", "/api/v1/one", FakeReply::json(200, R"({"label":"Écrou M6","id":12,"unit_price":0.1})"));
    server->reply("GET", "/api/v1/none", FakeReply::json(200, "null"));
    server->reply("GET", "/api/v1/list", FakeReply::json(200, R"([{"id":1,"label":"a"},{"id":2,"label":"b"}])"));
    server->reply("POST", "/api/v1/logout", FakeReply::json(200, "null"));

    // Item compares its price exactly; this holds because 0.1 in the body and 0.1 in the source
    // must read as the same double.
    EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/one"))), (Item {12, "Écrou M6", 0.1}));
    EXPECT_EQ(runTask(api->get<std::optional<Item>>(q("/api/v1/none"))), std::nullopt);
    // A member left out of the body is accepted when its field is optional: both prices come back
    // as nullopt.
    EXPECT_EQ(runTask(api->get<std::vector<Item>>(q("/api/v1/list"))),
              (std::vector<Item> {{1, "a", std::nullopt}, {2, "b", std::nullopt}}));
    EXPECT_EQ(runTask(api->post<std::optional<EmptyResponse>>(q("/api/v1/logout"), EmptyResponse {})), std::nullopt);
}

TEST_F(ApiFixture, ASuccessBodyThatDoesNotReadReachesTheCallerWithItsMemberPath)
{
    const struct {
        const char* body;
        // List positions count from 0, so a string id in the second record gives "[1].id". The
        // last row lacks its closing bracket: the body as a whole is damaged and the path stays
        // empty.
        const char* path;
        wire::ReadErrorKind kind;
    } cases[] = {
        {R"([{"id":1,"label":"a"},{"id":"2","label":"b"}])", "[1].id", wire::ReadErrorKind::WrongType},
        {R"([{"id":1,"label":"a"},{"id":2}])", "[1].label", wire::ReadErrorKind::Missing},
        {R"([{"id":1,"label":null}])", "[0].label", wire::ReadErrorKind::Null},
        {R"([{"id":1,"label":"a"})", "", wire::ReadErrorKind::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server->reply("GET", "/api/v1/items", FakeReply::json(200, c.body));
        try {
            runTask(api->get<std::vector<Item>>(q("/api/v1/items")));
            ADD_FAILURE() << "decoded";
        } catch (const wire::WireReadError& e) {
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.kind(), c.kind);
            // rfind with position 0 can match only at the start, so this checks the prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(std::string(e.what()).rfind("Réponse du serveur illisible", 0), 0u) << e.what();
        }
    }
}

TEST_F(ApiFixture, DownloadsReturnTheBytesUnchanged)
{
    // Holds each of the 256 byte values, zero included, so a text conversion or a stop at the
    // first zero byte would show.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(char(i));
    // The blank line looks like the end of HTTP headers. Sending the whole twice puts more data
    // after it: 256 + 13 = 269 bytes, so 538 in all.
    bytes += "\r\n\r\n%PDF-1.7\n";
    FakeReply pdf = FakeReply::json(200, bytes + bytes);
    pdf.contentType = "application/pdf";
    server->reply("GET", "/api/v1/commercialization/export/readiness-pdf", pdf);

    const QByteArray body = runTask(api->getData(q("/api/v1/commercialization/export/readiness-pdf")));
    // toStdString copies by size, so the zero bytes and all that follows them take part in the
    // comparison.
    EXPECT_EQ(body.toStdString(), bytes + bytes);
}

} // namespace
} // namespace vermix::apitest
