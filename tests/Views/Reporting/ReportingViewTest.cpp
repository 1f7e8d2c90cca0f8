// The reporting screen under the offscreen platform against the fake server's
// reports: what the frame shows for each kind (export, comparison year,
// account filter), the export's save panel over the window, the saved-views
// menu and the save prompt, what each report
// view draws for a record (fallbacks, signs, colours), the tables' rows and
// the charts' bars and axes.

#include "Views/Reporting/BalanceSheetReportView.hpp"
#include "Views/Reporting/ComparisonReportView.hpp"
#include "Views/Reporting/DashboardReportView.hpp"
#include "Views/Reporting/EvolutionReportView.hpp"
#include "Views/Reporting/GeneralLedgerReportView.hpp"
#include "Views/Reporting/IncomeStatementReportView.hpp"
#include "Views/Reporting/RatiosReportView.hpp"
#include "Views/Reporting/ReportTable.hpp"
#include "Views/Reporting/ReportingView.hpp"
#include "Views/Reporting/SaveViewPrompt.hpp"
#include "Views/Reporting/TrialBalanceReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/DesignSystem/SidewaysStrip.hpp"
#include "Views/Shell/SidebarRow.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "support/FakeServerReporting.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"
#include "support/ShownFilePanel.hpp"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::ModuleRig;
using testing::runTask;
using theme::NamedColor;

// Each test gets a fresh fake server, view model and shown screen, already loaded once. The tests
// act through real widget events or directly on the view model, wait until it is no longer busy,
// call settle(), and then read the widgets. Skipping the wait or settle() would compare against a
// screen that has not yet caught up with the last reply. Most of the report tests replace one
// server reply through show(), so the record that produces an expected text stands beside it.
class ReportingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rig hands its server to this callback, which installs the default reporting replies
        // and keeps the returned handle in the fixture.
        rig = std::make_unique<ModuleRig<ReportingViewModel>>(
            [this](testing::FakeServer& server) { fake = testing::installReporting(server); });
        // The screen takes the view model by reference, so the rig has to exist first and outlive
        // it.
        screen = std::make_unique<ReportingView>(*rig->vm);
        screen->resize(1200, 900);
        // isVisible() is false for every child of a window that is not shown, so the visibility
        // checks in the tests depend on this call.
        screen->show();
        // Run to its end here, so each test body starts on the dashboard with the fiscal years
        // already in the picker.
        runTask(rig->vm->load());
        settle();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the screen goes while the view model it refers to still exists.
        screen.reset();
        rig.reset();
    }

    ReportingViewModel& vm() { return *rig->vm; }
    testing::FakeServer& server() { return *rig->server; }
    void settle()
    {
        // Queued events run first, then the screen is refreshed explicitly, so the checks that
        // follow don't depend on when it would have refreshed by itself.
        QCoreApplication::processEvents();
        screen->refresh();
    }
    // Shows `kind` with the record the server answers `body` for it.
    void show(ReportKind kind, const char* path, const char* body)
    {
        // The reply is put in place before the kind changes, because selecting a kind can start a
        // load on its own. The explicit load afterwards covers a kind that is already selected, as
        // when a test shows the dashboard several times with different records.
        server().reply("GET", path, FakeReply::json(200, body));
        vm().setSelectedReport(kind);
        runTask(vm().loadCurrentReport());
        settle();
    }
    template <class View>
    View* view(ReportKind kind)
    {
        // The cast is unchecked: the caller must name the view class that belongs to `kind`, since
        // a wrong pair still compiles and then has undefined behaviour.
        return static_cast<View*>(screen->reportView(kind));
    }
    // Reads the display text from the table's model, one string per column, not what is painted. A
    // cell without data comes out as an empty string, so blank cells compare equal to QString().
    static QStringList rowTexts(ReportTable* table, int row)
    {
        QStringList out;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            out << table->model()->index(row, c).data().toString();
        return out;
    }

    // Owns the view model and the server that vm() and server() return. It is declared before the
    // screen, so that member destruction also takes the screen first.
    std::unique_ptr<ModuleRig<ReportingViewModel>> rig;
    std::shared_ptr<testing::FakeReporting> fake;
    std::unique_ptr<ReportingView> screen;
};

// ---- Frame ---------------------------------------------------------------------------------------

