// Started by startup_bench: Vermix as it starts for a returning user who has a
// saved account and signed out, ending the process the moment the sign-in
// screen is first painted; or, with --shell, for a user whose session was
// remembered, ending it at the shell's first paint.
//
//   startup_probe SETTINGS_FILE
//   startup_probe --store-account SETTINGS_FILE EMAIL
//   startup_probe --shell SETTINGS_FILE
//   startup_probe --store-session SETTINGS_FILE EMAIL
//
// The keychain is the system's (the bench runs inside a private keyring of its
// own). The second form is the previous session: it saves an account in the
// keychain, as "Rester connecté" does, then signs out through the application's
// own sign-out, which leaves the preferences (SETTINGS_FILE.preferences.ini) as
// every sign-out does, and exits. Each run then reads those preferences
// without writing them; its other folders are temporary, so every run starts
// the same way. The fourth form signs in on the server of SETTINGS_FILE with
// "Rester connecté" and exits, the session stored in the keychain for the runs
// of the third form.

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"
#include "Services/AuthService.hpp"
#include "Services/KeychainService.hpp"
#include "ViewModels/AppState.hpp"

#include "FirstPaint.hpp"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstring>

#include <unistd.h>

namespace {

QString preferencesFile(const char* settingsFile)
{
    return QString::fromLocal8Bit(settingsFile) + QStringLiteral(".preferences.ini");
}

QCoro::Task<> storeAccountThenSignOut(vermix::AppState& state, QSettings& preferences, QString email)
{
    co_await state.keychain().saveAccount(email, QStringLiteral("AtelierVert2025"));
    const QStringList saved = co_await state.keychain().savedAccountEmails();
    // Nobody answers at the settings' address: the sign-out does its local part.
    co_await state.auth().logout();
    preferences.sync();
    ::_exit(saved.contains(email) && preferences.status() == QSettings::NoError ? 0 : 5);
}

QCoro::Task<> storeSession(vermix::AppState& state, QSettings& preferences, QString email)
{
    const vermix::LoginResult result = co_await state.auth().login(email, QStringLiteral("AtelierVert2025"), true);
    preferences.sync();
    ::_exit(result.success && preferences.status() == QSettings::NoError ? 0 : 5);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    const bool store = argc > 3 && std::strcmp(argv[1], "--store-account") == 0;
    const bool storeSessionFirst = argc > 3 && std::strcmp(argv[1], "--store-session") == 0;
    const bool shell = argc > 2 && std::strcmp(argv[1], "--shell") == 0;
    if (argc < 2 || (argv[1][0] == '-' && !store && !storeSessionFirst && !shell))
        return 2;
    // A window that never paints fails the run instead of hanging it.
    QTimer::singleShot(30000, [] { ::_exit(3); });

    QTemporaryDir scratch;
    const char* settings = argv[argv[1][0] == '-' ? 2 : 1];
    QSettings preferences(preferencesFile(settings), QSettings::IniFormat);
    if (store || storeSessionFirst) {
        preferences.clear();
        vermix::AppState::Options options;
        options.settingsResource = QString::fromLocal8Bit(settings);
        options.dataFolder = scratch.filePath(QStringLiteral("data"));
        options.settings = &preferences;
        vermix::AppState state(options);
        const QString email = QString::fromLocal8Bit(argv[3]);
        QTimer::singleShot(0, [&] {
            if (store)
                (void)storeAccountThenSignOut(state, preferences, email);
            else
                (void)storeSession(state, preferences, email);
        });
        return app.exec();
    }

    vermix::AppState::Options options;
    options.settingsResource = QString::fromLocal8Bit(settings);
    options.dataFolder = scratch.filePath(QStringLiteral("data"));
    options.settings = &preferences;

    vermix::VermixApp vermix(options);
    FirstPaint watcher;
    app.installEventFilter(&watcher);
    // The sign-in screen is built with the window after a sign-out, later otherwise;
    // the shell once the session is restored.
    const auto wanted = shell ? vermix::AppState::Phase::shell : vermix::AppState::Phase::login;
    const auto watchSignIn = [&] {
        if (vermix.rootView().shownPhase() == wanted)
            watcher.target = vermix.rootView().currentScreen();
        else if (shell && vermix.rootView().shownPhase() == vermix::AppState::Phase::login)
            ::_exit(6); // the session was not restored
    };
    QObject::connect(&vermix.rootView(), &vermix::RootView::screenChanged, &watcher, watchSignIn);
    watchSignIn();
    vermix.show();
    return app.exec();
}
