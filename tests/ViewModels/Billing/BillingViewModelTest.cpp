// The billing view model against the fake server over loopback: the six
// loaders and the tab rule, every quote and invoice write with its exact
// method, path and body, its reload and toast, the refusals and damaged
// answers that keep the form as typed, and the double starts that must send
// one request.

#include "ViewModels/Billing/BillingViewModel.hpp"

#include "support/FakeServerBilling.hpp"
#include "support/ModuleRig.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

// Readable failures for Qt strings.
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

class BillingViewModelTest : public ::testing::Test {
protected:
    // Must stay declared before rig: the lambda given to rig assigns it during rig's construction,
    // so the pointer has to exist by then.
    std::shared_ptr<FakeBilling> billing;
    testing::ModuleRig<BillingViewModel> rig {[this](FakeServer& server) { billing = testing::installBilling(server); }};
    // Bound once to the object rig.vm owns. It dangles as soon as a test resets rig.vm, as the
    // last test does, so nothing may go through vm after that.
    BillingViewModel& vm = *rig.vm;
    FakeServer& server = *rig.server;
    QStringList clipboard;
    QTemporaryDir folder;
    QStringList proposedNames;
    std::optional<QString> chosenPath;

    // Replaces the parts that would depend on the machine before any test body runs.
    void SetUp() override
    {
        // The fixed day makes every validity date predictable: 20 June 2025 plus 15 days is
        // 2025-07-05, plus the default 30 days is 2025-07-20.
        vm.setToday([] { return QDate(2025, 6, 20); });
        vm.setClipboardWriter([this](const QString& text) { clipboard << text; });
        chosenPath = folder.filePath(QStringLiteral("devis.pdf"));
        vm.setSaveLocationPicker([this](QString name) -> QCoro::Task<std::optional<QString>> {
            // The name is recorded before answering, so a test can check both what was proposed
            // and, when the list stays empty, that the panel was never opened.
            proposedNames << name;
            // A copy: QCoro moves from what co_return names.
            co_return std::optional<QString>(chosenPath);
        });
    }

    // Counts what the server has recorded since the last clearRequests(), which is why tests clear
    // just before the action they measure. Patterns with real ids in them, such as quotes/37, are
    // matched as sent.
    std::size_t count(const char* method, const char* path) const { return server.count(method, path); }
    QString lastToast() const { return rig.lastToast(); }
    ToastType lastToastType() const { return rig.lastToastType(); }
    std::size_t toastCount() const { return rig.toast.toasts().size(); }

    // The one write of the test: method, target and the JSON the client meant.
    RecordedRequest onlyWrite() const
    {
        // EXPECT is used rather than ASSERT because the function returns a value, and ASSERT
        // expands to a bare return. On an unexpected count the test is marked failed but goes on,
        // so the empty case gives back a blank record instead of calling front() on an empty list.
        const auto writes = rig.writes();
        EXPECT_EQ(writes.size(), 1u);
        return writes.empty() ? RecordedRequest {} : writes.front();
    }

    // Finds a quote in the list the view model currently holds, so the list must have been loaded
    // first. An unknown id throws, which fails the test at once instead of letting it act on the
    // wrong quote. Tests look the quote up again after a reload to see its new state.
    const QuoteDto& quote(std::int64_t id) const
    {
        for (const auto& q : vm.quotes())
            if (q.id == id)
                return q;
        throw std::runtime_error("no quote");
    }
    // Same contract as quote(), on the invoice list: loadInvoices() or the invoices tab must have
    // filled it beforehand.
    const SalesInvoiceDto& invoice(std::int64_t id) const
    {
        for (const auto& i : vm.invoices())
            if (i.id == id)
                return i;
        throw std::runtime_error("no invoice");
    }

    // Puts the form in a state that would be accepted, so that a test can change one field and
    // attribute the outcome to it. The line's VAT rate is not set here and keeps its default of
    // 20.
    void fillQuoteForm()
    {
        vm.resetForm();
        // The sheet is opened so that tests can tell a success, which closes it, from a refusal,
        // which leaves it open.
        vm.setActiveSheet(BillingSheetKind::quoteForm());
        vm.setFormCustomerName(QStringLiteral("Hôtel des Alpes"));
        vm.setFormValidityDays(QStringLiteral("15"));
        // Lines are addressed by id, not by position. Taking front() relies on resetForm() leaving
        // at least one line.
        const QUuid first = vm.formLines().front().id;
        vm.setLineField(first, BillingViewModel::LineField::description, QStringLiteral("Étude d'éclairage paysager"));
        // Typed with a decimal comma on purpose: the body must carry 2.5 as a JSON number.
        vm.setLineField(first, BillingViewModel::LineField::quantity, QStringLiteral("2,5"));
        vm.setLineField(first, BillingViewModel::LineField::unitPriceHt, QStringLiteral("480"));
    }
};

// ---- State and reads --------------------------------------------------------------------------------

TEST_F(BillingViewModelTest, StartsOnTheQuotesTabWithTheFormDefaults)
{
    EXPECT_EQ(vm.selectedTab(), BillingTab::quotes);
    EXPECT_EQ(vm.formValidityDays(), QStringLiteral("30"));
    EXPECT_EQ(vm.formPaymentTermsDays(), QStringLiteral("30"));
    EXPECT_EQ(vm.formInvoiceType(), QStringLiteral("standard"));
    EXPECT_EQ(vm.formDepositPercentage(), QStringLiteral("30"));
    EXPECT_EQ(vm.formVatRate(), QStringLiteral("20"));
    EXPECT_EQ(vm.convertDepositPercentage(), QStringLiteral("30"));
    ASSERT_EQ(vm.formLines().size(), 1u);
    EXPECT_EQ(vm.formLines().front().quantity, QStringLiteral("1"));
    EXPECT_EQ(vm.formLines().front().vatRate, QStringLiteral("20"));
    EXPECT_FALSE(vm.activeSheet());
    // Building the view model must not touch the network; reads start with load() or a tab change.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(billingTabTitle(BillingTab::schedule), QStringLiteral("Échéancier"));
    EXPECT_EQ(billingTabFromTitle(QStringLiteral("Tableau de bord")), BillingTab::dashboard);
    // A text that is not exactly a tab title, here in lower case, gives an empty optional rather
    // than some default tab.
    EXPECT_FALSE(billingTabFromTitle(QStringLiteral("devis")));
}

TEST_F(BillingViewModelTest, LoadReadsTheBusinessLinesOnceThenTheTab)
{
    runTask(vm.load());
    auto requests = server.requests();
    // The order is part of the check: the business lines are asked for first, then the list of the
    // selected tab, which is quotes at the start.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/v1/billing/business-lines");
    EXPECT_EQ(requests[1].target, "/api/v1/billing/quotes");
    EXPECT_EQ(vm.businessLines().size(), 3u);
    EXPECT_EQ(vm.quotes().size(), 6u);
    EXPECT_FALSE(vm.isLoading());

    // With three business lines already held, a second load() skips them and reads the tab alone.
    server.clearRequests();
    runTask(vm.load());
    requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v1/billing/quotes");
}

