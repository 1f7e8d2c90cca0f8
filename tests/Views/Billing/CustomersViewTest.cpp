// The customers tab and the customer form under the offscreen platform, over
// a view model on the fake server: what the rows and the bar show, what the
// pencil, the bin (after its confirmation), the repair and the chips send, real
// drops on the chips (only this application's customer rows move anyone), and
// the form's switch, register card and save.

#include "Views/Billing/BillingView.hpp"

#include "ViewModels/Billing/CustomersViewModel.hpp"
#include "Views/Billing/BusinessLineFilterBar.hpp"
#include "Views/Billing/BusinessLinePicker.hpp"
#include "Views/Billing/CustomerDragData.hpp"
#include "Views/Billing/CustomerFormSheet.hpp"
#include "Views/Billing/CustomersTab.hpp"
#include "Views/Billing/EmptyStateView.hpp"
#include "Views/Billing/FilterChip.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/ModuleRig.hpp"
#include "support/WidgetShots.hpp"

#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using namespace std::chrono_literals;
using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// insert() adds at the cursor, replacing a selection if there is one, and leaves the rest of the
// text in place. A field that already holds something therefore has to be cleared first, as the
// tests do before they enter a second SIRET.
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->insert(text);
}

// Returns true as soon as the condition holds and false if it never did. The result is taken
// before the last processEvents(), so it speaks for the moment before the queued redraw, while the
// widgets the caller reads next have had that redraw.
bool waitFor(const std::function<bool()>& condition)
{
    // The 10 seconds are only an upper bound: the event loop runs while waiting, so replies and
    // timers move on, and a condition met early ends the wait early.
    const bool ok = QTest::qWaitFor(condition, 10000);
    QCoreApplication::processEvents(); // the coalesced redraw, queued at zero delay
    return ok;
}

// A drag entering the chip and dropped on it, as the window system delivers them.
struct DropOutcome {
    // What the chip answered to the enter event. It is read before the drop is sent, so the drop
    // cannot change it.
    bool enterAccepted = false;
    // Whether the chip showed itself as a target between the enter and the drop. Tests that want
    // the state after the drop ask the chip itself.
    bool targetedWhileOver = false;
};
// Both events are sent synchronously, so the outcome is complete on return. The drop is sent
// whatever the enter's answer was; whether it moved a customer is judged by the requests the
// server recorded. The data stays the caller's and must outlive the call.
DropOutcome dragAndDrop(FilterChip* chip, QMimeData* data)
{
    DropOutcome outcome;
    const QPointF at = QRectF(chip->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chip, &enter);
    outcome.enterAccepted = enter.isAccepted();
    outcome.targetedWhileOver = chip->isDropTargeted();
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chip, &drop);
    return outcome;
}

