/*
 * Shows the second-factor status and the password form, and keeps both in step with a
 * SecurityViewModel. Clicks and typing go to the view model; its changed signal schedules
 * refresh(), which rewrites the widgets from the view model's state. The two second-factor sheets
 * are also opened and closed there, from flags, so no button opens one directly. The view model is
 * held by reference and must outlive the section.
 */
#include "Views/Settings/SecuritySettingsSection.hpp"

#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Settings/TwoFactorDisableSheet.hpp"
#include "Views/Settings/TwoFactorSetupSheet.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

QLineEdit* secureField(const QString& placeholder)
{
    // The placeholder also serves as the accessible name, because it disappears from view once
    // something is typed.
    QLineEdit* field = makePlainLineEdit(placeholder);
    field->setEchoMode(QLineEdit::Password);
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

SecuritySettingsSection::SecuritySettingsSection(SecurityViewModel& vm, QWidget* parent)
    : SettingsSection(QStringLiteral("Sécurité"), parent)
    , m_vm(vm)
    , m_coalesced(std::make_unique<CoalescedRefresh>(this, [this] { refresh(); }))
{
    auto* factor = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(theme::makeLabel(QStringLiteral("Double authentification (2FA)"), theme::font(TextStyle::Callout, QFont::Bold),
                                      theme::black(0.86)));
    // Starts empty; refresh() at the end of the constructor supplies the text and decides which of
    // the progress indicator and the two buttons is visible.
    m_status = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    m_status->setWordWrap(true);
    texts->addWidget(m_status);
    factor->addLayout(texts, 1);
    m_statusProgress = new ActivityIndicator(ActivityIndicator::Size::Small);
    factor->addWidget(m_statusProgress, 0, Qt::AlignVCenter);
    m_disable = plainButton(QStringLiteral("Désactiver"), theme::font(TextStyle::Body), theme::named(NamedColor::Red));
    m_disable->setAccessibleName(QStringLiteral("Désactiver la double authentification"));
    factor->addWidget(m_disable, 0, Qt::AlignVCenter);
    m_enable = new GlassPrimaryButton(QStringLiteral("Activer"));
    m_enable->setAccessibleName(QStringLiteral("Activer la double authentification"));
    factor->addWidget(m_enable, 0, Qt::AlignVCenter);
    addRow(factor);
    addDivider();

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(theme::makeLabel(QStringLiteral("Changer le mot de passe"), theme::font(TextStyle::Callout, QFont::Bold),
                                       theme::black(0.86)));
    auto* hint = theme::makeLabel(QStringLiteral("Au moins 10 caractères, une majuscule, une minuscule et un chiffre."),
                                  theme::font(TextStyle::Caption2), theme::black(0.4));
    hint->setWordWrap(true);
    column->addWidget(hint);
    m_current = secureField(QStringLiteral("Mot de passe actuel"));
    m_new = secureField(QStringLiteral("Nouveau mot de passe"));
    m_confirm = secureField(QStringLiteral("Confirmer le nouveau mot de passe"));
    for (QLineEdit* field : {m_current, m_new, m_confirm})
        column->addWidget(glassFieldStyle(field, false));
    m_error = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::named(NamedColor::Red));
    m_error->setWordWrap(true);
    // Stays hidden until refresh() finds a password error in the view model.
    m_error->hide();
    column->addWidget(m_error);
    m_passwordButton = new GlassPrimaryButton(QStringLiteral("Mettre à jour le mot de passe"));
    // refresh() blanks the caption while a change is running; the minimum width keeps the button
    // from shrinking to almost nothing.
    m_passwordButton->setMinimumWidth(90);
    column->addWidget(m_passwordButton, 0, Qt::AlignLeft);
    addRow(form);

    connect(m_enable, &QPushButton::clicked, this, [this] { m_vm.beginSetup(); });
    // Only raises a flag. The sheet appears when refresh() next runs and sees it.
    connect(m_disable, &QPushButton::clicked, this, [this] { m_vm.setShowDisablePrompt(true); });
    // textEdited fires for the user's typing but not for setText(), so when refresh() writes a
    // field the value is not sent back to the view model in a loop.
    connect(m_current, &QLineEdit::textEdited, this, [this](const QString& t) { m_vm.setCurrentPassword(t); });
    connect(m_new, &QLineEdit::textEdited, this, [this](const QString& t) { m_vm.setNewPassword(t); });
    connect(m_confirm, &QLineEdit::textEdited, this, [this](const QString& t) { m_vm.setConfirmNewPassword(t); });
    connect(m_passwordButton, &QPushButton::clicked, this, [this] { m_vm.changePassword(); });
    // With this section as the context object, Qt drops the connection when the section is
    // destroyed, while the view model lives on.
    connect(&vm, &SecurityViewModel::changed, this, [this] { m_coalesced->schedule(); });
    // The first fill; otherwise the widgets would stay blank until the view model's next change.
    refresh();
}

