// The purchases screen under the offscreen platform, over a view model on the
// fake server: what each tab, card, row and sheet shows for a state, and what
// its clicks, drops and keys send. Each tab and sheet is also written to a PNG.

#include "Views/Purchases/PurchasesView.hpp"

#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Purchases/AnalyzeResultCard.hpp"
#include "Views/Purchases/AnalyzeSection.hpp"
#include "Views/DesignSystem/ConfidenceBadge.hpp"
#include "Views/Purchases/CreateAssetFromInvoiceSheet.hpp"
#include "Views/Purchases/InvoiceEditFieldsGrid.hpp"
#include "Views/Purchases/PaymentScheduleTab.hpp"
#include "Views/Purchases/PurchaseEditInvoiceSheet.hpp"
#include "Views/Purchases/PurchaseInvoiceList.hpp"
#include "Views/Purchases/PurchaseInvoicesTab.hpp"
#include "Views/Purchases/PurchasesDashboardTab.hpp"
#include "Views/Purchases/PurchasesTabBar.hpp"
#include "Views/Purchases/SupplierDetailSheet.hpp"
#include "Views/Purchases/SuppliersTab.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/HeldKeys.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ModuleRig.hpp"
#include "support/RunTask.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// No amount or name appears in these bytes: the figures the tests later read on the result card,
// such as Imprimerie Durand and 255.00, come from the fake server's answer to the upload.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.7\n%%EOF\n");

// Runs the event loop until the condition holds, for at most ten seconds, and returns whether it
// did. The extra round of events comes after the answer is settled: the condition is not tested
// again, but widgets whose redraw was still queued are up to date when the test reads them.
bool waitFor(const std::function<bool()>& condition)
{
    const bool ok = QTest::qWaitFor(condition, 10000);
    QCoreApplication::processEvents(); // the coalesced redraw, queued at zero delay
    return ok;
}

// Gives each test its own server, service, view model and window. The parts are built from the
// server outwards, because each takes the one before it, and TearDown() takes them apart in the
// opposite order. Helpers look widgets and rows up at each call, since reloads replace rows and
// sheets come and go.
class PurchasesViewTest : public ::testing::Test {
protected:
    // Must stay declared before the purchases, whose initialiser already dereferences it: members
    // are initialised in the order of their declaration.
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<testing::FakePurchases> purchases = testing::installPurchases(*server);
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<PurchasesViewModel> vm;
    std::unique_ptr<GlassBackground> root;
    // Not an owner: the scroll area takes the view in SetUp(), and it dies with the root. Between
    // TearDown() and the next SetUp() the pointer is stale.
    PurchasesView* content = nullptr;
    // Lives as long as the fixture, so files written here outlast a restart() and vanish when the
    // test ends.
    QTemporaryDir dir;

    // Loads the list once before the test body runs. A failed assertion here makes GoogleTest skip
    // the body, so the tests may count on a filled list.
    void SetUp() override
    {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::installAppearance(*app);
        AppConfig config;
        config.api.baseUrl = server->baseUrl();
        config.api.timeoutSeconds = 30;
        ApiService::Options options;
        options.e2eEnabled = false;
        api = std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt)),
                                           options);
        vm = std::make_unique<PurchasesViewModel>(*api, toast);
        root = std::make_unique<GlassBackground>(0.6);
        // A constant time gives the background the same moment at each paint, so the pictures do
        // not vary with when the test ran.
        root->setClock([] { return 7.0; });
        auto* row = new QHBoxLayout(root.get());
        row->setContentsMargins(16, 16, 16, 16);
        // The view keeps working on this view model while it is shown, which is why the root is
        // destroyed first in TearDown().
        content = new PurchasesView(*vm);
        auto* scroll = new QScrollArea;
        setUpClearScrollArea(scroll);
        scroll->setWidget(content);
        row->addWidget(glassPanel(scroll, 24, 0.0));
        root->resize(1180, 1000);
        root->show();
        runTask(vm->load());
        // The load being over does not mean that it is on screen: the redraw is queued. The
        // fourteen invoices are those of the fake data, and the header test counts on the same
        // number.
        ASSERT_TRUE(waitFor([&] { return tab()->model()->rowCount() == 14; }));
    }

    // Destroys from the outside in: the widgets that use the view model, the view model that uses
    // the service, the service that talks to the server, then the server. Another order would
    // leave one of them holding a reference to something already gone.
    void TearDown() override
    {
        // Sheets, menus and message boxes may be windows of their own. One left open by a test
        // that stopped early would otherwise still be there, and could hold the keyboard, when the
        // next test starts.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != root.get() && w->isVisible())
                w->close();
        root.reset();
        vm.reset();
        api.reset();
        server.reset();
    }

    // A fresh server and screen, as each test starts.
    void restart()
    {
        // On the first start the member initialisers make the server and its data. Here they have
        // to be made again by hand, and before SetUp(), which reads the server's address. The
        // toasts are not part of this: those of the earlier run remain.
        TearDown();
        server = std::make_unique<FakeServer>();
        purchases = testing::installPurchases(*server);
        // Called as a plain function, SetUp() returns early on a failed assertion without stopping
        // the caller. A test that restarts therefore has to check HasFatalFailure() itself.
        SetUp();
    }

    PurchaseInvoicesTab* tab() const { return content->invoicesTab(); }
    // A small PDF for the analysis to read.
    QString samplePdf() const
    {
        const QString path = dir.filePath(QStringLiteral("durand.pdf"));
        QFile file(path);
        // An ASSERT would not compile in a function that returns a value, hence EXPECT. The file
        // is flushed and closed when it goes out of scope, before the caller gets the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kPdf);
        return path;
    }
    // Takes the front of the list as the latest message, and gives an empty string when there is
    // none, so that it can be compared inside a wait before the first toast has appeared.
    QString lastToast() const { return toast.toasts().empty() ? QString() : toast.toasts().front().message; }
    // Everything sent that is not a GET, in the order recorded. Checking the size of this list
    // also catches writes nobody expected. The upload for an analysis is a POST and counts too, so
    // tests that analyse first clear the requests before they measure.
    std::vector<RecordedRequest> writes() const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : server->requests())
            if (r.method != "GET")
                out.push_back(r);
        return out;
    }
    // The row where the invoice stands now, or -1 once it has left the list. Ask again after each
    // reload instead of keeping the number: a deletion above moves the rows below it up.
    int rowOf(std::int64_t id) const
    {
        for (int row = 0; row < tab()->model()->rowCount(); ++row)
            if (tab()->model()->invoice(row).id == id)
                return row;
        return -1;
    }
    // A real click on a painted button of a row.
    void clickRowButton(GlassRowList* list, int row, const QString& id)
    {
        // The row's buttons are painted and are not widgets, so the press goes to the list's
        // viewport at the middle of the button's rectangle. An empty rectangle means that the row
        // does not offer the button. The assertion then leaves this helper but not the test that
        // called it.
        const QRect rect = list->buttonRect(row, id);
        ASSERT_FALSE(rect.isEmpty()) << id.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Lists the actions a row offers by asking for the rectangle of each known button. The order
    // of the result is that of the names below, not that of the painting, so expected lists must
    // be written as asset, post, edit, delete, payment.
    std::vector<QString> buttonsOf(std::int64_t id) const
    {
        std::vector<QString> out;
        for (const QString& name : {QStringLiteral("asset"), QStringLiteral("post"), QStringLiteral("edit"),
                                    QStringLiteral("delete"), QStringLiteral("payment")})
            if (!tab()->list()->buttonRect(rowOf(id), name).isEmpty())
                out.push_back(name);
        return out;
    }
    void shot(const QString& name) { testing::saveShot(root->grab().toImage(), name); }
    void shotWithSheet(const QString& name, QWidget* sheet)
    {
        // The sheet is grabbed on its own and drawn over a darkened picture of the screen, centred
        // across and 40 down from the top, so one image shows both.
        QImage image = root->grab().toImage();
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 0, 60));
        painter.drawPixmap((image.width() - sheet->width()) / 2, 40, sheet->grab());
        // The painter has to let go of the image before it is saved.
        painter.end();
        testing::saveShot(image, name);
    }
};

