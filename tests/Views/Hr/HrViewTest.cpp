// The HR screen under the offscreen platform, over a view model on the fake
// server: what the dashboard, each list tab, the form sheets and the employee
// record show, and what their clicks and keys send.

#include "Views/Hr/HrView.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/Hr/EmployeeDetailSheet.hpp"
#include "Views/Hr/HrComponents.hpp"
#include "Views/Hr/HrDashboardSection.hpp"
#include "Views/Hr/HrFormSheet.hpp"
#include "Views/Hr/HrListSection.hpp"
#include "Views/Hr/HrRowList.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "Models/WireWriter.hpp"
#include "support/FakeServerHr.hpp"
#include "support/HeldKeys.hpp"
#include "support/FakeServerSampleShift.hpp"
#include "support/HeldAnswer.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

// A text of HR's sample as the server shows it on the sample company's day.
QString moved(const char* sample)
{
    // Shifts the dates inside a sample text by the distance from the sample's own day to the
    // tests' today. Expectations can so be written with the sample's dates, and texts without a
    // date, such as "Services", can go through it as well.
    return QString::fromStdString(testing::SampleShift(testing::kHrSampleDay, testing::kSampleToday).text(sample));
}

using testing::FakeReply;
using testing::FakeServer;
using testing::runTask;
using testing::settleEvents;

// Gives the result back instead of failing by itself, so that each caller decides between EXPECT
// and ASSERT. The condition is called again and again while events run, so it must have no side
// effect.
bool waitFor(const std::function<bool()>& condition)
{
    // Ten seconds is an upper bound, not a delay: the wait ends as soon as the condition holds.
    const bool ok = QTest::qWaitFor(condition, 10000);
    // Runs after a time-out too, so that what the condition's last events queued is handled before
    // the caller looks at the widgets.
    settleEvents();
    return ok;
}

// Failure messages and SCOPED_TRACE take a std::string where a QString would not print readably.
std::string text(const QString& q)
{
    return q.toStdString();
}

// Collects the texts that would show if `root` were shown: visibility is asked relative to `root`,
// so a hidden ancestor above it does not matter, while a label hidden itself or inside a hidden
// part of `root` is left out.
QStringList labelTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root))
            out << label->text();
    return out;
}

// The members are built in the order they are declared, and that order matters: `hr` is written by
// the lambda given to `rig`, `vm` refers into `rig`, `view` needs `vm`, and `frame` needs `view`.
// Were `hr` declared after `rig`, its own initialisation to null would follow the lambda's
// assignment.
class HrViewTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::FakeHr> hr;
    testing::ModuleRig<HrViewModel> rig {[this](FakeServer& server) { hr = testing::installHr(server); }};
    HrViewModel& vm = *rig.vm;
    HrView* view = new HrView(vm);
    testing::ScreenFrame frame {view, {.size = QSize(1180, 900), .scrolls = true}};

    // Clicks the tab as a user would instead of setting it on the view model. The position in
    // allHrTabs() serves as the index in the bar, so both must keep the same order; a tab absent
    // from the list would give an index past the last one.
    void chooseTab(HrTab tab)
    {
        const auto& tabs = allHrTabs();
        const int index = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
        frame.click(view->tabBar(), view->tabBar()->tabRect(index).center());
    }

    // Meant for lists that hold rows: on an empty one the wait runs to its time limit and fails.
    // The section is returned even then, so callers that index rows check them first.
    HrListSection* listOn(HrTab tab)
    {
        chooseTab(tab);
        HrListSection* section = view->section(tab);
        EXPECT_TRUE(waitFor([&] { return section->model()->rowCount() > 0; }));
        return section;
    }

    // Rows are looked up by record id because a list read again may place the record elsewhere.
    // Gives -1 for a record not listed, which must not be passed on to record().
    int rowOf(HrListSection* section, std::int64_t id) const
    {
        for (int row = 0; row < section->model()->rowCount(); ++row)
            if (section->model()->record(row).id == id)
                return row;
        return -1;
    }

    // Clicks a button that the delegate paints, which is no widget of its own, so the mouse event
    // goes to the viewport at the button's rectangle. The ASSERT leaves this helper alone; the
    // calling test goes on after it.
    void clickRowButton(GlassRowList* list, int row, const QString& id)
    {
        const QRect rect = list->buttonRect(row, id);
        ASSERT_FALSE(rect.isEmpty()) << id.toStdString();
        frame.bringIntoView(list->viewport(), rect.center());
        // The rectangle is asked for a second time because bringing it into view may have scrolled
        // the list, which would leave the first one out of date.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->buttonRect(row, id).center());
        settleEvents();
    }
};

