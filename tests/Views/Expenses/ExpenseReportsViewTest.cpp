// The expense-reports screen under the offscreen platform, over a view model
// on the fake server: the tabs and header action a role gets, the report rows,
// the detail sheet by status and role with its add-line form, the vehicles
// section, and what their clicks and keys send. Each state is also written to
// a PNG.

#include "Views/Expenses/ExpenseReportsView.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Expenses/AddLineForm.hpp"
#include "Views/Expenses/NewReportSheet.hpp"
#include "Views/Expenses/ReportDetailSheet.hpp"
#include "Views/Expenses/ReportsListSection.hpp"
#include "Views/Expenses/VehicleFormSheet.hpp"
#include "Views/Expenses/VehiclesSection.hpp"
#include "Views/Shell/ToastPresenter.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerExpenses.hpp"
#include "support/FakeServerSampleShift.hpp"
#include "support/HeldAnswer.hpp"
#include "support/HeldKeys.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::ExpensesFakeOptions;
using testing::FakeServer;
using testing::ScreenFrame;
using testing::runTask;
using testing::settleEvents;

// Drives the expenses screen with simulated clicks and keys against a fake server, then checks
// both what the widgets show and which requests were recorded. The fixture builds the view over
// the rig's view model and runs the first load; a test then opens a report by clicking its row,
// acts in the sheet and polls with waitFor, since answers arrive through the event loop. waitFor
// allows ten seconds and then drains queued events, so that the checks after it see redrawn
// widgets. The recorded writes show that an action sent one request, or that a refused one sent
// none.
bool waitFor(const std::function<bool()>& condition)
{
    // The result is taken before the events are drained: it tells whether the condition came true
    // during the wait, not whether it still holds after the redraw.
    const bool ok = QTest::qWaitFor(condition, 10000);
    settleEvents(); // the coalesced redraw, queued at zero delay
    return ok;
}

// Chooses a category as a user would. QComboBox emits activated only for a user's choice, not for
// setCurrentIndex, so the signal is emitted by hand; without it, whatever listens to activated
// would not hear of the change.
void chooseCategory(AddLineForm* form, const QString& category)
{
    const int index = form->categoryPicker()->findData(category);
    form->categoryPicker()->setCurrentIndex(index);
    emit form->categoryPicker()->activated(index);
    settleEvents();
}

// Base of the tests here: a view model on the fake server, the screen built over it, and helpers
// that find rows, open reports and read back what was sent. Each test gets a fresh instance, so
// lines added or reports decided in one test do not reach another.
class ExpenseReportsViewTest : public ::testing::Test {
protected:
    // The account decides the role the screen is tested with: 1, the default, gets the manager's
    // three tabs, and the derived fixture passes 6 for an employee. The handlers are installed
    // through the rig's setup callback, before SetUp sends the first load.
    explicit ExpenseReportsViewTest(std::int64_t account = 1)
        : rig([account](FakeServer& server) {
            ExpensesFakeOptions options;
            options.defaultAccountId = account;
            testing::installExpenses(server, options);
        })
    {
    }

    // The view exists before the load runs, so what the tests see has reached it through the view
    // model's changes. The load has finished on return, which is why tests may read the user's own
    // reports without waiting.
    void SetUp() override
    {
        view = new ExpenseReportsView(*rig.vm);
        frame = std::make_unique<ScreenFrame>(view, ScreenFrame::Options {{1180, 900}, true});
        runTask(vm().load());
        settleEvents();
    }

    // The frame is released while the rig is still alive, because the screen in it was built on a
    // reference to the rig's view model.
    void TearDown() override { frame.reset(); }

    ExpenseReportsViewModel& vm() const { return *rig.vm; }

    // Looks a report up by id, so tests do not depend on the order of the list. It returns -1 when
    // the report is absent, which the approval test also uses as the sign that a decided report
    // has left the list.
    int rowOf(ReportsListSection* section, std::int64_t id) const
    {
        for (int row = 0; row < section->model()->rowCount(); ++row)
            if (section->model()->record(row).id == id)
                return row;
        return -1;
    }

    // Clicks the middle of the report's row and waits until the sheet shows that very id, since a
    // sheet can appear before its report has been read. The expectations do not stop the test:
    // after a timeout the result is whatever sheet is open, possibly null, so callers assert on
    // it.
    ReportDetailSheet* openReport(ReportsListSection* section, std::int64_t id)
    {
        const int row = rowOf(section, id);
        EXPECT_GE(row, 0);
        frame->click(section->list()->viewport(), section->list()->visualRect(section->model()->index(row, 0)).center());
        EXPECT_TRUE(waitFor([&] { return view->detailSheet() && view->detailSheet()->report().id == id; }));
        return view->detailSheet();
    }

