// The security centre against the fake server over loopback: the five reads
// applied in order with one toast for the first failure, the vault upload
// sealed end to end with its exact body, and a document saved byte for byte
// through an injected save panel.

#include "ViewModels/Security/SecurityCenterViewModel.hpp"

#include "support/FakeServerSecurity.hpp"
#include "support/ModuleRig.hpp"
#include "support/PoolHold.hpp"
#include "support/RawHttpServer.hpp"
#include "support/TestFiles.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vermix;
using vermix::testing::FakeReply;
using vermix::testing::FakeSecurity;
using vermix::testing::ModuleRig;
using vermix::testing::runTask;

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A file that cannot be opened gives an empty array, the same as an empty file. The callers
// therefore check for a "%PDF-" start, which a missing file cannot meet.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SecurityCenterTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSecurity> fake;
    // The installer writes fake through the captured this, so fake has to stay declared above rig.
    // Members are built in declaration order, and a pointer built after the rig would start null
    // again and lose what the installer stored.
    ModuleRig<SecurityCenterViewModel> rig {[this](vermix::testing::FakeServer& server) {
        fake = vermix::testing::installSecurity(server);
    }};
    // Bound to the view model the rig owns, so it must stay below rig.
    SecurityCenterViewModel& vm = *rig.vm;
    QTemporaryDir temp;
    QStringList proposedNames;
    // Both answers start empty, which the pickers pass on as a cancelled panel. A test that
    // expects a file to be saved or picked sets one before it starts the call.
    std::optional<QString> chosenPath;
    std::optional<QString> chosenFile;

    void SetUp() override
    {
        // Noting the name before answering lets a test see that the panel was asked, how often and
        // with which name, even when the answer is a cancel. The captures of a coroutine lambda
        // live in the lambda object, not in the coroutine's frame, so the picker must outlive the
        // task it returns.
        vm.setSaveLocationPicker([this](QString name) -> QCoro::Task<std::optional<QString>> {
            proposedNames << name;
            std::optional<QString> answer = chosenPath; // GCC 12 would move a member out of co_return
            co_return answer;
        });
        vm.setOpenFilePicker([this](QString) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> answer = chosenFile;
            co_return answer;
        });
    }

    QString writeFile(const QString& name, const QByteArray& bytes) { return vermix::testing::writeTestFile(temp, name, bytes); }

    std::size_t toastCount() const { return rig.toast.toasts().size(); }
};

TEST_F(SecurityCenterTest, LoadReadsTheFiveViewsWithTheirBoundsAndAppliesThem)
{
    runTask(vm.load());
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(vm.summary());
    EXPECT_EQ(vm.summary()->complianceScore, 82);
    EXPECT_EQ(vm.documents().size(), fake->documentCount());
    EXPECT_FALSE(vm.auditEvents().empty());
    ASSERT_TRUE(vm.compliance());
    ASSERT_TRUE(vm.forecast());
    EXPECT_FALSE(vm.isLoading());
    EXPECT_EQ(toastCount(), 0u);

    // Targets are compared with their query strings, so a changed limit or number of days fails
    // here. The search ignores position: this test pins which reads are sent, not their order.
    std::vector<std::string> targets;
    for (const auto& request : rig.server->requests())
        targets.push_back(request.target);
    for (const char* expected : {"/api/v1/security/summary", "/api/v1/security/documents",
                                 "/api/v1/security/audit?limit=120", "/api/v1/security/compliance",
                                 "/api/v1/security/forecast?days=180"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), expected), targets.end()) << expected;
}

// One row of the table below. Each flag tells whether that view must hold the second load's value
// (true) or still the marker left by the first (false).
struct PartialFailure {
    const char* name;
    std::vector<const char*> failing; // paths answered 500 with their own message
    bool summaryNew, documentsNew, complianceNew, forecastNew;
    const char* toast;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const PartialFailure& c, std::ostream* os)
{
    *os << c.name;
}

class SecurityCenterPartialFailure : public SecurityCenterTest, public ::testing::WithParamInterface<PartialFailure> {};

