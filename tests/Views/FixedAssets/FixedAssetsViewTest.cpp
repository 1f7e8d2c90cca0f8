// The fixed-assets screen under the offscreen platform, over a view model on
// the fake server: what the header, summary cards, rows and sheets show for a
// state, and what their clicks and keys send. The QR view is read back with a
// barcode decoder.

#include "Views/FixedAssets/FixedAssetsView.hpp"

#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/QRCodeView.hpp"
#include "Views/DesignSystem/SegmentedPicker.hpp"
#include "Views/FixedAssets/AssetDetailSheet.hpp"
#include "Views/FixedAssets/AssetFormSheet.hpp"
#include "Views/FixedAssets/AssetList.hpp"
#include "Views/FixedAssets/DisposeSheet.hpp"
#include "Views/FixedAssets/FixedAssetFormRows.hpp"
#include "Views/FixedAssets/FixedAssetToolSheets.hpp"
#include "Views/FixedAssets/FixedAssetSummaryCards.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/HeldAnswer.hpp"
#include "support/HeldKeys.hpp"
#include "support/ModuleRig.hpp"
#include "support/QrDecode.hpp"
#include "support/RunTask.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QSpinBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>


#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::ScreenFrame;

// Both ids are also spelled out in the expected request targets, such as
// /api/v1/fixed-assets/9/dispose and /api/v1/fixed-assets/16/put-in-service, so changing a
// constant here means changing those strings too.
constexpr std::int64_t kVan = 9;
constexpr std::int64_t kFitting = 16; // in progress

// The sheet shown when it is an `S`: null before it comes, or while another one is shown.
template <class S>
std::function<QWidget*()> shownSheet(const FixedAssetsView* view)
{
    // The view's sheet is looked up at every call rather than once, so the function can be made
    // before the sheet opens and polled afterwards. qobject_cast turns a sheet of another class
    // into null, which the static_cast keeps null.
    return [view] { return static_cast<QWidget*>(qobject_cast<S*>(view->sheet())); };
}

// Runs the event loop until the condition holds, for at most ten seconds. Events are settled once
// more even after a timeout, so that what the caller checks next has taken in the updates still
// queued; the answer is the one from before that settling.
bool waitFor(const std::function<bool()>& condition)
{
    const bool ok = QTest::qWaitFor(condition, 10000);
    testing::settleEvents();
    return ok;
}

// Gives each test its own server, view model and view, with nothing read yet: a test calls
// loaded(), or runs the load itself when it expects the load to fail. Members are destroyed in
// reverse order of declaration, so the server and the API service outlive the view model that uses
// them.
class FixedAssetsViewTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    // Needs the server declared just above, as members are initialised in order. The date is the
    // same day that SetUp gives the view model, so that both sides agree on what is today. The
    // handle kept here lets a test read or add assets on the server's side.
    std::shared_ptr<testing::FakeFixedAssets> fake = testing::installFixedAssets(*server, {VERMIX_FIXTURES_DIR, "2025-06-20", nullptr});
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<FixedAssetsViewModel> vm;
    std::unique_ptr<ScreenFrame> frame;
    // A raw pointer: SetUp hands the view to the frame and the fixture never deletes it itself. It
    // must not be used once TearDown has reset the frame.
    FixedAssetsView* view = nullptr;

    // The order matters: the server's address goes into the configuration before the API service
    // is built from it, and the view model has its fixed date before the view is built on it.
    void SetUp() override
    {
        testing::useAppAppearance();
        AppConfig config;
        config.api.baseUrl = server->baseUrl();
        config.api.timeoutSeconds = 30;
        ApiService::Options options;
        options.e2eEnabled = false;
        api = std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt)),
                                           options);
        vm = std::make_unique<FixedAssetsViewModel>(*api, toast);
        // Fixes the day that the expectations rest on: the year 2025 on the summary card and in
        // the annex's stepper, and the 2025-06-20 sent with a disposal or an inventory check. With
        // the real date these tests would fail from one day to the next.
        vm->setToday([] { return QDate(2025, 6, 20); });
        view = new FixedAssetsView(*vm);
        frame = std::make_unique<ScreenFrame>(view, ScreenFrame::Options {{1280, 720}, true});
    }

    // The frame goes first because the view shown in it was built on a reference to the view
    // model, which must still exist while the widgets are being destroyed.
    void TearDown() override
    {
        frame.reset();
        vm.reset();
    }

    // Reads the register to its end, then lets the widgets follow. It returns void because a
    // googletest ASSERT leaves the function it stands in with a bare return. A test that wants a
    // failing load can't use it, since an error message is refused here.
    void loaded()
    {
        testing::runTask(vm->load());
        testing::settleEvents();
        ASSERT_FALSE(vm->errorMessage());
    }

    // Finds the row by the asset's id, as a row number may change when the register is read again;
    // callers therefore ask anew after a reload. The -1 for an absent asset is itself an expected
    // result, after a deletion.
    int rowOf(std::int64_t id) const
    {
        auto* model = view->listSection()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->record(row).id == id)
                return row;
        return -1;
    }

    // Collects the requests that aren't GET, in the order of the server's record, since the start
    // or the last clearRequests(). The list is built afresh at each call, so a wait can poll it,
    // and an empty one shows that nothing but reads was sent.
    std::vector<testing::RecordedRequest> writes() const
    {
        std::vector<testing::RecordedRequest> out;
        for (auto& r : server->requests())
            if (r.method != "GET")
                out.push_back(r);
        return out;
    }
};