    // Report 14 opened, a meal of 18,40 added to it and its answer in.
    ReportDetailSheet* openReportWithAMeal()
    {
        runTask(vm().loadVehicles());
        ReportDetailSheet* sheet = openReport(view->myReportsSection(), 14);
        if (!sheet)
            return nullptr;
        AddLineForm* form = sheet->addLineForm();
        chooseCategory(form, QStringLiteral("meal"));
        QTest::keyClicks(form->amountField(), QStringLiteral("18,40"));
        frame->click(form->addButton());
        // The line alone is not enough: both buttons must be enabled again, so that the next step
        // of a test does not meet a sheet still busy with this addition. If that does not happen
        // in time, the helper returns null.
        const bool added = waitFor([&] {
            return sheet->lineList()->model()->rowCount() == 1 && form->addButton()->isEnabled()
                && sheet->submitButton()->isEnabled();
        });
        return added ? sheet : nullptr;
    }

    // Switches the tab through the view model instead of clicking the tab bar. It drains queued
    // events but does not wait for the tab's data, so tests that need rows wait for the row count
    // themselves.
    void chooseTab(ExpenseTab tab)
    {
        vm().setSelectedTab(tab);
        settleEvents();
    }

    // The requests that change something, in the order sent. Reads are left out: a test that loads
    // lists and opens reports still expects exactly one entry for one action.
    std::vector<testing::RecordedRequest> writes() const { return rig.writes(); }

    // Declared before the frame, so it is also destroyed after it: members go in reverse order,
    // and the view model must outlive the screen.
    testing::ModuleRig<ExpenseReportsViewModel> rig;
    ExpenseReportsView* view = nullptr;
    std::unique_ptr<ScreenFrame> frame;
};

// The same screen for account 6, who gets neither the approval tab nor the buttons that decide on
// a report.
class EmployeeExpenseReportsViewTest : public ExpenseReportsViewTest {
protected:
    EmployeeExpenseReportsViewTest()
        : ExpenseReportsViewTest(6)
    {
    }
};

TEST_F(ExpenseReportsViewTest, AManagerGetsThreeTabsAndTheActionOfEach)
{
    EXPECT_EQ(view->shownTabs(), (std::vector<ExpenseTab> {ExpenseTab::mine, ExpenseTab::toApprove, ExpenseTab::vehicles}));
    EXPECT_EQ(view->tabBar()->title(1), "À valider");
    EXPECT_FALSE(view->busyRow()->isVisible());
    EXPECT_TRUE(view->actionButton()->isVisible());
    EXPECT_EQ(view->actionButton()->text(), "Nouvelle note de frais");
    EXPECT_EQ(view->myReportsSection()->model()->rowCount(), 4);
    frame->shoot(QStringLiteral("expenses-mine"), QSize(1280, 720));

    chooseTab(ExpenseTab::toApprove);
    // Unlike the user's own reports, which SetUp has already loaded, these rows may arrive after
    // the tab is shown.
    ASSERT_TRUE(waitFor([&] { return view->pendingSection()->model()->rowCount() == 4; }));
    EXPECT_FALSE(view->actionButton()->isVisible());
    EXPECT_TRUE(view->pendingSection()->isVisible());
    frame->shoot(QStringLiteral("expenses-to-approve"), QSize(1280, 720));

    // The form opens with its defaults even after a half-filled one was left.
    chooseTab(ExpenseTab::vehicles);
    vm().setVehicleFormLabel(QStringLiteral("Clio"));
    vm().setVehicleFormFiscalPower(9);
    EXPECT_EQ(view->actionButton()->text(), "Ajouter un véhicule");
    frame->click(view->actionButton());
    auto* form = view->vehicleFormSheet();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->labelField()->text(), "");
    // The view model was left at 9, which is within the maximum of 20, so a 5 here can only come
    // from a reset to the default and not from a value cut to the range.
    EXPECT_EQ(form->powerStepper()->value(), 5);
    EXPECT_EQ(form->typePicker()->currentText(), "Voiture");
    EXPECT_EQ(form->fuelPicker()->currentText(), "Essence");
    EXPECT_EQ(form->powerStepper()->maximum(), 20);
    EXPECT_FALSE(testing::shoot(*form, form->size(), QStringLiteral("expenses-vehicle-form")).isEmpty());
    frame->click(form->cancelButton());
    // The view model's state and the view's widget are checked separately, since either could be
    // left behind when the other is cleared.
    EXPECT_FALSE(vm().activeSheet());
    EXPECT_FALSE(view->sheet());
}

