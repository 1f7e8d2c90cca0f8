#pragma once

// The services of a signed-in session wired as the application wires them,
// against the fake server on loopback with its sign-in endpoints and an
// in-memory keychain: the API client (with the authentication service as its
// refresh handler and a counting session-expired handler), the keychain
// service and the authentication service, with preferences in a temporary
// folder that outlive a restart, as the keychain does.

#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/KeychainService.hpp"
#include "Services/SecretStore.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/RawHttpServer.hpp"
#include "support/RunTask.hpp"

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vermix::testing {

inline QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

struct SessionRig {
    struct Options {
        bool e2e = false;
        std::chrono::milliseconds keychainTimeout {std::chrono::seconds(5)};
        // Another server than the fake one (a raw socket, a closed port).
        std::optional<std::string> baseUrl;
        AuthScenario scenario;
    };

    static inline const QString kIdentifier = QStringLiteral("com.vermix.tests");

    QTemporaryDir preferencesFolder;
    QSettings preferences {preferencesFolder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat};
    std::unique_ptr<FakeServer> server;
    std::shared_ptr<FakeAuth> fakeAuth;
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    std::unique_ptr<KeychainService> keychain;
    std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt));
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;
    std::shared_ptr<int> sessionExpiredCalls = std::make_shared<int>(0);

    SessionRig() : SessionRig(Options {}) {}

    explicit SessionRig(Options options)
    {
        FakeServer::Options serverOptions;
        serverOptions.loadSamples = false;
        server = std::make_unique<FakeServer>(serverOptions);
        fakeAuth = installAuthRoutes(*server, options.scenario);
        keychain = std::make_unique<KeychainService>(store, kIdentifier, options.keychainTimeout);

        m_e2e = options.e2e;
        startClient(options.baseUrl.value_or(server->baseUrl()));
    }

    // A new start of the application on the same keychain: new API client
    // and authentication service, nothing signed in.
    void restart(std::optional<std::string> baseUrl = std::nullopt)
    {
        auth.reset();
        api.reset();
        startClient(baseUrl.value_or(server ? server->baseUrl() : std::string("http://127.0.0.1:1")));
    }

    void startClient(const std::string& baseUrl)
    {
        AppConfig config;
        config.api.baseUrl = baseUrl;
        config.api.timeoutSeconds = 30;
        config.updates.feedUrl = "https://example.invalid/appcast.xml";
        ApiService::Options apiOptions;
        apiOptions.e2eEnabled = m_e2e;
        apiOptions.requestTimeout = std::chrono::seconds(10);
        api = std::make_unique<ApiService>(config, crypto, apiOptions);

        auth = std::make_unique<AuthService>(*api, *keychain, *crypto, &preferences);
        api->setRefreshHandler(auth->refreshHandler());
        api->setSessionExpiredHandler([calls = sessionExpiredCalls]() -> QCoro::Task<void> {
            ++*calls;
            co_return;
        });
    }

    ~SessionRig()
    {
        auth.reset();
        api.reset();
        keychain.reset();
        server.reset();
    }

    // What the keychain holds, read past the keychain service.
    std::optional<std::string> stored(const QString& service, const QString& account) const
    {
        const auto& items = store->items();
        const auto it = items.find({service, account});
        if (it == items.end())
            return std::nullopt;
        return it->second.toStdString();
    }
    std::optional<std::string> token(const QString& key) const { return stored(kIdentifier, key); }
    std::optional<std::string> accessToken() const { return token(AuthService::tokenKey()); }
    std::optional<std::string> refreshToken() const { return token(AuthService::refreshTokenKey()); }
    std::optional<std::string> savedPassword(const QString& email) const
    {
        return stored(kIdentifier + QStringLiteral(".savedAccounts"), email);
    }

    void putToken(const QString& key, const std::string& value)
    {
        runTask(keychain->save(key, QString::fromStdString(value)));
    }

    // Signs in through the fake server's own endpoints (remembered or not).
    LoginResult signIn(const char* email, bool rememberMe)
    {
        return runTask(auth->login(qs(email), qs(kDemoPassword), rememberMe));
    }

private:
    bool m_e2e = false;
};

inline constexpr const char* kClaire = "claire.martin@atelier-vert.fr";
inline constexpr const char* kJulien = "julien.petit@atelier-vert.fr";

} // namespace vermix::testing
