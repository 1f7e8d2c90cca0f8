/*
 * Checks the records shared across the application: settings, chart bars, cards, users and the API
 * exception. Several tests use the Plain key mode, where JSON keys are spelled like the fields,
 * while the default mode reads snake case keys. Chart bars and cards are also written to a cached
 * text and read back, which shows what survives that trip and what is dropped.
 */
#include "Models/Models.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace vermix;
using namespace vermix::wire;

TEST(CoreModels, SettingsUseCapitalisedSectionsInPlainMode)
{
    // The section names keep their capital letter in both directions, while the members inside
    // them start in lower case.
    const auto config = readRecord<AppConfig>(
        R"({"Api":{"baseUrl":"https://api.vermix.fr","timeoutSeconds":30},"Updates":{"feedUrl":"https://vermix.fr/desktop-mac/appcast.xml"}})",
        KeyMode::Plain);
    EXPECT_EQ(config.api.baseUrl, "https://api.vermix.fr");
    EXPECT_EQ(config.api.timeoutSeconds, 30);
    EXPECT_EQ(config.updates.feedUrl, "https://vermix.fr/desktop-mac/appcast.xml");
    EXPECT_EQ(writeRecord(config, KeyMode::Plain),
              R"({"Api":{"baseUrl":"https://api.vermix.fr","timeoutSeconds":30},"Updates":{"feedUrl":"https://vermix.fr/desktop-mac/appcast.xml"}})");

    // Plain mode matches keys exactly, so "api" and "base_url" count as missing. The timeout must
    // be a whole JSON number: "30" and 30.5 are both refused. The first body has two misspelled
    // sections, and the error names Api.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"api":{"baseUrl":"x","timeoutSeconds":30},"updates":{"feedUrl":"y"}})", "Api"},
        {R"({"Api":{"base_url":"x","timeoutSeconds":30},"Updates":{"feedUrl":"y"}})", "Api.baseUrl"},
        {R"({"Api":{"baseUrl":"x","timeoutSeconds":"30"},"Updates":{"feedUrl":"y"}})", "Api.timeoutSeconds"},
        {R"({"Api":{"baseUrl":"x","timeoutSeconds":30.5},"Updates":{"feedUrl":"y"}})", "Api.timeoutSeconds"},
        {R"({"Api":{"baseUrl":"x","timeoutSeconds":30}})", "Updates"},
    };
    for (const auto& [body, path] : refused) {
        try {
            (void)readRecord<AppConfig>(body, KeyMode::Plain);
            // Reached only when the read did not throw, which is itself a failure.
            FAIL() << body;
        } catch (const WireReadError& e) {
            EXPECT_EQ(e.path(), path) << body;
        }
    }
}

TEST(CoreModels, ChartBarHeightsNeverTravel)
{
    // The heights 99 and 7 in the body must be ignored, so both fields keep 0.
    const auto months = readRecord<std::vector<ChartBar>>(
        R"([{"month":"janv.","revenue":12500,"expenses":8000.5,"planned_depreciation":250,"revenue_bar_height":99,"bar_height":7}])");
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].plannedDepreciation, 250.0);
    EXPECT_EQ(months[0].revenueBarHeight, 0.0);
    EXPECT_EQ(months[0].barHeight, 0.0);

    ChartBar bar = months[0];
    // Heights set in memory are not written either, so they have to be computed again after a
    // cached list is read.
    bar.revenueBarHeight = 120;
    bar.expensesBarHeight = 80;
    bar.barHeight = 120;
    const std::string cached = writeList(std::vector<ChartBar> {bar}, KeyMode::Plain);
    EXPECT_EQ(cached, R"([{"month":"janv.","revenue":12500,"expenses":8000.5,"plannedDepreciation":250}])");
    const auto back = readList<ChartBar>(cached, KeyMode::Plain);
    EXPECT_EQ(back[0].expenses, 8000.5);
    EXPECT_EQ(back[0].expensesBarHeight, 0.0);
}

TEST(CoreModels, KpiCardWithoutDeltaLeavesTheKeyOut)
{
    const std::vector<KpiCard> cards {{"Trésorerie", "48 250 €", std::nullopt}, {"CA", "120 k€", "+12 %"}};
    const std::string cached = writeList(cards, KeyMode::Plain);
    EXPECT_EQ(cached, R"([{"label":"Trésorerie","value":"48 250 €"},{"label":"CA","value":"120 k€","delta":"+12 %"}])");
    // A key left out on writing reads back as an absent delta, so the trip through the cache loses
    // nothing here.
    const auto back = readList<KpiCard>(cached, KeyMode::Plain);
    EXPECT_FALSE(back[0].delta);
    EXPECT_EQ(back[1].delta, "+12 %");
    EXPECT_EQ(back[1].identity(), "CA");
    // A card missing its value rejects the whole cache entry.
    EXPECT_THROW((void)readList<KpiCard>(R"([{"label":"A","value":"1"},{"label":"B"}])", KeyMode::Plain), WireReadError);
}

TEST(CoreModels, EqualityAndHashing)
{
    const UserInfo a {1, "Claire", "Martin", "claire@atelier-vert.fr"};
    UserInfo b = a;
    EXPECT_EQ(a, b);
    b.email = "c.martin@atelier-vert.fr";
    EXPECT_NE(a, b);

    const NavItem n1 {"accounting", "Comptabilité", "book"};
    const NavItem n2 {"accounting", "Comptabilité", "book"};
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(RecordHash<NavItem>()(n1), RecordHash<NavItem>()(n2));
    // The set needs both equality and RecordHash to agree: the repeated year 1 collapses into one
    // entry, which leaves two.
    std::unordered_set<FiscalYearOption, RecordHash<FiscalYearOption>> years {{1, "Exercice 2025"}, {1, "Exercice 2025"}, {2, "Exercice 2026"}};
    EXPECT_EQ(years.size(), 2u);
}

TEST(CoreModels, ApiExceptionDescribesItselfByItsMessage)
{
    // what() returns the message alone; the status code is kept in its own field and is not mixed
    // into the text.
    const ApiException e(0, "Réponse invalide du serveur.");
    EXPECT_STREQ(e.what(), "Réponse invalide du serveur.");
    EXPECT_EQ(e.statusCode, 0);
}

TEST(CoreModels, MeResponseUserMustBeWhole)
{
    // The body lacks only the email, and no partly filled user is returned.
    EXPECT_THROW((void)readRecord<UserInfo>(R"({"id":1,"first_name":"A","last_name":"B"})"), WireReadError);
    const auto user = readRecord<UserInfo>(R"({"id":1,"first_name":"Claire","last_name":"Martin","email":"c@x.fr"})");
    EXPECT_EQ(user.firstName, "Claire");
}
