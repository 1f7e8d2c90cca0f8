// The fixed-assets view model against the fake server over loopback: the
// three concurrent reads of the load, the asset form's checks and body on a
// table of forms, every write with its exact method, path and body, its
// reload and toast, and the refusals, damaged answers and bad typed values
// that must keep the form with what was typed.

#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"

#include "support/FakeServerFixedAssets.hpp"
#include "support/HeldAnswer.hpp"
#include "support/ModuleRig.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeFixedAssets;
using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// These ids must match the assets the fake server starts with. Paths and sheet ids below repeat
// them as literals, such as "detail-12" or "dispose-9", so a changed id means changing those texts
// too.
constexpr std::int64_t kVan = 9;          // Renault Kangoo, in service
constexpr std::int64_t kWorkstation = 12; // with component 13
constexpr std::int64_t kScreen = 13;
constexpr std::int64_t kFitting = 16;     // in progress
// The same day as the text given to the fake server in the fixture; the two must move together, as
// the expected default dates and the annex year 2025 follow from them.
const QDate kToday(2025, 6, 20);

// A rig is built anew for each test, so one test's writes to the register don't reach the next.
// The tests drive the view model through its public calls, then compare three things: the recorded
// requests, the toasts and the state left behind.
class FixedAssetsViewModelTest : public ::testing::Test {
protected:
    // Declared ahead of the rig because the rig's callback assigns it: members are built in
    // declaration order, and a callback run while the rig is built needs this pointer constructed
    // already.
    std::shared_ptr<FakeFixedAssets> fake;
    testing::ModuleRig<FixedAssetsViewModel> rig {[this](FakeServer& server) {
        testing::FixedAssetsFakeOptions options;
        options.today = "2025-06-20";
        fake = testing::installFixedAssets(server, options);
    }};
    // Both references point into objects the rig holds, so they must stay declared after it.
    FakeServer& server = *rig.server;
    FixedAssetsViewModel& vm = *rig.vm;

    // Pins the view model's clock, so that the default dates in the forms and the date of an
    // inventory check can be compared with fixed texts.
    void SetUp() override { vm.setToday([] { return kToday; }); }

    // Returns a copy, which a test may alter or keep across a reload that replaces the register.
    // An unknown id throws with its number, so the test fails there instead of following a null
    // pointer.
    FixedAssetDto asset(std::int64_t id) const
    {
        const auto* found = vm.findAsset(id);
        if (!found)
            throw std::runtime_error("no asset " + std::to_string(id));
        return *found;
    }

    // Starts a test from a filled register and an empty request log, so later counts leave out the
    // reads of this first load. The ASSERT leaves this helper alone: if it fails, the calling test
    // is marked failed but carries on.
    void loaded()
    {
        runTask(vm.load());
        ASSERT_FALSE(vm.errorMessage().has_value());
        server.clearRequests();
    }

    // The GET requests of a reload don't appear here: a save followed by its reload still gives a
    // list of one.
    std::vector<RecordedRequest> writes() const { return rig.writes(); }
    QString lastToast() const { return rig.lastToast(); }
    // Lets a test prove that a call stayed silent, which lastToast alone can't show.
    std::size_t toastCount() const { return rig.toast.toasts().size(); }
};

// ---- Load ----------------------------------------------------------------------------------------

TEST_F(FixedAssetsViewModelTest, LoadReadsCategoriesRegisterAndSummaryAtOnce)
{
    // The categories answer late: the two other reads must leave meanwhile.
    testing::HeldAnswer categories(server, "GET", "/api/v1/fixed-assets/categories");
    // The call itself starts the work: the busy flag is checked before anything waits on the task.
    auto task = vm.load();
    EXPECT_TRUE(vm.isBusy());
    // While the categories are held back, the summary and the register must both be asked for. A
    // load that awaited its reads one after the other would never send them, and this wait would
    // fail.
    ASSERT_TRUE(rig.waitFor([&] {
        return rig.count("GET", "/api/v1/fixed-assets/summary") == 1 && rig.count("GET", "/api/v1/fixed-assets") == 1;
    }));
    EXPECT_TRUE(vm.categories().empty()); // the first read is still out
    // The held answer has to go out before runTask, since the load can't finish without it.
    categories.letGo();
    runTask(std::move(task));
    EXPECT_FALSE(vm.isBusy());
    EXPECT_EQ(vm.categories().size(), 8u);
    EXPECT_EQ(vm.categories().front().key, "informatique");
    ASSERT_FALSE(vm.assets().empty());
    EXPECT_EQ(vm.assets().front().id, kVan); // server order
    // The screen names the workstation as its parent; the component form and the refused deletion
    // below build on that link.
    EXPECT_EQ(asset(kScreen).parentAssetId, kWorkstation);
    ASSERT_TRUE(vm.summary());
    EXPECT_FALSE(vm.summary()->alerts.empty());
}

