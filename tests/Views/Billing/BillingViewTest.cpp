// The billing screen under the offscreen platform, over a view model on the
// fake server: what the quotes and invoices tabs show for their rows, what a
// click on a painted action sends, what the keys of a row send (nothing but a
// confirmed deletion), the sheets the view model names (and a dismissed sheet
// clearing it), and the screens rendered populated to PNGs.

#include "Views/Billing/BillingView.hpp"

#include "ViewModels/Billing/CustomersViewModel.hpp"
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"

#include "Views/Billing/BillingTabBar.hpp"
#include "Views/Billing/BillingViewSupport.hpp"
#include "Views/Billing/BusinessLinePicker.hpp"
#include "Views/Billing/ConvertQuoteSheet.hpp"
#include "Views/Billing/CustomerFormSheet.hpp"
#include "Views/Billing/EditInvoiceSheet.hpp"
#include "Views/Billing/EmptyStateView.hpp"
#include "Views/Billing/InvoiceFieldsBlock.hpp"
#include "Views/Billing/InvoiceFormSheet.hpp"
#include "Views/Billing/InvoicesTab.hpp"
#include "Views/Billing/LineEditorRows.hpp"
#include "Views/Billing/QuoteFormSheet.hpp"
#include "Views/Billing/QuotesTab.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/HeldKeys.hpp"
#include "support/ModuleRig.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::runTask;

// Types like a user (QTest::keyClicks knows only ASCII keys).
void type(QLineEdit* edit, const QString& text)
{
    // Inserts at the cursor and keeps what is there. On a field with a default, clear or select it
    // first: typing "40" behind "30" would give "3040".
    edit->setFocus();
    edit->insert(text);
}

// Keeps the event loop running until the condition holds, for ten seconds at most. A false answer
// means time ran out, so callers assert it before reading widgets that may not exist.
bool waitFor(const std::function<bool()>& condition)
{
    const bool ok = QTest::qWaitFor(condition, 10000);
    QCoreApplication::processEvents(); // the coalesced redraw, queued at zero delay
    return ok;
}

// One view model on the fake server's sample and one screen over it, starting on the quotes. The
// helpers find rows by record id, because row numbers shift as soon as a record is deleted.
class BillingViewTest : public ::testing::Test {
protected:
    // The rig's callback fills this in, so it has to be declared before the rig.
    std::shared_ptr<testing::FakeBilling> billing;
    testing::ModuleRig<BillingViewModel> rig {[this](FakeServer& server) { billing = testing::installBilling(server); }};
    BillingViewModel& vm = *rig.vm;
    std::unique_ptr<BillingView> screen;

    void SetUp() override
    {
        // Fixes the day before loading, so nothing that depends on today's date changes with the
        // day the tests run.
        vm.setToday([] { return QDate(2025, 6, 20); });
        runTask(vm.load());
        screen = std::make_unique<BillingView>(vm);
        screen->resize(1000, 800);
        screen->show();
        QCoreApplication::processEvents();
    }
    // Takes the view down before the view model it holds a reference to.
    void TearDown() override { screen.reset(); }

    // Clicks an action painted in a row, at the middle of its rectangle in viewport coordinates. A
    // failed assertion leaves this helper alone: the calling test is marked failed but runs on.
    void click(QListView* list, const QRect& rect)
    {
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Answers -1 when no row shows the quote.
    int quoteRow(std::int64_t id) const
    {
        auto* model = screen->quotesTab()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->quote(row).id == id)
                return row;
        return -1;
    }
    // Shows `tab` with the keyboard on the row of record `id`, the window in front.
    GlassRowList* keyboardOnRow(BillingTab tab, std::int64_t id)
    {
        // Goes through the view model instead of the tab bar, so the window need not be in front
        // yet.
        vm.setSelectedTab(tab);
        const bool quotes = tab == BillingTab::quotes;
        GlassRowList* list = quotes ? screen->quotesTab()->list() : screen->invoicesTab()->list();
        // Looked up anew at every call, as the row may appear only when the tab's list has loaded.
        const auto row = [&] { return quotes ? quoteRow(id) : invoiceRow(id); };
        // Three things must hold before focus makes sense: the row exists, the list is visible and
        // its window is active. Null tells the caller that one of them failed.
        if (!waitFor([&] { return row() >= 0 && list->isVisible(); }) || !testing::activateWindowOf(list))
            return nullptr;
        list->setFocus();
        list->setCurrentIndex(list->model()->index(row(), 0));
        return list;
    }
    // The same lookup for invoices, with -1 for an id the list does not show.
    int invoiceRow(std::int64_t id) const
    {
        auto* model = screen->invoicesTab()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->invoice(row).id == id)
                return row;
        return -1;
    }
};

// Checks the text, colour and action rules on plain values, without clicking anything.
TEST_F(BillingViewTest, RowTextsFollowTheRules)
{
    EXPECT_EQ(billingui::amountTtc(1234.5), QStringLiteral("1234.50 € TTC"));
    EXPECT_EQ(billingui::amountTtc(0), QStringLiteral("0.00 € TTC"));
    // A kind outside the known ones reads as "Standard", just as an unknown payment status further
    // down reads as "Impayée".
    EXPECT_EQ(billingui::invoiceKindLabel("credit"), QStringLiteral("Standard"));
    EXPECT_EQ(billingui::paymentStatusLabel("partial"), QStringLiteral("Partiellement payée"));
    EXPECT_EQ(billingui::paymentStatusLabel("refunded"), QStringLiteral("Impayée"));
    // The status is matched with its exact case: "Accepted" is not "accepted" and gets the grey of
    // an unknown one.
    EXPECT_EQ(billingui::quoteStatusColour("Accepted"), theme::named(theme::NamedColor::Gray));

    QuoteDto accepted;
    accepted.status = "accepted";
    // Asks the row delegate which actions it would paint for the quote, the list that decides
    // whether conversion is offered.
    const auto hasConvert = [](const QuoteDto& q) {
        const auto actions = QuoteRowDelegate::actionsFor(q);
        return std::find(actions.begin(), actions.end(), QuoteAction::convert) != actions.end();
    };
    EXPECT_TRUE(hasConvert(accepted));
    // An invoice id on the quote means it is already converted, which withdraws the action even
    // though the status is still accepted.
    accepted.convertedInvoiceId = 118;
    EXPECT_FALSE(hasConvert(accepted));
    accepted.convertedInvoiceId.reset();
    // With the id cleared again, the capital letter is the one thing left that can withhold the
    // conversion.
    accepted.status = "Accepted";
    EXPECT_FALSE(hasConvert(accepted));

    SalesInvoiceDto posted;
    posted.status = "posted";
    // A posted invoice can be marked as paid and downloaded, but no longer edited, posted or
    // deleted. The order matters too, since the vectors are compared item by item.
    EXPECT_EQ(InvoiceRowDelegate::actionsFor(posted), (std::vector<InvoiceAction> {InvoiceAction::paymentMenu, InvoiceAction::pdf}));
    posted.status = "draft";
    EXPECT_EQ(InvoiceRowDelegate::actionsFor(posted),
              (std::vector<InvoiceAction> {InvoiceAction::post, InvoiceAction::edit, InvoiceAction::pdf, InvoiceAction::remove}));
}

// Deletes one quote and opens the conversion of another by clicking the painted actions, with the
// count label following the list.
TEST_F(BillingViewTest, QuotesTabShowsTheListAndItsActionsSendTheirRequests)
{
    QuotesTab* tab = screen->quotesTab();
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("6 devis"));
    EXPECT_TRUE(tab->emptyState()->isHidden());
    EXPECT_EQ(tab->model()->rowCount(), 6);
    testing::shoot(*screen, QSize(1000, 800), QStringLiteral("billing-quotes"));

    // Drops the requests recorded so far, so that the first write found below is the deletion.
    rig.server->clearRequests();
    click(tab->list(), tab->actionRect(quoteRow(34), QuoteAction::remove));
    // The row goes without any question here: a click on the bin deletes directly, unlike the
    // Delete key.
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 5; }));
    EXPECT_EQ(rig.writes().front().target, "/api/v1/billing/quotes/34");
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("5 devis"));

    // The accepted quote not yet converted opens the conversion sheet.
    click(tab->list(), tab->actionRect(quoteRow(37), QuoteAction::convert));
    ASSERT_TRUE(waitFor([&] { return screen->convertSheet() != nullptr; }));
    EXPECT_EQ(screen->convertSheet()->titleLabel()->text(), QStringLiteral("Convertir le devis DEV-2025-0018"));
    // The sheet opens on the full invoice, which has no percentage to ask for.
    EXPECT_TRUE(screen->convertSheet()->percentageRow()->isHidden());
    EXPECT_FALSE(tab->actionRect(quoteRow(31), QuoteAction::convert).isValid()); // already converted
}

