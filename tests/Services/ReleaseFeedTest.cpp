// The fake server's release feed, read by the real update service over
// loopback: the try-out's "Rechercher des mises à jour…" finds a newer
// version and says so with the service's own words.

#include "Services/ToastService.hpp"
#include "Services/UpdateService.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerUpdates.hpp"
#include "support/RunTask.hpp"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vermix::testing {
namespace {

// The feed text is parsed directly, with no server involved. Comparing lists also fixes the order,
// newer release first. The two constants must stay on either side of `currentVersion()`: raising
// the running version to `kNewerRelease` or beyond breaks the last check.
TEST(ReleaseFeed, HoldsAnOlderAndANewerReleaseThanTheRunningVersion)
{
    const auto releases = UpdateService::readFeed(QByteArray::fromStdString(releaseFeed()));
    ASSERT_TRUE(releases.has_value());
    QStringList versions;
    for (const auto& release : *releases)
        versions << release.version;
    EXPECT_EQ(versions, (QStringList {QString::fromUtf8(kNewerRelease), QString::fromUtf8(kOlderRelease)}));
    EXPECT_LT(UpdateService::compareVersions(QString::fromUtf8(kOlderRelease), UpdateService::currentVersion()), 0);
    EXPECT_GT(UpdateService::compareVersions(QString::fromUtf8(kNewerRelease), UpdateService::currentVersion()), 0);
}

TEST(ReleaseFeed, TheUsersCheckAgainstTheFakeServerFindsTheNewerVersion)
{
    FakeServer::Options options;
    options.loadSamples = false;
    FakeServer server(options);
    installReleaseFeed(server);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ToastService toasts;
    // The updater is given pointers to the toasts and the settings, so it is declared after them
    // and destroyed first.
    UpdateService updater(&toasts, QString::fromStdString(server.baseUrl() + kReleaseFeedPath), &settings);

    runTask(updater.checkForUpdates());

    ASSERT_EQ(toasts.toasts().size(), 1u);
    EXPECT_EQ(toasts.toasts().front().type, ToastType::info);
    // The version is spelled out here instead of being built from `kNewerRelease`, so a change to
    // that constant has to be repeated in this text.
    EXPECT_EQ(toasts.toasts().front().message,
              QStringLiteral("Nouvelle version disponible : 1.1.0. Téléchargez-la depuis updates.vermix.fr."));
    EXPECT_TRUE(updater.lastUpdateCheckDate().has_value());
    // Exactly one request: the check neither retries nor fetches the feed twice.
    EXPECT_EQ(server.count("GET", kReleaseFeedPath), 1u);
}

} // namespace
} // namespace vermix::testing
