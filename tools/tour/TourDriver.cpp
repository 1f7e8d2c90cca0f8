/*
 * Drives a real Vermix window from sign-in to the end of its session and saves numbered pictures
 * on the way. runTour() prepares a scratch folder, settings that may go through a relay, and the
 * application, then hands over to Tour::run(). Tour also serves as the stage given to the module
 * steps, which call back into its select(), settle() and shoot(). Waiting goes through
 * waitUntil(), which runs the event loop, so screens may be replaced during any wait: pointers are
 * guarded or fetched again afterwards. A false result travels up to run(), which picks the exit
 * code.
 */
#include "tour/TourDriver.hpp"

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"
#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/KeychainService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/Home/DashboardViewModel.hpp"
#include "ViewModels/LoginViewModel.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "Views/Accounting/LedgerTab.hpp"
#include "Views/Accounting/AccountingView.hpp"
#include "Views/Home/DashboardView.hpp"
#include "Views/Login/LoginView.hpp"
#include "Views/Shell/ShellView.hpp"
#include "Views/Accounting/LedgerListView.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "tour/ModuleTour.hpp"
#include "tour/TourRelay.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vermix::tour {

// Tests the condition before the clock, so one that already holds returns true without running the
// loop. After that it is tested about every 20 ms, and a wait may overrun its limit by one such
// turn.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // A nested loop rather than a sleep: replies, timers, coroutines and painting go on
        // meanwhile. For the same reason, objects can be deleted during the call.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

namespace {

// Sets the flag when the task ends, whether it succeeded or threw, so it means finished and not
// successful. The shared pointer is copied into the coroutine, which may outlive a caller whose
// wait timed out.
QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    try {
        co_await task;
    } catch (...) {
    }
    *done = true;
}

// The answer is dropped: the request is made to have the server check the token. The service is
// held by reference and must outlive the task.
QCoro::Task<> askForTheSignedInUser(ApiService& api)
{
    co_await api.get<EmptyResponse>(QStringLiteral("/api/v1/auth/me"));
}

// The settings the tour's Vermix reads: those given, with the server's address
// replaced by the relay's when the server is on this machine over plain http
// (the only case where the tour can cut the line). Empty when unchanged.
struct RelayedSettings {
    // Owns the relay, so this object must live as long as the application that talks through it.
    std::unique_ptr<TourRelay> relay;
    QString file;
};

// Both fields are filled at the very end, so a caller gets a relay with its file or neither. Each
// earlier return leaves the given settings in use.
RelayedSettings relaySettings(const QString& given, const QTemporaryDir& scratch)
{
    RelayedSettings out;
    QFile file(given);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return out;
    QJsonObject root = document.object();
    QJsonObject api = root.value(QStringLiteral("Api")).toObject();
    const QUrl server(api.value(QStringLiteral("baseUrl")).toString(), QUrl::StrictMode);
    const QHostAddress host(server.host());
    // The host must be a literal loopback address: QHostAddress does not resolve names, so
    // "localhost" gives a null host and is refused. A missing port reads as -1, and a mere
    // trailing slash counts as a path; both are refused too.
    if (!server.isValid() || server.scheme() != QLatin1String("http") || host.isNull() || !host.isLoopback()
        || server.port() <= 0 || !server.path().isEmpty())
        return out;

    auto relay = std::make_unique<TourRelay>(server.host(), quint16(server.port()));
    if (!relay->start())
        return out;
    // The port is read once the relay has started. Only this entry changes; the other settings are
    // copied as they were.
    api.insert(QStringLiteral("baseUrl"), QStringLiteral("http://127.0.0.1:%1").arg(relay->port()));
    root.insert(QStringLiteral("Api"), api);
    const QString path = scratch.filePath(QStringLiteral("appsettings.json"));
    QFile relayed(path);
    if (!relayed.open(QIODevice::WriteOnly) || relayed.write(QJsonDocument(root).toJson()) < 0)
        return out;
    out.relay = std::move(relay);
    out.file = path;
    return out;
}

// The stage given to the module steps and the script of the whole visit. It keeps references to
// the application, options and output, which must therefore outlive it.
class Tour final : public TourStage {
public:
    Tour(VermixApp& app, TourRelay* relay, const TourOptions& options, QTextStream& out)
        : m_app(app)
        , m_relay(relay)
        , m_options(options)
        , m_out(out)
    {
    }