TEST_F(ReportingViewTest, FrameFollowsTheSelectedKind)
{
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Reporting"));
    EXPECT_EQ(screen->yearPicker()->currentText(), QStringLiteral("Exercice 2025"));
    EXPECT_EQ(screen->yearPicker()->count(), 2);
    EXPECT_TRUE(screen->reportView(ReportKind::dashboard)->isVisible());

    // One kind with the frame controls expected beside it: the export button, the comparison year
    // row and the account filter row.
    struct Case {
        ReportKind kind;
        bool exports;
        bool compare;
        bool filter;
    };
    // The dashboard comes last because the screen starts on it: by then the other kinds have been
    // visited, and clicking its chip is a real change.
    const Case cases[] = {
        {ReportKind::incomeStatement, true, false, false}, {ReportKind::balanceSheet, false, false, false},
        {ReportKind::trialBalance, true, false, false},    {ReportKind::generalLedger, false, false, true},
        {ReportKind::comparison, false, true, false},      {ReportKind::dashboard, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(reportKindTitle(c.kind).toStdString());
        // The chips choose the kind.
        const int index = int(std::find(allReportKinds().begin(), allReportKinds().end(), c.kind) - allReportKinds().begin());
        QTest::mouseClick(screen->reportChips(), Qt::LeftButton, {}, screen->reportChips()->tabRect(index).center());
        // A click also starts a load; waiting for it keeps one case's reply from arriving during
        // the next.
        ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
        settle();
        EXPECT_EQ(vm().selectedReport(), c.kind);
        EXPECT_EQ(screen->exportButton()->isVisible(), c.exports);
        EXPECT_EQ(screen->compareRow()->isVisible(), c.compare);
        EXPECT_EQ(screen->filterRow()->isVisible(), c.filter);
        // Goes through all the kinds, including those absent from the case table, so that a view
        // left visible under the chosen one is caught.
        for (ReportKind kind : allReportKinds())
            EXPECT_EQ(screen->reportView(kind)->isVisible(), kind == c.kind);
    }
    // The loop ended on the dashboard, where the compare row is hidden; the picker keeps its text
    // all the same. Its default is the other year, 2024 against the selected 2025.
    EXPECT_EQ(screen->comparePicker()->currentText(), QStringLiteral("Exercice 2024"));
}

TEST_F(ReportingViewTest, EveryReportChipIsReachedWholeByTheKeyboardAndTheCues)
{
    PillTabBar* chips = screen->reportChips();
    SidewaysStrip* strip = screen->reportChipStrip();
    QScrollBar* sideways = strip->horizontalScrollBar();
    QAbstractButton* toLeft = strip->cueButton(Qt::LeftEdge);
    QAbstractButton* toRight = strip->cueButton(Qt::RightEdge);
    // The chip's rectangle is moved from the bar's coordinates into the viewport's, so the answer
    // follows the scroll position. The whole rectangle must lie in the strip's clear area: a chip
    // cut by one pixel does not count as shown.
    const auto shownWhole = [&](int tab) {
        const QRect rect(chips->mapTo(strip->viewport(), chips->tabRect(tab).topLeft()), chips->tabRect(tab).size());
        return strip->clearArea().contains(rect);
    };
    // A cue is expected exactly when something lies scrolled off on its side. At value 0 there is
    // no left cue, at the maximum no right one, and when the chips fit the maximum is 0 and
    // neither shows.
    const auto checkCues = [&] {
        EXPECT_EQ(toLeft->isVisible(), sideways->value() > 0);
        EXPECT_EQ(toRight->isVisible(), sideways->value() < sideways->maximum());
    };
    const int last = chips->count() - 1;
    // Keyboard focus needs an active window; without one, focusWidget() would not report the bar
    // and the Tab checks below would fail.
    ASSERT_TRUE(testing::activateWindowOf(screen.get()));

    // The screen as wide as the shell's detail area beside the sidebar, on a 1440 and a 1280 window.
    const struct {
        int window;
        // Whether the chips are expected to be wider than the strip at this window width.
        bool overflows;
    } cases[] = {{1440, false}, {1280, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        screen->resize(c.window - SidebarRow::kSidebarWidth, 720);
        // Puts the current chip back on the first one, which is what the shownWhole(0) checks
        // below rely on.
        vm().setSelectedReport(ReportKind::dashboard);
        ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
        settle();
        // The previous width may have left the strip scrolled, and the cue checks below assume it
        // starts at the left end.
        sideways->setValue(0);
        // Stops here if the premise no longer holds. If the chips came to fit at the narrow width,
        // the loops below would find every chip shown and pass without clicking anything.
        ASSERT_EQ(chips->width() > strip->viewport()->width(), c.overflows)
            << "the chips need " << chips->width() << " points, the strip has " << strip->viewport()->width();
        EXPECT_FALSE(toLeft->isVisible());
        EXPECT_EQ(toRight->isVisible(), c.overflows);

        // Tab reaches the bar with its current chip scrolled away: it comes into view.
        sideways->setValue(sideways->maximum());
        // The views button comes just before the chips in the focus order, so a single Tab from it
        // must land on the bar.
        screen->viewsButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen->viewsButton(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), chips);
        EXPECT_TRUE(shownWhole(0));
        checkCues();
        // The arrow keys walk the chips, each shown whole; Home goes back to the first.
        for (int tab = 1; tab <= last; ++tab) {
            QTest::keyClick(chips, Qt::Key_Right);
            // The index is waited for, then pending events are run, so that the scrolling that
            // follows a change of chip is done before its position is measured.
            ASSERT_TRUE(QTest::qWaitFor([&] { return chips->currentIndex() == tab; }, 5000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(shownWhole(tab)) << chips->title(tab).toStdString();
            checkCues();
        }
        QTest::keyClick(chips, Qt::Key_Home);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chips->currentIndex() == 0; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(shownWhole(0));
        // Maj+Tab back into the bar brings its chip into view as well.
        QTest::keyClick(chips, Qt::Key_Tab);
        // The focus must really have left the bar, otherwise the way back would prove nothing.
        ASSERT_NE(QApplication::focusWidget(), chips);
        // Scrolled away again, so that bringing the first chip into view is work the returning
        // focus has to do.
        sideways->setValue(sideways->maximum());
        // Qt reports Shift+Tab as Key_Backtab, hence both the key and the modifier. It is sent to
        // whichever widget took the focus after the bar.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), chips);
        EXPECT_TRUE(shownWhole(0));
        // The arrow keys started loads as they changed the report; these end before the mouse part
        // begins.
        ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));

        // The cues, by the mouse: the right one to the last chip, the left one back to the first,
        // each click bringing the next chip not wholly shown that way whole; the chosen report stays.
        sideways->setValue(0);
        // Chips already whole are skipped, so there is one click per cut chip and that single
        // click has to be enough. At the wide size nothing is cut and neither loop clicks.
        for (int tab = 0; tab <= last; ++tab) {
            if (shownWhole(tab))
                continue;
            ASSERT_TRUE(toRight->isVisible());
            // A cue that accepted focus would take it from the bar on a click, which the last
            // check of this case would then see.
            EXPECT_EQ(toRight->focusPolicy(), Qt::NoFocus);
            QTest::mouseClick(toRight, Qt::LeftButton);
            EXPECT_TRUE(shownWhole(tab)) << chips->title(tab).toStdString();
            checkCues();
        }
        for (int tab = last; tab >= 0; --tab) {
            if (shownWhole(tab))
                continue;
            ASSERT_TRUE(toLeft->isVisible());
            QTest::mouseClick(toLeft, Qt::LeftButton);
            EXPECT_TRUE(shownWhole(tab)) << chips->title(tab).toStdString();
            checkCues();
        }
        // Home had left the dashboard selected; the clicks on the cues scroll the strip without
        // choosing a chip.
        EXPECT_EQ(vm().selectedReport(), ReportKind::dashboard);
        EXPECT_EQ(QApplication::focusWidget(), chips); // the cues leave the keyboard where it was
    }
}

TEST_F(ReportingViewTest, ADoublePressOnExportOpensOneSavePanel)
{
    // Removed with its contents when the test ends, so the exported file does not outlive the
    // test.
    QTemporaryDir dir;
    testing::HeldPanel panel;
    // Declared after the panel whose chooser it uses, so it is destroyed before that panel is.
    const testing::ScopedSavePanel held {panel.chooser()};
    vm().setSelectedReport(ReportKind::incomeStatement);
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
    settle();

    // Once while the file downloads, once more while its panel is up.
    screen->exportButton()->click();
    // No events run between the two clicks, so this one comes before the reply to the first can be
    // handled.
    screen->exportButton()->click();
    // The panel is held open without an answer, which gives the third click a moment when the
    // download is over but the export is not.
    ASSERT_TRUE(rig->waitFor([&] { return panel.isWaiting(); }));
    screen->exportButton()->click();
    const QString path = dir.filePath(QStringLiteral("compte.csv"));
    panel.answer(path);
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isExporting(); }));
    settle();
    // The file names asked for are joined with a bar: a second panel would add a second name, so
    // one comparison checks both the number of panels and the suggested name.
    EXPECT_EQ(panel.asked().join(QLatin1Char('|')), QStringLiteral("income-statement-Exercice 2025.csv"));
    // The extra clicks must not repeat the download either, even if no second panel came of it.
    EXPECT_EQ(server().count("GET", "/api/v1/reporting/export"), 1u);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Export enregistré."));
}