// One read fails per case, and the results of the two others must still be stored, with the
// failure told in the banner.
TEST_F(FixedAssetsViewModelTest, AFailedReadIsReportedWithoutLosingTheOthers)
{
    // The three flags say which results must be filled after the failed load.
    struct Case {
        const char* name;
        const char* path;
        FakeReply reply;
        // Compared as the start of the banner: for a damaged answer the words after the colon come
        // from the decoding and aren't pinned here.
        QString banner;
        bool categories, assets, summary;
    };
    // The damaged cases answer with status 200 and valid JSON of the wrong shape, such as a number
    // for a key, so the failure comes from reading the body and not from the status.
    const std::vector<Case> cases {
        {"summary refused", "/api/v1/fixed-assets/summary", FakeReply::error(503, "Service indisponible"),
         QStringLiteral("Impossible de charger les immobilisations : Service indisponible"), true, true, false},
        {"categories damaged", "/api/v1/fixed-assets/categories", FakeReply::json(200, R"([{"key": 3}])"),
         QStringLiteral("Impossible de charger les immobilisations : "), false, true, true},
        {"register damaged", "/api/v1/fixed-assets", FakeReply::json(200, R"({"assets": []})"),
         QStringLiteral("Impossible de charger les immobilisations : "), true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate rig per case starts from empty lists, so a filled one can't be left over from
        // an earlier case. The failing reply is scripted after the normal routes are installed, to
        // take the place of one of them.
        auto other = testing::ModuleRig<FixedAssetsViewModel>([&](FakeServer& s) {
            testing::installFixedAssets(s);
            s.reply("GET", c.path, c.reply);
        });
        runTask(other.vm->load());
        ASSERT_TRUE(other.vm->errorMessage());
        EXPECT_TRUE(other.vm->errorMessage()->startsWith(c.banner)) << other.vm->errorMessage()->toStdString();
        EXPECT_EQ(!other.vm->categories().empty(), c.categories);
        EXPECT_EQ(!other.vm->assets().empty(), c.assets);
        EXPECT_EQ(other.vm->summary().has_value(), c.summary);
        EXPECT_FALSE(other.vm->isBusy());

        // The next load clears the banner before its reads.
        other.server->clearScripts();
        // The normal routes are installed again once the scripts are cleared, so that the path
        // that failed now answers and the second load can succeed.
        testing::installFixedAssets(*other.server);
        runTask(other.vm->load());
        EXPECT_FALSE(other.vm->errorMessage());
    }
}

// Load and reload report differently: a failed load fills the banner, while a failed reload shows
// a toast and leaves banner and data as they were.
TEST_F(FixedAssetsViewModelTest, AFailedReloadToastsAndKeepsTheBanner)
{
    loaded();
    server.reply("GET", "/api/v1/fixed-assets/summary", FakeReply::error(500, "Panne"));
    runTask(vm.reload());
    EXPECT_EQ(lastToast(), QStringLiteral("Erreur de rafraîchissement : Panne"));
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_TRUE(vm.summary()); // the previous summary stays
}

// ---- Asset form ------------------------------------------------------------------------------------

TEST_F(FixedAssetsViewModelTest, OpenAddFormTakesTheFirstCategoryOrTheBuiltInDefaults)
{
    // With no categories to draw from, the form falls back to "autre", 60 months and the linear
    // method.
    vm.openAddForm(); // nothing loaded yet
    EXPECT_EQ(vm.form().category, QStringLiteral("autre"));
    EXPECT_EQ(vm.form().durationMonths, QStringLiteral("60"));
    EXPECT_EQ(vm.form().method, QStringLiteral("linear"));
    EXPECT_TRUE(vm.form().isDepreciable);
    EXPECT_EQ(vm.form().residualValue, QStringLiteral("0"));
    // The pinned day in the year-month-day form that the request body uses.
    EXPECT_EQ(vm.form().acquisitionDate, QStringLiteral("2025-06-20"));
    ASSERT_TRUE(vm.activeSheet());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("form"));

    loaded();
    vm.openAddForm();
    // Once categories are loaded, the first of the list gives key and duration: "informatique"
    // with 36 months in place of the fallback 60.
    EXPECT_EQ(vm.form().category, QStringLiteral("informatique"));
    EXPECT_EQ(vm.form().durationMonths, QStringLiteral("36"));

    // The new category brings its own duration and method along: 84 months and declining replace
    // 36 and linear.
    vm.chooseFormCategory(QStringLiteral("industriel")); // creating: defaults follow
    EXPECT_EQ(vm.form().durationMonths, QStringLiteral("84"));
    EXPECT_EQ(vm.form().method, QStringLiteral("declining"));

    // The van keeps its 60 months and linear method under "industriel", where a new asset would
    // get 84 and declining. Changing the category of a saved asset must not rewrite its
    // depreciation terms unasked.
    vm.openEditForm(asset(kVan)); // editing: only the key changes
    // The stored amount becomes text with two decimals and a point, a form that readAssetForm
    // takes back when the edit is saved.
    EXPECT_EQ(vm.form().acquisitionValueHt, QStringLiteral("18500.00"));
    EXPECT_FALSE(vm.form().hasOpening);
    // The opening date is filled with today even though the asset has no opening, so a date is
    // ready if the option is switched on.
    EXPECT_EQ(vm.form().openingDate, QStringLiteral("2025-06-20"));
    vm.chooseFormCategory(QStringLiteral("industriel"));
    EXPECT_EQ(vm.form().category, QStringLiteral("industriel"));
    EXPECT_EQ(vm.form().durationMonths, QStringLiteral("60"));
    EXPECT_EQ(vm.form().method, QStringLiteral("linear"));

    // The parent is a copy given a category the list doesn't hold. The component form keeps that
    // key as it is and still needs a duration, which it takes from the first category.
    FixedAssetDto parent = asset(kVan);
    parent.category = "inconnue";
    vm.openAddComponentForm(parent);
    EXPECT_EQ(vm.form().category, QStringLiteral("inconnue"));
    EXPECT_EQ(vm.form().durationMonths, QStringLiteral("36")); // the first category's
    EXPECT_EQ(vm.form().parentAssetId, kVan);
    EXPECT_EQ(vm.form().parentAssetName, QStringLiteral("Renault Kangoo Van utilitaire"));

    // The screen's own record gives a parent id; its name is looked up among the loaded assets, so
    // the register must be loaded before this form opens.
    vm.openEditForm(asset(kScreen)); // the parent's name comes from the register
    EXPECT_EQ(vm.form().parentAssetName, QStringLiteral("Station de travail CAO Dell Precision 3660"));
}

