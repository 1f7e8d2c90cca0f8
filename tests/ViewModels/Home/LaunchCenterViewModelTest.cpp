// The launch centre against the fake server over loopback: the record, its
// failures reported by toast, overlapping loads, the readiness dossier
// downloaded and saved byte for byte through an injected save panel, and the
// counters it shares with the security centre moving together.

#include "ViewModels/Home/LaunchCenterViewModel.hpp"
#include "ViewModels/Security/SecurityCenterViewModel.hpp"

#include "support/FakeServerSampleCompany.hpp"
#include "support/ModuleRig.hpp"
#include "support/TestFiles.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vermix;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;
using vermix::testing::ModuleRig;
using vermix::testing::runTask;

namespace {

// Routes replaced or counted by the tests. The rest of the fake server keeps the replies that the
// rig installs.
const std::string kCenter = "/api/v1/commercialization/launch-center";
const std::string kPdf = "/api/v1/commercialization/export/readiness-pdf";

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A file that cannot be opened gives empty bytes, just like an empty file, so a comparison of two
// reads means something only when one side is known to have content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a complete record in which the score, label and checklist vary. The label and checklist
// are pasted in without escaping, so the caller must pass text that is valid inside JSON. The
// stats are spelled out because a record without them is refused as unreadable.
std::string centerBody(int score, const char* label, const char* checklist = "[]")
{
    return std::string(R"({"score": )") + std::to_string(score) + R"(, "readiness_label": ")" + label
        + R"(", "company_name": "Atelier Vert SARL", "checklist": )" + checklist + R"(, "notifications": [], "quality_signals": [],
        "stats": {"two_factor_enabled": true, "active_bank_accounts": 2, "fiscal_years": 1, "open_fiscal_years": 1,
        "customers": 0, "suppliers": 0, "quotes": 0, "sales_invoices": 0, "posted_sales_invoices": 0,
        "unpaid_sales_invoices": 0, "overdue_sales_invoices": 0, "purchase_drafts": 0, "secure_documents": 0,
        "e2e_documents": 0, "audit_events": 0, "active_employees": 0, "active_contracts": 0, "pending_leaves": 0,
        "users": 1}})";
}

// Each test gets its own server, toasts and folder. The save panel is replaced by a coroutine that
// reads and writes the two members below, so a test sets `chosenPath` before exporting and looks
// at `proposedNames` afterwards.
class LaunchCenterTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    ModuleRig<LaunchCenterViewModel> rig;
    std::unique_ptr<FakeServer>& server = rig.server;
    ToastService& toast = rig.toast;

    // What the save panel was asked and what it answers.
    QStringList proposedNames;
    // Empty stands for a panel that the user cancelled, and this is the state a test starts from.
    std::optional<QString> chosenPath;

    // A view model whose save panel records what it was asked and answers `chosenPath`.
    std::unique_ptr<LaunchCenterViewModel> makeViewModel()
    {
        auto vm = rig.makeViewModel();
        // The lambda captures the fixture, which therefore has to outlive the view model. The name
        // is taken by value so that the coroutine frame owns its copy.
        vm->setSaveLocationPicker([this](QString name) -> QCoro::Task<std::optional<QString>> {
            proposedNames << name;
            std::optional<QString> answer = chosenPath;
            co_return answer;
        });
        return vm;
    }

    // The file from the fixtures folder that the fake server also serves, which lets a saved
    // dossier be compared byte for byte.
    QByteArray samplePdf() const { return readAll(q(VERMIX_FIXTURES_DIR "/home/readiness.pdf")); }
};

// ---- Loading ---------------------------------------------------------------------

TEST_F(LaunchCenterTest, LoadsTheSampleRecordWholeWithoutAToast)
{
    auto vm = makeViewModel();
    // Nothing is shown before the first load: the record is absent, not filled with default
    // values.
    EXPECT_FALSE(vm->center());
    runTask(vm->load());

    ASSERT_TRUE(vm->center());
    const LaunchCenterDto& center = *vm->center();
    EXPECT_EQ(center.score, 78);
    EXPECT_EQ(center.readinessLabel, "Presque prêt");
    EXPECT_EQ(center.companyName, "Atelier Vert SARL");
    ASSERT_EQ(center.checklist.size(), 6u);
    EXPECT_EQ(center.checklist[4].actionLabel, "Gérer les membres");
    EXPECT_FALSE(center.checklist[4].done);
    ASSERT_EQ(center.notifications.size(), 4u);
    EXPECT_EQ(center.notifications[0].identity(), "critical-Déclaration de TVA-tax-returns");
    EXPECT_EQ(center.qualitySignals.size(), 3u);
    EXPECT_EQ(center.stats.auditEvents, 1342);
    EXPECT_EQ(center.stats.e2eDocuments, 4);
    EXPECT_FALSE(vm->isLoading());
    EXPECT_TRUE(toast.toasts().empty());
}

