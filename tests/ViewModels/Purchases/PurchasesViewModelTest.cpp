// The purchases view model against the fake server over loopback: the five
// reads, the analysis upload as a multipart form, every write with its exact
// request, reload and toast, and the refusals, damaged answers and bad form
// values that must leave the screen usable and send nothing twice.

#include "ViewModels/Purchases/PurchasesViewModel.hpp"

#include "ViewModels/FrenchDates.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/ModuleRig.hpp"
#include "support/PoolHold.hpp"
#include "support/TestFiles.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace vermix {
namespace {

using testing::FakePurchases;
using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// These ids and the literals in the expected bodies come from the data that installPurchases gives
// the fake server, so a change there has to be followed here. Invoice 60, for instance, reappears
// in the correction body as amount_ttc 486 and account 615500.
constexpr std::int64_t kUnpostedInvoice = 60; // Garage Moreau GM-2025-118, 486.00 TTC, account 615500
constexpr std::int64_t kNamelessInvoice = 63;  // no number, empty supplier name
constexpr std::int64_t kPostedInvoice = 59;    // Imprimerie Durand F-2025-0312, 540.00 TTC, posted, unpaid
// Starts with the PDF signature and is short enough to compare whole: the upload test checks the
// received part against it byte for byte.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n");

// Builds an invoice by hand so that a write can be tested without loading the list first. Fields
// other than the id and the total keep the DTO's defaults, and those blanks are what bring out the
// fallback texts when such an invoice is posted.
PurchaseInvoiceDto invoiceWith(std::int64_t id, double amountTtc = 0)
{
    PurchaseInvoiceDto invoice;
    invoice.id = id;
    invoice.amountTtc = amountTtc;
    return invoice;
}

// Carries nothing but the invoice id, which is enough for the tests where postAnalyzedInvoice must
// refuse before it sends a request.
PurchaseAnalyzeResultDto resultFor(std::int64_t invoiceId)
{
    PurchaseAnalyzeResultDto result;
    result.invoiceId = invoiceId;
    return result;
}

// GoogleTest builds a new fixture for each test, so invoice numbering, recorded requests, toasts
// and files start afresh. Member order matters: members are initialised from top to bottom, and
// both references below are taken from the rig.
class PurchasesViewModelTest : public ::testing::Test {
protected:
    // Declared before rig because the callback given to the rig assigns it. If it came after, its
    // own initialisation would wipe a value stored while the rig was being built.
    std::shared_ptr<FakePurchases> purchases;
    testing::ModuleRig<PurchasesViewModel> rig {[this](FakeServer& server) { purchases = testing::installPurchases(server); }};
    // Bound once, when the fixture is built. The view model reference dangles as soon as rig.vm is
    // reset, which is why the lifetime test at the end goes through the rig instead.
    FakeServer& server = *rig.server;
    PurchasesViewModel& vm = *rig.vm;
    // Removes its folder and the files in it when the fixture is destroyed, so the tests do no
    // cleanup of their own.
    QTemporaryDir dir;

    // Returns the full path, ready for analyzeInvoice. Writing the same name a second time
    // replaces the content, which the thread test relies on.
    QString writeFile(const QString& name, const QByteArray& bytes) { return testing::writeTestFile(dir, name, bytes); }

    // Looks in the list the view model holds now, not in the server's data, so a load or an
    // analysis with its reload must have come first. The result is a copy and stays valid when a
    // later reload replaces the list. An unknown id throws, which fails the test at once instead
    // of passing a blank invoice on.
    PurchaseInvoiceDto invoice(std::int64_t id) const
    {
        for (const auto& i : vm.invoices())
            if (i.id == id)
                return i;
        throw std::runtime_error("no invoice " + std::to_string(id));
    }

    // Leaves the GET requests out, so a test can demand exactly one write even though a reload
    // followed it.
    std::vector<RecordedRequest> writes() const { return rig.writes(); }
    // Counts since the last clearRequests and matches the path without its query. Zero therefore
    // proves that an action did not reload the list.
    std::size_t listReads() const { return rig.count("GET", "/api/v1/purchases/invoices"); }
    QString lastToast() const { return rig.lastToast(); }
    // Keeps the event loop running while it polls, so loads started by a plain setter can
    // progress. It gives up with false after ten seconds, hence the ASSERT_TRUE around its calls.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }
};

// ---- Reads ----------------------------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, LoadReadsTheListThenTheChartAndCategoriesOnlyWhileEmpty)
{
    runTask(vm.load());
    auto requests = server.requests();
    // An ASSERT rather than an EXPECT, because the next lines index the vector and would read past
    // its end if a request were absent.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/api/v1/purchases/invoices?limit=200");
    EXPECT_EQ(requests[1].target, "/api/v1/accounting/accounts");
    EXPECT_EQ(requests[2].target, "/api/v1/fixed-assets/categories");
    EXPECT_EQ(vm.invoices().size(), 14u);
    EXPECT_EQ(vm.invoices().front().id, kNamelessInvoice); // the server's order
    EXPECT_FALSE(vm.accounts().empty());
    EXPECT_FALSE(vm.fixedAssetCategories().empty());
    EXPECT_FALSE(vm.isLoading());

    // Forgets the first three requests so that the count below belongs to the second load alone:
    // one list read, no chart, no categories.
    server.clearRequests();
    runTask(vm.load());
    EXPECT_EQ(server.requests().size(), 1u); // the chart and categories are kept once loaded
}

// A failed list read must not end the load early: the chart is still requested, and because it
// comes back empty it is requested again on the next load.
TEST_F(PurchasesViewModelTest, FailedListShowsTheBannerStillTriesTheChartAndEmptyChartIsReadAgain)
{
    struct Case {
        const char* name;
        FakeReply reply;
        // Compared as a prefix. The refusal carries the server's own words, while the damaged
        // answer ends in a parser message that the test leaves open.
        QString banner;
    };
    // The damaged case sends a text where the id should be a number. The whole answer is then
    // rejected with a banner, instead of a list with a half-read invoice.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(503, "Service achats indisponible"),
         QStringLiteral("Impossible de charger les achats : Service achats indisponible")},
        {"damaged", FakeReply::json(200, R"({"invoices": [{"id": "soixante"}]})"),
         QStringLiteral("Impossible de charger les achats : ")},
    };
    // An object without accounts leaves the chart empty. The scripted reply stays in force across
    // both cases, which is what makes the chart read repeat.
    server.reply("GET", "/api/v1/accounting/accounts", FakeReply::json(200, "{}"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("GET", "/api/v1/purchases/invoices", c.reply);
        server.clearRequests();
        runTask(vm.load());
        ASSERT_TRUE(vm.errorMessage().has_value());
        EXPECT_TRUE(vm.errorMessage()->startsWith(c.banner)) << vm.errorMessage()->toStdString();
        EXPECT_TRUE(vm.invoices().empty());
        EXPECT_EQ(rig.count("GET", "/api/v1/accounting/accounts"), 1u); // empty chart: read every time
        EXPECT_FALSE(vm.isLoading());
    }
    // Installing again after clearScripts gives the server its purchase answers back with fresh
    // data, and points purchases at that new state so that later checks do not look at the old
    // one.
    server.clearScripts();
    purchases = testing::installPurchases(server);
    runTask(vm.load());
    EXPECT_FALSE(vm.errorMessage().has_value()); // cleared by the next load
    EXPECT_EQ(vm.invoices().size(), 14u);
}