TEST_F(ReportingViewTest, TheExportsSavePanelStandsOverTheWindowThatAskedForIt)
{
    // In force for the whole test: the export opens an actual QFileDialog here, where the previous
    // test answers through a held panel.
    const testing::RealFilePanels real;
    vm().setSelectedReport(ReportKind::trialBalance);
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
    settle();
    QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
    QFileDialog* panel = testing::shownFilePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(testing::standsOver(*panel, *screen->window()));
    // selectedFiles() gives full paths, so only the part after the last slash is compared and the
    // starting folder doesn't matter. value(0) yields an empty string if the list is empty, which
    // fails the check instead of reading past the end.
    EXPECT_EQ(panel->selectedFiles().value(0).section(QLatin1Char('/'), -1), QStringLiteral("trial-balance-Exercice 2025.csv"));

    // Cancelled: the button comes back and nothing is said.
    panel->reject();
    // Cancelling has to end the export as well; if it stayed marked as running, this wait would
    // time out.
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isExporting(); }));
    EXPECT_FALSE(isFilePanelOpen());
    EXPECT_EQ(rig->lastToast(), QString());
}

TEST_F(ReportingViewTest, AccountFilterLoadsOnReturnOnly)
{
    vm().setSelectedReport(ReportKind::generalLedger);
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
    settle();
    // Forgets the requests of the first load, so that the counts below cover only what typing and
    // Return cause.
    server().clearRequests();
    QLineEdit* field = screen->filterField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("512"));
    settle();
    // The typed text reaches the view model at once, while the request waits for Return.
    EXPECT_EQ(vm().generalLedgerAccountFilter(), QStringLiteral("512"));
    EXPECT_TRUE(server().requests().empty());
    QTest::keyClick(field, Qt::Key_Return);
    // Waits for exactly one request: if Return sent two, the condition would stay false and the
    // wait would fail.
    ASSERT_TRUE(rig->waitFor([&] { return server().requests().size() == 1 && !vm().isBusy(); }));
    // The whole target is compared, so a lost fiscal year, page size or account number shows up
    // here.
    EXPECT_EQ(server().requests().front().target, "/api/v1/reporting/general-ledger?fiscalYearId=3&perPage=300&accountNumber=512");
    settle();
    auto* ledger = view<GeneralLedgerReportView>(ReportKind::generalLedger);
    EXPECT_EQ(ledger->countLabel()->text(), QStringLiteral("124 ligne(s)"));
    // 124 lines fit within the 300 asked for, so nothing was cut. LedgerTables has the opposite
    // case, a total of 1250 with two rows.
    EXPECT_FALSE(ledger->cutNotice()->isVisible());
}