// The first load plants markers: a score of 11, a balance of 1 and an empty document list. The
// second gets the fake's own answers except on the failing paths, so a marker still in place shows
// a view that was not applied.
TEST_P(SecurityCenterPartialFailure, KeepsWhatCameBeforeTheFirstFailureAndSaysItOnce)
{
    // A first load with distinguishable values, then the second with failures.
    rig.server->reply("GET", "/api/v1/security/summary",
                      FakeReply::json(200, R"({"documents_count": 1, "encrypted_documents_count": 1, "e2e_uploads_count": 1,
                                               "audit_events_count": 1, "compliance_score": 11, "compliance_status": "x"})"));
    rig.server->reply("GET", "/api/v1/security/forecast",
                      FakeReply::json(200, R"({"current_balance": 1, "projected30": 1, "projected90": 1, "projected180": 1,
                                               "lowest_balance": 1, "lowest_balance_date": "2026-01-01", "events": []})"));
    // The empty list is the documents' marker: the fake's own store is not empty, so any document
    // seen later came from the second load.
    rig.server->reply("GET", "/api/v1/security/documents", FakeReply::json(200, R"({"documents": []})"));
    rig.server->reply("GET", "/api/v1/security/compliance",
                      FakeReply::json(200, R"({"score": 11, "status": "x", "checks": [], "generated_at": "2026-01-01"})"));
    runTask(vm.load());
    // Makes sure the scripted answers were applied. Without it, a first load that did nothing
    // could pass for views that were kept.
    ASSERT_EQ(vm.summary()->complianceScore, 11);

    // The scripts are cleared before the failures are added, as clearing afterwards would take the
    // failures away too.
    rig.server->clearScripts();
    for (const char* path : GetParam().failing)
        rig.server->reply("GET", path, FakeReply::error(500, std::string("panne ") + path));
    runTask(vm.load());

    // Each comparison gives true once the marker has been replaced, and that is matched with the
    // row's flag.
    EXPECT_EQ(vm.summary()->complianceScore != 11, GetParam().summaryNew);
    EXPECT_EQ(!vm.documents().empty(), GetParam().documentsNew);
    EXPECT_EQ(vm.compliance()->score != 11, GetParam().complianceNew);
    EXPECT_EQ(vm.forecast()->currentBalance != 1, GetParam().forecastNew);
    EXPECT_FALSE(vm.isLoading());
    // The count covers both loads: the first must be silent, and the second must speak once even
    // when two of its reads fail.
    ASSERT_EQ(toastCount(), 1u);
    EXPECT_EQ(rig.lastToast(), q(GetParam().toast));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);
}

// Views are applied in the order summary, documents, compliance, forecast, up to the first
// failure. With the summary failing nothing is new, although the other reads succeed. With the
// forecast failing the three before it are new. With documents and compliance both failing only
// the summary is new, and the toast carries the documents' message alone.
INSTANTIATE_TEST_SUITE_P(
    Reads, SecurityCenterPartialFailure,
    ::testing::Values(
        PartialFailure {"Summary", {"/api/v1/security/summary"}, false, false, false, false,
                        "Chargement sécurité impossible : panne /api/v1/security/summary"},
        PartialFailure {"Forecast", {"/api/v1/security/forecast"}, true, true, true, false,
                        "Chargement sécurité impossible : panne /api/v1/security/forecast"},
        PartialFailure {"DocumentsAndCompliance", {"/api/v1/security/documents", "/api/v1/security/compliance"}, true,
                        false, false, false, "Chargement sécurité impossible : panne /api/v1/security/documents"}),
    [](const ::testing::TestParamInfo<PartialFailure>& info) { return std::string(info.param.name); });