TEST_F(ExpenseReportsViewTest, ADraftShowsTheMileageFormAndAnEstimateThatFollowsTheDistance)
{
    runTask(vm().loadVehicles());
    ReportDetailSheet* sheet = openReport(view->myReportsSection(), 14);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->statusBadge()->text(), "Brouillon");
    EXPECT_TRUE(sheet->emptyLinesLabel()->isVisible());
    EXPECT_TRUE(sheet->deleteButton()->isVisible());
    EXPECT_FALSE(sheet->submitButton()->isEnabled()); // no line yet
    // and drawn so: grey where it is otherwise in the accent, beside its label.
    const auto fillOfSubmit = [&] {
        // The button is read as it is drawn, at a point 8 pixels from its left edge and half way
        // down, where there is fill and no text.
        const QImage shot = sheet->submitButton()->grab().toImage();
        return shot.pixelColor(8, shot.height() / 2);
    };
    // Saturation runs from 0 for a pure grey to 255. Below 40 counts as grey here and above 120,
    // once a line exists, as the accent; the gap between the two keeps small changes of shade from
    // mattering.
    EXPECT_LT(fillOfSubmit().hsvSaturation(), 40) << fillOfSubmit().name(QColor::HexArgb).toStdString();
    AddLineForm* form = sheet->addLineForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(form->showsMileageFields());
    EXPECT_FALSE(form->showsAmountFields());
    EXPECT_EQ(form->vehiclePicker()->currentText(), "Peugeot 308 SW");

    QTest::keyClicks(form->distanceField(), QStringLiteral("120"));
    // The estimate is not there as soon as the keys are typed, so it is waited for. The expected
    // 76.32 € for 120 km comes to 0.636 € a kilometre.
    ASSERT_TRUE(waitFor([&] { return form->estimateLabel()->isVisible(); }));
    EXPECT_EQ(form->estimateLabel()->text(), "≈ 76.32 €");
    EXPECT_FALSE(testing::shoot(*sheet, sheet->size(), QStringLiteral("expenses-draft-sheet")).isEmpty());

    // Adding the line reads the report again into the same sheet.
    frame->click(form->addButton());
    ASSERT_TRUE(waitFor([&] { return sheet->lineList()->model()->rowCount() == 1; }));
    // The sheet must be updated in place. A new one would lose its position and the keyboard, and
    // would leave the sheet and form pointers held by this test pointing at the old one.
    EXPECT_EQ(view->detailSheet(), sheet);
    EXPECT_EQ(sheet->totalLabel()->text(), "76.32 €");
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    EXPECT_GT(fillOfSubmit().hsvSaturation(), 120) << fillOfSubmit().name(QColor::HexArgb).toStdString();
    EXPECT_EQ(form->distanceField()->text(), "");
    EXPECT_FALSE(form->estimateLabel()->isVisible());

    // Another category shows the amount fields and drops the estimate.
    const int meal = form->categoryPicker()->findData(QStringLiteral("meal"));
    form->categoryPicker()->setCurrentIndex(meal);
    emit form->categoryPicker()->activated(meal);
    settleEvents();
    EXPECT_FALSE(form->showsMileageFields());
    EXPECT_TRUE(form->showsAmountFields());
    EXPECT_EQ(form->amountField()->placeholderText(), "Montant TTC (€)");
}

TEST_F(ExpenseReportsViewTest, AfterAnAddTheKeyboardIsInTheFormAndTheNextSpaceDeletesNothing)
{
    // The server answers slowly, so that the busy "Ajouter" is seen.
    const auto add = rig.server->handlerFor("POST", "/api/v1/expenses/reports/{id}/lines");
    // Wraps the handler fetched just before, so the answer is the usual one, only 300 ms later. It
    // has to be fetched before the replacement, or the slow handler would find itself; it is
    // captured by value because requests come in long after this statement.
    rig.server->handle("POST", "/api/v1/expenses/reports/{id}/lines", [add](const testing::RecordedRequest& request) {
        return add(request).after(std::chrono::milliseconds(300));
    });
    runTask(vm().loadVehicles());
    ReportDetailSheet* sheet = openReport(view->myReportsSection(), 14);
    ASSERT_TRUE(sheet);
    // QApplication::focusWidget() speaks for the active window, so the sheet has to be active
    // before the keyboard's place can be checked.
    ASSERT_TRUE(testing::activateWindowOf(sheet));
    AddLineForm* form = sheet->addLineForm();
    chooseCategory(form, QStringLiteral("meal"));
    // The user moves the sheet aside, types the amount and clicks "Ajouter".
    const QPoint movedTo = sheet->pos() + QPoint(-140, 70);
    // The sheet is put somewhere it would not choose itself. If it centred itself again when it
    // grows with the new line, the position compared below would differ.
    sheet->move(movedTo);
    const int heightBefore = sheet->height();
    QTest::mouseClick(form->amountField(), Qt::LeftButton);
    QTest::keyClicks(form->amountField(), QStringLiteral("18,40"));
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    // The disabled button shows that the write is running. Qt moves the keyboard off a widget that
    // becomes disabled, and the next widget in line could be one that deletes.
    ASSERT_TRUE(waitFor([&] { return !form->addButton()->isEnabled(); }));
    // While the write runs, the keyboard is where the user typed, not on "Supprimer".
    EXPECT_EQ(QApplication::focusWidget(), form->amountField());

    ASSERT_TRUE(waitFor([&] { return sheet->lineList()->model()->rowCount() == 1 && form->addButton()->isEnabled(); }));
    // The next line starts in the form's first field.
    EXPECT_EQ(QApplication::focusWidget(), form->categoryPicker());
    EXPECT_NE(QApplication::focusWidget(), sheet->deleteButton());
    // The sheet grew with its line, and stayed where the user put it.
    EXPECT_GT(sheet->height(), heightBefore);
    EXPECT_EQ(sheet->pos(), movedTo);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleEvents();
    // Space can open the category picker's list, which would otherwise stay open over the sheet.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // One write in all, the POST of the line: the Space key added no deletion.
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "POST");
    EXPECT_EQ(view->detailSheet(), sheet);
}

