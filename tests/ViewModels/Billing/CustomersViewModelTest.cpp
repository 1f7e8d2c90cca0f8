// The billing customers against the fake server over loopback: the form as
// opened, each customer write's exact method, path and body with its reload
// and toast, refusals and damaged answers (a French error, nothing sent twice,
// the form kept), the register look-up (only ASCII digits are sent) and the
// address it composes, and the business lines with the filter and the moves.

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "ViewModels/Billing/CustomersViewModel.hpp"
#include "ViewModels/SiretNumber.hpp"

#include "support/FakeServerBilling.hpp"
#include "support/ModuleRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <ostream>

// Runs the customers view model through real tasks and HTTP exchanges, then compares what the
// server recorded with what the form, lists and toasts show. The fixture loads the module, selects
// the customers tab and drops the requests made so far, so the counts in a test start from zero. A
// test fills the form or scripts a reply, runs an action to its end with runTask, and reads back
// the recorded writes, the reloads and the last toast. State builds up within a test, in the fake
// as well as in the view model, so the order of table rows matters. The printer below lets gtest
// show a QString as readable text when a comparison fails.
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

const char* const kCustomers = "/api/v1/billing/customers";
const char* const kLines = "/api/v1/billing/business-lines";

class CustomersViewModelTest : public ::testing::Test {
protected:
    // Declared before rig because the lambda given to rig assigns it. Members are initialised in
    // declaration order, so placed after rig its own initialisation to null would run last and
    // could wipe the pointer.
    std::shared_ptr<FakeBilling> billing;
    testing::ModuleRig<BillingViewModel> rig {[this](FakeServer& server) { billing = testing::installBilling(server); }};
    // These references point into objects the rig holds, so they have to stay below it in the
    // class.
    BillingViewModel& vm = *rig.vm;
    CustomersViewModel& customers = vm.customersVm();
    FakeServer& server = *rig.server;

    void SetUp() override
    {
        runTask(vm.load());
        // The tab's one read, answered before the requests are forgotten: none
        // may land in a test's own count.
        vm.setSelectedTab(BillingTab::customers);
        // Selecting the tab gives the test nothing to await, so the list is polled until the read
        // has landed. The fake starts with four customers and three business lines; later sizes,
        // such as 5 after one creation, are counted from there.
        ASSERT_TRUE(rig.waitFor([&] { return vm.customers().size() == 4u; }));
        ASSERT_EQ(vm.businessLines().size(), 3u);
        server.clearRequests();
    }

    QString lastToast() const { return rig.lastToast(); }
    ToastType lastToastType() const { return rig.lastToastType(); }
    std::size_t toastCount() const { return rig.toast.toasts().size(); }
    // Counts by path without the query string: a filtered read such as ?businessLineId=1 counts
    // for kCustomers too, which the filter test relies on when it waits for three reads.
    std::size_t reads(const char* path) const { return server.count("GET", path); }

    // Hands out a reference, not a copy, so a caller that needs the record after a reload has to
    // copy it first, as the deletion test does. An unknown id throws, which gtest reports as a
    // failure of the test.
    const BillingCustomerDto& loaded(std::int64_t id) const
    {
        for (const auto& c : vm.customers())
            if (c.id == id)
                return c;
        throw std::runtime_error("no customer");
    }

    // The one write of the test.
    RecordedRequest onlyWrite() const
    {
        // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void. That
        // is why the empty case needs its own way out: front() on an empty list would be
        // undefined, so a blank request is returned and the caller's comparisons fail instead.
        const auto writes = rig.writes();
        EXPECT_EQ(writes.size(), 1u);
        return writes.empty() ? RecordedRequest {} : writes.front();
    }

    // Answers a route as the fake does, but later, so a second start meets the first.
    void slowDown(const char* method, const char* path)
    {
        // Picks up whatever handler the route has at this moment, so the fake must already be
        // installed and the call must come before the first start. A failed ASSERT here leaves
        // only this helper, not the test that called it.
        auto inner = server.handlerFor(method, path);
        ASSERT_TRUE(inner);
        // inner is captured by value because the new handler outlives this call. It runs first and
        // only its reply is held back, so the fake's state has already changed while the client is
        // still waiting.
        server.handle(method, path, [inner](const RecordedRequest& request) {
            FakeReply reply = inner(request);
            reply.delay = 300ms;
            return reply;
        });
    }

    // Opens the form first, since opening resets the fields. Terms of 45 and the encaissements
    // regime differ from the defaults of 30 and debits, so a body showing them proves that the
    // typed values were sent. Phone, address, IBAN, SIREN and VAT number stay empty, so that
    // creation bodies also show empty fields being left out.
    void fillNewNursery()
    {
        customers.openCustomerForm(std::nullopt);
        customers.setCustomerFormName(QStringLiteral("Les Serres du Beaujolais"));
        customers.setCustomerFormEmail(QStringLiteral("contact@serres-beaujolais.fr"));
        customers.setCustomerFormPaymentTermsDays(QStringLiteral("45"));
        customers.setCustomerFormSiret(QStringLiteral("83245671900018"));
        customers.setCustomerFormBusinessLineId(2);
        customers.setCustomerFormVatRegime(vatregime::encaissements);
    }
};