// Checks the screen twice, before the load and after it, so that the count of 0 and the hidden
// cards are known to be the starting state and not the result of a failed read.
TEST_F(FixedAssetsViewTest, RegisterShowsCountsCardsAndRows)
{
    EXPECT_EQ(view->subtitleLabel()->text(), QStringLiteral("0 immobilisation(s) suivie(s)"));
    EXPECT_FALSE(view->summaryCards()->isVisibleTo(view));
    loaded();
    EXPECT_EQ(view->subtitleLabel()->text(), QString::number(vm->assets().size()) + QStringLiteral(" immobilisation(s) suivie(s)"));
    EXPECT_FALSE(view->busyRow()->isVisibleTo(view));
    EXPECT_FALSE(view->errorBanner()->isVisibleTo(view));
    auto* cards = view->summaryCards();
    ASSERT_TRUE(cards->isVisibleTo(view));
    EXPECT_EQ(cards->tileLabels().at(3)->text(), QStringLiteral("À comptabiliser (2025)"));
    const auto& summary = *vm->summary();
    // The tile shows whole euros without a thousands separator. The expected text comes from the
    // summary itself, rounded with halves away from zero: a total of 1234.5 gives "1235 €".
    EXPECT_EQ(cards->tileValues().at(2)->text(),
              QString::fromStdString(std::to_string(std::llround(summary.totalNetBookValue))) + QStringLiteral(" €"));
    EXPECT_TRUE(cards->postYearButton()->isVisibleTo(view));
    EXPECT_EQ(cards->postYearButton()->text(), QStringLiteral("Comptabiliser les dotations 2025"));
    EXPECT_EQ(cards->alertLabels().size(), qsizetype(summary.alerts.size()));
    EXPECT_TRUE(cards->donutLegend()->isVisibleTo(view));
    EXPECT_EQ(view->listSection()->model()->rowCount(), int(vm->assets().size()));
    EXPECT_FALSE(view->listSection()->emptyState()->isVisibleTo(view));
    frame->shoot(QStringLiteral("fixed-assets"), {1280, 720});

    // The year posting from the card.
    cards->postYearButton()->click();
    // Both halves are needed: the posting flag is also down before the posting starts, and a
    // recorded request may still be waiting for its answer.
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isPostingYear(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/fixed-assets/post-year/2025");
    ASSERT_TRUE(waitFor([&] { return !cards->postYearButton()->isVisibleTo(view); }));
}

// Reads the proportion off the painted pixels rather than from the chart's settings. With an outer
// radius of 100 px, a hole of 59 to 65 px passes, the tolerance leaving room for smoothed edges
// and whole-pixel counting.
TEST_F(FixedAssetsViewTest, TheCategoryDonutIsARingWhoseHoleIsSixtyTwoHundredthsOfItsRadius)
{
    loaded();
    QChartView* donut = view->summaryCards()->donutView();
    ASSERT_TRUE(donut->isVisible());
    testing::settleEvents();
    // Measured on the drawing: along the line through the centre, the ring
    // starts at the hole's edge and ends at the outer edge.
    QImage image(donut->size(), QImage::Format_ARGB32_Premultiplied);
    // The background must be transparent, since the scan below tells ring from hole by opacity
    // alone.
    image.fill(Qt::transparent);
    // The qualified name is needed: QGraphicsView, the base of QChartView, declares its own
    // render() taking a painter, which hides the QWidget one that draws into an image.
    donut->QWidget::render(&image);
    const QPoint centre = donut->mapFromScene(donut->chart()->plotArea().center());
    // More than half opaque counts as painted, which puts the boundary about the middle of a
    // smoothed edge.
    const auto inked = [&](int x) { return qAlpha(image.pixel(x, centre.y())) > 128; };
    ASSERT_FALSE(inked(centre.x())) << "no hole at the centre";
    // Walks right from the centre, first across the hole, then across the ring. Stopping at the
    // last column keeps pixel() inside the image; if no ring is met, both distances come out equal
    // and the ASSERT_GT below fails instead of dividing meaningless lengths.
    int x = centre.x();
    while (x < image.width() - 1 && !inked(x))
        ++x;
    const int inner = x - centre.x();
    while (x < image.width() - 1 && inked(x))
        ++x;
    const int outer = x - centre.x();
    ASSERT_GT(outer, inner);
    EXPECT_NEAR(double(inner) / outer, 0.62, 0.03) << inner << " px of hole in " << outer << " px";
    // The ring fills its chart's height, less a margin.
    EXPECT_GT(2 * outer, donut->height() * 3 / 4);
}

// Both reads of the load are made to fail, and the replies are put in place before it starts. The
// load is run directly because loaded() asserts that there is no error message.
TEST_F(FixedAssetsViewTest, FailedLoadShowsTheBannerAndTheEmptyRegister)
{
    server->reply("GET", "/api/v1/fixed-assets", FakeReply::error(503, "Service indisponible"));
    server->reply("GET", "/api/v1/fixed-assets/summary", FakeReply::error(503, "Service indisponible"));
    testing::runTask(vm->load());
    testing::settleEvents();
    ASSERT_TRUE(view->errorBanner()->isVisibleTo(view));
    EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("Impossible de charger les immobilisations : Service indisponible"));
    EXPECT_FALSE(view->summaryCards()->isVisibleTo(view));
    EXPECT_TRUE(view->listSection()->emptyState()->isVisibleTo(view));
    EXPECT_EQ(view->listSection()->emptyLabel()->text(), QStringLiteral("Aucune immobilisation enregistrée pour le moment."));
}

TEST_F(FixedAssetsViewTest, AddFormTakesCategoryDefaultsKeepsWhatWasTypedOnRefusalAndSaves)
{
    loaded();
    view->addButton()->click();
    testing::settleEvents();
    AssetFormSheet* sheet = view->formSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(view->sheetHost()->isVisible());
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Nouvelle immobilisation"));
    EXPECT_TRUE(sheet->inProgressSwitch()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->durationEdit()->text(), QStringLiteral("36"));
    // The hint is the duration in years: 36 months / 12 = 3.0.
    EXPECT_EQ(sheet->yearsHint()->text(), QStringLiteral("≈ 3.0 ans"));

    const int vehicles = sheet->categoryPicker()->findData(QStringLiteral("vehicules"));
    sheet->categoryPicker()->setCurrentIndex(vehicles);
    // Qt emits activated() when a user picks an entry, not when setCurrentIndex() is called from
    // code, so the test sends it by hand to stand for the user's choice.
    emit sheet->categoryPicker()->activated(vehicles);
    testing::settleEvents();
    EXPECT_EQ(sheet->durationEdit()->text(), QStringLiteral("60"));

    // Accented letters are typed as a text input event: Qt's key simulation knows ASCII only.
    QTest::keyClicks(sheet->nameEdit(), QStringLiteral("V"));
    sheet->nameEdit()->insert(QStringLiteral("élo cargo électrique"));
    // Not a number, so the form refuses it by itself: the checks below find a message but no
    // request, and the same sheet still open.
    QTest::keyClicks(sheet->valueEdit(), QStringLiteral("quatre mille"));
    sheet->saveButton()->click();
    testing::settleEvents();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(toast.toasts().front().message, QStringLiteral("La valeur d'acquisition doit être un nombre positif."));
    ASSERT_EQ(view->formSheet(), sheet); // still open with what was typed
    EXPECT_EQ(sheet->nameEdit()->text(), QStringLiteral("Vélo cargo électrique"));

    sheet->depreciableSwitch()->setChecked(false);
    testing::settleEvents();
    EXPECT_FALSE(sheet->durationEdit()->isVisibleTo(sheet));
    sheet->depreciableSwitch()->setChecked(true);
    testing::settleEvents();
    EXPECT_EQ(sheet->durationEdit()->text(), QStringLiteral("60")); // kept while hidden

    // keyClicks() inserts at the cursor without replacing anything, so the refused text has to be
    // removed first.
    sheet->valueEdit()->clear();
    QTest::keyClicks(sheet->valueEdit(), QStringLiteral("4 250,00"));
    frame->shoot(QStringLiteral("fixed-assets-form"), {1280, 720});
    sheet->saveButton()->click();
    // Waits for the sheet to go as well as for the saving flag to fall, as that flag is down
    // before the save begins too.
    ASSERT_TRUE(waitFor([&] { return !view->sheet() && !vm->isSaving(); }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets");
    EXPECT_NE(writes()[0].plainBody().find(R"("category":"vehicules")"), std::string::npos);
    // The amount typed as "4 250,00", with a space between thousands and a decimal comma, must
    // reach the server as the plain JSON number 4250.
    EXPECT_NE(writes()[0].plainBody().find(R"("acquisition_value_ht":4250)"), std::string::npos);
    EXPECT_FALSE(view->sheetHost()->sheet());
}

// Follows one disposal from the row's action to the request, with the preview worked out again
// when the amount or the VAT rate changes.
TEST_F(FixedAssetsViewTest, DisposalSheetPreviewsAndConfirms)
{
    loaded();
    // The list is told which asset to act on by its id, wrapped as a qint64, not by its row
    // number. The result is asserted because runAction() answers false when the row doesn't offer
    // the action.
    ASSERT_TRUE(view->listSection()->list()->runAction(QVariant::fromValue<qint64>(kVan), QStringLiteral("dispose")));
    testing::settleEvents();
    DisposeSheet* sheet = view->disposeSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Céder « Renault Kangoo Van utilitaire »"));
    EXPECT_FALSE(sheet->previewLabel()->isVisibleTo(sheet));
    // The price is typed net of tax: at the preselected 20 %, 1000 gives 200.00 of VAT and 1200.00
    // in all. At 5.5 %, chosen below, the same price gives 55.00 and 1055.00.
    QTest::keyClicks(sheet->valueEdit(), QStringLiteral("1000"));
    testing::settleEvents();
    EXPECT_EQ(sheet->previewLabel()->text(), QStringLiteral("Soit 1200.00 € TTC (dont 200.00 € de TVA collectée)"));
    EXPECT_TRUE(sheet->ratePicker()->button(QStringLiteral("20"))->isChecked());
    sheet->ratePicker()->button(QStringLiteral("5.5"))->click();
    testing::settleEvents();
    EXPECT_EQ(sheet->previewLabel()->text(), QStringLiteral("Soit 1055.00 € TTC (dont 55.00 € de TVA collectée)"));
    frame->shoot(QStringLiteral("fixed-assets-cession"), {1280, 720});

    sheet->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !vm->isDisposing() && !writes().empty(); }));
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/9/dispose");
    // The whole body is compared, so a field added, renamed or moved in the request fails here.
    // The date wasn't entered in the test: it is the fixed day set in SetUp.
    EXPECT_EQ(writes()[0].plainBody(), R"({"disposal_date":"2025-06-20","disposal_value":1000,"vat_rate":5.5})");
    ASSERT_TRUE(waitFor([&] { return !view->sheet(); }));
}