// Sets the line between absent and damaged: an object with no invoices key counts as an empty
// list, whereas the wrongly typed id in the test above raises the banner.
TEST_F(PurchasesViewModelTest, ListWithoutInvoicesKeyIsEmptyAndNoError)
{
    server.reply("GET", "/api/v1/purchases/invoices", FakeReply::json(200, "{}"));
    runTask(vm.load());
    EXPECT_TRUE(vm.invoices().empty());
    EXPECT_FALSE(vm.errorMessage().has_value());
}

TEST_F(PurchasesViewModelTest, TabChangeLoadsThatTabOnlyOnChange)
{
    // Invoices is the tab a new view model starts on, so this is no change. Events are processed
    // once to give a queued load the chance to show itself before the checks.
    vm.setSelectedTab(PurchasesTab::invoices);
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.isLoading()); // a load would have started at once
    EXPECT_TRUE(server.requests().empty());

    vm.setSelectedTab(PurchasesTab::schedule);
    // The setter returns no task to run, so the test polls. It waits for the flag as well as the
    // data, since the data may be published before the load has ended.
    ASSERT_TRUE(waitFor([&] { return vm.paymentSchedule().has_value() && !vm.isLoadingSchedule(); }));
    vm.setSelectedTab(PurchasesTab::suppliers);
    ASSERT_TRUE(waitFor([&] { return !vm.suppliers().empty() && !vm.isLoadingSuppliers(); }));
    vm.setSelectedTab(PurchasesTab::schedule);
    // The schedule is already there from the first visit and says nothing about a new load. The
    // request count does: it goes from 1 to 2 because coming back to a tab is again a change.
    ASSERT_TRUE(waitFor([&] { return rig.count("GET", "/api/v1/purchases/payment-schedule") == 2; }));
    vm.setSelectedTab(PurchasesTab::dashboard);
    ASSERT_TRUE(waitFor([&] { return vm.dashboard().has_value() && !vm.isLoadingDashboard(); }));
    // The three other tabs load their own data and leave the invoice list alone.
    EXPECT_EQ(listReads(), 0u);

    const auto& schedule = *vm.paymentSchedule();
    // The overdue and upcoming lists are optionals inside an optional schedule. The size is
    // asserted first because front() on an empty vector is undefined.
    ASSERT_EQ(schedule.overdue->size(), 1u);
    EXPECT_EQ(schedule.overdue->front().daysOverdue, 9);
    EXPECT_EQ(schedule.upcoming->size(), 2u); // the posted invoices: 61 and 62
    EXPECT_EQ(purchasesTabTitle(PurchasesTab::schedule), QStringLiteral("Échéancier"));
    EXPECT_EQ(purchasesTabFromTitle(QStringLiteral("Tableau de bord")), PurchasesTab::dashboard);
    // The lookup wants the title as displayed. Another text yields no tab, so callers must handle
    // the empty optional.
    EXPECT_FALSE(purchasesTabFromTitle(QStringLiteral("factures")).has_value());
}

// Separates two outcomes that look alike: a failed read keeps the old schedule and toasts, while a
// JSON null is a valid answer that clears it without a toast.
TEST_F(PurchasesViewModelTest, TabLoadsKeepTheirDataOnFailureAndPublishNullAsAbsent)
{
    runTask(vm.loadPaymentSchedule());
    ASSERT_TRUE(vm.paymentSchedule().has_value());

    server.reply("GET", "/api/v1/purchases/payment-schedule", FakeReply::error(500, "Échéancier indisponible"));
    runTask(vm.loadPaymentSchedule());
    EXPECT_TRUE(vm.paymentSchedule().has_value());
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger l'échéancier : Échéancier indisponible"));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);

    // Counted beforehand because the last toast is still the error from the failed read; only an
    // unchanged count shows that null raised no new one.
    const auto toasts = rig.toast.toasts().size();
    server.reply("GET", "/api/v1/purchases/payment-schedule", FakeReply::json(200, "null"));
    runTask(vm.loadPaymentSchedule());
    EXPECT_FALSE(vm.paymentSchedule().has_value());
    EXPECT_EQ(rig.toast.toasts().size(), toasts);

    // A number where the list should be: a 200 status does not help, and the unreadable body is
    // reported like a refusal.
    server.reply("GET", "/api/v1/purchases/suppliers", FakeReply::json(200, R"({"suppliers": 4})"));
    runTask(vm.loadSuppliers());
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Impossible de charger les fournisseurs : ")));
    server.reply("GET", "/api/v1/purchases/dashboard", FakeReply::error(502, "Passerelle"));
    runTask(vm.loadDashboard());
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger le tableau de bord : Passerelle"));
    // A flag left set after a failure would keep the screen looking busy, so the three are checked
    // after the refusal, the damaged answer and the null.
    EXPECT_FALSE(vm.isLoadingSuppliers() || vm.isLoadingDashboard() || vm.isLoadingSchedule());
}

TEST_F(PurchasesViewModelTest, AnOlderListAnswerArrivingLastIsDropped)
{
    // The first request gets an empty list held back for 400 ms, the second gets invoice 7 at
    // once. The answers thus arrive in the reverse order of the requests.
    server.replySequence("GET", "/api/v1/purchases/invoices",
                         {FakeReply::json(200, R"({"invoices": []})").after(std::chrono::milliseconds(400)),
                          FakeReply::json(200, R"({"invoices": [{"id": 7, "amount_ht": 1, "amount_tva": 0.2,
                              "amount_ttc": 1.2, "confidence": 99}]})")});
    auto slow = vm.load();
    // The second load may start only once the server has counted the first request. Otherwise the
    // two could arrive in either order and swap the scripted answers.
    ASSERT_TRUE(waitFor([&] { return server.count("GET", "/api/v1/purchases/invoices") == 1; }));
    runTask(vm.load());
    // Lets the late answer come in before the checks. If it were applied, the list would be empty
    // here instead of holding invoice 7.
    runTask(std::move(slow));
    ASSERT_EQ(vm.invoices().size(), 1u);
    EXPECT_EQ(vm.invoices().front().id, 7);
    EXPECT_FALSE(vm.isLoading());
}