TEST_F(BillingViewModelTest, TabChangesLoadTheirListOnlyWhenTheTabChanges)
{
    // Quotes is already the selected tab, so this assignment must not count as a change. The
    // events are processed next so that a load merely queued would show up too.
    vm.setSelectedTab(BillingTab::quotes);
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.isLoading()); // a load would have started at once
    EXPECT_TRUE(server.requests().empty());

    const std::vector<std::pair<BillingTab, const char*>> tabs {
        {BillingTab::customers, "/api/v1/billing/customers"},
        {BillingTab::schedule, "/api/v1/billing/payment-schedule"},
        {BillingTab::dashboard, "/api/v1/billing/dashboard"},
        {BillingTab::invoices, "/api/v1/billing/invoices"},
    };
    // Each step waits for its request before moving to the next tab, so the reads cannot be
    // confused. The capture path = path copies the structured binding into the lambda, since C++17
    // does not let a lambda capture the binding itself.
    for (const auto& [tab, path] : tabs) {
        vm.setSelectedTab(tab);
        ASSERT_TRUE(rig.waitFor([&, path = path] { return count("GET", path) == 1; })) << path;
    }
    // The loop only proves that the requests arrived. This waits for the last answer to be read
    // into the list before the results of the four tabs are checked.
    ASSERT_TRUE(rig.waitFor([&] { return vm.invoices().size() == 28; }));
    EXPECT_TRUE(vm.paymentSchedule());
    EXPECT_TRUE(vm.dashboard());
    EXPECT_EQ(vm.customers().size(), 4u);
    // Four tabs, four requests: a tab change reads its own list and does not ask for the business
    // lines, which load() alone does here.
    EXPECT_EQ(server.requests().size(), 4u);

    // The customers filter goes as a camel-case query.
    vm.setSelectedCustomersLineFilter(7);
    runTask(vm.loadCustomers());
    EXPECT_EQ(server.requests().back().target, "/api/v1/billing/customers?businessLineId=7");
}

TEST_F(BillingViewModelTest, FailedLoadsSetTheBannerAndKeepTheLastList)
{
    // A good load comes first so that there are six quotes to keep when the next loads fail.
    runTask(vm.load());
    struct Case {
        const char* name;
        FakeReply reply;
        QString banner;
    };
    // The first case is an error status, whose server message ends the banner. The second is a 200
    // whose id is text where a number is expected; only the fixed prefix is checked there, as the
    // rest is the parser's wording.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(503, "Service de facturation indisponible"),
         QStringLiteral("Impossible de charger les devis : Service de facturation indisponible")},
        {"damaged", FakeReply::json(200, R"({"quotes": [{"id": "trente-quatre"}]})"),
         QStringLiteral("Impossible de charger les devis : ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("GET", "/api/v1/billing/quotes", c.reply);
        runTask(vm.load());
        ASSERT_TRUE(vm.errorMessage());
        EXPECT_TRUE(vm.errorMessage()->startsWith(c.banner)) << vm.errorMessage()->toStdString();
        // Still the six quotes of the first load: a failed read must neither empty the list nor
        // replace part of it.
        EXPECT_EQ(vm.quotes().size(), 6u);
        EXPECT_FALSE(vm.isLoading());
    }
    // A later tab load that succeeds leaves the banner; the next load() clears it.
    vm.setSelectedTab(BillingTab::invoices);
    ASSERT_TRUE(rig.waitFor([&] { return !vm.invoices().empty(); }));
    EXPECT_TRUE(vm.errorMessage());
    // Removes the scripted failures, after which the billing fake is installed again to answer
    // normally. The tests repeat this pair whenever they need to go back from a scripted reply to
    // the fake's own data.
    server.clearScripts();
    billing = testing::installBilling(server);
    runTask(vm.load());
    EXPECT_FALSE(vm.errorMessage());
}

TEST_F(BillingViewModelTest, MissingListsNullAnswersAndSilentBusinessLines)
{
    // A failed read of the business lines is silent: no banner, and the quotes are still requested
    // after it.
    server.reply("GET", "/api/v1/billing/business-lines", FakeReply::error(500, "Erreur interne"));
    // A null list is read as an empty one, not as a damaged answer, so no banner appears.
    server.reply("GET", "/api/v1/billing/quotes", FakeReply::json(200, R"({"quotes": null})"));
    // Here the whole body is null. The schedule stays absent, and that is not an error either.
    server.reply("GET", "/api/v1/billing/payment-schedule", FakeReply::json(200, "null"));
    runTask(vm.load());
    EXPECT_TRUE(vm.businessLines().empty());
    EXPECT_TRUE(vm.quotes().empty());
    EXPECT_FALSE(vm.errorMessage());
    runTask(vm.loadPaymentSchedule());
    EXPECT_FALSE(vm.paymentSchedule());
    EXPECT_FALSE(vm.errorMessage());
    server.clearRequests();
    runTask(vm.load());
    EXPECT_EQ(count("GET", "/api/v1/billing/business-lines"), 1u); // asked again while none are loaded
}

TEST_F(BillingViewModelTest, OnlyTheNewestLoadOfAListIsKept)
{
    // The first answer is held back 400 ms, long enough for a second load to start and finish
    // before it arrives.
    server.reply("GET", "/api/v1/billing/invoices",
                 FakeReply::json(200, R"({"invoices": []})").after(400ms));
    // A QCoro task runs as soon as it is called, up to its first wait. The request is therefore
    // under way without runTask, and the task is kept to be finished later.
    auto slow = vm.loadInvoices();
    // The request must have reached the server before the scripts change. Otherwise the slow load
    // could get the fake's normal answer and the test would prove nothing.
    ASSERT_TRUE(rig.waitFor([&] { return count("GET", "/api/v1/billing/invoices") == 1; }));
    server.clearScripts();
    billing = testing::installBilling(server);
    runTask(vm.loadInvoices());
    EXPECT_EQ(vm.invoices().size(), 28u);
    // Waits for the late answer to be handled. Without this the last check would run before the
    // empty list had any chance to overwrite the 28 invoices.
    runTask(std::move(slow));
    EXPECT_EQ(vm.invoices().size(), 28u); // the older, empty answer was dropped
}

// ---- Form lines -----------------------------------------------------------------------------------------

