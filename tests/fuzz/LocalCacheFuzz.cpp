// The local files read at start-up and by the dashboard: a cache file or a
// settings file of arbitrary bytes reads as a value or as nothing, never a
// crash; a value read back is written and read again unchanged.

#include "FuzzSupport.hpp"

#include "Models/CoreModels.hpp"
#include "Services/LocalCacheService.hpp"
#include "ViewModels/AppState.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using vermix::fuzz::check;
using namespace vermix;

struct Folder {
    QTemporaryDir dir;
    LocalCacheService cache {dir.path()};
};

Folder& folder()
{
    static Folder shared;
    return shared;
}

void writeFile(const QString& path, std::string_view bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the test file");
    file.write(bytes.data(), qint64(bytes.size()));
}

template <class T>
void readCached(const QString& key, std::string_view bytes)
{
    LocalCacheService& cache = folder().cache;
    writeFile(cache.filePath(key), bytes);
    const std::optional<T> value = cache.get<T>(key);
    if (!value)
        return;
    cache.set(key, *value);
    const std::optional<T> again = cache.get<T>(key);
    check(again.has_value(), "a cached value written back does not read");
    check(wire::writeRecord(*again, wire::KeyMode::Plain) == wire::writeRecord(*value, wire::KeyMode::Plain),
          "a cached value changes when written back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = vermix::fuzz::bytesOf(data, size);
    readCached<std::vector<KpiCard>>(QStringLiteral("dashboard:kpis"), bytes);
    readCached<std::vector<ChartBar>>(QStringLiteral("dashboard:monthly"), bytes);

    const QString settings = folder().dir.filePath(QStringLiteral("appsettings.json"));
    writeFile(settings, bytes);
    (void)AppState::readSettings(settings);
    (void)AppState::readHkdfSalt(settings);
    return 0;
}