TEST_F(ExpenseReportsViewTest, ADraftWithItsLinesStaysWithinALaptopScreenWithItsSubmitButton)
{
    runTask(vm().loadVehicles());
    // The window as large as the screen, over it, then lower, its bottom past the screen's.
    for (const int lowered : {0, 150}) {
        SCOPED_TRACE(lowered);
        // The second round uses the same window, 150 pixels lower, so a sheet placed only by its
        // parent window could end up past the bottom of the screen.
        testing::showOnLaptopScreen(frame->root(), lowered);
        // A fatal assertion inside a helper only leaves the helper. This stops the test as well
        // when the window could not be set up.
        ASSERT_FALSE(HasFatalFailure());
        ReportDetailSheet* sheet = openReport(view->myReportsSection(), 14);
        ASSERT_TRUE(sheet);
        AddLineForm* form = sheet->addLineForm();
        // The lines are added in the first round only. The fake server keeps them, so the second
        // round opens the report with both already there, which the row count below confirms.
        if (lowered == 0) {
            // Two lines: a trip and a meal.
            chooseCategory(form, QStringLiteral("mileage"));
            QTest::keyClicks(form->distanceField(), QStringLiteral("120"));
            frame->click(form->addButton());
            ASSERT_TRUE(waitFor([&] { return sheet->lineList()->model()->rowCount() == 1 && form->addButton()->isEnabled(); }));
            chooseCategory(form, QStringLiteral("meal"));
            QTest::keyClicks(form->amountField(), QStringLiteral("18,40"));
            frame->click(form->addButton());
            ASSERT_TRUE(waitFor([&] { return sheet->lineList()->model()->rowCount() == 2 && form->addButton()->isEnabled(); }));
        }
        // A third trip being typed, with its estimate.
        ASSERT_EQ(sheet->lineList()->model()->rowCount(), 2);
        chooseCategory(form, QStringLiteral("mileage"));
        QTest::keyClicks(form->distanceField(), QStringLiteral("45"));
        ASSERT_TRUE(waitFor([&] { return form->estimateLabel()->isVisible(); }));

        (void)QTest::qWaitFor([&] { return bool(testing::withinItsScreen(*sheet, sheet->submitButton())); }, 5000);
        // The wait just before only gives the sheet time to fit itself; its result is dropped
        // because this check is the one that reports a failure.
        EXPECT_TRUE(testing::withinItsScreen(*sheet, sheet->submitButton()));
        EXPECT_TRUE(testing::withinItsScreen(*sheet, sheet->closeButton()));
        // The sheet is closed and gone before the next round, which opens the report again over a
        // window in another place.
        frame->click(sheet->closeButton());
        ASSERT_TRUE(waitFor([&] { return !view->sheet(); }));
    }
}

TEST_F(ExpenseReportsViewTest, EntreePressedAgainOrHeldOnALineDeletesNothingAndItsMenuAsksFirst)
{
    ReportDetailSheet* sheet = openReportWithAMeal();
    ASSERT_TRUE(sheet);
    GlassRowList* list = sheet->lineList();
    // Describes the row to the shared key check: how to put the keyboard on it, how many writes
    // were sent so far, whether the exchanges have finished, and the text of its delete action.
    // The meal's own POST is already in that count when the check starts.
    const testing::RowKeysCase line {
        "an expense line",
        [&] { return testing::keyboardOnRow(list); },
        [&] { return writes().size(); }, [&] { return testing::exchangesDone(*rig.api); }, {}, {},
        QStringLiteral("Supprimer la dépense")};
    testing::checkRowKeys(line);
    EXPECT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(view->detailSheet(), sheet);
}

TEST_F(ExpenseReportsViewTest, ADoubleClickOnSubmitLeavesTheSheetInFrontWithTheKeyboard)
{
    ReportDetailSheet* sheet = openReportWithAMeal();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(testing::activateWindowOf(sheet));
    // Adding the meal was itself a write, so the submission is counted from here and not from
    // zero.
    const std::size_t before = writes().size();
    // Taken in screen coordinates before the first click, because the button moves or disappears
    // once the report is submitted.
    const QPoint global = sheet->submitButton()->mapToGlobal(sheet->submitButton()->rect().center());

    // Submitted, the report loses its form and its buttons: the sheet shrinks from under the pointer.
    testing::doubleClick(*sheet->submitButton(), [&] {
        return sheet->report().status == "submitted" && !sheet->geometry().contains(global);
    });
    // Confirms that the situation under test came about. If the sheet still lay under the pointer,
    // the checks below would pass without proving anything.
    ASSERT_EQ(testing::windowAt(global), &frame->root()) << "the second click did not come down behind the sheet";
    // The click on the main window may make it active for a moment, so the sheet is given up to
    // five seconds to come back in front.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 5000));
    settleEvents();
    EXPECT_EQ(QApplication::activeWindow(), sheet);
    EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet)
        << testing::describe(QApplication::focusWidget());
    EXPECT_EQ(view->detailSheet(), sheet);
    ASSERT_EQ(writes().size(), before + 1);
    EXPECT_EQ(writes().back().target, "/api/v1/expenses/reports/14/submit");
}