TEST_F(ReportingViewTest, SavedViewsMenuAndPrompt)
{
    QMenu* menu = screen->viewsMenu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    // The saved views come first in the server's order, then a separator and the save entry. The
    // steps below rely on this: index 1 is the ledger view and back() is the save entry.
    EXPECT_EQ(texts, (QStringList {QStringLiteral("Résultat 2025"), QStringLiteral("Banque du Rhône – grand livre"),
                                   QStringLiteral("2025 face à 2024"), QStringLiteral("Indicateurs"), QStringLiteral("—"),
                                   QStringLiteral("Sauvegarder la vue actuelle…")}));

    // A saved view from the menu: the general ledger of the bank account.
    menu->actions()[1]->trigger();
    // Being idle alone could already be true before the load starts; requiring a ledger record as
    // well makes sure that the load took place.
    ASSERT_TRUE(rig->waitFor([&] { return vm().generalLedger().has_value() && !vm().isBusy(); }));
    settle();
    EXPECT_EQ(vm().selectedReport(), ReportKind::generalLedger);
    // The saved view brings back its account filter along with its kind.
    EXPECT_EQ(screen->filterField()->text(), QStringLiteral("512000"));

    // The prompt names the kind on screen and saves what is typed.
    menu->actions().back()->trigger();
    settle();
    SaveViewPrompt* prompt = screen->saveViewPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->descriptionLabel()->text().contains(QStringLiteral("(Grand livre)")));
    QTest::keyClicks(prompt->nameField(), QStringLiteral("Banque"));
    QTest::mouseClick(prompt->saveButton(), Qt::LeftButton);
    // The server starts with four saved views, so a fifth means that the new one was stored and
    // the list loaded again.
    ASSERT_TRUE(rig->waitFor([&] { return vm().savedViews().size() == 5; }));
    settle();
    // The accessor returns null once the prompt is closed.
    EXPECT_FALSE(screen->saveViewPrompt());
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Vue enregistrée."));
    // Five views, the separator and the save entry.
    EXPECT_EQ(menu->actions().size(), 7);

    // No saved view: the menu holds the save entry alone; a nameless view is "Vue".
    server().reply("GET", "/api/v1/reporting/saved-views", FakeReply::json(200, R"({"views":[]})"));
    runTask(vm().loadSavedViews());
    settle();
    // With no views there is no separator either.
    ASSERT_EQ(menu->actions().size(), 1);
    // A record with an id but no name, to reach the fallback text.
    server().reply("GET", "/api/v1/reporting/saved-views", FakeReply::json(200, R"({"views":[{"id":1}]})"));
    runTask(vm().loadSavedViews());
    settle();
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Vue"));
}

TEST_F(ReportingViewTest, TheSavePromptOpensInItsNameAndReturnSavesNothing)
{
    ASSERT_TRUE(testing::activateWindowOf(screen.get()));
    // Asked for again at each use, because the prompt exists only after the menu entry has been
    // triggered; a pointer taken now would be null.
    const auto prompt = [&] { return screen->saveViewPrompt(); };
    // The row describes the prompt to the shared key check as callbacks: how to open it, how to
    // find it, the field that should have the focus, how to fill it in, its save button, and the
    // number of saves sent so far.
    const testing::SheetKeysRow rows[] {
        {"save view", [&] { screen->viewsMenu()->actions().back()->trigger(); }, prompt,
         [&] { return prompt()->nameField(); },
         [&] { QTest::keyClicks(prompt()->nameField(), QStringLiteral("Banque")); },
         [&] { return prompt()->saveButton(); }, [&] { return server().count("POST", "/api/v1/reporting/saved-views"); }},
    };
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *rig->api, [&] { return rig->writes().size(); });
    EXPECT_FALSE(prompt());
}

