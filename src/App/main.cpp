#include "App/QtTranslation.hpp"
#include "App/QuitSignals.hpp"
#include "App/SettingsFile.hpp"
#include "App/VermixApp.hpp"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vermix"));
    QApplication::setApplicationVersion(QStringLiteral(VERMIX_VERSION));
    vermix::settleSettingsFile();
    // Before the command line is read: its standard options speak French too.
    vermix::installQtFrenchTranslation();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vermix, la gestion d'entreprise tout-en-un."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Lit les réglages (adresse du serveur, délai, flux des mises à jour) "
                                                     "dans ce fichier JSON au lieu des réglages intégrés."),
                                      QStringLiteral("fichier"));
    parser.addOption(settings);
    parser.process(app);

    vermix::AppState::Options options;
    if (parser.isSet(settings)) {
        // A file named on purpose that cannot be used stops the start: the
        // built-in settings would send the sign-in to the production server.
        const QString path = parser.value(settings);
        if (const std::optional<QString> fault = vermix::AppState::settingsFileFault(path)) {
            std::fprintf(stderr, "vermix : réglages inutilisables, %s.\n", qUtf8Printable(*fault));
            return 2;
        }
        options.settingsResource = path;
    }

    vermix::VermixApp vermix(std::move(options));
    vermix.show();
    vermix::quitOnSystemRequest();
    return vermix.run();
}
