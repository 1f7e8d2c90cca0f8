// The application state against the fake server on loopback, with an
// in-memory keychain and temporary folders: the settings resource and its
// fallbacks, the start-up paths, session expiry, sign-out and the local cache
// tied to the signed-in account.

#include "ViewModels/AppState.hpp"

#include "Models/AdminModels.hpp"
#include "Models/ApiException.hpp"
#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/LocalCacheService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/ToastService.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/HoldingSecretStore.hpp"
#include "support/RunTask.hpp"
#include "support/SecretsInClear.hpp"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using vermix::AppConfig;
using vermix::AppState;
using vermix::KpiCard;
using vermix::testing::FakeServer;
using vermix::testing::RecordedRequest;
using vermix::testing::runTask;
using namespace std::chrono_literals;

constexpr const char* kClaire = "claire.martin@atelier-vert.fr";
constexpr const char* kJulien = "julien.petit@atelier-vert.fr";
// Shared by settingsJson, which points the update check at it, and by the helpers that wait for
// that check or filter it out, so the three must agree.
const QString kFeedPath = QStringLiteral("/desktop-mac/appcast.xml");

// Truncates, so one path can be rewritten with other content within a test, and returns the path
// so a call can sit inside an assignment. The QFile closes when the function returns, so the bytes
// are on disk before anyone reads them. ADD_FAILURE does not return, which is why it can be used
// in a function that gives back a value.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(bytes);
    return path;
}

class AppStateTest : public ::testing::Test {
protected:
    // Declaration order matters from here down: the initialisers of fakeAuth and settings read
    // server and dir, so those must come first. Destruction runs the other way round, so the
    // settings are closed before their folder is removed.
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<vermix::testing::FakeAuth> fakeAuth = vermix::testing::installAuthRoutes(*server);
    QTemporaryDir dir;
    // One preferences file for every state of a test, as a real machine keeps it from one run of
    // the application to the next.
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::shared_ptr<vermix::MemorySecretStore> store = std::make_shared<vermix::MemorySecretStore>();
    // Held by pointer so that the references makeState returned earlier stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<AppState>> states;

    // The states go first: they hold a bare pointer to the fixture's settings and the address of
    // the server, so neither may disappear under them.
    void TearDown() override
    {
        states.clear();
        server.reset();
    }

