// A slow line: a transfer that keeps moving finishes however long it takes,
// up or down, and is never cut for its length; one that trickles ends with the
// time-out message and saves nothing. Driven through the screens' own view
// models, with the settings' time-out at 2 s and a server answering from
// threads of its own at a paced rate for about three times that.

#include "Models/CoreModels.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Users/UsersViewModel.hpp"
#include "support/LargeBodies.hpp"
#include "support/RawHttpServer.hpp"
#include "support/RunTask.hpp"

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

namespace {

constexpr std::int64_t kTimeoutSeconds = 2;
// About 1 MiB/s: some 6 MiB take three time-outs.
constexpr qsizetype kStep = 64 * 1024;
constexpr auto kTick = 60ms;
constexpr qsizetype kLongTransferBytes = 6 * 1024 * 1024;
// Far more than any of them takes on the paced line.
constexpr auto kBound = 60s;

const QString kTimedOut = QStringLiteral("Le serveur n'a pas répondu à temps.");

std::unique_ptr<ApiService> slowApi(const std::string& baseUrl)
{
    AppConfig config;
    config.api.baseUrl = baseUrl;
    config.api.timeoutSeconds = kTimeoutSeconds;
    ApiService::Options options;
    options.e2eEnabled = false;
    return std::make_unique<ApiService>(config, std::make_shared<CryptoService>(), options);
}

// Bytes that no cut or shift leaves equal.
QByteArray document(qsizetype size)
{
    QByteArray bytes("%PDF-1.7\n");
    bytes.reserve(size);
    for (quint32 i = 0; bytes.size() < size; ++i)
        bytes.append(char((i * 2654435761u) >> 24));
    return bytes;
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
    const QByteArray bytes = document(kLongTransferBytes);
    PacedHttpServer server({{"/download", PacedHttpServer::answer("application/pdf", bytes)}}, kStep, kTick);
    const auto api = slowApi(server.baseUrl());
    SecurityCenterViewModel vault(*api, toast);
    const QString target = folder.filePath(QStringLiteral("statuts.pdf"));
    vault.setSaveLocationPicker([target](QString) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> chosen = target;
        co_return chosen;
    });
    SecureDocumentDto listed;
    listed.id = 4;
    listed.fileName = "statuts.pdf";

    EXPECT_GE(secondsTaken(vault.download(listed)), 2 * kTimeoutSeconds);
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
    const QString path = folder.filePath(QStringLiteral("facture-scannée.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The kernel's buffers on both ends hold a few megabytes: past them the
    // upload goes at the server's pace.
    file.write(document(3 * kLongTransferBytes / 2));
    file.close();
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
    vault.setSaveLocationPicker([&asked, this](QString) -> QCoro::Task<std::optional<QString>> {
        asked = true;
        std::optional<QString> chosen = folder.filePath(QStringLiteral("statuts.pdf"));
        co_return chosen;
    });
    SecureDocumentDto listed;
    listed.id = 4;
    listed.fileName = "statuts.pdf";
    runTask(vault.download(listed), std::chrono::seconds(3 * kTimeoutSeconds));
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

} // namespace