// Member order matters here. `billing` comes before `rig` because the lambda given to `rig`
// assigns to it, and `vm` and `customers` come after because they are references reached through
// `rig`. Each test gets a new fixture, so rows, toasts and requests do not carry over from one
// test to the next.
class CustomersViewTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::FakeBilling> billing;
    testing::ModuleRig<BillingViewModel> rig {[this](FakeServer& server) { billing = testing::installBilling(server); }};
    BillingViewModel& vm = *rig.vm;
    CustomersViewModel& customers = vm.customersVm();
    std::unique_ptr<BillingView> screen;
    // Borrowed from the screen in SetUp; it must not be used once TearDown has reset the screen.
    CustomersTab* tab = nullptr;

    // Loads the view model before the view is built on it, then waits twice: for the four
    // customers in the view model, then for the same four in the tab's own model, which the redraw
    // fills later. A failed ASSERT here keeps the test body from running, so tests may use `tab`
    // without checking it.
    void SetUp() override
    {
        runTask(vm.load());
        screen = std::make_unique<BillingView>(vm);
        screen->resize(1000, 800);
        screen->show();
        vm.setSelectedTab(BillingTab::customers);
        ASSERT_TRUE(waitFor([&] { return vm.customers().size() == 4; }));
        tab = screen->customersTab();
        ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 4; }));
        // Forgets the requests made by loading, so the writes and counts a test reads start from
        // zero.
        rig.server->clearRequests();
    }
    // The view goes first, while the view model it was built on still exists.
    void TearDown() override { screen.reset(); }

    // Rows are looked up by id at each use, because a deletion, a filter or setRecords() changes
    // which customer stands at a given row.
    int row(std::int64_t id) const
    {
        for (int r = 0; r < tab->model()->rowCount(); ++r)
            if (tab->model()->customer(r).id == id)
                return r;
        return -1;
    }
    // The actions are areas of a row rather than widgets, so the click goes to the list's viewport
    // at the middle of the action's rectangle. The ASSERT leaves only this helper: the calling
    // test goes on to its next check.
    void click(CustomerAction action, std::int64_t id)
    {
        const QRect rect = tab->actionRect(row(id), action);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The drag a row offers, as the list would hand it to the window system.
    std::unique_ptr<QMimeData> rowDrag(std::int64_t id) const
    {
        // mimeData() hands over a new object, so the pointer here takes ownership and frees it at
        // the end of the test.
        return std::unique_ptr<QMimeData>(tab->model()->mimeData({tab->model()->index(row(id))}));
    }
    // Finds a button by its exact label, which ties the tests to the French wording. Gives null
    // when no label matches or when the match is not a QPushButton.
    QPushButton* button(QMessageBox* box, const QString& text) const
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. On a timeout
    // the result is null, so each caller asserts it before using the sheet.
    CustomerFormSheet* openNewCustomerForm()
    {
        QTest::mouseClick(tab->newCustomerButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return screen->customerFormSheet() != nullptr; }));
        return screen->customerFormSheet();
    }
};

// Calls the row's text functions on a hand-filled record, without going through the list. The
// record is changed step by step, so each check also depends on the values set before it.
TEST_F(CustomersViewTest, RowTextsFollowTheRules)
{
    BillingCustomerDto c;
    c.id = 42;
    EXPECT_EQ(CustomerRowDelegate::nameText(c), QStringLiteral("—"));
    EXPECT_TRUE(CustomerRowDelegate::chipTexts(c).isEmpty()); // an absent kind is a company
    c.isCompany = false;
    // Markup in a line's name has to come back character for character: the text function neither
    // strips nor interprets it.
    c.businessLineName = "<b>Architecture</b>";
    EXPECT_EQ(CustomerRowDelegate::chipTexts(c), (QStringList {QStringLiteral("Particulier"), QStringLiteral("<b>Architecture</b>")}));
    // Checks the rounding to two decimals: 1234.567 gives 1234.57, with a point and no thousands
    // separator.
    c.totalInvoiced = 1234.567;
    EXPECT_EQ(CustomerRowDelegate::totalText(c), QStringLiteral("1234.57 € facturés"));
    // A total of zero is still written out, unlike the unpaid amount, which disappears at zero
    // further down.
    c.totalInvoiced = 0;
    EXPECT_EQ(CustomerRowDelegate::totalText(c), QStringLiteral("0.00 € facturés"));

    // Only the exact lower-case "encaissements" gives the first label. A capital letter, an empty
    // text and an absent value all fall back to "débits".
    const std::vector<std::pair<std::optional<std::string>, QString>> regimes {
        {"encaissements", QStringLiteral("TVA sur encaissements")},
        {"debits", QStringLiteral("TVA sur débits")},
        {"Encaissements", QStringLiteral("TVA sur débits")},
        {"", QStringLiteral("TVA sur débits")},
        {std::nullopt, QStringLiteral("TVA sur débits")},
    };
    for (const auto& [regime, label] : regimes) {
        c.vatRegime = regime;
        EXPECT_EQ(CustomerRowDelegate::regimeText(c), label);
    }
    // The loop's last case left the regime absent, which is why "TVA sur débits" stands in both
    // lists below. An empty SIREN and an unpaid amount of zero add no entry: two texts remain,
    // against four once both are filled.
    c.invoiceCount = 3;
    c.siren = "";
    c.unpaidAmount = 0;
    EXPECT_EQ(CustomerRowDelegate::detailTexts(c), (QStringList {QStringLiteral("3 facture(s)"), QStringLiteral("TVA sur débits")}));
    EXPECT_TRUE(CustomerRowDelegate::lastInvoiceText(c).isEmpty());
    c.siren = "341256980";
    c.unpaidAmount = 816;
    c.lastInvoiceDate = "2025-06-19";
    EXPECT_EQ(CustomerRowDelegate::detailTexts(c),
              (QStringList {QStringLiteral("3 facture(s)"), QStringLiteral("TVA sur débits"), QStringLiteral("SIREN 341256980"),
                            QStringLiteral("816.00 € impayés")}));
    EXPECT_EQ(CustomerRowDelegate::lastInvoiceText(c), QStringLiteral("Dernière : 2025-06-19"));
}

