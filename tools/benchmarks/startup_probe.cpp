// Started by startup_bench: Vermix as it starts for a user with no saved
// session, ending the process the moment the sign-in screen is first painted.
//
//   startup_probe SETTINGS_FILE [IDLE_SECONDS]
//
// With IDLE_SECONDS it stays on the sign-in screen instead: after a short
// settling time it prints the share of one core (in percent) that the process
// used while the screen sat idle for that long, then exits.
//
// The keychain is in memory and the folders temporary, so every run starts
// the same way and nothing of the user's is read or written.

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"
#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"

#include "FirstPaint.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace {

double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double wallSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    if (argc < 2)
        return 2;

    QTemporaryDir scratch;
    QSettings preferences(scratch.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    vermix::AppState::Options options;
    options.settingsResource = QString::fromLocal8Bit(argv[1]);
    options.dataFolder = scratch.filePath(QStringLiteral("data"));
    options.secretStore = std::make_shared<vermix::MemorySecretStore>();
    options.settings = &preferences;

    vermix::VermixApp vermix(options);
    FirstPaint watcher;
    const double idleSeconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 0.0;
    if (idleSeconds > 0) {
        watcher.exitOnPaint = false;
        // Settle first: start-up work and the first frames are not idle time.
        QTimer::singleShot(1500, [&] {
            if (!watcher.painted)
                ::_exit(4);
            const double cpu = cpuSeconds();
            const double wall = wallSeconds();
            QTimer::singleShot(int(idleSeconds * 1000), [cpu, wall] {
                std::printf("%.3f\n", (cpuSeconds() - cpu) / (wallSeconds() - wall) * 100.0);
                std::fflush(stdout);
                ::_exit(0);
            });
        });
    }
    app.installEventFilter(&watcher);
    QObject::connect(&vermix.rootView(), &vermix::RootView::screenChanged, &watcher, [&] {
        if (vermix.rootView().shownPhase() == vermix::AppState::Phase::login)
            watcher.target = vermix.rootView().currentScreen();
    });
    vermix.show();
    // A window that never paints fails the run instead of hanging it.
    QTimer::singleShot(30000 + int(idleSeconds * 1000), [] { ::_exit(3); });
    return app.exec();
}