// Calls readAssetForm directly, with no view model or server: a form gives either a body or a
// message.
TEST(AssetFormReading, ChecksAndBodyOnATableOfForms)
{
    // A form that passes the checks while using awkward texts: the name is padded with blanks and
    // a tab, and the value has a grouping space and a decimal comma. In the "plain" body they come
    // out trimmed and as 4250.5.
    const auto base = [] {
        AssetFormFields f;
        f.name = QStringLiteral("  Vélo cargo électrique\t");
        f.category = QStringLiteral("vehicules");
        f.acquisitionDate = QStringLiteral("2025-06-02");
        f.putInServiceDate = QStringLiteral("2025-06-03");
        f.acquisitionValueHt = QStringLiteral("4 250,50");
        f.residualValue = QStringLiteral("0");
        f.durationMonths = QStringLiteral("60");
        return f;
    };
    // A row holds either an error or a body. The error decides which one is compared, so json may
    // be null in the rows that fail.
    struct Case {
        const char* name;
        std::function<void(AssetFormFields&)> change;
        QString error;       // empty: the form reads
        const char* json;    // the body when it reads
    };
    // Checks run in a fixed order and stop at the first failure: with both name and value empty,
    // the name's message is given. When the asset isn't depreciable, the duration text "x" isn't
    // looked at and duration_months is left out of the body, while an empty residual value is sent
    // as 0.
    const std::vector<Case> cases {
        {"plain", [](AssetFormFields&) {}, {},
         R"({"name":"Vélo cargo électrique","category":"vehicules","acquisition_date":"2025-06-02","put_in_service_date":"2025-06-03","acquisition_value_ht":4250.5,"residual_value":0,"duration_months":60,"method":"linear","is_depreciable":true,"status":"in_service"})"},
        {"blank name", [](AssetFormFields& f) { f.name = QStringLiteral(" \t "); },
         QStringLiteral("Le nom de l'immobilisation est requis."), nullptr},
        {"zero value", [](AssetFormFields& f) { f.acquisitionValueHt = QStringLiteral("0"); },
         QStringLiteral("La valeur d'acquisition doit être un nombre positif."), nullptr},
        {"value not a number", [](AssetFormFields& f) { f.acquisitionValueHt = QStringLiteral("12abc"); },
         QStringLiteral("La valeur d'acquisition doit être un nombre positif."), nullptr},
        {"duration 12.5", [](AssetFormFields& f) { f.durationMonths = QStringLiteral("12.5"); },
         QStringLiteral("La durée d'amortissement doit être un nombre entier positif de mois."), nullptr},
        {"duration empty", [](AssetFormFields& f) { f.durationMonths.clear(); },
         QStringLiteral("La durée d'amortissement doit être un nombre entier positif de mois."), nullptr},
        {"residual not a number", [](AssetFormFields& f) { f.residualValue = QStringLiteral("dix"); },
         QStringLiteral("Valeur résiduelle (€) — Saisie invalide : « dix » n'est pas un nombre."), nullptr},
        {"opening negative", [](AssetFormFields& f) { f.hasOpening = true; f.openingAmount = QStringLiteral("-1"); },
         QStringLiteral("Le montant des amortissements déjà pratiqués est invalide."), nullptr},
        {"first failed check wins", [](AssetFormFields& f) { f.name.clear(); f.acquisitionValueHt.clear(); },
         QStringLiteral("Le nom de l'immobilisation est requis."), nullptr},
        {"not depreciable, any duration text",
         [](AssetFormFields& f) { f.isDepreciable = false; f.durationMonths = QStringLiteral("x"); f.residualValue.clear(); },
         {},
         R"({"name":"Vélo cargo électrique","category":"vehicules","acquisition_date":"2025-06-02","put_in_service_date":"2025-06-03","acquisition_value_ht":4250.5,"residual_value":0,"method":"linear","is_depreciable":false,"status":"in_service"})"},
        {"everything",
         [](AssetFormFields& f) {
             // Two blanks are sent as typed: the supplier isn't trimmed as the name is, and a text
             // that isn't empty keeps its key in the body.
             f.supplierName = QStringLiteral("  ");
             // The residual value has to be a number but may be negative, unlike the opening
             // amount, whose -1 is refused in a row above.
             f.residualValue = QStringLiteral("-100");
             f.durationMonths = QStringLiteral("48");
             f.method = QStringLiteral("declining");
             f.hasOpening = true;
             // Zero is a valid opening amount and is sent as 0, not left out, together with its
             // date.
             f.openingAmount = QStringLiteral("0");
             f.openingDate = QStringLiteral("2025-01-01");
             // Changes the status to in_progress; the put-in-service date of the base form is
             // still sent beside it.
             f.isInProgress = true;
             f.parentAssetId = 9;
             f.notes = QStringLiteral("Pour les chantiers");
         },
         {},
         R"({"name":"Vélo cargo électrique","category":"vehicules","supplier_name":"  ","acquisition_date":"2025-06-02","put_in_service_date":"2025-06-03","acquisition_value_ht":4250.5,"residual_value":-100,"duration_months":48,"method":"declining","is_depreciable":true,"opening_accumulated_depreciation":0,"opening_date":"2025-01-01","status":"in_progress","parent_asset_id":9,"notes":"Pour les chantiers"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form per row, so that a change made by one row doesn't carry into the next.
        AssetFormFields form = base();
        c.change(form);
        const auto reading = readAssetForm(form);
        // An empty error marks the rows that must read. The others leave the loop body here,
        // before the comparison with json, which is null for them.
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(reading.body);
            EXPECT_EQ(reading.error, c.error);
            continue;
        }
        ASSERT_TRUE(reading.body) << reading.error.toStdString();
        // The whole text is compared, so key order and number format count too, and an unset
        // optional field must be missing from the body, not written as null.
        EXPECT_EQ(wire::writeRecord(*reading.body), c.json);
    }
}