// Goes from all lines to a line with two customers, then to one with none. Each step waits for the
// model to follow the click before the widgets are read.
TEST_F(CustomersViewTest, TheTabShowsTheListInServerOrderWithItsBar)
{
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("4 client(s)"));
    EXPECT_FALSE(tab->tipLabel()->isHidden());
    EXPECT_TRUE(tab->emptyState()->isHidden());
    std::vector<std::int64_t> ids;
    for (int r = 0; r < tab->model()->rowCount(); ++r)
        ids.push_back(tab->model()->customer(r).id);
    EXPECT_EQ(ids, (std::vector<std::int64_t> {41, 42, 43, 44}));
    ASSERT_TRUE(tab->filterBar()->allLinesChip()->isSelected());
    // Asserted because the next line uses the chip, which is null when the line is unknown.
    ASSERT_TRUE(tab->filterBar()->lineChip(3));
    EXPECT_EQ(tab->filterBar()->lineChip(3)->text(), QStringLiteral("Formation"));

    // A line's chip filters the list on the server.
    QTest::mouseClick(tab->filterBar()->lineChip(1), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 2; }));
    // The last request carries the line in its query, which shows that the shorter list was asked
    // of the server and not cut from the four rows already held.
    EXPECT_EQ(rig.server->requests().back().target, "/api/v1/billing/customers?businessLineId=1");
    EXPECT_TRUE(tab->filterBar()->lineChip(1)->isSelected());
    EXPECT_FALSE(tab->filterBar()->allLinesChip()->isSelected());
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("2 client(s)"));

    // An empty line: the empty state, and the tip while lines exist.
    QTest::mouseClick(tab->filterBar()->lineChip(3), Qt::LeftButton);
    // Waits for the view model and the widget together: the list can be empty before the redraw
    // has shown the empty state.
    ASSERT_TRUE(waitFor([&] { return vm.customers().empty() && !tab->emptyState()->isHidden(); }));
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("0 client(s)"));
    EXPECT_TRUE(tab->list()->isHidden());
    EXPECT_EQ(tab->emptyState()->text(), QStringLiteral("Aucun client pour l'instant — créez-en un, ou créez un devis/une facture."));
    EXPECT_FALSE(tab->tipLabel()->isHidden());
}

