// The security centre's four panes, then the settings: the page in the shell,
// the second-factor setup sheet with its QR code, a legal document, and the
// settings window over the main window.

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Views/DesignSystem/SegmentedPicker.hpp"
#include "Views/Security/SecurityCenterView.hpp"
#include "Views/Settings/LegalInfoSection.hpp"
#include "Views/Settings/SecuritySettingsSection.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "tour/ModuleTour.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>

namespace vermix::tour {

bool visitSecurity(TourStage& stage)
{
    QPointer<SecurityCenterView> content = stage.inDetail<SecurityCenterView>();
    if (!content)
        return stage.signedIn();
    const std::pair<const char*, const char*> panes[] = {
        {"Coffre", "security-vault"}, {"Audit", "security-audit"}, {"Prévisionnel", "security-forecast"}};
    for (const auto& [title, shot] : panes) {
        if (!content)
            return false;
        if (QAbstractButton* segment = content->tabPicker()->button(QString::fromUtf8(title)))
            segment->click();
        if (!stage.settle(300))
            return false;
        stage.shoot(QString::fromUtf8(shot));
    }
    return true;
}

bool visitSettings(TourStage& stage)
{
    QPointer<SettingsView> content = stage.inDetail<SettingsView>();
    if (!content)
        return stage.signedIn();
    waitUntil([&] { return !content || (content->securityViewModel() && !content->securityViewModel()->isLoadingStatus()); },
              10000);
    if (!stage.settle() || !content)
        return false;

    // The setup sheet, with the QR code of a new secret (not confirmed: the account stays as it is).
    if (SecurityViewModel* vm = content->securityViewModel()) {
        vm->beginSetup();
        waitUntil([&] { return !content || (content->securitySection() && content->securitySection()->setupSheet()); }, 10000);
        if (!stage.settle(400) || !content)
            return false;
        stage.shoot(QStringLiteral("settings-two-factor-setup"));
        if (content->securityViewModel())
            content->securityViewModel()->cancelSetup();
        if (!stage.settle(300) || !content)
            return false;
    }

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
    SettingsWindow window(stage.state());
    window.present();
    const QPoint centre = main->geometry().center();
    window.move(centre.x() - window.width() / 2, main->geometry().top() + 30);
    if (!stage.settle(600))
        return false;
    stage.shoot(QStringLiteral("settings-window"));
    window.close();
    return stage.settle();
}

} // namespace vermix::tour