// Covers the two ways to delete and their crossing: the key opens a modal question, the mouse on
// the bin arms a confirmation inside the row, and the key pressed on an armed row still goes
// through the question.
TEST_F(FixedAssetsViewTest, SupprAsksTheQuestionAndNeverArmsTheRowsConfirmationWhichEchapDisarms)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame->root()));
    GlassRowList* list = view->listSection()->list();
    // Sets both focus and current row, since the key goes to the focused widget and concerns the
    // row that is current there.
    const auto keyboardOnVan = [&] {
        list->setFocus();
        list->setCurrentIndex(list->model()->index(rowOf(kVan), 0));
    };

    // Suppr, held: the question naming the asset, once; Entrée held in it answers "Annuler".
    keyboardOnVan();
    // Holding the key rather than pressing it once checks that its repeats don't open further
    // questions or answer the one just shown.
    testing::holdKey(Qt::Key_Delete);
    QMessageBox* box = testing::shownQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Supprimer Renault Kangoo Van utilitaire ?"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Annuler"));
    EXPECT_FALSE(view->listSection()->isConfirmingRemoval(kVan));
    testing::holdKey(Qt::Key_Return);
    // The box must be gone and the list focused again before going on, or the next keys would go
    // to the wrong widget.
    ASSERT_TRUE(waitFor([&] { return !QApplication::activeModalWidget() && QApplication::focusWidget() == list; }));
    EXPECT_EQ(list->deleteQuestionBox(), nullptr);
    EXPECT_FALSE(view->listSection()->isConfirmingRemoval(kVan));
    // Waiting until no exchange is pending gives the empty list of writes its meaning: a deletion
    // sent by mistake would have been recorded by then.
    ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*api); }));
    EXPECT_TRUE(writes().empty());

    // Armed by the mouse, "Confirmer" stands where the pencil was; Échap
    // disarms it and leaves the keyboard on the row.
    list->setCurrentIndex(list->model()->index(0, 0));
    // An empty rectangle means that the row doesn't show that button. It is asserted before the
    // click, whose position would otherwise mean nothing, and the same convention serves below to
    // show that "confirmDelete" is gone.
    const QRect bin = list->buttonRect(rowOf(kVan), QStringLiteral("delete"));
    ASSERT_FALSE(bin.isEmpty());
    frame->click(list->viewport(), bin.center());
    EXPECT_TRUE(view->listSection()->isConfirmingRemoval(kVan));
    // Moves the current row away from the van's, so that finding the van's row current after the
    // key shows that Escape brought it back.
    list->setCurrentIndex(list->model()->index(0, 0));
    testing::pressKey(Qt::Key_Escape);
    EXPECT_FALSE(view->listSection()->isConfirmingRemoval(kVan));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), rowOf(kVan));
    EXPECT_TRUE(list->buttonRect(rowOf(kVan), QStringLiteral("confirmDelete")).isEmpty());

    // Armed again, then Suppr: the question, whose answer deletes once.
    frame->click(list->viewport(), list->buttonRect(rowOf(kVan), QStringLiteral("delete")).center());
    keyboardOnVan();
    testing::pressKey(Qt::Key_Delete);
    // The first box was answered and is gone, so the pointer must be fetched again for this second
    // question.
    box = testing::shownQuestion();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("Supprimer"))
            button->click();
    // Also waits until no exchange is pending, so that a second deletion, had one been sent, would
    // be in the count of writes checked next.
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isDeleting(kVan) && testing::exchangesDone(*api); }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "DELETE");
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/9");
}

// Goes through the row's actions by name instead of by mouse: the first step of a deletion sends
// nothing, cancelling disarms it, and a request leaves only after the confirmation.
TEST_F(FixedAssetsViewTest, RowDeleteAsksInlineAndPutInServiceTakesADate)
{
    loaded();
    GlassRowList* list = view->listSection()->list();
    const int row = rowOf(kVan);
    ASSERT_GE(row, 0);
    const QModelIndex index = list->model()->index(row, 0);
    EXPECT_EQ(list->rowDelegate()->rowActions(index).front().text, QStringLiteral("Voir l'échéancier de Renault Kangoo Van utilitaire"));

    ASSERT_TRUE(list->runAction(QVariant::fromValue<qint64>(kVan), QStringLiteral("delete")));
    EXPECT_TRUE(view->listSection()->isConfirmingRemoval(kVan));
    EXPECT_TRUE(writes().empty());
    ASSERT_TRUE(list->runAction(QVariant::fromValue<qint64>(kVan), QStringLiteral("cancelDelete")));
    EXPECT_FALSE(view->listSection()->isConfirmingRemoval(kVan));
    ASSERT_TRUE(list->runAction(QVariant::fromValue<qint64>(kVan), QStringLiteral("delete")));
    ASSERT_TRUE(list->runAction(QVariant::fromValue<qint64>(kVan), QStringLiteral("confirmDelete")));
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isDeleting(kVan); }));
    EXPECT_EQ(writes()[0].method, "DELETE");
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/9");

    // Drops the deletion from the record, so that writes()[0] below is the request that puts the
    // fitting in service.
    server->clearRequests();
    ASSERT_TRUE(list->runAction(QVariant::fromValue<qint64>(kFitting), QStringLiteral("service")));
    testing::settleEvents();
    ASSERT_TRUE(view->listSection()->serviceEntry());
    view->listSection()->serviceDateEdit()->setDate(QDate(2025, 7, 1));
    // The button is looked up by its text inside the date popover. If the label changes, the
    // ASSERT below stops the test before a null pointer is used.
    QPushButton* validate = nullptr;
    for (auto* b : view->listSection()->serviceEntry()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Valider"))
            validate = b;
    ASSERT_TRUE(validate);
    validate->click();
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isPuttingInService(kFitting); }));
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/16/put-in-service");
    // Carries the date picked in the popover, 1 July, and not the fixed day of 20 June, which
    // shows that the choice reaches the request.
    EXPECT_EQ(writes()[0].plainBody(), R"({"put_in_service_date":"2025-07-01"})");
}

