// A slow line: a transfer that keeps moving finishes however long it takes,
// up or down, and is never cut for its length, nor for a pause shorter than
// its time-out; one that trickles ends with the time-out message and saves
// nothing, and so does one answered by interim heads alone. Driven through
// the screens' own view models, with the settings' time-out at 2 s and a
// server answering from threads of its own at a paced rate.

#include "Models/CoreModels.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Users/UsersViewModel.hpp"
#include "support/LargeBodies.hpp"
#include "support/RawHttpServer.hpp"
#include "support/RunTask.hpp"
#include "support/TestFiles.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vermix;
using namespace std::chrono_literals;
using vermix::testing::DrippingHttpServer;
using vermix::testing::PacedHttpServer;
using vermix::testing::runTask;
using vermix::testing::scannedDocument;

namespace {

constexpr std::int64_t kTimeoutSeconds = 2;
// About 1 MiB/s: some 6 MiB take three time-outs.
constexpr qsizetype kStep = 64 * 1024;
constexpr auto kTick = 60ms;
constexpr qsizetype kLongTransferBytes = 6 * 1024 * 1024;
// Far more than any of them takes on the paced line.
constexpr auto kBound = 60s;

const QString kTimedOut = QStringLiteral("Le serveur n'a pas répondu à temps.");

// A client whose settings' time-out is kTimeoutSeconds, each request
// carrying `requestTimeout` of silence.
std::unique_ptr<ApiService> slowApi(const std::string& baseUrl, std::chrono::milliseconds requestTimeout = 60s)
{
    AppConfig config;
    config.api.baseUrl = baseUrl;
    config.api.timeoutSeconds = kTimeoutSeconds;
    ApiService::Options options;
    options.e2eEnabled = false;
    options.requestTimeout = requestTimeout;
    return std::make_unique<ApiService>(config, std::make_shared<CryptoService>(), options);
}

// The vault's document that the tests download.
SecureDocumentDto vaultDocument()
{
    SecureDocumentDto listed;
    listed.id = 4;
    listed.fileName = "statuts.pdf";
    return listed;
}

class SlowLine : public ::testing::Test {
protected:
    ToastService toast;
    QTemporaryDir folder;

    QString only(ToastType type) const
    {
        for (const auto& shown : toast.toasts())
            if (shown.type == type)
                return shown.message;
        return {};
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        return vermix::testing::writeTestFile(folder, name, bytes);
    }

    // The vault saves a download at `target`, and says whether it was asked.
    void saveDownloadsAt(SecurityCenterViewModel& vault, const QString& target, bool* asked = nullptr)
    {
        vault.setSaveLocationPicker([target, asked](QString) -> QCoro::Task<std::optional<QString>> {
            if (asked)
                *asked = true;
            std::optional<QString> chosen = target;
            co_return chosen;
        });
    }

    // How long `task` ran: long transfers must outlast the time-out for the
    // test to show anything.
    static qint64 secondsTaken(QCoro::Task<> task)
    {
        QElapsedTimer clock;
        clock.start();
        runTask(std::move(task), kBound);
        return clock.elapsed() / 1000;
    }
};

TEST_F(SlowLine, ADownloadThatKeepsMovingIsSavedWhole)
{
    const QByteArray bytes = scannedDocument(kLongTransferBytes);
    PacedHttpServer server({{"/download", PacedHttpServer::answer("application/pdf", bytes)}}, kStep, kTick);
    const auto api = slowApi(server.baseUrl());
    SecurityCenterViewModel vault(*api, toast);
    const QString target = folder.filePath(QStringLiteral("statuts.pdf"));
    saveDownloadsAt(vault, target);

    EXPECT_GE(secondsTaken(vault.download(vaultDocument())), 2 * kTimeoutSeconds);
    // (The reload that follows finds nothing on this server: its error is not the download's.)
    EXPECT_EQ(only(ToastType::success).toStdString(), "Document déchiffré et téléchargé.");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == bytes) << "the file saved is not the document";
}

