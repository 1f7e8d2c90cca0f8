// The company view model against the fake server over loopback: the record
// and the form, edit and cancel, the save's exact body, the register check,
// and every shareholder write with its request, reload and toast; refused
// forms and refused or damaged answers keep what was typed.

#include "ViewModels/Company/CompanyViewModel.hpp"

#include "support/FakeServerCompany.hpp"
#include "support/ModuleRig.hpp"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeCompany;
using testing::FakeReply;
using testing::FakeServer;
using testing::runTask;
using Field = CompanyViewModel::Field;

// Has to match an account in the fake company's data, as it is passed to setCaller to change who
// is asking.
constexpr std::int64_t kKarimAccount = 6;    // employee
// The expected request targets below spell this id out as "/shareholders/3", so they must change
// along with it.
constexpr std::int64_t kBernardMartin = 3;   // shareholder without a link

// Drives the view model through the real client against the fake company service. Members are
// initialised in the order they are declared, so rig has to precede the two references taken from
// it, and company has to exist before rig's callback stores the service in it.
class CompanyViewModelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCompany> company;
    testing::ModuleRig<CompanyViewModel> rig {[this](FakeServer& server) { company = testing::installCompany(server); }};
    FakeServer& server = *rig.server;
    CompanyViewModel& vm = *rig.vm;

    // Loads the record and the shareholders, then forgets both reads, so that the counts in a test
    // start from zero.
    void loaded()
    {
        runTask(vm.load());
        server.clearRequests();
    }
    // Calling back() on an empty list is undefined, so a test first asserts that a write was made.
    std::string lastBody() const { return rig.writes().back().plainBody(); }
    QString toast() const { return rig.lastToast(); }
    // Searches the loaded list and returns a reference into it. A test that needs the old values
    // after a reload takes a copy.
    const ShareholderDto& shareholder(std::int64_t id) const
    {
        for (const auto& s : vm.shareholders())
            if (s.id == id)
                return s;
        // An uncaught exception fails the test, so callers go on without testing for a missing
        // shareholder.
        throw std::runtime_error("no shareholder");
    }
};

// ---- The record ---------------------------------------------------------------------------------

TEST_F(CompanyViewModelTest, LoadFillsTheFormThenReadsTheShareholders)
{
    runTask(vm.load());
    const auto requests = server.requests();
    // Fatal, because the next lines index the two requests. The record is read first and the
    // shareholders after it.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/v1/company");
    EXPECT_EQ(requests[1].target, "/api/v1/company/shareholders");
    EXPECT_EQ(vm.field(Field::companyName), QStringLiteral("Atelier Vert SARL"));
    EXPECT_EQ(vm.field(Field::companyEmail), QStringLiteral("contact@atelier-vert.fr"));
    // A whole capital shows without decimals. One with cents keeps them, as the save test shows
    // with 20150.5.
    EXPECT_EQ(vm.field(Field::capital), QStringLiteral("20000"));
    EXPECT_EQ(vm.field(Field::employeeCount), QStringLiteral("8"));
    EXPECT_EQ(vm.userRole(), QStringLiteral("owner"));
    EXPECT_TRUE(vm.canEdit());
    ASSERT_EQ(vm.shareholders().size(), 3u);
    EXPECT_EQ(vm.shareholders()[0].name, "Claire Martin");
    EXPECT_FALSE(vm.isBusy());
    EXPECT_FALSE(vm.isLoadingShareholders());
    EXPECT_FALSE(vm.errorMessage());
}