TEST_F(BillingViewTest, ConvertSheetKeepsItsTextAndADoubleClickConvertsOnce)
{
    // The answer is held back 300 ms so that the second click falls while the first conversion is
    // still under way; with an instant reply the sheet could be gone already.
    rig.server->reply("POST", "/api/v1/billing/quotes/{id}/convert-to-invoice",
                      FakeReply::json(201, *testing::readFile(std::string(VERMIX_FIXTURES_DIR) + "/billing/invoice-converted.json"))
                          .after(std::chrono::milliseconds(300)));
    // Opens the sheet through the view model for the accepted quote, which saves clicking its row.
    for (const auto& q : vm.quotes())
        if (q.id == 37)
            vm.openConvertSheet(q);
    ASSERT_TRUE(waitFor([&] { return screen->convertSheet() != nullptr; }));
    ConvertQuoteSheet* sheet = screen->convertSheet();
    sheet->choice(QStringLiteral("deposit"))->click();
    // isVisibleTo() asks whether the row would show inside the sheet, whatever the state of the
    // windows around it.
    ASSERT_TRUE(waitFor([&] { return sheet->percentageRow()->isVisibleTo(sheet); }));
    EXPECT_EQ(sheet->percentageField()->text(), QStringLiteral("30"));
    // The field starts at 30, and the helper inserts without replacing.
    sheet->percentageField()->clear();
    type(sheet->percentageField(), QStringLiteral("40"));
    sheet->choice(QStringLiteral("standard"))->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->percentageRow()->isVisibleTo(sheet); }));
    // Choosing the full invoice hides the percentage but does not forget it, so returning to the
    // deposit finds 40 again.
    EXPECT_EQ(vm.convertDepositPercentage(), QStringLiteral("40"));
    sheet->choice(QStringLiteral("deposit"))->click();
    testing::shoot(*sheet, sheet->sizeHint(), QStringLiteral("billing-convert-sheet"));

    rig.server->clearRequests();
    // Two separate clicks on the same button. The sheet has to ignore the second until the first
    // is answered, or the quote would be invoiced twice.
    QTest::mouseClick(sheet->convertButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm.activeSheet(); }));
    EXPECT_EQ(rig.server->count("POST", "/api/v1/billing/quotes/37/convert-to-invoice"), 1u);
    // The typed "40" goes out as a number, next to the 30 days of the default payment terms.
    EXPECT_EQ(rig.writes().front().plainBody(), R"({"invoice_type":"deposit","deposit_percentage":40,"payment_terms_days":30})");
    ASSERT_TRUE(waitFor([&] { return screen->sheetDialog() == nullptr; }));
    // A successful conversion moves the user to the invoices, where the new one is listed.
    EXPECT_EQ(vm.selectedTab(), BillingTab::invoices);
}

// Follows the form through a dismissal, a cancel and a reopening. The fields write into the view
// model as they are typed, so the texts outlive the sheet.
TEST_F(BillingViewTest, QuoteFormEditsTheSharedFormAndADismissalClearsTheSheet)
{
    QTest::mouseClick(screen->quotesTab()->newQuoteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() != nullptr; }));
    QuoteFormSheet* sheet = screen->quoteFormSheet();
    type(sheet->customerField(), QStringLiteral("Hôtel des Alpes"));
    type(sheet->titleField(), QStringLiteral("Mise en lumière du jardin d'hiver"));
    // rows() gives the current lines' widgets. The copy does not grow with the form, so it is
    // taken again after a line is added.
    auto rows = sheet->lineEditor()->rows();
    ASSERT_EQ(rows.size(), 1u);
    type(rows[0].description, QStringLiteral("Étude d'éclairage paysager"));
    rows[0].unitPrice->setFocus();
    type(rows[0].unitPrice, QStringLiteral("1200,00"));
    QTest::mouseClick(sheet->lineEditor()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sheet->lineEditor()->rows().size() == 2; }));
    rows = sheet->lineEditor()->rows();
    type(rows[1].description, QStringLiteral("Plans d'exécution"));
    type(rows[1].unitPrice, QStringLiteral("650"));
    EXPECT_EQ(vm.formCustomerName(), QStringLiteral("Hôtel des Alpes"));
    // The view model keeps the price as typed, comma included.
    EXPECT_EQ(vm.formLines()[0].unitPriceHt, QStringLiteral("1200,00"));
    // Waits for the picker to be filled: the entry for no business line comes first, followed by
    // three others.
    ASSERT_TRUE(waitFor([&] { return sheet->businessLinePicker()->count() == 4; }));
    EXPECT_EQ(sheet->businessLinePicker()->itemText(0), QStringLiteral("Non catégorisé"));
    testing::shoot(*sheet, sheet->sizeHint(), QStringLiteral("billing-quote-form"));

    // Escape dismisses and clears the sheet, keeping the texts.
    screen->sheetDialog()->reject();
    // Rejecting the dialog must also clear the sheet the view model names, or the two would
    // disagree about what is open.
    ASSERT_TRUE(waitFor([&] { return !vm.activeSheet(); }));
    EXPECT_EQ(vm.formCustomerName(), QStringLiteral("Hôtel des Alpes"));

    // "Annuler" closes without a request; "Nouveau devis" again starts from the reset form.
    QTest::mouseClick(screen->quotesTab()->newQuoteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() != nullptr; }));
    ASSERT_TRUE(screen->quoteFormSheet()->cancelButton());
    QTest::mouseClick(screen->quoteFormSheet()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm.activeSheet() && !screen->sheetDialog(); }));
    // No request was cleared in this test, so this covers everything since the fixture started:
    // opening, typing, dismissing and cancelling write nothing.
    EXPECT_TRUE(rig.writes().empty());

    QTest::mouseClick(screen->quotesTab()->newQuoteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() != nullptr; }));
    // The reset comes from the "Nouveau devis" button, not from closing: the text that survived
    // the dismissal is gone once the form is opened anew.
    EXPECT_TRUE(screen->quoteFormSheet()->customerField()->text().isEmpty());
}

// Walks the four kinds, checks which rows show for each, then creates a deposit invoice with
// values typed while another kind was chosen.
TEST_F(BillingViewTest, InvoiceFormShowsTheFieldsOfEachKind)
{
    vm.setSelectedTab(BillingTab::invoices);
    ASSERT_TRUE(waitFor([&] { return screen->invoicesTab()->model()->rowCount() == 28; }));
    QTest::mouseClick(screen->invoicesTab()->newInvoiceButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return screen->invoiceFormSheet() != nullptr; }));
    InvoiceFormSheet* sheet = screen->invoiceFormSheet();
    type(sheet->customerField(), QStringLiteral("Hôtel des Alpes"));
    // The flags say which of the optional rows the kind shows. The group reference and the payment
    // terms have none, being shown for every kind.
    struct Case {
        const char* kind;
        bool lines, contract, deposit, progress, vat;
    };
    // A standard invoice is built from lines; the other three start from a contract amount and a
    // VAT rate, with a percentage for the deposit and a progress for the situation.
    const std::vector<Case> cases {
        {"standard", true, false, false, false, false},
        {"deposit", false, true, true, false, true},
        {"balance", false, true, false, false, true},
        {"situation", false, true, false, true, true},
    };
    // "situation" comes last on purpose: the contract amount and progress typed there are still in
    // the form when the deposit is chosen afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        sheet->kindSegment(QString::fromUtf8(c.kind))->click();
        // Waits for the view model to take the kind before the rows are read.
        ASSERT_TRUE(waitFor([&] { return vm.formInvoiceType() == QString::fromUtf8(c.kind); }));
        EXPECT_EQ(sheet->lineEditor()->isVisibleTo(sheet), c.lines);
        EXPECT_EQ(sheet->contractRow()->isVisibleTo(sheet), c.contract);
        EXPECT_EQ(sheet->depositRow()->isVisibleTo(sheet), c.deposit);
        EXPECT_EQ(sheet->progressRow()->isVisibleTo(sheet), c.progress);
        EXPECT_EQ(sheet->vatRow()->isVisibleTo(sheet), c.vat);
        EXPECT_TRUE(sheet->groupRefField()->isVisibleTo(sheet));
        EXPECT_TRUE(sheet->termsField()->isVisibleTo(sheet));
        // This is the one kind that shows the progress field, so it is the place to type a value
        // and see whether it survives being hidden.
        if (std::string(c.kind) == "situation") {
            type(sheet->progressField(), QStringLiteral("60"));
            type(sheet->contractField(), QStringLiteral("24000"));
        }
    }
    sheet->kindSegment(QStringLiteral("deposit"))->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->progressRow()->isVisibleTo(sheet); }));
    EXPECT_EQ(sheet->depositField()->text(), QStringLiteral("30"));
    EXPECT_EQ(vm.formCumulativePercentage(), QStringLiteral("60")); // kept while hidden
    testing::shoot(*sheet, sheet->sizeHint(), QStringLiteral("billing-invoice-form-deposit"));

    rig.server->clearRequests();
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm.activeSheet(); }));
    // The deposit carries the contract amount typed under "situation", and the hidden progress of
    // 60 goes along as well. The 30 percent, the VAT rate of 20 and the 30 days were never typed.
    EXPECT_EQ(rig.writes().front().plainBody(),
              R"({"invoice_type":"deposit","customer_name":"Hôtel des Alpes","contract_amount_ht":24000,)"
              R"("cumulative_percentage":60,"deposit_percentage":30,"vat_rate":20,"payment_terms_days":30})");
}

