#include "Services/LocalCacheService.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vermix {

namespace {

constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates path with mode 0700 (its parents with the usual mode) and tightens
// an existing one. Errors are ignored: the callers fail silently later.
void makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        QDir parent = info.dir();
        parent.mkpath(QStringLiteral("."));
        parent.mkdir(info.fileName(), privateFolder);
    }
    QFile::setPermissions(path, privateFolder);
}

} // namespace

QString LocalCacheService::defaultProductFolder()
{
    // Named after the application alone, not its organisation too: the
    // folder stays where earlier builds, which named none, kept it.
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString name = QCoreApplication::applicationName();
    return generic.isEmpty() || name.isEmpty() ? generic : generic + QLatin1Char('/') + name;
}

LocalCacheService::LocalCacheService(QString productFolder, QObject* parent)
    : QObject(parent)
    , m_productFolder(productFolder.isEmpty() ? QString() : QDir::cleanPath(productFolder))
    , m_directory(m_productFolder.isEmpty() ? QString() : m_productFolder + QStringLiteral("/cache"))
{
    // Without a data folder nothing is stored: reads answer nothing, writes do nothing.
    if (m_productFolder.isEmpty())
        return;
    makePrivateFolder(m_productFolder);
    makePrivateFolder(m_directory);
}

QString LocalCacheService::offlineLogPath() const
{
    if (m_productFolder.isEmpty())
        return {};
    return m_productFolder + QStringLiteral("/dashboard-offline.log");
}

QString LocalCacheService::filePath(const QString& key) const
{
    // Keys are fixed names chosen in code, never user text.
    Q_ASSERT(!key.contains(QLatin1Char('/')));
    if (m_directory.isEmpty())
        return {};
    QString name = key;
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return m_directory + QLatin1Char('/') + name + QStringLiteral(".json");
}

std::optional<QByteArray> LocalCacheService::readFile(const QString& key) const
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

void LocalCacheService::writeFile(const QString& key, const QByteArray& bytes)
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(privateFile);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

void LocalCacheService::clear()
{
    if (m_directory.isEmpty())
        return;
    QDir folder(m_directory);
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        folder.remove(name);
}

void LocalCacheService::appendOfflineLog(const QByteArray& line)
{
    if (m_productFolder.isEmpty())
        return;
    makePrivateFolder(m_productFolder);
    QFile file(offlineLogPath());
    // Append only: a failed open must never cost the earlier lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, privateFile))
        return;
    file.write(line);
    file.close();
}

} // namespace vermix
