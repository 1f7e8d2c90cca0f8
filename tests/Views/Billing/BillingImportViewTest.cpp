// The billing screen's import, correction, schedule and dashboard pieces under
// the offscreen platform, over a view model on the fake server: the drop zone
// and "Choisir un fichier…", the review sheet and what its buttons send, the
// correction sheet from a row's "Modifier", the schedule sections and the
// dashboard tiles, chart and lists, and the screens rendered to PNGs.

#include "Views/Billing/BillingView.hpp"

#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"
#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"
#include "Views/Billing/BillingTabBar.hpp"
#include "Views/Billing/DashboardTab.hpp"
#include "Views/Billing/EditInvoiceSheet.hpp"
#include "Views/Billing/ImportDropZone.hpp"
#include "Views/Billing/ImportReviewSheet.hpp"
#include "Views/Billing/InvoiceFieldsBlock.hpp"
#include "Views/Billing/InvoicesTab.hpp"
#include "Views/Billing/ScheduleTab.hpp"
#include "Views/DesignSystem/ConfidenceBadge.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerBillingImport.hpp"
#include "support/ModuleRig.hpp"
#include "support/SheetKeys.hpp"
#include "support/WidgetShots.hpp"

#include <QDateEdit>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::runTask;

// Runs the event loop until the condition holds or ten seconds have passed, and answers which it
// was. Callers wrap it in ASSERT_TRUE, because replies and queued redraws are handled by the loop:
// a check made straight after a click would still read the old state.
bool waitFor(const std::function<bool()>& condition)
{
    const bool ok = QTest::qWaitFor(condition, 10000);
    QCoreApplication::processEvents(); // the coalesced redraw, queued at zero delay
    return ok;
}

// Replaces the whole text as an edit would. insert() and del() emit textEdited, which setText()
// does not, so a form listening for the user's edits hears these too.
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        edit->del();
    else
        edit->insert(text);
}

// Holds one view model, one screen over it and one PDF for the file picker to answer with. Each
// test starts on the invoices tab with its list loaded.
class BillingImportViewTest : public ::testing::Test {
protected:
    // Declared ahead of the rig because the rig's callback assigns it; a member declared later
    // would not yet be constructed at that point.
    std::shared_ptr<testing::FakeBilling> billing;
    testing::ModuleRig<BillingViewModel> rig {[this](FakeServer& server) { billing = testing::installBilling(server); }};
    BillingViewModel& vm = *rig.vm;
    std::unique_ptr<BillingView> screen;
    // Removes its directory when the fixture goes, the PDF with it.
    QTemporaryDir dir;
    QString pdfPath;

    void SetUp() override
    {
        // Loaded before the view is built, so the screen starts from a filled view model.
        runTask(vm.load());
        screen = std::make_unique<BillingView>(vm);
        screen->resize(1000, 800);
        screen->show();
        pdfPath = dir.filePath(QStringLiteral("FA-2024-0112.pdf"));
        // The stream is a temporary: it closes at the end of this statement, so the PDF is
        // complete on disk before the picker can hand out its path.
        std::ofstream(QFile::encodeName(pdfPath).toStdString(), std::ios::binary)
            << testing::textPdf({"ATELIER VERT SARL", "FACTURE FA-2024-0112", "Date : 14/11/2024",
                                 "Client : Cabinet Rousseau Avocats", "Total HT : 1500.00 EUR", "TVA : 300.00 EUR",
                                 "Total TTC : 1800.00 EUR"});
        // The screen gives the real open panel; the test answers for the user.
        vm.pastInvoiceImport().setOpenFilePicker([this](QString) -> QCoro::Task<std::optional<QString>> {
            // Reads pdfPath when the picker is asked, not when it is installed, so a test may
            // point it at another file first.
            co_return std::optional<QString>(pdfPath);
        });
        screen->tabBar()->segment(BillingTab::invoices)->click();
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so the tests can count
        // on a filled invoice list.
        ASSERT_TRUE(waitFor([&] { return !vm.invoices().empty(); }));
    }
    // Destroys the view while the view model it refers to and the temporary directory still exist.
    void TearDown() override { screen.reset(); }