// Follows one asset from creation to update: the form opened by openAddForm saves with POST, the
// one opened by openEditForm with PUT on the asset's own path.
TEST_F(FixedAssetsViewModelTest, SaveCreatesThenUpdatesWithTheirRequestsToastsAndReload)
{
    loaded();
    vm.openAddForm();
    // Sets the category field directly, without chooseFormCategory, so no defaults follow it; the
    // duration is therefore typed too. Date, method and residual value stay as openAddForm filled
    // them.
    vm.editForm([](AssetFormFields& f) {
        f.name = QStringLiteral("  Vélo cargo électrique ");
        f.category = QStringLiteral("vehicules");
        f.acquisitionValueHt = QStringLiteral("4250,50");
        f.durationMonths = QStringLiteral("60");
    });
    runTask(vm.saveAsset());
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "POST");
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets");
    // The toast carries the trimmed name, without the blanks typed around it.
    EXPECT_EQ(lastToast(), QStringLiteral("Vélo cargo électrique ajoutée aux immobilisations."));
    EXPECT_FALSE(vm.activeSheet());
    EXPECT_FALSE(vm.isSaving());
    // One read each of register and summary: the log was emptied in loaded(), so these can only
    // come from the reload after the save.
    EXPECT_EQ(rig.count("GET", "/api/v1/fixed-assets"), 1u);
    EXPECT_EQ(rig.count("GET", "/api/v1/fixed-assets/summary"), 1u);
    ASSERT_EQ(vm.assets().back().name, "Vélo cargo électrique");

    // A copy, because the second save reloads the register and a reference into the old list might
    // not outlive that.
    const auto created = vm.assets().back();
    vm.openEditForm(created);
    vm.editForm([](AssetFormFields& f) { f.notes = QStringLiteral("Tournées des chantiers de Villeurbanne"); });
    server.clearRequests();
    runTask(vm.saveAsset());
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "PUT");
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/" + std::to_string(created.id));
    // A fragment is enough here: the update sends the rest of the form as well, and the form table
    // checks whole bodies.
    EXPECT_NE(writes()[0].plainBody().find(R"("notes":"Tournées des chantiers de Villeurbanne")"), std::string::npos);
    EXPECT_EQ(lastToast(), QStringLiteral("Immobilisation mise à jour."));
    // Looks at the fake server's own record, which shows that the change arrived and not merely
    // that the view model displays it.
    EXPECT_EQ(fake->asset(created.id)->notes, "Tournées des chantiers de Villeurbanne");
}

// Covers the two places where a save can stop: the form's own check, before anything is sent, and
// the server's answer. In both the sheet must stay open with the typed texts.
TEST_F(FixedAssetsViewModelTest, RefusedCheckOrServerKeepsTheFormWithWhatWasTyped)
{
    loaded();
    vm.openAddForm();
    vm.editForm([](AssetFormFields& f) {
        f.name = QStringLiteral("Perceuse");
        f.acquisitionValueHt = QStringLiteral("douze cents");
    });
    runTask(vm.saveAsset());
    // The local check fails first, so no request leaves, and its message is shown without the
    // "Erreur : " that precedes a failure of the request.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(lastToast(), QStringLiteral("La valeur d'acquisition doit être un nombre positif."));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);

    struct Case {
        const char* name;
        FakeReply reply;
        QString toast;
    };
    // The damaged answer has status 200 but a text where the id belongs. It must be treated as a
    // failed save: the form stays, and the toast is compared by its start.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(422, "Catégorie d'immobilisation inconnue."),
         QStringLiteral("Erreur : Catégorie d'immobilisation inconnue.")},
        {"damaged", FakeReply::json(200, R"({"asset": {"id": "x"}})"), QStringLiteral("Erreur : ")},
    };
    // Corrects the value alone. The name "Perceuse" dates from the first attempt, so finding it
    // below shows that the local refusal kept the form too.
    vm.editForm([](AssetFormFields& f) { f.acquisitionValueHt = QStringLiteral("350"); });
    // The form isn't opened again between rounds: the second save works because the first left the
    // form in place and the saving flag lowered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("POST", "/api/v1/fixed-assets", c.reply);
        runTask(vm.saveAsset());
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        ASSERT_TRUE(vm.activeSheet());
        EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("form"));
        EXPECT_EQ(vm.form().name, QStringLiteral("Perceuse"));
        EXPECT_EQ(vm.form().acquisitionValueHt, QStringLiteral("350"));
        EXPECT_FALSE(vm.isSaving());
    }
}

TEST_F(FixedAssetsViewModelTest, DeleteSendsItsRequestOnceAndReloads)
{
    loaded();
    // Creates the asset to delete, since one without components is needed for the server to
    // accept. The lambda runs at once and returns a copy, which keeps id and name usable after the
    // asset has left the register.
    const FixedAssetDto pen = [&] {
        vm.openAddForm();
        vm.editForm([](AssetFormFields& f) {
            f.name = QStringLiteral("Tablette graphique Wacom");
            f.acquisitionValueHt = QStringLiteral("480");
        });
        runTask(vm.saveAsset());
        return vm.assets().back();
    }();
    server.clearRequests();
    // Both calls are made before either task is run to its end, so the second meets the first
    // still under way. It must finish without a request of its own.
    auto first = vm.deleteAsset(pen);
    auto second = vm.deleteAsset(pen); // a double click deletes once
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "DELETE");
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/" + std::to_string(pen.id));
    EXPECT_EQ(lastToast(), QStringLiteral("Tablette graphique Wacom supprimée."));
    EXPECT_FALSE(vm.findAsset(pen.id));

    // The screen, asset 13, hangs on the workstation, so the server refuses. Its reason reaches
    // the toast and the asset stays in the register.
    runTask(vm.deleteAsset(asset(kWorkstation))); // refused: it has a component
    EXPECT_EQ(lastToast(), QStringLiteral("Erreur : Supprimez d'abord les composants de cette immobilisation."));
    EXPECT_TRUE(vm.findAsset(kWorkstation));
}