TEST_F(ReportingViewTest, ErrorBannerAboveTheKeptReport)
{
    vm().setSelectedReport(ReportKind::incomeStatement);
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
    // Replaces the reply only after a good load, so there is a report on screen for the failure to
    // leave in place.
    server().reply("GET", "/api/v1/reporting/income-statement", FakeReply::error(500, "Service indisponible"));
    runTask(vm().loadCurrentReport());
    settle();
    EXPECT_TRUE(screen->errorRow()->isVisible());
    EXPECT_EQ(screen->errorLabel()->text(), QStringLiteral("Erreur lors du chargement : Service indisponible"));
    auto* statement = view<IncomeStatementReportView>(ReportKind::incomeStatement);
    EXPECT_FALSE(statement->emptyLabel()->isVisible());
    // The figure of the first load: a failed reload neither clears the record nor shows the empty
    // text.
    EXPECT_EQ(statement->netResultLabel()->text(), QStringLiteral("+21119.35 €"));
}

// ---- Report views ------------------------------------------------------------------------------------

TEST_F(ReportingViewTest, IndicatorCards)
{
    auto* dashboard = view<DashboardReportView>(ReportKind::dashboard);
    ASSERT_EQ(dashboard->cards().size(), 7u);
    // The ledger's revenue; the cash at bank of the treasury's two accounts.
    EXPECT_EQ(dashboard->cards()[0]->valueText(), QStringLiteral("80910 €"));
    EXPECT_EQ(dashboard->cards()[3]->valueText(), QStringLiteral("51663 €"));

    // Three cases in one record: 1234.56 rounds to 1235, the second card has no value and shows a
    // dash, and -0.4 rounds to zero but keeps its minus sign, giving "-0 €".
    show(ReportKind::dashboard, "/api/v1/reporting/kpis", R"({"revenue":1234.56,"net_result":-0.4})");
    // The list of cards is fetched again after the new record instead of reusing one taken before
    // it.
    const auto cards = dashboard->cards();
    EXPECT_EQ(cards[0]->valueText(), QStringLiteral("1235 €"));
    EXPECT_EQ(cards[1]->valueText(), QStringLiteral("—"));
    EXPECT_EQ(cards[2]->valueText(), QStringLiteral("-0 €"));
    // The tint follows the value before rounding: -0.4 is negative, so the card is red although it
    // reads as zero.
    EXPECT_EQ(cards[2]->tint(), theme::named(NamedColor::Red));

    show(ReportKind::dashboard, "/api/v1/reporting/kpis", "{}");
    EXPECT_EQ(dashboard->cards()[2]->valueText(), QStringLiteral("—"));
    // A missing result is not negative, so it takes the green tint beside its dash.
    EXPECT_EQ(dashboard->cards()[2]->tint(), theme::named(NamedColor::Green));

    // "null" means no record at all and brings up the empty text, whereas "{}" above is a record
    // without values and keeps the cards.
    show(ReportKind::dashboard, "/api/v1/reporting/kpis", "null");
    EXPECT_TRUE(dashboard->emptyLabel()->isVisible());
    EXPECT_EQ(dashboard->emptyLabel()->text(), QStringLiteral("Aucune donnée pour cet exercice."));
}

TEST_F(ReportingViewTest, IncomeStatementAndBalanceSheet)
{
    auto* statement = view<IncomeStatementReportView>(ReportKind::incomeStatement);
    show(ReportKind::incomeStatement, "/api/v1/reporting/income-statement",
         R"({"income":[{"account_number":"706000","amount":1234567.891}],"net_result":-80})");
    // An account without a label keeps its separator, with nothing after it.
    EXPECT_EQ(statement->incomeColumn()->lineTexts(), QStringList {QStringLiteral("706000 · ")});
    // The total comes from the record's own field and is not added up from the lines: the field is
    // absent here, so it shows 0.00 although a line holds 1234567.891.
    EXPECT_EQ(statement->incomeColumn()->totalLabel()->text(), QStringLiteral("0.00 €"));
    EXPECT_EQ(statement->netResultLabel()->text(), QStringLiteral("-80.00 €"));
    EXPECT_EQ(statement->netResultLabel()->palette().color(QPalette::WindowText), theme::named(NamedColor::Red));
    // The record has no expense list at all; that is treated as an empty one.
    EXPECT_TRUE(statement->expenseColumn()->lineTexts().isEmpty());

    auto* sheet = view<BalanceSheetReportView>(ReportKind::balanceSheet);
    show(ReportKind::balanceSheet, "/api/v1/reporting/balance-sheet", "{}");
    // Without is_balanced there is nothing to state, so the label is not created at all, rather
    // than left blank.
    EXPECT_FALSE(sheet->statusLabel());
    EXPECT_EQ(sheet->assetsColumn()->totalLabel()->text(), QStringLiteral("0.00 €"));
    // This column carries no total of its own; the figure stands in the separate label checked
    // next.
    EXPECT_FALSE(sheet->liabilitiesColumn()->totalLabel());
    EXPECT_EQ(sheet->totalLiabilitiesLabel()->text(), QStringLiteral("0.00 €"));
    show(ReportKind::balanceSheet, "/api/v1/reporting/balance-sheet",
         R"({"total_assets":10,"total_liabilities_and_equity":10,"is_balanced":false})");
    // The server's flag decides, not the sums: both totals are 10, yet the gap is reported because
    // is_balanced is false.
    ASSERT_TRUE(sheet->statusLabel());
    EXPECT_EQ(sheet->statusLabel()->text(), QStringLiteral("Écart détecté entre actif et passif"));
}