TEST_F(LaunchCenterTest, NullBodyClearsTheRecordWithoutAToast)
{
    auto vm = makeViewModel();
    runTask(vm->load());
    ASSERT_TRUE(vm->center());
    // A null body is a successful answer meaning that there is no record, so it clears the screen.
    // A failed read, by contrast, keeps the last record.
    server->reply("GET", kCenter, FakeReply::json(200, "null"));
    runTask(vm->load());
    EXPECT_FALSE(vm->center());
    EXPECT_FALSE(vm->isLoading());
    EXPECT_TRUE(toast.toasts().empty());
}

struct LoadFailureCase {
    const char* name;
    FakeReply reply;
    const char* toastPrefix; // the toast begins with this
};

void PrintTo(const LoadFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedReload : public LaunchCenterTest, public ::testing::WithParamInterface<LoadFailureCase> {};

// The first load brings the sample record with score 78. The refused bodies carry a score of 50,
// so a reply applied in part before its error was noticed would show in the score.
TEST_P(FailedReload, KeepsTheLastRecordAndSaysWhy)
{
    auto vm = makeViewModel();
    runTask(vm->load());
    ASSERT_TRUE(vm->center());

    server->reply("GET", kCenter, GetParam().reply);
    runTask(vm->load());
    ASSERT_TRUE(vm->center());
    EXPECT_EQ(vm->center()->score, 78);
    EXPECT_FALSE(vm->isLoading());
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].type, ToastType::error);
    // Compared by its beginning, because a decoding error adds its own details after the fixed
    // text.
    EXPECT_TRUE(toast.toasts()[0].message.startsWith(q(GetParam().toastPrefix))) << toast.toasts()[0].message.toStdString();
}

// A server error passes on the message from its body. Missing stats, or a single checklist row
// without its title, make the whole record unreadable rather than leaving a gap in it.
INSTANTIATE_TEST_SUITE_P(
    Replies, FailedReload,
    ::testing::Values(
        LoadFailureCase {"ServerError", FakeReply::error(500, "Calcul du score indisponible"),
                         "Chargement du lancement impossible : Calcul du score indisponible"},
        LoadFailureCase {"MissingStats",
                         FakeReply::json(200, R"({"score": 50, "readiness_label": "En cours", "company_name": "X",
                             "checklist": [], "notifications": [], "quality_signals": []})"),
                         "Chargement du lancement impossible : Réponse du serveur illisible"},
        LoadFailureCase {"ChecklistRowWithoutTitle",
                         FakeReply::json(200, centerBody(50, "En cours",
                                                         R"([{"id": "a", "description": "d", "done": true,
                                                              "action_label": "x", "route": "r"}])")),
                         "Chargement du lancement impossible : Réponse du serveur illisible"}),
    [](const ::testing::TestParamInfo<LoadFailureCase>& info) { return std::string(info.param.name); });

TEST_F(LaunchCenterTest, UnreachableServerIsReportedWithTheTransportReason)
{
    auto vm = makeViewModel();
    // `server` refers to the rig's own pointer, so this destroys the server, and the request that
    // follows is refused.
    server.reset();
    runTask(vm->load());
    EXPECT_FALSE(vm->center());
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].message, q("Chargement du lancement impossible : Le serveur a refusé la connexion."));
}

TEST_F(LaunchCenterTest, OverlappingLoadsApplyOnlyTheNewestAnswer)
{
    // With delays of 300 ms and 1200 ms the older answer comes back well before the newer one, and
    // the test can look at the state in between.
    server->replySequence("GET", kCenter,
                          {FakeReply::json(200, centerBody(10, "Ancien")).after(std::chrono::milliseconds(300)),
                           FakeReply::json(200, centerBody(90, "Récent")).after(std::chrono::milliseconds(1200))});
    auto vm = makeViewModel();
    auto older = vm->load();
    // The second load may start only after the first request has arrived. Otherwise the two could
    // take each other's place in the sequence of replies.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", kCenter) == 1; }, 10000));
    auto newer = vm->load();

    // The older answer arrives first: dropped, and the screen stays loading.
    runTask(std::move(older));
    // The older answer was valid and is still discarded, since a newer load had started. The
    // loading flag belongs to that newer load and stays set until it ends.
    EXPECT_FALSE(vm->center());
    EXPECT_TRUE(vm->isLoading());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isLoading(); }, 10000));
    ASSERT_TRUE(vm->center());
    EXPECT_EQ(vm->center()->readinessLabel, "Récent");
}