// ---- Detail, lines, putting in service --------------------------------------------------------------

TEST_F(FixedAssetsViewModelTest, DetailOpensItsSheetAndAFailureKeepsThePrevious)
{
    loaded();
    runTask(vm.loadDetail(kWorkstation));
    ASSERT_TRUE(vm.activeSheet());
    // A detail sheet's id joins its kind and the asset's id, here 12.
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("detail-12"));
    ASSERT_TRUE(vm.detail());
    EXPECT_FALSE(vm.detail()->schedule.empty());

    // Scripts a failure for the van's detail path alone; the workstation's detail is already
    // loaded.
    server.reply("GET", "/api/v1/fixed-assets/9", FakeReply::error(404, "Immobilisation introuvable."));
    runTask(vm.loadDetail(kVan));
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger le détail : Immobilisation introuvable."));
    // Detail and sheet are checked separately because they must keep pointing to the same asset: a
    // failed read may replace neither.
    EXPECT_EQ(vm.detail()->asset.id, kWorkstation);
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("detail-12"));
    EXPECT_FALSE(vm.isLoadingDetail());
}

TEST_F(FixedAssetsViewModelTest, PostLineSendsAnEmptyBodyThenReloadsDetailAndRegister)
{
    runTask(vm.postLine(FixedAssetLineDto {})); // no detail: nothing
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(toastCount(), 0u);

    loaded();
    runTask(vm.loadDetail(kWorkstation));
    // A copy taken before posting. The detail is read again afterwards, and this line keeps its id
    // and its old state for the second attempt below.
    const auto line = vm.detail()->schedule.front(); // 2025, not posted
    ASSERT_FALSE(line.isPosted);
    server.clearRequests();
    auto task = vm.postLine(line);
    // The mark is held by line id and set by the call itself, before the answer; it must be gone
    // again after success and after refusal alike.
    EXPECT_TRUE(vm.isPostingLine(line.id));
    runTask(std::move(task));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "POST");
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/12/lines/" + std::to_string(line.id) + "/post");
    // The body is an empty JSON object, not an empty text.
    EXPECT_EQ(writes()[0].plainBody(), "{}");
    EXPECT_EQ(lastToast(), QStringLiteral("Dotation 2025 comptabilisée."));
    // The line now reads as posted because the detail was fetched again; the summary is read once
    // more too, since posting changes its unposted amount.
    EXPECT_TRUE(vm.detail()->schedule.front().isPosted);
    EXPECT_EQ(rig.count("GET", "/api/v1/fixed-assets/summary"), 1u);
    EXPECT_FALSE(vm.isPostingLine(line.id));

    // The copy still says it isn't posted, so nothing in the argument stops the call and the
    // refusal comes from the server.
    runTask(vm.postLine(line)); // posted already: the server refuses
    EXPECT_EQ(lastToast(), QStringLiteral("Erreur : Cette dotation est déjà comptabilisée."));
    EXPECT_FALSE(vm.isPostingLine(line.id));
}

TEST_F(FixedAssetsViewModelTest, PutInServiceReloadsAndShowsTheDetailOnlyOfTheLoadedAsset)
{
    loaded();
    // No detail has been loaded in this test, which is what the check for an absent sheet at the
    // end of this step relies on.
    runTask(vm.putInService(asset(kFitting), QStringLiteral("2025-06-02")));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/16/put-in-service");
    EXPECT_EQ(writes()[0].plainBody(), R"({"put_in_service_date":"2025-06-02"})");
    EXPECT_EQ(lastToast(), QStringLiteral("Aménagement de l'atelier de maquettes mise en service."));
    EXPECT_EQ(asset(kFitting).status, "in_service");
    EXPECT_FALSE(vm.activeSheet()); // no detail loaded: none shown

    // The date isn't checked locally: it goes out as typed, and the prefix "Erreur : " shows that
    // the refusal came back from the request.
    runTask(vm.putInService(asset(kFitting), QStringLiteral("02/06/2025")));
    EXPECT_EQ(lastToast(), QStringLiteral("Erreur : Date de mise en service invalide."));
}

// ---- Disposal ---------------------------------------------------------------------------------------

TEST_F(FixedAssetsViewModelTest, DisposalSendsItsBodyToastsTheGainAndReopensTheLoadedDetail)
{
    loaded();
    // Loaded first on purpose: the disposal returns to a detail sheet because there is one to
    // return to.
    runTask(vm.loadDetail(kVan));
    // The disposal sheet takes the place of the detail sheet, while the loaded detail is kept
    // behind it.
    vm.openDisposeForm(asset(kVan));
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("dispose-9"));
    EXPECT_EQ(vm.disposeFields().vatRate, QStringLiteral("20"));
    EXPECT_EQ(vm.disposeFields().date, QStringLiteral("2025-06-20"));
    // Typed the French way, with a grouping space and decimal commas; the body must carry plain
    // numbers, 12000 and 5.5.
    vm.editDispose([](DisposeFields& f) {
        f.value = QStringLiteral("12 000,00");
        f.vatRate = QStringLiteral("5,5");
    });
    server.clearRequests();
    runTask(vm.confirmDispose());
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/9/dispose");
    EXPECT_EQ(writes()[0].plainBody(), R"({"disposal_date":"2025-06-20","disposal_value":12000,"vat_rate":5.5})");
    // The gain depends on the van's book value in the register, so the toast is compared up to the
    // amount. A positive result is what selects the word "plus-value".
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Renault Kangoo Van utilitaire cédée · plus-value de ")))
        << lastToast().toStdString();
    // Success clears the asset under disposal, which lets the sheet change back.
    EXPECT_FALSE(vm.disposeAsset());
    ASSERT_TRUE(vm.activeSheet());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("detail-9")); // the detail shows again
    EXPECT_EQ(asset(kVan).status, "disposed");
    EXPECT_FALSE(vm.isDisposing());
}