// ---- Frame ------------------------------------------------------------------------------------------

TEST_F(PurchasesViewTest, HeaderCountsInvoicesAndTheBannerFollowsTheListLoad)
{
    EXPECT_EQ(content->titleLabel()->text(), QStringLiteral("Achats"));
    EXPECT_EQ(content->subtitleLabel()->text(), QStringLiteral("14 facture(s) — OCR & comptabilisation automatique"));
    EXPECT_TRUE(content->refreshButton()->isEnabled());
    EXPECT_FALSE(content->refreshButton()->toolTip().isEmpty());
    EXPECT_TRUE(content->errorBanner()->isHidden());

    // The delay keeps the request under way long enough for the disabled button to be seen.
    // Without it the answer could arrive between two looks at the condition.
    server->reply("GET", "/api/v1/purchases/invoices",
                  FakeReply::error(503, "<b>Service</b> indisponible").after(std::chrono::milliseconds(200)));
    // The task is kept instead of being run to its end at once, so that the state in the middle of
    // the load can be checked before runTask() finishes it.
    auto load = vm->load();
    ASSERT_TRUE(waitFor([&] { return !content->refreshButton()->isEnabled(); }));
    runTask(std::move(load));
    ASSERT_TRUE(waitFor([&] { return !content->errorBanner()->isHidden(); }));
    EXPECT_EQ(content->errorLabel()->text(), QStringLiteral("Impossible de charger les achats : <b>Service</b> indisponible"));
    // The server's message holds markup on purpose. As plain text the label shows the tags as
    // characters; a label left to detect rich text would swallow them and print the word in bold.
    EXPECT_EQ(content->errorLabel()->textFormat(), Qt::PlainText);
    // The banner stays whatever the tab.
    content->tabBar()->segment(PurchasesTab::dashboard)->click();
    ASSERT_TRUE(waitFor([&] { return !content->dashboardTab()->isHidden(); }));
    EXPECT_FALSE(content->errorBanner()->isHidden());
}

TEST_F(PurchasesViewTest, EmptyListShowsTheEmptyStateOnlyWhenNotLoading)
{
    // The 200 ms give two distinct moments to check: progress while the answer is awaited, then
    // the empty state once a list without invoices has really arrived.
    server->reply("GET", "/api/v1/purchases/invoices", FakeReply::json(200, R"({"invoices": []})").after(std::chrono::milliseconds(200)));
    auto load = vm->load();
    ASSERT_TRUE(waitFor([&] { return tab()->showsProgress(); }));
    runTask(std::move(load));
    ASSERT_TRUE(waitFor([&] { return tab()->showsEmptyState(); }));
    EXPECT_FALSE(tab()->showsProgress());
    EXPECT_EQ(content->subtitleLabel()->text(), QStringLiteral("0 facture(s) — OCR & comptabilisation automatique"));
}

// ---- Rows ---------------------------------------------------------------------------------------------

TEST_F(PurchasesViewTest, RowsOfferTheActionsOfTheirState)
{
    // A posted invoice keeps nothing but its payment button, even when it looks like a fixed
    // asset, as 56 does. The others can still be posted, corrected and deleted, and 50 offers the
    // asset as well.
    EXPECT_EQ(buttonsOf(59), (std::vector<QString> {QStringLiteral("payment")}));               // posted
    EXPECT_EQ(buttonsOf(56), (std::vector<QString> {QStringLiteral("payment")}));               // posted, likely asset
    EXPECT_EQ(buttonsOf(60), (std::vector<QString> {QStringLiteral("post"), QStringLiteral("edit"),
                                                    QStringLiteral("delete")}));
    EXPECT_EQ(buttonsOf(50), (std::vector<QString> {QStringLiteral("asset"), QStringLiteral("post"),
                                                    QStringLiteral("edit"), QStringLiteral("delete")}));
    // Painted buttons have no tooltip property a test could read from a widget, so the delegate is
    // asked for the buttons it lays out in this row. The posting button is the one allowed to have
    // no tooltip.
    const auto buttons = tab()->rowDelegate()->buttons(tab()->list()->visualRect(tab()->model()->index(rowOf(60))),
                                                      tab()->model()->index(rowOf(60)));
    for (const auto& b : buttons) {
        if (b.id != QLatin1String("post"))
            EXPECT_FALSE(b.toolTip.isEmpty()) << b.id.toStdString();
    }
    shot(QStringLiteral("purchases-factures"));
}

TEST_F(PurchasesViewTest, ClickingPostTwicePostsOnceAndShowsProgressMeanwhile)
{
    // The path with {id} scripts the answer for whichever invoice is posted, while the count at
    // the end names invoice 60. Held for 300 ms, the posting can be observed while it runs.
    server->reply("POST", "/api/v1/purchases/invoices/{id}/post-accounting",
                  FakeReply::json(200, "{}").after(std::chrono::milliseconds(300)));
    const int row = rowOf(60);
    clickRowButton(tab()->list(), row, QStringLiteral("post"));
    ASSERT_TRUE(waitFor([&] { return vm->isPosting(60); }));
    EXPECT_EQ(tab()->rowDelegate()->statusArea(tab()->model()->invoice(row)),
              PurchaseInvoiceRowDelegate::StatusArea::busy);
    EXPECT_TRUE(tab()->list()->buttonRect(row, QStringLiteral("post")).isEmpty()); // progress replaces the buttons
    // With the button gone there is nothing left to click, so the second attempt goes straight to
    // the action. This shows that the repeat is refused by the action itself and not merely by the
    // missing button.
    tab()->trigger(row, QStringLiteral("post"));
    ASSERT_TRUE(waitFor([&] { return !vm->isPosting(60) && lastToast().contains(QStringLiteral("comptabilisée")); }));
    EXPECT_EQ(server->count("POST", "/api/v1/purchases/invoices/60/post-accounting"), 1u);
}

