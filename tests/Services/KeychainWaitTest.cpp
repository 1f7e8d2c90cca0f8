// A keychain that never answers (a locked collection with no prompt agent)
// holds up neither sign-in, nor sign-out, nor start-up: the session goes on in
// memory and the keychain's silence is reported once.

#include "Models/SessionModels.hpp"
#include "Services/KeychainService.hpp"
#include "Services/UpdateService.hpp"
#include "ViewModels/AppState.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/HoldingSecretStore.hpp"
#include "support/RawHttpServer.hpp"
#include "Services/Wake.hpp"
#include "support/SessionRig.hpp"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vermix::testing {
namespace {

using namespace std::chrono_literals;

// Bounds far below what a stack of 30 s keychain waits took, far above a few seconds.
constexpr auto kSignInBound = 10s;

struct SilentKeychainRig : SessionRig {
    SilentKeychainRig() : SessionRig(options()) { store->setSilent(true); }
    static Options options()
    {
        Options o;
        o.keychainTimeout = KeychainService::defaultTimeout;
        return o;
    }
};

TEST(SilentKeychain, RememberedSignInGoesOnInMemoryAndSaysSoOnce)
{
    SilentKeychainRig rig;
    QSignalSpy failures(rig.keychain.get(), &KeychainService::failed);

    const LoginResult result = runTask(rig.auth->login(qs(kJulien), qs(kDemoPassword), true), kSignInBound);
    ASSERT_TRUE(result.success) << result.error.value_or("");
    EXPECT_TRUE(rig.auth->currentUser().has_value());
    EXPECT_TRUE(rig.api->bearerToken().has_value());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.front().front().toString(), KeychainService::notAnsweringMessage());
    EXPECT_FALSE(rig.keychain->isAnswering());

    // The session works in memory: an authenticated call goes through.
    EXPECT_NO_THROW(runTask(rig.api->get<MeResponse>(qs("/api/v1/auth/me"))));

    runTask(rig.auth->logout(), kSignInBound);
    EXPECT_FALSE(rig.auth->currentUser().has_value());
    EXPECT_EQ(failures.count(), 1);
}

TEST(SilentKeychain, SignOutIsNotHeldUp)
{
    SessionRig rig(SilentKeychainRig::options());
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    rig.store->setSilent(true);
    runTask(rig.auth->logout(), kSignInBound);
    EXPECT_FALSE(rig.auth->currentUser().has_value());
    EXPECT_FALSE(rig.api->bearerToken().has_value());
}

TEST(SilentKeychain, StartUpShowsTheSignInScreenAndItsNotice)
{
    auto server = std::make_unique<FakeServer>();
    installAuthRoutes(*server);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const QString settingsPath = dir.filePath(QStringLiteral("appsettings.json"));
    ASSERT_TRUE(server->writeAppSettings(settingsPath.toStdString()));
    auto store = std::make_shared<MemorySecretStore>();
    store->setSilent(true);
    AppState::Options options;
    options.settingsResource = settingsPath;
    options.dataFolder = dir.filePath(QStringLiteral("data"));
    options.secretStore = store;
    options.settings = &settings;
    options.e2eEnabled = false;
    AppState state(options);

    runTask(state.bootstrap(), kSignInBound);
    EXPECT_EQ(state.phase(), AppState::Phase::login);
    EXPECT_FALSE(state.keychain().isAnswering());
}

TEST(SilentKeychain, TheKeychainAnsweringAgainEndsTheSilence)
{
    auto store = std::make_shared<MemorySecretStore>();
    KeychainService keychain(store, qs("org.example.app"), 100ms);
    QSignalSpy failures(&keychain, &KeychainService::failed);
    store->setSilent(true);
    EXPECT_EQ(runTask(keychain.load(qs("auth.token"))), std::nullopt);
    EXPECT_EQ(runTask(keychain.load(qs("auth.token"))), std::nullopt);
    EXPECT_EQ(failures.count(), 1);

    // A write made meanwhile lands once the keychain wakes up.
    runTask(keychain.save(qs("auth.token"), qs("t")));
    store->setSilent(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keychain.isAnswering(); }, 5000));
    EXPECT_EQ(runTask(keychain.load(qs("auth.token"))), qs("t"));
}

