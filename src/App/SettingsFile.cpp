#include "App/SettingsFile.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace vermix {

void settleSettingsFile()
{
    // Qt's folder for an application that names no organisation.
    const QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Unknown Organization"),
                            QCoreApplication::applicationName());
    QCoreApplication::setOrganizationName(QStringLiteral("Vermix"));
    carryOverSettings(earlier.fileName(), QSettings().fileName());
}

bool carryOverSettings(const QString& earlier, const QString& current)
{
    if (QFileInfo::exists(current) || !QFileInfo(earlier).isFile())
        return false;
    // The old file stays: an earlier build started again still finds its own.
    return QDir().mkpath(QFileInfo(current).absolutePath()) && QFile::copy(earlier, current);
}

} // namespace vermix