    // The order counts: showToast() selects the dashboard that showOffline() then reads, and the
    // refused renewal comes last because it ends the session.
    int run()
    {
        if (!signIn())
            return kTourFailed;
        if (!visitScreens() || !showToast() || !showOffline())
            return endedDuringTour();
        // The name is present when visitSettings already showed the sheet with the first account;
        // a second sign-in is then needless.
        if (!m_shot.contains(QLatin1String(kTwoFactorSetupShot))) {
            // The setup of the second factor is met on an account that has none yet.
            if (m_options.setupEmail.isEmpty()) {
                m_out << "  (mise en place de la double authentification non montrée : "
                         "aucun compte sans second facteur donné)"
                      << Qt::endl;
            } else {
                if (!signInWithoutSecondFactor())
                    return kTourFailed;
                // The sheet is reached from the settings screen, so that entry is picked first.
                if (!select(QStringLiteral("settings")) || !visitTwoFactorSetup(*this))
                    return endedDuringTour();
            }
        }
        return endWithRefusedRenewal();
    }

private:
    AppState& state() const override { return m_app.state(); }
    AppState::Phase phase() const { return state().phase(); }
    bool signedIn() const override { return phase() == AppState::Phase::shell; }
    int settleMs() const { return int(m_options.settle.count()); }

    // The shell shown now; null once the session ended. Never kept across a
    // turn of the event loop: the root view replaces it when the session ends.
    ShellView* shell() const
    {
        // The cast gives null for a screen of another type, so callers have one test for both
        // cases.
        return signedIn() ? qobject_cast<ShellView*>(m_app.rootView().currentScreen()) : nullptr;
    }
    LoginView* loginScreen() const
    {
        return phase() == AppState::Phase::login ? qobject_cast<LoginView*>(m_app.rootView().currentScreen()) : nullptr;
    }

    // Lets the screen's reads answer and its layout settle; false when the
    // session ended meanwhile.
    bool settle() override { return settle(settleMs()); }
    bool settle(int ms) override
    {
        // Waits for the session to end, so running out of time is the good case: a live session
        // takes the full delay and a lost one returns early.
        waitUntil([this] { return !signedIn(); }, ms);
        return signedIn();
    }

