// The security centre's four panes, then the settings: the second-factor
// setup sheet with its QR code (on an account without the second factor), a
// legal document, and the settings window over the main window.

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Views/DesignSystem/SegmentedPicker.hpp"
#include "Views/Security/SecurityCenterView.hpp"
#include "Views/Settings/LegalInfoSection.hpp"
#include "Views/Settings/SecuritySettingsSection.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "tour/ModuleTour.hpp"
#include "tour/TourDriver.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>

namespace vermix::tour {

// Clicks through the panes by their visible titles and shoots each one. The table pairs a title
// with its file name, so a renamed pane must be changed here as well.
bool visitSecurity(TourStage& stage)
{
    QPointer<SecurityCenterView> content = stage.inDetail<SecurityCenterView>();
    if (!content)
        return stage.signedIn();
    // The view model is reached through the screen's host. Without a host the wait is skipped and
    // the panes are still visited.
    if (ScreenHost* host = stage.inDetail<ScreenHost>()) {
        QPointer<SecurityCenterViewModel> vm = host->viewModel<SecurityCenterViewModel>();
        waitUntil([&] { return !vm || !vm->isLoading(); }, 15000);
    }
    const std::pair<const char*, const char*> panes[] = {{"Conformité", "security-compliance"},
                                                         {"Coffre", "security-vault"},
                                                         {"Audit", "security-audit"},
                                                         {"Prévisionnel", "security-forecast"}};
    for (const auto& [title, shot] : panes) {
        if (!content)
            return false;
        // The titles hold accented letters in UTF-8, so they are decoded as such to match the
        // picker's. With no matching button the click is skipped and the current pane is shot.
        if (QAbstractButton* segment = content->tabPicker()->button(QString::fromUtf8(title)))
            segment->click();
        if (!stage.settle(300))
            return false;
        stage.shoot(QString::fromUtf8(shot));
    }
    return true;
}

namespace {

// The settings screen once its second-factor status has answered; null when the session ended.
SettingsView* loadedSettings(TourStage& stage)
{
    QPointer<SettingsView> content = stage.inDetail<SettingsView>();
    if (!content)
        return nullptr;
    // The status decides whether the setup sheet can be shown, so it must have answered before a
    // caller reads twoFactorEnabled().
    waitUntil([&] { return !content || (content->securityViewModel() && !content->securityViewModel()->isLoadingStatus()); },
              10000);
    if (!stage.settle() || !content)
        return nullptr;
    return content;
}

} // namespace

// Called by visitSettings and again by the driver after a second sign-in; the settings screen must
// already be selected. A null screen gives signedIn(), which tells a screen that is not shown from
// an ended session.
bool visitTwoFactorSetup(TourStage& stage)
{
    QPointer<SettingsView> content = loadedSettings(stage);
    if (!content)
        return stage.signedIn();
    SecurityViewModel* vm = content->securityViewModel();
    // Nothing to show is still a success: false would stop the tour.
    if (!vm || vm->twoFactorEnabled())
        return true;
    // The QR code of a new secret, not confirmed: the account stays as it is.
    vm->beginSetup();
    waitUntil([&] { return !content || (content->securitySection() && content->securitySection()->setupSheet()); }, 10000);
    if (!stage.settle(400) || !content)
        return false;
    stage.shoot(QString::fromLatin1(kTwoFactorSetupShot));
    // The view model is asked for again, as the pointer taken above may not have survived the
    // event loop.
    if (content->securityViewModel())
        content->securityViewModel()->cancelSetup();
    return stage.settle(300);
}

bool visitSettings(TourStage& stage)
{
    QPointer<SettingsView> content = loadedSettings(stage);
    if (!content)
        return stage.signedIn();
    stage.shoot(QStringLiteral("settings"));
    // The content is tested again because the call has run the event loop.
    if (!visitTwoFactorSetup(stage) || !content)
        return false;

    content->legalSection()->open(LegalDoc::confidentialite);
    if (!stage.settle(300) || !content)
        return false;
    stage.shoot(QStringLiteral("settings-legal"));
    if (LegalDocSheet* sheet = content->legalSection()->openSheet())
        sheet->closeButton()->click();
    if (!stage.settle(300) || !content)
        return false;

    // The settings window, over the main window.
    QWidget* main = content->window();
    // Lives on the stack, so it is destroyed on each way out, including the early return below.
    SettingsWindow window(stage.state());
    window.present();
    const QPoint centre = main->geometry().center();
    // Centred across the main window, 30 pixels below its top. With a main window 1440 wide at x =
    // 100 the centre is 819, so a window 800 wide goes to x = 419.
    window.move(centre.x() - window.width() / 2, main->geometry().top() + 30);
    if (!stage.settle(600))
        return false;
    stage.shoot(QStringLiteral("settings-window"));
    window.close();
    return stage.settle();
}

} // namespace vermix::tour