// ---- Analysis -----------------------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, UploadIsOneFilePartWithTheFileNameAndBytesThenShowsTheResult)
{
    const QString path = writeFile(QStringLiteral("facture durand.pdf"), kPdf);
    runTask(vm.analyzeInvoice(path));

    const auto uploads = server.requests("POST", "/api/v1/purchases/analyze");
    ASSERT_EQ(uploads.size(), 1u);
    const RecordedRequest& upload = uploads.front();
    EXPECT_EQ(upload.target, "/api/v1/purchases/analyze");
    // Only the beginning is compared, because the boundary that follows is chosen by the sender
    // for the request.
    EXPECT_TRUE(upload.header("Content-Type").value_or("").starts_with("multipart/form-data; boundary="));
    ASSERT_EQ(upload.parts.size(), 1u);
    EXPECT_EQ(upload.parts[0].name, "file");
    EXPECT_EQ(upload.parts[0].filename, "facture durand.pdf");
    EXPECT_EQ(upload.parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(upload.parts[0].content, kPdf.toStdString());

    ASSERT_TRUE(vm.lastAnalyzeResult().has_value());
    // The fake server numbers analysed invoices upward from 64, so other tests expect 65 for a
    // second analysis and 66 for a third.
    EXPECT_EQ(vm.lastAnalyzeResult()->invoiceId, 64);
    EXPECT_TRUE(vm.lastOcrPreview().startsWith(QStringLiteral("IMPRIMERIE DURAND")));
    EXPECT_EQ(lastToast(), QStringLiteral("Imprimerie Durand · TTC 255.00 · confiance 93%"));
    EXPECT_EQ(rig.lastToastType(), ToastType::success);
    // A successful analysis reloads the list once by itself. That is what puts invoice 64 at the
    // front, and it is also why tests can call invoice(64) without a load.
    EXPECT_EQ(listReads(), 1u);
    EXPECT_EQ(vm.invoices().front().id, 64);
    EXPECT_FALSE(vm.isAnalyzing());
}

// Two rules in one run: the call returns before the file has been read, and a second call made
// while the first is under way does nothing.
TEST_F(PurchasesViewModelTest, TheFileIsReadOffTheInterfaceThreadAndASecondStartMeanwhileIsIgnored)
{
    const QString path = writeFile(QStringLiteral("facture durand.pdf"), kPdf);
    const QByteArray signedCopy = kPdf + "% signée\n";
    {
        // Keeps the thread pool occupied, so a read queued there cannot begin before release. This
        // turns the order of events into something the test decides rather than a race.
        vermix::testing::PoolHold pool;
        auto analysis = vm.analyzeInvoice(path);
        // The flag is raised within the call itself, before the file is read, and it is what turns
        // the second call away.
        EXPECT_TRUE(vm.isAnalyzing());
        // Nothing was read inside the call: the pool reads the file as it then is.
        writeFile(QStringLiteral("facture durand.pdf"), signedCopy);
        auto again = vm.analyzeInvoice(path);
        // Must come before the tasks are run: the analysis waits for the pool and could not finish
        // while it is held.
        pool.release();
        runTask(std::move(analysis));
        runTask(std::move(again));
    }
    const auto uploads = server.requests("POST", "/api/v1/purchases/analyze");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    // The file was rewritten after the call but before the release. Receiving the longer, signed
    // bytes proves that the read took place on the pool, not inside analyzeInvoice.
    EXPECT_EQ(uploads[0].parts[0].content, signedCopy.toStdString());
    EXPECT_FALSE(vm.isAnalyzing());
}

TEST_F(PurchasesViewModelTest, AFileNameWithQuotesOrLineBreaksCannotForgeTheUploadHeaders)
{
    // A name that is legal on Linux but would break a naive Content-Disposition line.
    const QString path = dir.filePath(QStringLiteral("devis \"final\"\r\nContent-Type: text-html.pdf"));
    {
        // Written with a plain stream, using the name as encoded for the file system, so that
        // quotes, carriage return and line feed reach the disk as they are. The inner block closes
        // the stream before the upload reads the file.
        std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
        out << kPdf.toStdString();
        ASSERT_TRUE(out.good());
    }
    runTask(vm.analyzeInvoice(path));
    const auto uploads = server.requests("POST", "/api/v1/purchases/analyze");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].name, "file");
    // If the line break in the name went through raw, the text after it would be read as a header
    // of the part and could replace this content type.
    EXPECT_EQ(uploads[0].parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(uploads[0].parts[0].content, kPdf.toStdString());
    // How the quotes and breaks are encoded is left open; the test demands just that no line feed
    // survives in the name.
    EXPECT_EQ(uploads[0].parts[0].filename.find('\n'), std::string::npos);
}

// Starts from a good analysis, then runs through failures. Whatever stops an analysis, the card on
// screen and the list must stay as they were and the view model must be ready for the next file.
TEST_F(PurchasesViewModelTest, BadFilesAndRefusedOrDamagedAnalysesKeepTheEarlierResult)
{
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("premiere.pdf"), kPdf)));
    ASSERT_TRUE(vm.lastAnalyzeResult().has_value());
    const std::int64_t shown = vm.lastAnalyzeResult()->invoiceId;

    const QString big = dir.filePath(QStringLiteral("scan-enorme.pdf"));
    {
        // One byte over the limit is the smallest size that must be refused. The block closes the
        // file again before the analysis opens it.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxUploadFileBytes + 1)); // sparse: nothing is written
    }
    struct Case {
        const char* name;
        QString path;
        // Left empty, the fake server answers by its own rules, or the request is not sent in the
        // first place.
        std::optional<FakeReply> script;
        QString toast;
        // Tells apart where the refusal happens: 0 for files the view model turns away itself, 1
        // for those the server has to judge. The format is judged by the server, so notes.docx
        // does leave the machine.
        std::size_t uploads; // requests that reach the server
    };
    // Order matters. A scripted answer stays in force after its case, since the loop clears just
    // the recorded requests; the cases that script the analysis therefore come last.
    const std::vector<Case> cases {
        {"missing file", dir.filePath(QStringLiteral("disparue.pdf")), {},
         QStringLiteral("Impossible de lire le fichier sélectionné."), 0},
        {"folder", dir.path(), {}, QStringLiteral("Impossible de lire le fichier sélectionné."), 0},
        {"empty file", writeFile(QStringLiteral("vide.pdf"), {}), {},
         QStringLiteral("Le fichier « vide.pdf » est vide : aucune facture à analyser."), 0},
        {"oversized file", big, {}, QStringLiteral("Fichier trop volumineux : « scan-enorme.pdf » dépasse 50 Mo."), 0},
        {"not a PDF or an image", writeFile(QStringLiteral("notes.docx"), "PK\x03\x04 word"), {},
         QStringLiteral("Analyse impossible : Format non pris en charge : « notes.docx » n'est ni un PDF ni une image "
                        "JPG ou PNG."),
         1},
        {"refused analysis", writeFile(QStringLiteral("flou.jpg"), "\xFF\xD8\xFF\xE0 flou"),
         FakeReply::error(422, "Document illisible : aucune facture reconnue."),
         QStringLiteral("Analyse impossible : Document illisible : aucune facture reconnue."), 1},
        {"malformed answer", writeFile(QStringLiteral("b.pdf"), kPdf), FakeReply::json(200, R"({"invoice_id": "x"})"),
         QStringLiteral("Analyse impossible : "), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        if (c.script)
            server.reply("POST", "/api/v1/purchases/analyze", *c.script);
        runTask(vm.analyzeInvoice(c.path));
        // A prefix again, because the malformed answer ends in a parser message that is not
        // spelled out here. For the other cases the prefix is the complete text.
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(rig.lastToastType(), ToastType::error);
        EXPECT_EQ(server.count("POST", "/api/v1/purchases/analyze"), c.uploads);
        EXPECT_EQ(listReads(), 0u); // nothing reloaded
        ASSERT_TRUE(vm.lastAnalyzeResult().has_value());
        EXPECT_EQ(vm.lastAnalyzeResult()->invoiceId, shown);
        EXPECT_FALSE(vm.isAnalyzing());
    }
}