// Each case fills a sheet with one thing wrong, clicks its button and expects three results: the
// focus on the faulty field, the sheet still open and no request.
TEST_F(BillingViewTest, ARefusedSheetPutsTheKeyboardInTheFieldAtFaultAndSendsNothing)
{
    vm.setSelectedTab(BillingTab::invoices);
    // The draft used below comes from this list, so it has to be loaded first.
    ASSERT_TRUE(waitFor([&] { return screen->invoicesTab()->model()->rowCount() == 28; }));
    rig.server->clearRequests();
    // Resets before opening, so one case's texts do not leak into the next. The assertion inside
    // returns from the lambda alone.
    const auto newQuote = [&] {
        vm.resetForm();
        vm.setActiveSheet(BillingSheetKind::quoteForm());
        ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() != nullptr; }));
    };
    const auto quote = [&] { return screen->quoteFormSheet(); };
    // at() throws for a line that is not there instead of reading past the end.
    const auto row = [&](std::size_t i) { return quote()->lineEditor()->rows().at(i); };
    using Field = std::function<QLineEdit*()>;
    // Fields are kept as functions, not pointers: the sheets do not exist while the table is
    // built, and each case opens its own.
    struct Case {
        std::function<void()> open;
        std::vector<std::pair<Field, QString>> typed;
        Field fault;
        std::function<QPushButton*()> button;
    };
    const Field customer = [&] { return quote()->customerField(); };
    const Field description = [&] { return row(0).description; };
    const Field price = [&] { return row(0).unitPrice; };
    const std::function<QPushButton*()> createQuote = [&] { return quote()->createButton(); };
    // A second line is needed to show that the fault is found on the right row, not simply on the
    // first.
    const auto withSecondLine = [&] {
        newQuote();
        QTest::mouseClick(quote()->lineEditor()->addButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return quote()->lineEditor()->rows().size() == 2; }));
    };
    // Copied out of the view model, so the table does not depend on its list staying as it is. The
    // search is dereferenced directly and so relies on the sample holding a draft.
    const SalesInvoiceDto draft = *std::find_if(vm.invoices().begin(), vm.invoices().end(),
                                                [](const SalesInvoiceDto& i) { return i.status == "draft"; });
    const QuoteDto accepted = *std::find_if(vm.quotes().begin(), vm.quotes().end(), [](const QuoteDto& q) { return q.id == 37; });
    // The columns are how to open the sheet, what to type where, the field expected to take the
    // keyboard and the button to press. The first row leaves the customer out while its line is
    // complete, so the customer is the only fault.
    const Case cases[] {
        {newQuote, {{description, "Etude"}, {price, "1200"}}, customer, createQuote},
        {newQuote, {{customer, "Hotel des Alpes"}, {description, "Etude"}, {price, "douze cents"}}, price, createQuote},
        // No line with a price: its price is what is missing.
        {newQuote, {{customer, "Hotel des Alpes"}, {description, "Etude"}}, price, createQuote},
        {withSecondLine,
         {{customer, "Hotel des Alpes"}, {description, "Etude"}, {price, "1200"}, {[&] { return row(1).description; }, "Plans"},
          {[&] { return row(1).quantity; }, "deux"}},
         [&] { return row(1).quantity; }, createQuote},
        {newQuote, {{customer, "Hotel des Alpes"}, {description, "Etude"}, {price, "1200"}, {[&] { return quote()->validityField(); }, "un mois"}},
         [&] { return quote()->validityField(); }, createQuote},
        {[&] {
             vm.resetForm();
             vm.setActiveSheet(BillingSheetKind::invoiceForm());
             ASSERT_TRUE(waitFor([&] { return screen->invoiceFormSheet() != nullptr; }));
             // The contract and deposit fields are hidden for a standard invoice, so the kind is
             // switched before anything is typed.
             screen->invoiceFormSheet()->kindSegment(QStringLiteral("deposit"))->click();
             ASSERT_TRUE(waitFor([&] { return vm.formInvoiceType() == QStringLiteral("deposit"); }));
         },
         {{[&] { return screen->invoiceFormSheet()->customerField(); }, "Hotel des Alpes"},
          {[&] { return screen->invoiceFormSheet()->contractField(); }, "24000"},
          {[&] { return screen->invoiceFormSheet()->depositField(); }, "trente"}},
         [&] { return screen->invoiceFormSheet()->depositField(); },
         [&] { return screen->invoiceFormSheet()->createButton(); }},
        {[&] {
             vm.openConvertSheet(accepted);
             ASSERT_TRUE(waitFor([&] { return screen->convertSheet() != nullptr; }));
             // The percentage shows for a deposit only, and a hidden field could not take the
             // keyboard.
             screen->convertSheet()->choice(QStringLiteral("deposit"))->click();
             ASSERT_TRUE(waitFor([&] { return screen->convertSheet()->percentageRow()->isVisibleTo(screen->convertSheet()); }));
         },
         {{[&] { return screen->convertSheet()->percentageField(); }, "trente"}},
         [&] { return screen->convertSheet()->percentageField(); },
         [&] { return screen->convertSheet()->convertButton(); }},
        {[&] {
             // Without a customer to edit, the form opens for a new one.
             vm.customersVm().openCustomerForm(std::nullopt);
             ASSERT_TRUE(waitFor([&] { return screen->customerFormSheet() != nullptr; }));
         },
         {{[&] { return screen->customerFormSheet()->nameField(); }, "Hotel des Alpes"},
          {[&] { return screen->customerFormSheet()->paymentTermsField(); }, "trente"}},
         [&] { return screen->customerFormSheet()->paymentTermsField(); },
         [&] { return screen->customerFormSheet()->saveButton(); }},
        {[&] {
             // A draft, because a posted invoice does not offer the correction.
             vm.invoiceCorrection().openEditInvoiceForm(draft);
             ASSERT_TRUE(waitFor([&] { return screen->editInvoiceSheet() != nullptr; }));
         },
         {{[&] { return screen->editInvoiceSheet()->fields()->field(ReviewedField::amountTva); }, "vingt"}},
         [&] { return screen->editInvoiceSheet()->fields()->field(ReviewedField::amountTva); },
         [&] { return screen->editInvoiceSheet()->saveButton(); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Failures inside the loop carry the case's position in the table, counted from 0.
        SCOPED_TRACE(index++);
        c.open();
        // QApplication::focusWidget() answers for the active window, so each sheet must be in
        // front before the focus is checked.
        ASSERT_TRUE(testing::activateWindowOf(c.button()));
        for (const auto& [field, typed] : c.typed) {
            // Selecting first lets the typed text take the place of a default such as 30, since
            // the helper only inserts.
            field()->selectAll();
            type(field(), typed);
        }
        testing::settleEvents();
        QTest::mouseClick(c.button(), Qt::LeftButton);
        testing::settleEvents();
        // In the first case the price was the last field typed into, so finding the customer
        // focused shows that the refusal moved the keyboard there.
        EXPECT_EQ(QApplication::focusWidget(), c.fault());
        EXPECT_TRUE(vm.activeSheet().has_value()); // still open with what was typed
        vm.setActiveSheet(std::nullopt);
        // Waits until the dialog is really gone; otherwise the next case could find this sheet and
        // take it for its own.
        ASSERT_TRUE(waitFor([&] { return !screen->sheetDialog(); }));
    }
    // Checked once for all the cases, the requests having been cleared before the first.
    EXPECT_TRUE(rig.writes().empty());
}

// Runs the shared key check over the five sheets. Every row fills its form completely, because
// Return on an incomplete form would send nothing anyway and so prove nothing.
TEST_F(BillingViewTest, EachSheetOpensOnItsFirstFieldAndReturnSendsNothing)
{
    // The invoices are visited so that a draft is loaded, then the quotes shown again because the
    // first row clicks a button on that tab.
    vm.setSelectedTab(BillingTab::invoices);
    ASSERT_TRUE(waitFor([&] { return screen->invoicesTab()->model()->rowCount() == 28; }));
    vm.setSelectedTab(BillingTab::quotes);
    ASSERT_TRUE(waitFor([&] { return screen->quotesTab()->isVisible(); }));
    ASSERT_TRUE(testing::activateWindowOf(screen.get()));
    // Builds a counter to be called later. The method and path are captured as pointers, which is
    // sound for the string literals passed here.
    const auto count = [&](const char* method, const char* path) {
        return [this, method, path] { return rig.count(method, path); };
    };
    const auto quote = [&] { return screen->quoteFormSheet(); };
    const auto invoice = [&] { return screen->invoiceFormSheet(); };
    const auto convert = [&] { return screen->convertSheet(); };
    const auto customer = [&] { return screen->customerFormSheet(); };
    const auto edit = [&] { return screen->editInvoiceSheet(); };
    // The window's sheet while it shows the form that `shown` answers.
    const auto dialogOf = [&](const auto& shown) {
        // Captures the lookup by value, since the returned function is called long after this one
        // has ended. It answers null while another form, or none, is showing.
        return [this, shown] { return shown() ? static_cast<QWidget*>(screen->sheetDialog()) : nullptr; };
    };
    // A customer and one priced line.
    const auto fillLines = [&](QLineEdit* name, LineEditorRows* lines) {
        type(lines->rows().at(0).description, QStringLiteral("Étude d'éclairage"));
        type(lines->rows().at(0).unitPrice, QStringLiteral("1200"));
        type(name, QStringLiteral("Hôtel des Alpes"));
    };
    const SalesInvoiceDto draft = *std::find_if(vm.invoices().begin(), vm.invoices().end(),
                                                [](const SalesInvoiceDto& i) { return i.status == "draft"; });
    const QuoteDto accepted = *std::find_if(vm.quotes().begin(), vm.quotes().end(), [](const QuoteDto& q) { return q.id == 37; });
    // Each row gives a name, how to open, the dialog, the widget expected to have the focus, how
    // to fill the form, the button and the count of its own request.
    const testing::SheetKeysRow rows[] {
        // Return in a line's description, the quote complete, creates no quote.
        {"quote", [&] { QTest::mouseClick(screen->quotesTab()->newQuoteButton(), Qt::LeftButton); }, dialogOf(quote),
         [&] { return quote()->customerField(); }, [&] { fillLines(quote()->customerField(), quote()->lineEditor()); },
         [&] { return quote()->createButton(); }, count("POST", "/api/v1/billing/quotes")},
        {"invoice",
         [&] {
             // Opened from the view model, so the invoices tab need not be in front.
             vm.resetForm();
             vm.setActiveSheet(BillingSheetKind::invoiceForm());
         },
         dialogOf(invoice), [&] { return invoice()->customerField(); },
         [&] { fillLines(invoice()->customerField(), invoice()->lineEditor()); }, [&] { return invoice()->createButton(); },
         count("POST", "/api/v1/billing/invoices")},
        // No field for a full invoice: the sheet opens on its first choice; Return in a
        // deposit's percentage makes no invoice.
        {"convert", [&] { vm.openConvertSheet(accepted); }, dialogOf(convert),
         [&] { return convert()->choice(invoicekind::standard); },
         [&] {
             // Chooses the deposit first: the percentage field appears with it.
             convert()->choice(invoicekind::deposit)->click();
             ASSERT_TRUE(waitFor([&] { return convert()->percentageRow()->isVisibleTo(convert()); }));
             convert()->percentageField()->selectAll();
             type(convert()->percentageField(), QStringLiteral("40"));
         },
         [&] { return convert()->convertButton(); }, count("POST", "/api/v1/billing/quotes/{id}/convert-to-invoice")},
        {"customer", [&] { vm.customersVm().openCustomerForm(std::nullopt); }, dialogOf(customer),
         [&] { return customer()->nameField(); }, [&] { type(customer()->nameField(), QStringLiteral("Hôtel des Alpes")); },
         [&] { return customer()->saveButton(); }, count("POST", "/api/v1/billing/customers")},
        // Filled from the invoice, its customer named.
        {"edit invoice", [&] { vm.invoiceCorrection().openEditInvoiceForm(draft); }, dialogOf(edit),
         [&] { return edit()->fields()->field(ReviewedField::customerName); },
         [&] {
             QLineEdit* name = edit()->fields()->field(ReviewedField::customerName);
             // The name comes filled from the invoice, so it is selected to be replaced, not added
             // to.
             name->selectAll();
             type(name, QStringLiteral("Hôtel des Alpes"));
         },
         [&] { return edit()->saveButton(); }, count("PUT", "/api/v1/billing/invoices/{id}")},
    };
    // The counter given to the check covers every write, so a request other than the row's own is
    // noticed too.
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *rig.api, [&] { return rig.writes().size(); });
}