TEST_F(CustomersViewTest, AHostileNameKeepsTheConfirmationSmallAndReadableAndTheRecordIsWhatIsDeleted)
{
    // A name of 10 000 characters that starts by reversing what follows.
    BillingCustomerDto hostile;
    hostile.id = 42;
    // U+202E makes the text after it display from right to left, so "gpj.exe" would read as
    // "exe.jpg". The question is expected without that character, with the letters in their stored
    // order.
    hostile.name = "\u202Egpj.exe " + std::string(10000, 'x');
    for (const QSize window : {QSize(1280, 720), QSize(1440, 900)}) {
        SCOPED_TRACE(window.width());
        screen->resize(window);
        // Puts the record straight into the tab's model, leaving the view model's customers as
        // they were. It is the only row, hence row 0 in trigger().
        tab->model()->setRecords({hostile});
        tab->trigger(0, CustomerAction::remove);
        // Visibility is awaited as well as existence, since the sizes compared below mean
        // something only once the box has been laid out and shown.
        ASSERT_TRUE(waitFor([&] { return tab->deleteConfirmation() && tab->deleteConfirmation()->isVisible(); }));
        QMessageBox* box = tab->deleteConfirmation();
        EXPECT_LE(box->width(), window.width());
        EXPECT_LE(box->height(), window.height());
        // Each button's rectangle is brought into the box's own coordinates and must lie wholly
        // inside it, so a long name may not push a button past the edge.
        for (QAbstractButton* b : box->buttons())
            EXPECT_TRUE(box->rect().contains(QRect(b->mapTo(box, QPoint(0, 0)), b->size()))) << b->text().toStdString();
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("Supprimer gpj.exe xxx")));
        EXPECT_TRUE(box->text().endsWith(QStringLiteral("… ?")));
        box->close();
        // The old box must be gone before the next size is tried; otherwise the wait at the top of
        // the loop could be met by the previous question.
        ASSERT_TRUE(waitFor([&] { return tab->deleteConfirmation() == nullptr; }));
    }
    // What is deleted is the record, not the name as shown.
    tab->trigger(0, CustomerAction::remove);
    ASSERT_TRUE(waitFor([&] { return tab->deleteConfirmation() != nullptr; }));
    button(tab->deleteConfirmation(), QStringLiteral("Supprimer"))->click();
    ASSERT_TRUE(waitFor([&] { return !rig.writes().empty(); }));
    EXPECT_EQ(rig.writes().front().method, "DELETE");
    EXPECT_EQ(rig.writes().front().target, "/api/v1/billing/customers/42");
}

TEST_F(CustomersViewTest, ThePencilOpensTheFormAndTheBinAsksFirst)
{
    click(CustomerAction::edit, 42);
    ASSERT_TRUE(waitFor([&] { return screen->customerFormSheet() != nullptr; }));
    EXPECT_EQ(screen->customerFormSheet()->titleLabel()->text(), QStringLiteral("Modifier le client"));
    EXPECT_EQ(screen->customerFormSheet()->saveButton()->text(), QStringLiteral("Enregistrer"));
    EXPECT_EQ(screen->customerFormSheet()->nameField()->text(), QStringLiteral("Hôtel des Alpes"));
    EXPECT_EQ(screen->sheetDialog()->windowTitle(), QStringLiteral("Modifier le client"));
    QTest::mouseClick(screen->customerFormSheet()->cancelButton(), Qt::LeftButton);
    // The dialog has to be closed before the next click, which is aimed at the list behind it.
    ASSERT_TRUE(waitFor([&] { return screen->sheetDialog() == nullptr; }));

    click(CustomerAction::remove, 42);
    ASSERT_TRUE(waitFor([&] { return tab->deleteConfirmation() != nullptr; }));
    QMessageBox* box = tab->deleteConfirmation();
    EXPECT_EQ(box->text(), QStringLiteral("Supprimer Hôtel des Alpes ?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Ses factures/devis/écritures déjà passés seront conservés mais déclassés (plus rattachés à aucun client)."));
    button(box, QStringLiteral("Annuler"))->click();
    ASSERT_TRUE(waitFor([&] { return tab->deleteConfirmation() == nullptr; }));
    // Read once the question has gone, so that a deletion sent on « Annuler » would show here.
    EXPECT_TRUE(rig.writes().empty());

    click(CustomerAction::remove, 42);
    ASSERT_TRUE(waitFor([&] { return tab->deleteConfirmation() != nullptr; }));
    button(tab->deleteConfirmation(), QStringLiteral("Supprimer"))->click();
    // Four rows become three only after the deletion has been answered and the tab redrawn, so
    // this one wait covers the whole path.
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 3; }));
    // Asserted, not expected, because front() may not be called on an empty list.
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes().front().method, "DELETE");
    EXPECT_EQ(rig.writes().front().target, "/api/v1/billing/customers/42");
    EXPECT_EQ(tab->countLabel()->text(), QStringLiteral("3 client(s)"));
    EXPECT_TRUE(rig.lastToast().startsWith(QStringLiteral("Client \"Hôtel des Alpes\" supprimé (7 facture(s)")));

    // A row without a name names "ce client".
    BillingCustomerDto nameless;
    nameless.id = 77;
    tab->model()->setRecords({nameless});
    tab->trigger(0, CustomerAction::remove);
    ASSERT_TRUE(waitFor([&] { return tab->deleteConfirmation() != nullptr; }));
    EXPECT_EQ(tab->deleteConfirmation()->text(), QStringLiteral("Supprimer ce client ?"));
    tab->deleteConfirmation()->close();
}