TEST_F(SecurityCenterTest, ContentTypeFollowsTheLastExtensionInAnyCase)
{
    // Only the part after the last dot counts: "archive.tar.gz" is looked up as "gz", which has no
    // type of its own here and falls back to application/octet-stream, as does a name without a
    // dot.
    const std::pair<const char*, const char*> cases[] = {
        {"PHOTO.JPG", "image/jpeg"},       {"scan.jpeg", "image/jpeg"},  {"bilan.pdf", "application/pdf"},
        {"logo.Png", "image/png"},         {"export.csv", "text/csv"},   {"notes.txt", "text/plain"},
        {"notes", "application/octet-stream"}, {"archive.tar.gz", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(vaultContentType(q(name)), q(type)) << name;
}

TEST_F(SecurityCenterTest, UploadIsSealedWithTheExactBodyThenReloads)
{
    // The 27 bytes are 24 of text and 3 that are not. The last, 0xff, is never valid in UTF-8, so
    // content passed through a text conversion on the way would come back changed.
    const QByteArray content("%PDF-1.4 rapport annuel\n\x01\x02\xff", 27);
    chosenFile = writeFile(q("rapport.final.pdf"), content);
    // A title made only of white space counts as none, so the file name without its last extension
    // takes its place: "rapport.final.pdf" gives "rapport.final".
    vm.setDocumentTitle(q("  \t "));
    vm.setDocumentType(q("finance"));
    vm.setRetentionUntil(q(" 2036-12-31 \n"));
    const std::size_t before = fake->documentCount();

    runTask(vm.pickAndUploadDocument());

    const auto uploads = rig.writes();
    ASSERT_EQ(uploads.size(), 1u);
    const auto& upload = uploads[0];
    EXPECT_EQ(upload.target, "/api/v1/security/documents/upload-e2e");
    // An ASSERT, because the opened body is dereferenced below.
    ASSERT_TRUE(upload.openedBody) << "the vault body must travel sealed";
    EXPECT_EQ(upload.body.find("contentBase64"), std::string::npos);
    // Compared as one string, so the order of the keys and the absence of spaces are part of what
    // is checked. The retention date goes out trimmed.
    EXPECT_EQ(*upload.openedBody,
              R"({"document_type":"finance","title":"rapport.final","file_name":"rapport.final.pdf",)"
              R"("content_type":"application/pdf","content_base64":")"
                  + content.toBase64().toStdString() + R"(","retention_until":"2036-12-31"})");

    EXPECT_EQ(fake->documentCount(), before + 1);
    ASSERT_FALSE(vm.documents().empty());
    // The new document is expected at the front of the reloaded list, and its id then fetches the
    // stored bytes for comparison with the file's.
    EXPECT_EQ(vm.documents().front().title, "rapport.final");
    EXPECT_EQ(fake->documentBytes(vm.documents().front().id), content.toStdString());
    EXPECT_EQ(rig.lastToast(), q("Document ajouté au coffre chiffré."));
    // Success clears the title alone. The type and the retention date stay for the next upload,
    // the date exactly as typed, since trimming touches the body and not the field.
    EXPECT_TRUE(vm.documentTitle().isEmpty());
    EXPECT_EQ(vm.documentType(), q("finance"));
    EXPECT_EQ(vm.retentionUntil(), q(" 2036-12-31 \n"));
    EXPECT_FALSE(vm.isUploading());
}

TEST_F(SecurityCenterTest, AnUploadStartedTwiceAtOnceSendsOneDocument)
{
    const QString path = writeFile(q("kbis.pdf"), "%PDF-1.4 kbis");
    const std::size_t before = fake->documentCount();
    // A QCoro task starts running when it is called, so the first upload is already under way when
    // the second call is made.
    auto first = vm.uploadDocument(path);
    auto second = vm.uploadDocument(path);
    // The second is awaited first: it has to end by itself, without a request or a toast of its
    // own.
    runTask(std::move(second));
    runTask(std::move(first));

    EXPECT_EQ(rig.count("POST", "/api/v1/security/documents/upload-e2e"), 1u);
    EXPECT_EQ(fake->documentCount(), before + 1);
    EXPECT_EQ(rig.lastToast(), q("Document ajouté au coffre chiffré."));
    EXPECT_EQ(toastCount(), 1u);
    EXPECT_FALSE(vm.isUploading());
}