// Checks that whoever adds a line can type at once, without clicking into the new row.
TEST_F(BillingViewTest, AnAddedLineTakesTheKeyboardForItsDescription)
{
    vm.setActiveSheet(BillingSheetKind::quoteForm());
    ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() != nullptr; }));
    LineEditorRows* lines = screen->quoteFormSheet()->lineEditor();
    ASSERT_TRUE(testing::activateWindowOf(lines));
    // From the keyboard, as from the pointer: the new line is typed next.
    for (int added = 1; added <= 2; ++added) {
        if (added == 1) {
            // Space presses the focused button, the keyboard's way of adding a line.
            lines->addButton()->setFocus();
            QTest::keyClick(lines->addButton(), Qt::Key_Space);
        } else {
            QTest::mouseClick(lines->addButton(), Qt::LeftButton);
        }
        testing::settleEvents();
        // The form starts with one line, so there are two after the first addition and three after
        // the second.
        ASSERT_EQ(lines->rows().size(), std::size_t(added + 1));
        EXPECT_EQ(QApplication::focusWidget(), lines->rows().back().description) << added;
    }
    // The keys go to whatever has the focus, not to a named field, so the text reaching the last
    // line proves the focus is real.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Plans"));
    EXPECT_EQ(vm.formLines().back().description, QStringLiteral("Plans"));
}

// Checks that a long form scrolls inside the sheet instead of pushing the sheet's buttons off a
// small screen.
TEST_F(BillingViewTest, AQuoteOfManyLinesStaysWithinALaptopScreenAndShowsTheLineBeingTyped)
{
    testing::showOnLaptopScreen(*screen);
    // An assertion that fails inside a helper returns from the helper alone; this line stops the
    // test as well.
    ASSERT_FALSE(HasFatalFailure());
    vm.setActiveSheet(BillingSheetKind::quoteForm());
    ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() != nullptr; }));
    QuoteFormSheet* form = screen->quoteFormSheet();
    // The form sits inside a dialog, and it is the dialog's size that has to fit the screen.
    QWidget* sheet = form->window();
    LineEditorRows* lines = form->lineEditor();
    ASSERT_TRUE(testing::activateWindowOf(lines));
    // Fourteen clicks on top of the line already there make fifteen. Events are settled after each
    // one, so the layout is up to date for the next click.
    for (int added = 1; added <= 14; ++added) {
        QTest::mouseClick(lines->addButton(), Qt::LeftButton);
        testing::settleEvents();
    }
    ASSERT_EQ(lines->rows().size(), 15u);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Pose des menuiseries"));
    EXPECT_EQ(vm.formLines().back().description, QStringLiteral("Pose des menuiseries"));

    // The result of this wait is dropped on purpose: the expectation that follows asks the same
    // question again and decides.
    QTest::qWaitFor([&] { return bool(testing::withinItsScreen(*sheet, form->createButton())); }, 5000);
    EXPECT_TRUE(testing::withinItsScreen(*sheet, form->createButton()));
    // The line being typed is in view in the scrolling fields.
    QWidget* typed = lines->rows().back().description;
    // Being in view matters for the line that has the keyboard, so the focus is confirmed before
    // its position is checked.
    ASSERT_EQ(QApplication::focusWidget(), typed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(testing::withinItsScreen(*sheet, typed)); }, 5000));
}