// An empty object is a valid record here. Missing texts become empty, the country falls back to
// France, and a missing role becomes the viewer, who may not edit.
TEST_F(CompanyViewModelTest, RecordWithEveryFieldAbsentGivesEmptyTextsFranceAndAViewer)
{
    server.reply("GET", "/api/v1/company", FakeReply::json(200, "{}"));
    runTask(vm.load());
    // Goes through the fields by number, which relies on the values of Field running from 0 to
    // kFieldCount - 1. The index is printed on failure to tell which one was wrong.
    for (std::size_t i = 0; i < CompanyViewModel::kFieldCount; ++i) {
        const auto which = Field(i);
        EXPECT_EQ(vm.field(which), which == Field::country ? QStringLiteral("France") : QString()) << i;
    }
    EXPECT_EQ(vm.userRole(), QStringLiteral("viewer"));
    EXPECT_FALSE(vm.canEdit());
}

TEST_F(CompanyViewModelTest, OnlyOwnerAndAdminExactlyMayEdit)
{
    // "Owner" with a capital and " admin" with a leading space are refused: the role is compared
    // exactly, without trimming or folding case. An unknown spelling therefore gives fewer rights,
    // not more.
    for (const char* role : {"owner", "admin", "Owner", "manager", "accountant", " admin", "viewer"}) {
        SCOPED_TRACE(role);
        server.reply("GET", "/api/v1/company", FakeReply::json(200, std::string(R"({"name":"A","user_role":")") + role + "\"}"));
        runTask(vm.load());
        const bool manages = std::string(role) == "owner" || std::string(role) == "admin";
        EXPECT_EQ(vm.canEdit(), manages);
    }
}

TEST_F(CompanyViewModelTest, FailedLoadShowsTheBannerAndKeepsTheForm)
{
    // A good load first, so that there is a form to keep when the later ones fail.
    runTask(vm.load());
    struct Case {
        const char* name;
        FakeReply reply;
        QString banner;
    };
    // The damaged answer has a number where the name should be a text. Only the start of its
    // banner is listed, since the rest comes from the decoding error.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(503, "Service indisponible"),
         QStringLiteral("Impossible de charger les informations de la société : Service indisponible")},
        {"damaged", FakeReply::json(200, R"({"name": 12})"), QStringLiteral("Impossible de charger les informations de la société : ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("GET", "/api/v1/company", c.reply);
        runTask(vm.load());
        ASSERT_TRUE(vm.errorMessage());
        EXPECT_TRUE(vm.errorMessage()->startsWith(c.banner)) << vm.errorMessage()->toStdString();
        EXPECT_EQ(vm.field(Field::companyName), QStringLiteral("Atelier Vert SARL"));
        // The company's failure does not stop the second step of the load, and the list still
        // holds its three entries.
        EXPECT_EQ(vm.shareholders().size(), 3u); // still read
        EXPECT_FALSE(vm.isBusy());
    }
}

TEST_F(CompanyViewModelTest, SaveSendsExactlyTheFormAsTheRecordAndAppliesTheAnswer)
{
    loaded();
    // Created before the save, because a spy records only the signals sent after it was attached.
    QSignalSpy saved(&vm, &CompanyViewModel::companySaved);
    vm.startEdit();
    vm.setField(Field::companyName, QStringLiteral(" Atelier Vert "));
    vm.setField(Field::legalForm, QString());
    vm.setField(Field::country, QString());
    // The space separates thousands and the comma is the decimal mark, so this is read as 20150.5.
    // The head count "+5" is read as 5.
    vm.setField(Field::capital, QStringLiteral("20 150,5"));
    vm.setField(Field::employeeCount, QStringLiteral("+5"));
    runTask(vm.save());

    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].method, "PUT");
    EXPECT_EQ(rig.writes()[0].target, "/api/v1/company");
    // Empty texts are not treated alike: the emptied legal form is missing from the body, while
    // the emptied country is sent as "". The name keeps its outer spaces, and the role goes back
    // with the record although the form does not edit it.
    EXPECT_EQ(lastBody(),
              R"({"name":" Atelier Vert ","siret":"91234567800017","siren":"912345678","vat_number":"FR32912345678",)"
              R"("rcs":"RCS Lyon 912 345 678","address":"12 rue de la République","postal_code":"69002","city":"Lyon",)"
              R"("country":"","phone":"04 78 42 17 30","email":"contact@atelier-vert.fr",)"
              R"("website":"https://www.atelier-vert.fr","capital":20150.5,"employee_count":5,"user_role":"owner"})");
    EXPECT_FALSE(vm.isEditing());
    EXPECT_FALSE(vm.isBusy());
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_EQ(toast(), QStringLiteral("Société mise à jour avec succès."));
    // The answer replaces the form; a capital with cents keeps them.
    EXPECT_EQ(vm.field(Field::capital), QStringLiteral("20150.5"));
    EXPECT_EQ(vm.field(Field::legalForm), QString());
    // Read from the fake service itself, so the number was stored and not merely echoed into the
    // form.
    EXPECT_EQ(company->company().capital, 20150.5);
    ASSERT_EQ(saved.size(), 1);
    // The signal carries the company's name, for listeners that show it elsewhere.
    EXPECT_EQ(saved[0][0].toString(), QStringLiteral(" Atelier Vert "));
}

