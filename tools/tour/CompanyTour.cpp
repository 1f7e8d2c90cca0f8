// The company record in reading and in editing mode (after a register check),
// its shareholders with the new-shareholder form, then the team and its
// new-member form. Nothing is saved: every form is cancelled after its shot.

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "ViewModels/Users/UsersViewModel.hpp"
#include "Views/Company/AddShareholderPanel.hpp"
#include "Views/Company/CompanyView.hpp"
#include "Views/Company/ShareholdersSection.hpp"
#include "Views/Company/SiretVerificationCard.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "Views/Users/AddMemberPanel.hpp"
#include "Views/Users/UsersView.hpp"
#include "tour/ModuleTour.hpp"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace vermix::tour {

// Needs both the host, which holds the view model and the scroll area, and the view inside it.
// Each form is cancelled before the next is opened, so the shots do not show one over another.
bool visitCompany(TourStage& stage)
{
    const QString id = QStringLiteral("company");
    QPointer<ScreenHost> host = stage.inDetail<ScreenHost>();
    QPointer<CompanyView> view = stage.inDetail<CompanyView>();
    if (!host || !view)
        return stage.signedIn();
    // The null test comes before `settle` in the same condition. This plain pointer is not used
    // after that wait; the wait on the register asks the host for the model again.
    auto* vm = host->viewModel<CompanyViewModel>();
    if (!vm || !stage.settle())
        return false;
    stage.shoot(id);

    // Edit mode, with the register's answer for the company's own SIRET.
    view->editButton()->click();
    if (!stage.settle() || !view)
        return false;
    view->siretCard()->checkButton()->click();
    waitUntil([&] { return !view || !host->viewModel<CompanyViewModel>()->isVerifyingSiret(); }, 10000);
    if (!stage.settle() || !view)
        return false;
    stage.shoot(id + QStringLiteral("-edition"));
    view->cancelButton()->click();
    if (!stage.settle() || !view)
        return false;

    // The shareholders with the new-shareholder form open.
    view->shareholders()->addButton()->click();
    if (!stage.settle(800) || !view || !host)
        return false;
    // The vertical bar is set last and decides the final position: the page ends at its very
    // bottom, wherever the first call had brought the section.
    host->scrollArea()->ensureWidgetVisible(view->shareholders(), 0, 40);
    host->scrollArea()->verticalScrollBar()->setValue(host->scrollArea()->verticalScrollBar()->maximum());
    if (!stage.settle() || !view)
        return false;
    stage.shoot(id + QStringLiteral("-associes"));
    view->shareholders()->addPanel()->cancelButton()->click();
    // A last `settle` that fails still counts as success if the stage is signed in, unlike the
    // earlier steps, which return false at once.
    return stage.settle() || stage.signedIn();
}

bool visitUsers(TourStage& stage)
{
    const QString id = QStringLiteral("users");
    QPointer<UsersView> view = stage.inDetail<UsersView>();
    if (!view)
        return stage.signedIn();
    if (!stage.settle())
        return false;
    stage.shoot(id);

    view->addButton()->click();
    if (!stage.settle() || !view)
        return false;
    AddMemberPanel* panel = view->addPanel();
    // The fields are plain pointers into the panel, so they are gathered after the check above and
    // used up before the next `settle`.
    const std::pair<QLineEdit*, QString> typed[] {
        {panel->firstNameField(), QStringLiteral("Nicolas")},
        {panel->lastNameField(), QStringLiteral("Roux")},
        {panel->emailField(), QStringLiteral("nicolas.roux@atelier-vert.fr")},
        {panel->passwordField(), QStringLiteral("Chantier-2025")},
        {panel->jobTitleField(), QStringLiteral("Paysagiste chantier")},
        {panel->departmentField(), QStringLiteral("Chantiers")},
    };
    for (const auto& [field, text] : typed) {
        field->setText(text);
        // `setText` emits `textChanged` but not `textEdited`, which Qt keeps for typing. Emitting
        // it by hand reaches the handlers that listen for the user's edits; without it they would
        // miss these values.
        emit field->textEdited(text);
    }
    if (!stage.settle() || !view)
        return false;
    stage.shoot(id + QStringLiteral("-nouveau-membre"));
    // The panel is asked for again, since `panel` dates from before the wait. Cancelling drops the
    // typed member.
    view->addPanel()->cancelButton()->click();
    return stage.settle() || stage.signedIn();
}

} // namespace vermix::tour