TEST_F(PurchasesViewTest, DeletionAsksFirstAndOnlySupprimerSends)
{
    clickRowButton(tab()->list(), rowOf(60), QStringLiteral("delete"));
    ASSERT_TRUE(waitFor([&] { return tab()->deleteConfirmation() && tab()->deleteConfirmation()->isVisible(); }));
    QMessageBox* box = tab()->deleteConfirmation();
    EXPECT_EQ(box->text(), QStringLiteral("Supprimer la facture GM-2025-118 ?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Cette action est irréversible."));
    shotWithSheet(QStringLiteral("purchases-suppression"), box);
    // The answer is picked by its caption, so the test does not depend on the order in which the
    // platform lays out the buttons of a message box.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Annuler"))
            b->click();
    // A closed box may already be destroyed or just hidden; both count as gone. The same double
    // test is used for the other sheets.
    ASSERT_TRUE(waitFor([&] { return !tab()->deleteConfirmation() || !tab()->deleteConfirmation()->isVisible(); }));
    EXPECT_FALSE(vm->isAnyWriteRunning()); // a deletion would have started at once
    EXPECT_TRUE(writes().empty());

    // Invoice 63 has no number, so the question must fall back on words in its place. The box is
    // fetched again below because this may be another object than the first one.
    tab()->trigger(rowOf(63), QStringLiteral("delete"));
    ASSERT_TRUE(waitFor([&] { return tab()->deleteConfirmation() && tab()->deleteConfirmation()->isVisible(); }));
    EXPECT_EQ(tab()->deleteConfirmation()->text(), QStringLiteral("Supprimer la facture (sans numéro) ?"));
    for (QAbstractButton* b : tab()->deleteConfirmation()->buttons())
        if (b->text() == QStringLiteral("Supprimer"))
            b->click();
    ASSERT_TRUE(waitFor([&] { return rowOf(63) < 0; }));
    // A single write for the whole test: the deletion just confirmed. Had the cancelled one been
    // sent as well, there would be two.
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method + " " + writes()[0].target, "DELETE /api/v1/purchases/invoices/63");
}

TEST_F(PurchasesViewTest, PaymentMenuSendsHalfTheAmountForPartial)
{
    clickRowButton(tab()->list(), rowOf(61), QStringLiteral("payment"));
    ASSERT_TRUE(waitFor([&] { return tab()->lastMenu() && tab()->lastMenu()->isVisible(); }));
    QStringList titles;
    for (QAction* action : tab()->lastMenu()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Marquer impayée"), QStringLiteral("Marquer partiellement payée"),
                                    QStringLiteral("Marquer payée")}));
    // The second entry is the partial payment, as the titles just compared show.
    tab()->lastMenu()->actions()[1]->trigger();
    ASSERT_TRUE(waitFor([&] { return !writes().empty(); }));
    EXPECT_EQ(writes()[0].target, "/api/v1/purchases/invoices/61/payment");
    // Half of the invoice's 141.60 is 70.80, written as 70.8 in JSON. The body is compared as
    // text, so the order of its keys is part of what is checked.
    EXPECT_EQ(writes()[0].plainBody(), R"({"status":"partial","paid_amount":70.8})");
}

TEST_F(PurchasesViewTest, KeysReachEveryRowActionAndAMenuPostsTheInvoiceItWasOpenedFor)
{
    GlassRowList* list = tab()->list();
    list->setFocus();
    list->setCurrentIndex(tab()->model()->index(rowOf(50)));
    // The Menu key acts on the current row, which is why the row is made current first. It gives
    // the keyboard the same actions, in the same order, as the buttons painted on invoice 50.
    QTest::keyClick(list, Qt::Key_Menu);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QStringList titles;
    for (QAction* action : qobject_cast<QMenu*>(QApplication::activePopupWidget())->actions())
        titles << action->text();
    // Each title names the invoice number and the supplier, since a menu opened by key has no
    // pointer to show which row it concerns.
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Créer l'immobilisation de la facture IRA-25-1184 — Informatique Rhône-Alpes"),
                                    QStringLiteral("Comptabiliser la facture IRA-25-1184 — Informatique Rhône-Alpes"),
                                    QStringLiteral("Corriger la facture IRA-25-1184 — Informatique Rhône-Alpes"),
                                    QStringLiteral("Supprimer la facture IRA-25-1184 — Informatique Rhône-Alpes")}));
    // An open popup takes the keys, so it must be closed before the next one is meant for the
    // list.
    QApplication::activePopupWidget()->close();

    // Suppr asks before deleting, as the bin does.
    list->setCurrentIndex(tab()->model()->index(rowOf(60)));
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return tab()->deleteConfirmation() && tab()->deleteConfirmation()->isVisible(); }));
    EXPECT_EQ(tab()->deleteConfirmation()->text(), QStringLiteral("Supprimer la facture GM-2025-118 ?"));
    // Refused, because the next part still needs invoice 60.
    tab()->deleteConfirmation()->reject();

    // The menu of invoice 60 stays open while a reload moves the rows under it.
    const int row = rowOf(60);
    // Looks for the first row above invoice 60 that is not posted, as a posted one does not offer
    // its deletion. Removing a row above is what makes invoice 60 change place; removing one below
    // would prove nothing.
    int above = -1;
    for (int r = 0; r < row && above < 0; ++r)
        if (tab()->model()->invoice(r).status != "posted")
            above = r;
    ASSERT_GE(above, 0);
    list->setCurrentIndex(tab()->model()->index(row));
    // Shift+F10 is the other usual key for a context menu, so both ways in are covered.
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* post = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Comptabiliser")))
            post = action;
    ASSERT_NE(post, nullptr);
    // The id is read before the deletion, because afterwards the same row number designates
    // another invoice.
    const std::int64_t removed = tab()->model()->invoice(above).id;
    vm->deleteInvoice(tab()->model()->invoice(above));
    ASSERT_TRUE(waitFor([&] { return rowOf(removed) < 0 && !vm->isAnyWriteRunning(); }));
    // Makes sure that the situation under test has come about: invoice 60 has moved. A menu that
    // remembered the row number would now post whichever invoice took its place.
    ASSERT_NE(rowOf(60), row);
    // Forgets the deletion, so that the posting is the one write left to count.
    server->clearRequests();
    post->trigger();
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isPosting(60); }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method + " " + writes()[0].target, "POST /api/v1/purchases/invoices/60/post-accounting");
}

// ---- Analysis ---------------------------------------------------------------------------------------