// Between a write's answer and the register read again, a row still shows its
// asset as it was: it offers none of that status's actions meanwhile.
TEST_F(FixedAssetsViewTest, ARowOffersNoActionOfItsFormerStatusWhileTheRegisterIsReadAgain)
{
    constexpr std::int64_t kShredder = 15; // in service
    // A write to hold halfway, with one action that should vanish at once and one that should
    // appear when the register has been read again.
    struct Case {
        const char* name;
        std::int64_t asset;
        std::function<QCoro::Task<>(FixedAssetsViewModel&, const FixedAssetDto&)> write;
        QString former;               // offered by the former status
        std::optional<QString> after; // offered by the new one; none: the row is gone
    };
    // The cases share one server and run in this order. The third depends on the first: it starts
    // from the fitting already in service, and so looks for "edit" as the action of its former
    // status.
    const std::vector<Case> cases {
        {"put in service", kFitting,
         [](FixedAssetsViewModel& m, const FixedAssetDto& a) { return m.putInService(a, QStringLiteral("2025-06-20")); },
         QStringLiteral("service"), QStringLiteral("dispose")},
        {"disposal", kShredder,
         [](FixedAssetsViewModel& m, const FixedAssetDto& a) {
             m.openDisposeForm(a);
             m.editDispose([](DisposeFields& f) { f.value = QStringLiteral("300"); });
             return m.confirmDispose();
         },
         QStringLiteral("dispose"), QStringLiteral("delete")},
        // In service since today, nothing of it posted yet: the server deletes it.
        {"deletion", kFitting, [](FixedAssetsViewModel& m, const FixedAssetDto& a) { return m.deleteAsset(a); },
         QStringLiteral("edit"), std::nullopt},
    };
    loaded();
    GlassRowList* list = view->listSection()->list();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, not a reference into the register: the write is given this asset and goes on
        // while the register is replaced, so the asset must live until the task has ended.
        const FixedAssetDto asset = *vm->findAsset(c.asset);
        ASSERT_FALSE(list->buttonRect(rowOf(c.asset), c.former).isEmpty());
        // Must come before the write, so that the single GET awaited below can be none but the
        // reading that follows it.
        server->clearRequests();
        // Holds back the answer to the register's next reading, which stretches the short moment
        // under test for as long as the checks need. It has to be in place before the write
        // starts.
        testing::HeldAnswer registerRead(*server, "GET", "/api/v1/fixed-assets");
        // A QCoro task starts running as soon as it is called, up to its first wait. It is kept
        // here so that it can be brought to its end after the held answer is released.
        auto write = c.write(*vm, asset);
        ASSERT_TRUE(waitFor([&] { return !writes().empty() && server->count("GET", "/api/v1/fixed-assets") == 1; }));
        ASSERT_EQ(writes().size(), 1u);
        ASSERT_GE(rowOf(c.asset), 0);
        const QModelIndex index = list->model()->index(rowOf(c.asset), 0);
        // The four checks cover the ways to an action: the buttons painted in the row, its list of
        // actions, the one tied to the delete key, and a direct call by name. Closing just one of
        // them would leave the former action within reach.
        EXPECT_TRUE(list->rowDelegate()->buttons(list->visualRect(index), index).empty());
        EXPECT_TRUE(list->rowDelegate()->rowActions(index).empty());
        EXPECT_TRUE(list->rowDelegate()->deleteActionId(index).isEmpty());
        EXPECT_FALSE(list->runAction(QVariant::fromValue<qint64>(c.asset), c.former));

        // The answer has to be released before the task is run to its end, which could otherwise
        // wait for a reading that never completes.
        registerRead.letGo();
        testing::runTask(std::move(write));
        ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*api) && !vm->isChangingAsset(c.asset); }));
        EXPECT_EQ(writes().size(), 1u);
        if (!c.after) {
            EXPECT_LT(rowOf(c.asset), 0);
            continue;
        }
        ASSERT_GE(rowOf(c.asset), 0);
        EXPECT_TRUE(list->buttonRect(rowOf(c.asset), c.former).isEmpty());
        EXPECT_FALSE(list->buttonRect(rowOf(c.asset), *c.after).isEmpty());
    }
}

// Opens the sheets in turn from the keyboard, so that the opener really has the focus beforehand,
// then checks where the focus lands after Escape.
TEST_F(FixedAssetsViewTest, EscapeClosesEachSheetAndTheKeyboardGoesBackToWhatOpenedIt)
{
    loaded();
    QApplication::setActiveWindow(&frame->root());
    // Qt gives the keyboard focus to widgets of the active window, so without this the focus
    // checks below would have nothing to read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame->root()));
    GlassRowList* list = view->listSection()->list();
    // Opens with the keyboard from a header button, or from a row of the list.
    const auto fromButton = [](QPushButton* button) {
        return [button] {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
            return static_cast<QWidget*>(button);
        };
    };
    const auto fromRow = [&](std::int64_t id, QString action) {
        // The id and the action are captured by value because the returned function outlives this
        // call; the list and the fixture can be held by reference, since both last as long as the
        // test.
        return [&, id, action] {
            list->setFocus();
            list->setCurrentIndex(list->model()->index(rowOf(id), 0));
            list->runAction(QVariant::fromValue<qint64>(id), action);
            return static_cast<QWidget*>(list);
        };
    };
    struct Case {
        const char* sheet;
        // Opens the sheet and answers the widget that should have the keyboard again once it is
        // closed.
        std::function<QWidget*()> open;
        std::optional<std::int64_t> row; // the row the list is back on
    };
    const Case cases[] {
        {"form", fromButton(view->addButton()), std::nullopt},
        {"simulator", fromButton(view->simulatorButton()), std::nullopt},
        {"annex", fromButton(view->annexButton()), std::nullopt},
        {"inventory", fromButton(view->inventoryButton()), std::nullopt},
        {"detail", fromRow(12, QStringLiteral("detail")), 12},
        {"dispose", fromRow(kVan, QStringLiteral("dispose")), kVan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        QWidget* opener = c.open();
        ASSERT_TRUE(waitFor([&] { return view->sheet() != nullptr && vm->activeSheet().has_value(); }));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && view->sheet()->isAncestorOf(focused)); // the sheet has the keyboard
        // Sent to the focused widget inside the sheet, as a real key would be, so a field that
        // kept Escape to itself would fail the test.
        QTest::keyClick(focused, Qt::Key_Escape);
        testing::settleEvents();
        EXPECT_FALSE(vm->activeSheet().has_value());
        EXPECT_FALSE(view->sheet());
        EXPECT_EQ(QApplication::focusWidget(), opener);
        if (c.row)
            EXPECT_EQ(list->currentIndex().data(RowRecordIdRole).toLongLong(), *c.row);
    }
}

// One row per sheet: how it opens, what type it must be and which widget has the keyboard first.
// Sheets that send something add how to fill them, the button that sends and a count of those
// requests; the rest stop after the first widget.
TEST_F(FixedAssetsViewTest, EachSheetOpensOnItsFirstFieldAndReturnSendsNothing)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame->root()));
    GlassRowList* list = view->listSection()->list();
    const auto click = [&](QPushButton* button) { return [this, button] { frame->click(button); }; };
    const auto fromRow = [&](std::int64_t id, const char* action) {
        return [list, id, action] { list->runAction(QVariant::fromValue<qint64>(id), QString::fromLatin1(action)); };
    };
    // These look the sheet up at each call because it doesn't exist yet when the table is built,
    // and another type of sheet is shown at each row.
    const auto form = [&] { return qobject_cast<AssetFormSheet*>(view->sheet()); };
    const auto dispose = [&] { return qobject_cast<DisposeSheet*>(view->sheet()); };
    const auto simulator = [&] { return qobject_cast<FiscalSimulatorSheet*>(view->sheet()); };
    // The existing text is selected first so that the typing replaces it instead of being added to
    // it.
    const auto type = [](QLineEdit* field, const char* text) {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(text));
    };
    // Answers a function rather than a number, so the count is taken when it is called and not
    // while the table is being built. The {id} in a path stands for whichever asset the request
    // names.
    const auto posts = [&](const char* path) { return [this, path] { return server->count("POST", path); }; };
    const testing::SheetKeysRow rows[] {
        {"new asset", click(view->addButton()), shownSheet<AssetFormSheet>(view), [&] { return form()->nameEdit(); },
         [&] {
             type(form()->nameEdit(), "Velo cargo");
             type(form()->valueEdit(), "2400");
         },
         [&] { return form()->saveButton(); }, posts("/api/v1/fixed-assets")},
        // Return in the disposal's fields, its price typed, never books it.
        {"dispose", fromRow(kVan, "dispose"), shownSheet<DisposeSheet>(view),
         [&] { return dispose()->dateField()->picker(); }, [&] { type(dispose()->valueEdit(), "8000"); },
         [&] { return dispose()->confirmButton(); }, posts("/api/v1/fixed-assets/{id}/dispose")},
        {"simulator", click(view->simulatorButton()), shownSheet<FiscalSimulatorSheet>(view),
         [&] { return simulator()->valueEdit(); }, [&] { type(simulator()->valueEdit(), "10000"); },
         [&] { return simulator()->runButton(); }, posts("/api/v1/fixed-assets/simulate")},
        // Return in the year reads that year's annex: it copies nor closes anything.
        {"tax annex", click(view->annexButton()), shownSheet<TaxAnnexSheet>(view),
         [&] { return qobject_cast<TaxAnnexSheet*>(view->sheet())->yearStepper(); }},
        // Without a field, a list or an option, the sheet itself: never "Fermer", a line's
        // "Comptabiliser" nor an item's menu.
        {"detail", fromRow(12, "detail"), shownSheet<AssetDetailSheet>(view), [&] { return view->sheet(); }},
        {"inventory", click(view->inventoryButton()), shownSheet<InventorySheet>(view), [&] { return view->sheet(); }},
    };
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *api, [&] { return writes().size(); });
}