// Follows one load through its three states: nothing loaded, loading, and loaded.
TEST_F(HrViewTest, BeforeTheFirstLoadTheDashboardIsEmptyThenShowsItsCardsAndPanels)
{
    EXPECT_TRUE(labelTexts(view->dashboard()).contains(QStringLiteral("Aucune donnée RH chargée.")));
    // The task is kept and run to its end further down, which leaves a moment where the load is
    // under way and the loading row can be seen.
    auto loading = vm.load();
    view->refresh(); // before any answer can arrive
    EXPECT_TRUE(view->loadingRow()->isVisibleTo(view));
    runTask(std::move(loading));
    settleEvents();
    EXPECT_FALSE(view->loadingRow()->isVisible());

    const auto cards = view->dashboard()->findChildren<hrui::HrKpiCard*>();
    ASSERT_EQ(cards.size(), 4);
    QStringList values;
    for (const auto* card : cards)
        values << card->accessibleName();
    // An accessible name carries both the card's title and its value, so comparing the lists
    // checks the titles, the figures and the order of the cards at once.
    EXPECT_EQ(values, (QStringList {QStringLiteral("Actifs : 7"), QStringLiteral("En congé : 1"),
                                    QStringLiteral("Congés à valider : 4"),
                                    QStringLiteral("Coût paie mensuel : 26497 €")}));
    const QStringList texts = labelTexts(view->dashboard());
    for (const char* expected : {"Services", "Études", "Chantiers", "Contrats", "apprentice", "Échéances",
                                 "Karim Haddad", "CDD · 2025-12-31"})
        EXPECT_TRUE(texts.contains(moved(expected))) << expected;
    // A panel with rows must not show its empty text beside them.
    EXPECT_FALSE(texts.contains(QStringLiteral("Aucun service renseigné.")));
}

