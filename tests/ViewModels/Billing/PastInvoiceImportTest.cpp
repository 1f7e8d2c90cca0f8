// The import of past invoices and the corrections against the fake server over
// loopback: the exact multipart bytes of the upload (a file name cannot forge
// its headers), the review fields and sheet, the exact confirmation and
// correction bodies with their reloads and toasts, the files and answers that
// are refused with nothing sent, and the double starts that send once.

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"
#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"

#include "support/FakeServerBilling.hpp"
#include "support/FakeServerBillingImport.hpp"
#include "support/ModuleRig.hpp"
#include "support/PoolHold.hpp"
#include "support/RawHttpServer.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

// GoogleTest finds a PrintTo by argument-dependent lookup, and QString lives in the global
// namespace, so this overload has to stay outside vermix. Without it a failed comparison would
// print the string as a container of single characters. The quotes make leading and trailing
// spaces visible in the message.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vermix {
namespace {

using namespace std::chrono_literals;
using testing::FakeBilling;
using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

const std::string kAnalyzePath = "/api/v1/billing/invoices/import/analyze";

// Builds the sample invoice as a text PDF from its printed lines. Tests call it again to get the
// bytes they expect, for instance when one call is written to disk and another is compared with
// the upload, so it must give identical bytes on each call.
std::string rousseauPdf()
{
    // The values come back in other forms in the review: the date 14/11/2024 as 2024-11-14, and
    // the amounts as texts with a point and two decimals. The totals agree, 1500 + 300 = 1800.
    // Changing a line here changes the expectations of the tests that import this sample.
    return testing::textPdf({"ATELIER VERT SARL", "FACTURE FA-2024-0112", "Date : 14/11/2024",
                             "Client : Cabinet Rousseau Avocats", "Total HT : 1500.00 EUR", "TVA : 300.00 EUR",
                             "Total TTC : 1800.00 EUR"});
}

// Runs the real view models against the fake server, with a fresh server, screen and folder for
// each test because GoogleTest builds a new fixture object every time. The order of the members
// matters: the references below take their targets from rig, and members are initialised in the
// order they are declared.
class PastInvoiceImportTest : public ::testing::Test {
protected:
    // Declared before rig so that it already exists whenever rig's callback assigns it. Declared
    // after, its own initialisation could wipe out a service stored earlier.
    std::shared_ptr<FakeBilling> billing;
    testing::ModuleRig<BillingViewModel> rig {[this](FakeServer& server) { billing = testing::installBilling(server); }};
    BillingViewModel& vm = *rig.vm;
    // The word import is special only at the start of a module directive in C++20, so it may serve
    // as a member name. A statement that begins with "import." is an ordinary member access.
    PastInvoiceImportViewModel& import = vm.pastInvoiceImport();
    InvoiceCorrectionViewModel& correction = vm.invoiceCorrection();
    FakeServer& server = *rig.server;
    // Removed with its contents when the fixture is destroyed, so the same file name can be used
    // in several tests without a clash.
    QTemporaryDir dir;

    // Writes the bytes under the given name and returns the full path. Opening the stream empties
    // a file that already exists, which lets a test replace the content of a path it has already
    // handed over.
    QString writeFile(const QString& name, const std::string& bytes)
    {
        const QString path = dir.filePath(name);
        // encodeName turns the name into the encoding the file system expects, which matters for
        // accents and odd characters. Binary mode keeps newline bytes untouched, since the uploads
        // are compared byte for byte.
        std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
        out << bytes;
        // An ASSERT cannot be used here, because it returns without a value and this helper
        // returns a path. The stream is closed on return, so the caller receives the path of a
        // finished file.
        EXPECT_TRUE(out.good());
        return path;
    }

    QString lastToast() const { return rig.lastToast(); }
    ToastType lastToastType() const { return rig.lastToastType(); }

    // Imports the sample PDF and returns the review's analysis.
    SalesInvoiceAnalyzeResultDto importRousseau()
    {
        runTask(import.importInvoice(writeFile(QStringLiteral("rousseau.pdf"), rousseauPdf())));
        EXPECT_TRUE(vm.activeSheet() && vm.activeSheet()->analysis());
        // Forgets the upload and the reads that follow it, so that a test counts only what it
        // causes itself. Left in, the invoice reload of the import would make the later "exactly
        // one reload" checks see two.
        server.clearRequests();
        // Returned by value, so the id stays usable after a confirmation has closed the sheet that
        // held the analysis.
        return *vm.activeSheet()->analysis();
    }