// A line's minus takes it out of the form at once and the lines below move
// up: the next line's minus comes under a pointer that has not moved. A
// double click, or two single clicks Qt does not join, remove only the line
// aimed at; a click after the pointer left the spot and came back removes
// the next one.
TEST_F(BillingViewTest, TwoClicksAtOneLinesMinusRemoveOnlyTheLineAimedAt)
{
    // Three lines, so that one remains even when both clicks remove something, and the texts tell
    // which one it is.
    const QStringList typed {QStringLiteral("Étude d'éclairage"), QStringLiteral("Plans d'exécution"),
                             QStringLiteral("Pose des luminaires")};
    const auto joined = [](const QStringList& texts) { return texts.join(QStringLiteral(" | ")).toStdString(); };
    // Read from the view model, which would be saved, not from the widgets.
    const auto descriptions = [&] {
        QStringList out;
        for (const BillingLineForm& line : vm.formLines())
            out << line.description;
        return joined(out);
    };
    testing::useAppAppearance(); // the rule on double clicks, as the program installs it
    testing::showOnLaptopScreen(*screen);
    ASSERT_FALSE(HasFatalFailure());
    for (const testing::SecondClick& c : testing::kSecondClicks) {
        SCOPED_TRACE(c.what);
        // A named local, so that the interval set for this row stays in force until the row's
        // clicks have been played.
        const testing::DoubleClickInterval interval(c.systemIntervalMs);
        vm.resetForm();
        // Adds up to three lines however many the reset leaves.
        while (vm.formLines().size() < std::size_t(typed.size()))
            vm.addLine();
        // Lines are addressed by id, not by position, as positions change when a line is removed.
        for (int i = 0; i < typed.size(); ++i)
            vm.setLineField(vm.formLines()[std::size_t(i)].id, BillingViewModel::LineField::description, typed[i]);
        vm.setActiveSheet(BillingSheetKind::quoteForm());
        ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() && screen->quoteFormSheet()->isVisible(); }));
        LineEditorRows* lines = screen->quoteFormSheet()->lineEditor();
        QWidget* sheet = lines->window();
        ASSERT_TRUE(testing::activateWindowOf(lines));
        ASSERT_EQ(lines->rows().size(), 3u);
        const testing::DoubleClick click(*lines->rows().front().remove, {}, c.gapMs);
        // The spot on the screen is noted once, before any line moves, and stays the same while
        // the rows shift under it.
        const QPoint place = click.global();
        const auto minusUnderPointer = [&] {
            // Looks up the widget at that spot in the sheet, then sees whether it is the minus of
            // some line.
            const QWidget* under = sheet->childAt(sheet->mapFromGlobal(place));
            return std::any_of(lines->rows().begin(), lines->rows().end(),
                               [&](const LineEditorRows::Row& row) { return row.remove == under; });
        };

        // The condition describes the moment that matters: the first line is gone and another
        // line's minus has come to lie under the resting pointer.
        ASSERT_TRUE(testing::playSecondClick(click, c, [&] { return lines->rows().size() == 2 && minusUnderPointer(); }));
        if (c.aimedAnew) {
            EXPECT_TRUE(waitFor([&] { return lines->rows().size() == 1; }));
            // The pointer left and came back, so the second click counts: lines one and two are
            // gone and "Pose des luminaires" is left.
            EXPECT_EQ(descriptions(), joined(typed.mid(2)));
        } else {
            // The second click was not aimed at the new line, so it is swallowed: two of the three
            // lines remain.
            EXPECT_EQ(descriptions(), joined(typed.mid(1)));
            EXPECT_EQ(lines->rows().size(), 2u);
        }
        EXPECT_EQ(screen->quoteFormSheet()->window(), sheet); // still open: nothing else was clicked
        screen->sheetDialog()->reject();
        // The sheet has to be gone before the next row resets the form and opens it again.
        ASSERT_TRUE(waitFor([&] { return !vm.activeSheet() && !screen->sheetDialog(); }));
    }
    // Removing a line changes the form alone. The rows share one rig, so this holds for all of
    // them.
    EXPECT_TRUE(rig.writes().empty());
}

// The lines' minus signs (and the header's room kept for them) are symbols
// that look the same under the pointer.
TEST_F(BillingViewTest, TheLinesMinusKeepsItsLookUnderThePointer)
{
    // The symbols are drawn with the program's own look, so that look has to be installed before
    // the sheet is built.
    testing::useAppAppearance();
    testing::showOnLaptopScreen(*screen);
    ASSERT_FALSE(HasFatalFailure());
    vm.resetForm();
    vm.addLine();
    vm.setActiveSheet(BillingSheetKind::quoteForm());
    // Waits for the sheet to be visible as well as created, since its pixels are about to be
    // compared.
    ASSERT_TRUE(waitFor([&] { return screen->quoteFormSheet() && screen->quoteFormSheet()->isVisible(); }));
    LineEditorRows* lines = screen->quoteFormSheet()->lineEditor();
    ASSERT_TRUE(testing::activateWindowOf(lines));
    ASSERT_FALSE(lines->rows().empty());
    EXPECT_TRUE(testing::keepsItsLookUnderThePointer(*lines->rows().front().remove));
    screen->sheetDialog()->reject();
    ASSERT_TRUE(waitFor([&] { return !vm.activeSheet() && !screen->sheetDialog(); }));
}

// A quote's bin deletes it with no question and the quotes below move up:
// the next quote's bin comes under a pointer that has not moved. A double
// click, or two single clicks Qt does not join, delete only the quote aimed
// at (one DELETE); a click after the pointer left the spot and came back
// deletes the next one.
TEST_F(BillingViewTest, TwoClicksAtOneQuotesBinDeleteOnlyTheQuoteAimedAt)
{
    testing::useAppAppearance(); // the rule on double clicks, as the program installs it
    for (const testing::SecondClick& c : testing::kSecondClicks) {
        SCOPED_TRACE(c.what);
        const testing::DoubleClickInterval interval(c.systemIntervalMs);
        // The sample's quotes afresh for each row.
        testing::ModuleRig<BillingViewModel> fresh {[](FakeServer& server) { testing::installBilling(server); }};
        // Set before loading, as in the fixture, but on this row's own rig.
        fresh.vm->setToday([] { return QDate(2025, 6, 20); });
        runTask(fresh.vm->load());
        // Declared after the rig, so it is destroyed first, while its view model still exists.
        BillingView view(*fresh.vm);
        testing::showOnLaptopScreen(view);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(testing::activateWindowOf(&view));
        QuotesTab* tab = view.quotesTab();
        GlassRowList* list = tab->list();
        // At least three quotes: one aimed at, one that slides under the pointer, and one left
        // over after both are deleted.
        ASSERT_TRUE(waitFor([&] { return list->isVisible() && tab->model()->rowCount() >= 3; }));
        const int before = tab->model()->rowCount();
        // Both ids are noted now, because after the first deletion row 0 is a different quote.
        const std::int64_t aimed = tab->model()->quote(0).id;
        const std::int64_t next = tab->model()->quote(1).id;
        const QRect bin = tab->actionRect(0, QuoteAction::remove);
        ASSERT_TRUE(bin.isValid());
        // Lists every write with its method and target, so the comparison covers the order and any
        // request that is not a deletion.
        const auto written = [&] {
            std::vector<std::string> out;
            for (const auto& request : fresh.writes())
                out.push_back(request.method + " " + request.target);
            return out;
        };
        const auto path = [](std::int64_t id) { return "DELETE /api/v1/billing/quotes/" + std::to_string(id); };
        // The bin is painted by the list, so the clicks go to the viewport at the middle of the
        // bin's rectangle.
        const testing::DoubleClick click(*list->viewport(), bin.center(), c.gapMs);
        const QPoint place = click.global();
        // The quote whose bin stands under the pointer, or none.
        const auto binUnderPointer = [&]() -> std::optional<std::int64_t> {
            // childAt() gives the topmost widget at the spot. Anything other than the list lying
            // over it would take the click, so it counts as no bin.
            if (view.childAt(view.mapFromGlobal(place)) != list->viewport())
                return std::nullopt;
            const QPoint at = list->viewport()->mapFromGlobal(place);
            const QModelIndex index = list->indexAt(at);
            // Being on the row is not enough: the spot must fall inside the rectangle of that
            // row's bin.
            if (!index.isValid() || !tab->actionRect(index.row(), QuoteAction::remove).contains(at))
                return std::nullopt;
            return tab->model()->quote(index.row()).id;
        };

        // Ready for the second click once the row is gone, no exchange is pending and the next
        // quote's bin lies under the spot. An empty optional never equals an id, so "no bin there"
        // does not pass.
        ASSERT_TRUE(testing::playSecondClick(click, c, [&] {
            return tab->model()->rowCount() == before - 1 && testing::exchangesDone(*fresh.api)
                && binUnderPointer() == next;
        }));
        // Lets an unwanted second deletion finish as well, so that it would be seen in the checks
        // below.
        ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*fresh.api); }));
        if (c.aimedAnew) {
            EXPECT_TRUE(waitFor([&] { return tab->model()->rowCount() == before - 2; }));
            // Two deletions, in the order the quotes were aimed at.
            EXPECT_EQ(written(), (std::vector<std::string> {path(aimed), path(next)}));
        } else {
            EXPECT_EQ(written(), std::vector<std::string> {path(aimed)});
            EXPECT_EQ(tab->model()->rowCount(), before - 1);
            EXPECT_FALSE(list->deleteQuestionBox()); // nor a question about it
        }
    }
}

