// Treasury: the to-classify tab, the analysis cards with the forecast chart, a
// classification sheet filled from a suggestion, the threshold popover, the
// classified tab, the reassignment sheet, the learned rules and the
// empty-bank state. Simulator: the add-scenario sheet and
// two scenarios on the projection.

#include "Services/APIService.hpp"
#include "ViewModels/AppState.hpp"
#include "Views/Simulator/AddScenarioSheet.hpp"
#include "Views/Simulator/SimulatorView.hpp"
#include "ViewModels/Treasury/BookedEntryRows.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "Views/Treasury/BalanceHero.hpp"
#include "Views/Treasury/BankRulesSheet.hpp"
#include "Views/Treasury/ClassifiedTab.hpp"
#include "Views/Treasury/ClassifySheet.hpp"
#include "Views/Treasury/ForecastCard.hpp"
#include "Views/Treasury/HealthRatiosStrip.hpp"
#include "Views/Treasury/ReclassifySheet.hpp"
#include "Views/Treasury/ThresholdEditorPopover.hpp"
#include "Views/Treasury/ToClassifyTab.hpp"
#include "Views/Treasury/TreasuryView.hpp"
#include "tour/ModuleTour.hpp"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace vermix::tour {

namespace {

// Tells the try-out server whether the company has a bank connection.
void setBankConnected(TourStage& stage, bool connected)
{
    // The manager is local and owns the reply, so leaving this function would abort a request
    // still in flight; hence the wait below.
    QNetworkAccessManager manager;
    // The leading slash makes resolved() replace the whole base path: a base path of /api/v1/
    // becomes /fake/treasury/connection on the same host.
    QNetworkRequest request(stage.state().api().baseUrl().resolved(QUrl(QStringLiteral("/fake/treasury/connection"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QPointer<QNetworkReply> reply = manager.post(request, connected ? R"({"connected": true})" : R"({"connected": false})");
    waitUntil([reply] { return !reply || reply->isFinished(); }, 5000);
    if (reply)
        reply->deleteLater();
}

} // namespace

// Walks the Treasury screen by driving its widgets directly. False tells the caller to stop; a
// screen that is not there is no failure as long as the session is still signed in. The view can
// be destroyed during any wait, so it is held in a QPointer and checked again after each one
// before it is used.
bool visitTreasury(TourStage& stage)
{
    QPointer<TreasuryView> view = stage.inDetail<TreasuryView>();
    QPointer<TreasuryViewModel> vm = view ? &view->viewModel() : nullptr;
    if (!vm)
        return stage.signedIn();
    // A vanished view model also ends the wait, which would otherwise run to its limit for a
    // screen that is gone.
    waitUntil([vm] { return !vm || (!vm->isBusy() && !vm->isLoadingTransactions()); }, 10000);
    if (!stage.settle(500) || !view)
        return false;
    stage.shoot(QStringLiteral("treasury-a-classer"));
    QPointer<ScreenHost> host = stage.inDetail<ScreenHost>();
    // The cards from the health ratios down to the tabs.
    const auto scrollTop = [&](QWidget* widget) {
        // mapTo() gives the widget's position within the scrolled content, and 16 pixels are left
        // above it: a card at y 640 sets the bar to 624. The bar clamps to its range, so a card at
        // y 10 gives -6 and stays at 0.
        if (host && view && widget)
            host->scrollArea()->verticalScrollBar()->setValue(widget->mapTo(host->scrollArea()->widget(), QPoint(0, 0)).y() - 16);
        return stage.settle(500) && view;
    };
    if (!scrollTop(view->healthRatiosStrip()))
        return false;
    stage.shoot(QStringLiteral("treasury-analyses"));
    if (!scrollTop(view->balanceHero()))
        return false;

    ToClassifyTab* tab = view->toClassifyTab();
    int row = -1;
    // The row < 0 condition stops at the first match. Entries of another kind or without a
    // description are passed over.
    for (int r = 0; r < tab->model()->rowCount() && row < 0; ++r) {
        const auto& entry = tab->model()->rowAt(r);
        if (entry.kind == PendingListModel::Kind::transaction && entry.tx->description
            && entry.tx->description->find("RHONE ENERGIE") != std::string::npos)
            row = r;
    }
    // Fallback that runs only when the search above found nothing: it takes the first transaction
    // of any description. With transactions in rows 1 and 2 and the wanted text in row 2, the
    // first loop gives 2; without that text this one gives 1. With no transaction at all, row
    // stays -1 and the sheet is skipped.
    for (int r = 0; r < tab->model()->rowCount() && row < 0; ++r)
        if (tab->model()->rowAt(r).kind == PendingListModel::Kind::transaction)
            row = r;
    if (row >= 0) {
        tab->activateRow(row);
        waitUntil([view] { return !view || (view->classifySheet() && view->classifySheet()->isVisible()); },
                  10000);
        if (!stage.settle(500) || !view)
            return false;
        // The wait may have ended without a sheet; the shot is then left out and the tour goes on.
        if (ClassifySheet* sheet = view->classifySheet()) {
            stage.shoot(QStringLiteral("treasury-classement-suggere"));
            sheet->reject();
            if (!stage.settle(300))
                return false;
        }
    }

    // The threshold popover under the balance.
    if (!view)
        return false;
    view->balanceHero()->openThresholdEditor();
    if (!stage.settle(400) || !view)
        return false;
    if (ThresholdEditorPopover* editor = view->balanceHero()->thresholdEditor()) {
        stage.shoot(QStringLiteral("treasury-seuil-alerte"));
        editor->close();
        if (!stage.settle(200) || !view)
            return false;
    }

    // The classified tab, then one entry's reassignment.
    view->tabButton(TreasuryTab::classified)->click();
    // An empty list keeps this waiting until the limit, after which the tab is shot as it stands.
    waitUntil([vm] { return !vm || (!vm->isLoadingClassified() && !vm->classifiedEntries().empty()); }, 10000);
    if (!stage.settle(300) || !view || !scrollTop(view->tabButton(TreasuryTab::classified)))
        return false;
    stage.shoot(QStringLiteral("treasury-classees"));
    ClassifiedTab* classified = view->classifiedTab();
    int entryRow = -1;
    for (int r = 0; r < classified->model()->rowCount() && entryRow < 0; ++r) {
        // assignedLine() can return null, and a line may lack an account number; value_or turns
        // the latter into an empty string, which fails the prefix test. 401000 matches, 411000
        // does not.
        const auto* line = treasury::assignedLine(classified->model()->entryAt(r));
        if (line && line->accountNumber.value_or("").starts_with("401"))
            entryRow = r;
    }
    if (entryRow >= 0) {
        classified->modifyRow(entryRow);
        waitUntil([view] { return !view || (view->reclassifySheet() && view->reclassifySheet()->isVisible()); }, 10000);
        if (!stage.settle(500) || !view)
            return false;
        if (ReclassifySheet* sheet = view->reclassifySheet()) {
            stage.shoot(QStringLiteral("treasury-reaffectation"));
            sheet->reject();
            if (!stage.settle(300) || !view)
                return false;
        }
    }

    // The learned rules, one of them open in its editor.
    view->rulesButton()->click();
    // Waits for the rules as well as the sheet, because the row count read below decides whether
    // an editor is opened.
    waitUntil([view, vm] { return !view || !vm || (view->rulesSheet() && view->rulesSheet()->isVisible() && !vm->rules().isLoading()); },
              10000);
    if (!stage.settle(400) || !view)
        return false;
    if (BankRulesSheet* rules = view->rulesSheet()) {
        // Index 1 is the second row, so at least two are needed; with fewer, the sheet is shot
        // with no editor open.
        if (rules->model()->rowCount() > 1)
            rules->toggleEditor(1);
        if (!stage.settle(300) || !view)
            return false;
        stage.shoot(QStringLiteral("treasury-regles"));
        // Asked for again because settle() ran since `rules` was read, and that raw pointer would
        // not show that the sheet is gone.
        if (view->rulesSheet())
            view->rulesSheet()->reject();
        if (!stage.settle(300))
            return false;
    }

    setBankConnected(stage, false);
    // The connection was changed on the server, behind the screen's back, so Treasury is left and
    // entered again before the shot.
    if (!stage.select(QStringLiteral("dashboard")) || !stage.select(QStringLiteral("treasury")))
        return false;
    stage.shoot(QStringLiteral("treasury-sans-banque"));
    // Puts the connection back, since the server would otherwise keep the bankless state for
    // whatever is visited next.
    setBankConnected(stage, true);
    return stage.signedIn();
}

// Adds one scenario through the sheet and a second straight through the view model, then shoots
// both on the projection. As in Treasury, a screen that disappears ends the visit with the
// session's state as the result.
bool visitSimulator(TourStage& stage)
{
    QPointer<SimulatorView> view = stage.inDetail<SimulatorView>();
    QPointer<SimulatorViewModel> vm = view ? &view->viewModel() : nullptr;
    if (!vm)
        return stage.signedIn();
    waitUntil([vm] { return !vm || !vm->isLoadingBaseline(); }, 10000);
    if (!vm)
        return stage.signedIn();
    // The sheet is opened through the view model's flag, so the view has to be given time to show
    // it.
    vm->setAddSheetOpen(true);
    waitUntil([view] { return !view || (view->sheet() && view->sheet()->isVisible()); }, 5000);
    if (!view)
        return stage.signedIn();
    // Without a sheet the first scenario is left out, and the loan below is still added.
    if (AddScenarioSheet* sheet = view->sheet()) {
        sheet->nameField()->setText(QStringLiteral("Recrutement commercial"));
        sheet->amount1Field()->setText(QStringLiteral("4 500"));
        if (!stage.settle(300))
            return false;
        stage.shoot(QStringLiteral("simulator-nouveau-scenario"));
        sheet->addScenario();
    }
    // The view model may have gone while the sheet was settling, so it is checked again before the
    // loan is added.
    if (!vm)
        return stage.signedIn();
    ScenarioForm loan;
    loan.type = ScenarioType::loan;
    loan.name = QStringLiteral("Prêt camionnette");
    // Amounts are passed as text in French notation, with a space between thousands and a decimal
    // comma, as in the sheet's field above.
    loan.amount1 = QStringLiteral("30 000");
    loan.amount2 = QStringLiteral("4,5");
    loan.duration = QStringLiteral("24");
    loan.startMonth = 3;
    vm->addFromForm(loan);
    vm->setHorizonMonths(24);
    if (!stage.settle())
        return false;
    // A failed shot alone does not stop the tour: signedIn() is then asked, and the result is
    // false only if the session has ended too.
    return stage.shoot(QStringLiteral("simulator-deux-scenarios")) || stage.signedIn();
}

} // namespace vermix::tour