    // Looks in the list the view model has loaded, not in the fake service, so finding an invoice
    // also shows that the list was reloaded. The reference points into that list and should not be
    // kept across another load.
    const SalesInvoiceDto& invoice(std::int64_t id) const
    {
        for (const auto& i : vm.invoices())
            if (i.id == id)
                return i;
        // GoogleTest reports an escaped exception as a failure of the test, so callers need no
        // check for a missing invoice.
        throw std::runtime_error("no invoice");
    }
};

// ---- Upload ----------------------------------------------------------------------------------------

TEST_F(PastInvoiceImportTest, UploadsTheExactMultipartFormAndAFileNameCannotForgeItsHeaders)
{
    // The exact bytes, on a bare listener that answers every request with an analysis.
    const std::string pdf = rousseauPdf();
    // The name holds quotes, a line break and text shaped like a header. Copied as it is into the
    // part's header, it would end the filename early and start a header line of its own.
    const QString path = writeFile(QStringLiteral("facture \"2024\"\r\nContent-Type: text-html.pdf"), pdf);
    // The bare listener keeps the request as raw bytes, where the fake server hands over parts
    // that are already parsed. The same analysis object also answers the reads that follow the
    // upload, although those ask for lists.
    testing::RawHttpServer raw({testing::RawHttpServer::jsonReply(200, R"({"id": 9, "invoice_number": "FA-1",
        "invoice_type": "standard", "customer_name": "X", "issue_date": "2024-11-14", "status": "draft",
        "payment_status": "unpaid", "paid_amount": 0, "amount_ht": 1, "amount_tva": 0.2, "amount_ttc": 1.2})")});
    AppConfig config;
    config.api.baseUrl = raw.baseUrl().toStdString();
    config.api.timeoutSeconds = 30;
    ApiService::Options options;
    options.e2eEnabled = false;
    ApiService api(config, std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt)), options);
    ToastService toast;
    {
        // A second screen, wired to the bare listener. The fixture's own view model is left
        // untouched by it, so the later upload of the same path still goes to the fake server.
        BillingViewModel screen(api, toast);
        runTask(screen.pastInvoiceImport().importInvoice(path));
        EXPECT_TRUE(screen.activeSheet());
    }
    // Only the first request is examined, since the upload precedes the reads. How many reads
    // follow a mismatched answer is not what this test fixes, hence a lower bound.
    ASSERT_GE(raw.requests().size(), 1);
    const QByteArray request = raw.requests().at(0);
    EXPECT_TRUE(request.startsWith("POST /api/v1/billing/invoices/import/analyze HTTP/1.1\r\n"));
    const QByteArray contentType = testing::RawHttpServer::headerOf(request, "Content-Type").value_or(QByteArray());
    // The boundary cannot be known beforehand, so its shape is checked, a prefix and hexadecimal
    // groups of 8-4-4-4-12 in capitals, and its value is captured to rebuild the body. The anchors
    // refuse any further parameter after it.
    const QRegularExpression pattern(
        QStringLiteral("^multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
    const auto match = pattern.match(QString::fromLatin1(contentType));
    ASSERT_TRUE(match.hasMatch()) << contentType.toStdString();
    const std::string boundary = match.captured(1).toStdString();
    // In the file name a quote becomes %22, a carriage return %0D and a line feed %0A, while
    // spaces stay. The name therefore remains one quoted value on one line. The closing boundary
    // carries two more dashes and a final line break.
    const std::string expected = "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"facture %222024%22%0D%0AContent-Type: text-html.pdf\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n" + pdf + "\r\n--" + boundary + "--\r\n";
    // Comparing the whole body, not a search within it, also rules out an extra part, a preamble
    // or a changed byte of the PDF.
    EXPECT_EQ(testing::RawHttpServer::bodyOf(request).toStdString(), expected);

    // The fake service reads one part, named as sent.
    runTask(import.importInvoice(path));
    // Filtering by method and path leaves out the customer and invoice reads that the import makes
    // after its upload.
    const auto uploads = server.requests("POST", kAnalyzePath);
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].name, "file");
    EXPECT_EQ(uploads[0].parts[0].filename, "facture %222024%22%0D%0AContent-Type: text-html.pdf");
    // The type is still the one the client sets, although the file name contains a Content-Type of
    // its own.
    EXPECT_EQ(uploads[0].parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(uploads[0].parts[0].content, pdf);
}

// Fixes the order of an import: upload, then customers, then invoices. The customers are read only
// when none are loaded, which the second half shows.
TEST_F(PastInvoiceImportTest, AnAnalysisFillsTheReviewLoadsTheCustomersFirstThenOpensTheSheetAndReloads)
{
    // A precondition for the three requests below: with customers already loaded the second one
    // would not be sent, and the indexes would shift.
    ASSERT_TRUE(vm.customers().empty());
    runTask(import.importInvoice(writeFile(QStringLiteral("rousseau.pdf"), rousseauPdf())));

    const auto requests = server.requests();
    // A fatal check, because the lines below index the vector.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, kAnalyzePath);
    EXPECT_EQ(requests[1].target, "/api/v1/billing/customers");
    EXPECT_EQ(requests[2].target, "/api/v1/billing/invoices");
    // The fields are texts ready for editing: the date in year-month-day order and the amounts
    // with a point and two decimals, whatever the PDF printed.
    EXPECT_EQ(import.fields(), (ReviewedInvoiceFields {QStringLiteral("Cabinet Rousseau Avocats"),
                                                       QStringLiteral("FA-2024-0112"), QStringLiteral("2024-11-14"),
                                                       QStringLiteral("1500.00"), QStringLiteral("300.00"),
                                                       QStringLiteral("1800.00")}));
    ASSERT_TRUE(vm.activeSheet());
    EXPECT_EQ(vm.activeSheet()->kind, BillingSheetKind::Kind::importReview);
    const std::int64_t id = vm.activeSheet()->analysis()->id;
    // The sheet's id is built from its kind and the invoice's id, so two imported invoices give
    // two different sheets.
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("import-") + QString::number(id));
    EXPECT_FALSE(vm.customers().empty());
    EXPECT_EQ(lastToast(), QStringLiteral("Facture importée (1800.00 €) — client \"Cabinet Rousseau Avocats\" reconnu."));
    EXPECT_EQ(lastToastType(), ToastType::info);
    // The flag is read from the reloaded list, which shows that the new invoice arrived there and
    // not only in the analysis.
    EXPECT_TRUE(invoice(id).isImported.value_or(false));
    EXPECT_FALSE(import.isImporting());