// From « Soumettre » until the report is read again the sheet still shows the
// draft, but offers none of its actions: no deletion, no line deleted or added;
// the keyboard stays in the sheet, on none of its action buttons.
TEST_F(ExpenseReportsViewTest, WhileASubmissionRunsTheDraftOffersNoneOfItsActions)
{
    ReportDetailSheet* sheet = openReportWithAMeal();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(testing::activateWindowOf(sheet));
    GlassRowList* lines = sheet->lineList();
    // Asks the delegate afresh on each call, because the buttons it offers depend on the state of
    // the report at that time.
    const auto lineButtons = [&] {
        const QModelIndex first = lines->model()->index(0, 0);
        return lines->rowDelegate()->buttons(lines->visualRect(first), first).size();
    };
    // One button now is what gives the zero further down its meaning: the action was on offer and
    // has been withdrawn.
    ASSERT_EQ(lineButtons(), 1u);
    ASSERT_TRUE(sheet->deleteButton()->isEnabled());
    const std::size_t reads = rig.count("GET", "/api/v1/expenses/reports/14");
    const std::size_t before = writes().size();

    // Holding the answer to the detail read freezes the moment between the submission and the new
    // state of the report. It is installed only now because opening the report and adding the meal
    // needed that same read to be answered.
    testing::HeldAnswer detailRead(*rig.server, "GET", "/api/v1/expenses/reports/14");
    sheet->submitButton()->setFocus();
    QTest::keyClick(sheet->submitButton(), Qt::Key_Space);
    // One more read than before means that the screen has gone on to fetch the report again and is
    // now waiting on the held answer.
    ASSERT_TRUE(waitFor([&] { return rig.count("GET", "/api/v1/expenses/reports/14") == reads + 1; }));
    EXPECT_EQ(sheet->report().status, "draft");
    EXPECT_FALSE(sheet->deleteButton()->isEnabled());
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    EXPECT_FALSE(sheet->addLineForm()->isEnabled());
    EXPECT_EQ(lineButtons(), 0u);
    // The row's list of actions is separate from its drawn buttons, so it must be empty too;
    // hiding the buttons alone could leave the action within reach.
    EXPECT_TRUE(lines->rowDelegate()->rowActions(lines->model()->index(0, 0)).empty());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(sheet->isAncestorOf(focus)) << testing::describe(focus);
    for (QWidget* action : std::initializer_list<QWidget*> {sheet->deleteButton(), sheet->submitButton(),
                                                            sheet->approveButton(), sheet->rejectButton()})
        EXPECT_NE(focus, action) << testing::describe(focus);
    // A click on the disabled button and a Space wherever the keyboard is: neither may send
    // anything, which the count of writes after the release confirms.
    frame->click(sheet->deleteButton());
    testing::pressKey(Qt::Key_Space);

    detailRead.letGo();
    // Waits for the new status, for all exchanges to finish and for the view model to be idle, so
    // that a stray write from the click or the key would already be counted below.
    ASSERT_TRUE(waitFor([&] {
        return sheet->report().status == "submitted" && testing::exchangesDone(*rig.api) && !vm().isChangingReport();
    }));
    EXPECT_FALSE(sheet->deleteButton()->isVisible());
    EXPECT_FALSE(sheet->addLineForm()->isVisible());
    EXPECT_EQ(lineButtons(), 0u);
    ASSERT_EQ(writes().size(), before + 1);
    EXPECT_EQ(writes().back().target, "/api/v1/expenses/reports/14/submit");
}

// A step the server refuses while the sheet is in front: the refusal shows
// over the sheet, the keyboard stays in it on none of its action buttons, and
// the draft's actions come back.
TEST_F(ExpenseReportsViewTest, ARefusedSubmissionIsSaidOverTheSheetWhichKeepsTheKeyboard)
{
    auto* toasts = new ToastPresenter(rig.toast, frame->root());
    ReportDetailSheet* sheet = openReportWithAMeal();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(testing::activateWindowOf(sheet));
    // Replaced only after the meal was added. The 150 ms delay leaves time to see the submission
    // while it is running.
    rig.server->handle("POST", "/api/v1/expenses/reports/{id}/submit", [](const testing::RecordedRequest&) {
        return testing::FakeReply::error(409, "La note de frais a déjà été soumise.").after(std::chrono::milliseconds(150));
    });
    sheet->submitButton()->setFocus();
    QTest::keyClick(sheet->submitButton(), Qt::Key_Space);
    // The start has to be seen before the end is waited for. The next condition is also true
    // before anything was sent, so on its own it could pass at once.
    ASSERT_TRUE(waitFor([&] { return vm().isChangingReport(); }));
    ASSERT_TRUE(waitFor([&] { return !vm().isChangingReport() && testing::exchangesDone(*rig.api); }));
    settleEvents();

    // The message joins the screen's own prefix and the server's text, so the user reads why the
    // step was refused.
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Soumission impossible : La note de frais a déjà été soumise."));
    // The presenter was created on the main window, so it has to move to the sheet in front for
    // the refusal to be seen there.
    EXPECT_EQ(toasts->host(), sheet);
    EXPECT_EQ(view->detailSheet(), sheet);
    EXPECT_EQ(sheet->report().status, "draft");
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    EXPECT_TRUE(sheet->deleteButton()->isEnabled());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(sheet->isAncestorOf(focus)) << testing::describe(focus);
    EXPECT_NE(focus, sheet->deleteButton()) << testing::describe(focus);
    EXPECT_NE(focus, sheet->submitButton()) << testing::describe(focus);
}