TEST_F(SlowLine, AListThatKeepsComingIsShown)
{
    // As long as the line needs to take three time-outs.
    int members = 0;
    const QByteArray json = vermix::testing::membersJson(kLongTransferBytes, members);
    PacedHttpServer server({{"/api/v1/users", PacedHttpServer::answer("application/json", json)}}, kStep, kTick);
    const auto api = slowApi(server.baseUrl());
    UsersViewModel team(*api, toast);

    EXPECT_GE(secondsTaken(team.load()), 2 * kTimeoutSeconds);
    EXPECT_EQ(team.errorMessage(), std::nullopt);
    ASSERT_EQ(team.users().size(), std::size_t(members));
    EXPECT_EQ(team.users().back().email, QStringLiteral("membre%1@atelier-vert.fr").arg(members));
}

TEST_F(SlowLine, AnUploadThatKeepsMovingGetsTheServersOwnAnswer)
{
    // The kernel's buffers on both ends hold a few megabytes: past them the
    // upload goes at the server's pace.
    const QString path = writeFile(QStringLiteral("facture-scannée.pdf"), scannedDocument(3 * kLongTransferBytes / 2));
    PacedHttpServer server({{"/api/v1/purchases/analyze",
                             PacedHttpServer::answer("application/json",
                                                     R"({"message":"Facture illisible : aucune page détectée."})", 422)}},
                           kStep, kTick);
    const auto api = slowApi(server.baseUrl());
    PurchasesViewModel purchases(*api, toast);

    EXPECT_GE(secondsTaken(purchases.analyzeInvoice(path)), 2 * kTimeoutSeconds);
    EXPECT_GE(server.bodyBytesRead(), 3 * kLongTransferBytes / 2);
    EXPECT_EQ(only(ToastType::error).toStdString(), "Analyse impossible : Facture illisible : aucune page détectée.");
}

// One byte every 200 ms: the silence time-out never fires, and nothing would
// end the transfer but its pace.
TEST_F(SlowLine, ATrickleEndsWithTheTimeOutMessageWithinThreeTimeOutsAndSavesNothing)
{
    DrippingHttpServer drip("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 100000\r\n\r\n",
                            QByteArray(100000, '%'), 200ms);
    const auto api = slowApi(drip.baseUrl().toStdString());
    SecurityCenterViewModel vault(*api, toast);
    bool asked = false;
    saveDownloadsAt(vault, folder.filePath(QStringLiteral("statuts.pdf")), &asked);
    runTask(vault.download(vaultDocument()), std::chrono::seconds(3 * kTimeoutSeconds));
    EXPECT_EQ(only(ToastType::error), QStringLiteral("Téléchargement impossible : ") + kTimedOut)
        << only(ToastType::error).toStdString();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    // A read that trickles the same way ends the same way.
    UsersViewModel team(*api, toast);
    runTask(team.load(), std::chrono::seconds(3 * kTimeoutSeconds));
    EXPECT_EQ(team.errorMessage(), QStringLiteral("Impossible de charger les utilisateurs : ") + kTimedOut);
    EXPECT_GT(drip.dripped(), 0);
}

// The system takes an upload into its buffers at once, which a slow line
// then carries for far longer than the request's time-out; that time-out
// counts from when the line has carried the request. Half a megabyte of a
// scanned invoice read by the server at 16 KiB/s (half a minute), and of a
// balance at 64 KiB/s (an ADSL uplink), both at once, through small receive
// buffers: each ends with the server's own answer, the whole file read.
TEST_F(SlowLine, AnUploadWaitingInTheSystemsBuffersLongerThanItsTimeOutGetsTheServersOwnAnswer)
{
    constexpr auto kRequestTimeout = 2s;
    constexpr qsizetype kFileBytes = 500'000;
    const QString invoice = writeFile(QStringLiteral("facture-scannée.pdf"), scannedDocument(kFileBytes));
    const QString balance = writeFile(QStringLiteral("balance.csv"), scannedDocument(kFileBytes));
    const auto refusal = [](const char* message) {
        return PacedHttpServer::answer("application/json", QByteArray(R"({"message":")") + message + "\"}", 422);
    };
    PacedHttpServer at16({{"/api/v1/purchases/analyze", refusal("Facture illisible : aucune page détectée.")}}, 4096,
                         250ms);
    PacedHttpServer at64({{"/api/v1/accounting/fec/import-opening", refusal("Balance illisible : colonnes manquantes.")}},
                         16384, 250ms);
    const auto analysisApi = slowApi(at16.baseUrl(), kRequestTimeout);
    const auto importApi = slowApi(at64.baseUrl(), kRequestTimeout);
    PurchasesViewModel purchases(*analysisApi, toast);
    // Toasts of its own: the first to end would see its toast expire meanwhile.
    ToastService importToast;
    AccountingViewModel accounting(*importApi, importToast);
    const auto errorOf = [](const ToastService& shown) {
        return shown.toasts().empty() ? QString() : shown.toasts().back().message;
    };

    auto analysis = purchases.analyzeInvoice(invoice);
    auto import = accounting.importOpeningBalance(balance);
    // The import ends first, after some 8 s at its pace; the analysis after some 31 s.
    runTask(std::move(import), kBound);
    const QString importError = errorOf(importToast);
    runTask(std::move(analysis), kBound);
    const QString analysisError = errorOf(toast);

    EXPECT_GT(at64.bodyBytesRead(), kFileBytes);
    EXPECT_EQ(importError, QStringLiteral("Échec de l'import : Balance illisible : colonnes manquantes."));
    EXPECT_GT(at16.bodyBytesRead(), kFileBytes);
    EXPECT_EQ(analysisError, QStringLiteral("Analyse impossible : Facture illisible : aucune page détectée."));
}