// Runs refusals from the local checks and from the server through the same expectations: sheet and
// typed value stay, and the disposing flag is lowered.
TEST_F(FixedAssetsViewModelTest, DisposalRefusalsKeepTheSheetAndWhatWasTyped)
{
    loaded();
    // Without a reply the fake server answers by its own rules. The flag sent tells whether the
    // local checks let the request through.
    struct Case {
        const char* name;
        QString value, rate, date;
        std::optional<FakeReply> reply;
        QString toast;
        bool sent;
    };
    // A negative or empty value and an unreadable rate stop locally. The date 2020-01-01 is well
    // formed and passes, and the server is the one to find it earlier than the acquisition.
    const std::vector<Case> cases {
        {"negative", QStringLiteral("-1"), QStringLiteral("20"), QStringLiteral("2025-06-20"), {},
         QStringLiteral("La valeur de cession est invalide."), false},
        {"empty", QString(), QStringLiteral("20"), QStringLiteral("2025-06-20"), {},
         QStringLiteral("La valeur de cession est invalide."), false},
        {"rate not a number", QStringLiteral("100"), QStringLiteral("vingt"), QStringLiteral("2025-06-20"), {},
         QStringLiteral("Taux de TVA (%) — Saisie invalide : « vingt » n'est pas un nombre."), false},
        {"before acquisition", QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("2020-01-01"), {},
         QStringLiteral("Erreur : La date de cession précède la date d'acquisition."), true},
        {"damaged answer", QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("2025-06-20"),
         FakeReply::json(200, R"({"gain_loss": "beaucoup"})"), QStringLiteral("Erreur : "), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts and register are renewed per case, so a reply scripted for one doesn't answer
        // the next. The view model isn't reloaded: it keeps the assets read at the start of the
        // test.
        server.clearScripts();
        // The options are given by position here, so this line depends on the order of their
        // members; the second is the same pinned day as in the fixture.
        fake = testing::installFixedAssets(server, {VERMIX_FIXTURES_DIR, "2025-06-20", nullptr});
        if (c.reply)
            server.reply("POST", "/api/v1/fixed-assets/9/dispose", *c.reply);
        vm.openDisposeForm(asset(kVan));
        vm.editDispose([&](DisposeFields& f) {
            f.value = c.value;
            f.vatRate = c.rate;
            f.date = c.date;
        });
        // Emptied after the form is filled and before the confirmation, so that the write counted
        // below belongs to this case.
        server.clearRequests();
        runTask(vm.confirmDispose());
        EXPECT_EQ(writes().size(), c.sent ? 1u : 0u);
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("dispose-9"));
        EXPECT_EQ(vm.disposeFields().value, c.value);
        EXPECT_FALSE(vm.isDisposing());
    }
    // The last case left the sheet open, so cancelling has something to close; both the sheet and
    // the asset under disposal must go.
    vm.cancelDispose();
    EXPECT_FALSE(vm.activeSheet());
    EXPECT_FALSE(vm.disposeAsset());
}

// Zero is a valid price, for instance for a scrapped asset, whereas an empty value is refused
// above. Below the remaining book value the result is a loss, and the toast says "moins-value".
TEST_F(FixedAssetsViewModelTest, DisposalAtZeroWithALossNamesAMoinsValue)
{
    loaded();
    vm.openDisposeForm(asset(kWorkstation));
    vm.editDispose([](DisposeFields& f) { f.value = QStringLiteral("0"); });
    runTask(vm.confirmDispose());
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Station de travail CAO Dell Precision 3660 cédée · moins-value de ")))
        << lastToast().toStdString();
    // Start and end are compared apart, as the amount between them depends on the register.
    EXPECT_TRUE(lastToast().endsWith(QStringLiteral(" €")));
}

// ---- Year posting ----------------------------------------------------------------------------------

TEST_F(FixedAssetsViewModelTest, PostYearPostsEveryLineOfTheYearAndReloadsTheLastDetail)
{
    loaded();
    runTask(vm.loadDetail(kVan));
    // Closing hides the sheet but keeps the loaded detail, and posting the year brings that detail
    // back.
    vm.closeSheet();
    // The amount is checked to be above a cent first: with nothing left to post, the zero expected
    // afterwards would prove nothing.
    const double unposted = vm.summary()->currentYearUnpostedDepreciation;
    ASSERT_GT(unposted, 0.01);
    server.clearRequests();
    runTask(vm.postYear(2025));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/post-year/2025");
    EXPECT_EQ(writes()[0].plainBody(), "{}");
    // The count in front depends on the register, so the end of the toast is compared.
    EXPECT_TRUE(lastToast().endsWith(QStringLiteral(" dotation(s) 2025 comptabilisée(s).")));
    // The summary must have been read again after the posting, since the one held before showed an
    // amount above zero.
    EXPECT_EQ(vm.summary()->currentYearUnpostedDepreciation, 0.0);
    ASSERT_TRUE(vm.activeSheet()); // the last loaded detail shows again
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("detail-9"));

    // A year with no open lines isn't an error: the answer counts 0 and is shown in the same
    // words.
    runTask(vm.postYear(2025)); // nothing left: still a success
    EXPECT_EQ(lastToast(), QStringLiteral("0 dotation(s) 2025 comptabilisée(s)."));

    server.reply("POST", "/api/v1/fixed-assets/post-year/2026", FakeReply::error(409, "Exercice 2026 clôturé."));
    runTask(vm.postYear(2026));
    EXPECT_EQ(lastToast(), QStringLiteral("Erreur : Exercice 2026 clôturé."));
}

// ---- Inventory, annex, simulator ---------------------------------------------------------------------