// The files share one analysis slot, and a start during a running analysis is ignored. Dropped
// files therefore have to be awaited one by one, or the later ones would be lost.
TEST_F(PurchasesViewModelTest, DroppedFilesAreAnalysedOneAfterTheOtherInListOrder)
{
    runTask(vm.analyzeDroppedFiles({}));
    EXPECT_TRUE(server.requests().empty());

    const QStringList paths {writeFile(QStringLiteral("a.pdf"), kPdf), writeFile(QStringLiteral("b.png"), "\x89PNG\r\n\x1A\n.."),
                             writeFile(QStringLiteral("c.pdf"), kPdf)};
    runTask(vm.analyzeDroppedFiles(paths));
    const auto uploads = server.requests("POST", "/api/v1/purchases/analyze");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].parts[0].filename, "a.pdf");
    EXPECT_EQ(uploads[1].parts[0].filename, "b.png");
    EXPECT_EQ(uploads[2].parts[0].filename, "c.pdf");
    // Strictly in turn: each upload comes after the previous analysis' reload.
    const auto all = server.requests();
    // Keeps just the uploads and the list reads, as their methods. Files sent side by side could
    // put two POSTs next to each other; in turn, three files give POST, GET three times over.
    std::vector<std::string> order;
    for (const auto& r : all)
        if (r.path == "/api/v1/purchases/analyze" || r.path == "/api/v1/purchases/invoices")
            order.push_back(r.method);
    EXPECT_EQ(order, (std::vector<std::string> {"POST", "GET", "POST", "GET", "POST", "GET"}));
    EXPECT_EQ(rig.toast.toasts().size(), 3u);
    // Numbering starts at 64, so the third file is 66, and its result has replaced the two before
    // it.
    EXPECT_EQ(vm.lastAnalyzeResult()->invoiceId, 66); // the last one
}

TEST_F(PurchasesViewModelTest, PickedFileIsAnalysedAndACancelledPanelSendsNothing)
{
    QString asked;
    // Empty stands for a cancelled panel. The lambda captures it by reference, so giving it a
    // value later changes what the same panel answers.
    std::optional<QString> answer;
    // A coroutine that takes the title by value, so the text lives in its own frame. The captured
    // locals must outlive its use, which holds because both picks are run to their end in this
    // test.
    vm.setOpenPanel([&](QString title) -> QCoro::Task<std::optional<QString>> {
        asked = title;
        co_return answer;
    });
    runTask(vm.pickAndAnalyzeInvoice());
    EXPECT_EQ(asked, QStringLiteral("Sélectionner une facture d'achat (PDF, JPG, PNG)"));
    EXPECT_TRUE(server.requests().empty());

    answer = writeFile(QStringLiteral("choisie.pdf"), kPdf);
    runTask(vm.pickAndAnalyzeInvoice());
    ASSERT_EQ(server.count("POST", "/api/v1/purchases/analyze"), 1u);
    EXPECT_EQ(server.requests("POST", "/api/v1/purchases/analyze")[0].parts[0].filename, "choisie.pdf");
}

// ---- Corrections ----------------------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, CorrectionSendsTheExactBodyReloadsAndAnswersTrue)
{
    runTask(vm.load());
    InvoiceEditableFields fields = InvoiceEditableFields::from(invoice(kUnpostedInvoice));
    fields.supplierVat = QStringLiteral("FR33613782357");
    // The form keeps the date in the shape that bindingWrite produces. The day-first 03/06/2025
    // therefore leaves as 2025-06-03, the third of June and not the sixth of March.
    fields.invoiceDate = FrenchDateFormat::bindingWrite(QStringLiteral("03/06/2025"));
    // A decimal comma, as typed in French, must arrive as the JSON number 1234.5.
    fields.amountHt = QStringLiteral("1234,5");
    server.clearRequests();

    EXPECT_TRUE(runTask(vm.saveInvoiceCorrection(invoice(kUnpostedInvoice), fields)));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].target, "/api/v1/purchases/invoices/60");
    // Compared as text, which also pins the key order and the number format: 81 and 486 go out
    // without decimals. The amounts are not reconciled either: 1234.5 plus 81 makes 1315.5, yet
    // the total stays at 486.
    EXPECT_EQ(sent[0].plainBody(),
              R"({"supplier_name":"Garage Moreau","supplier_vat":"FR33613782357","invoice_number":"GM-2025-118",)"
              R"("invoice_date":"2025-06-03","amount_ht":1234.5,"amount_tva":81,"amount_ttc":486,)"
              R"("expense_account_number":"615500"})");
    EXPECT_EQ(listReads(), 1u);
    // Read from the list after the reload, so the value has gone to the server and come back.
    EXPECT_DOUBLE_EQ(invoice(kUnpostedInvoice).amountHt, 1234.5);
}

TEST_F(PurchasesViewModelTest, CorrectionWithEveryTextEmptySendsOnlyTheAmounts)
{
    InvoiceEditableFields fields;
    // The account is the one text that has to be emptied by hand here. An empty text drops its key
    // from the body instead of being sent as an empty string, while the three amounts go out as 0.
    fields.expenseAccount.clear();
    EXPECT_TRUE(runTask(vm.saveInvoiceCorrection(invoiceWith(kUnpostedInvoice), fields)));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].plainBody(), R"({"amount_ht":0,"amount_tva":0,"amount_ttc":0})");
}