    // Goes the user's way: the button, the picker's answer, the upload, then the sheet. The
    // pointer belongs to the screen and may be null when the wait fails, so callers assert it.
    // EXPECT is used since ASSERT cannot return from a function with a result.
    ImportReviewSheet* openReview()
    {
        screen->invoicesTab()->dropZone()->chooseButton()->click();
        // Waits for the import to end as well as for the sheet, so that the fields are read once
        // the analysis has come back.
        EXPECT_TRUE(waitFor([&] { return screen->importReviewSheet() != nullptr && !vm.pastInvoiceImport().isImporting(); }));
        return screen->importReviewSheet();
    }
};

// Follows one import from the chosen file to the saved invoice: first what the sheet shows, then
// how the edits steer "Enregistrer", then the single request the save sends.
TEST_F(BillingImportViewTest, ChoosingAFileOpensTheReviewWithWhatTheServerRecognised)
{
    ImportReviewSheet* sheet = openReview();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->confidenceBadge(), nullptr);
    EXPECT_EQ(sheet->confidenceBadge()->text(), QStringLiteral("Confiance 96%"));
    EXPECT_EQ(sheet->matchLabel()->text(), QStringLiteral("Client reconnu"));
    EXPECT_EQ(sheet->fields()->field(ReviewedField::customerName)->text(), QStringLiteral("Cabinet Rousseau Avocats"));
    // The field shows two decimals with a point; the request at the end carries the same amount as
    // the plain number 1800.
    EXPECT_EQ(sheet->fields()->field(ReviewedField::amountTtc)->text(), QStringLiteral("1800.00"));
    EXPECT_EQ(sheet->fields()->datePicker()->date(), QDate(2024, 11, 14));
    EXPECT_FALSE(sheet->fields()->customerMenuButton()->isHidden());
    ASSERT_NE(sheet->preview(), nullptr);
    EXPECT_EQ(sheet->previewTitle()->text(), QStringLiteral("Aperçu de l'écriture — journal VE"));
    EXPECT_EQ(sheet->proposalModel()->rowCount(), 3);
    ASSERT_NE(sheet->ocrToggle(), nullptr);
    // The recognised text starts folded away and the toggle unfolds it, which is why the
    // screenshot is taken after the click.
    EXPECT_TRUE(sheet->ocrText()->isHidden());
    sheet->ocrToggle()->click();
    EXPECT_FALSE(sheet->ocrText()->isHidden());
    // The text comes out of a document. Under Qt's automatic format, content that looks like tags
    // could be drawn as rich text instead of being shown as it is.
    EXPECT_EQ(sheet->ocrText()->textFormat(), Qt::PlainText);
    testing::shoot(*sheet, sheet->sizeHint(), QStringLiteral("billing-import-review"));

    // An emptied customer turns "Enregistrer" off; a blank is a name.
    type(sheet->fields()->field(ReviewedField::customerName), QString());
    ASSERT_TRUE(waitFor([&] { return !sheet->saveButton()->isEnabled(); }));
    type(sheet->fields()->field(ReviewedField::customerName), QStringLiteral(" "));
    ASSERT_TRUE(waitFor([&] { return sheet->saveButton()->isEnabled(); }));

    // The menu lists the customers by name; choosing one fills the field.
    QMenu* menu = sheet->fields()->customerMenu();
    // Guards the front() calls below, which are undefined on an empty list.
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Boulangerie Dupont"));
    menu->actions().front()->trigger();
    ASSERT_TRUE(waitFor([&] { return sheet->fields()->field(ReviewedField::customerName)->text() == QStringLiteral("Boulangerie Dupont"); }));

    // A decimal comma is typed on purpose: "1500,00" has to reach the server as the JSON number
    // 1500.
    type(sheet->fields()->field(ReviewedField::amountHt), QStringLiteral("1500,00"));
    // Forgets the upload, so that the one write counted below is the save.
    rig.server->clearRequests();
    // Read before the click, because the sheet goes away once the save succeeds.
    const std::int64_t id = sheet->result().id;
    sheet->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return !screen->sheetDialog(); }));
    const auto writes = rig.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].target, "/api/v1/billing/invoices/" + std::to_string(id));
    // The whole body is compared, so the order of the keys counts too. The customer is the one
    // picked from the menu, the untouched fields keep the recognised values and the amounts are
    // numbers, not strings.
    EXPECT_EQ(writes[0].plainBody(), R"({"customer_name":"Boulangerie Dupont","invoice_number":"FA-2024-0112","issue_date":"2024-11-14","amount_ht":1500,"amount_tva":300,"amount_ttc":1800})");
}