TEST_F(ExpenseReportsViewTest, ARefusedLineSendsTheKeyboardToTheFieldAtFault)
{
    runTask(vm().loadVehicles());
    ReportDetailSheet* sheet = openReport(view->myReportsSection(), 14);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(testing::activateWindowOf(sheet));
    AddLineForm* form = sheet->addLineForm();
    struct Case {
        QString category;
        QString amount;
        QString vat;
        // A pointer to the accessor rather than to the field, so the table can name the expected
        // field and have it looked up on the form for each case.
        QLineEdit* (AddLineForm::*faulty)() const;
    };
    const Case cases[] {
        {QStringLiteral("mileage"), {}, {}, &AddLineForm::distanceField}, // no distance
        {QStringLiteral("meal"), {}, {}, &AddLineForm::amountField},
        {QStringLiteral("meal"), QStringLiteral("25"), QStringLiteral("deux"), &AddLineForm::vatField},
    };
    // Amount and VAT are set in each round, even when empty, so nothing carries over from the case
    // before. In the last case the amount of 25 is valid, which leaves the VAT text "deux" as the
    // only fault.
    for (const Case& c : cases) {
        chooseCategory(form, c.category);
        vm().setLineAmountText(c.amount);
        vm().setLineVatAmountText(c.vat);
        settleEvents();
        // The keyboard starts on the button, so finding it in the field afterwards shows that the
        // refusal moved it.
        form->addButton()->setFocus();
        QTest::keyClick(form->addButton(), Qt::Key_Space);
        settleEvents();
        EXPECT_EQ(QApplication::focusWidget(), (form->*c.faulty)()) << c.category.toStdString() << " " << c.vat.toStdString();
    }
    // The refusals are made on the client: none of the three cases reaches the server as a write.
    EXPECT_TRUE(writes().empty());
}

TEST_F(ExpenseReportsViewTest, ARefusedSheetSendsTheKeyboardToItsFieldAtFault)
{
    // The members are functions because a sheet and its fields do not exist until open has run,
    // long after the table is filled.
    struct Case {
        std::function<void()> open;
        std::function<QDialog*()> sheet;
        std::function<QLineEdit*()> field;
        std::function<QPushButton*()> button;
    };
    const Case cases[] {
        {[&] { vm().setActiveSheet(ExpenseSheetKind::vehicleForm()); },
         [&] { return view->vehicleFormSheet(); },
         [&] { return view->vehicleFormSheet()->labelField(); },
         [&] { return view->vehicleFormSheet()->createButton(); }},
        {[&] { vm().openNewReportForm(); },
         [&] { return view->newReportSheet(); },
         [&] { return view->newReportSheet()->periodField(); },
         [&] { return view->newReportSheet()->createButton(); }},
    };
    for (const Case& c : cases) {
        c.open();
        settleEvents();
        ASSERT_TRUE(c.sheet());
        ASSERT_TRUE(testing::activateWindowOf(c.sheet()));
        // The required text is blanks only; the button is pressed from the keyboard.
        frame->retype(c.field(), QStringLiteral("   "));
        c.button()->setFocus();
        frame->key(c.button(), Qt::Key_Space);
        EXPECT_EQ(QApplication::focusWidget(), c.field()) << c.sheet()->windowTitle().toStdString();
        // Closes the sheet through the view model, so the next case starts with none open.
        vm().setActiveSheet(std::nullopt);
        settleEvents();
    }
    EXPECT_TRUE(writes().empty());
}

