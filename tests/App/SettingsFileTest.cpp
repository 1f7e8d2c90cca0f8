// The preferences file: under the application's own organisation folder, and
// the file of earlier builds, which named no organisation, carried over once.

#include "App/SettingsFile.hpp"

#include "Services/LocalCacheService.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SettingsFile, AnEarlierFileIsCopiedOnlyWhileTheNewOneIsMissing)
{
    QTemporaryDir home;
    const QString earlier = home.filePath(QStringLiteral("Unknown Organization/Vermix.conf"));
    const QString current = home.filePath(QStringLiteral("Vermix/Vermix.conf"));

    // Nothing to carry: nothing is made.
    EXPECT_FALSE(vermix::carryOverSettings(earlier, current));
    EXPECT_FALSE(QFile::exists(current));

    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Unknown Organization")));
    write(earlier, "[updates]\nautomaticChecks=false\n");
    EXPECT_TRUE(vermix::carryOverSettings(earlier, current));
    EXPECT_EQ(contentOf(current), "[updates]\nautomaticChecks=false\n");
    EXPECT_TRUE(QFile::exists(earlier));

    // Once the new file exists, what the earlier build writes stays its own.
    write(earlier, "[updates]\nautomaticChecks=true\n");
    EXPECT_FALSE(vermix::carryOverSettings(earlier, current));
    EXPECT_EQ(contentOf(current), "[updates]\nautomaticChecks=false\n");
}

TEST(SettingsFile, ThePreferencesMoveToTheApplicationsFolderWithWhatEarlierBuildsStoredAndTheDataStaysPut)
{
    QTemporaryDir config;
    const QString previousOrganization = QCoreApplication::organizationName();
    const QString previousName = QCoreApplication::applicationName();
    const QString previousPath = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vermix"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    {
        QSettings earlier; // as an earlier build made it
        earlier.setValue(QStringLiteral("session/mayHoldToken"), true);
    }

    vermix::settleSettingsFile();
    const QSettings settings;
    EXPECT_EQ(settings.fileName(), config.filePath(QStringLiteral("Vermix/Vermix.conf")));
    EXPECT_TRUE(settings.value(QStringLiteral("session/mayHoldToken")).toBool());
    // The cache and the offline log stay in ~/.local/share/Vermix.
    EXPECT_EQ(vermix::LocalCacheService::defaultProductFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vermix"));

    QCoreApplication::setOrganizationName(previousOrganization);
    QCoreApplication::setApplicationName(previousName);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, previousPath);
}

} // namespace