TEST_F(BillingImportViewTest, TheReviewOpensOnItsCustomerAndReturnSavesNothing)
{
    // Keyboard focus is given inside the active window, so the screen has to be in front before
    // the keys are checked.
    ASSERT_TRUE(testing::activateWindowOf(screen.get()));
    const auto review = [&] { return screen->importReviewSheet(); };
    const auto name = [&] { return review()->fields()->field(ReviewedField::customerName); };
    // The entries are closures because the sheet and its fields do not exist until the row's first
    // closure has opened them: how to open, which dialog, the first field, how to fill it, the
    // button and the count of its request.
    const testing::SheetKeysRow rows[] {
        // Filled from the analysis, its customer named.
        {"import review", [&] { openReview(); },
         [&] { return review() ? static_cast<QWidget*>(screen->sheetDialog()) : nullptr; }, name,
         [&] { type(name(), QStringLiteral("Boulangerie Dupont")); }, [&] { return review()->saveButton(); },
         [&] { return rig.count("PUT", "/api/v1/billing/invoices/{id}"); }},
    };
    // The last argument counts the writes of every kind, where the row's own counter looks at the
    // PUT of an invoice alone.
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *rig.api, [&] { return rig.writes().size(); });
}

// Covers two ways a review must leave its data alone: a date the picker cannot read, and a sheet
// put off until later.
TEST_F(BillingImportViewTest, LaterClosesTheReviewWithoutSendingAndAnOddDateShowsTodayUnchanged)
{
    ImportReviewSheet* sheet = openReview();
    ASSERT_NE(sheet, nullptr);
    // Written day first, not in the year-month-day form the picker reads. It falls back to today,
    // and the check below proves that today is not written back over the text.
    vm.pastInvoiceImport().setField(ReviewedField::issueDate, QStringLiteral("31/12/2024"));
    // The current date is asked again on every pass, so a run that crosses midnight still ends.
    ASSERT_TRUE(waitFor([&] { return sheet->fields()->datePicker()->date() == QDate::currentDate(); }));
    EXPECT_EQ(vm.pastInvoiceImport().field(ReviewedField::issueDate), QStringLiteral("31/12/2024"));

    rig.server->clearRequests();
    sheet->laterButton()->click();
    ASSERT_TRUE(waitFor([&] { return !screen->sheetDialog(); }));
    EXPECT_FALSE(vm.activeSheet());
    EXPECT_TRUE(rig.writes().empty());
    // Closing the sheet does not reset the form: the text is still there afterwards.
    EXPECT_EQ(vm.pastInvoiceImport().field(ReviewedField::issueDate), QStringLiteral("31/12/2024"));
}

TEST_F(BillingImportViewTest, AReviewWithoutConfidenceProposalOrTextShowsNeitherBadgeNorPreviewNorGroup)
{
    // Replaces the analysis reply before the import starts. Confidence is missing altogether,
    // while the proposal's lines and the text preview are present but empty; both forms of absence
    // must hide their part.
    rig.server->reply("POST", "/api/v1/billing/invoices/import/analyze",
                      FakeReply::json(200, R"({"id": 300, "invoice_number": "", "invoice_type": "standard",
        "customer_name": "", "issue_date": "", "status": "draft", "payment_status": "unpaid", "paid_amount": 0,
        "amount_ht": 0, "amount_tva": 0, "amount_ttc": 0, "ocr_text_preview": "",
        "accounting_proposal": {"lines": []}})"));
    ImportReviewSheet* sheet = openReview();
    ASSERT_NE(sheet, nullptr);
    // These accessors answer null for a part the sheet does not have, unlike the recognised text
    // above, which exists and is merely hidden.
    EXPECT_EQ(sheet->confidenceBadge(), nullptr);
    EXPECT_EQ(sheet->preview(), nullptr);
    EXPECT_EQ(sheet->ocrToggle(), nullptr);
    EXPECT_EQ(sheet->matchLabel()->text(), QStringLiteral("Client non reconnu — à confirmer"));
    EXPECT_EQ(sheet->matchLabel()->palette().color(QPalette::WindowText), theme::named(theme::NamedColor::Orange));
    // The reply names no customer, and an empty customer keeps the save off, as after emptying the
    // field by hand.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
}

