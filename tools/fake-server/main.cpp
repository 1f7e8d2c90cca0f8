// Serves the sample bodies of every module on 127.0.0.1 for trying the
// application out, with the release feed at /desktop-mac/appcast.xml:
// fake-server [--port N] [--salt TEXT]

#include "support/FakeServer.hpp"
#include "support/FakeServerSampleCompany.hpp"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::cerr << "Usage : fake-server [--port N] [--salt SEL]\n"
                 "  --port N     port d'écoute sur 127.0.0.1 (8787 par défaut)\n"
                 "  --salt SEL   sel HKDF du canal chiffré, 13 caractères ASCII (sel de test par défaut)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    vermix::testing::FakeServer::Options options;
    options.port = 8787;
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
        } else {
            return usage();
        }
    }

    // Wait for Ctrl+C or a termination request on this thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    vermix::testing::FakeServer server(options);
    if (!server.isListening()) {
        std::cerr << "fake-server : impossible d'écouter sur le port " << options.port << ".\n";
        return 1;
    }
    // The demo accounts sign in for real; every module answers from the
    // sample company's one set of books and prints its writes here.
    vermix::testing::installSampleCompany(server, &std::cout);

    std::cout << server.baseUrl() << '\n'
              << server.sampleRoutes().size() << " réponses d'exemple servies ; Ctrl+C pour arrêter." << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
