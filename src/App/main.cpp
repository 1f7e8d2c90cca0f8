#include "App/QtTranslation.hpp"
#include "App/SettingsFile.hpp"
#include "App/VermixApp.hpp"

#include <QApplication>
#include <QCommandLineParser>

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
    if (parser.isSet(settings))
        options.settingsResource = parser.value(settings);

    vermix::VermixApp vermix(std::move(options));
    vermix.show();
    return app.exec();
}