TEST_F(PurchasesViewModelTest, BadAmountsAndDatesAreRefusedByNameAndNothingIsSent)
{
    struct Case {
        const char* name;
        // A pointer to member lets a case spoil a single field. The others keep the values taken
        // from a sound invoice, so the toast can come from that field alone.
        QString InvoiceEditableFields::*field;
        QString typed;
        QString toast;
    };
    // The group after the space in 1 25,50 has two digits instead of three, so it is refused
    // rather than read as 125.5. The dates show that bindingWrite passes on text it cannot
    // convert, since the toast quotes 31/02/2025 exactly as typed.
    const std::vector<Case> cases {
        {"broken grouping", &InvoiceEditableFields::amountHt, QStringLiteral("1 25,50"),
         QStringLiteral("Montant HT — Saisie invalide : « 1 25,50 » n'est pas un nombre.")},
        {"currency sign inside", &InvoiceEditableFields::amountTva, QStringLiteral("81 € 5"),
         QStringLiteral("TVA — Saisie invalide : « 81 € 5 » n'est pas un nombre.")},
        {"word", &InvoiceEditableFields::amountTtc, QStringLiteral("douze"),
         QStringLiteral("Montant TTC — Saisie invalide : « douze » n'est pas un nombre.")},
        {"impossible date", &InvoiceEditableFields::invoiceDate, FrenchDateFormat::bindingWrite(QStringLiteral("31/02/2025")),
         QStringLiteral("Date de facture invalide : « 31/02/2025 ». Saisissez une date JJ/MM/AAAA.")},
        {"two-digit year", &InvoiceEditableFields::invoiceDate, FrenchDateFormat::bindingWrite(QStringLiteral("03/06/25")),
         QStringLiteral("Date de facture invalide : « 03/06/25 ». Saisissez une date JJ/MM/AAAA.")},
    };
    const PurchaseInvoiceDto target = invoiceWith(kUnpostedInvoice, 486);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceEditableFields fields = InvoiceEditableFields::from(target);
        fields.*c.field = c.typed;
        server.clearRequests();
        EXPECT_FALSE(runTask(vm.saveInvoiceCorrection(target, fields)));
        // Saving and posting from the card go through the same field checks, and both answer false
        // before a request is made. A bad amount can therefore not be half saved and then posted.
        EXPECT_FALSE(runTask(vm.postAnalyzedInvoice(resultFor(kUnpostedInvoice), fields)));
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(rig.lastToastType(), ToastType::error);
    }
}

TEST_F(PurchasesViewModelTest, RefusedCorrectionToastsAnswersFalseAndStillReloads)
{
    server.reply("PUT", "/api/v1/purchases/invoices/{id}", FakeReply::error(409, "Facture verrouillée."));
    const PurchaseInvoiceDto target = invoiceWith(kUnpostedInvoice);
    EXPECT_FALSE(runTask(vm.saveInvoiceCorrection(target, InvoiceEditableFields::from(target))));
    EXPECT_EQ(lastToast(), QStringLiteral("Enregistrement impossible : Facture verrouillée."));
    // A refused correction reloads the list even so, unlike a refused posting, payment or
    // deletion, and unlike a correction refused on the way to posting the card.
    EXPECT_EQ(listReads(), 1u);
}

// ---- Posting ----------------------------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, RowPostingSendsTheDescriptionAndAccountThenToastsAndReloads)
{
    runTask(vm.load());
    server.clearRequests();
    runTask(vm.postInvoice(invoice(kUnpostedInvoice)));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target, "/api/v1/purchases/invoices/60/post-accounting");
    // The description is put together from the number and the supplier name, joined by a dash. The
    // account is the invoice's own, and the supplier is created by the server if need be.
    EXPECT_EQ(sent[0].plainBody(), R"({"description_override":"Facture achat GM-2025-118 - Garage Moreau",)"
                                   R"("expense_account_number":"615500","auto_create_supplier":true})");
    EXPECT_EQ(lastToast(), QStringLiteral("Facture GM-2025-118 comptabilisée."));
    EXPECT_EQ(listReads(), 1u);
    // The new status comes from the reloaded list, not from a change made locally.
    EXPECT_EQ(invoice(kUnpostedInvoice).status, "posted");
    EXPECT_FALSE(vm.isPosting(kUnpostedInvoice));
}

TEST_F(PurchasesViewModelTest, InvoiceWithoutNumberSupplierOrAccountUsesTheFallbackTexts)
{
    server.reply("POST", "/api/v1/purchases/invoices/{id}/post-accounting", FakeReply::json(200, "{}"));
    // This invoice has neither number, supplier nor account, so the description shows both
    // placeholders and the account falls back to 607000.
    runTask(vm.postInvoice(invoiceWith(kNamelessInvoice)));
    ASSERT_EQ(writes().size(), 1u);
    // The raw strings use the delimiter j because the body contains a closing parenthesis followed
    // by a quote, which would end a plain raw string too early.
    EXPECT_EQ(writes()[0].plainBody(), R"j({"description_override":"Facture achat (sans numéro) - (fournisseur inconnu)",)j"
                                       R"j("expense_account_number":"607000","auto_create_supplier":true})j");
}

// An invoice counts as taken from the moment its posting starts, and the row and the card share
// that mark. An invoice already posted is left alone without a word.
TEST_F(PurchasesViewModelTest, DoubleClickPostsOnceAndAPostedInvoiceSendsNothing)
{
    runTask(vm.load());
    server.clearRequests();
    // The delay keeps the first posting open while the second click and the card are tried.
    server.reply("POST", "/api/v1/purchases/invoices/{id}/post-accounting",
                 FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));
    auto first = vm.postInvoice(invoice(kUnpostedInvoice));
    EXPECT_TRUE(vm.isPosting(kUnpostedInvoice));
    auto second = vm.postInvoice(invoice(kUnpostedInvoice));
    // The card of the same invoice is refused too while the row posts it.
    EXPECT_FALSE(runTask(vm.postAnalyzedInvoice(resultFor(kUnpostedInvoice),
                                                InvoiceEditableFields::from(invoice(kUnpostedInvoice)))));
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(server.count("POST", "/api/v1/purchases/invoices/60/post-accounting"), 1u);
    // The card is turned away before its correction step, so the invoice is not modified while the
    // row posts it.
    EXPECT_EQ(server.count("PUT", "/api/v1/purchases/invoices/60"), 0u);

    const auto toasts = rig.toast.toasts().size();
    server.clearRequests();
    runTask(vm.postInvoice(invoice(kPostedInvoice)));
    runTask(vm.deleteInvoice(invoice(kPostedInvoice)));
    EXPECT_TRUE(server.requests().empty());
    // Posting and deleting a posted invoice both return silently, so the toast count is the same
    // as before.
    EXPECT_EQ(rig.toast.toasts().size(), toasts);
}

TEST_F(PurchasesViewModelTest, FailedPostingToastsFreesTheInvoiceAndDoesNotReload)
{
    server.reply("POST", "/api/v1/purchases/invoices/{id}/post-accounting",
                 FakeReply::error(422, "Exercice clôturé."));
    runTask(vm.postInvoice(invoiceWith(kUnpostedInvoice)));
    EXPECT_EQ(lastToast(), QStringLiteral("Comptabilisation impossible : Exercice clôturé."));
    EXPECT_EQ(rig.toast.toasts().size(), 1u);
    // Freed after the failure, so the user can try the same invoice again.
    EXPECT_FALSE(vm.isPosting(kUnpostedInvoice));
    EXPECT_EQ(listReads(), 0u);
}