TEST_F(SecurityCenterTest, TheFileIsReadOffTheInterfaceThread)
{
    const QString path = writeFile(q("statuts.pdf"), "%PDF-1.4 version du jour");
    {
        // Held from before the call, so work handed to the pool cannot start until the release.
        vermix::testing::PoolHold pool;
        auto upload = vm.uploadDocument(path);
        // The flag is up as soon as the call returns, before the file has been read. This is what
        // turns away a second upload started meanwhile.
        EXPECT_TRUE(vm.isUploading());
        // Nothing was read inside the call: the pool reads the file as it then is.
        writeFile(q("statuts.pdf"), "%PDF-1.4 version signée");
        pool.release();
        runTask(std::move(upload));
    }
    ASSERT_EQ(rig.count("POST", "/api/v1/security/documents/upload-e2e"), 1u);
    ASSERT_FALSE(vm.documents().empty());
    // Finding the later version shows that the read took place after the file was rewritten. A
    // read inside the call would have sent "version du jour".
    EXPECT_EQ(fake->documentBytes(vm.documents().front().id), "%PDF-1.4 version signée");
    EXPECT_FALSE(vm.isUploading());
}

TEST_F(SecurityCenterTest, BlankRetentionIsLeftOutAndATypedTitleIsTrimmed)
{
    vm.setDocumentTitle(q("  Bail commercial 2026 "));
    vm.setRetentionUntil(q("   "));
    // The body is built directly, without a server. "eA==" is the base64 of the single letter x.
    const SecureDocumentUploadBody body = vm.uploadBody(q("notes"), "eA==");
    EXPECT_EQ(body.title, "Bail commercial 2026");
    EXPECT_FALSE(body.retentionUntil);
    // Without a title the file name is used, and "notes" has no extension to lose.
    vm.setDocumentTitle(QString());
    EXPECT_EQ(vm.uploadBody(q("notes"), "eA==").title, "notes");
}