SecuritySettingsSection::~SecuritySettingsSection()
{
    // The sheets are children of the window, not of this section, so Qt would not delete them
    // along with it. They work on the view model, which SettingsView destroys after this section,
    // so they have to go now. Deleting a null pointer does nothing, which covers a sheet that is
    // not open.
    delete m_setupSheet;
    delete m_disableSheet;
}

QPushButton* SecuritySettingsSection::enableButton() const
{
    // Defined here because converting to QPushButton* needs the full GlassPrimaryButton class,
    // which the header only declares.
    return m_enable;
}

TwoFactorSetupSheet* SecuritySettingsSection::setupSheet() const
{
    // The conversion out of the QPointer needs the complete sheet type, hence its place in this
    // file.
    return m_setupSheet;
}

TwoFactorDisableSheet* SecuritySettingsSection::disableSheet() const
{
    return m_disableSheet;
}

QPushButton* SecuritySettingsSection::passwordButton() const
{
    return m_passwordButton;
}

void SecuritySettingsSection::refresh()
{
    // Everything below is set from the view model's current state, not from what changed, so
    // running it again with the same state alters nothing.
    const bool enabled = m_vm.twoFactorEnabled();
    m_status->setText(enabled
                          ? QStringLiteral("Activée — un code de votre application d'authentification est requis à la connexion.")
                          : QStringLiteral("Désactivée — activez-la pour protéger votre compte même si votre mot de passe fuite."));
    const bool loading = m_vm.isLoadingStatus();
    m_statusProgress->setVisible(loading);
    // While the status loads neither button shows, only the indicator; afterwards exactly one
    // does, "Désactiver" if the second factor is on, "Activer" if not.
    m_disable->setVisible(!loading && enabled);
    m_enable->setVisible(!loading && !enabled);

    // A field is written only when it differs, because setText() moves the cursor to the end and
    // would disturb someone editing mid-text. Values the view model resets itself, such as a
    // cleared password, reach the fields this way.
    for (auto [field, text] : {std::pair {m_current, &m_vm.currentPassword()}, std::pair {m_new, &m_vm.newPassword()},
                               std::pair {m_confirm, &m_vm.confirmNewPassword()}})
        if (field->text() != *text)
            field->setText(*text);
    m_error->setVisible(m_vm.passwordError().has_value());
    // With no error this leaves the warning sign alone, but the line above has already hidden the
    // label.
    m_error->setText(QStringLiteral("⚠ ") + m_vm.passwordError().value_or(QString()));
    const bool changing = m_vm.isChangingPassword();
    m_passwordButton->setText(changing ? QString() : QStringLiteral("Mettre à jour le mot de passe"));
    m_passwordButton->setProgressVisible(changing);
    m_passwordButton->setEnabled(m_vm.canChangePassword());

    // The sheets follow their flags: shown while on, closed when the view model turns them off.
    if (m_vm.isSettingUp() && !m_setupSheet) {
        // The test on m_setupSheet stops later refreshes from stacking a second sheet while the
        // flag stays on.
        m_setupSheet = new TwoFactorSetupSheet(m_vm, window());
        m_setupSheet->open();
    } else if (!m_vm.isSettingUp() && m_setupSheet) {
        m_setupSheet->hide();
        // Deletion waits for the event loop, in case a handler of the sheet is still on the call
        // stack.
        m_setupSheet->deleteLater();
        // Cleared now rather than when the deletion happens: if the flag came back on in between,
        // the dying sheet would otherwise prevent a new one from opening.
        m_setupSheet = nullptr;
    }
    // Same scheme as the setup sheet, driven by its own flag, so the two are handled
    // independently.
    if (m_vm.showDisablePrompt() && !m_disableSheet) {
        m_disableSheet = new TwoFactorDisableSheet(m_vm, window());
        m_disableSheet->open();
    } else if (!m_vm.showDisablePrompt() && m_disableSheet) {
        m_disableSheet->hide();
        m_disableSheet->deleteLater();
        m_disableSheet = nullptr;
    }
}

} // namespace vermix