    // The window as the user sees it: the windows opened over it (a sheet, a
    // popover) are drawn where they stand.
    bool shoot(const QString& name) override
    {
        QWidget& window = m_app.window();
        QImage image = window.grab().toImage();
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        {
            QPainter painter(&image);
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // The main window is already in the image, and a tooltip would depend on where the
                // pointer happens to be.
                if (top == &window || !top->isVisible() || top->windowType() == Qt::ToolTip)
                    continue;
                // Screen positions are made relative to the window: a popover at (400, 300) over a
                // window at (100, 80) is painted at (300, 220).
                painter.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - origin, top->grab());
            }
        }
        // Counted from 1 on two digits, so the first shot is "01-connexion.png" and files sort in
        // visit order. A failed save still uses up its number.
        const QString file = QStringLiteral("%1-%2.png").arg(++m_count, 2, 10, QLatin1Char('0')).arg(name);
        const QString path = QDir(m_options.folder).filePath(file);
        if (!image.save(path, "PNG")) {
            m_out << "Impossible d'écrire " << path << Qt::endl;
            return false;
        }
        m_out << "  " << file << Qt::endl;
        // Recorded without its number, and only once saved, for run() to look up.
        m_shot << name;
        return true;
    }

    bool signIn()
    {
        if (!waitUntil([this] { return loginScreen() != nullptr; }, 30000)) {
            m_out << "L'écran de connexion n'est pas apparu." << Qt::endl;
            return false;
        }
        QPointer<LoginView> login = loginScreen();
        // A condition that never holds makes a plain pause. settle() would not do here: with
        // nobody signed in it returns at once.
        waitUntil([] { return false; }, std::min(800, settleMs()));
        if (!login)
            return false;
        QTest::keyClicks(login->form()->emailEdit(), m_options.email);
        QTest::keyClicks(login->form()->passwordEdit(), m_options.password);
        shoot(QStringLiteral("connexion"));
        QTest::keyClick(login->form()->passwordEdit(), Qt::Key_Return);

        // Ends on a session, a lost login view or a request for the second factor. A refused
        // password meets none of these, so the full 15 s pass before its error line is printed.
        waitUntil([&] { return signedIn() || !login || login->form()->twoFactorStep(); }, 15000);
        if (!signedIn()) {
            TwoFactorLoginStep* step = login ? login->form()->twoFactorStep() : nullptr;
            if (!step) {
                m_out << "La connexion a échoué : " << (login ? login->form()->errorLine()->text() : QString()) << Qt::endl;
                return false;
            }
            waitUntil([] { return false; }, std::min(500, settleMs()));
            if (!login)
                return false;
            // Fetched again, because the pause ran the event loop and the earlier pointer may be
            // stale.
            step = login->form()->twoFactorStep();
            QTest::keyClicks(step->codeEdit(), m_options.code);
            shoot(QStringLiteral("double-authentification"));
            QTest::keyClick(step->codeEdit(), Qt::Key_Return);
        }
        // Returns at once for an account that needed no code, and otherwise waits for the code to
        // be accepted.
        if (!waitUntil([this] { return signedIn(); }, 15000)) {
            m_out << "La connexion n'a pas abouti." << Qt::endl;
            return false;
        }
        return true;
    }

    // Signs out, then in again with the account that has no second factor: the
    // sign-in screen is shot first, with the saved account chips of the first
    // session. False when the second sign-in does not go through.
    bool signInWithoutSecondFactor()
    {
        state().logout();
        if (!waitUntil([this] { return loginScreen() != nullptr; }, 30000)) {
            m_out << "La déconnexion n'a pas ramené l'écran de connexion." << Qt::endl;
            return false;
        }
        QPointer<LoginView> login = loginScreen();
        QPointer<LoginViewModel> model = m_app.rootView().loginViewModel();
        // The saved accounts load on their own; without this wait their chips could be missing
        // from the picture.
        waitUntil([&] { return !model || !model->isLoadingSavedAccounts(); }, 10000);
        waitUntil([] { return false; }, std::min(600, settleMs()));
        if (!login)
            return false;
        shoot(QStringLiteral("connexion-comptes-enregistres"));
        // Typed keys are added to what a field holds, so both are emptied first.
        login->form()->emailEdit()->clear();
        login->form()->passwordEdit()->clear();
        QTest::keyClicks(login->form()->emailEdit(), m_options.setupEmail);
        QTest::keyClicks(login->form()->passwordEdit(), m_options.setupPassword);
        QTest::keyClick(login->form()->passwordEdit(), Qt::Key_Return);
        // A request for a second factor also stops the wait, and the message below then names it
        // as the reason.
        waitUntil([&] { return signedIn() || !login || login->form()->twoFactorStep(); }, 15000);
        if (!signedIn()) {
            m_out << "La connexion de " << m_options.setupEmail << " n'a pas abouti"
                  << (login && login->form()->twoFactorStep() ? QStringLiteral(" (le compte demande un second facteur).")
                                                               : QStringLiteral("."))
                  << Qt::endl;
            return false;
        }
        return true;
    }

    // Picks a sidebar entry; false when the session ended.
    bool select(const QString& id) override
    {
        ShellView* current = shell();
        if (!current)
            return false;
        // An id with no row is passed over: the screen stays as it is, and the result still tells
        // only whether the session is alive.
        if (SidebarRow* row = current->rowFor(id))
            row->click();
        return settle(settleMs());
    }

    QWidget* detail() const override
    {
        ShellView* current = shell();
        return current ? current->detailContent() : nullptr;
    }

    // Returns null for a module without a step, which visitScreens() then handles with one shot
    // and its tabs.
    static ModuleTourStep stepFor(const QString& id)
    {
        for (const auto& [moduleId, step] : moduleTours())
            if (moduleId == id)
                return step;
        return nullptr;
    }

    bool visitScreens()
    {
        // Follows the sidebar's own table and skips entries whose view is not built. A module with
        // a step takes its own shots, so the generic ones below are not repeated for it.
        for (const NavItem& item : ShellViewModel::navigationTable()) {
            const QString id = QString::fromStdString(item.id);
            if (!isEntryViewBuilt(id))
                continue;
            if (!select(id))
                return false;
            if (const ModuleTourStep step = stepFor(id)) {
                if (!step(*this))
                    return false;
                continue;
            }
            shoot(id);
            if (!visitTabs(id))
                return false;
        }
        return signedIn();
    }

    // Screens with a tab bar: each tab after the first, and the ledger's states.
    bool visitTabs(const QString& id)
    {
        PillTabBar* first = inDetail<PillTabBar>();
        const int count = first ? first->count() : 0;
        // Starts at 1 because visitScreens() has already shot the first tab. The bar is looked up
        // again on each pass, as the previous one ran the event loop.
        for (int i = 1; i < count; ++i) {
            PillTabBar* tabs = inDetail<PillTabBar>();
            if (!tabs)
                return signedIn();
            const QString title = tabs->title(i);
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            if (!settle(settleMs()))
                return false;
            // The title makes the file name: "Grand livre" under an id "compta" would give
            // "compta-grand-livre".
            shoot(id + QLatin1Char('-') + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
            if (title == accountingTabTitle(AccountingTab::ledger) && !showLedgerStates(id))
                return false;
        }
        return signedIn();
    }

    // Opens an account of the ledger (the one numbered so, else the class's
    // first), scrolled to the top of the ledger's list; its row, or -1.
    int openAccount(std::int64_t classCode, const std::string& number)
    {
        // Opens the class, then the account, each by a click on its toggle as a user would.
        LedgerTab* ledger = inDetail<LedgerTab>();
        if (!ledger)
            return -1;
        QPointer<LedgerListView> list(ledger->list());
        // The screen shows a load on its next refresh, not with the view model's change.
        waitUntil([&] { return !list || list->rowsModel()->classRow(classCode) >= 0; }, 5000);
        if (!list)
            return -1;
        const auto click = [&](int row) {
            const QRect header = list->partRect(row, LedgerListView::Part::toggle);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header.center());
        };
        LedgerRowsModel* rows = list->rowsModel();
        // Clicked only when closed, since the same toggle would fold an open class. A class still
        // missing after the wait gives -1 and is skipped.
        if (const int row = rows->classRow(classCode); row >= 0 && !rows->rowAt(row).open)
            click(row);
        waitUntil([&] { return !list || list->rowsModel()->accountRow(number) >= 0; }, 2000);
        if (!list || !signedIn())
            return -1;
        // An absent number falls back on the row after the class's header, if that row is an
        // account's header. With the class at row 3 of 10, row 4 is tried; with the class on the
        // last row there is none and the result is -1.
        int account = rows->accountRow(number);
        if (account < 0 && rows->classRow(classCode) >= 0 && rows->classRow(classCode) + 1 < rows->rowCount()
            && rows->rowAt(rows->classRow(classCode) + 1).kind == LedgerRowsModel::Kind::accountHeader)
            account = rows->classRow(classCode) + 1;
        if (account < 0)
            return -1;
        if (!rows->rowAt(account).open)
            click(account);
        // Two scrolls are needed: the screen's area brings the list into view, then the list
        // brings the account to its top.
        if (ScreenHost* host = inDetail<ScreenHost>())
            host->scrollArea()->ensureWidgetVisible(list, 0, 80);
        list->scrollTo(rows->index(account), QAbstractItemView::PositionAtTop);
        waitUntil([] { return false; }, 300);
        return list ? account : -1;
    }

    bool showLedgerStates(const QString& id)
    {
        AccountingView* content = inDetail<AccountingView>();
        if (!content)
            return signedIn();
        QPointer<AccountingViewModel> vm(&content->viewModel());
        // Waits for lines as well as for the end of loading, so a load that has not begun does not
        // pass for a finished one.
        waitUntil([&] { return !signedIn() || !vm || (!vm->isLoadingLedger() && !vm->ledgerLines().empty()); }, 15000);
        if (!signedIn())
            return false;

        // The merge sheet of a duplicate supplier account.
        if (const int account = openAccount(4, "401DURSARL"); account >= 0) {
            QPointer<LedgerTab> ledger = inDetail<LedgerTab>();
            if (ledger)
                ledger->list()->activate(account, LedgerListView::Part::merge);
            waitUntil([&] { return !ledger || ledger->mergeSheet() != nullptr; }, 5000);
            // The shorter of 600 ms and the chosen delay, so a quick tour stays quick.
            if (!settle(std::min(600, settleMs())))
                return false;
            if (ledger && ledger->mergeSheet())
                shoot(id + QStringLiteral("-fusion-de-comptes"));
            if (ledger && ledger->mergeDialog())
                ledger->mergeDialog()->reject();
            // The dialog must be gone before the next part clicks in the list beneath it.
            waitUntil([&] { return !ledger || !ledger->mergeDialog(); }, 3000);
        } else {
            // Having no such account is reported and passed over; the visit goes on with the
            // expense line.
            m_out << "  (feuille de fusion non montrée : aucun compte à fusionner)" << Qt::endl;
        }
        if (!signedIn())
            return false;

        // The move popover of an expense line.
        const int account = openAccount(6, "606300");
        QPointer<LedgerTab> ledger = inDetail<LedgerTab>();
        // Null without a ledger or an opened account. The loop below tests it first, so an account
        // of -1 is never used as a row.
        LedgerListView* list = ledger && account >= 0 ? ledger->list() : nullptr;
        int row = -1;
        // From the row after the account's header, takes the first row of the same account that
        // has a pencil: with the header at 12, the search starts at 13. Rows of other accounts are
        // passed over.
        for (int r = account + 1; list && r < list->rowsModel()->rowCount() && row < 0; ++r)
            if (list->rowsModel()->rowAt(r).account == list->rowsModel()->rowAt(account).account
                && LedgerRowDelegate::hasPencil(list->rowsModel()->rowAt(r)))
                row = r;
        if (row < 0) {
            m_out << "  (fenêtre de déplacement non montrée : aucune ligne déplaçable)" << Qt::endl;
            return signedIn();
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(row, LedgerListView::Part::pencil).center());
        waitUntil([&] { return !ledger || ledger->popover() != nullptr; }, 3000);
        if (!settle(std::min(400, settleMs())))
            return false;
        if (ledger && ledger->popover())
            shoot(id + QStringLiteral("-deplacement-de-ligne"));
        // Closed even when it was not shot, so that it does not hang over the next screen's
        // picture.
        if (ledger)
            ledger->closePopover();
        return settle(100);
    }

    // The dashboard with the toast of the menu's update check.
    bool showToast()
    {
        if (!select(QStringLiteral("dashboard")))
            return false;
        QAction* check = m_app.checkForUpdatesAction();
        // QAction ignores trigger() while disabled, so the check must be available first.
        waitUntil([&] { return !signedIn() || check->isEnabled(); }, 15000);
        if (!signedIn())
            return false;
        // Emptied before the check, so that an older toast does not satisfy the wait below.
        state().toast().clear();
        check->trigger();
        waitUntil([this] { return !signedIn() || !state().toast().toasts().empty(); }, 15000);
        // Keeps the delay between 500 and 900 ms: a setting of 200 gives 500, 700 stays 700 and
        // 2000 gives 900.
        if (!settle(std::max(500, std::min(900, settleMs()))))
            return false;
        if (!state().toast().toasts().empty())
            shoot(QStringLiteral("dashboard-toast-mise-a-jour"));
        state().toast().clear();
        return settle(100);
    }

    // The dashboard read again while the server cannot be reached.
    bool showOffline()
    {
        DashboardView* content = inDetail<DashboardView>();
        // There is no relay when the server's address did not qualify, and without one the line
        // cannot be cut. That is noted and the visit goes on.
        if (!m_relay || !content) {
            m_out << "  (tableau de bord hors ligne non montré : le serveur n'est pas sur cette machine)" << Qt::endl;
            return signedIn();
        }
        QPointer<DashboardViewModel> vm(&content->viewModel());
        // The load under way finishes before the cut, so the refresh that follows is the one that
        // meets the dead line.
        waitUntil([&] { return !vm || !vm->isBusy(); }, 15000);
        m_relay->cut();
        content = inDetail<DashboardView>();
        if (content)
            content->refreshButton()->click();
        waitUntil([&] { return !signedIn() || !vm || vm->isOffline(); }, 30000);
        // Kept now, before the next wait runs the event loop again.
        const bool offline = signedIn() && vm && vm->isOffline();
        waitUntil([&] { return !vm || !vm->isBusy(); }, 15000); // the chart falls back to the cache too
        if (offline && settle(std::max(500, std::min(900, settleMs()))))
            shoot(QStringLiteral("dashboard-hors-ligne"));
        // Restored whether or not the shot was taken: the later sign-in and the final check need
        // the server.
        if (!m_relay->restore())
            m_out << "  (le relais vers le serveur n'a pas pu reprendre)" << Qt::endl;
        state().toast().clear();
        return signedIn();
    }

    // The session ends as it does when the server revokes it: the access
    // token is refused and so is the renewal.
    int endWithRefusedRenewal()
    {
        auto saved = std::make_shared<bool>(false);
        // The stored renewal token is replaced before the access token. In the other order, a
        // request refused in between could still renew the session with the good one.
        markDone(state().keychain().save(AuthService::refreshTokenKey(), QStringLiteral("jeton-de-renouvellement-revoque")),
                 saved);
        waitUntil([&] { return *saved; }, 10000);
        state().api().setBearerToken(std::string("jeton-d-acces-expire"));
        // The server's sample screens answer whatever the token: the session
        // is checked where the server checks it, as at start-up.
        auto asked = std::make_shared<bool>(false);
        markDone(askForTheSignedInUser(state().api()), asked);
        // The request's own end is not waited for; the return of the sign-in screen is what proves
        // the session over.
        if (!waitUntil([this] { return loginScreen() != nullptr; }, 30000)) {
            m_out << "La session n'a pas pris fin comme prévu." << Qt::endl;
            return kTourFailed;
        }
        waitUntil([] { return false; }, std::min(800, settleMs()));
        shoot(QString::fromLatin1(kExpiredSignInShot));
        m_out << "Renouvellement de session refusé : retour à l'écran de connexion." << Qt::endl;
        return kTourCompleted;
    }

    // The session ended on its own before the tour was over.
    int endedDuringTour()
    {
        // Any false from a visit leads here. If the session is in fact still open, no sign-in
        // screen comes and the result is kTourFailed after 30 s; otherwise it is kSessionEnded.
        if (!waitUntil([this] { return loginScreen() != nullptr; }, 30000)) {
            m_out << "La session a pris fin pendant la visite, sans retour à l'écran de connexion." << Qt::endl;
            return kTourFailed;
        }
        waitUntil([] { return false; }, std::min(800, settleMs()));
        shoot(QString::fromLatin1(kExpiredSignInShot));
        m_out << "La session a pris fin pendant la visite (renouvellement refusé) : "
                 "la visite s'arrête sur l'écran de connexion."
              << Qt::endl;
        return kSessionEnded;
    }

    VermixApp& m_app;
    // Not owned, and null when the server is reached directly.
    TourRelay* m_relay = nullptr;
    const TourOptions& m_options;
    QTextStream& m_out;
    int m_count = 0;
    QStringList m_shot; // the names shot so far
};

} // namespace

