// A download cut short is never saved nor told as done. A server keeps its
// connections alive, answers a read whole, then cuts the download that
// follows (a declared length never reached, or chunks without the last one),
// many times over, on the vault, the reports' export and the launch centre's
// PDF, each through its own view model. Nor is an answer framed whole that is
// not the file: its bytes under a transfer coding, or only a part of it.

#include "Models/CoreModels.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Home/LaunchCenterViewModel.hpp"
#include "ViewModels/Reporting/ReportingViewModel.hpp"
#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "support/ModuleRig.hpp"
#include "support/RawHttpServer.hpp"
#include "support/RunTask.hpp"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace vermix;
using vermix::testing::CutDownloadServer;
using vermix::testing::runTask;
using vermix::testing::waitUntil;

namespace {

// Qt's reply ended such a cut as if whole in a few percent of the tries: the
// repetitions are what make a fault show.
constexpr int kRepetitions = 30;

const QString kIncomplete = QStringLiteral("Réponse du serveur incomplète ou illisible.");

class WholeDownloads : public ::testing::TestWithParam<CutDownloadServer::Cut> {};

TEST_P(WholeDownloads, ACutDownloadIsNeverSavedNorToldAsDone)
{
    CutDownloadServer server(GetParam(), {"/download", "/export", "/pdf"});
    AppConfig config;
    config.api.baseUrl = server.baseUrl();
    ApiService::Options options;
    options.e2eEnabled = false;
    options.requestTimeout = std::chrono::seconds(5);
    ApiService api(config, std::make_shared<CryptoService>(), options);
    ToastService toast;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto pick = [&folder](QString name) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> chosen = folder.filePath(name);
        co_return chosen;
    };

    SecurityCenterViewModel vault(api, toast);
    vault.setSaveLocationPicker(pick);
    LaunchCenterViewModel launch(api, toast);
    launch.setSaveLocationPicker(pick);
    ReportingViewModel reporting(api, toast);
    reporting.setSaveChooser(pick);
    reporting.setSelectedReport(ReportKind::trialBalance);
    reporting.setSelectedFiscalYear(FiscalYearOption {1, "2025"});
    ASSERT_TRUE(waitUntil([&] { return !reporting.isBusy(); }));
    ASSERT_TRUE(reporting.canExportCurrentReport());

    SecureDocumentDto document;
    document.id = 4;
    document.fileName = "statuts.pdf";
    const struct {
        const char* name;
        std::function<QCoro::Task<>()> download;
    } screens[] = {
        {"vault", [&] { return vault.download(document); }},
        {"trial balance export", [&] { return reporting.exportCurrentReport(); }},
        {"launch centre PDF", [&] { return launch.exportReadinessPdf(); }},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        int saved = 0;
        int toldDone = 0;
        int toldCut = 0;
        for (int i = 0; i < kRepetitions; ++i) {
            // A read answered whole first: its connection stays open for the next request.
            runTask(api.get<EmptyResponse>(QStringLiteral("/api/v1/auth/me")));
            toast.clear();
            runTask(screen.download());
            const QStringList files = QDir(folder.path()).entryList(QDir::Files);
            saved += int(files.size());
            for (const QString& file : files)
                QFile::remove(folder.filePath(file));
            for (const auto& shown : toast.toasts()) {
                toldDone += shown.type == ToastType::success ? 1 : 0;
                toldCut += shown.type == ToastType::error && shown.message.endsWith(kIncomplete) ? 1 : 0;
            }
        }
        EXPECT_EQ(saved, 0) << "files saved in " << kRepetitions << " cut downloads";
        EXPECT_EQ(toldDone, 0) << "success toasts in " << kRepetitions << " cut downloads";
        EXPECT_EQ(toldCut, kRepetitions);
    }
    EXPECT_GE(server.cutAnswers(), 3 * kRepetitions);
}

INSTANTIATE_TEST_SUITE_P(Cuts, WholeDownloads,
                         ::testing::Values(CutDownloadServer::Cut::declaredLength, CutDownloadServer::Cut::chunked,
                                           CutDownloadServer::Cut::codedChunks, CutDownloadServer::Cut::partialContent),
                         [](const auto& info) {
                             switch (info.param) {
                             case CutDownloadServer::Cut::declaredLength: return std::string("DeclaredLength");
                             case CutDownloadServer::Cut::chunked: return std::string("Chunked");
                             case CutDownloadServer::Cut::codedChunks: return std::string("GzipUnderTheChunks");
                             case CutDownloadServer::Cut::partialContent: return std::string("PartialContent");
                             }
                             return std::string();
                         });

} // namespace
