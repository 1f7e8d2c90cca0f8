// Expense reports: the member's reports, a draft's detail with the mileage
// line form and its estimate, the new-report sheet, a submitted report as a
// manager sees it, the vehicles with the scale note and the vehicle form.

#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/Expenses/ExpenseReportsView.hpp"
#include "Views/Expenses/NewReportSheet.hpp"
#include "Views/Expenses/ReportDetailSheet.hpp"
#include "Views/Expenses/ReportsListSection.hpp"
#include "Views/Expenses/VehicleFormSheet.hpp"
#include "tour/ModuleTour.hpp"

#include <QPointer>

namespace vermix::tour {

namespace {

// Opens report `id` from `section` as a click on its row would; the sheet,
// or none when the report could not be read.
ReportDetailSheet* openReport(QPointer<ExpenseReportsView>& content, ReportsListSection* section, std::int64_t id)
{
    QPointer<ExpenseReportsViewModel> vm(&content->viewModel());
    for (int row = 0; row < section->model()->rowCount(); ++row)
        if (section->model()->record(row).id == id) {
            section->list()->clickButton(row, ReportRowDelegate::kOpen);
            break;
        }
    waitUntil([&] { return !vm || !vm->isLoadingDetail(); }, 10000);
    if (!content || !content->detailSheet() || content->detailSheet()->report().id != id)
        return nullptr;
    return content->detailSheet();
}

} // namespace

bool visitExpenses(TourStage& stage)
{
    QPointer<ExpenseReportsView> content = stage.inDetail<ExpenseReportsView>();
    if (!content)
        return stage.signedIn();
    QPointer<ExpenseReportsViewModel> vm(&content->viewModel());
    if (!stage.settle())
        return false;
    stage.shoot(QStringLiteral("expenses"));

    // The draft of November, with a mileage line being typed.
    vm->loadVehicles();
    waitUntil([&] { return !vm || (!vm->vehicles().empty() && !vm->isLoadingVehicles()); }, 10000);
    if (!content)
        return stage.signedIn();
    if (openReport(content, content->myReportsSection(), 14)) {
        if (!stage.settle(600) || !content || !vm)
            return false;
        vm->setLineDescription(QStringLiteral("Réunion de chantier – Cabinet Rousseau Avocats"));
        vm->setLineDistanceKmText(QStringLiteral("85"));
        vm->previewMileage();
        waitUntil([&] { return !vm || (vm->mileagePreview().has_value() && !vm->isPreviewingMileage()); }, 10000);
        if (!stage.settle(400) || !content)
            return false;
        stage.shoot(QStringLiteral("expenses-brouillon"));
        vm->setActiveSheet(std::nullopt);
    }
    if (!stage.settle(300) || !content)
        return false;

    content->actionButton()->click();
    if (!stage.settle(400) || !content)
        return false;
    if (content->newReportSheet()) {
        vm->setNewReportPeriodLabel(QStringLiteral("Décembre 2025"));
        if (!stage.settle(200) || !content)
            return false;
        stage.shoot(QStringLiteral("expenses-nouvelle-note"));
        vm->setActiveSheet(std::nullopt);
    }
    if (!stage.settle(300) || !content)
        return false;

    // Julien's October report, waiting for a decision.
    vm->setSelectedTab(ExpenseTab::toApprove);
    waitUntil([&] { return !vm || (!vm->pendingReports().empty() && !vm->isLoadingReports()); }, 10000);
    if (!stage.settle() || !content)
        return false;
    stage.shoot(QStringLiteral("expenses-a-valider"));
    if (openReport(content, content->pendingSection(), 13)) {
        if (!stage.settle(600) || !content)
            return false;
        stage.shoot(QStringLiteral("expenses-note-soumise"));
        vm->setActiveSheet(std::nullopt);
    }
    if (!stage.settle(300) || !content)
        return false;

    vm->setSelectedTab(ExpenseTab::vehicles);
    waitUntil([&] { return !vm || !vm->isLoadingVehicles(); }, 10000);
    if (!stage.settle() || !content)
        return false;
    stage.shoot(QStringLiteral("expenses-vehicules"));
    content->actionButton()->click();
    if (!stage.settle(400) || !content)
        return false;
    if (content->vehicleFormSheet()) {
        stage.shoot(QStringLiteral("expenses-nouveau-vehicule"));
        vm->setActiveSheet(std::nullopt);
    }
    if (!stage.settle(300) || !content)
        return false;
    vm->setSelectedTab(ExpenseTab::mine);
    return stage.settle(300);
}

} // namespace vermix::tour