TEST_F(PurchasesViewTest, DroppedFileHighlightsTheZoneAndIsAnalysedIntoTheCard)
{
    AnalyzeSection* zone = tab()->analyzeSection();
    // The drag events keep a pointer to this data without owning it, so it is declared before them
    // and outlives them.
    QMimeData text;
    text.setText(QStringLiteral("un extrait de texte"));
    QDragEnterEvent textEnter(zone->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &textEnter);
    // Text carries no file, so the zone must refuse the drag and stay unlit.
    EXPECT_FALSE(textEnter.isAccepted());
    EXPECT_FALSE(zone->isTargeted());

    const QString path = samplePdf();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->isTargeted());
    // The drop is sent as an event of its own, after the entry that lit the zone, as a real drag
    // would do. The zone has to lose its highlight on the drop as well, not just when the pointer
    // leaves.
    QDropEvent drop(QPointF(zone->rect().center()), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
    EXPECT_FALSE(zone->isTargeted());

    // Both conditions are needed: the card being visible and the analysis being over are separate
    // facts, and the fields are read right after.
    ASSERT_TRUE(waitFor([&] { return tab()->showsResultCard() && !vm->isAnalyzing(); }));
    ASSERT_EQ(server->count("POST", "/api/v1/purchases/analyze"), 1u);
    AnalyzeResultCard* card = tab()->resultCard();
    EXPECT_EQ(card->badge()->text(), QStringLiteral("Confiance 93%"));
    EXPECT_EQ(card->grid()->supplierField()->edit()->text(), QStringLiteral("Imprimerie Durand"));
    EXPECT_EQ(card->grid()->dateField()->edit()->text(), QStringLiteral("18/06/2025"));
    EXPECT_EQ(card->grid()->ttcField()->edit()->text(), QStringLiteral("255.00"));
    // Each entry is account, label and two amount columns. The two lines of the first column,
    // 212.50 and 42.50, add up to the 255.00 of the second, and 42.50 is 20 % of 212.50.
    EXPECT_EQ(card->proposalRows(), (QStringList {QStringLiteral("606300|Imprimerie Durand F-2025-0377|212.50|"),
                                                  QStringLiteral("445660|TVA déductible 20 %|42.50|"),
                                                  QStringLiteral("401DUR|Imprimerie Durand F-2025-0377||255.00")}));
    EXPECT_FALSE(card->isOcrExpanded());
    card->ocrToggle()->click();
    EXPECT_TRUE(card->ocrText()->isVisible());
    shot(QStringLiteral("purchases-analyse"));

    // "Ignorer" hides the card and deletes nothing.
    card->ignoreButton()->click();
    ASSERT_TRUE(waitFor([&] { return !tab()->showsResultCard(); }));
    // The analysis has already created invoice 64 on the server. Hiding its card must leave it
    // there.
    EXPECT_EQ(server->count("DELETE", "/api/v1/purchases/invoices/64"), 0u);
}

TEST_F(PurchasesViewTest, CardPostsItsCorrectionsOnceAndGoesAway)
{
    const QString path = samplePdf();
    // Stands in for the system's file dialog and answers at once with the sample. The path is
    // captured by value, since the view model keeps the function after this statement.
    vm->setOpenPanel([path](QString) -> QCoro::Task<std::optional<QString>> { co_return path; });
    tab()->analyzeSection()->chooseButton()->click();
    ASSERT_TRUE(waitFor([&] { return tab()->showsResultCard() && !vm->isAnalyzing(); }));
    AnalyzeResultCard* card = tab()->resultCard();
    QLineEdit* ht = card->grid()->htField()->edit();
    ht->selectAll();
    // A decimal comma is accepted and sent as a point: 212,5 leaves as 212.5. The date goes the
    // same way, from 19/06/2025 in the field to 2025-06-19 in the form's values.
    QTest::keyClicks(ht, QStringLiteral("212,5"));
    QLineEdit* date = card->grid()->dateField()->edit();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("19/06/2025"));
    EXPECT_EQ(card->grid()->fields().invoiceDate, QStringLiteral("2025-06-19"));
    // Drops the upload of the analysis from the record, so that the two writes counted below are
    // the corrections and then the posting.
    server->clearRequests();
    server->reply("POST", "/api/v1/purchases/invoices/{id}/post-accounting",
                  FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));

    // No event is processed between the two clicks, so the button must be disabled within the
    // first one. If that waited for the server's answer or for a redraw, the invoice would be
    // posted twice.
    card->postButton()->click();
    card->postButton()->click();
    EXPECT_FALSE(card->postButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !tab()->showsResultCard(); }));
    EXPECT_EQ(lastToast(), QStringLiteral("Facture comptabilisée."));
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_NE(writes()[0].plainBody().find(R"("invoice_date":"2025-06-19","amount_ht":212.5)"), std::string::npos);
    EXPECT_EQ(server->count("POST", "/api/v1/purchases/invoices/64/post-accounting"), 1u);
}

TEST_F(PurchasesViewTest, ADoubleClickOnPostPicksNoInvoiceThatSlidUnderIt)
{
    const QString path = samplePdf();
    vm->setOpenPanel([path](QString) -> QCoro::Task<std::optional<QString>> { co_return path; });
    tab()->analyzeSection()->chooseButton()->click();
    ASSERT_TRUE(waitFor([&] { return tab()->showsResultCard() && !vm->isAnalyzing(); }));
    // Focus is compared below, and Qt gives a widget the keyboard focus only in the active window.
    ASSERT_TRUE(testing::activateWindowOf(root.get()));
    AnalyzeResultCard* card = tab()->resultCard();
    GlassRowList* list = tab()->list();
    server->clearRequests();
    // Aimed while the button is still there. The screen position is noted too, because after the
    // first click the card goes away and the button can no longer give it.
    const testing::DoubleClick click(*card->postButton());
    const QPoint global = click.global();
    click.first();
    // Everything the first click set off has to be over before the second: the card gone, the
    // posting done and the requests answered. Only then has the list moved up to the place where
    // the button was.
    ASSERT_TRUE(waitFor([&] { return !tab()->showsResultCard() && !vm->isPosting(64) && testing::exchangesDone(*api); }));
    testing::settleEvents();
    // The keyboard and the list as the posting left them.
    QWidget* keyboard = QApplication::focusWidget();
    // A persistent index follows its row when the model changes, where a plain one could become
    // invalid. It is converted back to compare it with the current index after the second click.
    const QPersistentModelIndex current = list->currentIndex();
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    click.second();
    testing::settleEvents();
    // The second click came down on an invoice of the list.
    ASSERT_TRUE(list->indexAt(list->viewport()->mapFromGlobal(global)).isValid());
    EXPECT_EQ(QModelIndex(current), list->currentIndex());
    EXPECT_EQ(list->selectionModel()->selectedIndexes(), selected);
    EXPECT_EQ(QApplication::focusWidget(), keyboard);
    EXPECT_EQ(server->count("POST", "/api/v1/purchases/invoices/64/post-accounting"), 1u);
    EXPECT_EQ(writes().size(), 2u); // the corrections, then the posting
    EXPECT_EQ(tab()->editSheet(), nullptr);
    EXPECT_EQ(tab()->deleteConfirmation(), nullptr);
}

TEST_F(PurchasesViewTest, CardKeepsABadAmountAndSendsNothing)
{
    // Calls the analysis directly, since how the file is chosen does not matter here.
    runTask(vm->analyzeInvoice(samplePdf()));
    ASSERT_TRUE(waitFor([&] { return tab()->showsResultCard(); }));
    AnalyzeResultCard* card = tab()->resultCard();
    QLineEdit* tva = card->grid()->tvaField()->edit();
    tva->selectAll();
    QTest::keyClicks(tva, QStringLiteral("42,50 EUR"));
    server->clearRequests();
    card->postButton()->click();
    // The button being enabled again is the sign that the refusal is complete; the checks after it
    // would mean little while a posting was still being prepared.
    ASSERT_TRUE(waitFor([&] { return card->postButton()->isEnabled(); }));
    EXPECT_TRUE(writes().empty());
    // The message names the field and quotes what was typed. The number is not cut at the unit:
    // 42,50 EUR is refused as a whole instead of being read as 42.50.
    EXPECT_EQ(lastToast(), QStringLiteral("TVA — Saisie invalide : « 42,50 EUR » n'est pas un nombre."));
    EXPECT_TRUE(tab()->showsResultCard());
    EXPECT_EQ(tva->text(), QStringLiteral("42,50 EUR"));
}