// The typing goes to whatever has the focus, with no click or setFocus() beforehand. In the edit
// case "Fourgon" must replace the van's name: had the name not been selected, the two texts would
// be joined.
TEST_F(FixedAssetsViewTest, TheAssetFormOpensWithItsNameFieldTakingWhatIsTyped)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame->root()));
    GlassRowList* list = view->listSection()->list();
    struct Case {
        const char* name;
        std::function<void()> open;
        QString typed;
        QString nameAfter; // an edited name is selected as the field takes the keyboard
    };
    const Case cases[] {
        {"new", [&] { view->addButton()->click(); }, QStringLiteral("Velo cargo"), QStringLiteral("Velo cargo")},
        {"edit", [&] { list->runAction(QVariant::fromValue<qint64>(kVan), QStringLiteral("edit")); },
         QStringLiteral("Fourgon"), QStringLiteral("Fourgon")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(waitFor([&] { return view->formSheet() != nullptr; }));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, view->formSheet()->nameEdit()) << (focused ? focused->metaObject()->className() : "none");
        QTest::keyClicks(focused, c.typed);
        // Read from the view model and not from the field, which shows that the typing has also
        // reached the data a save would send.
        EXPECT_EQ(vm->form().name, c.nameAfter);
        vm->closeSheet();
        testing::settleEvents();
    }
}

// The text of a QR view as painted on screen, at twice the pixel density,
// with a white margin as on a printed label; empty when none reads.
QString decodeQr(QWidget& widget)
{
    // Twice as many pixels as the widget has, with a ratio of 2 set before painting: a widget of
    // 180 × 180 is still drawn whole, but on 360 × 360 pixels, which gives finer modules to read.
    QImage shot(widget.size() * 2, QImage::Format_RGB32);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::white);
    widget.render(&shot);
    QImage framed(shot.width() + 80, shot.height() + 80, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage(40, 40, shot);
    // Ends the painting before the image is handed to the decoder, so that the drawing is complete
    // and nothing still holds the image.
    painter.end();
    return testing::decodeQrCode(framed).value_or(QString());
}

// Opens asset 12, reads its code back from the painted widget and posts the first line of its
// schedule, then checks that closing the sheet also drops the detail held by the view model.
TEST_F(FixedAssetsViewTest, DetailSheetShowsTheInventoryCodeAndPostsALine)
{
    loaded();
    ASSERT_TRUE(view->listSection()->list()->runAction(QVariant::fromValue<qint64>(12), QStringLiteral("detail")));
    ASSERT_TRUE(waitFor([&] { return view->detailSheet() != nullptr; }));
    AssetDetailSheet* sheet = view->detailSheet();
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Station de travail CAO Dell Precision 3660"));
    EXPECT_EQ(sheet->subtitleLabel()->text(), QStringLiteral("Matériel informatique · Linéaire · Compte 218300"));
    ASSERT_TRUE(sheet->qrCode());
    EXPECT_EQ(decodeQr(*sheet->qrCode()), QStringLiteral("AV-IMMO-0012"));
    EXPECT_TRUE(sheet->chartView());
    frame->shoot(QStringLiteral("fixed-assets-detail"), {1280, 720});

    // Copied because the posting changes the schedule, while the line's id is still needed
    // afterwards. The line must not be posted yet, or the sheet would have no button for it.
    const auto line = vm->detail()->schedule.front();
    ASSERT_FALSE(line.isPosted);
    QPushButton* post = sheet->postButton(line.id);
    ASSERT_TRUE(post);
    post->click();
    ASSERT_TRUE(waitFor([&] { return !vm->isPostingLine(line.id) && !writes().empty(); }));
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/12/lines/" + std::to_string(line.id) + "/post");
    EXPECT_EQ(writes()[0].plainBody(), "{}");
    // Asks the view for its sheet again instead of using the pointer from above, so the check
    // holds whether the sheet was updated or built anew.
    ASSERT_TRUE(waitFor([&] { return view->detailSheet() && !view->detailSheet()->postButton(line.id); }));
    EXPECT_FALSE(view->detailSheet()->postedMarks().isEmpty());

    view->detailSheet()->closeButton()->click();
    testing::settleEvents();
    EXPECT_FALSE(vm->detail());
    EXPECT_FALSE(view->sheet());
}

TEST_F(FixedAssetsViewTest, InventoryRowsShowTheirCodesAndRecordACheck)
{
    loaded();
    view->inventoryButton()->click();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<InventorySheet*>(view->sheet()) != nullptr; }));
    auto* sheet = qobject_cast<InventorySheet*>(view->sheet());
    const auto& items = vm->inventoryItems();
    ASSERT_FALSE(items.empty());
    const auto codes = sheet->rows()->findChildren<QRCodeView*>();
    // findChildren() gives direct siblings in the order they were added, so the first code found
    // is compared with the first item of the inventory.
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(codes.front()->text(), qstr(*items.front().inventoryTag));
    frame->shoot(QStringLiteral("fixed-assets-inventory"), {1280, 720});

    QToolButton* menu = sheet->statusMenu(items.front().id);
    ASSERT_TRUE(menu && menu->menu());
    // The entry is found by the status it carries as data, not by its label, so a change of
    // wording doesn't break the test. Triggering it directly avoids opening the menu, which would
    // wait for a choice.
    QAction* missing = nullptr;
    for (QAction* a : menu->menu()->actions())
        if (a->data().toString() == QStringLiteral("missing"))
            missing = a;
    ASSERT_TRUE(missing);
    missing->trigger();
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isCheckingInventory(items.front().id); }));
    EXPECT_EQ(writes()[0].method, "PUT");
    EXPECT_EQ(writes()[0].plainBody(), R"({"status":"missing","checked_date":"2025-06-20"})");
}

// Every row of a sheet's scrolling list can be brought into sight.
void expectEachRowReachable(QWidget* sheet, const std::vector<QWidget*>& rows)
{
    // Takes a scroll area from the sheet's descendants, so it suits sheets whose list is the one
    // scrolling part. The checks on null and on height catch a list that was removed or collapsed
    // to nothing.
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->height(), 0);
    for (QWidget* row : rows) {
        ASSERT_NE(row, nullptr);
        scroll->ensureWidgetVisible(row, 0, 0);
        testing::settleEvents();
        EXPECT_TRUE(row->isVisible());
        // isVisible() stays true for a row scrolled out of sight. The visible region takes account
        // of clipping by the parents, so this is the check that proves that part of the row can be
        // seen.
        EXPECT_FALSE(row->visibleRegion().isEmpty()) << row->accessibleName().toStdString();
    }
}