TEST_F(ReportingViewTest, LedgerTables)
{
    vm().setSelectedReport(ReportKind::trialBalance);
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
    settle();
    auto* balance = view<TrialBalanceReportView>(ReportKind::trialBalance);
    ReportTable* table = balance->table();
    const int rows = table->model()->rowCount();
    ASSERT_EQ(rows, 49); // the ledger's 48 accounts and the total
    // Opening balance, debit, credit and closing balance: 36700.00 + 88552.00 - 81011.63 =
    // 44240.37.
    EXPECT_EQ(rowTexts(table, 33), (QStringList {QStringLiteral("512000 · Banque du Rhône"), QStringLiteral("36700.00"),
                                                QStringLiteral("88552.00"), QStringLiteral("81011.63"),
                                                QStringLiteral("44240.37")}));
    // Only debit and credit are totalled, and they are equal as double entry requires; the opening
    // and closing cells stay blank.
    EXPECT_EQ(rowTexts(table, rows - 1), (QStringList {QStringLiteral("Total"), QString(), QStringLiteral("356917.00"),
                                                      QStringLiteral("356917.00"), QString()}));

    show(ReportKind::trialBalance, "/api/v1/reporting/trial-balance",
         R"({"rows":[{"account_number":"401","opening_balance":0,"debit":0,"credit":0,"closing_balance":0}]})");
    EXPECT_EQ(rowTexts(table, 0).front(), QStringLiteral("401 · "));
    EXPECT_EQ(rowTexts(table, 1), (QStringList {QStringLiteral("Total"), QString(), QStringLiteral("0.00"),
                                               QStringLiteral("0.00"), QString()}));
    // With no rows there is no table with a lone total row: the panel gives way to the empty text.
    show(ReportKind::trialBalance, "/api/v1/reporting/trial-balance", R"({"rows":[]})");
    EXPECT_TRUE(balance->emptyLabel()->isVisible());
    EXPECT_FALSE(balance->panel()->isVisible());

    auto* ledger = view<GeneralLedgerReportView>(ReportKind::generalLedger);
    // The first line has only a description, the second a line label and a third party but no
    // date. Between them they cover the text fallbacks and the blank cells.
    show(ReportKind::generalLedger, "/api/v1/reporting/general-ledger", R"({"total":1250,"rows":[
        {"account_number":"512000","entry_no":20,"entry_date":"2025-03-14","description":"Virement","debit":0,"credit":125.4,"running_balance":-125.4},
        {"account_number":"401DUR","entry_no":19,"line_label":"Facture","third_party_name":"Imprimerie Durand","debit":-3,"credit":0,"running_balance":1234567.5}]})");
    EXPECT_EQ(rowTexts(ledger->table(), 0), (QStringList {QStringLiteral("2025-03-14"), QStringLiteral("512000"),
                                                         QStringLiteral("Virement"), QString(), QStringLiteral("125.40"),
                                                         QStringLiteral("-125.40")}));
    // The third party's name is preferred to the line label, and the missing date is blank. Debit
    // and credit are printed only when positive, so -3 and 0 both leave an empty cell, while the
    // running balance is printed whatever its sign.
    EXPECT_EQ(rowTexts(ledger->table(), 1), (QStringList {QString(), QStringLiteral("401DUR"),
                                                         QStringLiteral("Imprimerie Durand"), QString(), QString(),
                                                         QStringLiteral("1234567.50")}));
    // The count is the server's total and not the two rows received; that difference is also what
    // brings up the notice.
    EXPECT_EQ(ledger->countLabel()->text(), QStringLiteral("1250 ligne(s)"));
    EXPECT_TRUE(ledger->cutNotice()->isVisible());
    show(ReportKind::generalLedger, "/api/v1/reporting/general-ledger", R"({"rows":[]})");
    EXPECT_TRUE(ledger->emptyLabel()->isVisible());
    EXPECT_EQ(ledger->emptyLabel()->text(), QStringLiteral("Aucune écriture pour ce filtre."));
    EXPECT_FALSE(ledger->countLabel()->isVisible());
}