// Sends the drag events straight to the zone, so no real drag is needed. sendEvent() does not take
// ownership, hence the events on the stack.
TEST_F(BillingImportViewTest, TheDropZoneTakesLocalFilesOnlyAndImportsTheFirst)
{
    ImportDropZone* zone = screen->invoicesTab()->dropZone();
    // Text without any URL, which the zone must turn down at the enter event and without lighting
    // up.
    QMimeData text;
    text.setText(QStringLiteral("12345"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(zone->isTargeted());

    QMimeData files;
    // Two files in one drop: the zone imports the first. The second path is never created on disk,
    // and a single upload is expected below.
    files.setUrls({QUrl::fromLocalFile(pdfPath), QUrl::fromLocalFile(dir.filePath(QStringLiteral("autre.pdf")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->isTargeted());
    rig.server->clearRequests();
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &drop);
    // The drop has to clear the highlight itself, since no leave event follows a drop.
    EXPECT_FALSE(zone->isTargeted());
    ASSERT_TRUE(waitFor([&] { return screen->importReviewSheet() != nullptr; }));
    const auto uploads = rig.server->requests("POST", "/api/v1/billing/invoices/import/analyze");
    ASSERT_EQ(uploads.size(), 1u);
    // at(0) throws when the request has no part, so an upload without its file fails here instead
    // of reading out of bounds.
    EXPECT_EQ(uploads[0].parts.at(0).filename, "FA-2024-0112.pdf");
}

TEST_F(BillingImportViewTest, ModifierOpensTheCorrectionAndSavingSendsIt)
{
    InvoicesTab* tab = screen->invoicesTab();
    // Ends on the last invoice that is not posted, as the loop does not stop at its first match.
    // It stays -1 when there is none, which the assertion catches.
    int row = -1;
    for (int r = 0; r < tab->model()->rowCount(); ++r)
        if (tab->model()->invoice(r).status != "posted")
            row = r;
    ASSERT_GE(row, 0);
    // Taken as a copy: the id and number are compared after the save, when the model may have been
    // refilled.
    const SalesInvoiceDto invoice = tab->model()->invoice(row);
    // The actions are painted in the row, not widgets, so the test asks for the rectangle and
    // clicks the list's viewport there. An action the row does not offer has an invalid rectangle.
    const QRect edit = tab->actionRect(row, InvoiceAction::edit);
    ASSERT_TRUE(edit.isValid());
    QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {}, edit.center());
    ASSERT_TRUE(waitFor([&] { return screen->editInvoiceSheet() != nullptr; }));
    EditInvoiceSheet* sheet = screen->editInvoiceSheet();
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Modifier la facture ") + qstr(invoice.invoiceNumber));
    // The customers arrive behind the open sheet; the menu shows then.
    ASSERT_TRUE(waitFor([&] { return !sheet->fields()->customerMenuButton()->isHidden(); }));
    testing::shoot(*sheet, sheet->sizeHint(), QStringLiteral("billing-edit-invoice"));

    // An emptied number must be left out of the request altogether, not sent as an empty string;
    // the body is searched for its key below.
    type(sheet->fields()->field(ReviewedField::invoiceNumber), QString());
    type(sheet->fields()->field(ReviewedField::amountTtc), QStringLiteral("1000,5"));
    rig.server->clearRequests();
    sheet->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return !screen->sheetDialog(); }));
    const auto writes = rig.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "PUT");
    EXPECT_EQ(writes[0].target, "/api/v1/billing/invoices/" + std::to_string(invoice.id));
    EXPECT_EQ(writes[0].plainBody().find("invoice_number"), std::string::npos);
    EXPECT_NE(writes[0].plainBody().find(R"("amount_ttc":1000.5)"), std::string::npos);
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Facture mise à jour."));
}