// ---- Correction sheet ---------------------------------------------------------------------------

TEST_F(PurchasesViewTest, CorrectionSheetKeepsWhatWasTypedWhenRefusedAndClosesWhenSaved)
{
    clickRowButton(tab()->list(), rowOf(60), QStringLiteral("edit"));
    ASSERT_TRUE(waitFor([&] { return tab()->editSheet() && tab()->editSheet()->isVisible(); }));
    PurchaseEditInvoiceSheet* sheet = tab()->editSheet();
    InvoiceEditFieldsGrid* grid = sheet->grid();
    EXPECT_EQ(grid->supplierField()->edit()->text(), QStringLiteral("Garage Moreau"));
    EXPECT_TRUE(grid->vatField()->edit()->text().isEmpty());
    EXPECT_EQ(grid->accountField()->edit()->text(), QStringLiteral("615500"));
    // The account menu offers the chart's class-6 accounts.
    QMenu* menu = grid->accountField()->buildMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_TRUE(menu->actions().front()->text().startsWith(QStringLiteral("6")));
    shotWithSheet(QStringLiteral("purchases-correction"), sheet);

    QLineEdit* ttc = grid->ttcField()->edit();
    ttc->selectAll();
    // A space in the wrong place makes the amount doubtful: it could be meant as 125.50 or 1
    // 250.50. It is refused before anything is sent, and the sheet stays open.
    QTest::keyClicks(ttc, QStringLiteral("1 25,50"));
    sheet->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return sheet->saveButton()->isEnabled(); }));
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(lastToast(), QStringLiteral("Montant TTC — Saisie invalide : « 1 25,50 » n'est pas un nombre."));

    // A second kind of refusal: this time the amount is valid and the server says no. The sheet
    // must behave alike, staying open with the typed text, and the message adds the server's
    // reason to its own words.
    server->reply("PUT", "/api/v1/purchases/invoices/{id}", FakeReply::error(409, "Facture verrouillée."));
    ttc->selectAll();
    QTest::keyClicks(ttc, QStringLiteral("1250,50"));
    sheet->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return lastToast() == QStringLiteral("Enregistrement impossible : Facture verrouillée."); }));
    // Waited for separately, because the toast can appear before the button is usable again, and
    // the next attempt needs the button.
    ASSERT_TRUE(waitFor([&] { return sheet->saveButton()->isEnabled(); }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(ttc->text(), QStringLiteral("1250,50"));

    server->clearScripts();
    // Clearing the scripted answers makes room for a save that succeeds. The data is installed
    // anew and its pointer replaced, so that the last check reads what the server is now working
    // on.
    purchases = testing::installPurchases(*server);
    // Turns null if the sheet is destroyed when it closes, where the raw pointer would dangle
    // inside the wait.
    QPointer<PurchaseEditInvoiceSheet> watched(sheet);
    sheet->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return !watched || !watched->isVisible(); }));
    // The text 1250,50, kept through the server's refusal and never typed again, is what has been
    // saved.
    EXPECT_DOUBLE_EQ(purchases->invoice(60)->amountTtc, 1250.5);
}

// ---- Refusals -----------------------------------------------------------------------------------------