// Posting from the card takes two requests in a strict order: the correction first, then the
// posting, so that the books receive the values shown in the form.
TEST_F(PurchasesViewModelTest, CardSavesThenPostsAndGoesAway)
{
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("durand.pdf"), kPdf)));
    const PurchaseAnalyzeResultDto result = *vm.lastAnalyzeResult();
    InvoiceEditableFields fields = InvoiceEditableFields::from(result);
    fields.amountTtc = QStringLiteral("255,00");
    server.clearRequests();

    EXPECT_TRUE(runTask(vm.postAnalyzedInvoice(result, fields)));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT /api/v1/purchases/invoices/64");
    EXPECT_EQ(sent[0].plainBody(),
              R"({"supplier_name":"Imprimerie Durand","supplier_vat":"FR96412345670","invoice_number":"F-2025-0377",)"
              R"("invoice_date":"2025-06-18","amount_ht":212.5,"amount_tva":42.5,"amount_ttc":255,)"
              R"("expense_account_number":"606300"})");
    EXPECT_EQ(sent[1].method + " " + sent[1].target, "POST /api/v1/purchases/invoices/64/post-accounting");
    // The card sends one set description, without number or supplier, where the row builds its own
    // from both.
    EXPECT_EQ(sent[1].plainBody(), R"({"description_override":"Facture achat OCR","expense_account_number":"606300",)"
                                   R"("auto_create_supplier":true})");
    EXPECT_EQ(lastToast(), QStringLiteral("Facture comptabilisée."));
    EXPECT_FALSE(vm.lastAnalyzeResult().has_value());
    EXPECT_EQ(listReads(), 1u);
    // Asks the fake server's state directly, so the check does not depend on what the view model
    // shows.
    EXPECT_EQ(purchases->invoice(64)->status, "posted");
}

// The posting depends on the correction. Once the PUT is refused, going on would book the
// uncorrected values, so the card stays with the invoice free for another attempt.
TEST_F(PurchasesViewModelTest, CardStopsAtARefusedCorrectionAndKeepsTheCard)
{
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("durand.pdf"), kPdf)));
    const PurchaseAnalyzeResultDto result = *vm.lastAnalyzeResult();
    server.clearRequests();
    server.reply("PUT", "/api/v1/purchases/invoices/{id}", FakeReply::error(422, "Numéro de facture déjà utilisé."));
    EXPECT_FALSE(runTask(vm.postAnalyzedInvoice(result, InvoiceEditableFields::from(result))));
    EXPECT_EQ(server.count("POST", "/api/v1/purchases/invoices/64/post-accounting"), 0u);
    EXPECT_EQ(lastToast(), QStringLiteral("Enregistrement impossible : Numéro de facture déjà utilisé."));
    EXPECT_TRUE(vm.lastAnalyzeResult().has_value());
    EXPECT_FALSE(vm.isPosting(64));
    EXPECT_EQ(listReads(), 0u);
}

TEST_F(PurchasesViewModelTest, CardPostingLeavesANewerResultOfAnotherInvoice)
{
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("a.pdf"), kPdf)));
    const PurchaseAnalyzeResultDto first = *vm.lastAnalyzeResult();
    // Scripted for invoice 64 by its exact path. The 300 ms hold the posting open while the second
    // file is analysed.
    server.reply("POST", "/api/v1/purchases/invoices/64/post-accounting",
                 FakeReply::json(200, "{}").after(std::chrono::milliseconds(300)));
    auto posting = vm.postAnalyzedInvoice(first, InvoiceEditableFields::from(first));
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("b.pdf"), kPdf)));
    EXPECT_TRUE(runTask(std::move(posting)));
    ASSERT_TRUE(vm.lastAnalyzeResult().has_value());
    // A finished posting removes the card only if it still shows the invoice that was posted. Here
    // 64 was posted but 65 is on screen, so it stays.
    EXPECT_EQ(vm.lastAnalyzeResult()->invoiceId, 65);
}

TEST_F(PurchasesViewModelTest, RowPostingOfTheCardsInvoiceRemovesTheCard)
{
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("a.pdf"), kPdf)));
    runTask(vm.postInvoice(invoice(64)));
    EXPECT_FALSE(vm.lastAnalyzeResult().has_value());

    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("b.pdf"), kPdf)));
    runTask(vm.postInvoice(invoice(kUnpostedInvoice)));
    // The card now shows invoice 65 and the row posted 60.
    EXPECT_TRUE(vm.lastAnalyzeResult().has_value()); // another invoice's card stays
}

// ---- Payment and deletion -----------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, PaymentStatusSendsStatusAndAmountAndReloadsTheScheduleOnlyOnItsTab)
{
    // Needs no loaded list, since the id goes straight into the request. Half of 540 is 270, which
    // the body carries without decimals.
    runTask(vm.updatePaymentStatus(kPostedInvoice, QStringLiteral("partial"), 540 * 0.5));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method + " " + writes()[0].target, "PUT /api/v1/purchases/invoices/59/payment");
    EXPECT_EQ(writes()[0].plainBody(), R"({"status":"partial","paid_amount":270})");
    EXPECT_EQ(lastToast(), QStringLiteral("Statut de paiement mis à jour."));
    EXPECT_EQ(listReads(), 1u);
    // The view model is still on the invoices tab, so the schedule is not read. The same call is
    // repeated below with the schedule tab open, and there it is read once.
    EXPECT_EQ(rig.count("GET", "/api/v1/purchases/payment-schedule"), 0u);

    vm.setSelectedTab(PurchasesTab::schedule);
    ASSERT_TRUE(waitFor([&] { return vm.paymentSchedule().has_value() && !vm.isLoadingSchedule(); }));
    server.clearRequests();
    // Without an amount the paid_amount key is left out, rather than sent as null or 0.
    runTask(vm.updatePaymentStatus(kPostedInvoice, QStringLiteral("paid"), std::nullopt));
    EXPECT_EQ(writes()[0].plainBody(), R"({"status":"paid"})");
    EXPECT_EQ(listReads(), 1u);
    EXPECT_EQ(rig.count("GET", "/api/v1/purchases/payment-schedule"), 1u);
    // Walks both lists of the schedule through pointers. Either list may be absent, and an absent
    // one is treated as empty.
    for (const auto* items : {&vm.paymentSchedule()->overdue, &vm.paymentSchedule()->upcoming})
        for (const auto& item : items->value_or(std::vector<PurchasePaymentScheduleItemDto> {}))
            EXPECT_NE(item.id, kPostedInvoice); // paid: off the schedule

    // An invoice not in the books yet has nothing to pay.
    server.clearRequests();
    runTask(vm.updatePaymentStatus(kUnpostedInvoice, QStringLiteral("paid"), std::nullopt));
    EXPECT_EQ(lastToast(), QStringLiteral("Mise à jour impossible : Comptabilisez la facture avant d'enregistrer son paiement."));
    EXPECT_EQ(listReads(), 0u);
}