// Points two items one after the other and checks after each reading that the same sheet is still
// there with its list whole, as a reload might leave the area empty or without height.
TEST_F(FixedAssetsViewTest, TheInventoryListStaysAfterEachPointing)
{
    loaded();
    view->inventoryButton()->click();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<InventorySheet*>(view->sheet()) != nullptr; }));
    auto* sheet = qobject_cast<InventorySheet*>(view->sheet());
    // A copy, since the view model reads its items again after each pointing while the loop still
    // goes by these.
    const auto items = vm->inventoryItems();
    ASSERT_GE(items.size(), 2u);
    // The buttons are looked up by item id at each call, as the rows may have been rebuilt since
    // the last one.
    const auto menus = [&] {
        std::vector<QWidget*> out;
        for (const auto& item : items)
            out.push_back(sheet->statusMenu(item.id));
        return out;
    };
    expectEachRowReachable(sheet, menus());

    for (const auto& [item, status] : {std::pair {items[0], "located"}, std::pair {items[1], "to_be_reformed"}}) {
        SCOPED_TRACE(status);
        const auto revision = vm->inventoryRevision();
        QToolButton* menu = sheet->statusMenu(item.id);
        ASSERT_TRUE(menu && menu->menu());
        for (QAction* a : menu->menu()->actions())
            if (a->data().toString() == QString::fromLatin1(status))
                a->trigger();
        // The revision noted before the click must have grown: the loading flag alone is also down
        // before the reading starts, and the old rows would then be checked.
        ASSERT_TRUE(waitFor([&] { return vm->inventoryRevision() > revision && !vm->isLoadingInventory(); }));
        ASSERT_EQ(view->sheet(), sheet);
        expectEachRowReachable(sheet, menus());
        // The row shows the status the server now holds.
        auto* badge = sheet->statusMenu(item.id)->parentWidget()->findChild<QLabel*>(QStringLiteral("InventoryBadge"));
        ASSERT_NE(badge, nullptr);
        // The status is a plain C string, so one side is made a std::string: comparing two
        // pointers would compare addresses and not text.
        EXPECT_EQ(badge->text(), status == std::string("located") ? QStringLiteral("Localisé") : QStringLiteral("À réformer"));
    }
}

TEST_F(FixedAssetsViewTest, AnnexCopiesExactlyTheAnnexShownAndTheStepperReloads)
{
    loaded();
    view->annexButton()->click();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<TaxAnnexSheet*>(view->sheet()) != nullptr; }));
    auto* sheet = qobject_cast<TaxAnnexSheet*>(view->sheet());
    EXPECT_EQ(sheet->yearStepper()->value(), 2025);
    const auto cells = sheet->shownCells();
    // Two more lines than the annex has rows: the headings, which the comparison below skips by
    // starting at 1, and the total, which it includes.
    ASSERT_EQ(cells.size(), qsizetype(vm->taxAnnex()->rows.size() + 2));
    frame->shoot(QStringLiteral("fixed-assets-annexe"), {1280, 720});

    sheet->copyButton()->click();
    EXPECT_EQ(sheet->copyButton()->text(), QStringLiteral("Copié !"));
    const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(copied.size(), cells.size());
    // Row by row, the copied fields are the shown cells (whole euros shown, exact amounts copied).
    for (qsizetype r = 1; r < cells.size(); ++r) {
        const QStringList fields = copied[r].split(QLatin1Char(';'));
        ASSERT_EQ(fields.size(), 10);
        EXPECT_EQ(fields[0], cells[r][0]);
        // Each copied amount is parsed and written again without decimals, which must give the
        // text of the shown cell. A field that can't be parsed becomes -1, so it fails against the
        // cell instead of passing unnoticed.
        for (int c = 1; c < 10; ++c)
            EXPECT_EQ(QString::fromStdString(numtext::noDecimals(numtext::parseNumber(fields[c].toStdString()).value_or(-1))), cells[r][c]) << r << "," << c;
    }

    server->clearRequests();
    sheet->yearStepper()->setValue(2024);
    // Waits for the year itself, because the annex of 2025 is already there and the loading flag
    // is down before the new reading begins.
    ASSERT_TRUE(waitFor([&] { return !vm->isLoadingTaxAnnex() && vm->taxAnnex() && vm->taxAnnex()->year == 2024; }));
    EXPECT_EQ(server->requests().back().target, "/api/v1/fixed-assets/tax-annex?year=2024");
    // The other year's table is shown, not an empty strip.
    testing::settleEvents();
    // The total stands in the last line of the table, so bringing it into sight shows that the
    // list has its full length. If it isn't found, the helper's check on null reports it.
    QLabel* total = nullptr;
    for (QLabel* cell : sheet->findChildren<QLabel*>())
        if (cell->text() == QStringLiteral("TOTAL"))
            total = cell;
    expectEachRowReachable(sheet, {total});
}

TEST_F(FixedAssetsViewTest, SimulatorSendsItsInputsAndShowsBothMethods)
{
    loaded();
    view->simulatorButton()->click();
    testing::settleEvents();
    auto* sheet = qobject_cast<FiscalSimulatorSheet*>(view->sheet());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->results()->isVisibleTo(sheet));
    QTest::keyClicks(sheet->valueEdit(), QStringLiteral("6800"));
    sheet->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return vm->simulateResult().has_value() && !vm->isSimulating(); }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/simulate");
    // Only the value was typed. The residual value of 0, the 60 months and the rate of 25 are what
    // the sheet starts with, so a change of those defaults shows up here.
    EXPECT_EQ(writes()[0].plainBody(),
              R"({"acquisition_value_ht":6800,"residual_value":0,"duration_months":60,"corporate_tax_rate":25})");
    EXPECT_TRUE(sheet->results()->isVisibleTo(sheet));
    // The tax saved over the whole duration is the depreciated amount times the rate: 6800 × 25 %
    // = 1700.
    EXPECT_EQ(sheet->linearTotal()->text(), QStringLiteral("Économie IS totale : 1700 €"));
    frame->shoot(QStringLiteral("fixed-assets-simulateur"), {1280, 720});
}

// Opens the three sheets in their tallest state at two window heights, and checks that the fixed
// parts are wholly in view and that the card around them has nothing to scroll.
TEST_F(FixedAssetsViewTest, TheTallSheetsKeepTheirTitleAndActionsInTheWindowAndScrollTheRest)
{
    loaded();
    InWindowSheetHost* host = view->sheetHost();
    // Inside the dimmed window and not cut off by the card or by a scrolling part of the sheet.
    const auto inView = [&](QWidget* part) {
        // Everything is compared in the host's coordinates, where the window's limits are simply
        // the host's own rectangle.
        const QRect shown(part->mapTo(host, QPoint(0, 0)), part->size());
        if (!part->isVisible() || !host->rect().contains(shown))
            return false;
        // Climbs through the parents because any of them can cut the part off while isVisible()
        // still answers true. One parent that doesn't hold the whole rectangle is enough to refuse
        // it.
        for (QWidget* w = part->parentWidget(); w && w != host; w = w->parentWidget())
            if (!QRect(w->mapTo(host, QPoint(0, 0)), w->size()).contains(shown))
                return false;
        return true;
    };
    struct Case {
        const char* sheet;
        std::function<void()> open;
        // A function and not a list, since the widgets exist only once the sheet has been opened.
        std::function<std::vector<QWidget*>()> parts; // what stays in view
    };
    const Case cases[] {
        {"form with a takeover",
         [&] {
             view->addButton()->click();
             testing::settleEvents();
             view->formSheet()->openingSwitch()->setChecked(true);
         },
         [&]() -> std::vector<QWidget*> { return {view->formSheet()->titleLabel(), view->formSheet()->saveButton()}; }},
        {"detail",
         [&] { view->listSection()->list()->runAction(QVariant::fromValue<qint64>(12), QStringLiteral("detail")); },
         [&]() -> std::vector<QWidget*> { return {view->detailSheet()->titleLabel(), view->detailSheet()->closeButton()}; }},
        {"simulator with its results",
         [&] {
             view->simulatorButton()->click();
             testing::settleEvents();
             auto* sheet = qobject_cast<FiscalSimulatorSheet*>(view->sheet());
             QTest::keyClicks(sheet->valueEdit(), QStringLiteral("6800"));
             sheet->runButton()->click();
         },
         [&]() -> std::vector<QWidget*> { return {qobject_cast<FiscalSimulatorSheet*>(view->sheet())->closeButton()}; }},
    };
    // A window of 1280×720 and a shorter one, as the shell leaves it under its toolbar on a small screen.
    for (const int height : {720, 560}) {
        frame->resize(QSize(1280, height));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.sheet) + " at " + std::to_string(height));
            c.open();
            // Waits for the card to stop moving, as positions measured during its entrance would
            // be wrong, and for the readings and the simulation, whose results change the sheet's
            // height.
            ASSERT_TRUE(waitFor([&] { return view->sheet() && !host->isMoving() && !vm->isBusy() && !vm->isSimulating(); }));
            for (QWidget* part : c.parts())
                EXPECT_TRUE(waitFor([&] { return inView(part); })) << part->accessibleName().toStdString();
            // Its body scrolls, not the whole card.
            auto* card = qobject_cast<QScrollArea*>(view->sheet()->parentWidget()->parentWidget());
            // A scroll area keeps its widget inside a viewport, hence the two parents climbed.
            // Null here means that the sheet no longer stands directly in such an area.
            ASSERT_NE(card, nullptr);
            // A maximum of 0 means that the card's content fits in it entirely, so whatever is too
            // tall must be scrolled further inside.
            EXPECT_EQ(card->verticalScrollBar()->maximum(), 0);
            QTest::keyClick(view->sheet(), Qt::Key_Escape);
            ASSERT_TRUE(waitFor([&] { return !view->sheet(); }));
        }
    }
}

