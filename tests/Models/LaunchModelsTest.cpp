/*
 * Checks how a launch-centre body is read into LaunchCenterDto and how its parts are identified
 * and compared. readOptional turns a JSON null into an empty result, and a body that does not fit
 * into a read error carrying a kind and a member path. The hand-written kEmptyCentre serves twice:
 * as it stands for the reading test, and with one fragment swapped at a time for the failure test.
 */
#include "Models/LaunchModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::readsWhole;
using vermix::testing::Shape;

namespace {

TEST(LaunchModels, SampleBodyReadsWholeAndRoundTrips)
{
    vermix::testing::checkSampleBodies("launch", "/api/v1/commercialization/",
        {
            {"launch-center.json", readsWhole<LaunchCenterDto, Shape::Optional>},
        });

    const auto centre = readOptional<LaunchCenterDto>(vermix::testing::readSampleBody("launch", "launch-center.json"));
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->companyName, "Atelier Vert SARL");
    EXPECT_EQ(centre->stats.e2eDocuments, 4);
    EXPECT_EQ(centre->stats.users, 5);
    ASSERT_FALSE(centre->notifications.empty());
    // The route "tax-returns" brings a hyphen of its own, so an identity is good for comparing but
    // cannot be split back into level, title and route.
    EXPECT_EQ(centre->notifications[0].identity(), "critical-Déclaration de TVA-tax-returns");
}

// The failure cases search this text for literal fragments such as "users":1, so its spacing and
// values must stay in step with them. The count of 3 for e2e_documents differs from zero, so a key
// that was not matched to its member would show.
const char* const kEmptyCentre = R"({"score":0,"readiness_label":"À démarrer","company_name":"Atelier Vert SARL",
  "checklist":[],"notifications":[],"quality_signals":[],
  "stats":{"two_factor_enabled":false,"active_bank_accounts":0,"fiscal_years":0,"open_fiscal_years":0,"customers":0,
  "suppliers":0,"quotes":0,"sales_invoices":0,"posted_sales_invoices":0,"unpaid_sales_invoices":0,"overdue_sales_invoices":0,
  "purchase_drafts":0,"secure_documents":0,"e2e_documents":3,"audit_events":0,"active_employees":0,"active_contracts":0,
  "pending_leaves":0,"users":1}})";

TEST(LaunchModels, EmptyListsReadAndNullIsNoContent)
{
    const auto centre = readOptional<LaunchCenterDto>(kEmptyCentre);
    ASSERT_TRUE(centre);
    EXPECT_TRUE(centre->checklist.empty());
    EXPECT_TRUE(centre->notifications.empty());
    EXPECT_TRUE(centre->qualitySignals.empty());
    EXPECT_EQ(centre->stats.e2eDocuments, 3);

    EXPECT_FALSE(readOptional<LaunchCenterDto>("null"));
}

TEST(LaunchModels, EveryMemberIsRequired)
{
    const std::string body = kEmptyCentre;
    // Each call edits a fresh copy, so one case never carries the damage of another. A fragment
    // that is not in the body makes find return npos, and replace then throws std::out_of_range.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string b = body;
        b.replace(b.find(from), from.size(), to);
        return b;
    };
    struct Case {
        std::string body;
        ReadErrorKind kind;
        const char* path;
    };
    // Paths are spelled with the C++ member names and list indexes, not the JSON keys:
    // e2e_documents fails as stats.e2eDocuments. A null and a missing key are separate kinds from
    // a wrong type.
    const Case cases[] = {
        {replaced("\"e2e_documents\":3", "\"e2e_documents\":3.5"), ReadErrorKind::WrongType, "stats.e2eDocuments"},
        {replaced("\"e2e_documents\":3", "\"e2e_documents\":\"3\""), ReadErrorKind::WrongType, "stats.e2eDocuments"},
        {replaced("\"users\":1", "\"users\":null"), ReadErrorKind::Null, "stats.users"},
        {replaced("\"notifications\":[],", ""), ReadErrorKind::Missing, "notifications"},
        {replaced("\"notifications\":[]", R"("notifications":[{"level":"warning","title":"Banque","route":"treasury"}])"),
         ReadErrorKind::Missing, "notifications[0].body"},
        {replaced("\"checklist\":[]", R"("checklist":[{"id":"bank","title":"Banque","description":"","done":"true","action_label":"","route":""}])"),
         ReadErrorKind::WrongType, "checklist[0].done"},
    };
    for (const auto& c : cases)
        vermix::testing::expectReadError([&] { (void)readOptional<LaunchCenterDto>(c.body); }, c.kind, c.path);
}

TEST(LaunchModels, Identities)
{
    const LaunchNotificationDto warning {"warning", "Banque", "Synchronisation en échec", "treasury"};
    EXPECT_EQ(warning.identity(), "warning-Banque-treasury");
    LaunchNotificationDto otherText = warning;
    otherText.body = "Autre texte";
    EXPECT_EQ(otherText.identity(), warning.identity());
    // Empty parts keep their separators, so three empty fields still give two hyphens.
    EXPECT_EQ((LaunchNotificationDto {"", "", "x", ""}).identity(), "--");

    EXPECT_EQ((LaunchCheckDto {"two-factor", "Double authentification", "", false, "Activer", "settings"}).identity(), "two-factor");
    EXPECT_EQ((LaunchQualitySignalDto {"Lettrage clients", "ok", ""}).identity(), "Lettrage clients");
}

TEST(LaunchModels, EqualityAndHashingCoverEveryField)
{
    vermix::testing::expectEveryFieldCounts(LaunchCheckDto {"bank", "Banque connectée", "Au moins un compte", true, "Ouvrir", "treasury"});
    vermix::testing::expectEveryFieldCounts(LaunchNotificationDto {"warning", "Factures en retard", "2 factures", "billing"});
    vermix::testing::expectEveryFieldCounts(LaunchQualitySignalDto {"Rapprochement bancaire", "ok", "96 %"});
    LaunchStatsDto stats;
    stats.users = 5;
    stats.auditEvents = 1342;
    vermix::testing::expectEveryFieldCounts(stats);
}

} // namespace