TEST_F(BillingImportViewTest, TheScheduleShowsBothSectionsWithTheirTotals)
{
    screen->tabBar()->segment(BillingTab::schedule)->click();
    ScheduleTab* tab = screen->scheduleTab();
    // Checked before any event is processed: the schedule has not arrived yet, so the tab must
    // already be showing progress.
    EXPECT_TRUE(tab->showsProgress());
    ASSERT_TRUE(waitFor([&] { return vm.paymentSchedule().has_value() && !tab->showsProgress(); }));
    EXPECT_TRUE(tab->showsOverdue());
    EXPECT_EQ(tab->overdueHeading()->text(), QStringLiteral("En retard — 3720.00 €"));
    EXPECT_EQ(tab->upcomingHeading()->text(), QStringLiteral("À venir — 8060.00 €"));
    EXPECT_EQ(tab->overdueModel()->rowCount(), 1);
    EXPECT_EQ(tab->upcomingModel()->rowCount(), 2);
    EXPECT_EQ(tab->overdueModel()->data(tab->overdueModel()->index(0), Qt::AccessibleTextRole).toString(),
              QStringLiteral("FA-2025-0007 — Mairie de Villeurbanne, 132 j de retard, reste dû 3720.00 €"));
    testing::shoot(*screen, QSize(1000, 700), QStringLiteral("billing-echeancier"));

    // The schedule is the server's reading of its invoices: a draft posted now is owed.
    // Found first: posting reloads the list it is read from.
    const auto draft = std::find_if(vm.invoices().begin(), vm.invoices().end(),
                                    [](const SalesInvoiceDto& invoice) { return invoice.id == 119; });
    // The search gives an iterator into the live list, so it is used at once and not kept past the
    // posting.
    ASSERT_NE(draft, vm.invoices().end());
    runTask(vm.postInvoice(*draft));
    runTask(vm.loadPaymentSchedule());
    ASSERT_TRUE(waitFor([&] { return tab->upcomingModel()->rowCount() == 3; }));
    // The posted draft adds one row and 816.00 to the total: 8060.00 + 816.00 = 8876.00.
    EXPECT_EQ(tab->upcomingHeading()->text(), QStringLiteral("À venir — 8876.00 €"));

    // The reply has a total but no list of upcoming payments. The heading must take the server's
    // figure as it stands, since a sum over the zero rows would give 0.00.
    rig.server->reply("GET", "/api/v1/billing/payment-schedule",
                      FakeReply::json(200, R"({"overdue": [], "upcoming_total": 1234.5})"));
    runTask(vm.loadPaymentSchedule());
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab->showsOverdue());
    EXPECT_EQ(tab->upcomingHeading()->text(), QStringLiteral("À venir — 1234.50 €"));
    EXPECT_EQ(tab->upcomingModel()->rowCount(), 0);

    // A JSON null leaves no schedule at all, so the tab returns to its progress state instead of
    // showing empty sections.
    rig.server->reply("GET", "/api/v1/billing/payment-schedule", FakeReply::json(200, "null"));
    runTask(vm.loadPaymentSchedule());
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->showsProgress());
}