TEST_F(PurchasesViewTest, ARefusedFormPutsTheKeyboardInTheFieldAtFaultAndSendsNothing)
{
    // The card is the first of the four forms and stays on screen during the others; the three
    // sheets are opened by their own cases.
    runTask(vm->analyzeInvoice(samplePdf()));
    ASSERT_TRUE(waitFor([&] { return tab()->showsResultCard(); }));
    server->clearRequests();
    using Field = std::function<QLineEdit*()>;
    // One form to be refused. Widgets are given as functions and not as pointers, because a sheet
    // does not exist until its case has opened it.
    struct Case {
        std::function<void()> open;
        // Typed in this order: the field at fault first, so that the last field
        // the user worked in is another one.
        std::vector<std::pair<Field, QString>> typed;
        // The field that must hold the keyboard after the refusal, which is not simply the last
        // one typed in.
        Field fault;
        std::function<QPushButton*()> button;
        std::function<void()> close;
    };
    const auto card = [&] { return tab()->resultCard(); };
    const auto correction = [&] { return tab()->editSheet(); };
    const auto supplier = [&] { return content->supplierSheet(); };
    const auto asset = [&] { return content->assetSheet(); };
    // These cases call the short lambdas above by reference, so both must stay in the same scope.
    const Case cases[] {
        {[] {}, {{[&] { return card()->grid()->tvaField()->edit(); }, "42,50 EUR"},
                 {[&] { return card()->grid()->numberField()->edit(); }, "F-2025-118"}},
         [&] { return card()->grid()->tvaField()->edit(); }, [&] { return card()->postButton(); }, [] {}},
        {[&] {
             // An assertion inside a lambda leaves the lambda only; the case itself would go on
             // after a failure.
             tab()->trigger(rowOf(60), QStringLiteral("edit"));
             ASSERT_TRUE(waitFor([&] { return correction() && correction()->isVisible(); }));
         },
         {{[&] { return correction()->grid()->ttcField()->edit(); }, "1 25,50"},
          {[&] { return correction()->grid()->numberField()->edit(); }, "GM-2025-77"}},
         [&] { return correction()->grid()->ttcField()->edit(); }, [&] { return correction()->saveButton(); },
         [&] { correction()->reject(); }},
        {[&] {
             runTask(vm->openSupplierDetail(24));
             ASSERT_TRUE(waitFor([&] { return supplier() && supplier()->isVisible(); }));
         },
         {{[&] { return supplier()->termsEdit(); }, "trente"},
          {[&] { return supplier()->emailEdit(); }, "compta@pepinieres-lyonnais.fr"}},
         [&] { return supplier()->termsEdit(); }, [&] { return supplier()->saveButton(); },
         [&] { vm->closeSupplierDetail(); }},
        {[&] {
             // This form has just one faulty entry, so here the field at fault is also the last
             // one used. The other three tell the two apart.
             tab()->trigger(rowOf(50), QStringLiteral("asset"));
             ASSERT_TRUE(waitFor([&] { return asset() && asset()->isVisible(); }));
         },
         {{[&] { return asset()->durationEdit(); }, "trois ans"}}, [&] { return asset()->durationEdit(); },
         [&] { return asset()->createButton(); }, [&] { vm->closeCreateAssetSheet(); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Adds the position of the case, counted from 0, to the message of any failure in this
        // pass.
        SCOPED_TRACE(index++);
        c.open();
        ASSERT_TRUE(testing::activateWindowOf(c.button()));
        for (const auto& [field, typed] : c.typed) {
            // Fields are entered with the mouse, as a user would, so that the focus really moves
            // from the field at fault to the next.
            QTest::mouseClick(field(), Qt::LeftButton);
            field()->selectAll();
            QTest::keyClicks(field(), typed);
        }
        // A real press is sent rather than a call to click(), which would not move the focus as a
        // mouse press can. The form has to bring the keyboard back from wherever the press left
        // it.
        QTest::mouseClick(c.button(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return c.button()->isEnabled(); }));
        EXPECT_EQ(QApplication::focusWidget(), c.fault());
        c.close();
        // Lets the closing finish before the next sheet opens.
        QCoreApplication::processEvents();
    }
    // Checked once, after all the cases: a single write from any of the forms makes it fail.
    EXPECT_TRUE(writes().empty());
}

TEST_F(PurchasesViewTest, EachSheetOpensOnItsFirstFieldAndReturnSendsNothing)
{
    ASSERT_TRUE(testing::activateWindowOf(root.get()));
    const auto correction = [&] { return tab()->editSheet(); };
    const auto supplier = [&] { return content->supplierSheet(); };
    const auto asset = [&] { return content->assetSheet(); };
    // Returns the action instead of doing it, for use once the sheet is open. It keeps copies of
    // its arguments, since they are gone when the action runs.
    const auto retype = [](const std::function<QLineEdit*()>& field, const QString& text) {
        return [field, text] {
            QTest::mouseClick(field(), Qt::LeftButton);
            field()->selectAll();
            QTest::keyClicks(field(), text);
        };
    };
    // Also returns a function, because the number has to be read at the moment of the check and
    // not while the table is being built.
    const auto count = [&](const char* method, const char* path) {
        return [this, method, path] { return server->count(method, path); };
    };
    const auto ttc = [&] { return correction()->grid()->ttcField()->edit(); };
    const auto terms = [&] { return supplier()->termsEdit(); };
    const auto duration = [&] { return asset()->durationEdit(); };
    // Each opens filled from its record; a field retyped, it is right.
    const testing::SheetKeysRow rows[] {
        {"correction", [&] { tab()->trigger(rowOf(60), QStringLiteral("edit")); }, [&] { return static_cast<QWidget*>(correction()); },
         [&] { return correction()->grid()->supplierField()->edit(); }, retype(ttc, QStringLiteral("1250,50")),
         [&] { return correction()->saveButton(); }, count("PUT", "/api/v1/purchases/invoices/{id}")},
        {"supplier", [&] { runTask(vm->openSupplierDetail(24)); }, [&] { return static_cast<QWidget*>(supplier()); },
         [&] { return supplier()->emailEdit(); }, retype(terms, QStringLiteral("30")), [&] { return supplier()->saveButton(); },
         count("PUT", "/api/v1/purchases/suppliers/{id}")},
        // Return in the duration neither sends the asset nor presses the method's segments.
        {"fixed asset", [&] { tab()->trigger(rowOf(50), QStringLiteral("asset")); }, [&] { return static_cast<QWidget*>(asset()); },
         [&] { return asset()->categoryPicker(); }, retype(duration, QStringLiteral("48")), [&] { return asset()->createButton(); },
         count("POST", "/api/v1/fixed-assets/from-invoice/{id}")},
    };
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *api, [&] { return writes().size(); });
    // The new amount has reached the server, so the correction sheet was truly sent from its
    // button and the earlier silence was not that of a form that never works.
    EXPECT_DOUBLE_EQ(purchases->invoice(60)->amountTtc, 1250.5);
}

// ---- Suppliers ----------------------------------------------------------------------------------------

TEST_F(PurchasesViewTest, SupplierRowOpensItsRecordWhoseFormSavesAndCloses)
{
    content->tabBar()->segment(PurchasesTab::suppliers)->click();
    // Four rows alone are not enough: the loading flag must have dropped too, or the progress
    // check that follows could fail by chance.
    ASSERT_TRUE(waitFor([&] { return content->suppliersTab()->model()->rowCount() == 4 && !vm->isLoadingSuppliers(); }));
    EXPECT_FALSE(content->suppliersTab()->showsProgress());
    shot(QStringLiteral("purchases-fournisseurs"));

    GlassRowList* list = content->suppliersTab()->list();
    // Rows count from 0, so this is the fourth supplier, the one with id 24 in the fake data.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    ASSERT_TRUE(waitFor([&] { return content->supplierSheet() && content->supplierSheet()->isVisible(); }));
    SupplierDetailSheet* sheet = content->supplierSheet();
    EXPECT_EQ(sheet->nameLabel()->text(), QStringLiteral("Pépinières du Lyonnais"));
    EXPECT_EQ(sheet->captionLabel()->text(), QStringLiteral("2 facture(s) · 11735.00 € dépensés"));
    EXPECT_EQ(sheet->termsEdit()->text(), QStringLiteral("30"));
    EXPECT_EQ(sheet->regimePicker()->currentText(), QStringLiteral("TVA sur les débits (facturation)"));
    ASSERT_EQ(sheet->history()->rowCount(), 2);
    // The first history line shows how the raw values are written: day first for the date, two
    // decimals and the euro sign for the amount.
    EXPECT_EQ(SupplierHistoryModel::lineTexts(sheet->history()->invoice(0)),
              (QStringList {QStringLiteral("PL-25-0457"), QStringLiteral("10/06/2025"), QStringLiteral("3575.00 €")}));
    shotWithSheet(QStringLiteral("purchases-fiche-fournisseur"), sheet);

    sheet->emailEdit()->clear();
    QTest::keyClicks(sheet->emailEdit(), QStringLiteral("compta@pepinieres-lyonnais.fr"));
    sheet->regimePicker()->setCurrentIndex(1);
    // Qt emits activated() when a user picks an entry, not when the index is set by code. It is
    // sent by hand so that the form learns of the choice; otherwise the old regime could be saved.
    emit sheet->regimePicker()->activated(1);
    sheet->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return lastToast() == QStringLiteral("Fiche fournisseur mise à jour."); }));
    // The toast may come before the save has quite ended, so the flag is waited for as well before
    // the stored record is read.
    ASSERT_TRUE(waitFor([&] { return !vm->isSavingSupplier(); }));
    EXPECT_EQ(purchases->supplier(24)->email, "compta@pepinieres-lyonnais.fr");
    EXPECT_EQ(purchases->supplier(24)->vatRegime, "encaissements");
    EXPECT_TRUE(content->supplierSheet()->isVisible()); // stays open, refreshed

    content->supplierSheet()->closeButton()->click();
    // Two steps: the view model forgets the supplier first, and the sheet closes as a result. Each
    // has its own wait, since the second may lag behind the first.
    ASSERT_TRUE(waitFor([&] { return !vm->selectedSupplierDetail().has_value(); }));
    EXPECT_TRUE(waitFor([&] { return !(content->supplierSheet() && content->supplierSheet()->isVisible()); }));
}

// ---- Schedule and dashboard ---------------------------------------------------------------------