int runTour(const TourOptions& options, QTextStream& out)
{
    if (!QDir().mkpath(options.folder)) {
        out << "Impossible de créer le dossier " << options.folder << Qt::endl;
        return kTourFailed;
    }
    // Must come before the application is built, so that its view models find the sample day
    // already set.
    prepareModuleTours(options.sampleDay);
    // Declared before what uses it and so destroyed after it: the folder outlives the relayed
    // settings, the preferences and the application's data.
    QTemporaryDir scratch;
    RelayedSettings relayed = relaySettings(options.settingsFile, scratch);

    QSettings preferences(scratch.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    AppState::Options appOptions;
    appOptions.settingsResource = relayed.file.isEmpty() ? options.settingsFile : relayed.file;
    appOptions.dataFolder = scratch.filePath(QStringLiteral("data"));
    // Secrets, preferences and data are all given to this run alone, which leaves the user's own
    // untouched.
    appOptions.secretStore = std::make_shared<MemorySecretStore>();
    appOptions.settings = &preferences;

    int result = kTourFailed;
    {
        // The inner block destroys the tour, then the application, while the relay, preferences
        // and scratch folder they use still exist.
        VermixApp vermix(appOptions);
        vermix.window().resize(1440, 900);
        vermix.show();
        out << "Visite de Vermix :" << Qt::endl;
        Tour tour(vermix, relayed.relay.get(), options, out);
        result = tour.run();
        vermix.window().close();
    }
    // Also printed when the session ended early, as the pictures taken until then are in the
    // folder.
    if (result != kTourFailed)
        out << "Captures écrites dans : " << options.folder << Qt::endl;
    return result;
}

} // namespace vermix::tour
