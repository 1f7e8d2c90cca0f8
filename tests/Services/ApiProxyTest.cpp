// Behind a proxy named by the environment, as a company's network is: the
// downloads and the large uploads, on connections of their own, go the way
// every other request goes, and fail as they fail.

#include "ApiTestSupport.hpp"
#include "support/LargeBodies.hpp"
#include "support/RawHttpServer.hpp"
#include "support/TlsLoopback.hpp"
#include "support/TunnellingProxy.hpp"

#include "Services/ToastService.hpp"
#include "ViewModels/Security/SecurityCenterViewModel.hpp"

#include <QFile>
#include <QTemporaryDir>

namespace vermix::apitest {
namespace {

using namespace std::chrono_literals;
using testing::PacedHttpServer;
using testing::ProxyEnvironment;
using testing::RawHttpServer;
using testing::TunnellingProxy;

// A name only the proxy resolves.
const std::string kHost = "coffre.vermix.test";

QByteArray itemReply(int id)
{
    return RawHttpServer::jsonReply(200, R"({"id":)" + QByteArray::number(id) + R"(,"label":"reçu"})");
}

const QByteArray kDownloadReply = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";

// Larger than what goes on Qt's connections.
QByteArray largeFile()
{
    QByteArray file(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(i % 251);
    return file;
}

std::unique_ptr<ApiService> clientOf(const std::string& baseUrl)
{
    return std::make_unique<ApiService>(configFor(baseUrl), std::make_shared<CryptoService>(),
                                        ApiService::Options {false, 10s});
}

// What each way of reaching the server ends with: a JSON read on Qt's
// connections, a download and a large upload on their own.
struct Outcomes {
    std::string read;
    std::string download;
    std::string upload;
};

Outcomes outcomesOf(ApiService& client, const QByteArray& file)
{
    const auto outcome = [](auto task) -> std::string {
        try {
            return runTask(std::move(task), 20s);
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    Outcomes out;
    out.read = outcome([](ApiService& api) -> QCoro::Task<std::string> {
        co_return "id " + std::to_string((co_await api.get<Item>(q("/api/v1/items/1"))).id);
    }(client));
    out.download = outcome([](ApiService& api) -> QCoro::Task<std::string> {
        co_return (co_await api.getData(q("/api/v1/items/1/pdf"))).toStdString();
    }(client));
    out.upload = outcome([](ApiService& api, QByteArray bytes) -> QCoro::Task<std::string> {
        co_return "id " + std::to_string(
                              (co_await api.postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q("scan.pdf"), bytes))
                                  .id);
    }(client, file));
    return out;
}

TEST(ApiProxy, OverHttpsADownloadAndALargeUploadAreTunnelledThroughTheProxyAsEveryRequestIs)
{
    const testing::LoopbackCertificate certificate = testing::makeLoopbackCertificate(kHost);
    const testing::TrustedCertificate trusted(certificate.certificate);
    // The download is moved once: its new address is asked for again.
    RawHttpServer server({itemReply(1),
                          "HTTP/1.1 302 Found\r\nLocation: /api/v1/items/1/copie.pdf\r\nContent-Length: 0\r\n\r\n",
                          kDownloadReply, itemReply(8)},
                         certificate.serverConfiguration());
    TunnellingProxy proxy({kHost});
    const std::string authority = kHost + ':' + std::to_string(server.port());
    const QByteArray file = largeFile();
    const auto client = clientOf("https://" + authority);

    {
        const ProxyEnvironment environment("https_proxy", proxy.address());
        const Outcomes outcomes = outcomesOf(*client, file);
        EXPECT_EQ(outcomes.read, "id 1");
        EXPECT_EQ(outcomes.download, "abc");
        EXPECT_EQ(outcomes.upload, "id 8");
        ASSERT_EQ(server.requests().size(), 4);
        EXPECT_TRUE(server.requests().at(2).startsWith("GET /api/v1/items/1/copie.pdf HTTP/1.1\r\n"));
        EXPECT_TRUE(server.requests().at(3).startsWith("POST /api/v1/purchases/analyze HTTP/1.1\r\n"));
        EXPECT_TRUE(RawHttpServer::bodyOf(server.requests().at(3)).contains(file));
        // One tunnel for the read at least, and one for each connection of their own.
        const QList<QByteArray> lines = proxy.requestLines();
        EXPECT_GE(lines.size(), 4);
        for (const QByteArray& line : lines)
            EXPECT_EQ(line.toStdString(), "CONNECT " + authority + " HTTP/1.1");
    }

    // Named as going direct, the host is looked for without the proxy, and
    // nobody else knows the name.
    const ProxyEnvironment direct("https_proxy", proxy.address(), kHost);
    const qsizetype tunnels = proxy.requestLines().size();
    const Outcomes outcomes = outcomesOf(*client, file);
    const std::string notFound = "Serveur introuvable : vérifiez l'adresse du serveur et la connexion internet.";
    EXPECT_EQ(outcomes.read, notFound);
    EXPECT_EQ(outcomes.download, notFound);
    EXPECT_EQ(outcomes.upload, notFound);
    EXPECT_EQ(proxy.requestLines().size(), tunnels);
}

// A proxy named with credentials of its own is given them on the connections
// the program opens itself; no proxy is ever given the session's token.
TEST(ApiProxy, AProxyNamedWithItsCredentialsGetsThemAndNeverTheSessionsToken)
{
    const testing::LoopbackCertificate certificate = testing::makeLoopbackCertificate(kHost);
    const testing::TrustedCertificate trusted(certificate.certificate);
    RawHttpServer server({kDownloadReply, itemReply(8)}, certificate.serverConfiguration());
    TunnellingProxy proxy({kHost});
    const auto client = clientOf("https://" + kHost + ':' + std::to_string(server.port()));
    client->setBearerToken(std::string("jeton-de-session"));
    const ProxyEnvironment environment("https_proxy", "http://alice:s%C3%A9same@127.0.0.1:"
                                                          + std::to_string(proxy.port()));

    EXPECT_EQ(runTask(client->getData(q("/api/v1/items/1/pdf"))), "abc");
    EXPECT_EQ(runTask(client->postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"), q("scan.pdf"),
                                                  largeFile()))
                  .id,
              8);
    const QList<QByteArray> heads = proxy.requestHeads();
    ASSERT_EQ(heads.size(), 2);
    for (const QByteArray& head : heads) {
        EXPECT_EQ(RawHttpServer::headerOf(head, "Proxy-Authorization"),
                  "Basic " + QStringLiteral("alice:sésame").toUtf8().toBase64());
        EXPECT_FALSE(head.contains("jeton-de-session")) << head.toStdString();
        EXPECT_FALSE(RawHttpServer::headerOf(head, "Authorization"));
    }
    ASSERT_EQ(server.requests().size(), 2);
    for (const QByteArray& request : server.requests()) {
        EXPECT_EQ(RawHttpServer::headerOf(request, "Authorization"), QByteArray("Bearer jeton-de-session"));
        EXPECT_FALSE(RawHttpServer::headerOf(request, "Proxy-Authorization"));
    }
}

// A proxy that refuses the server, asks for credentials the program does
// not hold, or closes: every way of reaching the server ends with the same message.
TEST(ApiProxy, AProxyThatRefusesAsksForCredentialsOrClosesEndsEveryExchangeWithTheSameMessage)
{
    const testing::LoopbackCertificate certificate = testing::makeLoopbackCertificate(kHost);
    const testing::TrustedCertificate trusted(certificate.certificate);
    // Qt's requests take a refusal for an unexpected failure of the network.
    const struct {
        const char* name;
        TunnellingProxy::Mode mode;
        std::string message;
    } cases[] = {
        {"refused", TunnellingProxy::Mode::refuse, "Erreur réseau inattendue."},
        {"asking for credentials", TunnellingProxy::Mode::askCredentials,
         "Le proxy n'a pas permis de joindre le serveur."},
        {"closing without an answer", TunnellingProxy::Mode::close, "Le proxy n'a pas permis de joindre le serveur."},
    };
    const QByteArray file = largeFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer server({itemReply(1)}, certificate.serverConfiguration());
        TunnellingProxy proxy({kHost}, c.mode);
        const ProxyEnvironment environment("https_proxy", proxy.address());
        const auto client = clientOf("https://" + kHost + ':' + std::to_string(server.port()));

        const Outcomes outcomes = outcomesOf(*client, file);
        EXPECT_EQ(outcomes.read, c.message);
        EXPECT_EQ(outcomes.download, c.message);
        EXPECT_EQ(outcomes.upload, c.message);
        EXPECT_GE(proxy.requestLines().size(), 3);
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

// Through the proxy, a certificate the system does not trust, or one made
// for another host, is refused by every way of reaching the server alike.
TEST(ApiProxy, ACertificateUntrustedOrForAnotherHostIsRefusedThroughTheProxyAsEverywhere)
{
    const testing::LoopbackCertificate ours = testing::makeLoopbackCertificate(kHost);
    const testing::LoopbackCertificate another = testing::makeLoopbackCertificate("autre.vermix.test");
    const struct {
        const char* name;
        const testing::LoopbackCertificate& served;
        bool trusted;
    } cases[] = {
        {"untrusted", ours, false},
        {"for another host", another, true},
    };
    const QByteArray file = largeFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testing::TrustedCertificate> trust;
        if (c.trusted)
            trust.emplace(c.served.certificate);
        RawHttpServer server({itemReply(1)}, c.served.serverConfiguration());
        TunnellingProxy proxy({kHost});
        const ProxyEnvironment environment("https_proxy", proxy.address());
        const auto client = clientOf("https://" + kHost + ':' + std::to_string(server.port()));

        const Outcomes outcomes = outcomesOf(*client, file);
        const std::string refused = "La connexion sécurisée (TLS) avec le serveur a échoué.";
        EXPECT_EQ(outcomes.read, refused);
        EXPECT_EQ(outcomes.download, refused);
        EXPECT_EQ(outcomes.upload, refused);
        EXPECT_GE(proxy.requestLines().size(), 3);
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

// A proxy (or anyone on the clear hop to it) writes bytes of its own after
// its answer to CONNECT, then relays honestly: they are not the server's,
// which speaks only through TLS. A vault download and a large upload end as a
// proxy fault, nothing saved or shown as done, nothing sent to the server nor
// sent again. What a success says of a body announces nothing: one with
// "Content-Length: 0" and nothing after it opens the tunnel as any other.
TEST(ApiProxy, BytesAProxyWritesAfterItsAnswerAreNeverTakenForTheServers)
{
    const QByteArray forged = RawHttpServer::jsonReply(200, R"({"id":666,"label":"Message forgé par le proxy"})");
    const QByteArray established = "HTTP/1.1 200 Connection established\r\n";
    const struct {
        const char* name;
        QByteArray answer;
        bool opens;
    } cases[] = {
        {"a whole answer forged in the same write", established + "\r\n" + forged, false},
        {"a length announced and bytes after it",
         established + "Content-Length: " + QByteArray::number(forged.size()) + "\r\n\r\n" + forged, false},
        {"a few bytes of garbage", established + "\r\n\x15\x03zz", false},
        {"a length of zero and nothing after it", established + "Content-Length: 0\r\n\r\n", true},
    };
    const std::string proxyFault = "Le proxy n'a pas permis de joindre le serveur.";
    const QString done = QStringLiteral("Document déchiffré et téléchargé.");
    const QByteArray document = "%PDF-1.4\n" + largeFile().left(300'000);
    const QByteArray documentReply = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
        + QByteArray::number(document.size()) + "\r\n\r\n" + document;
    const testing::LoopbackCertificate certificate = testing::makeLoopbackCertificate(kHost);
    const testing::TrustedCertificate trusted(certificate.certificate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer server({itemReply(8), documentReply}, certificate.serverConfiguration());
        TunnellingProxy proxy({kHost});
        proxy.answerTunnelsWith(c.answer);
        const ProxyEnvironment environment("https_proxy", proxy.address());
        const auto client = clientOf("https://" + kHost + ':' + std::to_string(server.port()));

        std::string upload;
        try {
            upload = "id " + std::to_string(runTask(client->postMultipart<Item>(q("/api/v1/purchases/analyze"),
                                                                                q("file"), q("scan.pdf"), largeFile()))
                                                .id);
        } catch (const std::exception& e) {
            upload = e.what();
        }

        ToastService toast;
        QTemporaryDir folder;
        SecurityCenterViewModel vault(*client, toast);
        vault.setSaveLocationPicker([&folder](QString name) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> chosen = folder.filePath(name);
            co_return chosen;
        });
        SecureDocumentDto stored;
        stored.id = 4;
        stored.fileName = "statuts.pdf";
        runTask(vault.download(stored));
        QFile saved(folder.filePath(QStringLiteral("statuts.pdf")));

        if (c.opens) {
            EXPECT_EQ(upload, "id 8");
            EXPECT_TRUE(toast.isShowing(done, ToastType::success));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll() == document);
            ASSERT_GE(server.requests().size(), 2);
            EXPECT_TRUE(server.requests().at(1).startsWith("GET /api/v1/security/documents/4/download HTTP/1.1\r\n"));
            continue;
        }
        EXPECT_EQ(upload, proxyFault);
        EXPECT_FALSE(toast.isShowing(done, ToastType::success));
        EXPECT_TRUE(toast.isShowing(QStringLiteral("Téléchargement impossible : ") + QString::fromStdString(proxyFault),
                                    ToastType::error));
        EXPECT_FALSE(saved.exists());
        EXPECT_TRUE(server.requests().isEmpty());
        // Each asked for once: neither is sent again.
        EXPECT_EQ(proxy.requestLines().size(), 2);
    }
}

// The line beyond a proxy is slow: the server reads the upload through a
// small receive buffer at 16 KiB/s to 1 MiB/s (uplinks that still move), for
// five times the settings' time-out and more. What a proxy holding little
// passes on is seen leaving the machine, even of a file of megabytes most of
// which waits in the program; what a proxy holding everything took at once is
// allowed for at 16 KiB/s. Either way the upload ends with the server's
// answer. A proxy that stops taking the upload, or a server that stops
// reading what the proxy took, ends it with the time-out: at about the
// time-out after the last byte left the machine, or once the server could
// have had it all at 16 KiB/s.
TEST(ApiProxy, AnUploadTheLineBeyondTheProxyStillCarriesEndsWithTheServersAnswer)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    constexpr auto kTimeout = 2s;
    constexpr auto kTick = 250ms;
    // How long `bytes` take at `step` bytes per tick.
    const auto carrying = [kTick](qsizetype bytes, qsizetype step) { return milliseconds(bytes / step * kTick); };
    const std::string answered = "id 8";
    const std::string timedOut = "Le serveur n'a pas répondu à temps.";
    TunnellingProxy::Holds stopsTaking = TunnellingProxy::kLittle;
    stopsTaking.takesAtMost = 64 * 1024;
    const struct {
        const char* name;
        TunnellingProxy::Holds holds;
        qsizetype fileBytes;
        qsizetype step; // bytes the server reads per tick
        bool serverStops; // after its first step
        std::string outcome;
        milliseconds atLeast;
        milliseconds atMost;
    } cases[] = {
        // Past a small buffer, TLS records of 16 KiB reach the server in
        // bursts: at 32 KiB/s, the silences between them stay well under the time-out.
        {"a proxy holding little", TunnellingProxy::kLittle, 320'000, 8192, false, answered, 4 * kTimeout,
         carrying(320'000, 8192) + 2 * kTimeout},
        // More than the system's buffers take (a few megabytes): the rest
        // waits in the program while the line carries them.
        {"a proxy holding little, a file of megabytes", TunnellingProxy::kLittle, 10 * 1024 * 1024, 256 * 1024,
         false, answered, 4 * kTimeout, carrying(10 * 1024 * 1024, 256 * 1024) + 2 * kTimeout},
        {"a proxy holding everything", TunnellingProxy::kEverything, 160'000, 4096, false, answered, 4 * kTimeout,
         carrying(160'000, 4096) + kTimeout},
        {"a proxy that stops taking the upload", stopsTaking, 160'000, 4096, false, timedOut, kTimeout, 3 * kTimeout},
        {"a server that stops reading what the proxy took", TunnellingProxy::kEverything, 160'000, 4096, true,
         timedOut, carrying(160'000, 4096), carrying(160'000, 4096) + 3 * kTimeout},
    };
    const testing::LoopbackCertificate certificate = testing::makeLoopbackCertificate(kHost);
    const testing::TrustedCertificate trusted(certificate.certificate);

    // Every case at once, each on a server, a proxy and a client of its own.
    struct Run {
        std::unique_ptr<PacedHttpServer> server;
        std::unique_ptr<TunnellingProxy> proxy;
        std::unique_ptr<ApiService> client;
        std::string outcome;
        Clock::duration took {};
    };
    std::vector<Run> runs(std::size(cases));
    std::map<quint16, const TunnellingProxy*> proxies;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Run& run = runs[i];
        run.server = std::make_unique<PacedHttpServer>(
            QList<PacedHttpServer::Route> {{"/api/v1/purchases/analyze", itemReply(8)}}, c.step,
            c.serverStops ? milliseconds(std::chrono::hours(1)) : milliseconds(kTick), PacedHttpServer::Pause {},
            certificate.serverConfiguration());
        run.proxy = std::make_unique<TunnellingProxy>(std::set<std::string> {kHost}, TunnellingProxy::Mode::tunnel,
                                                      c.holds);
        proxies.emplace(run.server->port(), run.proxy.get());
        run.client = std::make_unique<ApiService>(
            configFor("https://" + kHost + ':' + std::to_string(run.server->port()), kTimeout.count()),
            std::make_shared<CryptoService>(), ApiService::Options {false, kTimeout});
    }
    const testing::ProxiesByPort routes(proxies);
    std::vector<QCoro::Task<>> uploads;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        uploads.push_back([](Run& run, QByteArray bytes) -> QCoro::Task<> {
            const Clock::time_point start = Clock::now();
            try {
                const Item item = co_await run.client->postMultipart<Item>(q("/api/v1/purchases/analyze"), q("file"),
                                                                           q("facture-scannée.pdf"), bytes);
                run.outcome = "id " + std::to_string(item.id);
            } catch (const std::exception& e) {
                run.outcome = e.what();
            }
            run.took = Clock::now() - start;
        }(runs[i], testing::scannedDocument(cases[i].fileBytes)));
    }
    for (QCoro::Task<>& upload : uploads)
        runTask(std::move(upload), 60s);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const Run& run = runs[i];
        EXPECT_EQ(run.outcome, c.outcome);
        const auto took = std::chrono::duration_cast<milliseconds>(run.took);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LE(took, c.atMost);
        if (c.outcome == answered)
            EXPECT_GE(run.server->bodyBytesRead(), c.fileBytes);
        else
            EXPECT_LT(run.server->bodyBytesRead(), c.fileBytes);
    }
}

} // namespace
} // namespace vermix::apitest