TEST_F(FixedAssetsViewModelTest, InventoryCheckSendsStatusAndTodayThenReloadsTheList)
{
    loaded();
    // Reads the inventory and opens its sheet in one call.
    runTask(vm.openInventorySheet());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("inventory"));
    ASSERT_FALSE(vm.inventoryItems().empty());
    // A copy, because the check reloads the list this item comes from.
    const auto item = vm.inventoryItems().front();
    server.clearRequests();
    runTask(vm.checkInventory(item, QStringLiteral("missing")));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "PUT");
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/" + std::to_string(item.id) + "/inventory");
    // The caller gives the status alone; the view model adds the day from its pinned clock.
    EXPECT_EQ(writes()[0].plainBody(), R"({"status":"missing","checked_date":"2025-06-20"})");
    EXPECT_EQ(lastToast(), qstr(item.name) + QStringLiteral(" pointée."));
    // The list is read once more after the check, and the new status below comes from that second
    // read.
    EXPECT_EQ(rig.count("GET", "/api/v1/fixed-assets/inventory"), 1u);
    EXPECT_EQ(vm.inventoryItems().front().inventoryStatus, "missing");

    server.reply("GET", "/api/v1/fixed-assets/inventory", FakeReply::error(500, "Panne"));
    runTask(vm.openInventorySheet()); // opens whatever the outcome
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger l'inventaire : Panne"));
    // After the failed read the list of the previous opening is still there, so the sheet has
    // something to show.
    EXPECT_FALSE(vm.inventoryItems().empty());
}

// A check touches three views of the same fact: the inventory list, the alert in the summary and
// the asset in the register. The test follows two assets to see that the three stay in step.
TEST_F(FixedAssetsViewModelTest, AnInventoryCheckBringsTheRegisterAndItsAlertsAlong)
{
    constexpr std::int64_t kFurniture = 7; // declared missing
    loaded();
    // Looks through the current summary at each call, so it sees what a reload brought in. It
    // returns an empty text when there is no such alert.
    const auto missingAlert = [&] {
        for (const auto& alert : vm.summary()->alerts)
            if (alert.type == "inventory_missing")
                return qstr(alert.message);
        return QString();
    };
    EXPECT_EQ(missingAlert(), QStringLiteral("1 immobilisation est déclarée manquante à l'inventaire."));
    runTask(vm.openInventorySheet());
    // Returns a copy, which can be passed to checkInventory while that call replaces the list; an
    // unknown id throws and fails the test.
    const auto item = [&](std::int64_t id) {
        for (const auto& i : vm.inventoryItems())
            if (i.id == id)
                return i;
        throw std::runtime_error("not in the inventory");
    };

    // The sheet's own list, and under it the banner and the register, tell the same.
    runTask(vm.checkInventory(item(kVan), QStringLiteral("missing")));
    EXPECT_EQ(item(kVan).inventoryStatus, "missing");
    // One asset was missing at the start and the van makes two, so the sentence turns to the
    // plural.
    EXPECT_EQ(missingAlert(), QStringLiteral("2 immobilisations sont déclarées manquantes à l'inventaire."));
    EXPECT_EQ(asset(kVan).inventoryStatus, "missing");
    EXPECT_EQ(asset(kVan).lastInventoryCheckDate, "2025-06-20");

    // Two checks are needed to get from two missing assets back to none; the alert then disappears
    // altogether instead of counting zero.
    runTask(vm.checkInventory(item(kVan), QStringLiteral("located")));
    runTask(vm.checkInventory(item(kFurniture), QStringLiteral("located")));
    EXPECT_TRUE(missingAlert().isEmpty());
    EXPECT_EQ(asset(kFurniture).inventoryStatus, "located");
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("inventory")); // the sheet stays
    EXPECT_FALSE(vm.isCheckingInventory(kFurniture));
}

TEST_F(FixedAssetsViewModelTest, AnnexTextIsTheAnnexShownAndAnotherYearsFailureClearsIt)
{
    // Before an annex is loaded its text is empty, without even the header line.
    EXPECT_TRUE(vm.taxAnnexCsv().isEmpty());
    loaded();
    runTask(vm.openTaxAnnexSheet());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("taxAnnex"));
    // No year is passed: 2025 comes from the pinned day.
    EXPECT_EQ(server.requests().back().target, "/api/v1/fixed-assets/tax-annex?year=2025");
    ASSERT_TRUE(vm.taxAnnex());
    const QStringList lines = vm.taxAnnexCsv().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.front(), QStringLiteral("Catégorie;VB début;Augmentations;Diminutions;VB fin;Amort. début;"
                                            "Dotations;Diminutions amort.;Amort. fin;VNC fin"));
    // One line for the header, one per category row and one for TOTAL, hence rows + 2. The cast
    // gives both sides the signed type that QStringList::size returns.
    EXPECT_EQ(lines.size(), qsizetype(vm.taxAnnex()->rows.size() + 2));
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("TOTAL;")));

    // Scripted without the year, yet it answers the request that carries one, so the query plays
    // no part in the match.
    server.reply("GET", "/api/v1/fixed-assets/tax-annex", FakeReply::error(500, "Panne"));
    runTask(vm.loadTaxAnnex(2024));
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger l'annexe fiscale : Panne"));
    // The chosen year moves on even though its read failed, so the screen must show no annex for
    // it.
    EXPECT_EQ(vm.taxAnnexYear(), 2024);
    EXPECT_FALSE(vm.taxAnnex()); // the 2025 annex is not passed off as 2024's
    EXPECT_TRUE(vm.taxAnnexCsv().isEmpty());

    server.clearRequests();
    // Years outside 2000 to 2100 are refused before anything is sent; the log was emptied just
    // above so that this shows.
    runTask(vm.loadTaxAnnex(1850));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(lastToast(), QStringLiteral("Année invalide : choisissez une année entre 2000 et 2100."));
}