TEST_F(BillingViewModelTest, LinesAreEditedByIdentity)
{
    vm.addLine();
    vm.addLine();
    // The ids are copied out before any removal, because positions shift: once the middle line is
    // gone, the third line moves to index 1 but keeps its id.
    const auto ids = std::vector<QUuid> {vm.formLines()[0].id, vm.formLines()[1].id, vm.formLines()[2].id};
    vm.setLineField(ids[0], BillingViewModel::LineField::description, QStringLiteral("Première"));
    vm.setLineField(ids[2], BillingViewModel::LineField::description, QStringLiteral("Troisième"));
    vm.removeLine(ids[1]);
    ASSERT_EQ(vm.formLines().size(), 2u);
    EXPECT_EQ(vm.lineField(ids[0], BillingViewModel::LineField::description), QStringLiteral("Première"));
    EXPECT_EQ(vm.lineField(ids[2], BillingViewModel::LineField::description), QStringLiteral("Troisième"));
    // Reading a removed line gives an empty text instead of failing, so a field still on screen
    // for it does no harm.
    EXPECT_EQ(vm.lineField(ids[1], BillingViewModel::LineField::description), QString());
    // Writing to a removed line is ignored. It must not bring the line back, hence the count
    // checked next.
    vm.setLineField(ids[1], BillingViewModel::LineField::description, QStringLiteral("fantôme"));
    EXPECT_EQ(vm.formLines().size(), 2u);
    // The form may go down to no lines at all; the check that one is needed belongs to the
    // confirmation, not to the editing.
    vm.removeLine(ids[0]);
    vm.removeLine(ids[2]);
    EXPECT_TRUE(vm.formLines().empty());
}

// ---- Quotes -------------------------------------------------------------------------------------------------