// ---- The form as opened ---------------------------------------------------------------------------

TEST_F(CustomersViewModelTest, OpeningTheFormForANewCustomerTakesTheDefaultsAndTheFilteredLine)
{
    // 7 lies outside the line ids 1 to 3 used elsewhere in these tests, so finding it in the form
    // shows that the filter is copied as it stands, without a check against the loaded lines.
    vm.setSelectedCustomersLineFilter(7);
    customers.setCustomerFormSiret(QStringLiteral("123"));
    runTask(customers.verifyCustomerSiret()); // leaves a message behind
    // Without a message at this point, the later check that opening the form removes it would pass
    // without proving anything.
    ASSERT_TRUE(customers.customerSiretError());

    customers.openCustomerForm(std::nullopt);
    EXPECT_FALSE(customers.editingCustomerId());
    for (const QString& text : {customers.customerFormName(), customers.customerFormEmail(), customers.customerFormPhone(),
                                customers.customerFormAddress(), customers.customerFormIban(), customers.customerFormSiret(),
                                customers.customerFormSiren(), customers.customerFormVatNumber()})
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    // The terms are held as text, so the default is the string "30". They are only turned into a
    // number when the form is saved.
    EXPECT_EQ(customers.customerFormPaymentTermsDays(), QStringLiteral("30"));
    EXPECT_TRUE(customers.customerFormIsCompany());
    EXPECT_EQ(customers.customerFormVatRegime(), QStringLiteral("debits"));
    EXPECT_EQ(customers.customerFormBusinessLineId(), 7);
    EXPECT_FALSE(customers.customerSiretResult());
    EXPECT_FALSE(customers.customerSiretError());
    ASSERT_TRUE(vm.activeSheet());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("customerForm"));
}

TEST_F(CustomersViewModelTest, OpeningTheFormForACustomerCopiesItsRecord)
{
    customers.openCustomerForm(loaded(42));
    EXPECT_EQ(customers.editingCustomerId(), 42);
    EXPECT_EQ(customers.customerFormName(), QStringLiteral("Hôtel des Alpes"));
    // The IBAN keeps its grouping spaces: the record is copied into the form without being
    // reformatted.
    EXPECT_EQ(customers.customerFormIban(), QStringLiteral("FR57 1790 6000 3200 1234 5678 915"));
    EXPECT_EQ(customers.customerFormSiren(), QStringLiteral("341256980"));
    EXPECT_EQ(customers.customerFormBusinessLineId(), 1);

    // Absent flags and terms take the defaults; a customer without a line takes the filter's.
    BillingCustomerDto bare;
    bare.id = 9;
    vm.setSelectedCustomersLineFilter(2);
    // No loaded customer has id 9, so the form works from the record it is given and does not look
    // it up in the list.
    customers.openCustomerForm(bare);
    EXPECT_EQ(customers.editingCustomerId(), 9);
    EXPECT_TRUE(customers.customerFormIsCompany());
    EXPECT_EQ(customers.customerFormVatRegime(), QStringLiteral("debits"));
    EXPECT_EQ(customers.customerFormPaymentTermsDays(), QStringLiteral("30"));
    EXPECT_EQ(customers.customerFormBusinessLineId(), 2);
}

// ---- Saving ---------------------------------------------------------------------------------------------