// The scripted summary has its figures but leaves out the lists behind the panels; a missing list
// must read as an empty one. The payroll of 12500.4 also shows that the card drops the cents:
// "12500 €".
TEST_F(HrViewTest, ASummaryWithoutListsShowsEachPanelsEmptyText)
{
    rig.server->reply("GET", "/api/v1/hr/summary",
                      FakeReply::json(200, R"({"active_employees": 0, "on_leave": 0, "pending_leaves": 0,)"
                                           R"("approved_leave_days": 0, "monthly_payroll": 12500.4,)"
                                           R"("draft_payslips": 0, "paid_payslips": 0})"));
    runTask(vm.load());
    settleEvents();
    const QStringList texts = labelTexts(view->dashboard());
    for (const char* expected : {"Aucun service renseigné.", "Aucun contrat actif.", "Aucune échéance à 60 jours.",
                                 "12500 €"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
}

// A failed summary must not block the screen: the banner names the failure with the server's own
// message, and a list tab opened afterwards still loads.
TEST_F(HrViewTest, AFailedFirstLoadShowsTheBannerAboveUsableTabs)
{
    rig.server->reply("GET", "/api/v1/hr/summary", FakeReply::error(503, "Service RH indisponible"));
    runTask(vm.load());
    settleEvents();
    EXPECT_TRUE(view->errorBanner()->isVisible());
    EXPECT_EQ(view->errorLabel()->text(),
              QStringLiteral("Impossible de charger les ressources humaines : Service RH indisponible"));
    // Drops the scripted 503 first, then installs the sample again. `hr` is reassigned so that it
    // refers to the data now being served.
    rig.server->clearScripts();
    hr = testing::installHr(*rig.server);
    HrListSection* leaves = listOn(HrTab::leaves);
    EXPECT_EQ(leaves->model()->rowCount(), 12);
}

TEST_F(HrViewTest, EachListTabShowsItsRowsAndItsEmptyText)
{
    runTask(vm.load());
    // Titles are compared as written, while subtitles go through moved() since they hold dates.
    // The row counts are those of the whole sample, so a change to the sample must be carried over
    // here.
    const struct {
        HrTab tab;
        int rows;
        const char* firstTitle;
        const char* firstSubtitle;
    } cases[] = {
        {HrTab::employees, 8, "Julien Petit", "Architecte associé · Études"},
        {HrTab::leaves, 12, "Camille Dubois", "Congés payés · 2025-12-29 → 2026-01-02 · 4.0 j"},
        {HrTab::timesheets, 137, "Julien Petit", "2025-11-28 · 09:00-17:30 · 7.50 h"},
        {HrTab::payslips, 24, "Julien Petit", "Novembre 2025 · brut 3600 € · net 2636 €"},
        {HrTab::contracts, 8, "Julien Petit", "CDI · 2020-09-01 → —"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(hrTabTitle(c.tab)));
        HrListSection* section = listOn(c.tab);
        EXPECT_TRUE(section->isVisible());
        EXPECT_FALSE(section->showsEmptyText());
        ASSERT_EQ(section->model()->rowCount(), c.rows);
        const HrRowItem& first = section->model()->record(0);
        EXPECT_EQ(first.title, QString::fromUtf8(c.firstTitle));
        EXPECT_EQ(first.subtitle, moved(c.firstSubtitle));
        // The id given through the model's role must be that of the record shown in the row, or an
        // action started from an index would reach another record.
        EXPECT_EQ(section->model()->index(0).data(RowRecordIdRole).toLongLong(), first.id);
    }
    EXPECT_EQ(view->section(HrTab::contracts)->model()->record(0).trailing, QStringLiteral("3600 €"));

    // The payslips tab already holds 24 rows from the loop. Choosing it again reads the list anew,
    // and the empty answer must replace those rows, not leave them in place.
    rig.server->reply("GET", "/api/v1/hr/payslips", FakeReply::json(200, R"({"payslips": []})"));
    chooseTab(HrTab::payslips);
    ASSERT_TRUE(waitFor([&] { return view->section(HrTab::payslips)->showsEmptyText(); }));
    EXPECT_TRUE(labelTexts(view->section(HrTab::payslips)).contains(QStringLiteral("Aucun bulletin préparé.")));
}

// Follows one leave from its buttons to the server and back to its row, then does the same for a
// payslip through the row's menu. Leave 52 is pending and offers two choices; leave 41 is already
// approved and offers none.
TEST_F(HrViewTest, WorkflowButtonsFollowTheStatusAndSendTheirAction)
{
    runTask(vm.load());
    HrListSection* leaves = listOn(HrTab::leaves);
    GlassRowList* list = leaves->list();
    const int pending = rowOf(leaves, 52);
    ASSERT_GE(pending, 0);
    // buttons() lays out what is painted and so needs the row's rectangle; rowActions() lists the
    // row's actions without any geometry. Both depend on the status, so each is checked on one of
    // the two leaves.
    const auto buttons = list->rowDelegate()->buttons(list->visualRect(leaves->model()->index(pending)),
                                                      leaves->model()->index(pending));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].id, QStringLiteral("approve"));
    EXPECT_EQ(buttons[1].id, QStringLiteral("refuse"));
    const int approved = rowOf(leaves, 41);
    EXPECT_TRUE(list->rowDelegate()->rowActions(leaves->model()->index(approved)).empty());

    clickRowButton(list, pending, QStringLiteral("approve"));
    // The first read came from opening the tab, so a count of two means that the list was asked
    // for again after the approval.
    ASSERT_TRUE(waitFor([&] { return hr->leave(52)->status == "approved" && rig.count("GET", "/api/v1/hr/leaves") >= 2; }));
    // The server counts a read when it arrives, before the model has the answer, so the row itself
    // is waited for too. It is looked up again on each try because the reload may move it.
    ASSERT_TRUE(waitFor([&] { return leaves->model()->record(rowOf(leaves, 52)).buttons.empty(); }));
    EXPECT_EQ(leaves->model()->record(rowOf(leaves, 52)).pillLabel, QStringLiteral("Approuvé"));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Congé mis à jour."));

    // The payslip menu says what it does and to which record; its choice finds the record by id.
    HrListSection* payslips = listOn(HrTab::payslips);
    const int validated = rowOf(payslips, 513);
    // The menu is never opened on screen: its action is triggered directly. It belongs to the
    // caller, hence the delete at the end.
    QMenu* menu = payslips->list()->makeRowMenu(payslips->model()->index(validated));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), moved("Marquer payé le bulletin de Karim Haddad novembre 2025"));
    menu->actions()[0]->trigger();
    ASSERT_TRUE(waitFor([&] { return hr->payslip(513)->status == "paid"; }));
    delete menu;
}

