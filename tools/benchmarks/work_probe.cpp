// Started by work_bench: Vermix signed in on the fake server, driven through its
// window as a user works, in one of two ways.
//
//   work_probe SETTINGS_FILE work SECONDS moving|held
//   work_probe SETTINGS_FILE open ROUNDS
//
// "work": for SECONDS, a module switch every half second (a click on the next
// built module's sidebar row), then a few keys typed in that screen's first text
// field and the wheel turned over its first list. Prints the share of one core
// the whole process took meanwhile: "WIDTHxHEIGHT@DPR PERCENT". With "held" the
// backdrop's motion is held at rest, so that the difference between the two is
// what the moving backdrop and the glass over it cost.
//
// "open": clicks each built module's sidebar row in turn, ROUNDS times, and
// times each from the click to the first paint of its screen once its reads are
// all answered (none started for a while after). Prints one line per opening:
// "ID MILLISECONDS".
//
// Input goes through the window, as the system's would. The keychain is in
// memory and the folders temporary: nothing of the user's is touched.

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"
#include "Services/APIService.hpp"
#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"
#include "Views/DesignSystem/Backdrop.hpp"
#include "Views/Shell/ShellView.hpp"
#include "Views/Shell/SidebarRow.hpp"

#include "FirstPaint.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

using namespace vermix;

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

// The first visible widget of type T inside `root`, none when it shows none.
template <class T>
T* firstVisible(QWidget* root)
{
    if (!root)
        return nullptr;
    for (T* widget : root->findChildren<T*>())
        if (widget->isVisible() && widget->isEnabled() && widget->width() > 0)
            return widget;
    return nullptr;
}

// Input as the window system delivers it: to the window, which passes it on.
class WindowInput {
public:
    explicit WindowInput(QWidget& window) : m_window(window) {}

    void click(QWidget* widget)
    {
        QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, at(widget));
    }

    void key(int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(handle(), &press);
        QCoreApplication::sendEvent(handle(), &release);
    }

    void wheel(QWidget* widget, int notches)
    {
        const QPointF local = at(widget);
        QWheelEvent event(local, QPointF(handle()->mapToGlobal(local.toPoint())), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(handle(), &event);
    }

private:
    QWindow* handle() const { return m_window.windowHandle(); }
    QPoint at(QWidget* widget) const { return widget->mapTo(&m_window, widget->rect().center()); }

    QWidget& m_window;
};

// The sidebar rows of the modules this build has, the one shown at start last.
std::vector<SidebarRow*> builtRows(ShellView& shell)
{
    std::vector<SidebarRow*> rows;
    SidebarRow* first = nullptr;
    for (SidebarRow* row : shell.rows()) {
        const QString id = QString::fromStdString(row->item().id);
        if (!isEntryViewBuilt(id))
            continue;
        if (!first)
            first = row;
        else
            rows.push_back(row);
    }
    if (first)
        rows.push_back(first);
    return rows;
}

// Whether some read of the application is still waiting for its answer, or an
// answer is still being worked on away from the window's thread.
bool readsPending(AppState& state)
{
    if (QThreadPool::globalInstance()->activeThreadCount() > 0)
        return true;
    for (const QNetworkReply* reply : state.api().findChildren<QNetworkReply*>())
        if (!reply->isFinished())
            return true;
    return false;
}

// Times one opening after another: from the click to the first paint of the
// screen after its last answer, once no read has started or ended for kQuietMs.
// The first paint, not the last: while the backdrop moves, the glass of the
// screen repaints with it, so paints alone never settle.
class OpeningClock : public QObject {
public:
    static constexpr double kQuietMs = 400;
    // A screen that shows no change after its last answer is taken as it
    // stood when that answer came.
    static constexpr double kGiveUpMs = 2000;

    OpeningClock(AppState& state, ShellView& shell)
        : m_state(state), m_shell(shell), m_manager(state.api().findChild<QNetworkAccessManager*>())
    {
        QApplication::instance()->installEventFilter(this);
        if (m_manager)
            connect(m_manager, &QNetworkAccessManager::finished, this, [this] { activity(); });
        m_check.setInterval(20);
        connect(&m_check, &QTimer::timeout, this, [this] { check(); });
        m_check.start();
    }

    // Starts timing now; `done` gets the milliseconds once the screen is settled.
    void start(std::function<void(double)> done)
    {
        m_done = std::move(done);
        m_clock.start();
        m_paintMs = -1;
        m_lastActivityMs = 0;
        m_timing = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_timing)
            return false;
        if (event->type() == QEvent::ChildAdded && watched == m_manager) {
            activity(); // a new request's reply
        } else if (event->type() == QEvent::Paint && m_paintMs < 0) {
            auto* widget = qobject_cast<QWidget*>(watched);
            QWidget* detail = m_shell.detailContent();
            if (widget && detail && (widget == detail || detail->isAncestorOf(widget)) && !readsPending(m_state))
                m_paintMs = elapsedMs();
        }
        return false;
    }