TEST_F(CustomersViewTest, TheRepairButtonWaitsForItsRepair)
{
    // The existing handler is fetched before it is replaced and is then called from the new one:
    // the answer stays the same and only arrives 400 ms later. Without the delay, the progress
    // could come and go before the first look at it.
    auto inner = rig.server->handlerFor("POST", "/api/v1/billing/customers/repair-accounts");
    rig.server->handle("POST", "/api/v1/billing/customers/repair-accounts", [inner](const RecordedRequest& request) {
        FakeReply reply = inner(request);
        reply.delay = 400ms;
        return reply;
    });
    EXPECT_EQ(tab->repairButton()->toolTip(), plainToolTip(QStringLiteral(
        "Fait rentrer tous les comptes clients dans la bonne tranche 411 selon leur activité, sans perdre l'historique.")));
    QTest::mouseClick(tab->repairButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !tab->repairProgress()->isHidden(); }));
    EXPECT_TRUE(tab->repairButton()->isHidden());
    // The button is hidden while the repair runs, so it cannot be clicked again in the meantime.
    // Its return marks the end of the repair, and the count below confirms a single request.
    ASSERT_TRUE(waitFor([&] { return !tab->repairButton()->isHidden(); }));
    EXPECT_TRUE(tab->repairButton()->isEnabled());
    EXPECT_EQ(rig.server->count("POST", "/api/v1/billing/customers/repair-accounts"), 1u);
    EXPECT_EQ(rig.lastToast(), QStringLiteral("0 compte(s) client corrigé(s) sur 4."));
}