// Between an action's answer and its list read again, a row still shows its
// record as it was: it offers none of that status's buttons meanwhile.
TEST_F(HrViewTest, ARowOffersNoButtonOfItsFormerStatusWhileItsListIsReadAgain)
{
    // One row for each kind of record with a workflow. `action` is the button's id and also the
    // last part of the route it posts to, which the check of the target relies on.
    struct Case {
        const char* name;
        HrTab tab;
        std::int64_t record;
        QString action;
        const char* list;
        std::vector<QString> after; // the buttons of the new status
    };
    // A refused leave and an approved time entry have nothing left to decide, so their rows end
    // without buttons. A validated payslip goes on to its next step, "mark-paid".
    const std::vector<Case> cases {
        {"leave request", HrTab::leaves, 52, QStringLiteral("refuse"), "/api/v1/hr/leaves", {}},
        {"time entry", HrTab::timesheets, 437, QStringLiteral("approve"), "/api/v1/hr/timesheets", {}},
        {"payslip", HrTab::payslips, 511, QStringLiteral("validate"), "/api/v1/hr/payslips", {QStringLiteral("mark-paid")}},
    };
    runTask(vm.load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HrListSection* section = listOn(c.tab);
        GlassRowList* list = section->list();
        // Having rows is not enough to click: the button must have been given a rectangle too.
        ASSERT_TRUE(waitFor([&] { return !list->buttonRect(rowOf(section, c.record), c.action).isEmpty(); }));
        // Opening the tab has already read the list, so the reload is recognised by one more read
        // than at this point, not by a fixed number.
        const std::size_t reads = rig.count("GET", c.list);
        {
            // Holds back the answer to the reload, and no longer than this block: the new rows can
            // arrive once it goes out of scope.
            testing::HeldAnswer listRead(*rig.server, "GET", c.list);
            clickRowButton(list, rowOf(section, c.record), c.action);
            // One more read means that the action was answered and the reload asked for. As its
            // answer is held, the model still has the old record, which is the moment under test.
            ASSERT_TRUE(waitFor([&] { return rig.count("GET", c.list) == reads + 1; }));
            const QModelIndex index = section->model()->index(rowOf(section, c.record));
            EXPECT_TRUE(list->rowDelegate()->buttons(list->visualRect(index), index).empty());
            EXPECT_TRUE(list->rowDelegate()->rowActions(index).empty());
            // Goes past the painted buttons and asks for the action by record id: the list must
            // refuse it as well, not merely hide the button.
            EXPECT_FALSE(list->runAction(QVariant::fromValue<qint64>(c.record), c.action));
        }
        ASSERT_TRUE(waitFor([&] { return testing::exchangesDone(*rig.api) && !vm.isAnyWriteRunning(); }));
        // One write in total shows that the refused runAction sent nothing.
        ASSERT_EQ(rig.writes().size(), 1u);
        EXPECT_EQ(rig.writes()[0].target, std::string(c.list) + "/" + std::to_string(c.record) + "/" + c.action.toStdString());
        const QModelIndex index = section->model()->index(rowOf(section, c.record));
        std::vector<QString> offered;
        for (const RowButton& button : list->rowDelegate()->buttons(list->visualRect(index), index))
            offered.push_back(button.id);
        EXPECT_EQ(offered, c.after);
        // The next case expects exactly one write of its own, so this case's requests must not be
        // counted with it.
        rig.server->clearRequests();
    }
}

TEST_F(HrViewTest, EntreePressedAgainOrHeldOnALeaveRequestDecidesNothingAndApproveChosenWithTheArrowsRunsOnce)
{
    runTask(vm.load());
    HrListSection* leaves = listOn(HrTab::leaves);
    GlassRowList* list = leaves->list();
    ASSERT_GE(rowOf(leaves, 52), 0);
    // The action's text is taken from the row instead of being written out here, since the
    // keyboard check picks the choice by that text.
    QString approve;
    for (const RowAction& action : list->rowDelegate()->rowActions(leaves->model()->index(rowOf(leaves, 52))))
        if (action.id == QLatin1String("approve"))
            approve = action.text;
    ASSERT_FALSE(approve.isEmpty());
    // Hands the shared keyboard check what it needs: how to put the keyboard on the row, how many
    // writes were sent, when the exchanges are over, which choice to make, and what must hold at
    // the end. The last condition asks for exactly one write, so an approval sent twice fails even
    // though the status would look right.
    const testing::RowKeysCase request {
        "a leave request",
        [&] { return testing::keyboardOnRow(list, rowOf(leaves, 52)); },
        [&] { return rig.writes().size(); }, [&] { return testing::exchangesDone(*rig.api); }, approve,
        [&] { return hr->leave(52)->status == "approved" && rig.writes().size() == 1; }};
    testing::checkRowKeys(request);
}

// Also covers what an employee's row shows: the action's wording, the name and initials used when
// there is no full name, and the leave pill.
TEST_F(HrViewTest, EnterOnAnEmployeeOpensTheRecordSheet)
{
    runTask(vm.load());
    HrListSection* employees = listOn(HrTab::employees);
    GlassRowList* list = employees->list();
    EXPECT_EQ(list->rowDelegate()->rowActions(employees->model()->index(0)).front().text,
              QStringLiteral("Ouvrir la fiche de Julien Petit"));
    EXPECT_EQ(employees->model()->record(3).title, QStringLiteral("Léa Fontaine")); // no full name on file
    EXPECT_EQ(employees->model()->record(3).avatar, QStringLiteral("LF"));
    EXPECT_EQ(employees->model()->record(2).pillLabel, QStringLiteral("En congé"));

    // Both are needed: the focus brings the key to the list, and the current index tells the list
    // which employee it concerns.
    list->setFocus();
    list->setCurrentIndex(employees->model()->index(0));
    frame.key(list, Qt::Key_Return);
    // The record is read from the server first, so the sheet is waited for, unlike the forms,
    // which are there right after the click.
    ASSERT_TRUE(waitFor([&] { return qobject_cast<EmployeeDetailSheet*>(view->sheet()) != nullptr; }));
    auto* sheet = view->sheet();
    const QStringList texts = labelTexts(sheet);
    for (const char* expected : {"Julien Petit", "Architecte associé · Études", "Contrats", "CDI",
                                 "2020-09-01 · 3600 €", "active", "Dernières absences", "15.0 j"})
        EXPECT_TRUE(texts.contains(moved(expected))) << expected;
    const auto cards = sheet->findChildren<hrui::HrKpiCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->valueText(), QStringLiteral("7.0 j"));
    EXPECT_EQ(cards[1]->valueText(), QStringLiteral("3.5 j"));
    EXPECT_LE(sheet->width(), 720);
    testing::shoot(*sheet, sheet->size(), QStringLiteral("hr-employee-detail"));

    // Closing the dialog must also clear the sheet in the view model; otherwise the two would
    // disagree on whether one is open.
    sheet->reject();
    settleEvents();
    EXPECT_FALSE(vm.activeSheet().has_value());
}