TEST_F(PurchasesViewTest, ScheduleShowsBothSectionsAndPayeeMarksPaid)
{
    content->tabBar()->segment(PurchasesTab::schedule)->click();
    PaymentScheduleTab* schedule = content->scheduleTab();
    // The overdue section and the end of the loading are both awaited, because the headings are
    // read right away.
    ASSERT_TRUE(waitFor([&] { return schedule->showsOverdue() && !vm->isLoadingSchedule(); }));
    EXPECT_EQ(schedule->overdueHeading()->text(), QStringLiteral("En retard · 540.00 €"));
    EXPECT_EQ(schedule->upcomingHeading()->text(), QStringLiteral("À venir · 2716.60 €"));
    EXPECT_EQ(schedule->upcomingList()->model()->rowCount(), 2); // the posted invoices
    EXPECT_FALSE(schedule->showsEmptyText());
    shot(QStringLiteral("purchases-echeancier"));

    clickRowButton(schedule->overdueList(), 0, QStringLiteral("paid"));
    // Invoice 59 was alone in the overdue section, so paying it makes the whole section disappear
    // once the schedule is reloaded.
    ASSERT_TRUE(waitFor([&] { return !schedule->showsOverdue() && !vm->isLoadingSchedule(); }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/purchases/invoices/59/payment");
    // A full payment sends no amount, unlike the partial one, whose body also carries paid_amount.
    EXPECT_EQ(writes()[0].plainBody(), R"({"status":"paid"})");
}

// « Payée » marks the invoice paid and the reloaded schedule no longer holds
// it: the rows below move up, and the next invoice's « Payée » comes under a
// pointer that has not moved (the next upcoming invoice's, or the first
// upcoming one's once the overdue section is gone). A double click, or two
// single clicks Qt does not join, mark only the invoice aimed at paid; a
// click after the pointer left the spot and came back marks the next one.
TEST_F(PurchasesViewTest, TwoClicksAtOnePayeeMarkOnlyTheInvoiceAimedAtPaid)
{
    // The two ways in which another button can slide under the pointer: a section that vanishes,
    // or a row that leaves its list.
    const struct {
        const char* what;
        bool overdue; // the aimed invoice's section
    } aims[] = {{"the overdue invoice", true}, {"the first upcoming invoice", false}};
    for (const auto& aim : aims) {
        for (const testing::SecondClick& c : testing::kSecondClicks) {
            SCOPED_TRACE(std::string(aim.what) + ", " + c.what);
            // Lives until the end of the pass, so the interval it is given covers both clicks. It
            // is made before the screen is rebuilt.
            const testing::DoubleClickInterval interval(c.systemIntervalMs);
            // Each pass pays an invoice, so the next one needs fresh data to find the same rows
            // again.
            restart();
            ASSERT_FALSE(HasFatalFailure());
            testing::showOnLaptopScreen(*root);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(testing::activateWindowOf(root.get()));
            content->tabBar()->segment(PurchasesTab::schedule)->click();
            PaymentScheduleTab* schedule = content->scheduleTab();
            ASSERT_TRUE(waitFor(
                [&] { return schedule->showsOverdue() && schedule->showsUpcoming() && !vm->isLoadingSchedule(); }));
            testing::settleEvents();
            GlassRowList* aimedList = aim.overdue ? schedule->overdueList() : schedule->upcomingList();
            // Reads the record's id from the row instead of trusting its position, which changes
            // as soon as an invoice is paid.
            const auto idOf = [](GlassRowList* list, int row) {
                return list->model()->index(row, 0).data(RowRecordIdRole).toLongLong();
            };
            const std::int64_t aimed = idOf(aimedList, 0);
            // When the overdue section goes, the first upcoming invoice, row 0, comes under the
            // pointer. When the first upcoming one is paid, its neighbour in row 1 does. Both ids
            // are noted now, before the rows move.
            const std::int64_t next = idOf(schedule->upcomingList(), aim.overdue ? 0 : 1);
            const QRect payee = aimedList->buttonRect(0, QStringLiteral("paid"));
            ASSERT_FALSE(payee.isEmpty());
            server->clearRequests();
            // Method, path and body in one string, so that a comparison shows at once which
            // invoice was paid, how and in what order.
            const auto payments = [&] {
                std::vector<std::string> out;
                for (const RecordedRequest& r : writes())
                    out.push_back(r.method + " " + r.target + " " + r.plainBody());
                return out;
            };
            const auto paid = [](std::int64_t id) {
                return "PUT /api/v1/purchases/invoices/" + std::to_string(id) + R"(/payment {"status":"paid"})";
            };
            // The place is fixed here from the button as it stands now. It does not follow the
            // rows afterwards, which is what makes it come down on another invoice.
            const testing::DoubleClick click(*aimedList->viewport(), payee.center(), c.gapMs);
            const QPoint place = click.global();
            // The invoice whose « Payée » stands under the pointer, or none.
            const auto payeeUnderPointer = [&]() -> std::optional<std::int64_t> {
                // Asks the window which widget is really at that spot. A list that is hidden, or
                // scrolled elsewhere, is not the one found there and is passed over.
                const QWidget* under = root->childAt(root->mapFromGlobal(place));
                for (GlassRowList* list : {schedule->overdueList(), schedule->upcomingList()}) {
                    if (under != list->viewport())
                        continue;
                    const QPoint at = list->viewport()->mapFromGlobal(place);
                    const QModelIndex index = list->indexAt(at);
                    // Being over the row is not enough: the point must lie within the button's own
                    // rectangle, or the click would hit the row beside it.
                    if (index.isValid() && list->buttonRect(index.row(), QStringLiteral("paid")).contains(at))
                        return idOf(list, index.row());
                }
                return std::nullopt;
            };

            // Once the schedule is reloaded, the next invoice's « Payée » stands there.
            ASSERT_TRUE(testing::playSecondClick(click, c, [&] {
                return !vm->isLoadingSchedule() && testing::exchangesDone(*api) && !payments().empty()
                    && payeeUnderPointer() == next;
            }));
            // Leaves time for a request the second click may have started, so that a payment too
            // many is seen by the counts below.
            ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*api); }));
            // A click aimed afresh is a real second order and must go through. This branch keeps
            // the protection from being so broad that it swallows wanted clicks.
            if (c.aimedAnew) {
                EXPECT_TRUE(waitFor([&] { return payments().size() == 2 && !vm->isLoadingSchedule(); }));
                EXPECT_EQ(payments(), (std::vector<std::string> {paid(aimed), paid(next)}));
            } else {
                EXPECT_EQ(payments(), std::vector<std::string> {paid(aimed)});
                EXPECT_EQ(payeeUnderPointer(), next); // still due, still there
            }
        }
    }
}