TEST_F(CustomersViewTest, OnlyThisApplicationsCustomerRowsMoveACustomer)
{
    BusinessLineFilterBar* bar = tab->filterBar();

    // A row dropped on a line's chip moves that customer there.
    auto dragged = rowDrag(41);
    ASSERT_TRUE(dragged);
    // A row's drag carries the customer's id as decimal digits under the application's own type.
    // It offers no plain text, so a text field that takes only text gets nothing from it.
    EXPECT_EQ(dragged->data(CustomerDragData::mimeType()), QByteArray("41"));
    EXPECT_FALSE(dragged->hasText());
    const DropOutcome onLine = dragAndDrop(bar->lineChip(2), dragged.get());
    EXPECT_TRUE(onLine.enterAccepted);
    EXPECT_TRUE(onLine.targetedWhileOver);
    // The highlight lasts only while the drag is over the chip: it was on after the enter and must
    // be off after the drop.
    EXPECT_FALSE(bar->lineChip(2)->isDropTargeted());
    // Waits for both the write and the reading of the list that follows it. The count of one holds
    // because SetUp forgot the earlier readings.
    ASSERT_TRUE(waitFor([&] { return rig.writes().size() == 1 && rig.count("GET", "/api/v1/billing/customers") == 1; }));
    EXPECT_EQ(rig.writes().front().method, "PUT");
    EXPECT_EQ(rig.writes().front().target, "/api/v1/billing/customers/41");
    EXPECT_EQ(rig.writes().front().plainBody(), R"({"business_line_id":2})");
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Boulangerie Dupont déplacé vers \"Aménagement paysager\" — compte 411 mis à jour."));

    // On "Toutes activités": no line.
    rig.server->clearRequests();
    auto again = rowDrag(43);
    dragAndDrop(bar->allLinesChip(), again.get());
    ASSERT_TRUE(waitFor([&] { return rig.writes().size() == 1; }));
    // Taking a customer off its line is sent as an empty object: the line's field is left out, not
    // sent as null or zero.
    EXPECT_EQ(rig.writes().front().plainBody(), "{}");

    // Foreign drops send nothing: plain text, another application's data of
    // our type, a customer the list does not hold.
    rig.server->clearRequests();
    // Each of the three fails in one way. The text is a valid id without the type; the second has
    // the type and a valid id but is a plain QMimeData; the third is a real CustomerDragData whose
    // bytes no longer form a number.
    QMimeData text;
    text.setText(QStringLiteral("42"));
    QMimeData forged;
    forged.setData(CustomerDragData::mimeType(), "42");
    CustomerDragData unknown(999);
    CustomerDragData damaged(42);
    damaged.setData(CustomerDragData::mimeType(), "4 2");
    for (QMimeData* data : std::initializer_list<QMimeData*> {&text, &forged, &damaged}) {
        const DropOutcome outcome = dragAndDrop(bar->lineChip(1), data);
        EXPECT_FALSE(outcome.enterAccepted);
        EXPECT_FALSE(outcome.targetedWhileOver);
    }
    // The outcome is not checked here: the data is well formed, and what matters for an id absent
    // from the list is that no write follows.
    dragAndDrop(bar->lineChip(1), &unknown);
    QCoreApplication::processEvents();
    runTask(vm.loadCustomers()); // a request sent by a drop would have reached the server first
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(CustomersViewTest, TheCreationRowCreatesALineAndKeepsAFailedName)
{
    BusinessLineFilterBar* bar = tab->filterBar();
    QTest::mouseClick(bar->addLineButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return bar->newLineNameField()->isVisible(); }));
    EXPECT_EQ(bar->newLineNameField()->placeholderText(), QStringLiteral("Nom de l'activité (ex. SaaS, Sites web)"));

    type(bar->newLineNameField(), QStringLiteral("Architecture"));
    QTest::mouseClick(bar->createLineButton(), Qt::LeftButton);
    // The name is already taken by another line, so the server refuses it and its message is shown
    // after the prefix. The row stays open with the text, ready to be corrected.
    ASSERT_TRUE(waitFor([&] { return rig.lastToast() == QStringLiteral("Création impossible : Une activité porte déjà ce nom."); }));
    EXPECT_TRUE(bar->isAddingLine());
    EXPECT_EQ(bar->newLineNameField()->text(), QStringLiteral("Architecture"));

    bar->newLineNameField()->clear();
    type(bar->newLineNameField(), QStringLiteral("Sites web"));
    // Return in the name creates nothing: only "Créer" does.
    const std::size_t writes = rig.writes().size();
    bar->newLineNameField()->setFocus();
    QTest::keyClick(bar->newLineNameField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.writes().size(), writes);
    EXPECT_TRUE(bar->isAddingLine());
    EXPECT_EQ(bar->newLineNameField()->text(), QStringLiteral("Sites web"));
    QTest::mouseClick(bar->createLineButton(), Qt::LeftButton);
    // The new line gets id 4, after the three there already. Its chip appears once the creation
    // has succeeded and the bar has been rebuilt.
    ASSERT_TRUE(waitFor([&] { return bar->lineChip(4) != nullptr; }));
    EXPECT_FALSE(bar->isAddingLine());
    EXPECT_TRUE(bar->newLineNameField()->text().isEmpty());
    EXPECT_EQ(bar->lineChip(4)->text(), QStringLiteral("Sites web"));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Activité \"Sites web\" créée."));

    // An empty name sends nothing and closes the row.
    rig.server->clearRequests();
    QTest::mouseClick(bar->addLineButton(), Qt::LeftButton);
    QTest::mouseClick(bar->createLineButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bar->isAddingLine(); }));
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(CustomersViewTest, TheFormFollowsTheKindAndTheRegister)
{
    CustomerFormSheet* sheet = openNewCustomerForm();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Nouveau client"));
    EXPECT_TRUE(sheet->companySegment()->isChecked());
    EXPECT_EQ(sheet->nameField()->placeholderText(), QStringLiteral("Raison sociale"));
    EXPECT_FALSE(sheet->registryBlock()->isHidden());
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Créer le client"));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    EXPECT_FALSE(sheet->verifyButton()->isEnabled());
    EXPECT_EQ(sheet->vatRegimePicker()->currentText(), QStringLiteral("TVA sur les débits (facturation)"));
    EXPECT_FALSE(sheet->businessLineBlock()->isHidden());

    // Every control has a name and takes the keyboard.
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w))
            continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        EXPECT_NE(w->focusPolicy(), Qt::NoFocus) << w->accessibleName().toStdString();
    }

    type(sheet->siretField(), QStringLiteral(" "));
    ASSERT_TRUE(waitFor([&] { return sheet->verifyButton()->isEnabled(); })); // a blank enables it
    sheet->siretField()->clear();
    type(sheet->siretField(), QStringLiteral("832 456 719 00018"));
    // Switching to a private person hides the register block without emptying it: the SIRET typed
    // before must still be there on the way back.
    sheet->privateSegment()->click();
    ASSERT_TRUE(waitFor([&] { return sheet->registryBlock()->isHidden(); }));
    EXPECT_EQ(sheet->nameField()->placeholderText(), QStringLiteral("Nom complet"));
    sheet->companySegment()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->registryBlock()->isHidden(); }));
    EXPECT_EQ(sheet->siretField()->text(), QStringLiteral("832 456 719 00018"));

    QTest::mouseClick(sheet->verifyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sheet->registryCard()->isVisible(); }));
    // The blanks typed in "832 456 719 00018" are removed before sending, which leaves the 14
    // digits. The field keeps them until the register's values are taken over.
    EXPECT_EQ(rig.server->requests().back().target, "/api/v1/company/verify-siret?siret=83245671900018");
    EXPECT_EQ(sheet->cardTitle()->text(), QStringLiteral("LES SERRES DU BEAUJOLAIS — SARL, société à responsabilité limitée"));
    EXPECT_EQ(sheet->cardAddress()->text(), QStringLiteral("18 CHEMIN DES VIGNES 69400 VILLEFRANCHE-SUR-SAONE"));
    EXPECT_TRUE(sheet->cardClosedWarning()->isHidden());
    EXPECT_TRUE(sheet->registryMessage()->isHidden());
    QTest::mouseClick(sheet->useRegistryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sheet->nameField()->text() == QStringLiteral("LES SERRES DU BEAUJOLAIS"); }));
    // The card shows street and town separated by a blank, while the address field receives them
    // with a comma between. The name taken over is the company's alone, without the legal form.
    EXPECT_EQ(sheet->addressField()->text(), QStringLiteral("18 CHEMIN DES VIGNES, 69400 VILLEFRANCHE-SUR-SAONE"));
    EXPECT_EQ(sheet->siretField()->text(), QStringLiteral("83245671900018"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    // Letters only: the message above the earlier card.
    sheet->siretField()->clear();
    // With no digit in the text there is nothing to look up: the message asks for a SIRET, and the
    // card of the previous check stays.
    type(sheet->siretField(), QStringLiteral("SIRET"));
    QTest::mouseClick(sheet->verifyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sheet->registryMessage()->isVisible(); }));
    EXPECT_EQ(sheet->registryMessage()->text(), QStringLiteral("Renseignez d'abord un SIRET."));
    EXPECT_TRUE(sheet->registryCard()->isVisible());

    // A ceased company, and one without legal form.
    const std::vector<std::tuple<const char*, QString, bool>> cases {
        {testing::kRegisterClosedSiret, QStringLiteral("PAYSAGES ET TERRASSES — EURL, entreprise unipersonnelle à responsabilité limitée"), true},
        {testing::kRegisterBareSiret, QStringLiteral("CAFE DU MARCHE — "), false},
    };
    for (const auto& [siret, title, closed] : cases) {
        sheet->siretField()->clear();
        type(sheet->siretField(), QString::fromLatin1(siret));
        QTest::mouseClick(sheet->verifyButton(), Qt::LeftButton);
        // The previous card is still on screen right after the click, so the wait asks for the new
        // title as well as the end of the check. `title = title` makes a copy, since C++17 does
        // not let a lambda capture a structured binding directly.
        ASSERT_TRUE(waitFor([&, title = title] { return sheet->cardTitle()->text() == title && !customers.isVerifyingCustomerSiret(); }));
        EXPECT_EQ(sheet->cardClosedWarning()->isVisible(), closed);
    }

    // Not found: the red message, no card.
    sheet->siretField()->clear();
    type(sheet->siretField(), QStringLiteral("12345678900011"));
    QTest::mouseClick(sheet->verifyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sheet->registryMessage()->isVisible() && !sheet->registryCard()->isVisible(); }));
    EXPECT_EQ(sheet->registryMessage()->text(), QStringLiteral("Aucune entreprise trouvée avec ce numéro dans la base officielle."));
}