// The deletion mark blocks a second request while the first is open and must be lifted after a
// failure, or the retry further down would send nothing.
TEST_F(PurchasesViewModelTest, DeletionSendsOnceRemovesTheCardOfThatInvoiceAndCanBeRetriedAfterAFailure)
{
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("a.pdf"), kPdf)));
    server.clearRequests();
    // The 150 ms keep the first deletion open while the second is tried.
    server.replySequence("DELETE", "/api/v1/purchases/invoices/{id}",
                         {FakeReply::error(500, "Erreur interne").after(std::chrono::milliseconds(150))});
    auto first = vm.deleteInvoice(invoice(64));
    EXPECT_TRUE(vm.isDeleting(64));
    runTask(vm.deleteInvoice(invoice(64)));
    runTask(std::move(first));
    EXPECT_EQ(server.count("DELETE", "/api/v1/purchases/invoices/64"), 1u);
    // The failed deletion toasts the server's reason and leaves the list unread.
    EXPECT_EQ(lastToast(), QStringLiteral("Suppression impossible : Erreur interne"));
    EXPECT_FALSE(vm.isDeleting(64));
    EXPECT_EQ(listReads(), 0u);

    server.clearScripts();
    purchases = testing::installPurchases(server); // fresh state: invoice 64 is the new analysis again
    // The new server state knows nothing of the first analysis, so the file is analysed again to
    // have invoice 64 in the list and on the card.
    runTask(vm.analyzeInvoice(writeFile(QStringLiteral("a.pdf"), kPdf)));
    server.clearRequests();
    runTask(vm.deleteInvoice(invoice(64)));
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/purchases/invoices/64");
    EXPECT_EQ(lastToast(), QStringLiteral("Facture F-2025-0377 supprimée."));
    EXPECT_FALSE(vm.lastAnalyzeResult().has_value());
    EXPECT_FALSE(purchases->invoice(64).has_value());
}

// ---- Supplier record ------------------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, OpeningASupplierFillsTheForm)
{
    runTask(vm.openSupplierDetail(24));
    ASSERT_TRUE(vm.selectedSupplierDetail().has_value());
    EXPECT_EQ(vm.selectedSupplierDetail()->invoices->size(), 2u);
    EXPECT_EQ(vm.editSupplierEmail(), QStringLiteral("commandes@pepinieres-lyonnais.fr"));
    EXPECT_EQ(vm.editSupplierPaymentTerms(), QStringLiteral("30"));
    EXPECT_EQ(vm.editSupplierVatRegime(), QStringLiteral("debits"));

    // Opening another supplier has to overwrite the whole form. A field the record lacks becomes
    // empty, or takes the default regime debits, so nothing of supplier 24 remains.
    runTask(vm.openSupplierDetail(22)); // Rhône Énergie: no IBAN, no regime
    EXPECT_TRUE(vm.editSupplierIban().isEmpty());
    EXPECT_EQ(vm.editSupplierVatRegime(), QStringLiteral("debits"));

    server.reply("GET", "/api/v1/purchases/suppliers/{id}", FakeReply::error(404, "Fournisseur introuvable."));
    runTask(vm.openSupplierDetail(99));
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger la fiche fournisseur : Fournisseur introuvable."));
    EXPECT_EQ(vm.selectedSupplierDetail()->id, 22); // the open record stays
}

TEST_F(PurchasesViewModelTest, SavingASupplierSendsTheFormThenReloadsTheListAndTheRecord)
{
    runTask(vm.openSupplierDetail(22));
    // Pairs what is typed as payment terms with the full body expected.
    struct Case {
        QString terms;
        const char* body;
    };
    // An empty text leaves the key out; a sign and surrounding spaces are accepted, so " 45 "
    // gives 45. The -5 is sent as it is, because the form checks that the text is a whole number
    // and leaves the permitted range to the server.
    const std::vector<Case> cases {
        {QString(), R"({"vat_regime":"encaissements"})"},
        {QStringLiteral("+30"), R"({"payment_terms_days":30,"vat_regime":"encaissements"})"},
        {QStringLiteral("-5"), R"({"payment_terms_days":-5,"vat_regime":"encaissements"})"},
        {QStringLiteral(" 45 "), R"({"payment_terms_days":45,"vat_regime":"encaissements"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.toStdString());
        server.clearRequests();
        // The scripted success settles the outcome, so the cases test what is sent and not whether
        // the fake server would accept a term of -5.
        server.reply("PUT", "/api/v1/purchases/suppliers/{id}", FakeReply::json(200, "{}"));
        // Each save refills the form from the server's record: type it again.
        vm.setEditSupplierEmail(QString());
        vm.setEditSupplierPhone(QString());
        vm.setEditSupplierAddress(QString());
        vm.setEditSupplierIban(QString());
        vm.setEditSupplierVatRegime(QStringLiteral("encaissements"));
        vm.setEditSupplierPaymentTerms(c.terms);
        runTask(vm.saveSupplierProfile());
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0].target, "/api/v1/purchases/suppliers/22");
        EXPECT_EQ(writes()[0].plainBody(), c.body);
        EXPECT_EQ(lastToast(), QStringLiteral("Fiche fournisseur mise à jour."));
        // The list first, then the record.
        std::vector<std::string> reads;
        for (const auto& r : server.requests())
            if (r.method == "GET")
                reads.push_back(r.target);
        // The list holds a summary of the supplier and the record fills the form, so both are read
        // after a save, in this order.
        EXPECT_EQ(reads, (std::vector<std::string> {"/api/v1/purchases/suppliers", "/api/v1/purchases/suppliers/22"}));
        EXPECT_FALSE(vm.isSavingSupplier());
    }

    server.clearScripts();
    purchases = testing::installPurchases(server);
    // The form still holds what the last reload of supplier 22 put there. Only two fields are
    // changed, and the real fake record now stores them.
    vm.setEditSupplierPhone(QStringLiteral("04 72 10 44 01"));
    vm.setEditSupplierPaymentTerms(QStringLiteral("45"));
    runTask(vm.saveSupplierProfile());
    EXPECT_EQ(purchases->supplier(22)->phone, "04 72 10 44 01");
    EXPECT_EQ(vm.editSupplierPaymentTerms(), QStringLiteral("45")); // refilled from the server's record
}

