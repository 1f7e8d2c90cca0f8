// The one-file multipart upload: its exact bytes, its names, its retry.

#include "ApiTestSupport.hpp"
#include "support/RawHttpServer.hpp"

#include <QRegularExpression>
#include <QTest>

namespace vermix::apitest {
namespace {

using namespace std::chrono_literals;
using testing::EarlyAnswerServer;
using testing::RawHttpServer;

QByteArray okReply()
{
    return RawHttpServer::jsonReply(200, R"({"id":1,"label":"ok"})");
}

QByteArray boundaryOf(const QByteArray& request)
{
    const QByteArray type = RawHttpServer::headerOf(request, "Content-Type").value_or(QByteArray());
    const QRegularExpression pattern(QStringLiteral(
        "^multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
    const auto match = pattern.match(QString::fromLatin1(type));
    EXPECT_TRUE(match.hasMatch()) << type.toStdString();
    return match.captured(1).toLatin1();
}

// Bytes of every value, `size` of them.
QByteArray binaryFile(qsizetype size)
{
    QByteArray binary;
    binary.reserve(size);
    for (qsizetype i = 0; i < size; ++i)
        binary += char(i % 251);
    return binary;
}

// Larger than what goes on Qt's connections: a file this size goes on a
// connection of its own, and must reach the server as a small one does.
const QByteArray kLargeFile = binaryFile(300 * 1000);

TEST(ApiMultipart, TheBodyIsExactlyOnePartWithTheFileBytesAndEscapedNames)
{
    const QByteArray binary = binaryFile(256);
    const struct {
        const char* fileName;
        QByteArray data;
        QByteArray nameOnTheWire;
    } cases[] = {
        {"facture-2025-014.pdf", QByteArray("%PDF-1.7\n"), "facture-2025-014.pdf"},
        {"relevé d'été.csv", QByteArray("compte;montant\r\n512000;48250,00\r\n"), "relev\xc3\xa9 d'\xc3\xa9t\xc3\xa9.csv"},
        {"vide.txt", QByteArray(), "vide.txt"},
        {"image.png", binary, "image.png"},
        {"devis \"final\".pdf", QByteArray("x"), "devis %22final%22.pdf"},
        {"a\r\nContent-Type: text/html.pdf", QByteArray("x"), "a%0D%0AContent-Type: text/html.pdf"},
        {"scan \"A3\".tiff", kLargeFile, "scan %22A3%22.tiff"},
    };
    auto crypto = std::make_shared<CryptoService>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        RawHttpServer raw({okReply()});
        ApiService api(configFor(raw.baseUrl().toStdString()), crypto, ApiService::Options {false, 10s});
        api.setBearerToken(std::string("jeton"));
        EXPECT_EQ(runTask(api.postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q(c.fileName), c.data)).id, 1);

        ASSERT_EQ(raw.requests().size(), 1);
        const QByteArray request = raw.requests().at(0);
        EXPECT_TRUE(request.startsWith("POST /api/v1/purchases/analyze HTTP/1.1\r\n"));
        EXPECT_EQ(RawHttpServer::headerOf(request, "Authorization"), QByteArray("Bearer jeton"));
        EXPECT_EQ(RawHttpServer::headerOf(request, "X-Vermix-Client"), QByteArray("desktop-mac/1.0"));
        EXPECT_FALSE(RawHttpServer::headerOf(request, "X-E2E-Encrypted"));
        const QByteArray boundary = boundaryOf(request);
        ASSERT_EQ(boundary.size(), 45);
        const QByteArray expected = "--" + boundary + "\r\n"
            + "Content-Disposition: form-data; name=\"file\"; filename=\"" + c.nameOnTheWire + "\"\r\n"
            + "Content-Type: application/octet-stream\r\n\r\n" + c.data + "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(RawHttpServer::bodyOf(request), expected);
        EXPECT_EQ(RawHttpServer::bodyOf(request).size(), 202 + c.nameOnTheWire.size() + c.data.size());
    }
}

TEST(ApiMultipart, EachUploadHasItsOwnBoundary)
{
    RawHttpServer raw({okReply()});
    ApiService api(configFor(raw.baseUrl().toStdString()), std::make_shared<CryptoService>(),
                   ApiService::Options {false, 10s});
    for (int i = 0; i < 2; ++i)
        runTask(api.postMultipart<Item>(q("/api/v1/billing/invoices/import/analyze"), q("file"), q("f.pdf"), "x"));
    ASSERT_EQ(raw.requests().size(), 2);
    EXPECT_NE(boundaryOf(raw.requests().at(0)), boundaryOf(raw.requests().at(1)));
    EXPECT_NE(RawHttpServer::bodyOf(raw.requests().at(0)), RawHttpServer::bodyOf(raw.requests().at(1)));
}

TEST(ApiMultipart, ARenewedTokenResendsTheSameBytesOnce)
{
    for (const QByteArray& fec : {QByteArray("JournalCode|"), kLargeFile}) {
        SCOPED_TRACE(fec.size());
        RawHttpServer raw({RawHttpServer::jsonReply(401, R"({"message":"Jeton expiré"})"), okReply()});
        ApiService api(configFor(raw.baseUrl().toStdString()), std::make_shared<CryptoService>(),
                       ApiService::Options {false, 10s});
        api.beginSession("old");
        int renewals = 0;
        api.setRefreshHandler([&api, &renewals]() {
            ++renewals;
            api.setBearerToken(std::string("new"));
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        runTask(api.postMultipart<Item>(q("/api/v1/accounting/fec/import-opening"), q("file"), q("FEC.txt"), fec));

        EXPECT_EQ(renewals, 1);
        ASSERT_EQ(raw.requests().size(), 2);
        EXPECT_EQ(RawHttpServer::headerOf(raw.requests().at(0), "Authorization"), QByteArray("Bearer old"));
        EXPECT_EQ(RawHttpServer::headerOf(raw.requests().at(1), "Authorization"), QByteArray("Bearer new"));
        EXPECT_EQ(RawHttpServer::bodyOf(raw.requests().at(0)), RawHttpServer::bodyOf(raw.requests().at(1)));
        EXPECT_TRUE(RawHttpServer::bodyOf(raw.requests().at(1)).contains(fec));
        EXPECT_EQ(RawHttpServer::headerOf(raw.requests().at(0), "Content-Type"),
                  RawHttpServer::headerOf(raw.requests().at(1), "Content-Type"));
    }
}

// Small or large, an upload's answer is read by the same rules: its framing
// (a length, chunks, or the end of the connection), its coding, a cut.
TEST(ApiMultipart, TheAnswerToALargeUploadIsReadAsTheAnswerToASmallOne)
{
    const QByteArray json = R"({"id":7,"label":")" + QByteArray(3000, 'v') + R"("})";
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray coded = RawHttpServer::gzipped(json);
    const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(1000, 16) + "\r\n"
        + json.left(1000) + "\r\n" + QByteArray::number(json.size() - 1000, 16) + "\r\n" + json.mid(1000)
        + "\r\n0\r\n\r\n";
    const QByteArray cut = "Réponse du serveur incomplète ou illisible.";
    const struct {
        const char* name;
        QByteArray answer;
        QByteArray outcome; // the label's length, or the error
    } cases[] = {
        {"a declared length", RawHttpServer::jsonReply(200, json), "3000"},
        {"chunks", chunked, "3000"},
        {"in gzip", RawHttpServer::gzipReply(coded), "3000"},
        {"ended by the connection", head + "\r\n" + json, "3000"},
        {"a declared length not reached", head + "Content-Length: 9000\r\n\r\n" + json, cut},
        {"gzip cut short", RawHttpServer::gzipReply(coded.left(coded.size() / 2)), cut},
        {"in a coding never asked for", head + "Content-Encoding: br\r\nContent-Length: 2\r\n\r\n{}", cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QByteArray& file : {QByteArray("%PDF-1.7"), kLargeFile}) {
            SCOPED_TRACE(file.size());
            RawHttpServer raw({c.answer}, true);
            ApiService api(configFor(raw.baseUrl().toStdString()), std::make_shared<CryptoService>(),
                           ApiService::Options {false, 10s});
            QByteArray outcome;
            try {
                outcome = QByteArray::number(
                    runTask(api.postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q("scan.pdf"), file))
                        .label.size());
            } catch (const std::exception& e) {
                outcome = e.what();
            }
            EXPECT_EQ(outcome, c.outcome);
            ASSERT_EQ(raw.requests().size(), 1);
            EXPECT_EQ(RawHttpServer::headerOf(raw.requests().at(0), "Accept-Encoding"), QByteArray("gzip, deflate"));
        }
    }
}

// With the channel on, the guard still runs first, and the file goes in clear.
TEST_F(ApiFixture, AServerReadsTheUploadAsSentAndItIsNeverSealed)
{
    api = makeApi(true);
    server->reply("POST", "/api/v1/billing/invoices/import/analyze", FakeReply::json(200, R"({"id":4,"label":"Facture"})"));
    const QByteArray pdf("%PDF-1.4\n\x00\x01\x02 fin", 16);
    EXPECT_EQ(runTask(api->postMultipart<Item>(q("/api/v1/billing/invoices/import/analyze"), q("file"),
                                              q("Facture Hôtel des Alpes.pdf"), pdf))
                  .id,
              4);

    const auto log = server->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/api/v1/pubkey");
    EXPECT_TRUE(api->isCryptoReady());
    EXPECT_FALSE(log[1].header("X-E2E-Encrypted"));
    ASSERT_EQ(log[1].parts.size(), 1u);
    EXPECT_EQ(log[1].parts[0].name, "file");
    EXPECT_EQ(log[1].parts[0].filename, "Facture Hôtel des Alpes.pdf");
    EXPECT_EQ(log[1].parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(log[1].parts[0].content, pdf.toStdString());
}

// A file of tens of megabytes is copied into the body on a pool thread.
TEST_F(ApiFixture, TheBodyIsBuiltOffTheInterfaceThread)
{
    const char* upload = "/api/v1/accounting/fec/import-opening";
    server->reply("POST", upload, FakeReply::json(200, R"({"id":5,"label":"Balance"})"));
    server->reply("GET", "/api/v1/items/3", FakeReply::json(200, R"({"id":3,"label":"Vis"})"));
    const QByteArray fec("JournalCode|JournalLib|EcritureNum\nAN|A-nouveaux|1\n");
    const Item sent = sendWithThePoolHeld<Item>(
        upload, [&] { return api->postMultipart<Item>(q(upload), q("file"), q("FEC.txt"), fec); });
    EXPECT_EQ(sent.id, 5);
    const auto posts = server->requests("POST", upload);
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_EQ(posts[0].parts.size(), 1u);
    EXPECT_EQ(posts[0].parts[0].filename, "FEC.txt");
    EXPECT_EQ(posts[0].parts[0].content, fec.toStdString());
}

TEST_F(ApiFixture, AnUploadRefusedWithAMessageFailsWithIt)
{
    server->reply("POST", "/api/v1/purchases/analyze", FakeReply::error(413, "Fichier trop volumineux"));
    for (const QByteArray& file : {QByteArray(1000, 'x'), kLargeFile}) {
        SCOPED_TRACE(file.size());
        try {
            runTask(api->postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q("scan.png"), file));
            ADD_FAILURE() << "no error";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, 413);
            EXPECT_STREQ(e.what(), "Fichier trop volumineux");
        }
    }
}

// A body far larger than the system's buffers on both ends hold.
const QByteArray kHugeFile(8 * 1024 * 1024, 'h');

const QByteArray kRefusal = RawHttpServer::jsonReply(413, R"({"message":"Fichier trop volumineux"})");

// The server refuses the upload at once and closes, the body unread: its
// reset may reach the program before the program has read the answer, or
// while it is still writing. The answer is shown every time.
TEST(ApiMultipart, AnEarlyRefusalThatTheServerFollowsByClosingIsShownEveryTime)
{
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        EarlyAnswerServer server(kRefusal, EarlyAnswerServer::After::close);
        ApiService api(configFor(server.baseUrl()), std::make_shared<CryptoService>(), ApiService::Options {false, 10s});
        try {
            runTask(api.postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q("scan.pdf"), kHugeFile));
            ADD_FAILURE() << "no error";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, 413);
            EXPECT_STREQ(e.what(), "Fichier trop volumineux");
        }
    }
}

