#include "Views/Settings/SettingsView.hpp"

#include "Services/AuthService.hpp"
#include "Services/TextTrim.hpp"
#include "Services/UpdateService.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusScrollArea.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Settings/LegalInfoSection.hpp"
#include "Views/Settings/SecuritySettingsSection.hpp"

#include <QCheckBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

QString SettingsView::formatCheckDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return QStringLiteral("Jamais");
    return date->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

SettingsView::SettingsView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FocusScrollArea;
    setUpClearScrollArea(scroll);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    m_scroll = scroll;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on

    column->addWidget(theme::makeLabel(QStringLiteral("Paramètres"), theme::systemFont(26, QFont::Bold, true), theme::black(0.9)));

    auto* account = new SettingsSection(QStringLiteral("Compte"));
    account->addRow(SettingsSection::labelledRow(QStringLiteral("Utilisateur"), &m_user));
    m_signOutDivider = account->addDivider();
    m_signOut = plainButton(QStringLiteral("Se déconnecter"), theme::font(TextStyle::Body), theme::named(NamedColor::Red));
    account->addRow(m_signOut);
    column->addWidget(account);

    m_securityPlace = new QVBoxLayout;
    m_securityProgress = makeActivityRow(QMargins(0, 20, 0, 20));
    m_securityPlace->addWidget(m_securityProgress);
    column->addLayout(m_securityPlace);

    m_legal = new LegalInfoSection;
    column->addWidget(m_legal);

    auto* application = new SettingsSection(QStringLiteral("Application"));
    application->addRow(SettingsSection::labelledRow(QStringLiteral("Version"), &m_version));
    m_version->setText(UpdateService::currentVersion());
    application->addDivider();
    application->addRow(SettingsSection::labelledRow(QStringLiteral("Dernière vérification"), &m_lastCheck));
    application->addDivider();
    m_automatic = new QCheckBox(QStringLiteral("Rechercher les mises à jour automatiquement"));
    m_automatic->setFont(theme::font(TextStyle::Body));
    application->addRow(m_automatic);
    application->addDivider();
    m_check = plainButton(QStringLiteral("Rechercher des mises à jour…"), theme::font(TextStyle::Body), theme::accent());
    application->addRow(m_check);
    column->addWidget(application);
    column->addStretch(1);

    connect(m_signOut, &QPushButton::clicked, this, [this] { m_state.logout(); });
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool on) {
        if (m_state.updater().automaticallyChecksForUpdates() != on)
            m_state.updater().setAutomaticallyChecksForUpdates(on);
    });
    connect(m_check, &QPushButton::clicked, this, [this] { (void)m_state.updater().checkForUpdates(); });
    connect(&m_state.updater(), &UpdateService::changed, this, [this] { refreshUpdates(); });
    connect(&m_state.auth(), &AuthService::changed, this, [this] { refreshAccount(); });
    connect(&m_state, &AppState::changed, this, [this] { refreshAccount(); });
    refreshAccount();
    refreshUpdates();
}

SettingsView::~SettingsView()
{
    delete m_securitySection;
    if (m_security)
        m_security->clearSecrets();
}

SecuritySettingsSection* SettingsView::securitySection() const
{
    return m_securitySection;
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensureSecurity();
}

const UserInfo* SettingsView::sessionUser() const
{
    // A refused renewal leaves the sign-in service's user as it was, but the
    // session is over: only the shell has one.
    const std::optional<UserInfo>& user = m_state.auth().currentUser();
    return user && m_state.phase() == AppState::Phase::shell ? &*user : nullptr;
}

void SettingsView::ensureSecurity()
{
    if (m_security || !sessionUser())
        return;
    m_security = std::make_unique<SecurityViewModel>(m_state.api(), m_state.toast(), &m_state.auth());
    m_securitySection = new SecuritySettingsSection(*m_security);
    m_securityProgress->hide();
    m_securityPlace->addWidget(m_securitySection);
    m_security->load();
}

void SettingsView::dropSecurity()
{
    if (!m_security)
        return;
    // The section and its sheets go first: they read the view model.
    delete m_securitySection;
    m_security->clearSecrets();
    m_security.reset();
    m_securityProgress->setVisible(sessionUser() != nullptr);
}

void SettingsView::refreshAccount()
{
    const UserInfo* user = sessionUser();
    m_user->setText(user ? visibleText(qstr(user->email)) : QStringLiteral("—"));
    // Once the session has ended there is nothing to sign out of; during the
    // restore at start-up there is, and a sign-out then holds.
    const AppState::Phase phase = m_state.phase();
    const bool offersSignOut = phase == AppState::Phase::shell || phase == AppState::Phase::splash;
    // Hidden with the keyboard on it, Qt would pass the keyboard to the next button.
    if (!offersSignOut && window()->focusWidget() == m_signOut)
        m_scroll->setFocus(Qt::OtherFocusReason);
    m_signOutDivider->setVisible(offersSignOut);
    m_signOut->setVisible(offersSignOut);
    const std::optional<std::int64_t> id = user ? std::optional<std::int64_t>(user->id) : std::nullopt;
    if (id != m_userId) {
        // Another user (or none): nothing of the previous account's security stays.
        m_userId = id;
        dropSecurity();
    }
    // Account security is the signed-in user's: with nobody signed in the group is not shown.
    m_securityProgress->setVisible(id.has_value() && !m_security);
    if (id && isVisible())
        ensureSecurity();
}

void SettingsView::refreshUpdates()
{
    UpdateService& updater = m_state.updater();
    m_lastCheck->setText(formatCheckDate(updater.lastUpdateCheckDate()));
    const QSignalBlocker block(m_automatic);
    m_automatic->setChecked(updater.automaticallyChecksForUpdates());
    m_check->setEnabled(updater.canCheckForUpdates());
}

SettingsWindow::SettingsWindow(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Paramètres"));
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette palette = theme::lightPalette();
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(state);
    layout->addWidget(m_view);
    m_fit = new WindowFit(*this, kPreferredSize);
}

void SettingsWindow::present()
{
    if (!m_placed) {
        m_fit->place();
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opened again, Qt would give the keyboard back to what last had it, maybe
    // « Se déconnecter », which a stray Espace would press.
    m_view->scrollArea()->setFocus(Qt::OtherFocusReason);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // What has the keyboard did not take Échap: it closes the window, as a dialog's does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vermix