// A server that stops for longer than the watcher's window, though less than
// the request's time-out, just after an answer's first bytes: a pause, not a
// trickle. The download is saved whole and the list shown, both at 16 KiB/s.
TEST_F(SlowLine, APauseShorterThanTheTimeOutJustAfterAWindowBeganIsNoTrickle)
{
    constexpr auto kRequestTimeout = 4s;
    // Over the window (the settings' 2 s), under the request's time-out.
    constexpr auto kPause = 3s;
    const QByteArray bytes = scannedDocument(48 * 1024);
    int members = 0;
    const QByteArray json = vermix::testing::membersJson(48 * 1024, members);
    // The answer's first 512 bytes open the window, far under its floor; then the pause.
    PacedHttpServer server({{"/download", PacedHttpServer::answer("application/pdf", bytes)},
                            {"/api/v1/users", PacedHttpServer::answer("application/json", json)}},
                           4096, 250ms, {512, kPause});
    const auto api = slowApi(server.baseUrl(), kRequestTimeout);
    SecurityCenterViewModel vault(*api, toast);
    const QString target = folder.filePath(QStringLiteral("statuts.pdf"));
    saveDownloadsAt(vault, target);
    UsersViewModel team(*api, toast);

    auto download = vault.download(vaultDocument());
    auto read = team.load();
    runTask(std::move(download), kBound);
    runTask(std::move(read), kBound);

    EXPECT_EQ(only(ToastType::success).toStdString(), "Document déchiffré et téléchargé.");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == bytes) << "the file saved is not the document";
    EXPECT_EQ(team.errorMessage(), std::nullopt);
    EXPECT_EQ(team.users().size(), std::size_t(members));
}

// Interim heads are not the answer: "100 Continue" again and again neither
// keeps a download alive nor holds the vault's one download. Past a few they
// are refused; coming slowly, the request's time-out ends them first.
TEST_F(SlowLine, ADownloadAnsweredByEndlessInterimHeadsEndsAndFreesTheVault)
{
    constexpr auto kRequestTimeout = 2s;
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const struct {
        const char* name;
        std::chrono::milliseconds every;
        QString message;
    } cases[] = {
        {"many, quickly", 100ms, QStringLiteral("Réponse du serveur incomplète ou illisible.")},
        // The fifth would be refused at 3.2 s.
        {"a few, slowly", 800ms, kTimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toast.clear();
        DrippingHttpServer heads(interim, interim.repeated(1000), c.every, interim.size());
        const auto api = slowApi(heads.baseUrl().toStdString(), kRequestTimeout);
        SecurityCenterViewModel vault(*api, toast);
        bool asked = false;
        saveDownloadsAt(vault, folder.filePath(QStringLiteral("statuts.pdf")), &asked);

        runTask(vault.download(vaultDocument()), 3 * kRequestTimeout);
        EXPECT_EQ(only(ToastType::error), QStringLiteral("Téléchargement impossible : ") + c.message)
            << only(ToastType::error).toStdString();
        EXPECT_FALSE(vault.isWriting(QStringLiteral("download")));
        EXPECT_FALSE(asked);
        EXPECT_GT(heads.dripped(), 0);
    }
}

} // namespace