TEST_F(CompanyViewModelTest, RefusedFormsSendNothingAndKeepWhatWasTyped)
{
    loaded();
    struct Case {
        const char* name;
        Field field;
        QString typed;
        QString banner;
    };
    // A name of spaces and a tab counts as missing. The capital refuses a trailing word, and the
    // head count refuses decimals even though "4,5" would read as a number.
    const std::vector<Case> cases {
        {"blank name", Field::companyName, QStringLiteral(" \t "), QStringLiteral("Le nom de la société est obligatoire.")},
        {"capital not a number", Field::capital, QStringLiteral("20 000 euros"),
         QStringLiteral("Capital social (€) — Saisie invalide : « 20 000 euros » n'est pas un nombre.")},
        {"head count with decimals", Field::employeeCount, QStringLiteral("4,5"),
         QStringLiteral("Effectif — Saisie invalide : « 4,5 » doit être un nombre entier.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vm.startEdit();
        vm.setField(c.field, c.typed);
        runTask(vm.save());
        EXPECT_TRUE(rig.writes().empty());
        EXPECT_EQ(vm.errorMessage(), c.banner);
        EXPECT_EQ(vm.field(c.field), c.typed);
        // Edit mode stays on after a refusal, so the user can correct the text on the spot.
        EXPECT_TRUE(vm.isEditing());
        EXPECT_FALSE(vm.isBusy());
        // Restores the form for the next case. Without it the blank name would remain, and the
        // following cases would show the name's banner instead of their own.
        vm.cancelEdit();
    }
}

TEST_F(CompanyViewModelTest, ServerRefusalsKeepEditModeAndTheTexts)
{
    loaded();
    struct Case {
        const char* name;
        Field field;
        QString typed;
        QString banner;
    };
    // These are rules of the server: the client sends the form and puts the reason after its
    // prefix. The first number has 10 digits. The second has the right length of 14 characters,
    // but one is a letter.
    const std::vector<Case> cases {
        {"SIRET too short", Field::siret, QStringLiteral("9123456780"),
         QStringLiteral("Erreur lors de la sauvegarde : Le SIRET doit compter 14 chiffres.")},
        {"SIRET with letters", Field::siret, QStringLiteral("9123456780001A"),
         QStringLiteral("Erreur lors de la sauvegarde : Le SIRET doit compter 14 chiffres.")},
        {"e-mail that is not one", Field::companyEmail, QStringLiteral("contact-atelier-vert.fr"),
         QStringLiteral("Erreur lors de la sauvegarde : L'adresse e-mail de la société n'est pas valide.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vm.startEdit();
        vm.setField(c.field, c.typed);
        runTask(vm.save());
        EXPECT_EQ(vm.errorMessage(), c.banner);
        EXPECT_TRUE(vm.isEditing());
        EXPECT_EQ(vm.field(c.field), c.typed);
        EXPECT_FALSE(vm.isBusy());
        vm.cancelEdit();
    }
    EXPECT_EQ(company->company().siret, "91234567800017"); // nothing stored
    // A failed save speaks through the banner only, so no toast has been shown.
    EXPECT_TRUE(toast().isEmpty());
}

// The snapshot belongs to the start of the edit. A save that fails must not replace it, or the
// cancel would bring back the rejected texts.
TEST_F(CompanyViewModelTest, CancelRestoresTheSnapshotEvenAfterAFailedSave)
{
    loaded();
    vm.startEdit();
    vm.setField(Field::city, QStringLiteral("Villeurbanne"));
    vm.setField(Field::phone, QString());
    server.reply("PUT", "/api/v1/company", FakeReply::error(503, "Service indisponible"));
    runTask(vm.save());
    EXPECT_EQ(vm.errorMessage(), QStringLiteral("Erreur lors de la sauvegarde : Service indisponible"));
    // The refused text is still in the form at this point, so the return to the old city below is
    // the work of the cancel.
    EXPECT_EQ(vm.field(Field::city), QStringLiteral("Villeurbanne"));
    vm.cancelEdit();
    EXPECT_FALSE(vm.isEditing());
    EXPECT_EQ(vm.field(Field::city), QStringLiteral("Lyon"));
    EXPECT_EQ(vm.field(Field::phone), QStringLiteral("04 78 42 17 30"));
    EXPECT_EQ(vm.field(Field::capital), QStringLiteral("20000"));
}

TEST_F(CompanyViewModelTest, AMemberWhoMayNotEditCannotEnterEditModeNorSave)
{
    // Set before the load, because the role arrives with the record.
    company->setCaller(kKarimAccount);
    loaded();
    EXPECT_EQ(vm.userRole(), QStringLiteral("employee"));
    EXPECT_FALSE(vm.canEdit());
    // Ignored for this role. The save below has its own guard, so nothing is sent even though a
    // field was set.
    vm.startEdit();
    EXPECT_FALSE(vm.isEditing());
    vm.setField(Field::phone, QStringLiteral("04 00 00 00 00"));
    runTask(vm.save());
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(CompanyViewModelTest, ASaveStartedTwiceIsSentOnce)
{
    loaded();
    vm.startEdit();
    // The 200 ms leave the first save waiting while the second is started.
    server.reply("PUT", "/api/v1/company",
                 FakeReply::json(200, R"({"name":"Atelier Vert SARL","user_role":"owner"})").after(std::chrono::milliseconds(200)));
    // The calls run as far as they can at once, before runTask is reached, so the first has
    // already marked the view model busy when the second begins.
    auto first = vm.save();
    auto second = vm.save();
    // The second is finished first. It has nothing to wait for, which shows that it gave up and
    // did not queue behind the other.
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(rig.count("PUT", "/api/v1/company"), 1u);
}

// ---- The register check ---------------------------------------------------------------------------

TEST_F(CompanyViewModelTest, RegisterCheckSendsOnlyTheAsciiDigitsOfTheChosenNumber)
{
    loaded();
    struct Case {
        const char* name;
        QString siret;
        QString siren;
        // The whole target is compared, so the digits in the query are checked as well as the
        // path.
        std::string target; // empty: nothing sent
        std::optional<QString> error;
    };
    // Spaces are dropped, so "912 345 678 00017" is sent as 91234567800017. The SIREN is used only
    // when the SIRET is blank: "ABC" is not blank, so the valid SIREN beside it is not tried.
    // Digits of another script are refused, not converted. The length is left to the server, so
    // "91234" is sent and comes back refused.
    const std::vector<Case> cases {
        {"SIRET as typed", QStringLiteral("912 345 678 00017"), QString(), "/api/v1/company/verify-siret?siret=91234567800017", {}},
        {"blank SIRET: the SIREN", QStringLiteral("  "), QStringLiteral("912 345 678"), "/api/v1/company/verify-siret?siret=912345678", {}},
        {"letters only in the SIRET", QStringLiteral("ABC"), QStringLiteral("912345678"), "",
         QStringLiteral("Renseignez d'abord un SIRET ou un SIREN.")},
        {"digits of another script", QStringLiteral("\u0669\u0661\u0662"), QString(), "",
         QStringLiteral("Le SIRET ne peut contenir que les chiffres 0 à 9.")},
        {"wrong length", QStringLiteral("91234"), QString(), "/api/v1/company/verify-siret?siret=91234",
         QStringLiteral("Vérification impossible : Un SIRET compte 14 chiffres et un SIREN 9.")},
        {"not in the register", QStringLiteral("12345678900011"), QString(), "/api/v1/company/verify-siret?siret=12345678900011",
         QStringLiteral("Aucune entreprise trouvée avec ce numéro dans la base officielle.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Set outside edit mode: the check works from the texts in the form, whether or not an
        // edit is open.
        vm.setField(Field::siret, c.siret);
        vm.setField(Field::siren, c.siren);
        runTask(vm.verifySiret());
        const auto requests = server.requests();
        if (c.target.empty()) {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].target, c.target);
        }
        // An empty optional in the table means that no error is expected, so this line covers
        // success and failure alike.
        EXPECT_EQ(vm.siretVerificationError(), c.error);
        EXPECT_FALSE(vm.isVerifyingSiret());
    }
    // The check never changed the form.
    EXPECT_EQ(vm.field(Field::companyName), QStringLiteral("Atelier Vert SARL"));
}

TEST_F(CompanyViewModelTest, AFoundAnswerIsCopiedOnlyOnRequestAndOnlyWhereItHasAValue)
{
    loaded();
    vm.startEdit();
    // The answer is chosen to differ from the form: another spelling of the name and address,
    // another legal form, and an empty city. Each of them shows one rule of the copy below.
    server.reply("GET", "/api/v1/company/verify-siret",
                 FakeReply::json(200, R"({"found":true,"siret":"91234567800017","siren":"912345678","company_name":"ATELIER VERT",)"
                                      R"("legal_form":"SAS","address":"12 RUE DE LA REPUBLIQUE","postal_code":"69002","city":""})"));
    runTask(vm.verifySiret());
    ASSERT_TRUE(vm.siretVerificationResult());
    EXPECT_FALSE(vm.siretVerificationError());
    // The check alone leaves the form as it was. Only the explicit call below copies the values.
    EXPECT_EQ(vm.field(Field::companyName), QStringLiteral("Atelier Vert SARL"));
    vm.applyVerifiedSiretInfo();
    EXPECT_EQ(vm.field(Field::companyName), QStringLiteral("ATELIER VERT"));
    EXPECT_EQ(vm.field(Field::address), QStringLiteral("12 RUE DE LA REPUBLIQUE"));
    EXPECT_EQ(vm.field(Field::city), QStringLiteral("Lyon"));     // empty in the answer
    EXPECT_EQ(vm.field(Field::legalForm), QStringLiteral("SARL")); // never copied
    EXPECT_TRUE(vm.isEditing());

    // An answer that found nothing but still carries a name. The copy must go by the found flag,
    // otherwise this name would reach the form.
    server.reply("GET", "/api/v1/company/verify-siret", FakeReply::json(200, R"({"found":false,"company_name":"FANTOME"})"));
    runTask(vm.verifySiret());
    vm.applyVerifiedSiretInfo();
    EXPECT_EQ(vm.field(Field::companyName), QStringLiteral("ATELIER VERT"));
}

// ---- Shareholders ----------------------------------------------------------------------------------

TEST_F(CompanyViewModelTest, OpeningTheFormReadsTheMembersWithASignInAccount)
{
    loaded();
    // Opening the panel also starts reading the members in the background. The call gives no task
    // back, so the test waits for the list to fill.
    vm.toggleAddShareholderPanel();
    EXPECT_TRUE(vm.isAddShareholderOpen());
    ASSERT_TRUE(rig.waitFor([&] { return !vm.teamMembersForLinking().empty(); }));
    EXPECT_EQ(vm.teamMembersForLinking().size(), 5u); // Léa has no sign-in account yet
    EXPECT_EQ(rig.count("GET", "/api/v1/users"), 1u);

    vm.setNewShareholderName(QStringLiteral("Sophie"));
    vm.setNewShareholderShares(QStringLiteral("10"));
    vm.setNewShareholderLinkedUserId(5);
    // The same call closes the panel, and closing empties the three inputs so that the next
    // opening starts blank.
    vm.toggleAddShareholderPanel();
    EXPECT_FALSE(vm.isAddShareholderOpen());
    EXPECT_TRUE(vm.newShareholderName().isEmpty());
    EXPECT_TRUE(vm.newShareholderShares().isEmpty());
    EXPECT_FALSE(vm.newShareholderLinkedUserId());

    // A failed or null answer keeps the members offered.
    server.reply("GET", "/api/v1/users", FakeReply::json(200, "null"));
    runTask(vm.loadTeamMembersForLinking());
    // Two in total: one from the opening of the panel and this one. The null answer was therefore
    // received, and the five members offered before it stayed.
    EXPECT_EQ(rig.count("GET", "/api/v1/users"), 2u);
    EXPECT_EQ(vm.teamMembersForLinking().size(), 5u);
}

TEST_F(CompanyViewModelTest, AddSendsTheTrimmedNameAndSharesThenReloads)
{
    loaded();
    struct Case {
        const char* name;
        QString typedName;
        QString typedShares;
        std::optional<std::int64_t> link;
        std::string body;
        QString toast;
    };
    // Name and shares are trimmed, so " 100 " is sent as the number 100, and "+50" as 50. The
    // toast uses the trimmed name. Without a link the key is left out, not sent as null.
    const std::vector<Case> cases {
        {"linked", QStringLiteral("  Sophie Bernard "), QStringLiteral(" 100 "), 5,
         R"({"name":"Sophie Bernard","shares_count":100,"linked_user_id":5})",
         QStringLiteral("Sophie Bernard ajouté(e) comme associé.")},
        {"without link, plus sign", QStringLiteral("Élise Caron"), QStringLiteral("+50"), std::nullopt,
         R"({"name":"Élise Caron","shares_count":50})", QStringLiteral("Élise Caron ajouté(e) comme associé.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Opens the panel on each pass, since a successful add has closed it.
        vm.toggleAddShareholderPanel();
        vm.setNewShareholderName(c.typedName);
        vm.setNewShareholderShares(c.typedShares);
        vm.setNewShareholderLinkedUserId(c.link);
        runTask(vm.addShareholder());
        ASSERT_EQ(rig.writes().size(), 1u);
        EXPECT_EQ(rig.writes()[0].method, "POST");
        EXPECT_EQ(rig.writes()[0].target, "/api/v1/company/shareholders");
        EXPECT_EQ(lastBody(), c.body);
        EXPECT_EQ(toast(), c.toast);
        // The new list comes from a fresh read, because one added shareholder changes the
        // percentage of the others too.
        EXPECT_EQ(rig.count("GET", "/api/v1/company/shareholders"), 1u);
        EXPECT_FALSE(vm.isAddShareholderOpen());
        EXPECT_TRUE(vm.newShareholderName().isEmpty());
        EXPECT_FALSE(vm.isSavingShareholder());
    }
    ASSERT_EQ(vm.shareholders().size(), 5u);
    EXPECT_EQ(vm.shareholders()[3].sharesCount, 100);
    // The shares were 2000 before the two additions of 100 and 50, so the first shareholder now
    // holds 1200 of 2150, about 55.81 %. The tolerance allows for rounding in the division.
    EXPECT_NEAR(vm.shareholders()[0].sharePercentage, 1200.0 * 100 / 2150, 1e-9); // recomputed by the server
}

TEST_F(CompanyViewModelTest, RefusedShareholderFormsShowOneToastAndSendNothing)
{
    loaded();
    struct Case {
        const char* name;
        QString typedName;
        QString typedShares;
        QString toast;
    };
    const QString sharesMessage = QStringLiteral("Le nombre de parts doit être un nombre entier positif.");
    // The first case is wrong in both fields and still gives one toast, so the name is checked
    // first and the checks stop there. The last number has 20 digits, more than a 64-bit integer
    // can hold, and must be refused, not wrapped or cut.
    const std::vector<Case> cases {
        {"blank name and bad shares", QStringLiteral(" \t"), QStringLiteral("abc"), QStringLiteral("Le nom de l'associé est requis.")},
        {"no shares", QStringLiteral("Élise Caron"), QString(), sharesMessage},
        {"zero", QStringLiteral("Élise Caron"), QStringLiteral("0"), sharesMessage},
        {"negative", QStringLiteral("Élise Caron"), QStringLiteral("-3"), sharesMessage},
        {"decimal", QStringLiteral("Élise Caron"), QStringLiteral("2,5"), sharesMessage},
        {"not a number", QStringLiteral("Élise Caron"), QStringLiteral("dix"), sharesMessage},
        {"too large", QStringLiteral("Élise Caron"), QStringLiteral("99999999999999999999"), sharesMessage},
    };
    // Opened once for the whole loop, because a refusal leaves the panel open. Toggling inside the
    // loop would close it every second time.
    vm.toggleAddShareholderPanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count of one below belongs to this attempt.
        rig.toast.clear();
        vm.setNewShareholderName(c.typedName);
        vm.setNewShareholderShares(c.typedShares);
        runTask(vm.addShareholder());
        EXPECT_TRUE(rig.writes().empty());
        ASSERT_EQ(rig.toast.toasts().size(), 1u);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_TRUE(vm.isAddShareholderOpen());
        EXPECT_EQ(vm.newShareholderShares(), c.typedShares);
    }
}

TEST_F(CompanyViewModelTest, EditSendsTheShareholderWithoutLinkKeyWhenNoneAndReloads)
{
    loaded();
    // A copy, because the save reloads the list and a reference into it might no longer be valid.
    const ShareholderDto bernard = shareholder(kBernardMartin);
    vm.startEditShareholder(bernard);
    // Starting the edit copies the row into separate inputs, so typing does not touch the listed
    // shareholder.
    EXPECT_EQ(vm.editingShareholderId(), kBernardMartin);
    EXPECT_EQ(vm.editShareholderName(), QStringLiteral("Bernard Martin"));
    EXPECT_EQ(vm.editShareholderShares(), QStringLiteral("200"));
    EXPECT_FALSE(vm.editShareholderLinkedUserId());
    vm.setEditShareholderShares(QStringLiteral("250"));
    runTask(vm.saveEditShareholder());
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].method, "PUT");
    EXPECT_EQ(rig.writes()[0].target, "/api/v1/company/shareholders/3");
    // Both fields are sent although only the shares changed. The link's key is absent because this
    // shareholder has none.
    EXPECT_EQ(lastBody(), R"({"name":"Bernard Martin","shares_count":250})");
    EXPECT_EQ(toast(), QStringLiteral("Associé mis à jour."));
    // Success ends the edit by clearing the id. The refused save further down leaves it set, which
    // keeps the row open.
    EXPECT_FALSE(vm.editingShareholderId());
    EXPECT_EQ(shareholder(kBernardMartin).sharesCount, 250);

    // A refused save keeps the row in edit with its texts.
    vm.startEditShareholder(shareholder(kBernardMartin));
    vm.setEditShareholderName(QStringLiteral("Bernard Martin-Roux"));
    server.reply("PUT", "/api/v1/company/shareholders/{id}", FakeReply::error(403, "Action réservée aux administrateurs."));
    runTask(vm.saveEditShareholder());
    EXPECT_EQ(toast(), QStringLiteral("Erreur : Action réservée aux administrateurs."));
    EXPECT_EQ(vm.editingShareholderId(), kBernardMartin);
    EXPECT_EQ(vm.editShareholderName(), QStringLiteral("Bernard Martin-Roux"));
    EXPECT_FALSE(vm.isSavingShareholder());
}

TEST_F(CompanyViewModelTest, RemovalSendsTheIdAnnouncesTheNameAsListedAndReloads)
{
    loaded();
    // The success toast needs the name, which the request does not carry: only the id goes into
    // the path. The name comes from the shareholder passed in.
    runTask(vm.deleteShareholder(shareholder(kBernardMartin)));
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].method, "DELETE");
    EXPECT_EQ(rig.writes()[0].target, "/api/v1/company/shareholders/3");
    EXPECT_EQ(toast(), QStringLiteral("Bernard Martin retiré(e) des associés."));
    EXPECT_EQ(rig.count("GET", "/api/v1/company/shareholders"), 1u);
    EXPECT_EQ(vm.shareholders().size(), 2u);

    server.reply("DELETE", "/api/v1/company/shareholders/{id}", FakeReply::error(409, "Associé lié à des écritures."));
    // Two remain after the first removal, and this takes the second of them. The refusal must
    // leave the list at two.
    runTask(vm.deleteShareholder(vm.shareholders()[1]));
    EXPECT_EQ(toast(), QStringLiteral("Erreur : Associé lié à des écritures."));
    EXPECT_EQ(vm.shareholders().size(), 2u);
}

TEST_F(CompanyViewModelTest, AFailedReloadAfterAnAddReportsAfterTheSuccessAndKeepsTheList)
{
    loaded();
    vm.toggleAddShareholderPanel();
    vm.setNewShareholderName(QStringLiteral("Élise Caron"));
    vm.setNewShareholderShares(QStringLiteral("50"));
    // The id is a text where a number is expected, so the list cannot be decoded, while the add
    // itself succeeds.
    server.reply("GET", "/api/v1/company/shareholders", FakeReply::json(200, R"([{"id": "quatre"}])"));
    runTask(vm.addShareholder());
    const auto& toasts = rig.toast.toasts();
    // The newest toast stands at index 0. The success was announced first, at index 1, and the
    // failed reload came after it.
    ASSERT_GE(toasts.size(), 2u);
    EXPECT_TRUE(toasts[0].message.startsWith(QStringLiteral("Impossible de charger les associés : ")));
    EXPECT_EQ(toasts[1].message, QStringLiteral("Élise Caron ajouté(e) comme associé."));
    // The old list of three stays on screen. The added shareholder will appear with the next read
    // that succeeds.
    EXPECT_EQ(vm.shareholders().size(), 3u);
}

TEST_F(CompanyViewModelTest, AnAddStartedTwiceIsSentOnce)
{
    loaded();
    vm.toggleAddShareholderPanel();
    vm.setNewShareholderName(QStringLiteral("Élise Caron"));
    vm.setNewShareholderShares(QStringLiteral("50"));
    // A scripted answer held back for 200 ms, long enough for the second add to start while the
    // first is pending.
    server.reply("POST", "/api/v1/company/shareholders",
                 FakeReply::json(201, R"({"id":9,"name":"Élise Caron","shares_count":50,"share_percentage":2.4,"is_active":true})")
                     .after(std::chrono::milliseconds(200)));
    auto first = vm.addShareholder();
    // Already true on return from the call, before the event loop runs. This flag lets the second
    // start see that an add is in progress.
    EXPECT_TRUE(vm.isSavingShareholder());
    auto second = vm.addShareholder();
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(rig.count("POST", "/api/v1/company/shareholders"), 1u);
}

} // namespace
} // namespace vermix
