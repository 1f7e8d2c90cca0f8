// The try-out's tour for machines without a display: starts Vermix against
// the server named by a settings file, signs in through the real sign-in
// screen (second step included when the account has one), visits every screen
// of this build and each of its tabs, and writes one PNG per screen.
//
//   vermix-tour --settings FICHIER --out DOSSIER --email E --password P [--code C]
//
// It keeps nothing of the user's: the keychain is in memory, the cache and the
// preferences live in a temporary folder.

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"
#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/Login/LoginView.hpp"
#include "Views/Shell/ShellView.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Runs the event loop until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lets the screen's reads answer and its layout settle.
void settle(int ms = 1500)
{
    waitUntil([] { return false; }, ms);
}

class Tour {
public:
    Tour(vermix::VermixApp& app, QString folder)
        : m_app(app)
        , m_folder(std::move(folder))
    {
    }

    bool shoot(const QString& name)
    {
        QWidget& window = m_app.window();
        const QString path = QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(++m_count, 2, 10, QLatin1Char('0')).arg(name));
        if (!window.grab().save(path, "PNG")) {
            out() << "Impossible d'écrire " << path << Qt::endl;
            return false;
        }
        out() << "  " << QFileInfo(path).fileName() << Qt::endl;
        return true;
    }

    bool signIn(const QString& email, const QString& password, const QString& code)
    {
        if (!waitUntil([this] { return phase() == vermix::AppState::Phase::login; }, 30000)) {
            out() << "L'écran de connexion n'est pas apparu." << Qt::endl;
            return false;
        }
        auto* login = qobject_cast<vermix::LoginView*>(m_app.rootView().currentScreen());
        if (!login)
            return false;
        settle(800);
        QTest::keyClicks(login->form()->emailEdit(), email);
        QTest::keyClicks(login->form()->passwordEdit(), password);
        shoot(QStringLiteral("connexion"));
        QTest::keyClick(login->form()->passwordEdit(), Qt::Key_Return);

        waitUntil([&] { return phase() == vermix::AppState::Phase::shell || login->form()->twoFactorStep(); }, 15000);
        if (phase() != vermix::AppState::Phase::shell) {
            vermix::TwoFactorLoginStep* step = login->form()->twoFactorStep();
            if (!step) {
                out() << "La connexion a échoué : " << login->form()->errorLine()->text() << Qt::endl;
                return false;
            }
            settle(500);
            QTest::keyClicks(step->codeEdit(), code);
            shoot(QStringLiteral("double-authentification"));
            QTest::keyClick(step->codeEdit(), Qt::Key_Return);
        }
        if (!waitUntil([this] { return phase() == vermix::AppState::Phase::shell; }, 15000)) {
            out() << "La connexion n'a pas abouti." << Qt::endl;
            return false;
        }
        return true;
    }

    void visitScreens()
    {
        auto* shell = qobject_cast<vermix::ShellView*>(m_app.rootView().currentScreen());
        if (!shell)
            return;
        for (const vermix::NavItem& item : vermix::ShellViewModel::navigationTable()) {
            const QString id = QString::fromStdString(item.id);
            if (!vermix::isEntryViewBuilt(id))
                continue;
            shell->rowFor(id)->click();
            settle();
            shoot(id);
            visitTabs(shell, id);
        }
    }

private:
    vermix::AppState::Phase phase() const { return m_app.state().phase(); }

    // Screens with a tab bar: each tab after the first.
    void visitTabs(vermix::ShellView* shell, const QString& id)
    {
        QWidget* screen = shell->detailContent();
        auto* tabs = screen ? screen->findChild<vermix::PillTabBar*>() : nullptr;
        if (!tabs)
            return;
        for (int i = 1; i < tabs->count(); ++i) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            settle();
            shoot(id + QLatin1Char('-') + tabs->title(i).toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        }
    }

    vermix::VermixApp& m_app;
    QString m_folder;
    int m_count = 0;
};

} // namespace

// The offscreen platform's screen is 800 × 800 unless told otherwise: give it
// the size of a laptop screen, since the sign-in screen maximises the window.
void configureOffscreenScreen(QTemporaryDir& scratch)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString config = scratch.filePath(QStringLiteral("offscreen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({"screens": [{"name": "tour", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
}

int main(int argc, char* argv[])
{
    QTemporaryDir scratch;
    configureOffscreenScreen(scratch);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Visite de Vermix : une capture PNG par écran."));
    parser.addHelpOption();
    const QCommandLineOption settingsOption(QStringLiteral("settings"), QStringLiteral("Fichier de réglages JSON."), QStringLiteral("fichier"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Dossier des captures."), QStringLiteral("dossier"));
    const QCommandLineOption emailOption(QStringLiteral("email"), QStringLiteral("Adresse de connexion."), QStringLiteral("adresse"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Mot de passe."), QStringLiteral("mot de passe"));
    const QCommandLineOption codeOption(QStringLiteral("code"), QStringLiteral("Code de double authentification."), QStringLiteral("code"));
    parser.addOptions({settingsOption, outOption, emailOption, passwordOption, codeOption});
    parser.process(app);
    if (!parser.isSet(settingsOption) || !parser.isSet(outOption) || !parser.isSet(emailOption) || !parser.isSet(passwordOption)) {
        parser.showHelp(2);
    }

    const QString folder = QDir(parser.value(outOption)).absolutePath();
    if (!QDir().mkpath(folder)) {
        out() << "Impossible de créer le dossier " << folder << Qt::endl;
        return 1;
    }

    QSettings preferences(scratch.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    vermix::AppState::Options options;
    options.settingsResource = parser.value(settingsOption);
    options.dataFolder = scratch.filePath(QStringLiteral("data"));
    options.secretStore = std::make_shared<vermix::MemorySecretStore>();
    options.settings = &preferences;

    vermix::VermixApp vermix(options);
    vermix.window().resize(1440, 900);
    vermix.show();

    out() << "Visite de Vermix :" << Qt::endl;
    Tour tour(vermix, folder);
    if (!tour.signIn(parser.value(emailOption), parser.value(passwordOption), parser.value(codeOption)))
        return 1;
    tour.visitScreens();
    out() << "Captures écrites dans : " << folder << Qt::endl;
    return 0;
}
