// The local cache on real files in a temporary folder: file names, plain JSON
// round trips, damaged files, private modes, atomic replacement, offline log.

#include "Services/LocalCacheService.hpp"

#include "Models/CoreModels.hpp"
#include "support/RecordCompare.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using vermix::ChartBar;
using vermix::KpiCard;
using vermix::LocalCacheService;

namespace {

// A file that cannot be opened gives empty bytes, just like an empty file, so a comparison with
// non-empty text also proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// QFile creates the file but not its folder, so the folder has to exist before the call. A failed
// ASSERT here only leaves this helper: the failure is recorded, and the calling test carries on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// googletest builds a new fixture for each test, so no file passes from one to the next. The
// members depend on their order: `product` is derived from `temp`, `cache` from `product`, and in
// destruction the cache goes before the temporary folder is deleted.
class LocalCacheServiceTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    // Neither `share` nor `Vermix` is made by the fixture, so the tests that write straight into
    // the cache folder count on the service having created the whole path.
    QString product = temp.path() + QStringLiteral("/share/Vermix");
    LocalCacheService cache {product};

    // One card has a delta and one has none, so a single write covers both states of the optional.
    // The accents and the euro sign take non-ASCII text through the round trip.
    std::vector<KpiCard> cards {{"Chiffre d'affaires", "12 500,00 €", std::string("+12 %")},
                                {"Trésorerie", "3 210,50 €", std::nullopt}};
};

struct FileNameCase {
    const char* key;
    const char* file;
};

// googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// FileNameCase. Failures then show the key instead of the struct's raw bytes.
void PrintTo(const FileNameCase& c, std::ostream* os)
{
    *os << c.key;
}

class CacheFileName : public LocalCacheServiceTest, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(CacheFileName, ColonsBecomeUnderscoresAndJsonIsAppended)
{
    EXPECT_EQ(cache.filePath(QString::fromUtf8(GetParam().key)),
              product + QStringLiteral("/cache/") + QString::fromUtf8(GetParam().file));
}

// Each colon gives its own underscore and runs are not merged: "a:b::c" becomes "a_b__c.json".
// Dashes and dots pass through, so "tiret-et.point" keeps its dot and still gets the extension
// added.
INSTANTIATE_TEST_SUITE_P(Keys, CacheFileName,
                         ::testing::Values(FileNameCase {"dashboard:kpis", "dashboard_kpis.json"},
                                           FileNameCase {"dashboard:monthly", "dashboard_monthly.json"},
                                           FileNameCase {"sansdeuxpoints", "sansdeuxpoints.json"},
                                           FileNameCase {"a:b::c", "a_b__c.json"},
                                           FileNameCase {"tiret-et.point", "tiret-et.point.json"}));

// A round trip alone would pass with any encoding that reads back its own output, so the bytes on
// disk are compared too. That fixes the field order, the lack of whitespace and the missing delta
// of the second card.
TEST_F(LocalCacheServiceTest, IndicatorCardsComeBackEqualFromPlainJson)
{
    cache.set(QStringLiteral("dashboard:kpis"), cards);
    const auto back = cache.get<std::vector<KpiCard>>(QStringLiteral("dashboard:kpis"));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(vermix::testing::sameValue(*back, cards));

    // Record names as they stand, absent optionals left out.
    EXPECT_EQ(readAll(product + QStringLiteral("/cache/dashboard_kpis.json")),
              QByteArray(R"([{"label":"Chiffre d'affaires","value":"12 500,00 €","delta":"+12 %"},)"
                         R"({"label":"Trésorerie","value":"3 210,50 €"}])"));
}

TEST_F(LocalCacheServiceTest, ChartBarsComeBackWithoutTheirComputedHeights)
{
    std::vector<ChartBar> bars(2);
    // The last three numbers of each bar are its computed heights. They are non-zero in this first
    // bar, so the zeros found after reading show that they were not stored.
    bars[0] = {"2024-01", 1250.0, 980.5, 120.25, 100.0, 78.4, 55.0};
    bars[1] = {"2024-02", 0.1, 0.0, 0.0, 4.0, 4.0, 0.0};
    cache.set(QStringLiteral("dashboard:monthly"), bars);

    const QByteArray text = readAll(cache.filePath(QStringLiteral("dashboard:monthly")));
    EXPECT_TRUE(text.contains("\"plannedDepreciation\":120.25"));
    // `contains` is case-sensitive, hence two checks: "BarHeight" catches revenueBarHeight and
    // expensesBarHeight, while "barHeight" catches the field of exactly that name.
    EXPECT_FALSE(text.contains("BarHeight"));
    EXPECT_FALSE(text.contains("barHeight"));

    const auto back = cache.get<std::vector<ChartBar>>(QStringLiteral("dashboard:monthly"));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].month, "2024-01");
    EXPECT_EQ((*back)[0].revenue, 1250.0);
    EXPECT_EQ((*back)[0].expenses, 980.5);
    EXPECT_EQ((*back)[0].plannedDepreciation, 120.25);
    // 0.1 has no exact binary form, so this strict equality holds only if the number is written
    // with enough digits to read back as the same double.
    EXPECT_EQ((*back)[1].revenue, 0.1);
    for (const ChartBar& bar : *back) {
        EXPECT_EQ(bar.revenueBarHeight, 0.0);
        EXPECT_EQ(bar.expensesBarHeight, 0.0);
        EXPECT_EQ(bar.barHeight, 0.0);
    }
}