// The sample's quotes in a quotes tab at laptop size, for clicks the window
// system gives.
struct QuotesScreen {
    // Declared before the view, so the view is destroyed first.
    testing::ModuleRig<BillingViewModel> rig {[](FakeServer& server) { testing::installBilling(server); }};
    std::unique_ptr<BillingView> view;
    QuotesTab* tab = nullptr;

    // Uses EXPECT throughout, as ASSERT cannot return from a constructor. After a failure the
    // object still exists, and the tests go on with their own assertions.
    QuotesScreen()
    {
        rig.vm->setToday([] { return QDate(2025, 6, 20); });
        runTask(rig.vm->load());
        view = std::make_unique<BillingView>(*rig.vm);
        testing::showOnLaptopScreen(*view);
        EXPECT_TRUE(testing::activateWindowOf(view.get()));
        tab = view->quotesTab();
        EXPECT_TRUE(testing::waitUntil([&] { return tab->list()->isVisible() && tab->model()->rowCount() >= 3; }));
        // Lets the layout come to rest, because the tests turn row rectangles into fixed places on
        // the screen.
        testing::settleEvents();
    }

    // The middle of quote `row`'s bin, on the screen.
    QPoint bin(int row) const
    {
        // The rectangle is in the viewport's coordinates, while the events sent here need a place
        // on the screen.
        return tab->list()->viewport()->mapToGlobal(tab->actionRect(row, QuoteAction::remove).center());
    }

    // The quote whose bin stands under `global`, or none.
    std::optional<std::int64_t> binAt(const QPoint& global) const
    {
        GlassRowList* list = tab->list();
        const QPoint at = list->viewport()->mapFromGlobal(global);
        const QModelIndex index = list->indexAt(at);
        // Outside every row, or on a row but beside its bin, both give no answer.
        if (!index.isValid() || !tab->actionRect(index.row(), QuoteAction::remove).contains(at))
            return std::nullopt;
        return tab->model()->quote(index.row()).id;
    }

    // Returns every write, not just deletions, so any other request makes the comparison in the
    // tests fail.
    std::vector<std::string> deleted() const
    {
        std::vector<std::string> out;
        for (const auto& request : rig.writes())
            out.push_back(request.method + " " + request.target);
        return out;
    }
};

// Written in the same "METHOD target" form as the list of recorded writes, so the two can be
// compared directly.
std::string deletion(std::int64_t id)
{
    return "DELETE /api/v1/billing/quotes/" + std::to_string(id);
}

// A click on a quote's bin that drifts while the button is held keeps its
// spot: where it came down and where it was let go. A click there a moment
// later, the pointer still, meets the next quote's bin and deletes nothing.
TEST_F(BillingViewTest, AClickOnAQuotesBinThatDriftedWhileHeldDeletesOneQuote)
{
    // Six pixels down, right and left. Each drift gets a screen of its own, since the one before
    // has already deleted a quote.
    for (const QPoint drift : {QPoint(0, 6), QPoint(6, 0), QPoint(-6, 0)}) {
        SCOPED_TRACE(std::to_string(drift.x()) + "," + std::to_string(drift.y()));
        QuotesScreen screen;
        const int before = screen.tab->model()->rowCount();
        const std::int64_t aimed = screen.tab->model()->quote(0).id;
        const std::int64_t next = screen.tab->model()->quote(1).id;
        const QPoint place = screen.bin(0);
        // The place where the button comes up is where the pointer then rests, so the second click
        // goes there and not to where the first one began.
        const QPoint letGo = place + drift;
        // A precondition of the test: the release must still be inside the same bin, otherwise the
        // first click would not be a click on it.
        ASSERT_EQ(screen.binAt(letGo), aimed) << "the drift leaves the bin";

        // Starts one double-click interval after the last mouse event QTest recorded, so the first
        // press cannot be joined to a click made earlier.
        const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        testing::pointerArrivesAt(place, at);
        testing::driftingClick(place, drift, at);
        ASSERT_TRUE(waitFor([&] {
            return screen.tab->model()->rowCount() == before - 1 && testing::exchangesDone(*screen.rig.api);
        }));
        // Confirms the risky situation has really come about: the pointer has not moved and
        // another quote's bin is under it.
        ASSERT_EQ(screen.binAt(letGo), next) << "no bin slid under the pointer";
        // The times are passed in by hand, 250 ms after the first press and held for 20, so the
        // gap does not depend on how fast the machine runs.
        testing::sendLeftButton(QEvent::MouseButtonPress, letGo, at + 250);
        testing::sendLeftButton(QEvent::MouseButtonRelease, letGo, at + 270);
        // These events bypass QTest's mouse functions, so its clock is moved on by hand; the next
        // drift takes its start time from it.
        QTest::lastMouseTimestamp = at + 270 + QTest::mouseDoubleClickInterval;
        ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*screen.rig.api); }));
        // One deletion, for the quote first aimed at; the second click on the neighbour's bin sent
        // nothing.
        EXPECT_EQ(screen.deleted(), std::vector<std::string> {deletion(aimed)});
        EXPECT_EQ(screen.tab->model()->rowCount(), before - 1);
    }
}

// A deletion refused leaves the quote and its bin under the pointer: a click
// at the same spot, the pointer still, tries it again; the next quote's bin,
// come in its place once it went, then waits for the pointer to leave.
TEST_F(BillingViewTest, AClickAtTheSpotOfARefusedQuoteDeletionTriesItAgain)
{
    QuotesScreen screen;
    const int before = screen.tab->model()->rowCount();
    const std::int64_t aimed = screen.tab->model()->quote(0).id;
    const std::string path = "/api/v1/billing/quotes/" + std::to_string(aimed);
    // The normal handler is fetched before it is replaced, so the new one can pass the second
    // attempt on to it.
    const FakeServer::Handler accept = screen.rig.server->handlerFor("DELETE", path);
    // Shared, so that copies of the handler count on the same number, and atomic, so the count
    // holds if the handler runs on another thread.
    auto refused = std::make_shared<std::atomic<int>>(0);
    screen.rig.server->handle("DELETE", path, [accept, refused](const testing::RecordedRequest& request) {
        // fetch_add() returns the value before the addition: 0 for the first request, which is
        // refused, then 1 for the second, which goes through.
        if (refused->fetch_add(1) == 0)
            return FakeReply::error(500, "Service indisponible.");
        return accept(request);
    });
    const QPoint place = screen.bin(0);
    const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    testing::pointerArrivesAt(place, at);
    testing::sendLeftButton(QEvent::MouseButtonPress, place, at);
    testing::sendLeftButton(QEvent::MouseButtonRelease, place, at + 20);
    // The refused attempt is counted as well, since the list records what was sent, not what
    // succeeded.
    ASSERT_TRUE(waitFor([&] { return screen.deleted().size() == 1 && testing::exchangesDone(*screen.rig.api); }));
    EXPECT_EQ(screen.rig.lastToastType(), ToastType::error);
    // The quote must still be in its place, or the next click would not be a second try at the
    // same one.
    ASSERT_EQ(screen.binAt(place), aimed);

    // The click at 700 ms repeats the refused deletion and succeeds. The one at 1400 ms meets the
    // next quote's bin under a pointer that never left, and must do nothing.
    for (const int later : {700, 1400}) {
        testing::sendLeftButton(QEvent::MouseButtonPress, place, at + later);
        testing::sendLeftButton(QEvent::MouseButtonRelease, place, at + later + 20);
        ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*screen.rig.api); }));
    }
    // The last release came at 1400 + 20 = 1420 ms; QTest's own clock is set beyond it for the
    // mouse events that follow.
    QTest::lastMouseTimestamp = at + 1420 + QTest::mouseDoubleClickInterval;
    // The same quote twice, refused and then accepted, and nothing for its neighbour.
    EXPECT_EQ(screen.deleted(), (std::vector<std::string> {deletion(aimed), deletion(aimed)}));
    EXPECT_EQ(screen.tab->model()->rowCount(), before - 1);
}