// Two kinds of refusal: text that cannot be read stops before a request, while a readable but
// unacceptable term is refused by the server. In both cases the user's typing stays.
TEST_F(PurchasesViewModelTest, SupplierPaymentTermsThatDoNotReadAndRefusalsKeepTheForm)
{
    runTask(vm.openSupplierDetail(21));
    server.clearRequests();
    // 30.5 is a number but not a whole one, and 30 jours is no number at all, so each gets its own
    // wording.
    const std::pair<QString, QString> cases[] {
        {QStringLiteral("30.5"), QStringLiteral("Délai de paiement (jours) — Saisie invalide : « 30.5 » doit être un nombre entier de jours.")},
        {QStringLiteral("30 jours"), QStringLiteral("Délai de paiement (jours) — Saisie invalide : « 30 jours » n'est pas un nombre.")},
    };
    for (const auto& [terms, refusal] : cases) {
        vm.setEditSupplierPaymentTerms(terms);
        runTask(vm.saveSupplierProfile());
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ(lastToast(), refusal);
    }
    vm.setEditSupplierPaymentTerms(QStringLiteral("400"));
    vm.setEditSupplierEmail(QStringLiteral("compta@durand.fr"));
    runTask(vm.saveSupplierProfile());
    EXPECT_EQ(lastToast(),
              QStringLiteral("Enregistrement impossible : Le délai de paiement doit être compris entre 0 et 365 jours."));
    EXPECT_EQ(vm.editSupplierEmail(), QStringLiteral("compta@durand.fr"));
    EXPECT_EQ(vm.editSupplierPaymentTerms(), QStringLiteral("400"));
    // A reload would refill the form from the server's record and wipe the typed address and the
    // 400.
    EXPECT_EQ(rig.count("GET", "/api/v1/purchases/suppliers"), 0u);
}

// ---- Fixed asset from an invoice ------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, AssetSheetTakesTheFirstCategoryAndItsDefaults)
{
    // Typed before the sheet opens, to see whether opening replaces it. Without loaded categories
    // there is no default duration to take, so 12 survives.
    vm.setCreateAssetDurationMonths(QStringLiteral("12"));
    vm.openCreateAssetSheet(invoiceWith(56));
    EXPECT_EQ(vm.createAssetCategory(), QStringLiteral("informatique")); // no categories: the default key
    EXPECT_EQ(vm.createAssetDurationMonths(), QStringLiteral("12"));    // kept

    runTask(vm.load());
    vm.openCreateAssetSheet(invoice(56));
    EXPECT_EQ(vm.createAssetCategory(), QStringLiteral("informatique"));
    // With categories loaded, the first one brings its own duration, and 36 replaces the 12.
    EXPECT_EQ(vm.createAssetDurationMonths(), QStringLiteral("36"));
    vm.chooseCreateAssetCategory(QStringLiteral("mobilier"));
    EXPECT_EQ(vm.createAssetDurationMonths(), QStringLiteral("120"));
    // An unknown key is accepted as the category, but it has no duration to offer, so the 120 from
    // mobilier stays.
    vm.chooseCreateAssetCategory(QStringLiteral("inconnue"));
    EXPECT_EQ(vm.createAssetCategory(), QStringLiteral("inconnue"));
    EXPECT_EQ(vm.createAssetDurationMonths(), QStringLiteral("120"));
}

TEST_F(PurchasesViewModelTest, ConfirmingTheAssetSendsTheFormAndClosesTheSheet)
{
    runTask(vm.load());
    struct Case {
        const char* name;
        std::int64_t invoice; // one asset per invoice
        bool depreciable;
        QString duration;
        const char* body;
    };
    // The duration is optional: left empty, its key is dropped. When the asset is not depreciable
    // the text is not even parsed, so abc raises no refusal and is not sent.
    const std::vector<Case> cases {
        {"depreciable", kUnpostedInvoice, true, QStringLiteral("60"),
         R"({"category":"mobilier","duration_months":60,"method":"declining","is_depreciable":true})"},
        {"empty duration", 50, true, QString(), R"({"category":"mobilier","method":"declining","is_depreciable":true})"},
        {"not depreciable", kNamelessInvoice, false, QStringLiteral("abc"),
         R"({"category":"mobilier","method":"declining","is_depreciable":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        vm.openCreateAssetSheet(invoice(c.invoice));
        vm.chooseCreateAssetCategory(QStringLiteral("mobilier"));
        vm.setCreateAssetMethod(QStringLiteral("declining"));
        vm.setCreateAssetIsDepreciable(c.depreciable);
        // Set last on purpose of order: opening the sheet and choosing a category both write a
        // duration, and mobilier would turn the 60 back into 120.
        vm.setCreateAssetDurationMonths(c.duration);
        runTask(vm.confirmCreateAsset());
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0].method + " " + writes()[0].target, "POST /api/v1/fixed-assets/from-invoice/" + std::to_string(c.invoice));
        EXPECT_EQ(writes()[0].plainBody(), c.body);
        EXPECT_EQ(lastToast(), QStringLiteral("Immobilisation créée depuis la facture · voir l'onglet Immobilisations."));
        // The sheet is open as long as this invoice is set, so clearing it is what closes the
        // sheet.
        EXPECT_FALSE(vm.createAssetInvoice().has_value());
        EXPECT_FALSE(vm.isCreatingAsset());
        EXPECT_TRUE(server.requests("GET", "/api/v1/purchases/invoices").empty()); // nothing reloaded
    }
}

TEST_F(PurchasesViewModelTest, RefusedOrUnreadableAssetKeepsTheSheetOpen)
{
    runTask(vm.load());
    vm.openCreateAssetSheet(invoice(kUnpostedInvoice));
    server.clearRequests();
    // Unreadable text is refused by the field's name before a request goes out.
    vm.setCreateAssetDurationMonths(QStringLiteral("3 ans"));
    runTask(vm.confirmCreateAsset());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(lastToast(), QStringLiteral("Durée (mois) — Saisie invalide : « 3 ans » n'est pas un nombre."));

    vm.setCreateAssetDurationMonths(QStringLiteral("36"));
    // The second reply has a success status but an empty body. The view model cannot read an asset
    // from it and reports an error, with the sheet and its 36 months left in place.
    for (const FakeReply& reply : {FakeReply::error(422, "Facture déjà immobilisée."), FakeReply::json(201, "{}")}) {
        server.reply("POST", "/api/v1/fixed-assets/from-invoice/{id}", reply);
        runTask(vm.confirmCreateAsset());
        EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Erreur : "))) << lastToast().toStdString();
        EXPECT_TRUE(vm.createAssetInvoice().has_value());
        EXPECT_EQ(vm.createAssetDurationMonths(), QStringLiteral("36"));
        EXPECT_FALSE(vm.isCreatingAsset());
    }
}

// ---- Lifetime -----------------------------------------------------------------------------------------

TEST_F(PurchasesViewModelTest, ViewModelGoneWhilePostingEndsQuietly)
{
    server.reply("POST", "/api/v1/purchases/invoices/{id}/post-accounting",
                 FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));
    // Called through the rig because the next line destroys the object. The reply is delayed by
    // 200 ms and so arrives after that.
    auto task = rig.vm->postInvoice(invoiceWith(kUnpostedInvoice));
    rig.vm.reset();
    // The task still has to reach its end. Code that runs after the reply must first check that
    // the view model exists, since its members are gone by then.
    EXPECT_NO_THROW(runTask(std::move(task)));
}

} // namespace
} // namespace vermix