TEST_F(LocalCacheServiceTest, KeyNeverSetReadsAsNothing)
{
    EXPECT_EQ(cache.get<std::vector<KpiCard>>(QStringLiteral("dashboard:kpis")), std::nullopt);
}

class DamagedCacheFile : public LocalCacheServiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedCacheFile, ReadsAsNothingLikeAMissingFile)
{
    // Writing through `filePath` puts the bytes exactly where `get` will look, without going
    // through `set`.
    writeAll(cache.filePath(QStringLiteral("dashboard:kpis")), QByteArray(GetParam()));
    EXPECT_EQ(cache.get<std::vector<KpiCard>>(QStringLiteral("dashboard:kpis")), std::nullopt);
}

// The cases run from an empty file and broken JSON (the first array lacks its closing bracket) to
// valid JSON of the wrong shape. One bad field is enough to lose the whole list: no partly filled
// card comes back. In the last case the hex escape stops at the bracket, which is not a hex digit,
// so the file holds two invalid bytes followed by [].
INSTANTIATE_TEST_SUITE_P(
    Contents, DamagedCacheFile,
    ::testing::Values("", "pas du json", "null", "{}", R"([{"label":"CA","value":"1"})",
                      R"([{"label":"CA"}])",                         // missing non-optional field
                      R"([{"libelle":"CA","valeur":"1"}])",          // other field names
                      R"([{"label":"CA","value":null}])",            // null required field
                      R"([{"label":"CA","value":12}])",              // wrong type
                      "\xff\xfe[]"));                                // not UTF-8

// `planned_depreciation` does not stand in for `plannedDepreciation`, and the whole value reads as
// nothing instead of giving a bar with a depreciation of zero.
TEST_F(LocalCacheServiceTest, SnakeCaseFileIsNotReadAsPlainNames)
{
    writeAll(cache.filePath(QStringLiteral("dashboard:monthly")),
             R"([{"month":"2024-01","revenue":1,"expenses":2,"planned_depreciation":3}])");
    EXPECT_EQ(cache.get<std::vector<ChartBar>>(QStringLiteral("dashboard:monthly")), std::nullopt);
}