    // The feed address is the fake server's whatever baseUrl is, so the update check never leaves
    // loopback. The salt written is the one the fake server uses.
    QByteArray settingsJson(const std::string& baseUrl, bool withSalt = true) const
    {
        std::string json = R"({"Api": {"baseUrl": ")" + baseUrl + R"(", "timeoutSeconds": 30}, "Updates": {"feedUrl": ")"
            + server->baseUrl() + kFeedPath.toStdString() + "\"}";
        if (withSalt)
            json += std::string(R"(, "E2E": {"hkdfSalt": ")") + FakeServer::kTestSalt + "\"}";
        json += "}";
        return QByteArray::fromStdString(json);
    }

    // On the fixture's keychain, or on `keychain` when given.
    AppState& makeState(std::optional<bool> e2e = false, std::shared_ptr<vermix::SecretStore> keychain = {})
    {
        // Every state of a test gets the same data folder, preferences and, by default, keychain.
        // A second call therefore behaves like the next start of the application on the same
        // machine, although the earlier state lives on until TearDown.
        AppState::Options options;
        options.settingsResource = writeFile(dir.filePath(QStringLiteral("appsettings.json")), settingsJson(server->baseUrl()));
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        options.secretStore = keychain ? keychain : store;
        options.settings = &settings;
        options.e2eEnabled = e2e;
        states.push_back(std::make_unique<AppState>(options));
        return *states.back();
    }

    // A remembered sign-in, as the sign-in screen makes it; leaves tokens in the keychain.
    void signIn(AppState& state, const char* email)
    {
        // The ASSERT macros need a function returning void, and a failure only leaves this
        // function: the caller goes on, so a later expectation may fail as well.
        const vermix::LoginResult result = runTask(state.auth().login(QString::fromUtf8(email),
                                                                       QString::fromUtf8(vermix::testing::kDemoPassword), true));
        // An account with a second factor gets a challenge instead of a session, and tokens come
        // only from the second call. A missing challenge becomes an empty string, so it shows up
        // as a refused code and not as an access to an empty optional.
        if (result.requiresTwoFactor) {
            const vermix::LoginResult second = runTask(state.auth().verifyTwoFactor(
                QString::fromStdString(result.challengeToken.value_or("")),
                QString::fromUtf8(vermix::testing::kDemoTwoFactorCode), true));
            ASSERT_TRUE(second.success) << second.error.value_or("");
        } else {
            ASSERT_TRUE(result.success) << result.error.value_or("");
        }
    }

    bool waitForFeedRequest() const
    {
        // The update check is not part of what bootstrap is awaited for, so its request may still
        // be on its way. qWaitFor turns the event loop until it arrives, for five seconds at most.
        return QTest::qWaitFor([this] { return server->count("GET", kFeedPath.toStdString()) > 0; }, 5000);
    }

    // The server heard the sign-out and the keychain holds no token any more.
    bool signOutDone() const
    {
        // Looks at the fixture's own keychain only; a test that gives makeState another one has to
        // inspect that one itself. Entries are keyed by a pair whose second half is the token key,
        // so the first half is ignored.
        const auto& items = store->items();
        const auto has = [&](const QString& key) {
            return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.first.second == key; });
        };
        return server->count("POST", "/api/v1/auth/logout") > 0 && !has(vermix::AuthService::tokenKey())
            && !has(vermix::AuthService::refreshTokenKey());
    }

    // What the fixture's keychain holds under a token key.
    std::optional<std::string> storedToken(const QString& key) const
    {
        for (const auto& [item, secret] : store->items())
            if (item.second == key)
                return secret.toStdString();
        return std::nullopt;
    }
    // The requests since the `from`-th, but the update check's.
    std::vector<RecordedRequest> sentSince(std::size_t from) const
    {
        // The update check runs beside everything else and can land anywhere in the log, which
        // would make exact counts unstable. `from` is an index into the unfiltered log, so take it
        // from server->requests().size(), not from the size of an earlier result.
        std::vector<RecordedRequest> sent;
        const auto all = server->requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].path != kFeedPath.toStdString())
                sent.push_back(all[i]);
        return sent;
    }
    int toastsSaying(const AppState& state, const QString& message) const
    {
        int n = 0;
        for (const auto& toast : state.toast().toasts())
            n += toast.message == message ? 1 : 0;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// The settings resource

struct SettingsCase {
    // Becomes the suffix of the test's name, so GoogleTest accepts only letters, digits and
    // underscores here, and no duplicates.
    const char* name;
    std::string content; // empty: no file
    // False means that every value must come from the defaults, even those the file gives
    // correctly.
    bool usesFile;
};

class AppStateSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

// The files use a timeout of 12 and a feed host of their own, while the defaults have 30 and
// another feed. A mixture, such as the file's 12 beside the default address, therefore fails on
// one side or the other.
TEST_P(AppStateSettingsTest, TakesTheFileWholeOrTheDefaultsWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("appsettings.json"));
    if (!GetParam().content.empty())
        writeFile(path, QByteArray::fromStdString(GetParam().content));

    const AppConfig config = AppState::readSettings(path);
    const AppConfig defaults = AppState::defaultSettings();
    // Named on the command line, a file the defaults would replace stops the start and says which and why.
    const std::optional<QString> fault = AppState::settingsFileFault(path);
    // The two entry points must agree: settingsFileFault reports something exactly when
    // readSettings falls back. A rule added to one and not to the other breaks this line.
    EXPECT_EQ(fault.has_value(), !GetParam().usesFile);
    if (fault)
        EXPECT_TRUE(fault->startsWith(QStringLiteral("« %1 » : ").arg(path))) << fault->toStdString();
    if (GetParam().usesFile) {
        EXPECT_NE(config.api.baseUrl, defaults.api.baseUrl);
        EXPECT_EQ(config.api.timeoutSeconds, 12);
        EXPECT_EQ(config.updates.feedUrl, "https://maj.example.fr/desktop-mac/appcast.xml");
    } else {
        EXPECT_EQ(config.api.baseUrl, defaults.api.baseUrl);
        EXPECT_EQ(config.api.timeoutSeconds, 30);
        EXPECT_EQ(config.updates.feedUrl, defaults.updates.feedUrl);
    }
}

