// Started by backdrop_bench: Vermix left alone on one screen, measuring the share of one core the
// whole process takes while nothing happens.
//
//   idle_probe SETTINGS_FILE signin|shell MOVING_SECONDS IDLE_SECONDS
//
// The window fills the screen (the bench sets the screen's size and scale). "shell" signs in first
// with the fake server's demo account. Once the screen is painted, it measures MOVING_SECONDS
// (from one second in, the backdrop still moving), then waits until no input has come for
// longer than the backdrop moves on its own and measures IDLE_SECONDS. It prints one line:
//
//   WIDTHxHEIGHT@DPR MOVING_PERCENT IDLE_PERCENT
//
// The keychain is in memory and the folders temporary: nothing of the user's is touched.

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"
#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"
#include "Views/DesignSystem/Backdrop.hpp"

#include "FirstPaint.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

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

// Share of one core, in percent, over `seconds` of wall time from now; then `next`.
void measure(double seconds, std::function<void(double)> next)
{
    const double cpu = cpuSeconds();
    const double wall = wallSeconds();
    QTimer::singleShot(int(seconds * 1000), [cpu, wall, next = std::move(next)] {
        next((cpuSeconds() - cpu) / (wallSeconds() - wall) * 100.0);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    // Durations are whole or decimal seconds, above zero and at most an hour.
    const auto seconds = [](const char* text) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        return end != text && *end == '\0' && value > 0 && value <= 3600 ? value : -1.0;
    };
    const bool knownScreen = argc >= 5 && (std::strcmp(argv[2], "signin") == 0 || std::strcmp(argv[2], "shell") == 0);
    const double movingSeconds = argc >= 5 ? seconds(argv[3]) : -1;
    const double idleSeconds = argc >= 5 ? seconds(argv[4]) : -1;
    if (!knownScreen || movingSeconds < 0 || idleSeconds < 0) {
        std::fprintf(stderr, "usage: idle_probe SETTINGS_FILE signin|shell MOVING_SECONDS IDLE_SECONDS\n");
        return 2;
    }
    const bool shell = std::strcmp(argv[2], "shell") == 0;

    QTemporaryDir scratch;
    QSettings preferences(scratch.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    vermix::AppState::Options options;
    options.settingsResource = QString::fromLocal8Bit(argv[1]);
    options.dataFolder = scratch.filePath(QStringLiteral("data"));
    options.secretStore = std::make_shared<vermix::MemorySecretStore>();
    options.settings = &preferences;

    vermix::VermixApp vermix(options);
    vermix::RootView& root = vermix.rootView();
    FirstPaint watcher;
    watcher.exitOnPaint = false;
    app.installEventFilter(&watcher);

    const auto wanted = shell ? vermix::AppState::Phase::shell : vermix::AppState::Phase::login;
    QObject::connect(&root, &vermix::RootView::screenChanged, &watcher, [&] {
        if (root.shownPhase() == wanted) {
            watcher.target = root.currentScreen();
            return;
        }
        if (shell && root.shownPhase() == vermix::AppState::Phase::login) {
            vermix::LoginViewModel* login = root.loginViewModel();
            login->setEmail(QStringLiteral("julien.petit@atelier-vert.fr"));
            login->setPassword(QStringLiteral("AtelierVert2025"));
            QTimer::singleShot(0, login, [login] { (void)login->login(); });
        }
    });

    // The window fills the screen, whatever size the application would pick.
    vermix.show();
    if (const QScreen* screen = vermix.window().screen())
        vermix.window().setGeometry(screen->availableGeometry());

    // Waits for the screen's first paint, lets the start-up work settle, then measures.
    auto* poll = new QTimer(&app);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        if (!watcher.painted)
            return;
        poll->stop();
        QTimer::singleShot(1000, [&] {
            measure(movingSeconds, [&](double moving) {
                // No input comes: the backdrop comes to rest on its own.
                const double settle = vermix::BackdropPace::kRestAfterSeconds + vermix::BackdropPace::kSlowDownSeconds + 1.0;
                QTimer::singleShot(int(std::max(0.0, settle - 1.0 - movingSeconds) * 1000), [&, moving] {
                    measure(idleSeconds, [&, moving](double idle) {
                        const QWidget& window = vermix.window();
                        std::printf("%dx%d@%g %.3f %.3f\n", window.width(), window.height(), window.devicePixelRatioF(), moving,
                            idle);
                        std::fflush(stdout);
                        ::_exit(0);
                    });
                });
            });
        });
    });
    poll->start();
    // A screen that never shows fails the run instead of hanging it.
    QTimer::singleShot(int((60 + movingSeconds + idleSeconds) * 1000), [] { ::_exit(3); });
    return app.exec();
}