TEST_F(BillingImportViewTest, TheDashboardShowsTilesChartLinesAndTopCustomers)
{
    screen->tabBar()->segment(BillingTab::dashboard)->click();
    DashboardTab* tab = screen->dashboardTab();
    ASSERT_TRUE(waitFor([&] { return vm.dashboard().has_value() && !tab->showsProgress(); }));
    // Titles and values are gathered in order, so the comparison also catches a missing, extra or
    // misplaced tile.
    std::vector<std::pair<QString, QString>> tiles;
    for (BillingStatTile* tile : tab->tiles())
        tiles.emplace_back(tile->title(), tile->value());
    EXPECT_EQ(tiles, (std::vector<std::pair<QString, QString>> {
                         {QStringLiteral("Facturé"), QStringLiteral("97332 €")},
                         {QStringLiteral("Impayés"), QStringLiteral("11780 €")},
                         {QStringLiteral("En retard"), QStringLiteral("3720 €")},
                         {QStringLiteral("Devis en attente"), QStringLiteral("1")},
                         {QStringLiteral("Taux transfo. devis"), QStringLiteral("20 %")},
                     }));
    EXPECT_EQ(tab->tiles()[4]->colour(), theme::named(theme::NamedColor::Green));
    // Labels are the month and the last two digits of the year, with no leading zero on the month.
    EXPECT_EQ(tab->chartCategories(),
              (QStringList {QStringLiteral("1/25"), QStringLiteral("2/25"), QStringLiteral("3/25"), QStringLiteral("4/25"),
                            QStringLiteral("5/25"), QStringLiteral("6/25")}));
    EXPECT_FALSE(tab->linesSection()->isHidden());
    ASSERT_EQ(tab->linesModel()->rowCount(), 3);
    EXPECT_EQ(tab->linesModel()->record(2).name, QStringLiteral("Non catégorisé"));
    EXPECT_EQ(tab->linesModel()->record(0).detail, QStringLiteral("11 facture(s)"));
    // The lists show cents while the tiles above show whole euros.
    EXPECT_EQ(tab->linesModel()->record(0).amount, QStringLiteral("45792.00 €"));
    EXPECT_EQ(tab->topModel()->rowCount(), 4);
    testing::shoot(*screen, QSize(1000, 1100), QStringLiteral("billing-tableau-de-bord"));

    // Every figure absent: four tiles at zero, no section.
    rig.server->reply("GET", "/api/v1/billing/dashboard", FakeReply::json(200, "{}"));
    runTask(vm.loadDashboard());
    QCoreApplication::processEvents();
    // The vector still holds the first five tiles. The reply "{}" has no conversion rate, so that
    // tile disappears instead of showing zero.
    tiles.clear();
    for (BillingStatTile* tile : tab->tiles())
        tiles.emplace_back(tile->title(), tile->value());
    EXPECT_EQ(tiles, (std::vector<std::pair<QString, QString>> {
                         {QStringLiteral("Facturé"), QStringLiteral("0 €")},
                         {QStringLiteral("Impayés"), QStringLiteral("0 €")},
                         {QStringLiteral("En retard"), QStringLiteral("0 €")},
                         {QStringLiteral("Devis en attente"), QStringLiteral("0")},
                     }));
    EXPECT_TRUE(tab->monthlySection()->isHidden());
    EXPECT_TRUE(tab->linesSection()->isHidden());
    EXPECT_TRUE(tab->topSection()->isHidden());

    // One business line hides the section; a repeated month label stays two bars.
    rig.server->reply("GET", "/api/v1/billing/dashboard", FakeReply::json(200, R"({"unpaid_amount": -5.4,
        "monthly_evolution": [{"year": 2005, "month": 1, "amount": 10}, {"year": 2105, "month": 1, "amount": 20}],
        "by_business_line": [{"amount": 1, "count": 1}], "top_customers": [{"customer_id": 1, "total": 2, "invoice_count": 1}]})"));
    runTask(vm.loadDashboard());
    QCoreApplication::processEvents();
    // -5.4 is shown in whole euros as -5, its sign kept.
    EXPECT_EQ(tab->tiles()[1]->value(), QStringLiteral("-5 €"));
    // 2005 and 2105 both shorten to 5, so the two months share the label "1/5". They must stay two
    // categories; merging by label would lose a bar.
    EXPECT_EQ(tab->chartCategories(), (QStringList {QStringLiteral("1/5"), QStringLiteral("1/5")}));
    EXPECT_TRUE(tab->linesSection()->isHidden());
    // The customer has an id but no name in the reply, and a dash stands in for it.
    EXPECT_EQ(tab->topModel()->record(0).name, QStringLiteral("—"));
}

// Green starts at 80 and orange at 50, compared with the unrounded number. So 79.6 reads "80%" but
// is orange, and 49.9 reads "50%" but is red. NaN fails both comparisons and ends up red.
TEST(ConfidenceBadgeTest, TiersUseTheExactNumberAndTheTextTheRoundedOne)
{
    const struct {
        double confidence;
        const char* text;
        theme::NamedColor colour;
    } cases[] = {
        {80, "Confiance 80%", theme::NamedColor::Green},
        {50, "Confiance 50%", theme::NamedColor::Orange},
        {49.9, "Confiance 50%", theme::NamedColor::Red},
        {79.6, "Confiance 80%", theme::NamedColor::Orange},
        {87.4, "Confiance 87%", theme::NamedColor::Green},
        {std::nan(""), "Confiance nan%", theme::NamedColor::Red},
    };
    for (const auto& c : cases) {
        ConfidenceBadge badge(c.confidence);
        // For NaN the colour alone is checked; the text in its row is not compared.
        if (!std::isnan(c.confidence))
            EXPECT_EQ(badge.text(), QString::fromUtf8(c.text)) << c.confidence;
        EXPECT_EQ(badge.colour(), theme::named(c.colour)) << c.confidence;
    }
}

} // namespace
} // namespace vermix
