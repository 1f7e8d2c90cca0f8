// Started by startup_bench: Vermix as it starts for a returning user who has a
// saved account and signed out, ending the process the moment the sign-in
// screen is first painted. The preferences handed to the application are the
// ones its sign-out leaves: the note that no session is stored, written
// through the same StoredSessionHint the authentication service writes it with.
//
//   startup_probe SETTINGS_FILE
//   startup_probe --store-account SETTINGS_FILE EMAIL
//
// The keychain is the system's (the bench runs inside a private keyring of its
// own); the second form saves an account in it, as "Rester connecté" does, and
// exits. The other folders are temporary, so every run starts the same way.

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"
#include "Services/KeychainService.hpp"
#include "Services/StoredSessionHint.hpp"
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

QCoro::Task<> storeAccount(vermix::KeychainService& keychain, QString email)
{
    co_await keychain.saveAccount(email, QStringLiteral("AtelierVert2025"));
    const QStringList saved = co_await keychain.savedAccountEmails();
    ::_exit(saved.contains(email) ? 0 : 5);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    const bool store = argc > 3 && std::strcmp(argv[1], "--store-account") == 0;
    if (argc < 2 || (std::strcmp(argv[1], "--store-account") == 0 && !store))
        return 2;
    // A window that never paints fails the run instead of hanging it.
    QTimer::singleShot(30000, [] { ::_exit(3); });

    if (store) {
        vermix::KeychainService keychain;
        QTimer::singleShot(0, [&] { (void)storeAccount(keychain, QString::fromLocal8Bit(argv[3])); });
        return app.exec();
    }

    QTemporaryDir scratch;
    QSettings preferences(scratch.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    // What a sign-out notes (AuthService::logout()), on disk as a previous run leaves it.
    vermix::StoredSessionHint(&preferences).record(false);
    preferences.sync();
    vermix::AppState::Options options;
    options.settingsResource = QString::fromLocal8Bit(argv[1]);
    options.dataFolder = scratch.filePath(QStringLiteral("data"));
    options.settings = &preferences;

    vermix::VermixApp vermix(options);
    FirstPaint watcher;
    app.installEventFilter(&watcher);
    QObject::connect(&vermix.rootView(), &vermix::RootView::screenChanged, &watcher, [&] {
        if (vermix.rootView().shownPhase() == vermix::AppState::Phase::login)
            watcher.target = vermix.rootView().currentScreen();
    });
    vermix.show();
    return app.exec();
}