    // With customers already loaded, they are not read again.
    server.clearRequests();
    runTask(import.importInvoice(writeFile(QStringLiteral("autre.pdf"), rousseauPdf())));
    EXPECT_EQ(server.count("GET", "/api/v1/billing/customers"), 0u);
}

TEST_F(PastInvoiceImportTest, TheToastNamesTheCustomerOnlyWhenTheServerMatchedIt)
{
    struct Case {
        // Spliced between two members of the JSON text, so it brings its own trailing comma. The
        // empty string leaves a valid object without the member.
        const char* matched; // the JSON member, or "" when absent
        const char* toast;
    };
    // False and absent give the same wording: a missing flag is treated as no match, even though
    // the answer does carry a customer name.
    const std::vector<Case> cases {
        {R"("is_customer_matched": true,)", "Facture importée (1440.00 €) — client \"Hôtel des Alpes\" reconnu."},
        {R"("is_customer_matched": false,)", "Facture importée (1440.00 €) — client à préciser."},
        {"", "Facture importée (1440.00 €) — client à préciser."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        // Scripted anew for each case. The amounts are JSON integers, and 1440 must still show as
        // 1440.00 in both the toast and the field.
        server.reply("POST", kAnalyzePath, FakeReply::json(200, std::string(R"({"id": 77, "invoice_number": "F-9",
            "invoice_type": "standard", "customer_name": "Hôtel des Alpes", "issue_date": "2025-01-31",
            "status": "draft", "payment_status": "unpaid", "paid_amount": 0, )") + c.matched
            + R"( "amount_ht": 1200, "amount_tva": 240, "amount_ttc": 1440})"));
        runTask(import.importInvoice(writeFile(QStringLiteral("f.pdf"), rousseauPdf())));
        EXPECT_EQ(lastToast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(import.field(ReviewedField::amountHt), QStringLiteral("1200.00"));
        EXPECT_EQ(import.field(ReviewedField::amountTtc), QStringLiteral("1440.00"));
    }
}

// A first import fills the review and the user's typing changes it, so each failing case has
// something to lose. The failures split in two: files refused before sending, with 0 uploads, and
// answers refused after it, with 1.
TEST_F(PastInvoiceImportTest, BadFilesAndRefusedOrDamagedAnalysesChangeNothingAndSayWhyInFrench)
{
    const SalesInvoiceAnalyzeResultDto shown = importRousseau();
    import.setField(ReviewedField::customerName, QStringLiteral("Tapé par l'utilisateur"));
    // Taken after the edit, so the comparison in the loop covers the typed customer name and not
    // just the recognised values.
    const ReviewedInvoiceFields typed = import.fields();
    // Closed beforehand, so that a sheet found open after a failing case could only have been
    // opened by that case.
    vm.setActiveSheet(std::nullopt);
    server.clearRequests();

    const QString big = dir.filePath(QStringLiteral("scan-enorme.pdf"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past the constant, so the case follows the limit if it moves. The expected
        // toast spells that limit out as 50 Mo.
        ASSERT_TRUE(file.resize(kMaxUploadFileBytes + 1)); // sparse: nothing written
    }
    struct Case {
        const char* name;
        QString path;
        std::optional<FakeReply> script;
        QString toast;
        std::size_t uploads;
    };
    // A file that is not a PDF is still sent once: the format is judged by the server and its
    // reason is shown after the prefix. For the two unreadable answers only the prefix is listed,
    // because the rest of the text comes from the decoding error.
    const std::vector<Case> cases {
        {"missing file", dir.filePath(QStringLiteral("disparue.pdf")), {}, QStringLiteral("Impossible de lire le fichier."), 0},
        {"folder", dir.path(), {}, QStringLiteral("Impossible de lire le fichier."), 0},
        {"empty file", writeFile(QStringLiteral("vide.pdf"), ""), {},
         QStringLiteral("Le fichier « vide.pdf » est vide : aucune facture à importer."), 0},
        {"huge file", big, {}, QStringLiteral("Fichier trop volumineux : « scan-enorme.pdf » dépasse 50 Mo."), 0},
        {"not a PDF", writeFile(QStringLiteral("notes.docx"), "PK\x03\x04 word"), {},
         QStringLiteral("Import impossible : Format non pris en charge : « notes.docx » n'est pas un PDF."), 1},
        {"refused analysis", writeFile(QStringLiteral("flou.pdf"), rousseauPdf()),
         FakeReply::error(422, "Document illisible : aucune facture reconnue."),
         QStringLiteral("Import impossible : Document illisible : aucune facture reconnue."), 1},
        {"malformed answer", writeFile(QStringLiteral("b.pdf"), rousseauPdf()), FakeReply::json(200, R"({"id": "x"})"),
         QStringLiteral("Import impossible : "), 1},
        {"answer that is not JSON", writeFile(QStringLiteral("c.pdf"), rousseauPdf()), FakeReply::json(200, "<html>"),
         QStringLiteral("Import impossible : "), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.clearScripts();
        // Each case gets a newly installed service, so a reply scripted for the previous case
        // cannot answer this one.
        billing = testing::installBilling(server);
        if (c.script)
            server.reply("POST", kAnalyzePath, *c.script);
        runTask(import.importInvoice(c.path));
        // Compares the beginning only, which suits the cases whose ending is not spelled out in
        // the table.
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        // The prefix alone is 20 characters long, so a toast that stops there without a reason
        // fails. The shortest local message, "Impossible de lire le fichier.", has 30 and passes.
        EXPECT_GT(lastToast().size(), QStringLiteral("Import impossible : ").size());
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_EQ(server.count("POST", kAnalyzePath.c_str()), c.uploads);
        // A failed import must not reload the list, since nothing changed on the server.
        EXPECT_EQ(server.count("GET", "/api/v1/billing/invoices"), 0u);
        EXPECT_FALSE(vm.activeSheet());
        EXPECT_EQ(import.fields(), typed);
        EXPECT_FALSE(import.isImporting());
    }
    (void)shown;
}

TEST_F(PastInvoiceImportTest, TheSameFileStartedTwiceIsUploadedOnce)
{
    // Slows the existing handler by 300 ms so that the first upload is still under way when the
    // second start comes. The handler is fetched in the capture, before the replacement is
    // registered. Looked up inside the lambda, it would find the lambda itself and call it without
    // end.
    server.handle("POST", kAnalyzePath, [inner = server.handlerFor("POST", kAnalyzePath)](const RecordedRequest& request) {
        FakeReply reply = inner(request);
        return reply.after(300ms);
    });
    const QString path = writeFile(QStringLiteral("rousseau.pdf"), rousseauPdf());
    // The coroutine runs up to its first suspension as soon as it is called, so isImporting is
    // already true on the next line, before runTask waits for the result.
    auto first = import.importInvoice(path);
    EXPECT_TRUE(import.isImporting());
    import.importDroppedFiles({path, writeFile(QStringLiteral("ignoree.pdf"), rousseauPdf())});
    runTask(std::move(first));
    // Neither the repeated path nor the second dropped file was sent. A start during an import is
    // dropped, not queued.
    EXPECT_EQ(server.count("POST", kAnalyzePath.c_str()), 1u);
    EXPECT_TRUE(vm.activeSheet());
}

// Shows where the file is read by changing it between the call and the release of the pool. If the
// call itself did the reading, the first draft text would be uploaded.
TEST_F(PastInvoiceImportTest, TheFileIsReadOffTheInterfaceThread)
{
    const QString path = writeFile(QStringLiteral("rousseau.pdf"), "%PDF-1.4 brouillon");
    {
        // While this holds the pool, a read handed to it cannot begin, which gives the test a
        // certain moment at which to swap the content.
        testing::PoolHold pool;
        auto importing = import.importInvoice(path);
        EXPECT_TRUE(import.isImporting());
        // Nothing was read inside the call: the pool reads the file as it then is.
        writeFile(QStringLiteral("rousseau.pdf"), rousseauPdf());
        // Must come before runTask, which would otherwise wait for a read that cannot start.
        pool.release();
        runTask(std::move(importing));
    }
    const auto uploads = server.requests("POST", kAnalyzePath);
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    // The upload carries the second content, so the read took place after the release.
    EXPECT_EQ(uploads[0].parts[0].content, rousseauPdf());
    EXPECT_FALSE(import.isImporting());
}

TEST_F(PastInvoiceImportTest, TheOpenPanelAsksForOnePdfAndACancelDoesNothing)
{
    QStringList titles;
    // Empty stands for a cancelled panel. The picker captures it by reference, so assigning a path
    // later changes what the same picker answers.
    std::optional<QString> answer;
    import.setOpenFilePicker([&](QString title) -> QCoro::Task<std::optional<QString>> {
        titles << title;
        co_return std::optional<QString>(answer);
    });
    runTask(import.pickAndImportInvoice());
    // The comparison with a one-element list checks the wording of the title and also that the
    // panel was asked for once.
    EXPECT_EQ(titles, QStringList {QStringLiteral("Sélectionner une ancienne facture (PDF)")});
    EXPECT_TRUE(server.requests().empty());
    // A cancel is not an error, so no toast appears either.
    EXPECT_EQ(rig.toast.toasts().size(), 0u);

    answer = writeFile(QStringLiteral("choisie.pdf"), rousseauPdf());
    runTask(import.pickAndImportInvoice());
    const auto uploads = server.requests("POST", kAnalyzePath);
    ASSERT_EQ(uploads.size(), 1u);
    // Only the last component of the path is sent, not the folder. Using at() makes an upload
    // without parts throw instead of reading past the end.
    EXPECT_EQ(uploads[0].parts.at(0).filename, "choisie.pdf");
}

TEST_F(PastInvoiceImportTest, ADropImportsOnlyTheFirstFileAndAnEmptyDropNothing)
{
    import.importDroppedFiles({});
    EXPECT_FALSE(import.isImporting());
    import.importDroppedFiles({writeFile(QStringLiteral("premiere.pdf"), rousseauPdf()),
                               writeFile(QStringLiteral("seconde.pdf"), rousseauPdf())});
    // A drop hands back no task to wait for, so the test polls. The open sheet alone would not
    // tell that the import has ended, so both conditions are needed.
    ASSERT_TRUE(rig.waitFor([&] { return vm.activeSheet().has_value() && !import.isImporting(); }));
    const auto uploads = server.requests("POST", kAnalyzePath);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].parts.at(0).filename, "premiere.pdf");
}

// ---- Confirmation --------------------------------------------------------------------------------------

TEST_F(PastInvoiceImportTest, TheConfirmationSendsTheReviewedFieldsExactlyThenClosesAndReloads)
{
    struct Case {
        const char* name;
        std::vector<std::pair<ReviewedField, QString>> edits;
        // The customer name is the same in each case and always comes first in the body, so the
        // table holds only what follows it.
        std::string body; // after the customer name
    };
    // Amounts are read with a comma or a point, so "1234,56" is sent as 1234.56 and the recognised
    // "300.00" as 300. The three totals are not compared with each other: 1234.56 + 300 is not
    // 1481.47, and the body still goes out. An emptied field loses its key and is not sent as
    // null.
    const std::vector<Case> cases {
        {"as recognised", {}, R"("invoice_number":"FA-2024-0112","issue_date":"2024-11-14","amount_ht":1500,"amount_tva":300,"amount_ttc":1800})"},
        {"decimal comma and point", {{ReviewedField::amountHt, QStringLiteral("1234,56")}, {ReviewedField::amountTtc, QStringLiteral("1481.47")}},
         R"("invoice_number":"FA-2024-0112","issue_date":"2024-11-14","amount_ht":1234.56,"amount_tva":300,"amount_ttc":1481.47})"},
        {"emptied fields are left out", {{ReviewedField::invoiceNumber, {}}, {ReviewedField::issueDate, {}}, {ReviewedField::amountTva, {}}},
         R"("amount_ht":1500,"amount_ttc":1800})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh import for each case, because a successful confirmation closes the sheet and the
        // edits of one case must not reach the next.
        const SalesInvoiceAnalyzeResultDto result = importRousseau();
        for (const auto& [field, text] : c.edits)
            import.setField(field, text);
        import.setField(ReviewedField::customerName, QStringLiteral("Cabinet Rousseau & Associés"));
        runTask(import.confirmImportInvoice());

        const auto writes = rig.writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].method, "PUT");
        EXPECT_EQ(writes[0].target, "/api/v1/billing/invoices/" + std::to_string(result.id));
        // Compared as text, so the order of the keys counts too. The accents and the ampersand go
        // unescaped.
        EXPECT_EQ(writes[0].plainBody(), R"({"customer_name":"Cabinet Rousseau & Associés",)" + c.body);
        EXPECT_EQ(lastToast(), QStringLiteral("Facture importée enregistrée."));
        EXPECT_EQ(lastToastType(), ToastType::success);
        EXPECT_FALSE(vm.activeSheet());
        // One reload belongs to the confirmation. The import's own was cleared by importRousseau.
        EXPECT_EQ(server.count("GET", "/api/v1/billing/invoices"), 1u);
        EXPECT_EQ(qstr(invoice(result.id).customerName), QStringLiteral("Cabinet Rousseau & Associés"));
    }
}

// The client does not check the form of a date. It passes the text on, and the user reads the
// server's reason after the prefix.
TEST_F(PastInvoiceImportTest, ADateInAnotherFormGoesAsTypedAndTheServerSaysWhy)
{
    importRousseau();
    import.setField(ReviewedField::issueDate, QStringLiteral("31/12/2024"));
    runTask(import.confirmImportInvoice());
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_NE(rig.writes()[0].plainBody().find(R"("issue_date":"31/12/2024")"), std::string::npos);
    EXPECT_EQ(lastToast(), QStringLiteral("Enregistrement impossible : Date d'émission invalide."));
    EXPECT_TRUE(vm.activeSheet());
}

TEST_F(PastInvoiceImportTest, AnAmountThatDoesNotReadRefusesTheConfirmationWithTheSheetKept)
{
    // A space that does not separate thousands, a currency sign in the middle and a word without
    // digits. Guessing at any of these could store a wrong amount, so the text is refused as a
    // whole.
    for (const QString& typed : {QStringLiteral("1 2,5"), QStringLiteral("12 € 50"), QStringLiteral("douze")}) {
        SCOPED_TRACE(typed.toStdString());
        // Imports again on each pass, which puts the recognised amount back before the next text
        // is typed.
        importRousseau();
        import.setField(ReviewedField::amountHt, typed);
        runTask(import.confirmImportInvoice());
        EXPECT_TRUE(rig.writes().empty());
        // The toast names the field by its label and quotes the text as typed, so the user can
        // tell which of the three amounts is meant.
        EXPECT_EQ(lastToast(), QStringLiteral("Total HT — Saisie invalide : « ") + typed + QStringLiteral(" » n'est pas un nombre."));
        EXPECT_TRUE(vm.activeSheet());
        EXPECT_EQ(import.field(ReviewedField::amountHt), typed);
    }
}

// Three guards in turn: no sheet, an empty name and a name of one space. Only the strictly empty
// name stops the confirmation, since the text is not trimmed before the test.
TEST_F(PastInvoiceImportTest, NoSheetOrAnEmptyCustomerSendsNothingButABlankNameIsAName)
{
    // Run before any import, so there is no analysis to confirm, and not even a read is sent.
    runTask(import.confirmImportInvoice());
    EXPECT_TRUE(server.requests().empty());

    importRousseau();
    import.setField(ReviewedField::customerName, QString());
    runTask(import.confirmImportInvoice());
    EXPECT_TRUE(rig.writes().empty());
    EXPECT_TRUE(vm.activeSheet());

    import.setField(ReviewedField::customerName, QStringLiteral(" "));
    runTask(import.confirmImportInvoice());
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_TRUE(rig.writes()[0].plainBody().starts_with(R"({"customer_name":" ",)"));
}

TEST_F(PastInvoiceImportTest, ARefusedConfirmationKeepsTheSheetAndAClickedTwiceOneSendsOnce)
{
    const SalesInvoiceAnalyzeResultDto result = importRousseau();
    // The braces stand for the invoice's id in the fake server's route, so the scripted answer
    // fits whichever id the import received.
    const std::string path = "/api/v1/billing/invoices/{id}";
    // The 200 ms keep the first confirmation pending while the second is started.
    server.reply("PUT", path, FakeReply::error(409, "Une facture comptabilisée ne peut plus être modifiée.").after(200ms));
    import.setField(ReviewedField::invoiceNumber, QStringLiteral("FA-2024-0113"));
    auto first = import.confirmImportInvoice();
    EXPECT_TRUE(import.isConfirming());
    // The second click is run first, while the first is still waiting for its answer. It finds the
    // confirmation under way and ends without sending.
    runTask(import.confirmImportInvoice());
    runTask(std::move(first));
    EXPECT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(lastToast(), QStringLiteral("Enregistrement impossible : Une facture comptabilisée ne peut plus être modifiée."));
    EXPECT_EQ(lastToastType(), ToastType::error);
    ASSERT_TRUE(vm.activeSheet());
    // The same analysis is still shown and the typed number is kept, so the user can correct the
    // entry and try again.
    EXPECT_EQ(vm.activeSheet()->analysis()->id, result.id);
    EXPECT_EQ(import.field(ReviewedField::invoiceNumber), QStringLiteral("FA-2024-0113"));
    EXPECT_FALSE(import.isConfirming());
    EXPECT_EQ(server.count("GET", "/api/v1/billing/invoices"), 0u);
}

// ---- Corrections -------------------------------------------------------------------------------------------

class InvoiceCorrectionTest : public PastInvoiceImportTest {
protected:
    // Loads the list and returns a copy of the first invoice that is not posted. The copy outlives
    // later reloads. Customers are not loaded here, and the requests made stay recorded until a
    // test clears them.
    SalesInvoiceDto draft()
    {
        runTask(vm.loadInvoices());
        for (const auto& i : vm.invoices())
            if (i.status != "posted")
                return i;
        throw std::runtime_error("no draft invoice");
    }
};

TEST_F(InvoiceCorrectionTest, OpeningCopiesTheInvoiceOpensTheSheetAtOnceAndReadsTheCustomersBehind)
{
    SalesInvoiceDto invoice = draft();
    // Changed on the copy only, so the server and the loaded list know nothing of these amounts.
    // Finding them in the form shows that it is filled from the invoice passed in, without a new
    // read.
    invoice.amountHt = 1000;
    invoice.amountTva = 200;
    invoice.amountTtc = 1200;
    server.clearRequests();
    correction.openEditInvoiceForm(invoice);
    // The call returns no task: the sheet and the fields are ready on return, before any answer
    // from the server.
    ASSERT_TRUE(vm.activeSheet());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("editInvoice-") + QString::number(invoice.id));
    EXPECT_EQ(correction.field(ReviewedField::amountHt), QStringLiteral("1000.00"));
    EXPECT_EQ(correction.field(ReviewedField::amountTva), QStringLiteral("200.00"));
    EXPECT_EQ(correction.field(ReviewedField::amountTtc), QStringLiteral("1200.00"));
    EXPECT_EQ(correction.field(ReviewedField::customerName), qstr(invoice.customerName));
    // The customers' read needs the event loop, which has not run since the call. The wait below
    // lets it finish.
    EXPECT_TRUE(vm.customers().empty());
    ASSERT_TRUE(rig.waitFor([&] { return !vm.customers().empty(); }));
    EXPECT_EQ(server.count("GET", "/api/v1/billing/customers"), 1u);

    // Customers present: nothing is read.
    server.clearRequests();
    vm.setActiveSheet(std::nullopt);
    correction.openEditInvoiceForm(invoice);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(InvoiceCorrectionTest, SavingSendsTheCorrectionExactlyClosesTheSheetAndReloads)
{
    const SalesInvoiceDto invoice = draft();
    correction.openEditInvoiceForm(invoice);
    // Lets the background read end before the requests are cleared, so it cannot appear among
    // those of the save.
    ASSERT_TRUE(rig.waitFor([&] { return !vm.customers().empty(); }));
    server.clearRequests();
    correction.setField(ReviewedField::customerName, QStringLiteral("Hôtel des Alpes"));
    correction.setField(ReviewedField::invoiceNumber, QString());
    correction.setField(ReviewedField::issueDate, QStringLiteral("2025-06-02"));
    correction.setField(ReviewedField::amountHt, QStringLiteral("1000,5"));
    correction.setField(ReviewedField::amountTva, QStringLiteral("200.1"));
    correction.setField(ReviewedField::amountTtc, QString());
    auto save = correction.saveInvoiceEdits();
    EXPECT_TRUE(correction.isSavingInvoiceEdit());
    runTask(std::move(save));

    const auto writes = rig.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "PUT");
    EXPECT_EQ(writes[0].target, "/api/v1/billing/invoices/" + std::to_string(invoice.id));
    // "1000,5" and "200.1" become plain numbers. The emptied number and total are missing from the
    // body, and a key left out means "keep what is stored", as the last check of this test shows.
    EXPECT_EQ(writes[0].plainBody(),
              R"({"customer_name":"Hôtel des Alpes","issue_date":"2025-06-02","amount_ht":1000.5,"amount_tva":200.1})");
    EXPECT_EQ(lastToast(), QStringLiteral("Facture mise à jour."));
    EXPECT_EQ(lastToastType(), ToastType::success);
    EXPECT_FALSE(vm.activeSheet());
    EXPECT_FALSE(correction.isSavingInvoiceEdit());
    EXPECT_EQ(server.count("GET", "/api/v1/billing/invoices"), 1u);
    // The local variable invoice hides the fixture's method of the same name, hence this->.
    EXPECT_EQ(this->invoice(invoice.id).amountHt, 1000.5);
    // The number was emptied in the form, yet the reloaded invoice still has the old one. Emptying
    // a field here does not erase it on the server.
    EXPECT_EQ(qstr(this->invoice(invoice.id).invoiceNumber), qstr(invoice.invoiceNumber));
}