TEST_F(LocalCacheServiceTest, FoldersArePrivateAndFilesOwnerOnly)
{
    cache.set(QStringLiteral("dashboard:kpis"), cards);
    cache.appendOfflineLog("[2024-01-01 00:00:00 +0000] dashboard/summary a échoué : test\n");

    const auto folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt reports the current user's rights in the User flags besides the Owner flags. They are
    // masked out so that the comparison is on the stored mode: 0700 for folders, 0600 for files.
    // Group and other bits stay in, so a single one of them fails the test.
    const auto mode = [](const QString& path) {
        return QFileInfo(path).permissions()
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    EXPECT_EQ(mode(product), folderMode);
    EXPECT_EQ(mode(cache.directory()), folderMode);
    EXPECT_EQ(mode(cache.filePath(QStringLiteral("dashboard:kpis"))), fileMode);
    EXPECT_EQ(mode(cache.offlineLogPath()), fileMode);
}

TEST_F(LocalCacheServiceTest, ValueThatCannotBeWrittenLeavesThePreviousFile)
{
    std::vector<ChartBar> good(1);
    good[0].month = "2024-03";
    good[0].revenue = 10;
    cache.set(QStringLiteral("dashboard:monthly"), good);
    const QByteArray before = readAll(cache.filePath(QStringLiteral("dashboard:monthly")));

    std::vector<ChartBar> bad = good;
    // JSON has no notation for NaN, so this value cannot be serialised. The rest of the bar is the
    // same as the one already stored.
    bad[0].revenue = std::numeric_limits<double>::quiet_NaN();
    cache.set(QStringLiteral("dashboard:monthly"), bad);

    EXPECT_EQ(readAll(cache.filePath(QStringLiteral("dashboard:monthly"))), before);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also show
    // up.
    EXPECT_EQ(QDir(cache.directory()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("dashboard_monthly.json")}); // no temporary file left
}

TEST_F(LocalCacheServiceTest, WriteReplacesTheWholeFile)
{
    cache.set(QStringLiteral("dashboard:kpis"), cards);
    // The second value is shorter than the first on purpose: overwriting in place without
    // truncating would leave the tail of the old JSON behind.
    const std::vector<KpiCard> shorter {{"Résultat", "1 €", std::nullopt}};
    cache.set(QStringLiteral("dashboard:kpis"), shorter);
    EXPECT_EQ(readAll(cache.filePath(QStringLiteral("dashboard:kpis"))),
              QByteArray(R"([{"label":"Résultat","value":"1 €"}])"));
}

// The second `set` must neither throw nor bring the folder back, so the value is simply not
// cached. The offline log behaves differently and recreates its folder.
TEST_F(LocalCacheServiceTest, DeletedFolderMakesWritesFailSilently)
{
    cache.set(QStringLiteral("dashboard:kpis"), cards);
    ASSERT_TRUE(QDir(cache.directory()).removeRecursively());

    cache.set(QStringLiteral("dashboard:kpis"), cards);
    EXPECT_EQ(cache.get<std::vector<KpiCard>>(QStringLiteral("dashboard:kpis")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(cache.directory()));
}

TEST_F(LocalCacheServiceTest, ClearRemovesCachedValuesButKeepsTheLog)
{
    cache.set(QStringLiteral("dashboard:kpis"), cards);
    // An empty list is still a stored value, so the nullopt expected after `clear` means the entry
    // is gone, not that it held no bars.
    cache.set(QStringLiteral("dashboard:monthly"), std::vector<ChartBar> {});
    cache.appendOfflineLog("ligne\n");
    cache.clear();
    EXPECT_EQ(cache.get<std::vector<KpiCard>>(QStringLiteral("dashboard:kpis")), std::nullopt);
    EXPECT_EQ(cache.get<std::vector<ChartBar>>(QStringLiteral("dashboard:monthly")), std::nullopt);
    EXPECT_EQ(readAll(cache.offlineLogPath()), QByteArray("ligne\n"));
}

TEST_F(LocalCacheServiceTest, OfflineLogKeepsEarlierLinesAndSitsNextToTheCacheFolder)
{
    EXPECT_EQ(QFileInfo(cache.offlineLogPath()).dir().absolutePath(),
              QFileInfo(cache.directory()).dir().absolutePath());
    EXPECT_EQ(QFileInfo(cache.offlineLogPath()).fileName(), QStringLiteral("dashboard-offline.log"));

    // The line is written without the service, as if left by an earlier run, so the final
    // comparison shows that the first append does not truncate an existing log.
    writeAll(cache.offlineLogPath(), "ligne d'une session précédente\n");
    cache.appendOfflineLog("[2024-05-02 08:00:00 +0000] dashboard/summary a échoué : délai dépassé\n");
    cache.appendOfflineLog("[2024-05-02 09:30:00 +0000] dashboard/summary a échoué : HTTP 500 : Erreur\n");
    EXPECT_EQ(readAll(cache.offlineLogPath()),
              QByteArray("ligne d'une session précédente\n"
                         "[2024-05-02 08:00:00 +0000] dashboard/summary a échoué : délai dépassé\n"
                         "[2024-05-02 09:30:00 +0000] dashboard/summary a échoué : HTTP 500 : Erreur\n"));
}

TEST_F(LocalCacheServiceTest, OfflineLogRecreatesItsFolderWhenMissing)
{
    // This removes the log's parent and the cache folder inside it, so the append has to recreate
    // the path before it can open the file.
    ASSERT_TRUE(QDir(product).removeRecursively());
    cache.appendOfflineLog("première\n");
    EXPECT_EQ(readAll(cache.offlineLogPath()), QByteArray("première\n"));
}

TEST_F(LocalCacheServiceTest, UnopenableLogLosesOnlyTheNewLine)
{
    // A folder in the log's place: the open fails, nothing is replaced.
    ASSERT_TRUE(QDir().mkpath(cache.offlineLogPath()));
    cache.appendOfflineLog("perdue\n");
    // The path is still a folder, so the failed append neither removed nor replaced what stood
    // there, and no exception reached the test.
    EXPECT_TRUE(QFileInfo(cache.offlineLogPath()).isDir());
}

} // namespace
