// Human resources: the dashboard, each list tab with its creation form, and an
// employee's record.

#include "Views/Hr/EmployeeDetailSheet.hpp"
#include "Views/Hr/HrFormSheet.hpp"
#include "Views/Hr/HrListSection.hpp"
#include "Views/Hr/HrRowList.hpp"
#include "Views/Hr/HrView.hpp"
#include "tour/ModuleTour.hpp"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <tuple>

namespace vermix::tour {

// Shoots the tabs in table order, with the form each one's action button opens, then one
// employee's record. On another screen it returns signedIn(), so a missing HR view does not end
// the tour by itself.
bool visitHr(TourStage& stage)
{
    QPointer<HrView> content = stage.inDetail<HrView>();
    if (!content)
        return stage.signedIn();
    QPointer<HrViewModel> vm(&content->viewModel());
    // Each wait tests its guarded pointer first: when the session ends the view model is deleted,
    // and the wait then stops instead of reading it.
    waitUntil([&] { return !vm || (!vm->isLoading() && vm->summary().has_value()); }, 15000);
    if (!stage.settle() || !content)
        return false;
    stage.shoot(QStringLiteral("hr"));

    // Each list, then its creation form.
    const std::tuple<HrTab, const char*, const char*> tabs[] {
        {HrTab::employees, "collaborateurs", "nouveau-collaborateur"},
        {HrTab::leaves, "conges", "nouvelle-absence"},
        {HrTab::timesheets, "temps", "nouvelle-saisie-de-temps"},
        {HrTab::payslips, "paie", "nouveau-bulletin"},
        {HrTab::contracts, "contrats", "nouveau-contrat"}};
    for (const auto& [tab, name, form] : tabs) {
        vm->setSelectedTab(tab);
        HrListSection* section = content->section(tab);
        // The wait's result is not used: a list still empty after 10 s is shot as it stands. The
        // section is read only while the content still exists.
        waitUntil([&] { return !content || section->model()->rowCount() > 0; }, 10000);
        if (!stage.settle() || !content)
            return false;
        stage.shoot(QStringLiteral("hr-") + QLatin1String(name));
        if (section->actionButton() && section->actionButton()->isVisible()) {
            section->actionButton()->click();
            if (!stage.settle(600) || !content)
                return false;
            // Without a sheet there is nothing to shoot or close, and the loop goes on to the next
            // tab.
            if (QDialog* sheet = content->sheet()) {
                stage.shoot(QStringLiteral("hr-") + QLatin1String(form));
                sheet->reject();
            }
            if (!stage.settle(300) || !content)
                return false;
        }
    }

    // Karim Haddad's record: on leave, at the end of his fixed-term contract.
    vm->setSelectedTab(HrTab::employees);
    // Index 2 is read next, so at least three employees must be loaded.
    if (!stage.settle() || !content || vm->employees().size() < 3)
        return false;
    vm->openDetail(vm->employees()[2]);
    // The cast makes the wait hold out for the record itself, not for another dialog.
    waitUntil([&] { return !content || qobject_cast<EmployeeDetailSheet*>(content->sheet()) != nullptr; }, 10000);
    if (!stage.settle(600) || !content)
        return false;
    if (QDialog* sheet = content->sheet()) {
        stage.shoot(QStringLiteral("hr-fiche-collaborateur"));
        sheet->reject();
    }
    vm->setSelectedTab(HrTab::dashboard);
    return stage.settle(300);
}

} // namespace vermix::tour