// An upload the program gives up (answered early, or its client gone) stops
// going out at once: the server, reading on at its pace, gets little more
// than its own small buffer held, and sees the connection end soon.
TEST(ApiMultipart, AnAbandonedUploadStopsGoingOutAtOnce)
{
    const struct {
        const char* name;
        QByteArray answer;
        std::string error;
    } cases[] = {
        {"refused early", kRefusal, "Fichier trop volumineux"},
        {"its client destroyed", QByteArray(), "Requête interrompue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EarlyAnswerServer server(c.answer, EarlyAnswerServer::After::readOn);
        auto api = std::make_unique<ApiService>(configFor(server.baseUrl()), std::make_shared<CryptoService>(),
                                                ApiService::Options {false, 30s});
        std::string error;
        auto upload = [](ApiService* client, std::string* error) -> QCoro::Task<> {
            try {
                co_await client->postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q("scan.pdf"), kHugeFile);
            } catch (const std::exception& e) {
                *error = e.what();
            }
        }(api.get(), &error);
        if (c.answer.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.bytesRead() > 256 * 1024; }, 10000));
            api.reset();
        }
        runTask(std::move(upload), 10s);
        EXPECT_EQ(error, c.error);

        const qint64 whenAbandoned = server.bytesRead();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.ended() == 1; }, 3000)) << "the upload goes on";
        EXPECT_LT(server.bytesRead() - whenAbandoned, 64 * 1024);
    }
}

} // namespace
} // namespace vermix::apitest