TEST_F(ReportingViewTest, ComparisonFiguresAndTables)
{
    auto* comparison = view<ComparisonReportView>(ReportKind::comparison);
    // The deltas deliberately disagree with the amounts and the percentages, so the checks can
    // tell which field each cell and colour is taken from.
    show(ReportKind::comparison, "/api/v1/reporting/comparison", R"({"income_lines":[],
        "expense_lines":[{"account_number":"606300","current_amount":240,"previous_amount":0,"delta":-50},
                         {"account_number":"613200","label":"Loyers","current_amount":1850,"previous_amount":1800,"delta":10,"delta_percent":3.6},
                         {"account_number":"615500","current_amount":1,"previous_amount":2,"delta":-1,"delta_percent":2}],
        "net_result_delta":-1234.4,"total_income_delta":0})");
    const auto figures = comparison->figures();
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0]->amountLabel()->text(), QStringLiteral("0 €"));
    // A zero change is written with a plus and does not count as down.
    EXPECT_EQ(figures[0]->deltaLabel()->text(), QStringLiteral("+0 €"));
    EXPECT_FALSE(figures[0]->isDown());
    EXPECT_EQ(figures[2]->deltaLabel()->text(), QStringLiteral("-1234 €"));
    EXPECT_TRUE(figures[2]->isDown());
    const auto tables = comparison->tables();
    // A table without lines is hidden, not shown empty.
    EXPECT_FALSE(tables[0]->isVisible());
    ASSERT_EQ(tables[1]->rowTexts().size(), 3u);
    EXPECT_EQ(tables[1]->rowTexts()[0][3], QStringLiteral("—"));
    // No percentage was sent, so the cell has a dash, but the colour still comes from the delta of
    // -50.
    EXPECT_EQ(tables[1]->percentColours()[0], theme::named(NamedColor::Red));
    // The previous year stands before the current one, and 3.6 is rounded to +4%.
    EXPECT_EQ(tables[1]->rowTexts()[1], (QStringList {QStringLiteral("613200 · Loyers"), QStringLiteral("1800 €"),
                                                      QStringLiteral("1850 €"), QStringLiteral("+4%")}));
    EXPECT_EQ(tables[1]->percentColours()[1], theme::named(NamedColor::Green));
    EXPECT_EQ(tables[1]->rowTexts()[2][3], QStringLiteral("+2%"));
    // The colour follows the delta and not the percentage beside it: "+2%" is red because the
    // delta is -1.
    EXPECT_EQ(tables[1]->percentColours()[2], theme::named(NamedColor::Red));

    // The same year on both sides: the empty text alone.
    vm().setCompareFiscalYear(vm().selectedFiscalYear());
    settle();
    EXPECT_TRUE(comparison->emptyLabel()->isVisible());
    EXPECT_EQ(comparison->emptyLabel()->text(), QStringLiteral("Choisissez deux exercices différents pour comparer."));
}

TEST_F(ReportingViewTest, RatioCards)
{
    auto* ratios = view<RatiosReportView>(ReportKind::ratios);
    // Two ratios are given and two left out: 8.26 is cut to one decimal as 8.3%, 0.456 becomes
    // 0.5×, and a missing ratio shows a dash.
    show(ReportKind::ratios, "/api/v1/reporting/ratios", R"({"net_margin_percent":8.26,"debt_to_equity":0.456})");
    const auto cards = ratios->cards();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0]->valueText(), QStringLiteral("8.3%"));
    EXPECT_EQ(cards[1]->valueText(), QStringLiteral("—"));
    EXPECT_EQ(cards[3]->valueText(), QStringLiteral("0.5×"));
    EXPECT_TRUE(ratios->noteLabel()->isVisible());
}

