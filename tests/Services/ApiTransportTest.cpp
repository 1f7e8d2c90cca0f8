// Failures of the exchange itself, answers that are not HTTP, and the
// lifetime of callers and of the client.

#include "ApiTestSupport.hpp"
#include "support/RawHttpServer.hpp"
#include "support/TlsLoopback.hpp"

#include <QPointer>
#include <QTest>


namespace vermix::apitest {
namespace {

using namespace std::chrono_literals;
using testing::closedLoopbackPort;
using testing::RawHttpServer;

TEST_F(ApiFixture, TransportFailuresReachTheCallerWithAFrenchDescription)
{
    server->reply("GET", "/api/v1/slow", FakeReply::json(200, "{}").after(std::chrono::hours(1)));
    const struct {
        std::string baseUrl;
        const char* path;
        QNetworkReply::NetworkError code;
        const char* message;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedLoopbackPort()), "/api/v1/auth/me",
         QNetworkReply::ConnectionRefusedError, "Le serveur a refusé la connexion."},
        {"https://serveur-inexistant.invalid", "/api/v1/auth/me", QNetworkReply::HostNotFoundError,
         "Serveur introuvable : vérifiez l'adresse du serveur et la connexion internet."},
        {"https://127.0.0.1:" + std::to_string(server->port()), "/api/v1/auth/me", QNetworkReply::SslHandshakeFailedError,
         "La connexion sécurisée (TLS) avec le serveur a échoué."},
        {server->baseUrl(), "/api/v1/slow", QNetworkReply::OperationCanceledError, "Le serveur n'a pas répondu à temps."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseUrl);
        ApiService::Options options;
        options.e2eEnabled = false;
        options.requestTimeout = 1s;
        ApiService client(configFor(c.baseUrl), crypto, options);
        for (bool download : {false, true}) {
            SCOPED_TRACE(download ? "download" : "JSON read");
            try {
                if (download)
                    runTask(client.getData(q(c.path)), 15s);
                else
                    runTask(client.get<Item>(q(c.path)), 15s);
                ADD_FAILURE() << "no error";
            } catch (const TransportError& e) {
                EXPECT_EQ(e.code(), c.code);
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST_F(ApiFixture, AnAnswerThatIsNotHttpIsAnInvalidReply)
{
    for (const QByteArray& garbage : {QByteArray("garbage garbage\r\n\r\n"), QByteArray("SSH-2.0-OpenSSH_9.2\r\n"),
                                     QByteArray("HTTP/1.1 abc OK\r\n\r\n")}) {
        SCOPED_TRACE(garbage.toStdString());
        RawHttpServer raw({garbage});
        ApiService client(configFor(raw.baseUrl().toStdString()), crypto, ApiService::Options {false, 5s});
        for (bool download : {false, true}) {
            try {
                if (download)
                    runTask(client.getData(q("/api/v1/items/1/pdf")));
                else
                    runTask(client.get<Item>(q("/api/v1/items/1")));
                ADD_FAILURE() << "no error";
            } catch (const ApiException& e) {
                EXPECT_EQ(e.statusCode, 0);
                EXPECT_STREQ(e.what(), "Réponse invalide du serveur.");
            }
        }
    }
}

// A success whose body is not provably whole is no download: a declared
// length never reached, chunks without the last one, or a body that only the
// closing of the connection ends. A JSON read fails on such a body too.
TEST_F(ApiFixture, ASuccessWhoseBodyIsNotProvablyWholeIsAFailureNotAShortDownload)
{
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n";
    const struct {
        const char* name;
        QByteArray answer;
    } cases[] = {
        {"declared length not reached", head + "Content-Length: 5000\r\n\r\n%PDF-1.7 cut"},
        {"chunks without the last one", head + "Transfer-Encoding: chunked\r\n\r\nc\r\n%PDF-1.7 cut\r\n"},
        {"last chunk without its blank line", head + "Transfer-Encoding: chunked\r\n\r\nc\r\n%PDF-1.7 cut\r\n0\r\n"},
        {"ended by the connection alone", head + "\r\n%PDF-1.7 whole or not"},
        {"chunk framing that does not read", head + "Transfer-Encoding: chunked\r\n\r\nnot a size\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer raw({c.answer}, true);
        ApiService client(configFor(raw.baseUrl().toStdString()), crypto, ApiService::Options {false, 5s});
        try {
            runTask(client.getData(q("/api/v1/billing/invoices/3/pdf")));
            ADD_FAILURE() << "a cut body was returned";
        } catch (const TransportError& e) {
            EXPECT_EQ(e.code(), QNetworkReply::UnknownContentError);
            EXPECT_STREQ(e.what(), "Réponse du serveur incomplète ou illisible.");
        }
        EXPECT_THROW(runTask(client.get<Item>(q("/api/v1/items/3"))), std::exception);
    }

    // Whole, in chunks as with a declared length, a download is the body as sent.
    const QByteArray pdf = "%PDF-1.7\n" + QByteArray(70000, 'p') + "\n%%EOF\n";
    const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(40000, 16) + "\r\n"
        + pdf.left(40000) + "\r\n" + QByteArray::number(pdf.size() - 40000, 16) + ";part=2\r\n" + pdf.mid(40000)
        + "\r\n0\r\n\r\n";
    for (const QByteArray& answer : {chunked, head + "Content-Length: " + QByteArray::number(pdf.size()) + "\r\n\r\n" + pdf}) {
        RawHttpServer raw({answer});
        ApiService client(configFor(raw.baseUrl().toStdString()), crypto, ApiService::Options {false, 5s});
        EXPECT_EQ(runTask(client.getData(q("/api/v1/billing/invoices/3/pdf"))), pdf);
    }
}

// A download goes on a connection of its own, asks for the file uncoded, and
// carries the headers of any request.
TEST_F(ApiFixture, ADownloadAsksForTheFileAsItIsOnAConnectionOfItsOwn)
{
    RawHttpServer raw({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"});
    ApiService client(configFor(raw.baseUrl().toStdString()), crypto, ApiService::Options {false, 5s});
    client.setBearerToken("jeton");
    EXPECT_EQ(runTask(client.getData(q("/api/v1/reporting/export?type=trial-balance&fiscalYearId=1"))), "abc");
    ASSERT_EQ(raw.requests().size(), 1);
    const QByteArray request = raw.requests().front();
    EXPECT_TRUE(request.startsWith("GET /api/v1/reporting/export?type=trial-balance&fiscalYearId=1 HTTP/1.1\r\n"));
    EXPECT_EQ(RawHttpServer::headerOf(request, "Host"), "127.0.0.1:" + QByteArray::number(raw.port()));
    EXPECT_EQ(RawHttpServer::headerOf(request, "X-Vermix-Client"), QByteArray("desktop-mac/1.0"));
    EXPECT_EQ(RawHttpServer::headerOf(request, "Authorization"), QByteArray("Bearer jeton"));
    EXPECT_EQ(RawHttpServer::headerOf(request, "Accept-Encoding"), QByteArray("identity"));
    EXPECT_EQ(RawHttpServer::headerOf(request, "Connection"), QByteArray("close"));
}

// Over TLS, as every real server is reached: a large upload goes on a
// connection of its own and reaches the server byte for byte, and so does a
// download, saved whole.
TEST_F(ApiFixture, OverTlsALargeUploadAndADownloadGoOnConnectionsOfTheirOwn)
{
    const testing::LoopbackCertificate certificate = testing::makeLoopbackCertificate();
    const testing::TrustedCertificate trusted(certificate.certificate);
    RawHttpServer tls({RawHttpServer::jsonReply(200, R"({"id":8,"label":"reçu"})"),
                       "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"},
                      certificate.serverConfiguration());
    ApiService client(configFor(tls.tlsBaseUrl().toStdString()), crypto, ApiService::Options {false, 5s});
    QByteArray file(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(i % 251);

    EXPECT_EQ(runTask(client.postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q("scan.pdf"), file)).id, 8);
    EXPECT_EQ(runTask(client.getData(q("/api/v1/items/1/pdf"))), "abc");
    ASSERT_EQ(tls.requests().size(), 2);
    EXPECT_TRUE(RawHttpServer::bodyOf(tls.requests().at(0)).contains(file));
    for (const QByteArray& request : tls.requests())
        EXPECT_EQ(RawHttpServer::headerOf(request, "Connection"), QByteArray("close"));
}

// A body in gzip that does not inflate, or whose stream stops short inside a
// length that matches it, must not pass for an answer.
TEST_F(ApiFixture, AGzipBodyThatDoesNotInflateOrIsCutShortIsAFailureInFrench)
{
    const QByteArray json = R"({"id":7,"label":")" + QByteArray(4000, 'v') + R"("})";
    const QByteArray whole = RawHttpServer::gzipped(json);
    const QByteArray broken = QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "pas du deflate";
    const std::pair<const char*, QByteArray> cases[] = {
        {"does not inflate", broken},
        {"cut short", whole.left(whole.size() / 2)},
        {"whole, then bytes that are no gzip", whole + "pas du gzip"},
    };
    for (const auto& [name, coded] : cases) {
        SCOPED_TRACE(name);
        RawHttpServer raw({RawHttpServer::gzipReply(coded)});
        ApiService client(configFor(raw.baseUrl().toStdString()), crypto, ApiService::Options {false, 5s});
        for (bool download : {false, true}) {
            SCOPED_TRACE(download ? "download" : "JSON read");
            try {
                if (download)
                    runTask(client.getData(q("/api/v1/reporting/export?type=trial-balance")));
                else
                    runTask(client.get<Item>(q("/api/v1/items/7")));
                ADD_FAILURE() << "a broken body was returned";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Réponse du serveur incomplète ou illisible.");
            }
        }
        // A file is asked for as it is: no coding can hide a cut in it.
        ASSERT_EQ(raw.requests().size(), 2);
        EXPECT_EQ(RawHttpServer::headerOf(raw.requests().at(0), "Accept-Encoding"), QByteArray("gzip, deflate"));
        EXPECT_EQ(RawHttpServer::headerOf(raw.requests().at(1), "Accept-Encoding"), QByteArray("identity"));
    }

    // A whole answer reads, in gzip, in two gzip members, and in deflate with
    // or without its zlib wrapper.
    const QByteArray twoMembers = RawHttpServer::gzipped(json.left(100)) + RawHttpServer::gzipped(json.mid(100));
    const std::pair<QByteArray, QByteArray> wholeOnes[] = {{"gzip", whole},
                                                          {"gzip", twoMembers},
                                                          {"deflate", RawHttpServer::compressed(json, 15)},
                                                          {"deflate", RawHttpServer::compressed(json, -15)}};
    for (const auto& [coding, coded] : wholeOnes) {
        SCOPED_TRACE(coding.toStdString() + " of " + std::to_string(coded.size()) + " bytes");
        RawHttpServer raw({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + coding
                           + "\r\nContent-Length: " + QByteArray::number(coded.size()) + "\r\n\r\n" + coded});
        ApiService client(configFor(raw.baseUrl().toStdString()), crypto, ApiService::Options {false, 5s});
        EXPECT_EQ(runTask(client.get<Item>(q("/api/v1/items/7"))).label, std::string(4000, 'v'));
    }
}

// A screen that loads through the client, guarded as the house does it.
class Screen : public QObject {
public:
    std::optional<Item> item;
    std::string error;

    QCoro::Task<> load(ApiService* api)
    {
        QPointer<Screen> self(this);
        try {
            auto loaded = co_await api->get<Item>(q("/api/v1/items/1"));
            if (!self)
                co_return;
            item = loaded;
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            error = e.what();
        }
    }
};

TEST_F(ApiFixture, AScreenClosedWhileItsRequestRunsIsNeverTouchedWhenTheAnswerComes)
{
    server->reply("GET", "/api/v1/items/1", FakeReply::json(200, R"({"id":1,"label":"Vis"})").after(300ms));
    auto screen = std::make_unique<Screen>();
    auto task = screen->load(api.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", "/api/v1/items/1") == 1; }, 5000));
    screen.reset();
    runTask(std::move(task));

    Screen kept;
    runTask(kept.load(api.get()));
    EXPECT_EQ(kept.item, (Item {1, "Vis", std::nullopt}));
}

TEST_F(ApiFixture, AClientDestroyedWhileARequestRunsEndsItWithAnError)
{
    server->reply("GET", "/api/v1/items/1", FakeReply::json(200, "{}").after(std::chrono::hours(1)));
    server->reply("GET", "/api/v1/items/1/pdf", FakeReply::json(200, "{}").after(std::chrono::hours(1)));
    Screen screen;
    auto task = screen.load(api.get());
    auto download = [](ApiService* client, std::string* error) -> QCoro::Task<> {
        try {
            co_await client->getData(q("/api/v1/items/1/pdf"));
        } catch (const std::exception& e) {
            *error = e.what();
        }
    };
    std::string downloadError;
    auto downloading = download(api.get(), &downloadError);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server->count("GET", "/api/v1/items/1") == 1 && server->count("GET", "/api/v1/items/1/pdf") == 1; },
        5000));
    api.reset();
    EXPECT_EQ(downloadError, "");
    runTask(std::move(task), 5s);
    runTask(std::move(downloading), 5s);
    EXPECT_EQ(screen.error, "Requête interrompue.");
    EXPECT_FALSE(screen.item);
    EXPECT_EQ(downloadError, "Requête interrompue.");
}

// An answer of megabytes is read into its records on a pool thread: the same
// records, and the same read error naming the member at fault, as a small one.
TEST_F(ApiFixture, ALargeAnswerIsReadAsASmallOneIs)
{
    const auto items = [](int count, bool lastWithoutLabel) {
        std::string json = "[";
        for (int i = 1; i <= count; ++i) {
            json += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i);
            json += (i == count && lastWithoutLabel) ? "}" : R"(,"label":"Vis à bois n°)" + std::to_string(i) + "\"}";
        }
        return json + "]";
    };
    for (int count : {3, 60000}) {
        SCOPED_TRACE(count);
        const std::string whole = items(count, false);
        ASSERT_EQ(whole.size() >= std::size_t(api_detail::kDecodeInBackgroundBytes), count > 3);
        server->reply("GET", "/api/v1/items", FakeReply::json(200, whole));
        const std::vector<Item> read = runTask(api->get<std::vector<Item>>(q("/api/v1/items")));
        ASSERT_EQ(read.size(), std::size_t(count));
        EXPECT_EQ(read.back(), (Item {count, "Vis à bois n°" + std::to_string(count), std::nullopt}));

        server->reply("GET", "/api/v1/items", FakeReply::json(200, items(count, true)));
        try {
            runTask(api->get<std::vector<Item>>(q("/api/v1/items")));
            ADD_FAILURE() << "no error";
        } catch (const wire::WireReadError& e) {
            EXPECT_EQ(e.path(), "[" + std::to_string(count - 1) + "].label");
        }
    }
}

// The task a finished exchange resumes may drop the client there and then (a
// screen closing on the answer): the exchange, its reply or socket go with it,
// and nothing of them may run afterwards. The sanitizer run is what sees a fault.
TEST_F(ApiFixture, AClientDestroyedByTheTaskItsAnswerResumesIsNeverTouchedAgain)
{
    server->reply("GET", "/api/v1/items/1", FakeReply::json(200, R"({"id":1,"label":"Vis"})"));
    server->reply("GET", "/api/v1/items/1/pdf", FakeReply {200, "%PDF-1.7 whole", "application/pdf", {}, {}});
    for (bool download : {true, false}) {
        SCOPED_TRACE(download);
        std::unique_ptr<ApiService> owner = makeApi(false);
        auto dropOnAnswer = [](std::unique_ptr<ApiService>* client, bool download, bool* done) -> QCoro::Task<> {
            if (download)
                co_await (*client)->getData(q("/api/v1/items/1/pdf"));
            else
                co_await (*client)->get<Item>(q("/api/v1/items/1"));
            client->reset();
            *done = true;
        };
        bool done = false;
        auto task = dropOnAnswer(&owner, download, &done);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        EXPECT_FALSE(owner);
        // Whatever was left to the event loop runs now, with the client gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The client's destructor only schedules the endings: a caller resumed inside
// it could touch objects being torn down with the client.
TEST_F(ApiFixture, RequestsPendingWhenTheClientIsDestroyedEndAfterItsDestructor)
{
    server->reply("GET", "/api/v1/items/1", FakeReply::json(200, "{}").after(std::chrono::hours(1)));
    server->reply("POST", "/api/v1/items", FakeReply::json(200, "{}").after(std::chrono::hours(1)));
    Screen reading;
    auto read = reading.load(api.get());
    auto write = [](ApiService* client, std::string* error) -> QCoro::Task<> {
        const ItemBody body;
        try {
            co_await client->post<EmptyResponse>(q("/api/v1/items"), body);
        } catch (const std::exception& e) {
            *error = e.what();
        }
    };
    std::string writeError;
    auto written = write(api.get(), &writeError);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server->count("GET", "/api/v1/items/1") == 1 && server->count("POST", "/api/v1/items") == 1; },
        5000));

    api.reset();
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(writeError, "");

    runTask(std::move(read), 5s);
    runTask(std::move(written), 5s);
    EXPECT_EQ(reading.error, "Requête interrompue.");
    EXPECT_EQ(writeError, "Requête interrompue.");
}

} // namespace
} // namespace vermix::apitest