TEST_F(FixedAssetsViewTest, ALongScheduleScrollsInItsOwnAreaAndTheDetailStaysInTheWindow)
{
    // Fittings over 25 years: a schedule line a year.
    FixedAssetDto fittings = *fake->asset(12);
    fittings.name = "Agencement de l'atelier";
    // 300 months / 12 = 25 years, enough lines to overflow the schedule's area.
    fittings.durationMonths = 300;
    fittings.acquisitionValueHt = 48000;
    fittings.inventoryTag = std::nullopt;
    // Added on the server before the load, so that the register read by the view model already has
    // it. The id is the one the server gives, not the 12 of the asset copied.
    const std::int64_t id = fake->add(fittings).asset.id;
    loaded();
    InWindowSheetHost* host = view->sheetHost();
    ASSERT_TRUE(view->listSection()->list()->runAction(QVariant::fromValue<qint64>(id), QStringLiteral("detail")));
    ASSERT_TRUE(waitFor([&] { return view->detailSheet() && !host->isMoving(); }));
    AssetDetailSheet* sheet = view->detailSheet();
    // A lower bound and not an exact count: a start in the middle of a year spreads 25 years of
    // depreciation over 26 calendar years.
    ASSERT_GE(vm->detail()->schedule.size(), 25u);

    // The schedule in its own area, at most 260 high, its bar shown.
    QScrollArea* schedule = sheet->scheduleArea();
    ASSERT_NE(schedule, nullptr);
    EXPECT_LE(schedule->height(), 260);
    // The lower limit matters as much as the upper one: an area squeezed to a few pixels would
    // also be under 260, but unreadable.
    EXPECT_GT(schedule->height(), 200);
    EXPECT_TRUE(schedule->verticalScrollBar()->isVisible());
    EXPECT_GT(schedule->verticalScrollBar()->maximum(), 0);

    // The sheet within the 1280×720 window, its title and close button in view.
    const QWidget& window = frame->root();
    // Unlike a test on visibility, this asks for the whole widget inside the window, so a title or
    // a button cut at the edge fails.
    const auto inWindow = [&](const QWidget* w) { return window.rect().contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())); };
    EXPECT_TRUE(inWindow(sheet->parentWidget()));
    EXPECT_TRUE(inWindow(sheet->titleLabel()));
    EXPECT_TRUE(inWindow(sheet->closeButton()));

    // The last line scrolls into the schedule's view.
    QPushButton* last = sheet->postButton(vm->detail()->schedule.back().id);
    // Posted lines have no button, so the test relies on the last line of this new asset being
    // still to post.
    ASSERT_NE(last, nullptr);
    schedule->ensureWidgetVisible(last);
    EXPECT_TRUE(schedule->viewport()->rect().contains(QRect(last->mapTo(schedule->viewport(), QPoint(0, 0)), last->size())));
}

// Every case spoils one field, or leaves it empty, and expects the refusal to come from the screen
// itself: one message, the focus in that field and no request.
TEST_F(FixedAssetsViewTest, ARefusedSheetPutsTheKeyboardInTheFieldAtFaultAndSendsNothing)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame->root()));
    using Field = std::function<QLineEdit*()>;
    // The fields are reached through functions because each case opens a new sheet; a pointer
    // taken now would be null or out of date.
    const Field name = [&] { return view->formSheet()->nameEdit(); };
    const Field value = [&] { return view->formSheet()->valueEdit(); };
    const Field residual = [&] { return view->formSheet()->residualEdit(); };
    const Field duration = [&] { return view->formSheet()->durationEdit(); };
    const Field disposal = [&] { return view->disposeSheet()->valueEdit(); };
    const auto simulator = [&] { return qobject_cast<FiscalSimulatorSheet*>(view->sheet()); };
    const Field simulatedValue = [&] { return simulator()->valueEdit(); };
    const Field taxRate = [&] { return simulator()->rateEdit(); };
    const auto addForm = [&] { view->addButton()->click(); };
    const auto save = [&]() -> QPushButton* { return view->formSheet()->saveButton(); };
    // Opens a sheet, fills some fields in order, then names the field that should get the keyboard
    // and the button to press.
    struct Case {
        std::function<void()> open;
        std::vector<std::pair<Field, QString>> typed;
        Field fault;
        std::function<QPushButton*()> button;
    };
    // In the first case the name is at fault because it was left empty. The 0 in the fourth shows
    // that a well-formed number is refused too when it makes no sense as a duration.
    const Case cases[] {
        {addForm, {{value, "1000"}}, name, save},
        {addForm, {{name, "Velo cargo"}, {value, "quatre mille"}}, value, save},
        {addForm, {{name, "Velo cargo"}, {value, "1000"}, {residual, "cent"}}, residual, save},
        {addForm, {{name, "Velo cargo"}, {value, "1000"}, {duration, "0"}}, duration, save},
        {[&] { view->listSection()->list()->runAction(QVariant::fromValue<qint64>(kVan), QStringLiteral("dispose")); },
         {{disposal, "mille"}}, disposal, [&]() -> QPushButton* { return view->disposeSheet()->confirmButton(); }},
        {[&] { view->simulatorButton()->click(); }, {{simulatedValue, "6800"}, {taxRate, "vingt"}}, taxRate,
         [&]() -> QPushButton* { return simulator()->runButton(); }},
    };
    for (const Case& c : cases) {
        c.open();
        testing::settleEvents();
        for (const auto& [field, typed] : c.typed)
            frame->retype(field(), typed);
        // A double click on the refused save: said once, the keyboard in the field at fault.
        const std::size_t toasts = toast.toasts().size();
        frame->bringIntoView(c.button(), c.button()->rect().center());
        // The second click follows without any event being settled between the two, so the refusal
        // must hold back a repeated message by itself.
        QTest::mouseClick(c.button(), Qt::LeftButton);
        QTest::mouseClick(c.button(), Qt::LeftButton);
        testing::settleEvents();
        EXPECT_EQ(toast.toasts().size(), toasts + 1) << c.fault()->accessibleName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), c.fault()) << c.fault()->accessibleName().toStdString();
        // Focus alone isn't enough in a form that scrolls: the field at fault must also have been
        // brought into sight.
        EXPECT_FALSE(c.fault()->visibleRegion().isEmpty());
        vm->closeSheet();
        testing::settleEvents();
    }
    EXPECT_TRUE(writes().empty());
}