TEST_F(PurchasesViewTest, EntreePressedAgainOrHeldOnADueDateWritesNothingAndMarkPaidChosenWithTheArrowsRunsOnce)
{
    content->tabBar()->segment(PurchasesTab::schedule)->click();
    PaymentScheduleTab* schedule = content->scheduleTab();
    ASSERT_TRUE(waitFor([&] { return schedule->showsOverdue() && !vm->isLoadingSchedule(); }));
    GlassRowList* list = schedule->overdueList();
    // Describes the row to the shared keyboard check: how to put the focus on it, how to count
    // writes and know that the exchanges are over, which menu entry to choose, and the proof that
    // it ran once.
    const testing::RowKeysCase dueDate {
        "a purchase due date",
        [&] { return testing::keyboardOnRow(list); },
        [&] { return writes().size(); }, [&] { return testing::exchangesDone(*api); }, QStringLiteral("Marquer payée"),
        [&] { return server->count("PUT", "/api/v1/purchases/invoices/59/payment") == 1; }};
    testing::checkRowKeys(dueDate);
    EXPECT_EQ(writes().back().plainBody(), R"({"status":"paid"})");
}

TEST_F(PurchasesViewTest, ScheduleWithNothingDueSaysSo)
{
    // Scripted before the tab is opened, since opening it is what loads the schedule. The upcoming
    // list is missing from the answer altogether and has to be taken as empty.
    server->reply("GET", "/api/v1/purchases/payment-schedule", FakeReply::json(200, R"({"overdue": []})"));
    content->tabBar()->segment(PurchasesTab::schedule)->click();
    ASSERT_TRUE(waitFor([&] { return content->scheduleTab()->showsEmptyText(); }));
    EXPECT_FALSE(content->scheduleTab()->showsOverdue() || content->scheduleTab()->showsUpcoming());
}

TEST_F(PurchasesViewTest, DashboardShowsTheFiveCardsThePanelsAndTheMonthlyBars)
{
    content->tabBar()->segment(PurchasesTab::dashboard)->click();
    PurchasesDashboardTab* dashboard = content->dashboardTab();
    ASSERT_TRUE(waitFor([&] { return dashboard->showsContent(); }));
    QStringList cards;
    // Title and value are joined so that a single comparison checks the texts, their pairing and
    // the order of the cards.
    for (PurchaseKpiCard* card : dashboard->cards())
        cards << card->title() + QLatin1Char('=') + card->valueText();
    // The unpaid total agrees with the schedule: 540.00 overdue and 2716.60 to come make 3256.60,
    // shown here as 3257 in whole euros.
    EXPECT_EQ(cards, (QStringList {QStringLiteral("Total dépensé=14196 €"), QStringLiteral("Factures comptabilisées=11"),
                                   QStringLiteral("Fournisseurs=4"), QStringLiteral("Impayé=3257 €"),
                                   QStringLiteral("En retard=540 €")}));
    EXPECT_FALSE(dashboard->topSuppliersPanel()->isHidden());
    EXPECT_FALSE(dashboard->categoriesPanel()->isHidden());
    EXPECT_EQ(dashboard->chartCategories(), (QStringList {QStringLiteral("1/2025"), QStringLiteral("2/2025"),
                                                          QStringLiteral("3/2025"), QStringLiteral("4/2025"),
                                                          QStringLiteral("5/2025"), QStringLiteral("6/2025")}));
    shot(QStringLiteral("purchases-tableau-de-bord"));

    // An answer with nearly everything left out. A missing total shows as a dash, since it is
    // unknown, a missing count as 0, and panels with nothing to list are hidden.
    server->reply("GET", "/api/v1/purchases/dashboard", FakeReply::json(200, R"({"supplier_count": 2})"));
    runTask(vm->loadDashboard());
    // The dash marks the arrival of the second answer. The number of cards is tested first, so
    // that the first one is not read from an empty list.
    ASSERT_TRUE(waitFor([&] { return dashboard->cards().size() == 5 && dashboard->cards()[0]->valueText() == QStringLiteral("—"); }));
    EXPECT_EQ(dashboard->cards()[1]->valueText(), QStringLiteral("0"));
    EXPECT_TRUE(dashboard->topSuppliersPanel()->isHidden());
    EXPECT_TRUE(dashboard->monthlyPanel()->isHidden());
}

// ---- Fixed asset ------------------------------------------------------------------------------------

TEST_F(PurchasesViewTest, AssetSheetFollowsTheCategoryAndCreates)
{
    clickRowButton(tab()->list(), rowOf(50), QStringLiteral("asset"));
    ASSERT_TRUE(waitFor([&] { return content->assetSheet() && content->assetSheet()->isVisible(); }));
    CreateAssetFromInvoiceSheet* sheet = content->assetSheet();
    EXPECT_EQ(sheet->invoiceLine()->text(),
              QStringLiteral("Facture IRA-25-1184 · Informatique Rhône-Alpes · 1490.00 € HT"));
    // The sheet opens with a category already chosen and the 36 months that go with it, so it
    // could be sent as it stands.
    EXPECT_EQ(sheet->categoryPicker()->currentText(), QStringLiteral("Matériel informatique"));
    EXPECT_EQ(sheet->durationEdit()->text(), QStringLiteral("36"));
    EXPECT_TRUE(sheet->methodSegment(QStringLiteral("linear"))->isChecked());
    shotWithSheet(QStringLiteral("purchases-immobilisation"), sheet);

    // Switched off and on again, the rows must come back with the duration they had, not empty.
    sheet->depreciableSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->showsDepreciationRows(); }));
    sheet->depreciableSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return sheet->showsDepreciationRows(); }));
    EXPECT_EQ(sheet->durationEdit()->text(), QStringLiteral("36"));

    sheet->methodSegment(QStringLiteral("declining"))->click();
    sheet->durationEdit()->clear();
    QTest::keyClicks(sheet->durationEdit(), QStringLiteral("48"));
    sheet->createButton()->click();
    // The view model letting go of the invoice is the sign that the creation succeeded; the sheet
    // follows from it.
    ASSERT_TRUE(waitFor([&] { return !vm->createAssetInvoice().has_value(); }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/fixed-assets/from-invoice/50");
    // Shows that what was changed in the sheet is what leaves: 48 months instead of 36 and the
    // declining method instead of the linear one, with the category as proposed.
    EXPECT_EQ(writes()[0].plainBody(),
              R"({"category":"informatique","duration_months":48,"method":"declining","is_depreciable":true})");
    // The sheet goes away after the view model's change, so it gets its own wait.
    ASSERT_TRUE(waitFor([&] { return !content->assetSheet(); }));
}

TEST_F(PurchasesViewTest, CancellingTheAssetSheetSendsNothingAndItDoesNotReopen)
{
    tab()->trigger(rowOf(50), QStringLiteral("asset"));
    ASSERT_TRUE(waitFor([&] { return content->assetSheet() && content->assetSheet()->isVisible(); }));
    content->assetSheet()->cancelButton()->click();
    // Waits for both sides, the invoice in the view model and the sheet in the view, so that a
    // reopening afterwards could not be mistaken for a closing still under way.
    ASSERT_TRUE(waitFor([&] { return !vm->createAssetInvoice().has_value() && !content->assetSheet(); }));
    QCoreApplication::processEvents(); // a reopening would be queued by the closing
    EXPECT_FALSE(content->assetSheet());
    EXPECT_TRUE(writes().empty());
}

} // namespace
} // namespace vermix