// ---- Readiness dossier ---------------------------------------------------------------

TEST_F(LaunchCenterTest, DossierIsSavedByteForByteWhereTheUserChose)
{
    // The space and the accent in the name make sure that the path goes through the export
    // unchanged.
    chosenPath = temp.filePath(q("dossier préparation.pdf"));
    auto vm = makeViewModel();
    runTask(vm->exportReadinessPdf());

    EXPECT_EQ(proposedNames, QStringList {q("vermix-dossier-pro.pdf")});
    const QByteArray expected = samplePdf();
    // Without this, a missing fixture and an unsaved file would both read as empty and compare
    // equal.
    ASSERT_TRUE(expected.startsWith("%PDF-"));
    EXPECT_EQ(readAll(*chosenPath), expected);
    EXPECT_FALSE(vm->isExporting());
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].message, q("Dossier PDF exporté."));
    EXPECT_EQ(toast.toasts()[0].type, ToastType::success);
    // Nothing else is left next to it.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList {q("dossier préparation.pdf")});
}

TEST_F(LaunchCenterTest, SavingOverAFileReplacesItWhole)
{
    chosenPath = temp.filePath(q("vermix-dossier-pro.pdf"));
    {
        QFile old(*chosenPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Old content of 20,000 bytes: writing a shorter dossier over it without truncating would
        // leave a tail of "x" behind, which the comparison would catch.
        old.write(QByteArray(20000, 'x'));
    }
    auto vm = makeViewModel();
    runTask(vm->exportReadinessPdf());
    EXPECT_EQ(readAll(*chosenPath), samplePdf());
    EXPECT_EQ(toast.toasts().at(0).message, q("Dossier PDF exporté."));
}

TEST_F(LaunchCenterTest, CancelledPanelWritesNothingAndSaysNothing)
{
    chosenPath.reset();
    auto vm = makeViewModel();
    runTask(vm->exportReadinessPdf());
    // The panel did open once, so the download had succeeded and the silence that follows is due
    // to the cancelled choice.
    EXPECT_EQ(proposedNames.size(), 1);
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(toast.toasts().empty());
    EXPECT_FALSE(vm->isExporting());
}

TEST_F(LaunchCenterTest, FailedDownloadNeverOpensThePanel)
{
    server->reply("GET", kPdf, FakeReply::error(503, "Génération du PDF indisponible"));
    // A usable path is set on purpose: if the panel were opened in spite of the failure, a file
    // would appear there.
    chosenPath = temp.filePath(q("dossier.pdf"));
    auto vm = makeViewModel();
    runTask(vm->exportReadinessPdf());
    EXPECT_TRUE(proposedNames.isEmpty());
    EXPECT_FALSE(QFile::exists(*chosenPath));
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].message, q("Export PDF impossible : Génération du PDF indisponible"));
    EXPECT_EQ(toast.toasts()[0].type, ToastType::error);
    EXPECT_FALSE(vm->isExporting());
}

TEST_F(LaunchCenterTest, UnwritablePlaceIsReportedAndNothingIsLeftBehind)
{
    // A regular file where the folder should be: no write can succeed there.
    const QString notAFolder = temp.filePath(q("rapport"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contenu");
    }
    chosenPath = notAFolder + q("/vermix-dossier-pro.pdf");
    auto vm = makeViewModel();
    runTask(vm->exportReadinessPdf());
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].type, ToastType::error);
    EXPECT_TRUE(toast.toasts()[0].message.startsWith(q("Export PDF impossible : ")));
    // The reason names the file, so the user can see which place was refused.
    EXPECT_TRUE(toast.toasts()[0].message.contains(q("vermix-dossier-pro.pdf")));
    // The file standing in the way keeps its content: the failed save neither replaced nor emptied
    // it.
    EXPECT_EQ(readAll(notAFolder), QByteArray("contenu"));
    EXPECT_FALSE(vm->isExporting());
}