// Unlike the refusals made by the screen, this one comes from the server, so one request is
// expected; the second click must add neither a request nor a message, and what was typed must
// remain.
TEST_F(FixedAssetsViewTest, ADoubleClickOnAddSendsOneRequestAndSaysTheRefusalOnce)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame->root()));
    server->reply("POST", "/api/v1/fixed-assets", FakeReply::error(422, "Le compte 2183 n'existe pas."));
    view->addButton()->click();
    ASSERT_TRUE(waitFor([&] { return view->formSheet() && !view->sheetHost()->isMoving(); }));
    AssetFormSheet* sheet = view->formSheet();
    frame->retype(sheet->nameEdit(), QStringLiteral("Velo cargo"));
    frame->retype(sheet->valueEdit(), QStringLiteral("4250"));
    const std::size_t toasts = toast.toasts().size();

    // The refusal comes back before the second click.
    testing::doubleClick(*sheet->saveButton(),
                         [&] { return server->count("POST", "/api/v1/fixed-assets") == 1 && !vm->isSaving(); });
    testing::settleEvents();
    // Lets a second request, had the click sent one, reach the server before the requests are
    // counted.
    ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*api); }));
    EXPECT_EQ(server->count("POST", "/api/v1/fixed-assets"), 1u);
    EXPECT_EQ(toast.toasts().size(), toasts + 1);
    EXPECT_EQ(view->formSheet(), sheet);
    EXPECT_EQ(sheet->nameEdit()->text(), QStringLiteral("Velo cargo"));
}

TEST_F(FixedAssetsViewTest, TheKeyboardStaysInASheetOpenedByADoubleClickWhateverIsClickedBehind)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame->root()));
    for (const int gap : {90, 250}) {
        SCOPED_TRACE(gap);
        QPushButton* opener = view->addButton();
        // The second click lands on the dimming, or on the card coming in.
        testing::doubleClick(*opener, [&] { return view->formSheet() != nullptr; }, gap);
        AssetFormSheet* sheet = view->formSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(QApplication::focusWidget(), sheet->nameEdit());
        ASSERT_TRUE(waitFor([&] { return !view->sheetHost()->isMoving(); }));

        QWidget& root = frame->root();
        // A click on the dimming beside the card, then on the card's title.
        InWindowSheetHost* host = view->sheetHost();
        // Six pixels inside the host's right edge, at mid-height, is beside the card. The check
        // that follows makes sure that the host itself is on top there, or the click would prove
        // nothing.
        const QPoint dimming = host->mapTo(&root, QPoint(host->width() - 6, host->height() / 2));
        ASSERT_EQ(root.childAt(dimming), host) << testing::describe(root.childAt(dimming));
        for (const QPoint at : {dimming, sheet->titleLabel()->mapTo(&root, sheet->titleLabel()->rect().center())}) {
            // Sent to the window and not to a chosen widget, so that Qt finds what lies under the
            // point as it does for a real click.
            QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, at);
            EXPECT_EQ(QApplication::focusWidget(), sheet->nameEdit()) << testing::describe(QApplication::focusWidget());
        }
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Velo"));
        EXPECT_EQ(sheet->nameEdit()->text(), QStringLiteral("Velo"));

        // Tab goes round the form's own controls only, and Space presses nothing behind.
        for (int i = 0; i < 40; ++i) {
            // The key goes to whichever widget has the focus, so the walk carries on from where
            // the last press led. A single step out of the sheet ends the test and names the
            // widget reached.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()))
                << "Tab " << i << " went to " << testing::describe(QApplication::focusWidget());
        }
        sheet->nameEdit()->setFocus(Qt::BacktabFocusReason);
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            ASSERT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()))
                << "Maj+Tab " << i << " went to " << testing::describe(QApplication::focusWidget());
        }
        // Neither walk may have closed the sheet, replaced it or changed the text typed before.
        ASSERT_TRUE(vm->activeSheet() && vm->activeSheet()->kind == FixedAssetSheet::Kind::form);
        EXPECT_EQ(sheet->nameEdit()->text(), QStringLiteral("Velo"));

        // Échap closes it, and the keyboard goes back to what opened it.
        sheet->nameEdit()->setFocus();
        QTest::keyClick(sheet->nameEdit(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !view->sheet(); }));
        EXPECT_EQ(QApplication::focusWidget(), opener);
        // The host must be hidden before the next round, whose double click has to land on the
        // opener and not on dimming that is still fading.
        ASSERT_TRUE(waitFor([&] { return !view->sheetHost()->isVisible(); }));
    }
}

TEST_F(FixedAssetsViewTest, ThePutInServicePopoverOpensWholeWithinTheWindow)
{
    loaded();
    QWidget& root = frame->root();
    ASSERT_TRUE(testing::activateWindowOf(&root));
    for (const QSize size : {QSize(1280, 720), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        frame->resize(size);
        GlassRowList* list = view->listSection()->list();
        const int row = rowOf(kFitting);
        ASSERT_GE(row, 0);
        // Brings the button into the window first. Its rectangle is read again just below, because
        // scrolling may have moved it.
        frame->bringIntoView(list->viewport(), list->buttonRect(row, QStringLiteral("service")).center());
        const QRect button = list->buttonRect(row, QStringLiteral("service"));
        ASSERT_FALSE(button.isEmpty());
        // Clicked near its right end, where the row ends by the window's edge.
        QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {},
                          list->viewport()->mapTo(&root, QPoint(button.right() - 2, button.center().y())));
        QFrame* entry = view->listSection()->serviceEntry();
        ASSERT_TRUE(entry && entry->isVisible());
        // The popover is a window of its own, so the two rectangles are compared in screen
        // coordinates; the frame's geometry includes any border around it.
        EXPECT_TRUE(root.geometry().contains(entry->frameGeometry()))
            << entry->frameGeometry().right() << " past " << root.geometry().right();
        for (QPushButton* b : entry->findChildren<QPushButton*>()) {
            EXPECT_TRUE(root.geometry().contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->text().toStdString();
            // A width under the size hint would mean a label cut short, even though the button
            // lies inside the window.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
        // Closed before the next size, so that the following round opens a new popover against the
        // resized window.
        entry->close();
        testing::settleEvents();
    }
}

// Paints the widget alone, outside any sheet and at its normal density, then checks both that the
// code reads and that its modules are sharp.
TEST(QRCodeViewTest, ThePaintedCodeDecodesToItsText)
{
    testing::useAppAppearance();
    QRCodeView view(QStringLiteral("AV-IMMO-0012"));
    view.resize(180, 180);
    QImage shot(view.size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    view.render(&shot);
    EXPECT_EQ(testing::decodeQrCode(shot).value_or(QString()), QStringLiteral("AV-IMMO-0012"));
    const QImage grey = shot.convertToFormat(QImage::Format_Grayscale8);

    // Every module is a whole block of one colour: no grey from smoothing
    // (the widget's own background, around the code, is the one other shade).
    const int background = qGray(grey.pixel(0, 0));
    // Goes through every pixel and stops at the first wrong one, naming its place and shade. The
    // corner pixel serves as the sample of the background.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const int v = qGray(grey.pixel(x, y));
            ASSERT_TRUE(v == 0 || v == 255 || v == background) << x << "," << y << " = " << v;
        }

    // A text too long for any code shows the faint fill instead.
    QRCodeView tooLong(QString(8000, QLatin1Char('A')));
    // The largest QR code holds 4296 alphanumeric characters, so 8000 can't fit at any size or
    // correction level.
    EXPECT_FALSE(tooLong.hasCode());
}

} // namespace
} // namespace vermix
