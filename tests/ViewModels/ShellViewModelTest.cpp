// The shell's view model: the user's texts from the signed-in user, the
// company's name from the server (over loopback), and its starting state.

#include "ViewModels/ShellViewModel.hpp"

#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "support/FakeServer.hpp"
#include "support/RunTask.hpp"

#include <gtest/gtest.h>

namespace {

using vermix::ShellViewModel;
using vermix::UserInfo;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;
using vermix::testing::runTask;

// The names are UTF-8 bytes, and userName is the full name expected on screen.
struct UserCase {
    const char* name;
    const char* firstName;
    const char* lastName;
    const char* userName;
    const char* initials;
};

class ShellUserTest : public ::testing::TestWithParam<UserCase> {};

TEST_P(ShellUserTest, FillsNameAndInitialsFromTheUser)
{
    ShellViewModel vm;
    vm.configure(UserInfo {7, GetParam().firstName, GetParam().lastName, "contact@atelier-vert.fr"});
    EXPECT_EQ(vm.userName(), QString::fromUtf8(GetParam().userName));
    EXPECT_EQ(vm.userInitials(), QString::fromUtf8(GetParam().initials));
    EXPECT_EQ(vm.userEmail(), QStringLiteral("contact@atelier-vert.fr"));
}

// The initial is the first whole character of the first name, untrimmed and in upper case: "ßara"
// gives "SS", an e with a combining accent keeps its accent, " Paul" gives a space. An empty first
// name gives "?", even with a last name. The full name joins both parts and trims spaces and tabs
// at the ends, so "Anne" and "" give "Anne", while the line break after "Petit" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellUserTest,
    ::testing::Values(UserCase {"FirstAndLast", "Claire", "Martin", "Claire Martin", "C"},
                      UserCase {"NoLastName", "Anne", "", "Anne", "A"},
                      UserCase {"NoFirstName", "", "Martin", "Martin", "?"},
                      UserCase {"AccentedInitial", "élodie", "Roux", "élodie Roux", "É"},
                      UserCase {"FullUpperCaseMapping", "ßara", "Klein", "ßara Klein", "SS"},
                      UserCase {"CombiningMarkStaysWithItsLetter", "e\xCC\x81milie", "Blanc", "e\xCC\x81milie Blanc", "E\xCC\x81"},
                      UserCase {"LeadingSpaceGivesABlankInitial", " Paul", "Durand", "Paul Durand", " "},
                      UserCase {"TabsTrimmedButNotLineBreaks", "\tLéa", "Petit\n", "Léa Petit\n", "\t"}),
    [](const ::testing::TestParamInfo<UserCase>& info) { return std::string(info.param.name); });

TEST(ShellViewModel, StartsOnTheDashboardWithUnknownUserAndWithoutUserKeepsItsTexts)
{
    ShellViewModel vm;
    ASSERT_TRUE(vm.selection().has_value());
    EXPECT_EQ(vm.selection()->id, "dashboard");
    // The count and the last entry are fixed here, so adding or moving a menu entry means updating
    // them.
    EXPECT_EQ(vm.navItems().size(), 17u);
    EXPECT_EQ(vm.navItems().back().id, "changelog");
    EXPECT_EQ(vm.userInitials(), QStringLiteral("?"));

    vm.configure(std::nullopt);
    EXPECT_EQ(vm.userName(), QString());
    EXPECT_EQ(vm.userEmail(), QString());
    EXPECT_EQ(vm.userInitials(), QStringLiteral("?"));

    vm.configure(UserInfo {1, "Claire", "Martin", "claire.martin@atelier-vert.fr"});
    // Configuring without a user changes nothing: the texts of the last known user stay.
    vm.configure(std::nullopt);
    EXPECT_EQ(vm.userName(), QStringLiteral("Claire Martin"));
}

class ShellCompanyTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::unique_ptr<vermix::ApiService> api;

    void SetUp() override
    {
        vermix::AppConfig config;
        config.api.baseUrl = server->baseUrl();
        config.api.timeoutSeconds = 30;
        vermix::ApiService::Options options;
        // The replies scripted below are plain JSON, so the client runs without end-to-end
        // encryption.
        options.e2eEnabled = false;
        api = std::make_unique<vermix::ApiService>(config, std::make_shared<vermix::CryptoService>(), options);
    }
    void TearDown() override
    {
        // The client goes before the server it is connected to.
        api.reset();
        server.reset();
    }
};

TEST_F(ShellCompanyTest, ReadsTheCompanyNameAndKeepsItWhenALaterReadFails)
{
    ShellViewModel vm;
    // Counts the change signals, to show that a failed read doesn't notify the view either.
    int changes = 0;
    QObject::connect(&vm, &ShellViewModel::changed, [&] { ++changes; });

    runTask(vm.loadCompanyName(*api));
    EXPECT_EQ(vm.companyName(), QStringLiteral("Atelier Vert SARL"));
    EXPECT_EQ(server->count("GET", "/api/v1/company"), 1u);
    EXPECT_EQ(changes, 1);

    // A server error, a name of the wrong type and a body that isn't JSON all count as failed
    // reads: the name stays and the signal count remains 1.
    for (const FakeReply& failure : {FakeReply::error(500, "Base indisponible"), FakeReply::json(200, R"({"name": 12})"),
                                     FakeReply::json(200, "pas du JSON")}) {
        server->reply("GET", "/api/v1/company", failure);
        runTask(vm.loadCompanyName(*api));
        EXPECT_EQ(vm.companyName(), QStringLiteral("Atelier Vert SARL"));
    }
    EXPECT_EQ(changes, 1);
}

// A valid record with no name is an answer, not a failure, so it replaces the earlier name with an
// empty one. The first read sets a name so that this clearing can be seen.
TEST_F(ShellCompanyTest, ARecordWithoutNameGivesAnEmptyName)
{
    ShellViewModel vm;
    server->reply("GET", "/api/v1/company", FakeReply::json(200, R"({"name": "Atelier Vert SARL"})"));
    runTask(vm.loadCompanyName(*api));
    server->reply("GET", "/api/v1/company", FakeReply::json(200, R"({"siret": "91234567800017"})"));
    runTask(vm.loadCompanyName(*api));
    EXPECT_EQ(vm.companyName(), QString());
}

} // namespace