TEST_F(ExpenseReportsViewTest, EachSheetOpensOnItsFirstFieldAndReturnSendsNothing)
{
    runTask(vm().loadVehicles());
    ASSERT_TRUE(testing::activateWindowOf(&frame->root()));
    // Makes a counter for one method and path. The inner lambda copies both, since it is called
    // after this one has returned and its parameters are gone.
    const auto count = [&](const char* method, const char* path) {
        return [this, method, path] { return rig.count(method, path); };
    };
    const auto newReport = [&] { return view->newReportSheet(); };
    const auto vehicle = [&] { return view->vehicleFormSheet(); };
    // The detail of one report, once it shows it (a sheet may come empty while the report is read).
    const auto detailOf = [&](std::int64_t id) {
        // Gives null until the sheet shows the wanted report, so a sheet that is open but still
        // empty, or on another report, does not count as open.
        return [this, id] {
            ReportDetailSheet* detail = view->detailSheet();
            return detail && detail->report().id == id ? detail : nullptr;
        };
    };
    const auto draft = detailOf(14);
    const auto submitted = detailOf(13);
    // Focus given with the Tab reason selects a line edit's text, so the keys replace what was
    // there instead of adding to it.
    const auto type = [](QLineEdit* field, const QString& text) {
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, text);
    };
    // Each row tells how to open a sheet, how to find it, which widget must have the keyboard
    // first, what to type, and which button sends which request. The last row names no button or
    // request, as its sheet has two ways to decide.
    const testing::SheetKeysRow rows[] {
        // A manager names whose report it is first.
        {"new report", [&] { frame->click(view->actionButton()); }, [&] { return static_cast<QWidget*>(newReport()); },
         [&] { return newReport()->personPicker(); },
         [&] { type(newReport()->periodField(), QStringLiteral("Juillet 2026")); },
         [&] { return newReport()->createButton(); }, count("POST", "/api/v1/expenses/reports")},
        {"vehicle", [&] { vm().setActiveSheet(ExpenseSheetKind::vehicleForm()); }, [&] { return static_cast<QWidget*>(vehicle()); },
         [&] { return vehicle()->labelField(); }, [&] { type(vehicle()->labelField(), QStringLiteral("Peugeot 308")); },
         [&] { return vehicle()->createButton(); }, count("POST", "/api/v1/expenses/vehicles")},
        // A draft: Return in the add-line form, a mileage line with its distance, adds nothing.
        {"draft report", [&] { openReport(view->myReportsSection(), 14); }, [&] { return static_cast<QWidget*>(draft()); },
         [&] { return draft()->addLineForm()->categoryPicker(); },
         [&] { type(draft()->addLineForm()->distanceField(), QStringLiteral("120")); },
         [&] { return draft()->addLineForm()->addButton(); }, count("POST", "/api/v1/expenses/reports/{id}/lines")},
        // A submitted report: Return in the reason, one typed, neither rejects nor approves.
        {"submitted report",
         [&] {
             // This row comes last because it leaves the approval tab selected, while the draft is
             // opened from the user's own list.
             chooseTab(ExpenseTab::toApprove);
             ASSERT_TRUE(waitFor([&] { return view->pendingSection()->model()->rowCount() == 4; }));
             openReport(view->pendingSection(), 13);
         },
         [&] { return static_cast<QWidget*>(submitted()); }, [&] { return submitted()->reasonField(); },
         [&] { type(submitted()->reasonField(), QStringLiteral("Justificatif manquant")); }},
    };
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *rig.api, [&] { return writes().size(); });
}