// Tried from the contracts tab because that tab has a button of its own for contracts: the
// header's button must still open the employee form.
TEST_F(HrViewTest, AddOpensTheEmployeeFormWhateverTheTab)
{
    runTask(vm.load());
    listOn(HrTab::contracts);
    frame.click(view->addButton());
    auto* sheet = qobject_cast<HrFormSheet*>(view->sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->kind(), HrSheetKind::Kind::employeeForm);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Nouveau collaborateur"));
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Créer"));
}

// Goes through the whole life of the form: defaults, a refused entry that keeps it open, then a
// valid one that is sent and closes it.
TEST_F(HrViewTest, TheContractSheetShowsItsDefaultsAndSendsWhatIsTyped)
{
    runTask(vm.load());
    HrListSection* contracts = listOn(HrTab::contracts);
    frame.click(contracts->actionButton());
    auto* sheet = qobject_cast<HrFormSheet*>(view->sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(520, 620));
    // Finds the field by name at each call, so no pointer to a field is kept from one sheet to the
    // next.
    const auto field = [&](const char* name) { return frame.find<QLineEdit>(QString::fromUtf8(name)); };
    ASSERT_NE(field("Salaire brut mensuel"), nullptr);
    EXPECT_EQ(field("Salaire brut mensuel")->text(), QStringLiteral("2800"));
    EXPECT_EQ(field("Heures / semaine")->text(), QStringLiteral("35"));
    EXPECT_EQ(field("Congés annuels")->text(), QStringLiteral("25"));
    EXPECT_EQ(field("RTT")->text(), QStringLiteral("0"));
    EXPECT_TRUE(field("Fin éventuelle")->text().isEmpty());
    auto* type = frame.find<QComboBox>(QStringLiteral("Type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), QStringLiteral("CDI"));
    auto* employee = frame.find<QComboBox>(QStringLiteral("Collaborateur"));
    ASSERT_NE(employee, nullptr);
    // The choice offers the same eight people as the employees tab.
    EXPECT_EQ(employee->count(), 8);
    EXPECT_EQ(employee->currentText(), QStringLiteral("Julien Petit"));
    testing::shoot(*sheet, sheet->size(), QStringLiteral("hr-contract-form"));

    // A salary that does not read is refused by name; the sheet keeps it.
    QLineEdit* salary = field("Salaire brut mensuel");
    // Selecting the default first makes the typed text replace "2800" instead of being added to
    // it.
    salary->selectAll();
    // The last two characters are capital letters O, not zeros, and they are what makes the text
    // unreadable. The space is not at fault: "3 125,50" is accepted below.
    QTest::keyClicks(salary, QStringLiteral("2 8OO"));
    frame.click(sheet->actionButton());
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Salaire brut mensuel — Saisie invalide : « 2 8OO » n'est pas un nombre."));
    EXPECT_EQ(view->sheet(), sheet);
    // The refusal happens before anything is sent, so the server must have received no write.
    EXPECT_TRUE(rig.writes().empty());

    salary->selectAll();
    // Typed the French way, with a space between thousands and a decimal comma: it must reach the
    // server as 3125.5.
    QTest::keyClicks(salary, QStringLiteral("3 125,50"));
    // Setting the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so the signal is emitted by hand to have the form take the value.
    type->setCurrentIndex(type->findText(QStringLiteral("internship")));
    emit type->activated(type->currentIndex());
    // Index 5 is the sixth person in the list, whose id is the 6 expected in the body.
    employee->setCurrentIndex(5);
    emit employee->activated(5);
    frame.click(sheet->actionButton());
    ASSERT_TRUE(waitFor([&] { return !rig.writes().empty() && !view->sheet(); }));
    const std::string body = rig.writes().front().plainBody();
    // The fragment spans two neighbouring keys, so it also depends on the order in which the
    // record's fields are written.
    EXPECT_NE(body.find(R"("employee_id":6,"contract_type":"internship")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("gross_monthly_salary":3125.5)"), std::string::npos) << body;
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Contrat créé."));
}

TEST_F(HrViewTest, ARefusedFormPutsTheKeyboardInTheFieldAtFaultAndSendsNothing)
{
    runTask(vm.load());
    // A case opens one form, types into some of its fields and names the field that must be
    // refused and given the keyboard.
    struct Case {
        std::function<void()> open;
        std::vector<std::pair<QString, QString>> typed; // field, text
        QString fault;
    };
    // The first case leaves "Nom" empty between two filled fields. In the leave case the end, 2
    // May, comes before the start, 10 May, and the end is the one blamed. "deux", "1h" and "cent"
    // are not numbers; the payslip's month "3" reads well, so the fault falls on "Prime".
    const Case cases[] {
        {[&] { vm.openEmployeeForm(); }, {{"Prénom", "Lea"}, {"Poste", "Comptable"}}, "Nom"},
        {[&] { vm.openContractForm(); }, {{"Fin éventuelle", "2001-01-31"}}, "Fin éventuelle"},
        // Below the sheet's fold: scrolled into view.
        {[&] { vm.openContractForm(); }, {{"RTT", "deux"}}, "RTT"},
        {[&] { vm.openLeaveForm(); }, {{"Début", "2030-05-10"}, {"Fin", "2030-05-02"}}, "Fin"},
        {[&] { vm.openTimesheetForm(); }, {{"Pause (minutes)", "1h"}}, "Pause (minutes)"},
        {[&] { vm.openPayslipForm(); }, {{"Mois", "3"}, {"Prime", "cent"}}, "Prime"},
    };
    for (const Case& c : cases) {
        c.open();
        settleEvents();
        auto* sheet = qobject_cast<HrFormSheet*>(view->sheet());
        ASSERT_NE(sheet, nullptr);
        // Qt reports no focus widget while the application has no active window, so the sheet's
        // window must be active before the focus can be checked.
        ASSERT_TRUE(testing::activateWindowOf(sheet));
        for (const auto& [name, typed] : c.typed)
            frame.retype(frame.find<QLineEdit>(name), typed);
        frame.click(sheet->actionButton());
        QLineEdit* fault = frame.find<QLineEdit>(c.fault);
        EXPECT_EQ(QApplication::focusWidget(), fault) << text(sheet->windowTitle()) << " / " << text(c.fault);
        // Having the focus is not enough: a field scrolled out of its area has an empty visible
        // region, so this fails if the form does not scroll to it.
        EXPECT_FALSE(fault->visibleRegion().isEmpty()) << text(c.fault);
        EXPECT_EQ(view->sheet(), sheet);
        // The refused sheet stays open, so it is closed through the view model before the next
        // case opens its own.
        vm.setActiveSheet(std::nullopt);
        settleEvents();
    }
    // Checked once after the loop, on requests never cleared in between, so it covers every case.
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(HrViewTest, EachSheetOpensOnItsFirstFieldAndReturnSendsNothing)
{
    runTask(vm.load());
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    using Kind = HrSheetKind::Kind;
    // The form of `kind`, once it is the sheet shown.
    const auto form = [&](Kind kind) {
        auto* sheet = qobject_cast<HrFormSheet*>(view->sheet());
        return sheet && sheet->kind() == kind ? sheet : nullptr;
    };
    // The table is built before any sheet exists, so it holds functions that look the sheet up
    // when called. `kind` is captured by copy because the parameter is gone by then.
    const auto formSheet = [&](Kind kind) { return [&form, kind] { return static_cast<QWidget*>(form(kind)); }; };
    // Reads the button straight from the form, so it may be called only while the form of that
    // kind is shown.
    const auto action = [&](Kind kind) { return [&form, kind] { return static_cast<QAbstractButton*>(form(kind)->actionButton()); }; };
    const auto field = [&](const char* name) { return frame.find<QLineEdit>(QString::fromUtf8(name)); };
    const auto employee = [&] { return static_cast<QWidget*>(frame.find<QComboBox>(QStringLiteral("Collaborateur"))); };
    // `name` and `text` are copied into the returned function, as they are parameters that end
    // with this call.
    const auto retype = [&](const char* name, const QString& text) { return [&, name, text] { frame.retype(field(name), text); }; };
    const auto posts = [&](const char* path) { return [this, path] { return rig.count("POST", path); }; };
    const auto record = [&] { return qobject_cast<EmployeeDetailSheet*>(view->sheet()); };
    // A row gives a way to open the sheet, the sheet, the widget that must have the keyboard
    // first, what to type to make the form valid, its button and the count of its posts. The
    // employee record stops after the fourth, as it has nothing to send.
    const testing::SheetKeysRow rows[] {
        {"employee", [&] { vm.openEmployeeForm(); }, formSheet(Kind::employeeForm),
         [&] { return static_cast<QWidget*>(field("Prénom")); },
         [&] {
             // Unlike the other forms, this one has no defaults for the name and the position, so
             // they must be filled in before it can be sent.
             frame.retype(field("Prénom"), QStringLiteral("Lea"));
             frame.retype(field("Nom"), QStringLiteral("Roux"));
             frame.retype(field("Poste"), QStringLiteral("Comptable"));
         },
         action(Kind::employeeForm), posts("/api/v1/hr/employees")},
        // The other forms open right, with their defaults.
        {"contract", [&] { vm.openContractForm(); }, formSheet(Kind::contractForm), employee,
         retype("Salaire brut mensuel", QStringLiteral("2800")), action(Kind::contractForm), posts("/api/v1/hr/contracts")},
        {"leave", [&] { vm.openLeaveForm(); }, formSheet(Kind::leaveForm), employee,
         [&] { frame.retype(field("Fin"), vm.text(HrText::leaveStartDate)); }, action(Kind::leaveForm),
         posts("/api/v1/hr/leaves")},
        {"time entry", [&] { vm.openTimesheetForm(); }, formSheet(Kind::timesheetForm), employee,
         retype("Pause (minutes)", QStringLiteral("60")), action(Kind::timesheetForm), posts("/api/v1/hr/timesheets")},
        {"payslip", [&] { vm.openPayslipForm(); }, formSheet(Kind::payslipForm), employee, retype("Prime", QStringLiteral("0")),
         action(Kind::payslipForm), posts("/api/v1/hr/payslips")},
        // No field: the record's scrolling content.
        {"employee record", [&] { runTask(vm.openDetail(vm.employees()[0])); }, [&] { return static_cast<QWidget*>(record()); },
         [&] { return static_cast<QWidget*>(record()->scrollArea()); }},
    };
    // The total of writes is handed over beside each row's own count of posts, so that a request
    // sent to some other route is noticed too.
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *rig.api, [&] { return rig.writes().size(); });
}

// This form is worded differently from the employee form, whose button says "Créer".
TEST_F(HrViewTest, TheTimesheetSheetSaysEnregistrerAndHasItsDefaults)
{
    runTask(vm.load());
    HrListSection* timesheets = listOn(HrTab::timesheets);
    frame.click(timesheets->actionButton());
    auto* sheet = qobject_cast<HrFormSheet*>(view->sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Enregistrer"));
    EXPECT_EQ(frame.find<QLineEdit>(QStringLiteral("Arrivée (HH:mm)"))->text(), QStringLiteral("09:00"));
    EXPECT_EQ(frame.find<QLineEdit>(QStringLiteral("Départ (HH:mm)"))->text(), QStringLiteral("18:00"));
    EXPECT_EQ(frame.find<QLineEdit>(QStringLiteral("Pause (minutes)"))->text(), QStringLiteral("60"));
    EXPECT_EQ(frame.find<QComboBox>(QStringLiteral("Lieu"))->currentText(), QStringLiteral("office"));

    // Dismissed, the sheet leaves the view model with no sheet and the texts as typed.
    vm.setText(HrText::timesheetTask, QStringLiteral("Relevés"));
    sheet->reject();
    settleEvents();
    EXPECT_FALSE(vm.activeSheet().has_value());
    EXPECT_EQ(vm.text(HrText::timesheetTask), QStringLiteral("Relevés"));
}

TEST_F(HrViewTest, TheDetailWithoutRecordShowsOnlyTheIndicator)
{
    runTask(vm.load());
    // A successful answer whose body is null: the request does not fail, yet there is no record to
    // show. The sheet must open and keep its indicator instead of showing empty headings.
    rig.server->reply("GET", "/api/v1/hr/employees/{id}", FakeReply::json(200, "null"));
    runTask(vm.openDetail(vm.employees()[0]));
    settleEvents();
    auto* sheet = qobject_cast<EmployeeDetailSheet*>(view->sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(labelTexts(sheet).isEmpty());
    EXPECT_EQ(sheet->findChildren<ActivityIndicator*>().size(), 1);
}

// Builds a record too tall for a 720 px window and checks three things: the sheet stays inside the
// window, its last row can be reached by scrolling, and the scrolling goes away when there is
// room.
TEST_F(HrViewTest, ALongRecordStaysInsideASmallWindowAndScrollsToItsLastAbsence)
{
    runTask(vm.load());
    frame.resize(QSize(1280, 720));
    // Two contracts and five absences, the last one the training.
    HrEmployeeDetailDto detail;
    detail.employee = vm.employees().at(0);
    // The list is optional in the record, so it must be created before anything is added to it;
    // the same goes for the leaves below.
    detail.contracts.emplace();
    for (const char* type : {"CDD", "CDI"}) {
        HrContractDto contract;
        // The id comes from the size before the addition, which gives 1 then 2, so no two
        // contracts share one.
        contract.id = std::int64_t(detail.contracts->size()) + 1;
        contract.contractType = type;
        contract.startDate = "2020-09-01";
        contract.grossMonthlySalary = 3600;
        contract.status = "active";
        detail.contracts->push_back(contract);
    }
    detail.leaves.emplace();
    // "training" comes last and appears once, so its label "Formation" marks the end of the record
    // without doubt.
    for (const char* type : {"paid", "rtt", "sick", "paid", "training"}) {
        HrLeaveDto leave;
        leave.id = std::int64_t(detail.leaves->size()) + 1;
        leave.leaveType = type;
        leave.startDate = "2025-03-03";
        leave.endDate = "2025-03-07";
        leave.daysCount = 5;
        leave.status = "approved";
        detail.leaves->push_back(leave);
    }
    // The reply is written from the same record type that the client reads, so the test need not
    // spell out the JSON.
    rig.server->reply("GET", "/api/v1/hr/employees/{id}", FakeReply::json(200, wire::writeRecord(detail)));
    runTask(vm.openDetail(vm.employees().at(0)));
    ASSERT_TRUE(waitFor([&] { return view->sheet() && view->sheet()->isVisible(); }));
    auto* sheet = qobject_cast<EmployeeDetailSheet*>(view->sheet());
    ASSERT_NE(sheet, nullptr);
    settleEvents();

    // The window's corner is mapped to the screen because the sheet's frame geometry is in screen
    // coordinates; compared in its own coordinates, the window would start at (0, 0).
    const QRect window(frame.root().mapToGlobal(QPoint(0, 0)), frame.root().size());
    EXPECT_TRUE(window.contains(sheet->frameGeometry()))
        << sheet->frameGeometry().height() << " px high in a window of " << window.height();
    // The small window may cost the sheet height but not width.
    EXPECT_EQ(sheet->width(), 720);

    QLabel* last = nullptr;
    // Labels scrolled out of sight are found as well, so finding this one does not yet show that
    // it can be reached; the scrolling below does.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Formation"))
            last = label;
    ASSERT_NE(last, nullptr);
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr) << "nothing scrolls: the last rows lie below the window";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settleEvents();
    // Measured after scrolling and in the sheet's coordinates, so the whole label, not just its
    // top edge, must lie inside the sheet.
    const QRect shown(last->mapTo(sheet, QPoint(0, 0)), last->size());
    EXPECT_TRUE(sheet->rect().contains(shown)) << "the last absence is at " << shown.y() << ", the sheet "
                                               << sheet->height() << " px high";

    // In a taller window the whole record shows without scrolling.
    frame.resize(QSize(1280, 1400));
    // A maximum of 0 means that there is nothing left to scroll. The layout follows the resize
    // through events, hence the wait.
    EXPECT_TRUE(waitFor([&] { return scroll->verticalScrollBar()->maximum() == 0; }));
}

// Uses no fixture because the host is what is tested here: it creates the view model and the view
// itself, from the function it is given.
TEST(HrScreenHostTest, TheHeaderButtonsStayPutWhenThePageStartsToScroll)
{
    testing::ModuleRig<HrViewModel> rig {[](FakeServer& server) { testing::installHr(server); }};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    ScreenHost* host = makeScreenHost<HrViewModel, HrView>(
        [&rig] { return std::make_unique<HrViewModel>(*rig.api, rig.toast); }, &window);
    layout->addWidget(host);
    window.resize(1280, 2400);
    window.show();
    // The view model is checked for null first, as the host may not have created it yet; the
    // employees show that its load has come through.
    ASSERT_TRUE(waitFor([&] { return host->viewModel<HrViewModel>() && !host->viewModel<HrViewModel>()->employees().empty(); }));
    HrView* view = host->view<HrView>();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = host->scrollArea()->verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 0); // all of the page fits
    // Positions are taken relative to the window, so they do not depend on which inner widget
    // scrolls.
    const auto at = [&](QWidget* w) { return w->mapTo(&window, QPoint(0, 0)); };
    const QPoint add = at(view->addButton());
    const QPoint refresh = at(view->refreshButton());

    // The height alone changes, so a button that moves does so because the page scrolls, for
    // instance if the scroll bar took some of its width.
    window.resize(1280, 300);
    ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }));
    EXPECT_EQ(at(view->addButton()), add);
    EXPECT_EQ(at(view->refreshButton()), refresh);
}

// Checks a sample of statuses for each colour. "suspended" and "inactive" share the same
// half-strength black, apart from the four named colours.
TEST_F(HrViewTest, StatusColoursFollowTheirTable)
{
    using theme::NamedColor;
    EXPECT_EQ(hrui::statusColor(QStringLiteral("on_leave")), theme::named(NamedColor::Blue));
    EXPECT_EQ(hrui::statusColor(QStringLiteral("rejected")), theme::named(NamedColor::Red));
    EXPECT_EQ(hrui::statusColor(QStringLiteral("draft")), theme::named(NamedColor::Orange));
    EXPECT_EQ(hrui::statusColor(QStringLiteral("paid")), theme::named(NamedColor::Green));
    EXPECT_EQ(hrui::statusColor(QStringLiteral("suspended")), theme::black(0.5));
    EXPECT_EQ(hrui::statusColor(QStringLiteral("inactive")), theme::black(0.5));
}

} // namespace
} // namespace vermix