TEST_F(LaunchCenterTest, SecondExportWhileOneRunsDoesNothing)
{
    // The answer is held back for 300 ms so that the first export is still running when the second
    // is asked for.
    server->reply("GET", kPdf,
                  FakeReply {200, samplePdf().toStdString(), "application/pdf", {}, std::chrono::milliseconds(300)});
    chosenPath = temp.filePath(q("dossier.pdf"));
    auto vm = makeViewModel();
    auto first = vm->exportReadinessPdf();
    // The flag is set before the first wait inside the export, without any turn of the event loop.
    // That is what lets the second call see it and stop.
    EXPECT_TRUE(vm->isExporting());
    auto second = vm->exportReadinessPdf();
    // Waits on the flag instead of a task. Both tasks stay in scope until the test ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isExporting(); }, 10000));
    EXPECT_EQ(server->count("GET", kPdf), 1u);
    EXPECT_EQ(proposedNames.size(), 1);
    EXPECT_EQ(readAll(*chosenPath), samplePdf());
}

TEST_F(LaunchCenterTest, LeavingTheScreenDuringAnExportIsHarmless)
{
    server->reply("GET", kPdf,
                  FakeReply {200, samplePdf().toStdString(), "application/pdf", {}, std::chrono::milliseconds(300)});
    chosenPath = temp.filePath(q("dossier.pdf"));
    auto vm = makeViewModel();
    auto running = vm->exportReadinessPdf();
    // Destroys the view model before the delayed answer can arrive. The export then ends without
    // opening the panel, although a path was ready for it.
    vm.reset();
    runTask(std::move(running));
    EXPECT_TRUE(proposedNames.isEmpty());
    EXPECT_TRUE(toast.toasts().empty());
}

// On the sample company, Lancement counts the vault's documents, those sealed end to end and the
// audit log's events as Sécurité does, before and after vault uploads.
TEST(LaunchCenterSecurityTest, LancementAndSécuritéShowTheSameCountsAfterAVaultUpload)
{
    // The sample company is one set of data behind both screens, so an upload made through one of
    // them can change the counters of the other.
    ModuleRig<SecurityCenterViewModel> rig([](FakeServer& server) { vermix::testing::installSampleCompany(server); });
    // Built on the rig's service and toasts, so that both view models talk to the same server.
    LaunchCenterViewModel launch(*rig.api, rig.toast);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Loads both screens one after the other, compares the three shared counters and returns the
    // security centre's figures, so that the caller can measure how far they moved.
    const auto counts = [&] {
        runTask(rig.vm->load());
        runTask(launch.load());
        // A fatal assertion cannot be used in a lambda that returns a value. The failure is
        // recorded here, and the default records below keep the comparison from reading an empty
        // optional.
        EXPECT_TRUE(rig.vm->summary() && launch.center());
        const SecuritySummaryDto security = rig.vm->summary().value_or(SecuritySummaryDto {});
        const LaunchStatsDto stats = launch.center() ? launch.center()->stats : LaunchStatsDto {};
        EXPECT_EQ(stats.secureDocuments, security.documentsCount);
        EXPECT_EQ(stats.e2eDocuments, security.e2eUploadsCount);
        EXPECT_EQ(stats.auditEvents, security.auditEventsCount);
        return security;
    };
    const SecuritySummaryDto before = counts();
    EXPECT_EQ(before.e2eUploadsCount, 4);
    EXPECT_EQ(before.auditEventsCount, 1342);

    for (const char* name : {"kbis.pdf", "statuts.pdf"})
        runTask(rig.vm->uploadDocument(vermix::testing::writeTestFile(temp, q(name), "%PDF-1.4 ")));
    // Stops the test if an upload did not go through the sealed route, as the differences below
    // would then have no meaning.
    ASSERT_EQ(rig.count("POST", "/api/v1/security/documents/upload-e2e"), 2u);
    const SecuritySummaryDto after = counts();
    // Two uploads move each counter by two: the sealed documents go from 4 to 6 and the audit
    // events from 1342 to 1344. `counts` has already compared the launch centre with these same
    // figures.
    EXPECT_EQ(after.documentsCount, before.documentsCount + 2);
    EXPECT_EQ(after.e2eUploadsCount, before.e2eUploadsCount + 2);
    EXPECT_EQ(after.auditEventsCount, before.auditEventsCount + 2);
    EXPECT_EQ(rig.lastToast(), q("Document ajouté au coffre chiffré."));
}

} // namespace