TEST_F(ExpenseReportsViewTest, AManagerDecidesOnASubmittedReportFromItsSheet)
{
    chooseTab(ExpenseTab::toApprove);
    ASSERT_TRUE(waitFor([&] { return view->pendingSection()->model()->rowCount() == 4; }));
    // Entrée on a row opens it, as a click does.
    GlassRowList* list = view->pendingSection()->list();
    list->setFocus();
    // The row is found by id and made current without opening anything, so the sheet that follows
    // is the work of the Return key alone.
    list->setCurrentIndex(list->model()->index(rowOf(view->pendingSection(), 13), 0));
    frame->key(list, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return view->detailSheet() && view->detailSheet()->report().id == 13; }));
    ReportDetailSheet* sheet = view->detailSheet();
    EXPECT_EQ(sheet->statusBadge()->text(), "En attente de validation");
    EXPECT_EQ(sheet->ownerLabel()->text(), "Julien Petit");
    EXPECT_TRUE(sheet->approveButton()->isVisible());
    EXPECT_TRUE(sheet->rejectButton()->isVisible());
    EXPECT_TRUE(sheet->reasonField()->isVisible());
    EXPECT_FALSE(sheet->deleteButton()->isVisible());
    EXPECT_FALSE(sheet->addLineForm()->isVisible());
    // The sample's line as it stands on the sample company's day.
    EXPECT_EQ(sheet->lineList()->model()->index(2, 0).data().toString().toStdString(),
              testing::SampleShift(testing::kExpensesSampleDay, testing::kSampleToday)
                  .text("Indemnités kilométriques, 2025-10-21, Lyon – Annecy aller-retour, 300 km · cumul annuel avant : 1820 km, 218.16 €"));
    EXPECT_FALSE(testing::shoot(*sheet, sheet->size(), QStringLiteral("expenses-submitted-sheet")).isEmpty());
    // Every part of the sheet that scrolls has the slim bar of the rest of the application.
    int scrolling = 0;
    for (QAbstractScrollArea* area : sheet->findChildren<QAbstractScrollArea*>()) {
        if (area->window() != sheet || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue; // a pop-up list, or a list as tall as its rows
        ++scrolling;
        EXPECT_LE(area->verticalScrollBar()->sizeHint().width(), 10) << area->metaObject()->className();
    }
    // Without this, a sheet in which no scrolling part was found would pass the loop unchecked.
    EXPECT_GT(scrolling, 0);

    frame->click(sheet->approveButton());
    ASSERT_TRUE(waitFor([&] { return sheet->statusBadge()->text() == "Approuvée et comptabilisée"; }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/expenses/reports/13/approve");
    EXPECT_TRUE(sheet->unapproveButton()->isVisible());
    EXPECT_FALSE(sheet->approveButton()->isVisible());
    // The list behind the sheet is refreshed on its own, possibly after the badge has changed, so
    // it gets a wait of its own.
    ASSERT_TRUE(waitFor([&] { return rowOf(view->pendingSection(), 13) < 0; })); // decided: off the list
    frame->click(sheet->closeButton());
    EXPECT_FALSE(view->sheet());
    // The keyboard is back on the list that opened the sheet, on no row: the
    // report left it, and no other report was chosen.
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(list->currentIndex().isValid());
    // With no current row, Down goes to the first one. Had a neighbour of the removed report been
    // chosen silently, the result would be another row.
    frame->key(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST_F(EmployeeExpenseReportsViewTest, AnEmployeeNeitherSeesTheApprovalTabNorDecides)
{
    EXPECT_EQ(view->shownTabs(), (std::vector<ExpenseTab> {ExpenseTab::mine, ExpenseTab::vehicles}));
    EXPECT_EQ(view->tabBar()->count(), 2);
    ReportsListSection* mine = view->myReportsSection();
    ASSERT_EQ(mine->model()->rowCount(), 4);
    // The row count alone would not show whose reports these are, so the owner is compared on each
    // row.
    for (int row = 0; row < mine->model()->rowCount(); ++row)
        EXPECT_EQ(mine->model()->record(row).userName, "Karim Haddad");

    ReportDetailSheet* sheet = openReport(mine, 22); // his own submitted report
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->statusBadge()->text(), "En attente de validation");
    EXPECT_FALSE(sheet->approveButton()->isVisible());
    EXPECT_FALSE(sheet->rejectButton()->isVisible());
    EXPECT_FALSE(sheet->reasonField()->isVisible());
    EXPECT_FALSE(sheet->unapproveButton()->isVisible());
    EXPECT_FALSE(sheet->submitButton()->isVisible());

    // A rejected report shows its reason and no action.
    frame->click(sheet->closeButton());
    // The pointer is replaced with the sheet of the second report; the one closed just before must
    // not be used any more.
    sheet = openReport(mine, 11);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->statusBadge()->text(), "Rejetée");
    EXPECT_TRUE(sheet->rejectionNote()->isVisible());
    EXPECT_EQ(sheet->rejectionNote()->text(), "Motif du rejet : Justificatif du péage de Vienne manquant.");
    EXPECT_FALSE(sheet->deleteButton()->isVisible());

    // The new-report sheet has no person picker for him.
    frame->click(sheet->closeButton());
    frame->click(view->actionButton());
    ASSERT_TRUE(view->newReportSheet());
    EXPECT_FALSE(view->newReportSheet()->showsPersonPicker());
    EXPECT_FALSE(testing::shoot(*view->newReportSheet(), view->newReportSheet()->size(),
                                QStringLiteral("expenses-new-report-employee")).isEmpty());
}

TEST_F(ExpenseReportsViewTest, TheVehiclesSectionShowsTheScaleAndDeletesByKeyAfterAsking)
{
    chooseTab(ExpenseTab::vehicles);
    VehiclesSection* section = view->vehiclesSection();
    // Both conditions are needed: the rows can be there while a read is still running, and a later
    // answer could rebuild the list under the checks below.
    ASSERT_TRUE(waitFor([&] { return section->model()->rowCount() == 5 && !vm().isLoadingVehicles(); }));
    EXPECT_TRUE(section->showsScaleNote());
    EXPECT_TRUE(section->scaleNote()->text().startsWith("Barème kilométrique 2025"));
    EXPECT_EQ(section->model()->index(0, 0).data().toString(), "Peugeot 308 SW, 5 CV · Diesel");
    frame->shoot(QStringLiteral("expenses-vehicles"), QSize(1280, 720));

    GlassRowList* list = section->list();
    // The fourth row holds the vehicle with id 5, as the DELETE below shows. Row and id differ, so
    // sending the row's position by mistake would be noticed.
    const QModelIndex berlingo = list->model()->index(3, 0);
    // The caller owns the menu. It is only inspected, not opened, and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(list->makeRowMenu(berlingo));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Supprimer le véhicule Citroën Berlingo (vendu)");
    list->setFocus();
    list->setCurrentIndex(berlingo);
    frame->key(list, Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return list->deleteQuestionBox() && list->deleteQuestionBox()->isVisible(); }));
    QMessageBox* question = list->deleteQuestionBox();
    EXPECT_EQ(question->text(), "Supprimer le véhicule Citroën Berlingo (vendu) ?");
    // The Delete key has only raised the question so far; nothing may be sent before it is
    // answered.
    EXPECT_TRUE(writes().empty());
    // The confirming button is found by its label, so the test does not depend on the order in
    // which the platform lays out the buttons of a message box.
    for (QAbstractButton* button : question->buttons())
        if (button->text() == "Supprimer")
            button->click();
    // Waits for five rows to become four, which shows that the deletion went through and that the
    // list followed it.
    ASSERT_TRUE(waitFor([&] { return section->model()->rowCount() == 4; }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "DELETE");
    EXPECT_EQ(writes()[0].target, "/api/v1/expenses/vehicles/5");
}

} // namespace
} // namespace vermix
