#include "App/VermixApp.hpp"

#include "App/MainWindowFit.hpp"
#include "App/QtTranslation.hpp"
#include "App/RootView.hpp"
#include "Services/AuthService.hpp"
#include "Services/UpdateService.hpp"
#include "Views/DesignSystem/AppLogo.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include "Views/Settings/SettingsView.hpp"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

namespace vermix {

void VermixApp::forceFrenchLanguage()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    installQtFrenchTranslation();
}

VermixApp::VermixApp(AppState::Options options, QObject* parent)
    : QObject(parent)
{
    // Before anything else: the language, then the look and the resources
    // (the settings resource is read by the state).
    forceFrenchLanguage();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::installAppearance(*app);
    ensureViewResources();

    m_state = std::make_unique<AppState>(std::move(options));
    // No session can be stored (the last one ended with a sign-out): the
    // start-up task has nothing to wait for and ends on the sign-in screen, the
    // first screen the window is built with; no splash is laid out in vain.
    const bool signedOut = !m_state->auth().mayHoldStoredSession();
    if (signedOut)
        (void)m_state->bootstrap();
    else
        // The keychain answers over D-Bus: ask now, so that the answer comes
        // while the window is built and first painted.
        m_state->readSessionAhead();

    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Vermix"));
    m_root = new RootView(*m_state, m_window.get());
    m_window->setCentralWidget(m_root);
    buildMenus();
    m_fit = new MainWindowFit(*m_window, *m_root);

    // Otherwise the start-up task runs once the root view is first shown, the
    // splash screen covering what it waits for.
    if (!signedOut)
        connect(m_root, &RootView::firstShown, this, [this] { (void)m_state->bootstrap(); });
}

VermixApp::~VermixApp()
{
    // The window's screens refer to the state: they go first.
    m_settings.reset();
    m_window.reset();
}

void VermixApp::buildMenus()
{
    QMenu* menu = m_window->menuBar()->addMenu(QStringLiteral("Vermix"));

    m_about = menu->addAction(QStringLiteral("À propos de Vermix"));
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, &VermixApp::showAbout);

    m_checkForUpdates = menu->addAction(QStringLiteral("Rechercher des mises à jour…"));
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    UpdateService& updater = m_state->updater();
    connect(m_checkForUpdates, &QAction::triggered, this, [this] { (void)m_state->updater().checkForUpdates(); });
    const auto followUpdater = [this] { m_checkForUpdates->setEnabled(m_state->updater().canCheckForUpdates()); };
    connect(&updater, &UpdateService::changed, this, followUpdater);
    followUpdater();

    menu->addSeparator();
    m_preferences = menu->addAction(QStringLiteral("Préférences…"));
    m_preferences->setMenuRole(QAction::PreferencesRole);
    m_preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_preferences->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_preferences, &QAction::triggered, this, &VermixApp::showSettings);

    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quitter Vermix"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, m_window.get(), &QMainWindow::close);
}

void VermixApp::showSettings()
{
    if (!m_settings) {
        m_settings = std::make_unique<SettingsWindow>(*m_state);
        // It opens on the main window's screen.
        m_settings->setScreen(m_window->screen());
    }
    m_settings->present();
}

void VermixApp::showAbout()
{
    auto* box = new QMessageBox(m_window.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("À propos de Vermix"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Vermix"));
    box->setInformativeText(QStringLiteral("Version ") + UpdateService::currentVersion());
    AppLogo logo;
    logo.resize(64, 64);
    box->setIconPixmap(logo.grab());
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

int VermixApp::run()
{
    const int code = QApplication::exec();
    // Nothing of the account stays on screen while the server is told.
    m_settings.reset();
    m_window->hide();
    m_state->finishSignOut();
    return code;
}

void VermixApp::show()
{
    // A comfortable size within the screen, frame included.
    m_fit->place();
    m_window->show();
}

} // namespace vermix