// Checks taxAnnexText on hand-made records, without a server.
TEST(TaxAnnexText, AmountsInShortestFormLabelsAsReceived)
{
    FixedAssetTaxAnnexDto annex;
    EXPECT_EQ(taxAnnexText(annex).split(QLatin1Char('\n')).size(), 2); // header and TOTAL
    // The amounts left unset print as 0.0, which fills the columns between decreases and the
    // closing net value.
    FixedAssetTaxAnnexRowDto row;
    row.categoryLabel = "Matériel; informatique";
    row.grossValueStart = 150;
    row.increases = 12.5;
    row.decreases = 0;
    row.netValueEnd = -3.25;
    annex.rows.push_back(row);
    annex.totals.grossValueStart = 150;
    EXPECT_EQ(taxAnnexText(annex).split(QLatin1Char('\n')).at(1),
              QStringLiteral("Matériel; informatique;150.0;12.5;0.0;0.0;0.0;0.0;0.0;0.0;-3.25"));
    // The TOTAL line is taken from annex.totals and isn't added up from the rows: the row has
    // increases of 12.5, yet the total shows 0.0 because that field wasn't set.
    EXPECT_EQ(taxAnnexText(annex).split(QLatin1Char('\n')).at(2), QStringLiteral("TOTAL;150.0;0.0;0.0;0.0;0.0;0.0;0.0;0.0;0.0"));
    // A closing line break would add an empty last element when the text is split, and the counts
    // of lines would be off by one.
    EXPECT_FALSE(taxAnnexText(annex).endsWith(QLatin1Char('\n')));
}

// Runs the simulator's inputs through a table, then checks that a failing server leaves the last
// result in place.
TEST_F(FixedAssetsViewModelTest, SimulateChecksItsInputsAndSendsTheFourKeys)
{
    struct Case {
        const char* name;
        SimulatorFields fields;
        QString toast; // empty: sent
        const char* body;
    };
    // An empty residual value is sent as 0 and an empty rate as 25, so these two may be left
    // blank. Value and duration must be above zero, and a rate that isn't empty must be a number,
    // "15,5" being read as 15.5.
    const std::vector<Case> cases {
        {"plain", {QStringLiteral("6 800"), QStringLiteral("0"), QStringLiteral("60"), QStringLiteral("25")}, {},
         R"({"acquisition_value_ht":6800,"residual_value":0,"duration_months":60,"corporate_tax_rate":25})"},
        {"empty rate and residual", {QStringLiteral("1000"), QString(), QStringLiteral("12"), QString()}, {},
         R"({"acquisition_value_ht":1000,"residual_value":0,"duration_months":12,"corporate_tax_rate":25})"},
        {"comma rate", {QStringLiteral("1000"), QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("15,5")}, {},
         R"({"acquisition_value_ht":1000,"residual_value":0,"duration_months":12,"corporate_tax_rate":15.5})"},
        {"zero value", {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("60"), QStringLiteral("25")},
         QStringLiteral("La valeur d'acquisition doit être un nombre positif."), nullptr},
        {"zero duration", {QStringLiteral("1000"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("25")},
         QStringLiteral("La durée doit être un nombre entier positif de mois."), nullptr},
        {"rate not a number", {QStringLiteral("1000"), QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("IS")},
         QStringLiteral("Taux IS (%) — Saisie invalide : « IS » n'est pas un nombre."), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the four fields at once, so no text remains from the case before.
        vm.editSimulator([&](SimulatorFields& f) { f = c.fields; });
        server.clearRequests();
        runTask(vm.simulate());
        // A case with a toast must have sent nothing; its body is null, so the loop moves on
        // before comparing it.
        if (!c.toast.isEmpty()) {
            EXPECT_TRUE(writes().empty());
            EXPECT_EQ(lastToast(), c.toast);
            continue;
        }
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/simulate");
        EXPECT_EQ(writes()[0].plainBody(), c.body);
        ASSERT_TRUE(vm.simulateResult());
        EXPECT_FALSE(vm.simulateResult()->linear.schedule.empty());
    }
    server.reply("POST", "/api/v1/fixed-assets/simulate", FakeReply::error(503, "Simulateur indisponible"));
    // The last case left "IS" as the rate, which the local check would refuse. Valid fields are
    // needed for the request to leave and meet the scripted 503.
    vm.editSimulator([](SimulatorFields& f) { f = {QStringLiteral("1000"), QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("25")}; });
    runTask(vm.simulate());
    EXPECT_EQ(lastToast(), QStringLiteral("Erreur : Simulateur indisponible"));
    EXPECT_TRUE(vm.simulateResult()); // the previous result stays
    EXPECT_FALSE(vm.isSimulating());
}

// Both sheets concern asset 12 and must still have different ids, or changing from one to the
// other could pass for no change.
TEST(FixedAssetSheetIds, DisposeAndDetailOfOneAssetDiffer)
{
    FixedAssetSheet dispose = FixedAssetSheet::of(FixedAssetSheet::Kind::dispose);
    // The optional record has to be filled before its id can be set through the arrow. A disposal
    // sheet takes its number from asset, a detail sheet from the asset inside detail.
    dispose.asset = FixedAssetDto {};
    dispose.asset->id = 12;
    FixedAssetSheet detail = FixedAssetSheet::of(FixedAssetSheet::Kind::detail);
    detail.detail = FixedAssetDetailDto {};
    detail.detail->asset.id = 12;
    EXPECT_EQ(dispose.id(), QStringLiteral("dispose-12"));
    EXPECT_EQ(detail.id(), QStringLiteral("detail-12"));
    // A sheet that concerns no single asset has its kind alone as id, with no number behind it.
    EXPECT_EQ(FixedAssetSheet::of(FixedAssetSheet::Kind::taxAnnex).id(), QStringLiteral("taxAnnex"));
}

} // namespace
} // namespace vermix
