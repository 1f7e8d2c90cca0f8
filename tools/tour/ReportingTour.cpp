// Reporting: each of the eight reports of the 2025 fiscal year, the general
// ledger filtered on the bank account, the saved-views menu and the prompt
// that names a view.

#include "Views/Reporting/ReportingView.hpp"
#include "tour/ModuleTour.hpp"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace vermix::tour {

namespace {

// Gives the end of a report's file name: the balance sheet becomes "reporting-bilan". The last
// return covers a value outside the listed kinds.
const char* slug(ReportKind kind)
{
    switch (kind) {
    case ReportKind::dashboard:
        return "tableau-de-bord";
    case ReportKind::incomeStatement:
        return "compte-de-resultat";
    case ReportKind::balanceSheet:
        return "bilan";
    case ReportKind::trialBalance:
        return "balance-generale";
    case ReportKind::generalLedger:
        return "grand-livre";
    case ReportKind::comparison:
        return "comparatif";
    case ReportKind::ratios:
        return "ratios";
    case ReportKind::evolution:
        return "evolution";
    }
    return "rapport";
}

} // namespace

bool visitReporting(TourStage& stage)
{
    QPointer<ReportingView> content = stage.inDetail<ReportingView>();
    if (!content)
        return stage.signedIn();
    QPointer<ReportingViewModel> vm(&content->viewModel());
    // Not being busy is not enough before the first load has started, so a fiscal year must be
    // selected too.
    const auto loaded = [&] { return !vm || (!vm->isBusy() && vm->selectedFiscalYear().has_value()); };
    waitUntil(loaded, 15000);
    if (!stage.settle() || !content)
        return false;

    for (ReportKind kind : allReportKinds()) {
        vm->setSelectedReport(kind);
        // The selection starts a load. Waiting for it keeps the previous report's figures out of
        // this report's picture.
        waitUntil([&] { return !vm || !vm->isBusy(); }, 15000);
        if (!stage.settle() || !content)
            return false;
        stage.shoot(QStringLiteral("reporting-") + QLatin1String(slug(kind)));
    }

    // The bank account's lines through the filter field, as typed then submitted.
    vm->setSelectedReport(ReportKind::generalLedger);
    // The field's text is set for the picture, and the same account is given to the view model,
    // whose load is then asked for explicitly.
    content->filterField()->setText(QStringLiteral("512000"));
    vm->setGeneralLedgerAccountFilter(QStringLiteral("512000"));
    vm->loadCurrentReport();
    waitUntil([&] { return !vm || !vm->isBusy(); }, 15000);
    if (!stage.settle() || !content)
        return false;
    stage.shoot(QStringLiteral("reporting-grand-livre-banque"));
    // Cleared so that the account does not stay on the ledger once the tour has moved on.
    vm->setGeneralLedgerAccountFilter(QString());

    // The saved views, then the prompt that names one.
    vm->setSelectedReport(ReportKind::incomeStatement);
    waitUntil([&] { return !vm || !vm->isBusy(); }, 15000);
    if (!stage.settle() || !content)
        return false;
    QToolButton* views = content->viewsButton();
    // popup() returns at once, unlike exec(), which would block the tour until the menu closed.
    // The menu opens 4 pixels under the button: for a height of 28 its top is at 32 in the
    // button's coordinates.
    content->viewsMenu()->popup(views->mapToGlobal(QPoint(0, views->height() + 4)));
    if (!stage.settle(400) || !content)
        return false;
    stage.shoot(QStringLiteral("reporting-vues"));
    // Hidden before the prompt opens, since visible top-level windows are drawn into the shots.
    content->viewsMenu()->hide();
    vm->setNewViewName(QStringLiteral("Résultat du premier quadrimestre"));
    vm->setShowSaveViewPrompt(true);
    if (!stage.settle(600) || !content)
        return false;
    stage.shoot(QStringLiteral("reporting-sauvegarder-vue"));
    // The prompt is closed without saving, and the name is emptied so that no draft is left
    // behind.
    vm->setShowSaveViewPrompt(false);
    vm->setNewViewName(QString());
    vm->setSelectedReport(ReportKind::dashboard);
    return stage.settle(300);
}

} // namespace vermix::tour