private:
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    void activity()
    {
        m_lastActivityMs = elapsedMs();
        m_paintMs = -1;
    }

    void check()
    {
        if (!m_timing || readsPending(m_state))
            return;
        const double quiet = elapsedMs() - m_lastActivityMs;
        if (quiet < kQuietMs || (m_paintMs < 0 && quiet < kGiveUpMs))
            return;
        m_timing = false;
        if (m_done)
            m_done(m_paintMs >= 0 ? m_paintMs : m_lastActivityMs);
    }

    AppState& m_state;
    ShellView& m_shell;
    QNetworkAccessManager* m_manager = nullptr;
    QElapsedTimer m_clock;
    QTimer m_check;
    std::function<void(double)> m_done;
    double m_paintMs = -1;
    double m_lastActivityMs = 0;
    bool m_timing = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    const bool work = argc >= 5 && std::strcmp(argv[2], "work") == 0
        && (std::strcmp(argv[4], "moving") == 0 || std::strcmp(argv[4], "held") == 0);
    const bool open = argc >= 4 && std::strcmp(argv[2], "open") == 0;
    const double amount = argc >= 4 ? std::strtod(argv[3], nullptr) : 0;
    if ((!work && !open) || !(amount > 0 && amount <= 600)) {
        std::fprintf(stderr, "usage: work_probe SETTINGS_FILE work SECONDS moving|held | open ROUNDS\n");
        return 2;
    }

    QTemporaryDir scratch;
    QSettings preferences(scratch.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    AppState::Options options;
    options.settingsResource = QString::fromLocal8Bit(argv[1]);
    options.dataFolder = scratch.filePath(QStringLiteral("data"));
    options.secretStore = std::make_shared<MemorySecretStore>();
    options.settings = &preferences;

    VermixApp vermix(options);
    RootView& root = vermix.rootView();
    FirstPaint watcher;
    watcher.exitOnPaint = false;
    app.installEventFilter(&watcher);
    QObject::connect(&root, &RootView::screenChanged, &watcher, [&] {
        if (root.shownPhase() == AppState::Phase::shell) {
            watcher.target = root.currentScreen();
            return;
        }
        if (root.shownPhase() == AppState::Phase::login) {
            LoginViewModel* login = root.loginViewModel();
            login->setEmail(QStringLiteral("julien.petit@atelier-vert.fr"));
            login->setPassword(QStringLiteral("AtelierVert2025"));
            QTimer::singleShot(0, login, [login] { (void)login->login(); });
        }
    });

    vermix.show();
    if (const QScreen* screen = vermix.window().screen())
        vermix.window().setGeometry(screen->availableGeometry());
    if (work && std::strcmp(argv[4], "held") == 0)
        BackdropPace::instance().holdStill(true);

    WindowInput input(vermix.window());
    std::vector<SidebarRow*> rows;
    std::unique_ptr<OpeningClock> clock;
    std::size_t next = 0;
    int openingsLeft = 0;

    // One opening after another, each after the previous one settled.
    std::function<void()> openNext = [&] {
        if (openingsLeft-- <= 0) {
            std::fflush(stdout);
            ::_exit(0);
        }
        SidebarRow* row = rows[next++ % rows.size()];
        const std::string id = row->item().id;
        clock->start([&, id](double ms) {
            std::printf("%s %.1f\n", id.c_str(), ms);
            QTimer::singleShot(0, openNext);
        });
        input.click(row);
    };

    // Half a second per module: the click, then typing and the wheel in its screen.
    QTimer workStep;
    workStep.setInterval(500);
    int step = 0;
    QObject::connect(&workStep, &QTimer::timeout, [&] {
        ShellView* shell = qobject_cast<ShellView*>(root.currentScreen());
        if (!shell)
            return;
        input.click(rows[std::size_t(step++) % rows.size()]);
        QTimer::singleShot(150, [&, shell] {
            if (QLineEdit* field = firstVisible<QLineEdit>(shell->detailContent())) {
                input.click(field);
                input.key(Qt::Key_A, QStringLiteral("a"));
                input.key(Qt::Key_B, QStringLiteral("b"));
                input.key(Qt::Key_Backspace);
                input.key(Qt::Key_Backspace);
            }
        });
        QTimer::singleShot(300, [&, shell] {
            if (QAbstractScrollArea* list = firstVisible<QAbstractScrollArea>(shell->detailContent()))
                for (int i = 0; i < 3; ++i)
                    input.wheel(list->viewport(), i % 2 ? -1 : 1);
        });
    });

    // Waits for the shell's first paint, lets the start-up work settle, then drives it.
    auto* poll = new QTimer(&app);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        if (!watcher.painted)
            return;
        poll->stop();
        ShellView* shell = qobject_cast<ShellView*>(root.currentScreen());
        if (!shell)
            ::_exit(4);
        rows = builtRows(*shell);
        if (rows.empty())
            ::_exit(4);
        QTimer::singleShot(1000, [&, shell] {
            if (open) {
                clock = std::make_unique<OpeningClock>(vermix.state(), *shell);
                openingsLeft = int(amount) * int(rows.size());
                openNext();
                return;
            }
            workStep.start();
            const double cpu = cpuSeconds();
            const double wall = wallSeconds();
            QTimer::singleShot(int(amount * 1000), [&, cpu, wall] {
                const double percent = (cpuSeconds() - cpu) / (wallSeconds() - wall) * 100.0;
                const QWidget& window = vermix.window();
                std::printf("%dx%d@%g %.3f\n", window.width(), window.height(), window.devicePixelRatioF(), percent);
                std::fflush(stdout);
                ::_exit(0);
            });
        });
    });
    poll->start();
    // A screen that never shows or settles fails the run instead of hanging it.
    QTimer::singleShot(int((120 + (work ? amount : amount * 60)) * 1000), [] { ::_exit(3); });
    return app.exec();
}