TEST_F(BillingViewTest, InvoicesTabRowsPostAndSetThePaymentStatus)
{
    vm.setSelectedTab(BillingTab::invoices);
    InvoicesTab* tab = screen->invoicesTab();
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 28; }));
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("28 facture(s)"));
    testing::shoot(*screen, QSize(1000, 800), QStringLiteral("billing-invoices"));

    // The delay keeps the posting under way while the second click arrives.
    rig.server->reply("POST", "/api/v1/billing/invoices/{id}/post", FakeReply::json(200, "{}").after(std::chrono::milliseconds(300)));
    // The rectangle is taken once and used for both clicks, so the second lands on the same spot
    // whatever the row shows by then.
    const QRect post = tab->actionRect(invoiceRow(119), InvoiceAction::post);
    click(tab->list(), post);
    click(tab->list(), post); // "…" while posting: ignored
    // Waits for the end of the posting, not just for the request, so a second posting would have
    // been counted by now.
    ASSERT_TRUE(waitFor([&] { return !vm.isPosting(119) && rig.server->count("POST", "/api/v1/billing/invoices/119/post") == 1; }));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Facture FA-2025-0050 comptabilisée."));

    // A posted invoice's payment menu.
    QMenu* menu = tab->paymentMenu(invoiceRow(116));
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Partiellement payée"));
    // The third entry is "paid". Triggering the action runs it as a choice in the menu would.
    actions[2]->trigger();
    ASSERT_TRUE(waitFor([&] { return rig.server->count("PUT", "/api/v1/billing/invoices/116/payment") == 1; }));
    EXPECT_EQ(rig.server->requests("PUT", "/api/v1/billing/invoices/116/payment").front().plainBody(), R"({"status":"paid"})");
    delete menu;
    EXPECT_FALSE(tab->actionRect(invoiceRow(118), InvoiceAction::remove).isValid()); // posted: no delete
}

// The menu open on the screen, once it is shown.
QMenu* shownMenu()
{
    QMenu* menu = nullptr;
    // Assigns inside the condition, so the menu found by the last check is the one returned. It
    // stays null if no menu opens within five seconds, so callers assert it.
    QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000);
    return menu;
}

QStringList menuTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out << action->text();
    return out;
}

// Opens the row's menu with the Menu key on a quote and with Shift+F10 on an invoice. Each entry
// names its record, so it makes sense without seeing the row.
TEST_F(BillingViewTest, KeysReachEveryActionOfAQuoteOrInvoiceRow)
{
    QuotesTab* quotes = screen->quotesTab();
    GlassRowList* list = quotes->list();
    list->setFocus();
    list->setCurrentIndex(quotes->model()->index(quoteRow(37)));
    QTest::keyClick(list, Qt::Key_Menu);
    QMenu* menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList {QStringLiteral("Envoyer le devis DEV-2025-0018 ou copier son lien"),
                                             QStringLiteral("Télécharger le PDF du devis DEV-2025-0018"),
                                             QStringLiteral("Convertir le devis DEV-2025-0018 en facture"),
                                             QStringLiteral("Supprimer le devis DEV-2025-0018")}));
    // Position 2 is the conversion, as the list of texts just compared shows.
    menu->actions().at(2)->trigger();
    ASSERT_TRUE(waitFor([&] { return screen->convertSheet() != nullptr; }));
    EXPECT_EQ(screen->convertSheet()->titleLabel()->text(), QStringLiteral("Convertir le devis DEV-2025-0018"));
    // Closes the sheet from the view model's side; the dialog has to follow.
    vm.setActiveSheet(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return screen->sheetDialog() == nullptr; }));

    // A posted invoice: its payment statuses and its PDF, no delete.
    vm.setSelectedTab(BillingTab::invoices);
    InvoicesTab* invoices = screen->invoicesTab();
    ASSERT_TRUE(waitFor([&] { return invoices->model()->rowCount() == 28; }));
    invoices->list()->setFocus();
    invoices->list()->setCurrentIndex(invoices->model()->index(invoiceRow(116)));
    QTest::keyClick(invoices->list(), Qt::Key_F10, Qt::ShiftModifier);
    menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList {QStringLiteral("Statut de paiement de la facture FA-2025-0048…"),
                                             QStringLiteral("Marquer impayée la facture FA-2025-0048"),
                                             QStringLiteral("Marquer partiellement payée la facture FA-2025-0048"),
                                             QStringLiteral("Marquer payée la facture FA-2025-0048"),
                                             QStringLiteral("Télécharger le PDF de la facture FA-2025-0048")}));
    // Position 0 is the entry for the status menu itself, so the three statuses are at 1 to 3 and
    // "paid" is the last of them.
    menu->actions().at(3)->trigger();
    ASSERT_TRUE(waitFor([&] { return rig.server->count("PUT", "/api/v1/billing/invoices/116/payment") == 1; }));
    EXPECT_EQ(rig.server->requests("PUT", "/api/v1/billing/invoices/116/payment").front().plainBody(), R"({"status":"paid"})");
    // A posted invoice cannot be deleted, so the key must bring up no question and send no
    // request.
    QTest::keyClick(invoices->list(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(invoices->list()->deleteQuestionBox(), nullptr);
    EXPECT_EQ(rig.server->count("DELETE", "/api/v1/billing/invoices/116"), 0u);
}

// A row of each kind the keys must not write from, and what Suppr asks about it.
struct KeyRowCase {
    const char* what;
    BillingTab tab;
    std::int64_t id;
    const char* question;
    // Used by the test that confirms the deletion; the one that cancels needs just the question.
    const char* deletePath;
};

// Three different records, so a test can delete them one after another on the same server without
// a case relying on one already gone.
const KeyRowCase kKeyRows[] {
    {"a draft invoice", BillingTab::invoices, 119, "Supprimer la facture FA-2025-0050 ?", "/api/v1/billing/invoices/119"},
    {"a draft quote", BillingTab::quotes, 34, "Supprimer le devis DEV-2025-0019 ?", "/api/v1/billing/quotes/34"},
    {"an accepted quote", BillingTab::quotes, 37, "Supprimer le devis DEV-2025-0018 ?", "/api/v1/billing/quotes/37"},
};

// Finds a button by its exact text and answers null when the box has none by that name.
QAbstractButton* boxButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

TEST_F(BillingViewTest, EntreeAndSupprOnARowSendNothing)
{
    // All three rows run on one screen, and the check that nothing was written comes after the
    // last of them.
    for (const KeyRowCase& c : kKeyRows) {
        SCOPED_TRACE(c.what);
        GlassRowList* list = keyboardOnRow(c.tab, c.id);
        ASSERT_NE(list, nullptr);

        // Entrée: the row's menu, even pressed again.
        QTest::keyClick(list, Qt::Key_Return);
        QMenu* menu = shownMenu();
        ASSERT_NE(menu, nullptr);
        // The menu opens with no entry chosen, so a second Return has nothing to run and must
        // leave the menu open.
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        // The focus has to be back on the list, or the Delete key that follows would not stand for
        // a key pressed on the row.
        ASSERT_TRUE(waitFor([&] { return !QApplication::activePopupWidget() && QApplication::focusWidget() == list; }));

        // Suppr: the question naming the record; Échap in it deletes nothing.
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(waitFor([&] { return list->deleteQuestionBox() && list->deleteQuestionBox()->isVisible(); }));
        EXPECT_EQ(list->deleteQuestionBox()->text(), QString::fromUtf8(c.question));
        QTest::keyClick(list->deleteQuestionBox(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return list->deleteQuestionBox() == nullptr; }));
        // Cancelling leaves the row current, so the user carries on from the same record.
        EXPECT_TRUE(list->currentIndex().isValid());
    }
    // Waits for exchanges still under way, so that a request sent late would be counted.
    ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*rig.api); }));
    EXPECT_TRUE(rig.writes().empty());
    // Asks the fake server's billing data as well as the recorded requests, two separate accounts
    // of the same silence.
    EXPECT_TRUE(billing->writes().empty());
}