// ---- Coroutine lifetimes: a wait ends when its owner goes -------------------------------

// Runs `task` in the background; `done` turns true once it has ended.
template <class T>
QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<bool> done)
{
    try {
        co_await task;
    } catch (...) {
    }
    *done = true;
}

TEST(CoroutineLifetimes, AKeychainCallEndsWhenItsServiceGoes)
{
    auto store = std::make_shared<MemorySecretStore>();
    store->setSilent(true);
    auto keychain = std::make_unique<KeychainService>(store, qs("org.example.app"));
    auto done = std::make_shared<bool>(false);
    QCoro::Task<> watcher = watch(keychain->load(qs("auth.token")), done);
    QSignalSpy failures(keychain.get(), &KeychainService::failed);

    keychain.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, 1000));
    EXPECT_EQ(failures.count(), 0);
    // Nothing is left waiting on the store either: it can go now.
    EXPECT_EQ(store.use_count(), 1);
}

// A store that answers a call in its own time, whatever the service says:
// the call still ends as the service goes, and the late answer touches
// nothing of it.
TEST(CoroutineLifetimes, AKeychainCallOnAStoreThatAnswersLateEndsWhenItsServiceGoes)
{
    auto store = std::make_shared<HoldingSecretStore>();
    store->hold(HoldingSecretStore::Call::remove, qs("auth.token"));
    auto keychain = std::make_unique<KeychainService>(store, qs("org.example.app"));
    auto done = std::make_shared<bool>(false);
    QCoro::Task<> watcher = watch(keychain->remove(qs("auth.token")), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->held() == 1; }, 5000));

    keychain.reset();
    EXPECT_TRUE(*done);
    store->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->inner->calls() == 1 && store.use_count() == 1; }, 5000));
}

TEST(CoroutineLifetimes, AnUpdateCheckEndsWhenItsServiceGoes)
{
    RawHttpServer silent({QByteArray()}); // takes the request, never answers
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    auto updater = std::make_unique<UpdateService>(nullptr, silent.baseUrl() + qs("/desktop-mac/appcast.xml"), &settings);
    auto done = std::make_shared<bool>(false);
    QCoro::Task<> watcher = watch(updater->checkForUpdates(), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.requests().isEmpty(); }, 5000));

    updater.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, 1000));
}

TEST(CoroutineLifetimes, ARequestWaitingOnAnEndlessRenewalEndsWhenTheClientGoes)
{
    auto server = std::make_unique<FakeServer>();
    server->reply("GET", "/api/v1/items", FakeReply::error(401, "Jeton expiré"));
    auto crypto = std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt));
    AppConfig config;
    config.api.baseUrl = server->baseUrl();
    config.api.timeoutSeconds = 30;
    ApiService::Options options;
    options.e2eEnabled = false;
    auto api = std::make_unique<ApiService>(config, crypto, options);
    api->beginSession("jeton");

    // A renewal that waits until the test lets it go.
    auto blocker = std::make_unique<QObject>();
    const QPointer<QObject> gate(blocker.get());
    auto renewalStarted = std::make_shared<bool>(false);
    api->setRefreshHandler([gate, renewalStarted]() -> QCoro::Task<bool> {
        *renewalStarted = true;
        Wake wake;
        wake.gone(gate.data());
        co_await wake;
        co_return false;
    });
    auto done = std::make_shared<bool>(false);
    QCoro::Task<> watcher = watch(api->get<MeResponse>(qs("/api/v1/items")), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *renewalStarted; }, 5000));

    api.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, 1000));
    blocker.reset();
}

} // namespace
} // namespace vermix::testing