// Goes through the refusals from the nearest to the farthest: an unreadable amount, an empty
// customer, the server's refusal, and finally no sheet at all. Each step repairs what stopped the
// one before it.
TEST_F(InvoiceCorrectionTest, RefusalsKeepTheSheetAsTypedAndASecondClickSendsNothing)
{
    const SalesInvoiceDto invoice = draft();
    correction.openEditInvoiceForm(invoice);
    ASSERT_TRUE(rig.waitFor([&] { return !vm.customers().empty(); }));
    server.clearRequests();

    // An amount that does not read: nothing is sent.
    correction.setField(ReviewedField::amountTtc, QStringLiteral("10 0"));
    runTask(correction.saveInvoiceEdits());
    EXPECT_TRUE(rig.writes().empty());
    EXPECT_EQ(lastToast(), QStringLiteral("Total TTC — Saisie invalide : « 10 0 » n'est pas un nombre."));

    // An empty customer: silently nothing.
    correction.setField(ReviewedField::amountTtc, QStringLiteral("1200"));
    correction.setField(ReviewedField::customerName, QString());
    runTask(correction.saveInvoiceEdits());
    EXPECT_TRUE(rig.writes().empty());

    // A refusal of the server, the button clicked twice.
    correction.setField(ReviewedField::customerName, QStringLiteral("Mairie de Villeurbanne"));
    server.reply("PUT", "/api/v1/billing/invoices/{id}", FakeReply::error(409, "Facture verrouillée.").after(200ms));
    auto first = correction.saveInvoiceEdits();
    // Started while the first save waits 200 ms for its refusal, so it ends at once without a
    // second request.
    runTask(correction.saveInvoiceEdits());
    runTask(std::move(first));
    EXPECT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(lastToast(), QStringLiteral("Enregistrement impossible : Facture verrouillée."));
    ASSERT_TRUE(vm.activeSheet());
    EXPECT_EQ(vm.activeSheet()->kind, BillingSheetKind::Kind::editInvoice);
    EXPECT_EQ(correction.field(ReviewedField::customerName), QStringLiteral("Mairie de Villeurbanne"));
    EXPECT_FALSE(correction.isSavingInvoiceEdit());
    EXPECT_EQ(server.count("GET", "/api/v1/billing/invoices"), 0u);

    // Without the correction sheet open, saving does nothing.
    vm.setActiveSheet(std::nullopt);
    server.clearRequests();
    runTask(correction.saveInvoiceEdits());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(InvoiceCorrectionTest, APostedInvoiceIsRefusedByTheServer)
{
    runTask(vm.loadInvoices());
    const auto posted = std::find_if(vm.invoices().begin(), vm.invoices().end(),
                                     [](const SalesInvoiceDto& i) { return i.status == "posted"; });
    // Checked before the iterator is dereferenced. The test depends on the fake data holding a
    // posted invoice.
    ASSERT_NE(posted, vm.invoices().end());
    // The form opens for a posted invoice as for a draft. The rule that it may no longer change is
    // enforced by the server, and the client only reports it.
    correction.openEditInvoiceForm(*posted);
    runTask(correction.saveInvoiceEdits());
    EXPECT_EQ(lastToast(), QStringLiteral("Enregistrement impossible : Une facture comptabilisée ne peut plus être modifiée."));
    EXPECT_TRUE(vm.activeSheet());
}

// ---- Pure helpers ------------------------------------------------------------------------------------------

TEST(InvoiceReviewTest, TheCustomerMenuSortsByScalarValuesAndNamesTheNameless)
{
    const auto customer = [](std::int64_t id, std::optional<std::string> name) {
        BillingCustomerDto c;
        c.id = id;
        c.name = std::move(name);
        return c;
    };
    // The fourth name is spelled with a plain E followed by a combining accent, where the fifth
    // uses a single accented letter. Two customers share a name, and one has none.
    const std::vector<BillingCustomerDto> loaded {customer(1, "alpha"), customer(2, "Beta"), customer(3, std::nullopt),
                                                  customer(4, "E\xCC\x81lan"), customer(5, "Zoé"), customer(6, "Beta")};
    const auto menu = customerMenuOrder(loaded);
    std::vector<std::int64_t> ids;
    for (const auto& c : menu)
        ids.push_back(c.id);
    // The nameless customer sorts as an empty text, so it comes first. Capitals precede small
    // letters: Z is U+005A, a is U+0061. The name with the combining accent comes last, so it is
    // compared in composed form, as U+00C9; by its bare E it would come before Z. Equal names keep
    // their loaded order, 2 then 6.
    EXPECT_EQ(ids, (std::vector<std::int64_t> {3, 2, 6, 5, 1, 4}));
    // The dash is only a title. Had it taken part in the sorting, U+2014 would have put this
    // customer at the end.
    EXPECT_EQ(customerMenuTitle(menu.front()), QStringLiteral("—"));
    EXPECT_EQ(loaded.front().id, 1); // the loaded list keeps its order
}

TEST(InvoiceReviewTest, EntryPreviewCellsAndTitle)
{
    EXPECT_EQ(proposalCell(1200), QStringLiteral("1200.00"));
    // Zero and negative amounts leave the cell blank, so an entry line shows a figure only on the
    // side that has one.
    EXPECT_EQ(proposalCell(0), QString());
    EXPECT_EQ(proposalCell(-5), QString());
    PurchaseAccountingProposalDto proposal;
    // Without a journal code the title falls back to VTE.
    EXPECT_EQ(proposalTitle(proposal), QStringLiteral("Aperçu de l'écriture — journal VTE"));
    proposal.journalCode = "VE";
    EXPECT_EQ(proposalTitle(proposal), QStringLiteral("Aperçu de l'écriture — journal VE"));

    SalesInvoiceAnalyzeResultDto result;
    // The pointer is null at each stage where there is nothing to show: no proposal, a proposal
    // without a list, and an empty list. One line, even a default one, is enough to get a list
    // back.
    EXPECT_EQ(proposalLines(result), nullptr);
    result.accountingProposal = PurchaseAccountingProposalDto {};
    EXPECT_EQ(proposalLines(result), nullptr);
    result.accountingProposal->lines = std::vector<PurchaseProposalLineDto> {};
    EXPECT_EQ(proposalLines(result), nullptr);
    result.accountingProposal->lines->push_back({});
    EXPECT_NE(proposalLines(result), nullptr);

    result.amountHt = 1234.5;
    result.amountTva = -0.5;
    // The review fields follow another rule than the cells above: a negative amount is shown with
    // its sign, not blanked, and both are padded to two decimals.
    EXPECT_EQ(reviewedFieldsOf(result).amountHt, QStringLiteral("1234.50"));
    EXPECT_EQ(reviewedFieldsOf(result).amountTva, QStringLiteral("-0.50"));
}

} // namespace
} // namespace vermix