TEST_F(BillingViewModelTest, CreatingAQuoteSendsTheExactBodyClosesTheSheetAndReloads)
{
    runTask(vm.load());
    fillQuoteForm();
    vm.setFormBusinessLineId(2);
    vm.addLine(); // left empty: not sent
    // The load above already read the quotes once. Clearing here makes the later count of one GET
    // stand for the reload alone.
    server.clearRequests();

    runTask(vm.confirmCreateQuote());

    const RecordedRequest write = onlyWrite();
    EXPECT_EQ(write.method, "POST");
    EXPECT_EQ(write.target, "/api/v1/billing/quotes");
    // The comparison is on text, so key order counts as well as values. The date is 20 June plus
    // 15 days, the typed 2,5 becomes 2.5, and the second, empty line is absent. Title and notes
    // are empty, so their keys are absent too.
    EXPECT_EQ(write.plainBody(),
              R"({"customer_name":"Hôtel des Alpes","business_line_id":2,"validity_date":"2025-07-05",)"
              R"("lines":[{"description":"Étude d'éclairage paysager","quantity":2.5,"unit_price_ht":480,"vat_rate":20}]})");
    EXPECT_EQ(lastToast(), QStringLiteral("Devis créé."));
    EXPECT_EQ(lastToastType(), ToastType::success);
    EXPECT_FALSE(vm.activeSheet());
    EXPECT_FALSE(vm.isSavingForm());
    // One reload, not two: closing the sheet and refreshing the list must not both trigger a read.
    EXPECT_EQ(count("GET", "/api/v1/billing/quotes"), 1u);
    EXPECT_EQ(vm.quotes().size(), 7u);
    EXPECT_EQ(vm.quotes().front().quoteNumber, "DEV-2025-0021");
    EXPECT_EQ(vm.formCustomerName(), QStringLiteral("Hôtel des Alpes")); // not cleared by a success
}

TEST_F(BillingViewModelTest, QuoteValidityAndOptionalTexts)
{
    struct Case {
        const char* days;
        const char* title;
        const char* notes;
        std::string expectedTail;  // what follows the customer name in the body
    };
    // The days are counted from 20 June 2025. Empty falls back to 30 and gives 20 July, 0 gives
    // the same day, and -5 goes back to 15 June without being refused. Blanks around 15 are
    // ignored. 40000000 days is over a hundred thousand years ahead, and the quote is still sent,
    // without a date.
    const std::vector<Case> cases {
        {"", "", "", R"("validity_date":"2025-07-20",)"},
        {"0", "Terrasse", "", R"("title":"Terrasse","validity_date":"2025-06-20",)"},
        {"-5", "", "Conditions : 30 jours", R"("validity_date":"2025-06-15","notes":"Conditions : 30 jours",)"},
        {" 15 ", "", "", R"("validity_date":"2025-07-05",)"},
        {"40000000", "", "", ""},  // no date can be computed: the key is left out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        fillQuoteForm();
        vm.setFormValidityDays(QString::fromUtf8(c.days));
        vm.setFormTitle(QString::fromUtf8(c.title));
        vm.setFormNotes(QString::fromUtf8(c.notes));
        // Needed in each turn, because onlyWrite() expects exactly one write and the previous case
        // has already sent its own.
        server.clearRequests();
        runTask(vm.confirmCreateQuote());
        const RecordedRequest write = onlyWrite();
        EXPECT_EQ(write.plainBody(), R"({"customer_name":"Hôtel des Alpes",)" + c.expectedTail
                  + R"("lines":[{"description":"Étude d'éclairage paysager","quantity":2.5,"unit_price_ht":480,"vat_rate":20}]})");
    }
}

TEST_F(BillingViewModelTest, RefusedQuoteFormsSendNothingAndKeepTheForm)
{
    using Field = BillingViewModel::LineField;
    struct Case {
        const char* name;
        std::function<void(const QUuid& firstLine)> edit;
        QString toast;
    };
    // Each case spoils a single field of an otherwise valid form, so the toast shows which check
    // refused it. In "12 00" the group after the blank has two digits instead of three, which
    // makes it unreadable rather than 1200. An empty price is no reading error: the line is simply
    // not counted, and no valid line remains.
    const std::vector<Case> cases {
        {"no customer", [&](const QUuid&) { vm.setFormCustomerName(QString()); }, QStringLiteral("Le nom du client est requis.")},
        {"price with a broken thousands group", [&](const QUuid& id) { vm.setLineField(id, Field::unitPriceHt, QStringLiteral("12 00")); },
         QStringLiteral("Ligne 1 (PU HT) — Saisie invalide : « 12 00 » n'est pas un nombre.")},
        {"validity in words", [&](const QUuid&) { vm.setFormValidityDays(QStringLiteral("un mois")); },
         QStringLiteral("Validité (jours) — Saisie invalide : « un mois » n'est pas un nombre.")},
        {"no priced line", [&](const QUuid& id) { vm.setLineField(id, Field::unitPriceHt, QString()); },
         QStringLiteral("Au moins une ligne valide est requise (description + prix).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillQuoteForm();
        c.edit(vm.formLines().front().id);
        // Copies taken after the edit, so the comparison proves that the refused text itself is
        // kept for the user to correct.
        const auto linesBefore = vm.formLines();
        const QString nameBefore = vm.formCustomerName();
        runTask(vm.confirmCreateQuote());
        // The requests are never cleared in this loop, so this covers the earlier cases as well.
        EXPECT_TRUE(rig.writes().empty());
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_FALSE(vm.isSavingForm());
        ASSERT_TRUE(vm.activeSheet());
        EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("quoteForm"));
        EXPECT_EQ(vm.formLines(), linesBefore);
        EXPECT_EQ(vm.formCustomerName(), nameBefore);
    }
}

TEST_F(BillingViewModelTest, QuoteCreationFailuresKeepTheSheetOpenAndSendOnce)
{
    struct Case {
        const char* name;
        FakeReply reply;
        QString toastStart;
    };
    // The second answer has a success status but holds nothing except an id, so it cannot be read
    // as a quote. It is told as a failure, and the write is not repeated.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(422, "Client inconnu : créez-le d'abord."),
         QStringLiteral("Création impossible : Client inconnu : créez-le d'abord.")},
        {"damaged answer", FakeReply::json(201, R"({"id": 40})"), QStringLiteral("Création impossible : ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillQuoteForm();
        server.reply("POST", "/api/v1/billing/quotes", c.reply);
        server.clearRequests();
        runTask(vm.confirmCreateQuote());
        // Exactly one write per case: a failed creation must not be retried by itself, since the
        // server may already have stored the quote.
        EXPECT_EQ(rig.writes().size(), 1u);
        EXPECT_TRUE(lastToast().startsWith(c.toastStart)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        ASSERT_TRUE(vm.activeSheet());
        EXPECT_EQ(vm.formCustomerName(), QStringLiteral("Hôtel des Alpes"));
        EXPECT_FALSE(vm.isSavingForm());
        // Nothing is known to have changed, so the list is not read again.
        EXPECT_EQ(count("GET", "/api/v1/billing/quotes"), 0u);
    }
}

TEST_F(BillingViewModelTest, ACreationStartedTwiceCreatesOneQuote)
{
    fillQuoteForm();
    // The answer waits 300 ms so that the second start falls while the first write is still
    // pending.
    server.reply("POST", "/api/v1/billing/quotes",
                 FakeReply::json(201, *testing::readFile(std::string(VERMIX_FIXTURES_DIR) + "/billing/quote-created.json")).after(300ms));
    auto first = vm.confirmCreateQuote();
    // True before any event has been processed: the flag is raised in the synchronous part of the
    // task. If it were raised after the first wait, a second click could slip through.
    EXPECT_TRUE(vm.isSavingForm());
    runTask(vm.confirmCreateQuote()); // ignored at once
    // The first task is finished before counting, so that a late second POST would also be seen.
    runTask(std::move(first));
    EXPECT_EQ(count("POST", "/api/v1/billing/quotes"), 1u);
    EXPECT_EQ(lastToast(), QStringLiteral("Devis créé."));
}

TEST_F(BillingViewModelTest, SendingAQuoteCopiesItsSigningLink)
{
    runTask(vm.load());
    server.clearRequests();
    runTask(vm.sendQuote(quote(34)));
    const RecordedRequest write = onlyWrite();
    EXPECT_EQ(write.target, "/api/v1/billing/quotes/34/send");
    // The request carries an empty JSON object, not an empty body.
    EXPECT_EQ(write.plainBody(), "{}");
    const QString url = QStringLiteral("https://app.vermix.fr/devis/signature/DEV-2025-0019-1");
    EXPECT_EQ(clipboard, QStringList {url});
    EXPECT_EQ(lastToast(), QStringLiteral("Lien de signature copié dans le presse-papiers : ") + url);
    // The draft's new status is visible only because the list was read again after the write.
    EXPECT_EQ(quote(34).status, "sent"); // reloaded

    // A refusal leaves the clipboard alone.
    runTask(vm.sendQuote(quote(31)));
    EXPECT_EQ(lastToast(), QStringLiteral("Envoi impossible : Ce devis est déjà signé."));
    EXPECT_EQ(clipboard.size(), 1);
}

TEST_F(BillingViewModelTest, DeletingQuotes)
{
    runTask(vm.load());
    server.clearRequests();
    runTask(vm.deleteQuote(quote(34)));
    // onlyWrite() can be called repeatedly: it reads the recorded requests without consuming them.
    EXPECT_EQ(onlyWrite().method, "DELETE");
    EXPECT_EQ(onlyWrite().target, "/api/v1/billing/quotes/34");
    EXPECT_EQ(lastToast(), QStringLiteral("Devis supprimé."));
    EXPECT_EQ(vm.quotes().size(), 5u);

    server.clearRequests();
    // Quote 31 was turned into an invoice, and the refusal comes from the server. The list stays
    // at the five quotes left by the first deletion and is not read again.
    runTask(vm.deleteQuote(quote(31)));
    EXPECT_EQ(lastToast(), QStringLiteral("Suppression impossible : Un devis converti en facture ne peut pas être supprimé."));
    EXPECT_EQ(vm.quotes().size(), 5u);
    EXPECT_EQ(count("GET", "/api/v1/billing/quotes"), 0u);
}

// Also covers how a file name is derived from a document number. Slashes become hyphens and
// leading dots are dropped, so "../../.ssh/FA/12" first gives "..-..-.ssh-FA-12", then
// "-..-.ssh-FA-12", and ".pdf" is added. The result holds no separator and does not start with a
// dot.
TEST_F(BillingViewModelTest, PdfsAreSavedThroughThePanelUnderASafeName)
{
    runTask(vm.load());
    runTask(vm.downloadQuotePdf(quote(34)));
    EXPECT_EQ(proposedNames, QStringList {QStringLiteral("DEV-2025-0019.pdf")});
    EXPECT_EQ(lastToast(), QStringLiteral("PDF enregistré."));
    // Reads the file back from the chosen path, so the test proves that the PDF bytes reached the
    // disk and not merely that the toast appeared.
    QFile saved(*chosenPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-1.4"));
    EXPECT_TRUE(bytes.contains("DEVIS DEV-2025-0019"));
    EXPECT_EQ(lastToast(), QStringLiteral("PDF enregistré."));

    // A number that would leave the folder, or hide the file, is made safe.
    EXPECT_EQ(BillingViewModel::pdfFileName("../../.ssh/FA/12", QStringLiteral("facture")), QStringLiteral("-..-.ssh-FA-12.pdf"));
    // With no number to use, the name falls back on the word given as second argument.
    EXPECT_EQ(BillingViewModel::pdfFileName("", QStringLiteral("facture")), QStringLiteral("facture.pdf"));
    // The leading dot goes, as it would hide the file on Unix systems, and the line break is
    // removed rather than replaced by a hyphen.
    EXPECT_EQ(BillingViewModel::pdfFileName(".FA\n12", QStringLiteral("facture")), QStringLiteral("FA12.pdf"));

    // Cancelling the panel: no toast, no file.
    runTask(vm.loadInvoices());
    chosenPath.reset();
    const std::size_t toasts = toastCount();
    runTask(vm.downloadInvoicePdf(invoice(118)));
    // The panel did open and was offered a name, so the silence that follows comes from the
    // cancellation and not from a download that never ran.
    EXPECT_EQ(proposedNames.back(), QStringLiteral("FA-2025-0040.pdf"));
    EXPECT_EQ(toastCount(), toasts);
}

TEST_F(BillingViewModelTest, PdfFailuresAreToldAndOpenNoPanel)
{
    runTask(vm.load());
    // The PDF is fetched before a place is asked for. A failure at this stage therefore leaves no
    // proposed name.
    server.reply("GET", "/api/v1/billing/quotes/{id}/pdf", FakeReply::error(500, "Génération du PDF impossible"));
    runTask(vm.downloadQuotePdf(quote(34)));
    EXPECT_EQ(lastToast(), QStringLiteral("Téléchargement impossible : Génération du PDF impossible"));
    EXPECT_TRUE(proposedNames.isEmpty());

    // A folder that cannot be written: the error names the file, nothing is left behind.
    server.clearScripts();
    billing = testing::installBilling(server);
    // The folder "absent" is never created, so opening the file for writing fails although the
    // download itself succeeds.
    chosenPath = folder.filePath(QStringLiteral("absent/DEV-2025-0019.pdf"));
    runTask(vm.downloadQuotePdf(quote(34)));
    // The message gives the file name alone, not the full path.
    EXPECT_EQ(lastToast(), QStringLiteral("Téléchargement impossible : le fichier « DEV-2025-0019.pdf » ne peut pas être créé à cet emplacement."));
    EXPECT_FALSE(QFile::exists(*chosenPath));
}

// ---- Conversion ---------------------------------------------------------------------------------------------

TEST_F(BillingViewModelTest, ConversionBodiesFollowTheChoice)
{
    runTask(vm.load());
    struct Case {
        const char* kind;
        const char* percentage;
        const char* terms;
        std::string body;  // empty: refused
        QString refusal;
    };
    // A deposit takes its percentage from the sheet: 12,5 is sent as 12.5, an empty field counts
    // as 30, and text or a value beyond 100 is refused. A standard conversion sends no percentage,
    // even with 40 typed. Payment terms never refuse: 30,5 is not a whole number of days and
    // trente is not a number, so the key is left out, while "1 000" is sent as 1000.
    const std::vector<Case> cases {
        {"deposit", "25", "30", R"({"invoice_type":"deposit","deposit_percentage":25,"payment_terms_days":30})", {}},
        {"deposit", "12,5", "30", R"({"invoice_type":"deposit","deposit_percentage":12.5,"payment_terms_days":30})", {}},
        {"deposit", "", "45", R"({"invoice_type":"deposit","deposit_percentage":30,"payment_terms_days":45})", {}},
        {"standard", "40", "", R"({"invoice_type":"standard"})", {}},
        {"deposit", "trente", "30", "",
         QStringLiteral("Pourcentage d'acompte — Saisie invalide : « trente » n'est pas un nombre.")},
        {"deposit", "120", "30", "", QStringLiteral("Pourcentage d'acompte — Saisie invalide : « 120 » doit être compris entre 0 et 100.")},
        // The sheet shows no payment terms: what the shared form holds goes when it reads.
        {"deposit", "25", "30,5", R"({"invoice_type":"deposit","deposit_percentage":25})", {}},
        {"standard", "", "trente", R"({"invoice_type":"standard"})", {}},
        {"standard", "", "1 000", R"({"invoice_type":"standard","payment_terms_days":1000})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.percentage);
        server.clearScripts();
        billing = testing::installBilling(server); // the quote is accepted and not converted again
        // Opening the sheet must bring back the standard kind and 30 %, whatever the previous case
        // chose. Quote 37 can still be found in each turn because a conversion does not reload the
        // quotes.
        vm.openConvertSheet(quote(37));
        EXPECT_EQ(vm.convertInvoiceType(), QStringLiteral("standard"));
        EXPECT_EQ(vm.convertDepositPercentage(), QStringLiteral("30"));
        vm.setConvertInvoiceType(QString::fromUtf8(c.kind));
        vm.setConvertDepositPercentage(QString::fromUtf8(c.percentage));
        vm.setFormPaymentTermsDays(QString::fromUtf8(c.terms));
        server.clearRequests();
        runTask(vm.confirmConvertQuote());
        if (c.body.empty()) {
            EXPECT_TRUE(rig.writes().empty());
            EXPECT_EQ(lastToast(), c.refusal);
            EXPECT_TRUE(vm.activeSheet());
            // A refused case sends nothing, so the checks on the write below do not apply to it.
            continue;
        }
        const RecordedRequest write = onlyWrite();
        EXPECT_EQ(write.target, "/api/v1/billing/quotes/37/convert-to-invoice");
        EXPECT_EQ(write.plainBody(), c.body);
    }
}

TEST_F(BillingViewModelTest, ASuccessfulConversionClosesTheSheetAndShowsTheInvoices)
{
    runTask(vm.load());
    vm.openConvertSheet(quote(37));
    // The id of the sheet carries the quote's id, which tells the conversion sheets of two quotes
    // apart.
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("convert-37"));
    vm.setConvertInvoiceType(QStringLiteral("deposit"));
    server.clearRequests();
    runTask(vm.confirmConvertQuote());
    EXPECT_EQ(lastToast(), QStringLiteral("Facture créée depuis le devis DEV-2025-0018."));
    EXPECT_FALSE(vm.activeSheet());
    // The success switches to the invoices tab, and it is this change that brings the new invoice
    // into view.
    EXPECT_EQ(vm.selectedTab(), BillingTab::invoices);
    // The list is awaited separately, because the read started by the tab change may still be
    // running when the conversion task ends. 28 invoices plus the new one make 29.
    ASSERT_TRUE(rig.waitFor([&] { return vm.invoices().size() == 29; }));
    EXPECT_EQ(vm.invoices().front().invoiceType, "deposit");
    EXPECT_DOUBLE_EQ(vm.invoices().front().amountHt, 2820.0);
    EXPECT_EQ(count("GET", "/api/v1/billing/quotes"), 0u);

    // Without an open conversion sheet nothing happens.
    server.clearRequests();
    // The sheet was closed by the success, so there is no quote left to convert and the call
    // returns without a request or a toast.
    runTask(vm.confirmConvertQuote());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BillingViewModelTest, ADoubleClickOnConvertSendsOneRequest)
{
    runTask(vm.load());
    // The delayed answer keeps the first conversion pending while the second is started.
    server.reply("POST", "/api/v1/billing/quotes/{id}/convert-to-invoice",
                 FakeReply::json(201, *testing::readFile(std::string(VERMIX_FIXTURES_DIR) + "/billing/invoice-converted.json")).after(300ms));
    vm.openConvertSheet(quote(37));
    auto first = vm.confirmConvertQuote();
    // As for a creation, the flag is already up when the call returns, before the answer arrives.
    EXPECT_TRUE(vm.isConvertingQuote());
    runTask(vm.confirmConvertQuote());
    runTask(std::move(first));
    EXPECT_EQ(count("POST", "/api/v1/billing/quotes/37/convert-to-invoice"), 1u);
    // The flag must come down again at the end, or no later conversion could be started.
    EXPECT_FALSE(vm.isConvertingQuote());
}

TEST_F(BillingViewModelTest, ARefusedConversionKeepsTheSheet)
{
    runTask(vm.load());
    // The sheet opens even for a draft. The rule that a quote must be accepted is applied by the
    // server, and its message is shown as received.
    vm.openConvertSheet(quote(34)); // a draft
    runTask(vm.confirmConvertQuote());
    EXPECT_EQ(lastToast(), QStringLiteral("Conversion impossible : Seul un devis accepté peut être converti en facture."));
    ASSERT_TRUE(vm.activeSheet());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("convert-34"));
    EXPECT_EQ(vm.selectedTab(), BillingTab::quotes);
}

// ---- Invoices -----------------------------------------------------------------------------------------------

TEST_F(BillingViewModelTest, InvoiceBodiesPerKind)
{
    struct Case {
        const char* name;
        std::function<void()> fill;
        std::string body;  // empty: refused
        QString refusal;
    };
    // Fills the first line with a description and a price only. Quantity and VAT rate keep their
    // defaults, which is why the expected lines show 1 and 20.
    const auto lineOne = [&](const char* description, const char* price) {
        const QUuid id = vm.formLines().front().id;
        vm.setLineField(id, BillingViewModel::LineField::description, QString::fromUtf8(description));
        vm.setLineField(id, BillingViewModel::LineField::unitPriceHt, QString::fromUtf8(price));
    };
    // The kind decides what is required and what is sent. A standard invoice needs a customer and
    // sends its lines; the other kinds here send no lines and accept an empty customer name, whose
    // key is still present. Only a deposit sends the deposit percentage. An empty VAT rate or
    // empty payment terms leave out their key.
    const std::vector<Case> cases {
        {"standard with a fresh form",
         [&] {
             vm.setFormCustomerName(QStringLiteral("Boulangerie Dupont"));
             lineOne("Plan d'implantation", "480");
         },
         R"({"invoice_type":"standard","customer_name":"Boulangerie Dupont","vat_rate":20,"payment_terms_days":30,)"
         R"("lines":[{"description":"Plan d'implantation","quantity":1,"unit_price_ht":480,"vat_rate":20}]})", {}},
        {"deposit with an empty customer and no lines",
         [&] {
             vm.setFormInvoiceType(QStringLiteral("deposit"));
             vm.setFormContractAmountHt(QStringLiteral("24000"));
             // The blanks around the reference are kept as typed and sent; this field is not
             // trimmed.
             vm.setFormGroupRef(QStringLiteral(" AFF-2025-007 "));
         },
         R"({"invoice_type":"deposit","customer_name":"","group_ref":" AFF-2025-007 ","contract_amount_ht":24000,)"
         R"("deposit_percentage":30,"vat_rate":20,"payment_terms_days":30})", {}},
        {"deposit percentage with a comma",
         [&] {
             vm.setFormInvoiceType(QStringLiteral("deposit"));
             vm.setFormCustomerName(QStringLiteral("Hôtel des Alpes"));
             // The zero decimals vanish: 24000,00 goes as 24000, since the body holds a number and
             // not the typed text.
             vm.setFormContractAmountHt(QStringLiteral("24000,00"));
             vm.setFormDepositPercentage(QStringLiteral("12,5"));
             // An emptied rate is not replaced by 20: the vat_rate key is missing from the body.
             vm.setFormVatRate(QString());
         },
         R"({"invoice_type":"deposit","customer_name":"Hôtel des Alpes","contract_amount_ht":24000,"deposit_percentage":12.5,)"
         R"("payment_terms_days":30})", {}},
        {"situation",
         [&] {
             vm.setFormInvoiceType(QStringLiteral("situation"));
             vm.setFormCustomerName(QStringLiteral("Mairie de Villeurbanne"));
             // A decimal point is read like a comma, and 10000.50 is sent as 10000.5.
             vm.setFormContractAmountHt(QStringLiteral("10000.50"));
             vm.setFormCumulativePercentage(QStringLiteral("40"));
             vm.setFormNotes(QStringLiteral("Situation n° 2"));
         },
         R"({"invoice_type":"situation","customer_name":"Mairie de Villeurbanne","contract_amount_ht":10000.5,)"
         R"("cumulative_percentage":40,"vat_rate":20,"payment_terms_days":30,"notes":"Situation n° 2"})", {}},
        {"balance ignores the lines and the deposit percentage",
         [&] {
             // The line is typed while the kind is still standard, and the kind changes
             // afterwards. The line stays in the form, but must not end up in a balance invoice.
             lineOne("Ligne restée dans le formulaire", "100");
             vm.setFormInvoiceType(QStringLiteral("balance"));
             vm.setFormCustomerName(QStringLiteral("Hôtel des Alpes"));
             vm.setFormContractAmountHt(QStringLiteral("24000"));
             vm.setFormPaymentTermsDays(QString());
         },
         R"({"invoice_type":"balance","customer_name":"Hôtel des Alpes","contract_amount_ht":24000,"vat_rate":20})", {}},
        {"contract amount with a thousands blank",
         [&] {
             vm.setFormInvoiceType(QStringLiteral("situation"));
             vm.setFormContractAmountHt(QStringLiteral("10 000"));
             // The percent sign and the blank before it are ignored, so the field reads as 40.
             vm.setFormCumulativePercentage(QStringLiteral("40 %"));
         },
         R"({"invoice_type":"situation","customer_name":"","contract_amount_ht":10000,"cumulative_percentage":40,)"
         R"("vat_rate":20,"payment_terms_days":30})", {}},
        {"contract amount with a broken group",
         [&] {
             vm.setFormInvoiceType(QStringLiteral("situation"));
             // The group after the blank has one digit, not three. Unlike "10 000" above, the text
             // is refused instead of being guessed as 100.
             vm.setFormContractAmountHt(QStringLiteral("10 0"));
         },
         "", QStringLiteral("Montant du marché HT — Saisie invalide : « 10 0 » n'est pas un nombre.")},
        {"a VAT rate beyond 100",
         [&] {
             vm.setFormInvoiceType(QStringLiteral("balance"));
             vm.setFormContractAmountHt(QStringLiteral("24000"));
             // The number reads correctly but lies outside 0 to 100, hence a different message
             // from the one for unreadable text.
             vm.setFormVatRate(QStringLiteral("200"));
         },
         "", QStringLiteral("Taux de TVA — Saisie invalide : « 200 » doit être compris entre 0 et 100.")},
        {"fields hidden by the kind go when they read and never refuse",
         [&] {
             vm.setFormCustomerName(QStringLiteral("Boulangerie Dupont"));
             lineOne("Plan d'implantation", "480");
             // The contract amount does not belong to a standard invoice but reads as 1500, so it
             // is sent. The two percentages hold words; they are dropped without a toast, because
             // the user could not see which field to correct.
             vm.setFormContractAmountHt(QStringLiteral("1 500"));
             vm.setFormCumulativePercentage(QStringLiteral("douze"));
             vm.setFormDepositPercentage(QStringLiteral("trente"));
         },
         R"({"invoice_type":"standard","customer_name":"Boulangerie Dupont","contract_amount_ht":1500,"vat_rate":20,)"
         R"("payment_terms_days":30,"lines":[{"description":"Plan d'implantation","quantity":1,"unit_price_ht":480,"vat_rate":20}]})",
         {}},
        {"a hidden VAT rate that does not read is left out",
         [&] {
             vm.setFormCustomerName(QStringLiteral("Boulangerie Dupont"));
             lineOne("Plan d'implantation", "480");
             // A standard invoice takes its rates from its lines, so an unreadable overall rate
             // only loses its key. The balance case above refuses a bad rate, since there the
             // field counts.
             vm.setFormVatRate(QStringLiteral("vingt"));
         },
         R"({"invoice_type":"standard","customer_name":"Boulangerie Dupont","payment_terms_days":30,)"
         R"("lines":[{"description":"Plan d'implantation","quantity":1,"unit_price_ht":480,"vat_rate":20}]})", {}},
        {"payment terms that are not whole days",
         [&] {
             vm.setFormInvoiceType(QStringLiteral("balance"));
             vm.setFormContractAmountHt(QStringLiteral("24000"));
             // 30,5 is a valid number but not a whole one, and gets its own message. The
             // conversion sheet drops the same text silently, because it does not show the field.
             vm.setFormPaymentTermsDays(QStringLiteral("30,5"));
         },
         "", QStringLiteral("Délai de paiement (jours) — Saisie invalide : « 30,5 » doit être un nombre entier de jours.")},
        {"standard without a customer", [&] { lineOne("Plan", "480"); }, "", QStringLiteral("Le nom du client est requis.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vm.resetForm();
        // The kind is set explicitly after the reset, so a case that does not choose one starts
        // from standard whatever the case before it used.
        vm.setFormInvoiceType(QStringLiteral("standard"));
        vm.setActiveSheet(BillingSheetKind::invoiceForm());
        c.fill();
        server.clearRequests();
        runTask(vm.confirmCreateInvoice());
        EXPECT_FALSE(vm.isSavingForm());
        if (c.body.empty()) {
            EXPECT_TRUE(rig.writes().empty());
            EXPECT_EQ(lastToast(), c.refusal);
            EXPECT_EQ(lastToastType(), ToastType::error);
            EXPECT_TRUE(vm.activeSheet());
            continue;
        }
        const RecordedRequest write = onlyWrite();
        EXPECT_EQ(write.target, "/api/v1/billing/invoices");
        EXPECT_EQ(write.plainBody(), c.body);
        EXPECT_EQ(lastToast(), QStringLiteral("Facture créée."));
        EXPECT_FALSE(vm.activeSheet());
        // Each accepted invoice is followed by one read of the list, and the clearing above keeps
        // the cases from adding up.
        EXPECT_EQ(count("GET", "/api/v1/billing/invoices"), 1u);
    }
}

TEST_F(BillingViewModelTest, SuccessToastsComeBeforeTheReload)
{
    // Both lists are loaded beforehand because the steps below look up their quotes and invoices
    // by id.
    runTask(vm.load());
    runTask(vm.loadInvoices());
    // The number of list reads made when each success toast appears.
    std::vector<std::pair<QString, std::size_t>> seen;
    QObject scope; // ends the connection with the test
    // Runs inside the toast's own signal, so the count is taken at the very moment the message
    // appears. The scope object is declared after the list it fills and is therefore destroyed
    // first, which cuts the connection before the list goes away.
    QObject::connect(&rig.toast, &ToastService::changed, &scope, [&] {
        if (!rig.toast.toasts().empty() && rig.toast.toasts().front().type == ToastType::success)
            seen.emplace_back(rig.toast.toasts().front().message,
                              count("GET", "/api/v1/billing/quotes") + count("GET", "/api/v1/billing/invoices"));
    });
    // Runs one write and checks its order: no list read yet when the success toast shows, at least
    // one by the time the write has ended. A reload placed before the toast would make the first
    // count 1 and fail the step.
    const auto expectToastFirst = [&](const char* what, const std::function<void()>& run) {
        SCOPED_TRACE(what);
        // The previous write's reads, a superseded one included, are in before the count starts.
        ASSERT_TRUE(testing::waitUntil([&] { return testing::exchangesDone(*rig.api); }));
        server.clearRequests();
        seen.clear();
        run();
        // Exactly one success must have been seen. This also protects the front() below, as ASSERT
        // leaves the lambda when the list is empty.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen.front().second, 0u) << seen.front().first.toStdString();
        EXPECT_GE(count("GET", "/api/v1/billing/quotes") + count("GET", "/api/v1/billing/invoices"), 1u);
    };
    expectToastFirst("create a quote", [&] {
        vm.resetForm();
        vm.setFormCustomerName(QStringLiteral("Boulangerie Dupont"));
        const QUuid id = vm.formLines().front().id;
        vm.setLineField(id, BillingViewModel::LineField::description, QStringLiteral("Plan"));
        vm.setLineField(id, BillingViewModel::LineField::unitPriceHt, QStringLiteral("480"));
        vm.setActiveSheet(BillingSheetKind::quoteForm());
        runTask(vm.confirmCreateQuote());
    });
    // The steps share one state, so their order matters: quote 34 is sent while it still exists
    // and deleted next, and the conversion uses another quote, 37.
    expectToastFirst("send a quote", [&] { runTask(vm.sendQuote(quote(34))); });
    expectToastFirst("delete a quote", [&] { runTask(vm.deleteQuote(quote(34))); });
    expectToastFirst("convert a quote", [&] {
        vm.openConvertSheet(quote(37));
        runTask(vm.confirmConvertQuote());
    });
    expectToastFirst("create an invoice", [&] {
        vm.resetForm();
        vm.setFormInvoiceType(QStringLiteral("balance"));
        vm.setFormContractAmountHt(QStringLiteral("24000"));
        vm.setActiveSheet(BillingSheetKind::invoiceForm());
        runTask(vm.confirmCreateInvoice());
    });
    // Posting uses invoice 122 and the deletion 119, because a posted invoice can no longer be
    // deleted.
    expectToastFirst("post an invoice", [&] { runTask(vm.postInvoice(invoice(122))); });
    expectToastFirst("delete an invoice", [&] { runTask(vm.deleteInvoice(invoice(119))); });
}

TEST_F(BillingViewModelTest, PostingAnInvoice)
{
    runTask(vm.load());
    runTask(vm.loadInvoices());

    // Already posted: nothing sent, nothing shown.
    const std::size_t toasts = toastCount();
    server.clearRequests();
    // Invoice 118 is already posted, and the view model settles this itself without asking the
    // server.
    runTask(vm.postInvoice(invoice(118)));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(toastCount(), toasts);

    // A second click while the first runs is ignored.
    server.reply("POST", "/api/v1/billing/invoices/{id}/post", FakeReply::json(200, "{}").after(300ms));
    auto first = vm.postInvoice(invoice(119));
    // The state is kept per invoice id, so a row can show that its own posting is running.
    EXPECT_TRUE(vm.isPosting(119));
    runTask(vm.postInvoice(invoice(119)));
    // Both calls are finished before the count, which would otherwise miss a second request sent
    // late.
    runTask(std::move(first));
    EXPECT_EQ(count("POST", "/api/v1/billing/invoices/119/post"), 1u);
    EXPECT_EQ(rig.writes().front().plainBody(), "{}");
    EXPECT_EQ(lastToast(), QStringLiteral("Facture FA-2025-0050 comptabilisée."));
    EXPECT_FALSE(vm.isPosting(119));
    EXPECT_EQ(count("GET", "/api/v1/billing/invoices"), 1u);

    // A refusal frees the invoice for a new attempt at once.
    server.reply("POST", "/api/v1/billing/invoices/{id}/post", FakeReply::error(409, "Exercice clôturé."));
    runTask(vm.postInvoice(invoice(122)));
    EXPECT_EQ(lastToast(), QStringLiteral("Comptabilisation impossible : Exercice clôturé."));
    // If the id stayed marked after a refusal, the next attempt would be ignored like a double
    // click. The retry below proves that it is not.
    EXPECT_FALSE(vm.isPosting(122));
    server.clearScripts();
    billing = testing::installBilling(server);
    runTask(vm.postInvoice(invoice(122)));
    EXPECT_EQ(lastToast(), QStringLiteral("Facture FA-2025-0052 comptabilisée."));
    // Read from the reloaded list, so this confirms both the posting and the refresh that follows
    // it.
    EXPECT_EQ(invoice(122).status, "posted");
}

TEST_F(BillingViewModelTest, PaymentStatusReloadsTheInvoicesAndTheLoadedSchedule)
{
    // Only the invoices are loaded at first. The schedule has never been read, so the payment
    // change must not fetch it.
    runTask(vm.loadInvoices());
    const std::size_t toasts = toastCount();
    server.clearRequests();
    runTask(vm.updatePaymentStatus(invoice(116), QStringLiteral("paid")));
    const RecordedRequest write = onlyWrite();
    EXPECT_EQ(write.method, "PUT");
    EXPECT_EQ(write.target, "/api/v1/billing/invoices/116/payment");
    EXPECT_EQ(write.plainBody(), R"({"status":"paid"})");
    EXPECT_EQ(toastCount(), toasts); // a success shows nothing
    EXPECT_EQ(invoice(116).paymentStatus, "paid");
    EXPECT_EQ(count("GET", "/api/v1/billing/payment-schedule"), 0u);

    // Once the schedule is held, it would go stale after a payment change. The same action must
    // now read both lists, once each.
    runTask(vm.loadPaymentSchedule());
    server.clearRequests();
    runTask(vm.updatePaymentStatus(invoice(116), QStringLiteral("partial")));
    EXPECT_EQ(count("GET", "/api/v1/billing/invoices"), 1u);
    EXPECT_EQ(count("GET", "/api/v1/billing/payment-schedule"), 1u);

    server.clearRequests();
    // Invoice 119 is not posted yet, so the server refuses the payment. The failure does show a
    // toast, unlike a success, and nothing is reloaded.
    runTask(vm.updatePaymentStatus(invoice(119), QStringLiteral("paid")));
    EXPECT_EQ(lastToast(), QStringLiteral("Mise à jour impossible : Comptabilisez la facture avant d'enregistrer son paiement."));
    EXPECT_EQ(count("GET", "/api/v1/billing/invoices"), 0u);
}

TEST_F(BillingViewModelTest, DeletingInvoices)
{
    runTask(vm.loadInvoices());
    server.clearRequests();
    runTask(vm.deleteInvoice(invoice(119)));
    EXPECT_EQ(onlyWrite().method, "DELETE");
    EXPECT_EQ(onlyWrite().target, "/api/v1/billing/invoices/119");
    EXPECT_EQ(lastToast(), QStringLiteral("Facture supprimée."));
    // One fewer than the 28 invoices loaded at the start, as seen after the reload.
    EXPECT_EQ(vm.invoices().size(), 27u);

    server.clearRequests();
    // Invoice 118 is posted and the server refuses to delete it. The list keeps its 27 invoices
    // without another read.
    runTask(vm.deleteInvoice(invoice(118)));
    EXPECT_EQ(lastToast(), QStringLiteral("Suppression impossible : Une facture comptabilisée ne peut pas être supprimée."));
    EXPECT_EQ(vm.invoices().size(), 27u);
    EXPECT_EQ(count("GET", "/api/v1/billing/invoices"), 0u);
}

TEST_F(BillingViewModelTest, LeavingTheScreenDuringAWriteIsSafe)
{
    fillQuoteForm();
    // The delay leaves time to destroy the view model before the answer comes back.
    server.reply("POST", "/api/v1/billing/quotes", FakeReply::json(201, "{}").after(200ms));
    auto running = vm.confirmCreateQuote();
    // Destroys the view model while its own coroutine is waiting. From this line on, the fixture's
    // vm reference must not be used.
    rig.vm.reset();
    // The task is still driven to its end: when it resumes it must notice that its owner is gone,
    // touch none of its members and finish without an exception.
    EXPECT_NO_THROW(runTask(std::move(running)));
}

} // namespace
} // namespace vermix