TEST_F(SecurityCenterTest, AFileThatCannotBeReadOrIsTooLargeSendsNothing)
{
    // One limit for every upload of the program: the imports refuse the same size.
    const QString big = temp.filePath(q("archives.zip"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused.
        ASSERT_TRUE(file.resize(kMaxUploadFileBytes + 1)); // sparse: nothing is written
    }
    // The second path is the temporary folder itself: a directory exists but cannot be read as a
    // file, and gets the same message as a missing one.
    const std::pair<QString, const char*> cases[] = {
        {temp.filePath(q("absent.pdf")), "Impossible de lire le fichier sélectionné."},
        {temp.path(), "Impossible de lire le fichier sélectionné."},
        {big, "Fichier trop volumineux : « archives.zip » dépasse 50 Mo."},
    };
    for (const auto& [path, message] : cases) {
        runTask(vm.uploadDocument(path));
        EXPECT_EQ(rig.lastToast(), q(message));
        EXPECT_FALSE(vm.isUploading());
    }
    // Checked after the loop, so it covers the three cases together.
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(SecurityCenterTest, ARefusedUploadKeepsTheFormAndDoesNotReload)
{
    rig.server->reply("POST", "/api/v1/security/documents/upload-e2e", FakeReply::error(413, "Document trop volumineux."));
    vm.setDocumentTitle(q("Kbis 2026"));
    runTask(vm.uploadDocument(writeFile(q("kbis.pdf"), "%PDF")));
    EXPECT_EQ(rig.lastToast(), q("Upload chiffré impossible : Document trop volumineux."));
    EXPECT_EQ(vm.documentTitle(), q("Kbis 2026"));
    // This test never calls load, so a single read of the summary would already mean a reload.
    EXPECT_EQ(rig.count("GET", "/api/v1/security/summary"), 0u);
}

TEST_F(SecurityCenterTest, DownloadSavesTheBytesUnderASafeNameThenReloads)
{
    runTask(vm.load());
    SecureDocumentDto document = vm.documents().front();
    // The name comes with the document and may hold folders. The panel must be offered a plain
    // name, without the path or the leading dot: "../../.bashrc" becomes "bashrc".
    document.fileName = "../../.bashrc";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    chosenPath = folder.filePath(q("copie.pdf"));
    runTask(vm.download(document));

    ASSERT_EQ(proposedNames.size(), 1);
    EXPECT_EQ(proposedNames[0], q("bashrc"));
    // Read back from the path the panel answered, which decides where the file goes. The proposed
    // name is only a suggestion.
    const QByteArray saved = readAll(*chosenPath);
    EXPECT_TRUE(saved.startsWith("%PDF-"));
    EXPECT_EQ(rig.lastToast(), q("Document déchiffré et téléchargé."));
    // One read from the load at the top and one from the reload after saving.
    EXPECT_EQ(rig.count("GET", "/api/v1/security/summary"), 2u);
}

TEST_F(SecurityCenterTest, TheDownloadIsWrittenOffTheInterfaceThread)
{
    runTask(vm.load());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    chosenPath = folder.filePath(q("statuts.pdf"));
    {
        vermix::testing::PoolHold pool;
        auto download = vm.download(vm.documents().front());
        // Runs the event loop until the picker has noted its name, the point where the download
        // has its bytes and only the writing is left.
        ASSERT_TRUE(vermix::testing::waitUntil([&] { return proposedNames.size() == 1; }));
        // The panel answered: the writing waits for the pool, and nothing is said before it is done.
        EXPECT_FALSE(QFile::exists(*chosenPath));
        EXPECT_EQ(toastCount(), 0u);
        pool.release();
        runTask(std::move(download));
    }
    EXPECT_TRUE(readAll(*chosenPath).startsWith("%PDF-"));
    EXPECT_EQ(rig.lastToast(), q("Document déchiffré et téléchargé."));
}

TEST_F(SecurityCenterTest, CancellingTheSavePanelShowsNothingAndDoesNotReload)
{
    runTask(vm.load());
    // chosenPath was left empty, so the picker answers as a cancelled panel does.
    runTask(vm.download(vm.documents().front()));
    EXPECT_EQ(toastCount(), 0u);
    // The one read is the load above.
    EXPECT_EQ(rig.count("GET", "/api/v1/security/summary"), 1u);
}

TEST_F(SecurityCenterTest, AFailedDownloadSaysWhyAndAsksNothing)
{
    SecureDocumentDto ghost;
    // An id the fake does not hold, so the server's own refusal ends up in the toast.
    ghost.id = 987654;
    runTask(vm.download(ghost));
    EXPECT_EQ(rig.lastToast(), q("Téléchargement impossible : Document introuvable."));
    // The panel opens only once the document has arrived, so a failed download never asks where to
    // save it.
    EXPECT_TRUE(proposedNames.isEmpty());
}

// A gzip answer that does not inflate, or whose stream stops short inside a
// matching length, is a failure: the user is told, and nothing is saved.
TEST(SecurityCenterBrokenAnswers, NothingIsSavedAndTheFailureIsSaidInFrench)
{
    using vermix::testing::RawHttpServer;
    const QByteArray pdf = "%PDF-1.7\n" + QByteArray(20000, 'x') + "\n%%EOF\n";
    const QByteArray whole = RawHttpServer::gzipped(pdf);
    // The length of 10 is given because the bytes include zeros, and a QByteArray built from the
    // bare pointer would stop at the first one. The last case is a complete stream, which is
    // refused as well.
    const std::pair<const char*, QByteArray> cases[] = {
        {"does not inflate", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "pas du deflate"},
        {"cut short", whole.left(whole.size() / 2)},
        {"whole, though asked as it is", whole},
    };
    for (const auto& [name, coded] : cases) {
        SCOPED_TRACE(name);
        RawHttpServer raw({RawHttpServer::gzipReply(coded, "application/pdf")});
        AppConfig config;
        config.api.baseUrl = raw.baseUrl().toStdString();
        ApiService api(config, std::make_shared<CryptoService>(), ApiService::Options {false, std::chrono::seconds(5)});
        ToastService toast;
        SecurityCenterViewModel vm(api, toast);
        QTemporaryDir folder;
        // Counts the panels opened. It is declared outside the picker, which captures it by
        // reference.
        int panels = 0;
        vm.setSaveLocationPicker([&](QString) -> QCoro::Task<std::optional<QString>> {
            ++panels;
            std::optional<QString> chosen = folder.filePath(q("statuts.pdf"));
            co_return chosen;
        });
        SecureDocumentDto document;
        document.id = 4;
        document.fileName = "statuts.pdf";
        runTask(vm.download(document));

        ASSERT_EQ(toast.toasts().size(), 1u);
        EXPECT_EQ(toast.toasts().front().message, q("Téléchargement impossible : Réponse du serveur incomplète ou illisible."));
        EXPECT_EQ(toast.toasts().front().type, ToastType::error);
        EXPECT_EQ(panels, 0);
        // The folder must hold no file at all, not even a partial one.
        EXPECT_TRUE(QDir(folder.path()).isEmpty());

        // The screen's reads, JSON in gzip, fail the same way, in French.
        runTask(vm.load());
        // One toast more than after the download, although the load makes several reads. The
        // newest toast is at the front of the list.
        ASSERT_EQ(toast.toasts().size(), 2u);
        EXPECT_TRUE(toast.toasts().front().message.startsWith(q("Chargement sécurité impossible : Réponse du serveur ")))
            << toast.toasts().front().message.toStdString();
        EXPECT_TRUE(vm.documents().empty());
    }
}

TEST_F(SecurityCenterTest, TabsAreMadeOnlyFromTheirExactTitles)
{
    EXPECT_EQ(securityCenterTabNamed(q("Coffre")), SecurityCenterTab::vault);
    EXPECT_EQ(securityCenterTabNamed(q("Prévisionnel")), SecurityCenterTab::forecast);
    // Neither the case nor the accents are forgiven: a near miss gives no tab rather than a
    // default one.
    EXPECT_FALSE(securityCenterTabNamed(q("coffre")));
    EXPECT_FALSE(securityCenterTabNamed(q("Previsionnel")));
}

} // namespace

// ---- Display texts -------------------------------------------------------------------

#include "ViewModels/Security/SecurityTexts.hpp"

namespace {

TEST(SecurityTexts, SizesMoneyTimesAndBandsReadAsTheScreenShowsThem)
{
    using namespace vermix::securitytext;
    // Units are decimal: 1500 bytes are 1.5 Ko. The unit is chosen before rounding, so 999999
    // stays in Ko and reads 1000.0, and Mo begins at exactly 1000000.
    EXPECT_EQ(formatBytes(0), q("0.0 Ko"));
    EXPECT_EQ(formatBytes(1500), q("1.5 Ko"));
    EXPECT_EQ(formatBytes(999999), q("1000.0 Ko"));
    EXPECT_EQ(formatBytes(1000000), q("1.0 Mo"));
    EXPECT_EQ(formatBytes(148221), q("148.2 Ko"));
    EXPECT_EQ(money(12500), q("12500 €"));
    // Rounding to whole euros keeps the sign, so a small debt reads "-0".
    EXPECT_EQ(money(-0.4), q("-0 €"));
    EXPECT_EQ(money(-340.5), q("-340 €")); // ties to even, as printf does
    // A full timestamp loses its seconds and zone, and its T becomes a space. A date alone comes
    // back unchanged.
    EXPECT_EQ(auditTime("2026-03-05T14:22:10Z"), q("2026-03-05 14:22"));
    EXPECT_EQ(auditTime("2026-03-05"), q("2026-03-05"));
    // With just the module set, the separator and the spaces around the missing parts remain.
    AuditEventDto bare;
    bare.module = "auth";
    EXPECT_EQ(auditCaption(bare), q("auth ·  "));
    SecureDocumentDto short_;
    short_.fileName = "a.pdf";
    short_.fileSize = 1500;
    // A hash shorter than the part normally shown is printed whole, still followed by the
    // ellipsis.
    short_.sha256Hex = "abc";
    EXPECT_EQ(documentCaption(short_), q("a.pdf · 1.5 Ko · SHA-256 abc…"));
    // Both thresholds belong to the band above them: 85 is already good and 60 already fair.
    EXPECT_EQ(scoreBand(85), ScoreBand::good);
    EXPECT_EQ(scoreBand(84), ScoreBand::fair);
    EXPECT_EQ(scoreBand(60), ScoreBand::fair);
    EXPECT_EQ(scoreBand(59), ScoreBand::poor);
}

} // namespace
