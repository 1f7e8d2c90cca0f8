// The try-out's tour for machines without a display (see TourDriver.hpp):
//
//   vermix-tour --settings FICHIER --out DOSSIER --email E --password P [--code C]
//               [--setup-email E2 [--setup-password P2]]
//
// E2 is an account without a second factor, signed in at the end to show the
// second factor's setup (P2 defaults to P).
//
// Exits with 0 when the tour went through, 3 when the session ended during
// the tour (the last PNG is then the sign-in screen), 1 on any other failure.

#include "App/QtTranslation.hpp"
#include "tour/TourDriver.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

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

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir scratch;
    configureOffscreenScreen(scratch);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    vermix::installQtFrenchTranslation();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Visite de Vermix : une capture PNG par écran."));
    parser.addHelpOption();
    const QCommandLineOption settingsOption(QStringLiteral("settings"), QStringLiteral("Fichier de réglages JSON."), QStringLiteral("fichier"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Dossier des captures."), QStringLiteral("dossier"));
    const QCommandLineOption emailOption(QStringLiteral("email"), QStringLiteral("Adresse de connexion."), QStringLiteral("adresse"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Mot de passe."), QStringLiteral("mot de passe"));
    const QCommandLineOption codeOption(QStringLiteral("code"), QStringLiteral("Code de double authentification."), QStringLiteral("code"));
    const QCommandLineOption setupEmailOption(QStringLiteral("setup-email"),
                                              QStringLiteral("Compte sans double authentification, pour en montrer la mise en place."),
                                              QStringLiteral("adresse"));
    const QCommandLineOption setupPasswordOption(QStringLiteral("setup-password"),
                                                 QStringLiteral("Mot de passe de ce compte (par défaut, le même)."),
                                                 QStringLiteral("mot de passe"));
    parser.addOptions({settingsOption, outOption, emailOption, passwordOption, codeOption, setupEmailOption,
                       setupPasswordOption});
    parser.process(app);
    if (!parser.isSet(settingsOption) || !parser.isSet(outOption) || !parser.isSet(emailOption) || !parser.isSet(passwordOption)) {
        parser.showHelp(2);
    }

    vermix::tour::TourOptions options;
    options.settingsFile = parser.value(settingsOption);
    options.folder = QDir(parser.value(outOption)).absolutePath();
    options.email = parser.value(emailOption);
    options.password = parser.value(passwordOption);
    options.code = parser.value(codeOption);
    options.setupEmail = parser.value(setupEmailOption);
    options.setupPassword = parser.isSet(setupPasswordOption) ? parser.value(setupPasswordOption) : options.password;

    QTextStream out(stdout);
    return vermix::tour::runTour(options, out);
}