TEST_F(CustomersViewTest, SavingFromTheSheetClosesItOnlyOnSuccess)
{
    CustomerFormSheet* sheet = openNewCustomerForm();
    ASSERT_TRUE(sheet);
    type(sheet->nameField(), QStringLiteral("Jardins Moreau"));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand. The same holds for the business line below.
    sheet->vatRegimePicker()->setCurrentIndex(1);
    emit sheet->vatRegimePicker()->activated(1);
    type(sheet->emailField(), QStringLiteral("contact@jardins-moreau.fr"));
    sheet->paymentTermsField()->clear();
    type(sheet->paymentTermsField(), QStringLiteral("45"));
    sheet->businessLinePicker()->setCurrentIndex(2);
    emit sheet->businessLinePicker()->activated(2);

    // The first save is made to fail with a 422, whose text must reach the toast after the prefix.
    rig.server->reply("POST", "/api/v1/billing/customers", FakeReply::error(422, "Adresse e-mail invalide."));
    ASSERT_TRUE(waitFor([&] { return sheet->saveButton()->isEnabled(); }));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return rig.lastToast() == QStringLiteral("Enregistrement impossible : Adresse e-mail invalide."); }));
    // The same sheet must still be open, not a new one: the entries are kept and saving is
    // possible again.
    ASSERT_EQ(screen->customerFormSheet(), sheet);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Jardins Moreau"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    // Drops the scripted refusal and installs the billing answers again, with `billing` following
    // the new state. The requests are cleared too, so that the refused attempt does not count in
    // the single write expected below.
    rig.server->clearScripts();
    billing = testing::installBilling(*rig.server);
    rig.server->clearRequests();
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Both conditions are needed: the sheet closes on success, and the fifth row shows that the
    // list was read again with the new customer.
    ASSERT_TRUE(waitFor([&] { return screen->sheetDialog() == nullptr && tab->model()->rowCount() == 5; }));
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes().front().plainBody(),
              R"({"name":"Jardins Moreau","email":"contact@jardins-moreau.fr","payment_terms_days":45,"business_line_id":2,)"
              R"("is_company":true,"vat_regime":"encaissements"})");
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Client \"Jardins Moreau\" créé."));
}

} // namespace
} // namespace vermix
