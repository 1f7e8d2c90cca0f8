// The program as it is built: the signed-in screens and the HTTP client come
// from the deferred library beside it, loaded once the sign-in screen is
// painted. This test
// program is linked the way Vermix is, so it knows nothing of those screens
// but what the library gives.

#include "App/RootView.hpp"
#include "App/VermixApp.hpp"

#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"
#include "Views/Login/LoginView.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"

#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vermix::AppState;
using vermix::LoginView;
using vermix::VermixApp;

constexpr int kWaitMs = 8000;

// Whether a shared library whose file name starts with `name` is mapped into this process.
bool isLoaded(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/" + name);
}

TEST(DeferredLibrary, LoadsAfterTheSignInScreenIsPaintedAndGivesTheShell)
{
    vermix::testing::FakeServer server;
    const auto auth = vermix::testing::installAuthRoutes(server);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const QString path = dir.filePath(QStringLiteral("appsettings.json"));
    ASSERT_TRUE(server.writeAppSettings(path.toStdString()));
    AppState::Options options;
    options.settingsResource = path;
    options.dataFolder = dir.filePath(QStringLiteral("data"));
    options.secretStore = std::make_shared<vermix::MemorySecretStore>();
    options.settings = &settings;
    options.e2eEnabled = false;

    VermixApp app(options);
    app.show();
    EXPECT_FALSE(isLoaded("libvermix_deferred.so"));
    EXPECT_FALSE(isLoaded("libQt6Charts.so"));
    EXPECT_FALSE(isLoaded("libQt6Network.so"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return app.rootView().shownPhase() == AppState::Phase::login; }, kWaitMs));
    auto* login = qobject_cast<LoginView*>(app.rootView().currentScreen());
    ASSERT_NE(login, nullptr);
    bool painted = false;
    QObject::connect(login, &LoginView::firstPainted, [&] { painted = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return isLoaded("libvermix_deferred.so"); }, kWaitMs));
    EXPECT_TRUE(isLoaded("libQt6Charts.so"));
    EXPECT_TRUE(isLoaded("libQt6Network.so"));

    QTest::keyClicks(login->form()->emailEdit(), QStringLiteral("julien.petit@atelier-vert.fr"));
    QTest::keyClicks(login->form()->passwordEdit(), QString::fromUtf8(vermix::testing::kDemoPassword));
    QTest::keyClick(login->form()->passwordEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.rootView().shownPhase() == AppState::Phase::shell; }, kWaitMs));
    QWidget* shell = app.rootView().currentScreen();
    ASSERT_NE(shell, nullptr);
    EXPECT_STREQ(shell->metaObject()->className(), "vermix::ShellView");
    EXPECT_FALSE(shell->grab().isNull());
}

} // namespace