TEST_F(BillingViewTest, SupprThenTheConfirmationDeletesThatRecordOnceAndTheKeyboardLandsOnNoOtherRow)
{
    for (const KeyRowCase& c : kKeyRows) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so that exactly one write can be expected every time.
        rig.server->clearRequests();
        GlassRowList* list = keyboardOnRow(c.tab, c.id);
        ASSERT_NE(list, nullptr);
        // Taken before the deletion, because the lists differ in length between the tabs and
        // shrink as the cases go by.
        const int rows = list->model()->rowCount();
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(waitFor([&] { return list->deleteQuestionBox() && list->deleteQuestionBox()->isVisible(); }));
        QAbstractButton* confirm = boxButton(list->deleteQuestionBox(), QStringLiteral("Supprimer"));
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == rows - 1 && testing::exchangesDone(*rig.api); }));
        // Fatal, since the lines below index the first element.
        ASSERT_EQ(rig.writes().size(), 1u);
        EXPECT_EQ(rig.writes()[0].method, "DELETE");
        EXPECT_EQ(rig.writes()[0].target, c.deletePath);

        // The keyboard stays on the list, on no row: a second Suppr reaches nothing.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == list; }));
        // No current row means a repeated key cannot delete the record that moved up into the gap.
        EXPECT_FALSE(list->currentIndex().isValid());
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(list->deleteQuestionBox(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*rig.api); }));
        // Still the one deletion, after both extra keys.
        EXPECT_EQ(rig.writes().size(), 1u);
    }
}

TEST_F(BillingViewTest, BackFromASheetOpenedFromARowEntreeOpensTheMenuAndSendsNothing)
{
    GlassRowList* list = keyboardOnRow(BillingTab::quotes, 37);
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Return);
    QMenu* menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    QAction* convert = nullptr;
    // Found by the start of its text, so the test does not depend on its position in the menu.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Convertir")))
            convert = action;
    ASSERT_NE(convert, nullptr);
    // Makes the entry active as the arrow keys would, so that Return now has something to run.
    menu->setActiveAction(convert);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return screen->convertSheet() && screen->convertSheet()->isVisible(); }));
    ASSERT_TRUE(testing::activateWindowOf(screen->convertSheet()));
    // Escape goes to whichever widget has the focus in the sheet, as it would from the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return screen->sheetDialog() == nullptr && QApplication::focusWidget() == list; }));
    // The row left behind is still the current one, so the user returns to the same quote.
    EXPECT_EQ(screen->quotesTab()->model()->quote(list->currentIndex().row()).id, 37);

    // Return must open the menu again, not repeat the conversion chosen last time.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(shownMenu(), nullptr);
    ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*rig.api); }));
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(BillingViewTest, EntreePressedAgainOrHeldOnARowWritesNothingAndAnItemChosenWithTheArrowsRunsOnce)
{
    testing::useAppAppearance(); // the program's key rule
    const auto writes = [&] { return rig.writes().size(); };
    const auto settled = [&] { return testing::exchangesDone(*rig.api); };
    // Counts on one method and path. Every case has a path of its own, so the requests of earlier
    // cases do not disturb it.
    const auto sentOnce = [&](const char* method, const char* path) {
        return [this, method, path] { return rig.server->count(method, path) == 1; };
    };
    // Each row names the record, how to reach it, the counters, the entry to choose with the
    // arrows and its expected request. The last text is the deletion entry; the unpaid invoice has
    // none, as it cannot be deleted.
    const testing::RowKeysCase cases[] {
        {"a draft invoice", [&] { return keyboardOnRow(BillingTab::invoices, 119); }, writes, settled,
         QStringLiteral("Comptabiliser"), sentOnce("POST", "/api/v1/billing/invoices/119/post"),
         QStringLiteral("Supprimer la facture")},
        {"a sent unpaid invoice", [&] { return keyboardOnRow(BillingTab::invoices, 116); }, writes, settled,
         QStringLiteral("Marquer payée"), sentOnce("PUT", "/api/v1/billing/invoices/116/payment")},
        {"a draft quote", [&] { return keyboardOnRow(BillingTab::quotes, 34); }, writes, settled, QStringLiteral("Envoyer"),
         sentOnce("POST", "/api/v1/billing/quotes/34/send"), QStringLiteral("Supprimer le devis")},
        {"an accepted quote", [&] { return keyboardOnRow(BillingTab::quotes, 37); }, writes, settled, QStringLiteral("Envoyer"),
         sentOnce("POST", "/api/v1/billing/quotes/37/send"), QStringLiteral("Supprimer le devis")},
    };
    for (const testing::RowKeysCase& c : cases)
        testing::checkRowKeys(c);
}

TEST_F(BillingViewTest, ThePaymentMenuOfARowRunsNothingOnEntreeUntilAStatusIsChosen)
{
    testing::useAppAppearance();
    // Moves to the status entry with the arrow keys. The counters are left empty here because the
    // test does its own counting below.
    QAction* item = testing::arrowTo({"a sent unpaid invoice", [&] { return keyboardOnRow(BillingTab::invoices, 116); }, {}, {}},
                                     QStringLiteral("Statut de paiement"));
    ASSERT_NE(item, nullptr);
    testing::pressKey(Qt::Key_Return);
    // The status menu is told apart from the row's menu by its accessible name, since both are
    // popups.
    ASSERT_TRUE(waitFor([&] { return testing::shownMenu() && testing::shownMenu()->accessibleName() == QStringLiteral("Statut de paiement"); }));
    // Holding and then pressing Return again must do nothing while no status is marked.
    testing::holdKey(Qt::Key_Return);
    testing::pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*rig.api); }));
    EXPECT_TRUE(rig.writes().empty());
    // "Payée", the third status, chosen with the arrows: sent once.
    ASSERT_NE(testing::shownMenu(), nullptr);
    // Nothing is marked at first, so the first Down reaches the first status and the third Down
    // reaches "paid".
    for (int i = 0; i < 3; ++i)
        testing::pressKey(Qt::Key_Down);
    // Held, not just pressed: the key's repeats must not send the status a second time.
    testing::holdKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return rig.server->count("PUT", "/api/v1/billing/invoices/116/payment") == 1 && testing::exchangesDone(*rig.api); }));
    EXPECT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes().front().plainBody(), R"({"status":"paid"})");
}

// Refreshes into an empty list of quotes and a failing list of invoices, to see the empty state on
// one tab and the error banner on the other.
TEST_F(BillingViewTest, EmptyListsAndTheBanner)
{
    rig.server->reply("GET", "/api/v1/billing/quotes", FakeReply::json(200, R"({"quotes": []})"));
    rig.server->reply("GET", "/api/v1/billing/invoices", FakeReply::error(503, "Service indisponible"));
    QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
    // An empty list alone could be read while the loading is still going on, so both are waited
    // for.
    ASSERT_TRUE(waitFor([&] { return vm.quotes().empty() && !vm.isLoading(); }));
    EXPECT_EQ(screen->quotesTab()->countLabel()->text(), QStringLiteral("0 devis"));
    EXPECT_FALSE(screen->quotesTab()->emptyState()->isHidden());
    EXPECT_EQ(screen->quotesTab()->emptyState()->text(), QStringLiteral("Aucun devis pour l'instant."));
    screen->tabBar()->segment(BillingTab::invoices)->click();
    ASSERT_TRUE(waitFor([&] { return vm.errorMessage().has_value(); }));
    EXPECT_FALSE(screen->errorBanner()->isHidden());
    // The banner puts the server's message behind the screen's own words for what failed.
    EXPECT_EQ(screen->errorLabel()->text(), QStringLiteral("Impossible de charger les factures : Service indisponible"));
    // The label includes text from the server, so it must be shown literally and never be read as
    // markup.
    EXPECT_EQ(screen->errorLabel()->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace vermix