TEST_F(CustomersViewModelTest, EachSaveSendsItsExactBodyThenClosesReloadsAndToasts)
{
    // fill is a function so that it runs when its row's turn comes, not while the table is being
    // built. A call to loaded() inside it therefore sees the list as the earlier rows left it.
    struct Case {
        const char* name;
        std::function<void()> fill;
        const char* method;
        const char* target;
        const char* body;
        QString toast;
    };
    // The rows run in order against one fake. The two creations add up, which gives the 6
    // customers expected at the end, and the two updates change customers 44 and 41 in place.
    const std::vector<Case> cases {
        {"creation", [&] { fillNewNursery(); }, "POST", kCustomers,
         R"({"name":"Les Serres du Beaujolais","email":"contact@serres-beaujolais.fr","payment_terms_days":45,)"
         R"("siret":"83245671900018","business_line_id":2,"is_company":true,"vat_regime":"encaissements"})",
         QStringLiteral("Client \"Les Serres du Beaujolais\" créé.")},
        {"update with an emptied e-mail and signed terms",
         [&] {
             // An emptied field disappears from the body instead of being sent as an empty string,
             // so the expected text has no email key. "+60" is read as a signed whole number and
             // goes out as 60.
             customers.openCustomerForm(loaded(44));
             customers.setCustomerFormEmail(QString());
             customers.setCustomerFormPaymentTermsDays(QStringLiteral("+60"));
         },
         "PUT", "/api/v1/billing/customers/44",
         R"({"name":"Cabinet Rousseau Avocats","phone":"04 72 41 18 50","address":"27 quai Saint-Antoine, 69002 Lyon",)"
         R"("payment_terms_days":60,"business_line_id":1,"is_company":true,"vat_regime":"encaissements",)"
         R"("siret":"80214567200019","siren":"802145672","vat_number":"FR15802145672"})",
         QStringLiteral("Client \"Cabinet Rousseau Avocats\" mis à jour.")},
        {"private person: no registry numbers, empty terms left out, a name of blanks as typed",
         [&] {
             // The nursery's SIRET and the SIREN and VAT number set here are all filled in, yet
             // none is sent once the customer is not a company. Empty terms and a missing line
             // drop their keys as well. The name has only blanks and still passes, because the
             // save refuses only an empty one.
             fillNewNursery();
             customers.setCustomerFormName(QStringLiteral("  "));
             customers.setCustomerFormSiren(QStringLiteral("832456719"));
             customers.setCustomerFormVatNumber(QStringLiteral("FR12832456719"));
             customers.setCustomerFormIsCompany(false);
             customers.setCustomerFormPaymentTermsDays(QString());
             customers.setCustomerFormBusinessLineId(std::nullopt);
         },
         "POST", kCustomers,
         R"({"name":"  ","email":"contact@serres-beaujolais.fr","is_company":false,"vat_regime":"encaissements"})",
         QStringLiteral("Client \"  \" créé.")},
        {"negative terms go as typed", [&] {
             // The terms are checked for being a whole number, not for their range, so -5 reaches
             // the service. Customer 41 has no line and no filter is set, hence no
             // business_line_id in the body.
             customers.openCustomerForm(loaded(41));
             customers.setCustomerFormPaymentTermsDays(QStringLiteral("-5"));
         },
         "PUT", "/api/v1/billing/customers/41",
         R"({"name":"Boulangerie Dupont","email":"contact@boulangerie-dupont.fr","phone":"04 78 37 21 09",)"
         R"("address":"45 rue Victor-Hugo, 69002 Lyon","payment_terms_days":-5,"is_company":true,"vat_regime":"debits",)"
         R"("siret":"78451236000016","siren":"784512360","vat_number":"FR96784512360"})",
         QStringLiteral("Client \"Boulangerie Dupont\" mis à jour.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        // Cleared after the filling and just before the save, so that the one write and the one
        // read counted below belong to the save alone.
        server.clearRequests();
        runTask(customers.confirmSaveCustomer());
        const RecordedRequest write = onlyWrite();
        EXPECT_EQ(write.method, c.method);
        EXPECT_EQ(write.target, c.target);
        // The body is compared as text, so the order of the keys counts too: a creation puts siret
        // before business_line_id, while an update puts the registry numbers last, after
        // vat_regime.
        EXPECT_EQ(write.plainBody(), c.body);
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(lastToastType(), ToastType::success);
        EXPECT_FALSE(vm.activeSheet());
        EXPECT_FALSE(customers.isSavingCustomer());
        // One read of the customers means the list was reloaded once after the write, by the time
        // the save's task had ended.
        EXPECT_EQ(reads(kCustomers), 1u);
    }
    // The list shows what the service now holds.
    ASSERT_EQ(vm.customers().size(), 6u);
    // The update left the email key out, and the fake took that as clearing the stored address;
    // the reloaded record no longer has one.
    EXPECT_FALSE(loaded(44).email);
    EXPECT_EQ(loaded(44).paymentTermsDays, 60);
    // 45 is the id the fake gave the first creation, next after 44. The form sent only line id 2,
    // so the line's name comes from the service through the reload.
    EXPECT_EQ(loaded(45).businessLineName, std::optional<std::string>("Aménagement paysager"));
}

TEST_F(CustomersViewModelTest, ARefusedSaveSendsNothingOrKeepsTheSheetAsTyped)
{
    struct Case {
        const char* name;
        std::function<void()> fill;
        // Runs after fill and before the save, to put a scripted refusal on the route. It does
        // nothing for the rows that are stopped before a request is made.
        std::function<void()> script;
        std::size_t sent;
        QString toast;
    };
    // The first two rows are refused in the view model and send nothing; the last two reach the
    // server once. A service error is quoted with its own text, whereas the 502 with an HTML body
    // has no message to quote and falls back to the status, "Erreur HTTP 502".
    const std::vector<Case> cases {
        {"empty name", [&] { fillNewNursery(); customers.setCustomerFormName(QString()); }, [] {}, 0,
         QStringLiteral("Le nom du client est requis.")},
        {"terms that are not a whole number", [&] { fillNewNursery(); customers.setCustomerFormPaymentTermsDays(QStringLiteral("4.5")); },
         [] {}, 0, QStringLiteral("Délai paiement (j) — Saisie invalide : « 4.5 » doit être un nombre entier de jours.")},
        {"refused by the service", [&] { fillNewNursery(); },
         [&] { server.reply("POST", kCustomers, FakeReply::error(409, "Un client porte déjà ce SIRET.")); }, 1,
         QStringLiteral("Enregistrement impossible : Un client porte déjà ce SIRET.")},
        {"server unreachable", [&] { fillNewNursery(); },
         [&] { server.reply("POST", kCustomers, FakeReply::json(502, "<html>Bad gateway</html>")); }, 1,
         QStringLiteral("Enregistrement impossible : Erreur HTTP 502")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        c.script();
        // Taken before the save, so the check below compares with what this row typed, which is an
        // empty string in the first one.
        const QString typedName = customers.customerFormName();
        // Forgets the recorded requests only; the reply scripted just before still answers the
        // save.
        server.clearRequests();
        runTask(customers.confirmSaveCustomer());
        EXPECT_EQ(rig.writes().size(), c.sent);
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(lastToastType(), ToastType::error);
        ASSERT_TRUE(vm.activeSheet());
        EXPECT_EQ(customers.customerFormName(), typedName);
        EXPECT_EQ(customers.customerFormEmail(), QStringLiteral("contact@serres-beaujolais.fr"));
        EXPECT_FALSE(customers.isSavingCustomer());
        // A refusal must not reload the list: no read goes out, whether the save was stopped
        // locally or by the server.
        EXPECT_EQ(reads(kCustomers), 0u);
        server.clearScripts();
        // Goes with clearScripts: the routes are installed again and billing is pointed at the
        // fake that now answers, so one row's scripted refusal does not reach the next.
        billing = testing::installBilling(server);
    }
}

TEST_F(CustomersViewModelTest, ASaveStartedTwiceSendsOnce)
{
    fillNewNursery();
    slowDown("POST", kCustomers);
    // The call starts working at once, before runTask drives it, which is why the saving flag can
    // be checked on the next line. The slowed route keeps this first save pending while the second
    // is tried.
    auto first = customers.confirmSaveCustomer();
    EXPECT_TRUE(customers.isSavingCustomer());
    // Has to run while the first save is still waiting. It comes back without sending because a
    // save is under way; run after the first had ended, it would not exercise that guard.
    runTask(customers.confirmSaveCustomer());
    runTask(std::move(first));
    EXPECT_EQ(server.count("POST", kCustomers), 1u);
    // The server's count shows one request and the fake's list one new customer, 4 + 1 = 5, so no
    // duplicate was stored either.
    EXPECT_EQ(billing->customers().customers().size(), 5u);
}

// ---- Deletion and repair --------------------------------------------------------------------------------

TEST_F(CustomersViewModelTest, DeletionReportsWhatTheServiceDeclassified)
{
    struct Case {
        const char* name;
        const char* answer; // none: the fake's own count
        QString toast;
    };
    // Only counts above zero are named, joined by commas, and a missing key counts as zero: 2
    // invoices, 0 quotes and 5 entry lines give "2 facture(s), 5 écriture(s)". With nothing to
    // name, the parentheses go as well. The fake's own row must stay first, since it really
    // removes customer 42 and the later rows rely on scripted answers.
    const std::vector<Case> cases {
        {"the fake's count for customer 42", nullptr,
         QStringLiteral("Client \"Hôtel des Alpes\" supprimé (7 facture(s), 1 devis, 6 écriture(s) déclassé(s)).")},
        {"invoices and entry lines", R"({"invoices_declassified":2,"quotes_declassified":0,"entry_lines_declassified":5})",
         QStringLiteral("Client \"Hôtel des Alpes\" supprimé (2 facture(s), 5 écriture(s) déclassé(s)).")},
        {"quotes only", R"({"quotes_declassified":3})", QStringLiteral("Client \"Hôtel des Alpes\" supprimé (3 devis déclassé(s)).")},
        {"nothing counted", R"({"success":true})", QStringLiteral("Client \"Hôtel des Alpes\" supprimé.")},
    };
    // A copy, because the first row removes this customer from the reloaded list and loaded(42)
    // would throw from then on.
    const BillingCustomerDto hotel = loaded(42);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        if (c.answer)
            server.reply("DELETE", "/api/v1/billing/customers/42", FakeReply::json(200, c.answer));
        runTask(customers.deleteCustomer(hotel));
        const RecordedRequest write = onlyWrite();
        EXPECT_EQ(write.method, "DELETE");
        EXPECT_EQ(write.target, "/api/v1/billing/customers/42");
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(reads(kCustomers), 1u);
        // Only the fake's own answer changes its data; the scripted rows just return counts, so
        // there is nothing further to look up for them.
        if (!c.answer) {
            EXPECT_EQ(vm.customers().size(), 3u);
            EXPECT_FALSE(billing->invoice(118).value().customerId); // no longer tied to the customer
        }
    }
    // A customer without a name: two adjacent quotes.
    BillingCustomerDto nameless;
    nameless.id = 41;
    // Deleting needs no more than the id. The toast takes its name from the record passed in, so
    // it shows empty quotes although customer 41 has a name in the list.
    runTask(customers.deleteCustomer(nameless));
    EXPECT_EQ(lastToast(), QStringLiteral("Client \"\" supprimé (8 facture(s), 2 devis, 7 écriture(s) déclassé(s))."));
}

TEST_F(CustomersViewModelTest, AFailedOrDamagedDeletionReloadsNothing)
{
    // The last two replies carry status 200 but cannot be read: one has text where a count
    // belongs, the other is not JSON. Both are reported as failures, with no success toast and no
    // reload.
    const std::vector<std::pair<FakeReply, QString>> cases {
        {FakeReply::error(409, "Client lié à une écriture verrouillée."),
         QStringLiteral("Suppression impossible : Client lié à une écriture verrouillée.")},
        {FakeReply::json(200, R"({"invoices_declassified":"deux"})"), QStringLiteral("Suppression impossible : ")},
        {FakeReply::json(200, "supprimé"), QStringLiteral("Suppression impossible : ")},
    };
    for (const auto& [reply, toast] : cases) {
        SCOPED_TRACE(toast.toStdString());
        server.clearRequests();
        server.reply("DELETE", "/api/v1/billing/customers/43", reply);
        // loaded(43) finds the customer on each turn because none of these replies changes or
        // reloads the list.
        runTask(customers.deleteCustomer(loaded(43)));
        EXPECT_EQ(rig.writes().size(), 1u);
        // Only the prefix is compared, since the damaged answers are listed without their exact
        // reason. The size check that follows makes sure the prefix does not stand alone.
        EXPECT_TRUE(lastToast().startsWith(toast)) << lastToast().toStdString();
        EXPECT_GT(lastToast().size(), QStringLiteral("Suppression impossible : ").size()); // a reason in French follows
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_EQ(reads(kCustomers), 0u);
        EXPECT_EQ(vm.customers().size(), 4u);
    }
}

TEST_F(CustomersViewModelTest, RepairReportsItsCountsAndRunsOnceAtATime)
{
    // The sentence on collisions appears only when there are some: 2 adds it, 0 leaves it out.
    // Missing counts are read as zero, so "{}" still gives a success toast, "0 ... sur 0".
    const std::vector<std::pair<const char*, QString>> cases {
        {R"({"success":true,"checked_count":12,"repaired_count":3,"collisions_fixed":2})",
         QStringLiteral("3 compte(s) client corrigé(s) sur 12. 2 collision(s) de compte corrigée(s).")},
        {R"({"checked_count":12,"repaired_count":0,"collisions_fixed":0})", QStringLiteral("0 compte(s) client corrigé(s) sur 12.")},
        {"{}", QStringLiteral("0 compte(s) client corrigé(s) sur 0.")},
    };
    for (const auto& [answer, toast] : cases) {
        server.clearRequests();
        server.reply("POST", "/api/v1/billing/customers/repair-accounts", FakeReply::json(200, answer));
        runTask(customers.repairCustomerAccounts());
        const RecordedRequest write = onlyWrite();
        EXPECT_EQ(write.method, "POST");
        EXPECT_EQ(write.target, "/api/v1/billing/customers/repair-accounts");
        // The repair takes no input, yet the request carries an empty JSON object and not an empty
        // body.
        EXPECT_EQ(write.plainBody(), "{}");
        EXPECT_EQ(lastToast(), toast);
        EXPECT_EQ(lastToastType(), ToastType::success);
        EXPECT_EQ(reads(kCustomers), 1u);
    }

    // The fake's own repair, started twice while it runs.
    server.clearScripts();
    // Must come before slowDown, which wraps the handler it finds: the fake's own repair is wanted
    // there, not the last scripted answer.
    billing = testing::installBilling(server);
    slowDown("POST", "/api/v1/billing/customers/repair-accounts");
    server.clearRequests();
    auto first = customers.repairCustomerAccounts();
    EXPECT_TRUE(customers.isRepairingAccounts());
    runTask(customers.repairCustomerAccounts());
    runTask(std::move(first));
    EXPECT_EQ(rig.writes().size(), 1u);
    EXPECT_FALSE(customers.isRepairingAccounts());
    // The 4 is the fake's own count of checked customers, the four it starts with, and none of
    // them needed a correction.
    EXPECT_EQ(lastToast(), QStringLiteral("0 compte(s) client corrigé(s) sur 4."));

    // A damaged answer: a French error, nothing reloaded, the flag down.
    server.clearRequests();
    // A count of 1.5 is refused rather than cut to 1, unlike a missing count, which passes as
    // zero.
    server.reply("POST", "/api/v1/billing/customers/repair-accounts", FakeReply::json(200, R"({"repaired_count":1.5})"));
    runTask(customers.repairCustomerAccounts());
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Réparation impossible : "))) << lastToast().toStdString();
    EXPECT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(reads(kCustomers), 0u);
    EXPECT_FALSE(customers.isRepairingAccounts());
}

// ---- Register look-up ----------------------------------------------------------------------------------

TEST_F(CustomersViewModelTest, OnlyAsciiDigitsGoIntoTheLookUp)
{
    struct Case {
        const char* name;
        QString typed;
        const char* target; // none: nothing sent
        QString message;    // empty: none
    };
    const QString refused = siretForeignNumeralsMessage();
    // Spaces, dots, dashes and letters are dropped and the ASCII digits joined, so "832 456 719
    // 00018" is sent as 83245671900018. One numeral of another kind refuses the whole input, even
    // beside 14 good digits. Dropping it instead could look up another number: the last row would
    // send 13 digits. That row's digit takes two UTF-16 units, so a test of single units would
    // miss it.
    const std::vector<Case> cases {
        {"groups of spaces", QStringLiteral("832 456 719 00018"), "/api/v1/company/verify-siret?siret=83245671900018", {}},
        {"dots and a no-break space", QStringLiteral("832.456.719\u00a000018"), "/api/v1/company/verify-siret?siret=83245671900018", {}},
        {"a SIREN of nine digits", QStringLiteral("832456719"), "/api/v1/company/verify-siret?siret=832456719", {}},
        {"letters around", QStringLiteral("SIRET : 832-456-719-00018 ok"), "/api/v1/company/verify-siret?siret=83245671900018", {}},
        {"letters only", QStringLiteral("abc ..."), nullptr, QStringLiteral("Renseignez d'abord un SIRET.")},
        {"Arabic-Indic digits", QStringLiteral("٨٣٢٤٥٦٧١٩٠٠٠١٨"), nullptr, refused},
        {"full-width digits", QStringLiteral("８３２４５６７１９００００１８"), nullptr, refused},
        {"ASCII digits and one superscript", QStringLiteral("83245671900018²"), nullptr, refused},
        {"a fraction", QStringLiteral("½"), nullptr, refused},
        {"a digit outside the BMP", QStringLiteral("8324567190001") + QString::fromUcs4(U"\U0001D7D6"), nullptr, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Opening the form again clears the result and message of the previous row; otherwise the
        // checks for their absence could see leftovers.
        customers.openCustomerForm(std::nullopt);
        customers.setCustomerFormSiret(c.typed);
        runTask(customers.verifyCustomerSiret());
        // All requests are taken, not just writes, because the look-up is a GET and would not show
        // among the writes.
        const auto requests = server.requests();
        if (c.target) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests.front().target, c.target);
            ASSERT_TRUE(customers.customerSiretResult());
            EXPECT_TRUE(customers.customerSiretResult()->found);
            EXPECT_FALSE(customers.customerSiretError());
        } else {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(customers.customerSiretError(), c.message);
            EXPECT_FALSE(customers.customerSiretResult());
        }
        EXPECT_FALSE(customers.isVerifyingCustomerSiret());
    }
}

TEST_F(CustomersViewModelTest, LookUpOutcomesBecomeTheFormsMessage)
{
    customers.openCustomerForm(std::nullopt);
    customers.setCustomerFormSiret(QStringLiteral("12345678900011"));
    runTask(customers.verifyCustomerSiret());
    ASSERT_TRUE(customers.customerSiretResult());
    // An unknown number is still an answer: the result is kept with found set to false, and the
    // message is set beside it.
    EXPECT_FALSE(customers.customerSiretResult()->found);
    EXPECT_EQ(customers.customerSiretError(), QStringLiteral("Aucune entreprise trouvée avec ce numéro dans la base officielle."));

    // A found result, then a field without digits: the message beside the earlier card.
    customers.setCustomerFormSiret(QString::fromLatin1(testing::kRegisterClosedSiret));
    runTask(customers.verifyCustomerSiret());
    ASSERT_TRUE(customers.customerSiretResult());
    EXPECT_EQ(customers.customerSiretResult()->isActive, false);
    customers.setCustomerFormSiret(QStringLiteral("inconnu"));
    runTask(customers.verifyCustomerSiret());
    EXPECT_EQ(customers.customerSiretError(), QStringLiteral("Renseignez d'abord un SIRET."));
    // Nothing was sent for this input, so the earlier result stays. A look-up that is sent and
    // fails, as in the rows below, clears it.
    EXPECT_TRUE(customers.customerSiretResult());

    // The second reply is valid JSON with status 200 but has no found key. It is treated as a
    // failed look-up and not as a company that was not found.
    const std::vector<std::pair<FakeReply, QString>> failures {
        {FakeReply::error(503, "Registre indisponible."), QStringLiteral("Vérification impossible : Registre indisponible.")},
        {FakeReply::json(200, R"({"siret":"83245671900018"})"), QStringLiteral("Vérification impossible : ")},
    };
    for (const auto& [reply, message] : failures) {
        server.clearRequests();
        server.reply("GET", "/api/v1/company/verify-siret", reply);
        customers.setCustomerFormSiret(QStringLiteral("83245671900018"));
        runTask(customers.verifyCustomerSiret());
        EXPECT_EQ(server.requests().size(), 1u);
        ASSERT_TRUE(customers.customerSiretError());
        EXPECT_TRUE(customers.customerSiretError()->startsWith(message)) << customers.customerSiretError()->toStdString();
        EXPECT_FALSE(customers.customerSiretResult());
        EXPECT_FALSE(customers.isVerifyingCustomerSiret());
    }
}

TEST_F(CustomersViewModelTest, ALookUpOutlivedByItsFormWritesNothingIntoTheNextOne)
{
    slowDown("GET", "/api/v1/company/verify-siret");
    customers.openCustomerForm(std::nullopt);
    customers.setCustomerFormSiret(QStringLiteral("83245671900018"));
    auto lookUp = customers.verifyCustomerSiret();
    EXPECT_TRUE(customers.isVerifyingCustomerSiret());
    // The form is opened for another customer while the first look-up is still waiting. The flag
    // drops straight away, without waiting for the late answer.
    customers.openCustomerForm(loaded(41));
    EXPECT_FALSE(customers.isVerifyingCustomerSiret());
    // Lets the slow answer arrive before the checks. Without this wait they would pass simply
    // because nothing had come back yet.
    runTask(std::move(lookUp));
    EXPECT_FALSE(customers.customerSiretResult());
    EXPECT_FALSE(customers.customerSiretError());
    EXPECT_EQ(customers.customerFormName(), QStringLiteral("Boulangerie Dupont"));
}

TEST_F(CustomersViewModelTest, TheFoundCompanyFillsNameSiretAndAddress)
{
    customers.openCustomerForm(std::nullopt);
    customers.setCustomerFormName(QStringLiteral("Serres"));
    // A marker that could not come from the register: finding it unchanged afterwards shows that
    // applying the result leaves the SIREN field alone.
    customers.setCustomerFormSiren(QStringLiteral("gardé"));
    customers.setCustomerFormSiret(QStringLiteral("832 456 719"));
    runTask(customers.verifyCustomerSiret());
    // The look-up only stores its result; the fields change with this separate call. It replaces
    // the typed name "Serres", and the nine digits typed become the full 14-digit SIRET of the
    // result.
    customers.applyCustomerSiretInfo();
    EXPECT_EQ(customers.customerFormName(), QStringLiteral("LES SERRES DU BEAUJOLAIS"));
    EXPECT_EQ(customers.customerFormSiret(), QStringLiteral("83245671900018"));
    EXPECT_EQ(customers.customerFormAddress(), QStringLiteral("18 CHEMIN DES VIGNES, 69400 VILLEFRANCHE-SUR-SAONE"));
    EXPECT_EQ(customers.customerFormSiren(), QStringLiteral("gardé"));

    // A result not found copies nothing, even with a name.
    customers.setCustomerFormSiret(QStringLiteral("12345678900011"));
    // The answer carries a name and an address on purpose, so that only found being false can keep
    // them out of the form.
    server.reply("GET", "/api/v1/company/verify-siret",
                 FakeReply::json(200, R"({"found":false,"company_name":"FANTOME","address":"1 rue X"})"));
    runTask(customers.verifyCustomerSiret());
    customers.applyCustomerSiretInfo();
    EXPECT_EQ(customers.customerFormName(), QStringLiteral("LES SERRES DU BEAUJOLAIS"));
    EXPECT_EQ(customers.customerFormSiret(), QStringLiteral("12345678900011"));
}

TEST(CustomerAddress, ComposedFromAddressPostalCodeAndCity)
{
    using S = std::optional<std::string>;
    struct Case {
        S address, postal, city;
        std::optional<QString> expected;
    };
    // Postal code and city are joined by a space when both are present, even if empty, so "" and
    // "LYON" give " LYON", while an absent city adds no space. A joined part made only of blanks
    // is dropped, as with the tab and no-break space after "1 RUE". A line feed does not count as
    // a blank and is kept. When nothing remains the result is nullopt, not an empty string.
    const std::vector<Case> cases {
        {"18 CHEMIN DES VIGNES", "69400", "VILLEFRANCHE", QStringLiteral("18 CHEMIN DES VIGNES, 69400 VILLEFRANCHE")},
        {std::nullopt, "69001", std::nullopt, QStringLiteral("69001")},
        {"", "", "", std::nullopt},
        {std::nullopt, "", "LYON", QStringLiteral(" LYON")},
        {"1 RUE", "\t", "\u00a0", QStringLiteral("1 RUE")},
        {std::nullopt, "\n", std::nullopt, QStringLiteral("\n")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SiretVerificationDto result;
        result.found = true;
        result.address = c.address;
        result.postalCode = c.postal;
        result.city = c.city;
        EXPECT_EQ(CustomersViewModel::composedAddress(result), c.expected);
    }
}

// ---- Business lines, filter and moves -----------------------------------------------------------------

TEST_F(CustomersViewModelTest, ALineIsCreatedWithItsNameAsTyped)
{
    EXPECT_FALSE(runTask(customers.createBusinessLine(QString())));
    EXPECT_TRUE(server.requests().empty());
    // Unlike saving a customer, an empty name here is turned down silently: the call returns false
    // with no request and no toast.
    EXPECT_EQ(toastCount(), 0u);

    EXPECT_TRUE(runTask(customers.createBusinessLine(QStringLiteral(" Sites web"))));
    const RecordedRequest write = onlyWrite();
    EXPECT_EQ(write.method, "POST");
    EXPECT_EQ(write.target, kLines);
    EXPECT_EQ(write.plainBody(), R"({"name":" Sites web"})");
    EXPECT_EQ(lastToast(), QStringLiteral("Activité \" Sites web\" créée."));
    EXPECT_EQ(reads(kLines), 1u);
    ASSERT_EQ(vm.businessLines().size(), 4u);
    EXPECT_EQ(vm.businessLines().back().name, " Sites web");

    server.clearRequests();
    // No reply is scripted here: the refusal comes from the fake, which already holds a line of
    // this name. The call returns false and the lines are not read again.
    EXPECT_FALSE(runTask(customers.createBusinessLine(QStringLiteral("Architecture"))));
    EXPECT_EQ(lastToast(), QStringLiteral("Création impossible : Une activité porte déjà ce nom."));
    EXPECT_EQ(lastToastType(), ToastType::error);
    EXPECT_EQ(reads(kLines), 0u);
}

TEST_F(CustomersViewModelTest, TheFilterReloadsTheCustomersOfOneLine)
{
    customers.setCustomersLineFilter(1);
    // The choice is visible at once, while the read it starts is still on its way; that is why the
    // list itself has to be waited for.
    EXPECT_EQ(vm.selectedCustomersLineFilter(), 1);
    ASSERT_TRUE(rig.waitFor([&] { return vm.customers().size() == 2; }));
    EXPECT_EQ(server.requests().back().target, "/api/v1/billing/customers?businessLineId=1");

    // Two quick clicks: the list is the last one's.
    customers.setCustomersLineFilter(2);
    customers.setCustomersLineFilter(std::nullopt);
    ASSERT_TRUE(rig.waitFor([&] { return reads(kCustomers) == 3; }));
    ASSERT_TRUE(rig.waitFor([&] { return vm.customers().size() == 4; }));
    // Both reads went out; the server may take them in either order.
    const auto requests = server.requests();
    // Stops the test before size() - 2, which would wrap round to a huge index if fewer than two
    // requests were recorded.
    ASSERT_GE(requests.size(), 2u);
    std::vector<std::string> lastTwo {requests[requests.size() - 2].target, requests.back().target};
    // Sorting takes the arrival order out of the comparison; the plain path sorts first, being a
    // prefix of the filtered one.
    std::sort(lastTwo.begin(), lastTwo.end());
    EXPECT_EQ(lastTwo, (std::vector<std::string> {kCustomers, "/api/v1/billing/customers?businessLineId=2"}));
}

TEST_F(CustomersViewModelTest, AMoveSendsTheLineAndNamesIt)
{
    struct Case {
        const char* name;
        BillingCustomerDto customer;
        std::optional<std::int64_t> line;
        const char* body;
        QString toast;
    };
    BillingCustomerDto nameless;
    nameless.id = 41;
    // The body holds the line and nothing else, and moving to no line sends "{}" without the key.
    // The toast looks up the line's name by id and uses "Non catégorisé" for none. A record
    // without a name is announced as "Client", although the list has a name for customer 41.
    const std::vector<Case> cases {
        {"to a line", loaded(42), 2, R"({"business_line_id":2})",
         QStringLiteral("Hôtel des Alpes déplacé vers \"Aménagement paysager\" — compte 411 mis à jour.")},
        {"to no line", loaded(43), std::nullopt, "{}",
         QStringLiteral("Mairie de Villeurbanne déplacé vers \"Non catégorisé\" — compte 411 mis à jour.")},
        {"a customer without a name", nameless, 3, R"({"business_line_id":3})",
         QStringLiteral("Client déplacé vers \"Formation\" — compte 411 mis à jour.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        runTask(customers.reassignCustomer(c.customer, c.line));
        const RecordedRequest write = onlyWrite();
        EXPECT_EQ(write.method, "PUT");
        EXPECT_EQ(write.target, "/api/v1/billing/customers/" + std::to_string(c.customer.id));
        EXPECT_EQ(write.plainBody(), c.body);
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(reads(kCustomers), 1u);
        // Read from the fake's own store and not from the screen, so it proves that the service
        // applied the move.
        EXPECT_EQ(billing->customers().customer(c.customer.id)->businessLineId, c.line);
    }
    // The move kept the customer's other fields.
    EXPECT_EQ(loaded(42).email, std::optional<std::string>("direction@hotel-des-alpes.fr"));

    // A line the screen's list does not hold is announced as none.
    server.reply("PUT", "/api/v1/billing/customers/44", FakeReply::json(200, "{}"));
    runTask(customers.reassignCustomer(loaded(44), 99));
    EXPECT_EQ(lastToast(), QStringLiteral("Cabinet Rousseau Avocats déplacé vers \"Non catégorisé\" — compte 411 mis à jour."));

    server.clearRequests();
    server.reply("PUT", "/api/v1/billing/customers/44", FakeReply::error(422, "Activité inconnue."));
    // The same move, now refused: the service's text follows the prefix and the list is not read
    // again.
    runTask(customers.reassignCustomer(loaded(44), 99));
    EXPECT_EQ(lastToast(), QStringLiteral("Déplacement impossible : Activité inconnue."));
    EXPECT_EQ(reads(kCustomers), 0u);
}

} // namespace
} // namespace vermix
