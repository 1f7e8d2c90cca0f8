// Serves the sample bodies of every module on 127.0.0.1 for trying the
// application out, with the release feed at /desktop-mac/appcast.xml:
// fake-server [--port N] [--salt TEXT] [--today yyyy-MM-dd]
// The sample company lives on the machine's date unless --today names another
// day: each of its records moves by as many days as lie between the sample's
// own day and that one, and its fiscal years by whole years, so that the open
// one holds that day.

#include "support/FakeServer.hpp"
#include "support/FakeServerSampleCompany.hpp"

#include <QDate>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::cerr << "Usage : fake-server [--port N] [--salt SEL] [--today AAAA-MM-JJ]\n"
                 "  --port N       port d'écoute sur 127.0.0.1 (8787 par défaut)\n"
                 "  --salt SEL     sel HKDF du canal chiffré, 13 caractères ASCII (sel de test par défaut)\n"
                 "  --today DATE   jour de la société d'exemple (date de la machine par défaut)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    vermix::testing::FakeServer::Options options;
    options.port = 8787;
    options.today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535)
                return usage();
            options.port = int(port);
        } else if (arg == "--salt" && i + 1 < argc) {
            options.hkdfSalt = std::string(argv[++i]);
        } else if (arg == "--today" && i + 1 < argc) {
            const QDate day = QDate::fromString(QString::fromLocal8Bit(argv[++i]), Qt::ISODate);
            if (!day.isValid())
                return usage();
            options.today = day.toString(Qt::ISODate).toStdString();
        } else {
            return usage();
        }
    }

    // Wait for Ctrl+C or a termination request on this thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vermix::testing::FakeServer server(options);
    if (!server.isListening()) {
        std::cerr << "fake-server : impossible d'écouter sur le port " << options.port << ".\n";
        return 1;
    }
    // The demo accounts sign in for real; every module answers from the
    // sample company's one set of books and prints its writes here.
    vermix::testing::installSampleCompany(server, &std::cout);

    std::cout << server.baseUrl() << '\n'
              << "Société d'exemple au "
              << QDate::fromString(QString::fromStdString(options.today), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")).toStdString()
              << '\n'
              << server.sampleRoutes().size() << " réponses d'exemple servies ; Ctrl+C pour arrêter." << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