// `timeout` is pasted as raw JSON, so "30.5" gives a decimal and "\"30\"" a string. `extra` lands
// right after it, inside the Api object, and must bring its own leading comma: `, "retries": 3`
// gives `"timeoutSeconds": 12, "retries": 3}`.
std::string settingsWith(const std::string& baseUrl, const std::string& timeout = "12", const std::string& extra = "")
{
    return R"({"Api": {"baseUrl": ")" + baseUrl + R"(", "timeoutSeconds": )" + timeout + extra
        + R"(}, "Updates": {"feedUrl": "https://maj.example.fr/desktop-mac/appcast.xml"}})";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppStateSettingsTest,
    ::testing::Values(
        SettingsCase {"Https", settingsWith("https://api.example.fr"), true},
        SettingsCase {"HttpOnLoopbackAddress", settingsWith("http://127.0.0.1:8787"), true},
        SettingsCase {"HttpOnLocalhost", settingsWith("http://localhost:8787"), true},
        SettingsCase {"ExtraKeysIgnored", settingsWith("https://api.example.fr", "12", R"(, "retries": 3)"), true},
        SettingsCase {"ByteOrderMark", "\xEF\xBB\xBF" + settingsWith("https://api.example.fr"), true},
        SettingsCase {"NoFile", "", false},
        SettingsCase {"NotJson", "Api = https://api.example.fr", false},
        SettingsCase {"NoUpdatesSection", R"({"Api": {"baseUrl": "https://api.example.fr", "timeoutSeconds": 12}})", false},
        SettingsCase {"LowerCaseSection", R"({"api": {"baseUrl": "https://api.example.fr", "timeoutSeconds": 12}, "Updates": {"feedUrl": "https://maj.example.fr/desktop-mac/appcast.xml"}})", false},
        SettingsCase {"DecimalTimeout", settingsWith("https://api.example.fr", "30.5"), false},
        SettingsCase {"TextTimeout", settingsWith("https://api.example.fr", "\"30\""), false},
        SettingsCase {"HttpElsewhere", settingsWith("http://api.example.fr"), false},
        SettingsCase {"OtherScheme", settingsWith("ftp://api.example.fr"), false},
        SettingsCase {"NotAUrl", settingsWith("https://api exemple.fr"), false},
        SettingsCase {"EmptyBaseUrl", settingsWith(""), false}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST(AppStateSettings, AFileNamedOnTheCommandLineThatCannotBeUsedSaysWhy)
{
    QTemporaryDir dir;
    // The accent checks that a path outside ASCII comes back intact in the message.
    const QString file = dir.filePath(QStringLiteral("réglages.json"));
    // With no content, the path is used as it stands: one names nothing, the other is the
    // temporary folder itself, which exists but cannot be read as a file. The two must give
    // different reasons.
    const struct {
        const char* content; // null: no file at all
        QString path;
        QString why;
    } cases[] = {
        {nullptr, dir.filePath(QStringLiteral("absent.json")), QStringLiteral("fichier introuvable")},
        {nullptr, dir.path(), QStringLiteral("lecture impossible")},
        {R"({"Api": {"baseUrl": "https://api.example.fr", "timeoutSeconds": 12}})", file,
         QStringLiteral("réglage manquant : Updates")},
        {R"({"Api": {"baseUrl": "https://api.example.fr", "timeoutSeconds": "12"}, "Updates": {"feedUrl": "x"}})", file,
         QStringLiteral("réglage d'un type inattendu : Api.timeoutSeconds")},
        {"Api = https://api.example.fr", file, QStringLiteral("JSON illisible")},
        {R"({"Api": {"baseUrl": "http://api.example.fr", "timeoutSeconds": 12}, "Updates": {"feedUrl": "x"}})", file,
         QStringLiteral("adresse du serveur refusée")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        if (c.content)
            writeFile(c.path, c.content);
        const std::optional<QString> fault = AppState::settingsFileFault(c.path);
        ASSERT_TRUE(fault.has_value());
        // The two-argument form of arg() fills both places in one pass, so a percent sign in the
        // path is not taken for a placeholder. Only the start is compared, which leaves room for
        // detail after the reason.
        EXPECT_TRUE(fault->startsWith(QStringLiteral("« %1 » : %2").arg(c.path, c.why))) << fault->toStdString();
    }
}

TEST(AppStateSettings, TheChannelSaltIsReadApartFromTheSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("appsettings.json"));
    // Inserting at index 1 puts the section just after the opening brace, giving `{"E2E": {...},
    // "Api": ...`, so the text stays valid JSON.
    writeFile(path, QByteArray::fromStdString(settingsWith("https://api.example.fr", "12", "")
                                                  .insert(1, R"("E2E": {"hkdfSalt": "test-salt-13c"}, )")));
    EXPECT_EQ(AppState::readHkdfSalt(path), std::optional<std::string>("test-salt-13c"));
    EXPECT_EQ(AppState::readSettings(path).api.timeoutSeconds, 12);

    // A damaged section loses the salt only.
    writeFile(path, QByteArray::fromStdString(settingsWith("https://api.example.fr", "12", "")
                                                  .insert(1, R"("E2E": {"hkdfSalt": 13}, )")));
    // The salt is now the number 13 and not a string, so it reads as absent. The timeout is still
    // the file's 12 and not the default 30, which shows that this damage does not trigger the
    // fallback of the whole file.
    EXPECT_EQ(AppState::readHkdfSalt(path), std::nullopt);
    EXPECT_EQ(AppState::readSettings(path).api.timeoutSeconds, 12);

    writeFile(path, QByteArray::fromStdString(settingsWith("https://api.example.fr")));
    EXPECT_EQ(AppState::readHkdfSalt(path), std::nullopt);
}

TEST(AppStateSettings, TheShippedResourceIsHttpsAndComplete)
{
    const AppConfig shipped = AppState::readSettings(QStringLiteral(VERMIX_FIXTURES_DIR "/../../resources/appsettings.json"));
    EXPECT_EQ(shipped.api.baseUrl.rfind("https://", 0), 0u);
    EXPECT_EQ(shipped.api.timeoutSeconds, 30);
    EXPECT_NE(shipped.updates.feedUrl.find("/desktop-mac/appcast.xml"), std::string::npos);
}

TEST_F(AppStateTest, TheSaltOfTheResourceReachesTheEncryptedChannel)
{
    // The test hands over no salt itself: the state can only get it from the resource file that
    // makeState writes.
    AppState& state = makeState(true);
    runTask(state.api().ensureCryptoSession());
    EXPECT_TRUE(state.api().isCryptoReady());
    EXPECT_FALSE(state.api().isCryptoFailed());
}

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(AppStateTest, WithoutAStoredSessionStartUpShowsTheSignInScreenAndChecksForUpdates)
{
    AppState& state = makeState();
    // Construction alone decides nothing; the phase leaves splash only once bootstrap has looked
    // for a session.
    EXPECT_EQ(state.phase(), AppState::Phase::splash);
    runTask(state.bootstrap());
    EXPECT_EQ(state.phase(), AppState::Phase::login);
    EXPECT_FALSE(state.auth().currentUser().has_value());
    EXPECT_TRUE(state.pendingLoginNotice().isEmpty());
    EXPECT_TRUE(waitForFeedRequest());
}

TEST_F(AppStateTest, ARememberedSessionIsRestoredAtStartUpAndOpensTheShell)
{
    // This state plays the previous run. Its tokens reach the next one through the shared
    // keychain.
    signIn(makeState(), kJulien);

    AppState& next = makeState();
    runTask(next.bootstrap());
    EXPECT_EQ(next.phase(), AppState::Phase::shell);
    ASSERT_TRUE(next.auth().currentUser().has_value());
    EXPECT_EQ(next.auth().currentUser()->email, kJulien);
    EXPECT_TRUE(waitForFeedRequest());
}

TEST_F(AppStateTest, AfterASignOutStartUpPicksTheSignInScreenAtOnceWithoutTheKeychain)
{
    // The previous run of the application on the same preferences and keychain ended signed
    // out, or remembered.
    for (const bool signedOut : {true, false}) {
        SCOPED_TRACE(signedOut ? "signed out" : "remembered");
        AppState& previous = makeState();
        signIn(previous, kJulien);
        if (signedOut) {
            previous.logout();
            EXPECT_EQ(previous.phase(), AppState::Phase::login);
            // The sign-out finishes in the background. Without this wait its keychain removals
            // could fall after callsBefore is read and be counted against the next start.
            ASSERT_TRUE(QTest::qWaitFor([&] { return signOutDone(); }, 5000));
        }

        AppState& next = makeState();
        // Read after makeState, so that anything the construction does with the keychain is left
        // out of the count.
        const int callsBefore = store->calls();
        next.readSessionAhead();
        // A QCoro task starts running when it is called and returns at its first real suspension.
        // The next lines therefore see what bootstrap did synchronously, before the event loop had
        // a turn.
        QCoro::Task<> startUp = next.bootstrap();
        // Before any turn of the event loop, so before the window's first frame.
        EXPECT_EQ(next.phase(), signedOut ? AppState::Phase::login : AppState::Phase::splash);
        // Signed out, the choice is made without asking the keychain at all; remembered, the read
        // has already begun while the splash screen is still up.
        EXPECT_EQ(store->calls() > callsBefore, !signedOut);
        runTask(std::move(startUp));
        EXPECT_EQ(next.phase(), signedOut ? AppState::Phase::login : AppState::Phase::shell);
        if (signedOut) {
            // Checked again after completion, since bootstrap could have put off a keychain call
            // until a later turn of the loop.
            EXPECT_EQ(store->calls(), callsBefore);
        }
    }
}

TEST_F(AppStateTest, ASessionThatCannotBeRenewedAtStartUpEndsOnTheSignInScreenWithTheExpiryMessage)
{
    signIn(makeState(), kJulien);
    // Both steps are needed. With only the access token expired, the refresh token would renew the
    // session and the shell would open.
    fakeAuth->expireAccessTokens();
    fakeAuth->revokeRefreshTokens();

    AppState& next = makeState();
    runTask(next.bootstrap());
    EXPECT_EQ(next.phase(), AppState::Phase::login);
    EXPECT_EQ(next.pendingLoginNotice(), AppState::sessionExpiredMessage());
    EXPECT_EQ(toastsSaying(next, AppState::sessionExpiredMessage()), 0); // said once, on the sign-in screen
    // pendingLoginNotice only looks, while takeLoginNotice hands the message over and clears it,
    // so the screen cannot show it twice. The order of these checks depends on that.
    EXPECT_EQ(next.takeLoginNotice(), AppState::sessionExpiredMessage());
    EXPECT_TRUE(next.pendingLoginNotice().isEmpty());
    EXPECT_TRUE(waitForFeedRequest());
}

TEST_F(AppStateTest, AnExpiredAccessTokenIsRenewedWithoutLeavingTheShell)
{
    signIn(makeState(), kJulien);
    AppState& state = makeState();
    runTask(state.bootstrap());
    ASSERT_EQ(state.phase(), AppState::Phase::shell);

    fakeAuth->expireAccessTokens();
    // Any refusal reaching the caller would throw here, so the 401 has to be absorbed: one
    // renewal, then the same request again with the new token.
    EXPECT_NO_THROW(runTask(state.api().get<vermix::EmptyResponse>(QStringLiteral("/api/v1/auth/me"))));
    EXPECT_EQ(state.phase(), AppState::Phase::shell);
    EXPECT_EQ(server->count("POST", "/api/v1/auth/refresh"), 1u);
}

TEST_F(AppStateTest, TwoRequestsMeetingAnEndedSessionGiveOneMessageAndOneReturnToTheSignInScreen)
{
    signIn(makeState(), kJulien);
    AppState& state = makeState();
    runTask(state.bootstrap());
    ASSERT_EQ(state.phase(), AppState::Phase::shell);
    int phaseChanges = 0;
    // Connected after bootstrap, so that the change to the shell is not counted and only the
    // effects of the expiry are.
    QObject::connect(&state, &AppState::changed, [&] { ++phaseChanges; });

    fakeAuth->expireAccessTokens();
    fakeAuth->revokeRefreshTokens();
    // Each fails: with its refusal, or interrupted when the session ended before it was read.
    auto both = [](vermix::ApiService& api) -> QCoro::Task<int> {
        // Both calls start before either is awaited, so the two requests are under way together
        // when the session ends. Awaiting the first before making the second would test something
        // else.
        auto first = api.get<vermix::EmptyResponse>(QStringLiteral("/api/v1/auth/me"));
        auto second = api.get<vermix::EmptyResponse>(QStringLiteral("/api/v1/auth/me"));
        int failed = 0;
        try {
            co_await first;
        } catch (const vermix::ApiException& e) {
            // 401 is the server's refusal and 0 a request interrupted before its answer was read.
            // Either counts as one failure; another status or a success does not, and the total
            // then stays below 2.
            failed += e.statusCode == 401 || e.statusCode == 0 ? 1 : 0;
        }
        try {
            co_await second;
        } catch (const vermix::ApiException& e) {
            failed += e.statusCode == 401 || e.statusCode == 0 ? 1 : 0;
        }
        co_return failed;
    };
    EXPECT_EQ(runTask(both(state.api())), 2);
    // The second 401 must not start a renewal of its own: both requests share a single attempt and
    // its outcome.
    EXPECT_EQ(server->count("POST", "/api/v1/auth/refresh"), 1u);
    EXPECT_EQ(state.phase(), AppState::Phase::login);
    EXPECT_EQ(phaseChanges, 1);
    EXPECT_EQ(toastsSaying(state, AppState::sessionExpiredMessage()), 0);
    EXPECT_EQ(state.pendingLoginNotice(), AppState::sessionExpiredMessage());
}

TEST_F(AppStateTest, ASessionExpirySignalOnTheSignInScreenChangesNothing)
{
    AppState& state = makeState();
    runTask(state.bootstrap());
    ASSERT_EQ(state.phase(), AppState::Phase::login);

    // Outside a session a 401 is an ordinary error: nothing to renew, nothing ended.
    EXPECT_THROW(runTask(state.api().get<vermix::EmptyResponse>(QStringLiteral("/api/v1/auth/me"))), vermix::ApiException);
    // The count runs from the start of the test, so it also shows that bootstrap without a stored
    // session tried no renewal.
    EXPECT_EQ(server->count("POST", "/api/v1/auth/refresh"), 0u);
    EXPECT_EQ(state.phase(), AppState::Phase::login);
    EXPECT_EQ(toastsSaying(state, AppState::sessionExpiredMessage()), 0);
    EXPECT_TRUE(state.pendingLoginNotice().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Sign-out and the local cache

TEST_F(AppStateTest, SignOutReturnsToTheSignInScreenAndForgetsTokensAndCachedFigures)
{
    signIn(makeState(), kJulien);
    AppState& state = makeState();
    runTask(state.bootstrap());
    ASSERT_EQ(state.phase(), AppState::Phase::shell);
    // Written after the restore, so the figure belongs to the signed-in account and its absence
    // below can only come from the sign-out.
    state.cache().set(QStringLiteral("dashboard:kpis"), KpiCard {"Chiffre d'affaires", "48 250 €", std::nullopt});

    state.logout();
    // At the click: nothing waits for the server.
    EXPECT_EQ(state.phase(), AppState::Phase::login);
    EXPECT_FALSE(state.auth().currentUser().has_value());
    EXPECT_FALSE(state.api().bearerToken().has_value());
    EXPECT_FALSE(state.cache().get<KpiCard>(QStringLiteral("dashboard:kpis")).has_value());
    // The server call and the keychain removal need the event loop, unlike the checks above, which
    // hold as soon as logout returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return signOutDone(); }, 5000));
    // signOutDone is content with at least one request; this makes sure the sign-out was not sent
    // twice.
    EXPECT_EQ(server->count("POST", "/api/v1/auth/logout"), 1u);

    // Nothing is left to restore.
    AppState& next = makeState();
    runTask(next.bootstrap());
    EXPECT_EQ(next.phase(), AppState::Phase::login);
}

TEST_F(AppStateTest, CachedFiguresSurviveTheSameUserAndGoWhenAnotherUserSignsIn)
{
    // The three states share one data folder, so each reads the cache the previous one left. None
    // of them signs out, so the figure can only go because the account changed.
    AppState& first = makeState();
    signIn(first, kJulien);
    first.cache().set(QStringLiteral("dashboard:kpis"), KpiCard {"Trésorerie", "12 400 €", std::nullopt});

    AppState& again = makeState();
    signIn(again, kJulien);
    EXPECT_TRUE(again.cache().get<KpiCard>(QStringLiteral("dashboard:kpis")).has_value());

    AppState& other = makeState();
    signIn(other, kClaire);
    EXPECT_FALSE(other.cache().get<KpiCard>(QStringLiteral("dashboard:kpis")).has_value());
}

// ---------------------------------------------------------------------------------------------
// A session's edges

bool isSealed(const RecordedRequest& request)
{
    // Both halves matter: the header alone is merely a claim, while openedBody is filled once the
    // fake server has managed to open the body.
    return request.header("X-E2E-Encrypted") == std::optional<std::string>("1") && request.openedBody.has_value();
}

// The server refuses a token it no longer accepts at every endpoint, the key
// endpoint included, and gives its key to a request that carries none, as it
// does for every sign-in. With the channel on, the refresh token and the
// password never go in clear, whatever became of the tokens.
TEST_F(AppStateTest, WithTheChannelOnARefusedTokenSendsNoSecretInClear)
{
    enum class Edge { restartExpired, restartRevoked, signOutExpired };
    const struct {
        const char* name;
        Edge edge;
    } cases[] = {
        {"restart, access token expired", Edge::restartExpired},
        {"restart, both tokens revoked", Edge::restartRevoked},
        {"sign-out during the restore's key exchange, access token expired", Edge::signOutExpired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(makeState(true), kJulien);
        // Noted before the restart, because a renewal may replace it in the keychain. This is the
        // value looked for in the traffic at the end.
        const std::optional<std::string> refresh = storedToken(vermix::AuthService::refreshTokenKey());
        ASSERT_TRUE(refresh);
        fakeAuth->expireAccessTokens();
        if (c.edge == Edge::restartRevoked)
            fakeAuth->revokeRefreshTokens();
        // The restore's first key fetch is held long enough to sign out during it.
        vermix::testing::refuseStaleTokensAtTheKeyEndpoint(*server, fakeAuth,
                                                           c.edge == Edge::signOutExpired ? 800ms : 0ms);
        // The sign-in above is dropped from the log, so the counts and the final search cover only
        // this case's restart and what follows it.
        server->clearRequests();

        AppState& state = makeState(true);
        QCoro::Task<> startUp = state.bootstrap();
        if (c.edge == Edge::signOutExpired) {
            // Waits until the held key request has reached the server, so that the sign-out really
            // falls in the middle of the exchange and not before it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", "/api/v1/pubkey") == 1; }, 5000));
            state.logout();
        }
        runTask(std::move(startUp), 10s);
        // A sign-out goes on after startUp has ended, so the log is complete only once this turns
        // false. The two restart cases pass at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.auth().isSigningOut(); }, 10000));
        const auto refreshes = server->requests("POST", "/api/v1/auth/refresh");

        switch (c.edge) {
        case Edge::restartExpired:
            EXPECT_EQ(state.phase(), AppState::Phase::shell);
            ASSERT_EQ(refreshes.size(), 1u);
            EXPECT_TRUE(isSealed(refreshes[0]));
            EXPECT_TRUE(state.api().isCryptoReady());
            break;
        case Edge::restartRevoked: {
            EXPECT_EQ(state.phase(), AppState::Phase::login);
            EXPECT_EQ(state.pendingLoginNotice(), AppState::sessionExpiredMessage());
            ASSERT_EQ(refreshes.size(), 1u);
            EXPECT_TRUE(isSealed(refreshes[0]));
            // The next sign-in agrees a key of its own, without a token, and seals its password.
            const std::size_t before = server->requests().size();
            signIn(state, kJulien);
            const auto sent = sentSince(before);
            // Exactly a key fetch and a sign-in: the key agreed before the refusal is not reused.
            // sentSince keeps a late update check from making it three.
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[0].path, "/api/v1/pubkey");
            // The old token is dead and the key endpoint would refuse it, so sending it here would
            // block the new sign-in.
            EXPECT_FALSE(sent[0].header("Authorization"));
            EXPECT_EQ(sent[1].path, "/api/v1/auth/login");
            EXPECT_TRUE(isSealed(sent[1]));
            break;
        }
        case Edge::signOutExpired: {
            EXPECT_EQ(state.phase(), AppState::Phase::login);
            // The restore is dropped after the sign-out, so it never goes on to ask who the user
            // is.
            EXPECT_EQ(server->count("GET", "/api/v1/auth/me"), 0u);
            const auto signOuts = server->requests("POST", "/api/v1/auth/logout");
            ASSERT_EQ(signOuts.size(), 2u); // refused, renewed, sent again
            EXPECT_TRUE(isSealed(signOuts[0]));
            EXPECT_TRUE(isSealed(signOuts[1]));
            ASSERT_EQ(refreshes.size(), 1u);
            EXPECT_TRUE(isSealed(refreshes[0]));
            // The renewal needed to send the sign-out opened a fresh access token; the second
            // sign-out must close it too, or the session would live on at the server.
            EXPECT_EQ(fakeAuth->liveAccessTokens(), 0u);
            break;
        }
        }
        vermix::testing::expectNoSecretInClear(server->requests(), {*refresh, vermix::testing::kDemoPassword});
    }
}

// A sign-out made while the start-up restore still waits on the keychain (a
// locked keyring asking for its password) holds: the sign-in screen stays,
// nothing of the stored session goes out, its tokens go, and the next start
// restores nothing.
TEST_F(AppStateTest, ASignOutWhileTheRestoreWaitsOnTheKeychainHolds)
{
    // Both holds outlast the sign-out made at 100 ms, one moderately and one by far, so the result
    // must not depend on how long the keychain takes to answer.
    for (const auto hold : {800ms, 2000ms}) {
        SCOPED_TRACE(hold.count());
        auto keychain = std::make_shared<vermix::testing::HoldingSecretStore>();
        signIn(makeState(false, keychain), kJulien);
        // Set after the sign-in, so that only the restore's read of the access token is caught.
        keychain->hold(vermix::testing::HoldingSecretStore::Call::read, vermix::AuthService::tokenKey());
        server->clearRequests();

        AppState& state = makeState(false, keychain);
        state.readSessionAhead();
        QCoro::Task<> startUp = state.bootstrap();
        // The timers fire only while runTask turns the event loop, so the sign-out comes at 100 ms
        // with the read still pending, and the release follows at 800 or 2000 ms.
        QTimer::singleShot(100ms, &state, [&state] { state.logout(); });
        QTimer::singleShot(hold, &state, [keychain] { keychain->release(); });
        runTask(std::move(startUp), 10s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.auth().isSigningOut(); }, 10000));
        // Proves that the situation arose, and that readSessionAhead and bootstrap share one read:
        // a second read of the token would have been held as well.
        EXPECT_EQ(keychain->held(), 1);

        EXPECT_EQ(state.phase(), AppState::Phase::login);
        EXPECT_FALSE(state.auth().currentUser());
        // Even a sign-out request counts as a failure here. The log was cleared after the sign-in,
        // and the update check is filtered out.
        for (const RecordedRequest& request : sentSince(0))
            ADD_FAILURE() << "sent after the sign-out: " << request.method << " " << request.path;
        for (const auto& [item, secret] : keychain->inner->items()) {
            EXPECT_NE(item.second, vermix::AuthService::tokenKey());
            EXPECT_NE(item.second, vermix::AuthService::refreshTokenKey());
        }

        AppState& next = makeState(false, keychain);
        runTask(next.bootstrap());
        EXPECT_EQ(next.phase(), AppState::Phase::login);
        // The log has not been cleared since the first start, so this covers both starts together.
        EXPECT_TRUE(sentSince(0).empty());
    }
}

} // namespace