TEST_F(ReportingViewTest, EvolutionCharts)
{
    auto* evolution = view<EvolutionReportView>(ReportKind::evolution);
    vm().setSelectedReport(ReportKind::evolution);
    ASSERT_TRUE(rig->waitFor([&] { return !vm().isBusy(); }));
    settle();
    EXPECT_EQ(charts::categories(evolution->revenueChart()->chart()),
              (QStringList {QStringLiteral("1/2025"), QStringLiteral("2/2025"), QStringLiteral("3/2025"),
                            QStringLiteral("4/2025"), QStringLiteral("5/2025"), QStringLiteral("6/2025")}));
    EXPECT_EQ(evolution->categoryTexts().front(), std::make_pair(QStringLiteral("Achats"), QStringLiteral("8157 €")));

    // Only the treasury and category lists are sent, with a positive, a zero and a negative month
    // for the bar colours.
    show(ReportKind::evolution, "/api/v1/reporting/evolution", R"({"monthly_treasury":[
        {"year":2025,"month":1,"net":1200},{"year":2025,"month":2,"net":0},{"year":2025,"month":3,"net":-850.5}],
        "expense_by_category":[{"category_prefix":"64","amount":10}]})");
    EXPECT_FALSE(evolution->revenueSection()->isVisible());
    EXPECT_TRUE(evolution->treasurySection()->isVisible());
    const QColor green = theme::named(NamedColor::Green);
    const QColor red = theme::named(NamedColor::Red);
    // Zero counts with the positive months, so only -850.5 gives a red bar.
    EXPECT_EQ(charts::barColours(evolution->treasuryChart()->chart()), (std::vector<QColor> {green, green, red}));
    // The value axis on round values with room above and below.
    const auto axes = evolution->treasuryChart()->chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    auto* y = qobject_cast<QValueAxis*>(axes.front());
    // The data runs from -850.5 to 1200 in steps of 500. Rounding down to -1000 would leave little
    // room under the lowest bar, so the axis goes one step further, to -1500.
    EXPECT_EQ(y->min(), -1500);
    EXPECT_EQ(y->max(), 1500);
    // A category without a name is listed under its prefix.
    EXPECT_EQ(evolution->categoryTexts().front().first, QStringLiteral("64"));

    // The record exists but its lists are empty or absent: each section hides on its own, and the
    // empty text stays hidden too.
    show(ReportKind::evolution, "/api/v1/reporting/evolution", R"({"monthly_revenue":[],"monthly_treasury":[]})");
    EXPECT_FALSE(evolution->emptyLabel()->isVisible());
    EXPECT_FALSE(evolution->revenueSection()->isVisible());
    EXPECT_FALSE(evolution->categorySection()->isVisible());
    EXPECT_FALSE(evolution->treasurySection()->isVisible());
}

// ---- Pure texts ------------------------------------------------------------------------------------------

TEST(ReportTexts, PrintfFormsWithoutLocale)
{
    using namespace reporttext;
    // Rounded to the nearest euro, with no separator between thousands.
    EXPECT_EQ(wholeEuros(12345.6), QStringLiteral("12346 €"));
    EXPECT_EQ(wholeEuros(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(euros(1234567.891), QStringLiteral("1234567.89 €"));
    // Zero takes the plus sign in the signed forms.
    EXPECT_EQ(signedEuros(0), QStringLiteral("+0.00 €"));
    EXPECT_EQ(signedEuros(1500.5), QStringLiteral("+1500.50 €"));
    EXPECT_EQ(amount(-80), QStringLiteral("-80.00"));
    // A missing value reads as zero here, whereas wholeEuros() gives a dash for it.
    EXPECT_EQ(signedWholeEuros(std::nullopt), QStringLiteral("+0 €"));
    EXPECT_EQ(signedPercent(12.4), QStringLiteral("+12%"));
    // Rounds to the nearest whole number, away from zero here: -3.6 becomes -4, not -3.
    EXPECT_EQ(signedPercent(-3.6), QStringLiteral("-4%"));
    EXPECT_EQ(ratio(12.34, QStringLiteral("%")), QStringLiteral("12.3%"));
    EXPECT_EQ(ratio(1.5, QStringLiteral("×")), QStringLiteral("1.5×"));
    // The month is not padded with a zero.
    EXPECT_EQ(monthCategory(2025, 3), QStringLiteral("3/2025"));
}

TEST(ChartAxes, RoundValuesWithHeadroom)
{
    // A data range with the axis expected for it.
    struct Case {
        double low, high;
        double min, max;
        // Counts the marks at both ends, so the step is (max - min) / (ticks - 1): 0 to 20000 with
        // 5 ticks means steps of 5000.
        int ticks;
        int intervals = 5; // asked for
    };
    // Zero is always on these axes: 1200 alone gives 0 to 1500, and -80 to -10 gives -100 to 0. A
    // range of nothing but zero still gets a height, 0 to 1. The number of intervals is a target
    // and not a promise: 0 to 16100 gets four steps of 5000 when five are asked for, and two steps
    // of 10000 when three are.
    const Case cases[] = {
        {0, 16100, 0, 20000, 5},       {1200, 1200, 0, 1500, 4}, {-850.5, 1200, -1500, 1500, 7},
        {0, 0, 0, 1, 2},               {-80, -10, -100, 0, 6},   {0, 3, 0, 4, 5},
        {344.77, 13204.01, 0, 15000, 4},
        {0, 16100, 0, 20000, 3, 3},    {10517, 48250, 0, 60000, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high) + " in " + std::to_string(c.intervals));
        const charts::AxisRange range = charts::roundAxisRange(c.low, c.high, c.intervals);
        // Compared exactly, without a tolerance: the limits are whole numbers, which a double
        // holds without error.
        EXPECT_EQ(range.min, c.min);
        EXPECT_EQ(range.max, c.max);
        EXPECT_EQ(range.ticks, c.ticks);
    }
}

} // namespace
} // namespace vermix
