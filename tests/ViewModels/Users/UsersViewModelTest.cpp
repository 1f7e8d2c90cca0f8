// The team's view model against the fake server over loopback: the members
// and the caller's role, the search and the sort on names with accents, case
// and ligatures, the creation's exact request, refusals and reload, and the
// removal that drops the member without reading the list again.

#include "ViewModels/Users/UsersViewModel.hpp"

#include "ViewModels/Users/MemberRoles.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/ModuleRig.hpp"

#include <QStringList>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeCompany;
using testing::FakeReply;
using testing::FakeServer;
using testing::runTask;
using NewField = UsersViewModel::NewMemberField;

// The account id, which is not the member id: the removal test deletes the same Karim Haddad as
// member 4.
constexpr std::int64_t kKarimAccount = 6;

QStringList names(const std::vector<UserItem>& users)
{
    QStringList out;
    for (const auto& u : users)
        out << u.fullName;
    return out;
}

// Returns a copy, so the item stays valid while the view model changes its own list. A missing
// name throws, which fails the test at once instead of letting it go on with an empty member.
UserItem itemOf(const std::vector<UserItem>& users, const QString& fullName)
{
    for (const auto& u : users)
        if (u.fullName == fullName)
            return u;
    throw std::runtime_error("no member");
}

// The order of the members matters. The rig's setup lambda assigns company, so company must
// already be constructed, and the two references bind to objects that the rig owns, so they come
// after it.
class UsersViewModelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCompany> company;
    testing::ModuleRig<UsersViewModel> rig {[this](FakeServer& server) { company = testing::installCompany(server); }};
    FakeServer& server = *rig.server;
    UsersViewModel& vm = *rig.vm;

    // Forgets the requests of the first load, so that a test's later counts hold only what its own
    // actions sent.
    void loaded()
    {
        runTask(vm.load());
        server.clearRequests();
    }
    // Sets the four text fields only; the role and the job title keep what they had.
    void fillForm(const QString& first, const QString& last, const QString& email, const QString& password)
    {
        vm.setNewField(NewField::firstName, first);
        vm.setNewField(NewField::lastName, last);
        vm.setNewField(NewField::email, email);
        vm.setNewField(NewField::password, password);
    }
};

TEST(MemberRoles, LabelsRanksAndManagersAreExactTexts)
{
    struct Case {
        const char* role;
        const char* label;
        int rank;
        bool manages;
    };
    // The match on roles is exact, case included: "Owner" is an unknown role, shown as received,
    // ranked 5 like the viewer and without the right to manage. The empty role is treated the same
    // way.
    const std::vector<Case> cases {
        {"owner", "Propriétaire", 0, true},     {"admin", "Administrateur", 1, true}, {"manager", "Manager", 2, false},
        {"accountant", "Comptable", 3, false},  {"employee", "Employé", 4, false},    {"viewer", "Lecture seule", 5, false},
        {"Owner", "Owner", 5, false},           {"stagiaire", "stagiaire", 5, false}, {"", "", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(roleLabel(QString::fromUtf8(c.role)), QString::fromUtf8(c.label));
        EXPECT_EQ(roleOrder(QString::fromUtf8(c.role)), c.rank);
        EXPECT_EQ(isManagingRole(QString::fromUtf8(c.role)), c.manages);
    }
    EXPECT_EQ(statusLabel(QStringLiteral("active")), QStringLiteral("Actif"));
    EXPECT_EQ(statusLabel(QStringLiteral("pending")), QStringLiteral("En attente"));
    EXPECT_EQ(statusLabel(QStringLiteral("inactive")), QStringLiteral("Inactif"));
    // An unknown status is shown as received.
    EXPECT_EQ(statusLabel(QStringLiteral("suspended")), QStringLiteral("suspended"));
}

TEST(UserItems, NamesInitialsAndTheSignedInMember)
{
    UserItemDto dto;
    dto.id = 9;
    // The signed-in member is found by this account id, not by the member id 9: caller 12 matches
    // below and caller 13 does not.
    dto.authUserId = 12;
    dto.firstName = " élodie";
    dto.lastName = "";
    const UserItem item = makeUserItem(dto, 12);
    // The full name is trimmed, and the empty last name leaves no trailing space. The initials
    // come from the untrimmed first name.
    EXPECT_EQ(item.fullName, QStringLiteral("élodie"));
    EXPECT_EQ(item.initials, QStringLiteral(" ")); // a leading space is the first character
    EXPECT_TRUE(item.isCurrentUser);
    EXPECT_FALSE(makeUserItem(dto, 13).isCurrentUser);
    // Two empty optionals compare equal in C++, so a plain comparison would mark a member without
    // an account as the caller whenever the caller's id is unknown.
    dto.authUserId.reset();
    // Neither id known: nobody is the signed-in member.
    EXPECT_FALSE(makeUserItem(dto, std::nullopt).isCurrentUser);
}

TEST(UserItems, SearchAndSortFollowCodePointsCaseAndAccents)
{
    // Ids follow the position, from 1 to 9. Rows 6 and 9 are the same name, to show that the sort
    // is stable. The literal of row 5 is split because "d" is a hexadecimal digit and would
    // otherwise be read as part of the \x81 escape.
    const std::vector<std::pair<const char*, const char*>> people {
        {"émile", "Zola"}, {"Zoé", "Ægir"}, {"Œdipe", "Roi"}, {"oscar", "Petit"}, {"E\xCC\x81" "douard", "Manet"},
        {"Alain", "Bernard"}, {"alain", "Bernard"}, {"Bruno", "Æsop"}, {"Alain", "Bernard"},
    };
    std::vector<UserItem> users;
    std::int64_t id = 1;
    for (const auto& [first, last] : people) {
        UserItemDto dto;
        dto.id = id++;
        dto.firstName = first;
        dto.lastName = last;
        dto.email = "membre" + std::to_string(dto.id) + "@atelier-vert.fr";
        // Odd ids are employees and even ones managers; 3, 6 and 9 are pending and the others
        // active.
        dto.role = dto.id % 2 ? "employee" : "manager";
        dto.status = dto.id % 3 ? "active" : "pending";
        users.push_back(makeUserItem(dto, std::nullopt));
    }
    const auto ids = [](const std::vector<UserItem>& list) {
        std::vector<std::int64_t> out;
        for (const auto& u : list)
            out.push_back(u.id);
        return out;
    };
    // Capitals A-Z, then small letters, then accented letters and ligatures
    // (É U+00C9 composed from E + U+0301, Œ U+0152, Z before all of them; é U+00E9).
    // Equal names keep the server's order (6 before 9).
    EXPECT_EQ(ids(filterAndSortUsers(users, {}, QStringLiteral("name"))),
              (std::vector<std::int64_t> {6, 9, 8, 2, 7, 4, 5, 1, 3}));
    // Managers (even ids) first, each rank by name.
    EXPECT_EQ(ids(filterAndSortUsers(users, {}, QStringLiteral("role"))),
              (std::vector<std::int64_t> {6, 8, 2, 4, 9, 7, 5, 1, 3}));
    // An unknown sort mode falls back to the order by role.
    EXPECT_EQ(ids(filterAndSortUsers(users, {}, QStringLiteral("inconnu"))),
              ids(filterAndSortUsers(users, {}, QStringLiteral("role"))));
    // Active members come before pending ones, and within a status the input order stays. Names
    // play no part: 1 (émile) precedes 2 (Zoé), the reverse of the name order.
    EXPECT_EQ(ids(filterAndSortUsers(users, {}, QStringLiteral("status"))),
              (std::vector<std::int64_t> {1, 2, 4, 5, 7, 8, 3, 6, 9}));

    struct Search {
        const char* query;
        std::vector<std::int64_t> found; // in name order
    };
    // A query of blanks filters nothing out. Case is folded, accented letters and ligatures
    // included, so "ALAIN" finds 7, written in small letters, as well as 6 and 9.
    const std::vector<Search> searches {
        {" \t ", {6, 9, 8, 2, 7, 4, 5, 1, 3}},
        {"ALAIN", {6, 9, 7}},
        {"zoé", {2}},
        {"zoe", {}},            // accents stay significant
        {"œdipe", {3}},         // the ligature's case folds
        {"oedipe", {}},         // but it is no "oe"
        {"ægir", {2}},
        {"membre5@", {5}},      // a fragment of the e-mail
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.query);
        EXPECT_EQ(ids(filterAndSortUsers(users, QString::fromUtf8(s.query), QStringLiteral("name"))), s.found);
    }
}

TEST_F(UsersViewModelTest, LoadReadsTheMembersAndTheCallersRole)
{
    runTask(vm.load());
    // A single request brings both the members and the caller's role.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/api/v1/users");
    EXPECT_EQ(vm.currentUserRole(), QStringLiteral("owner"));
    EXPECT_TRUE(vm.canManage());
    // The default order is not by name alone: Karim Haddad, an employee, comes after Sophie
    // Bernard.
    EXPECT_EQ(names(vm.filteredUsers()),
              (QStringList {QStringLiteral("Claire Martin"), QStringLiteral("Julien Petit"), QStringLiteral("Manon Girard"),
                            QStringLiteral("Sophie Bernard"), QStringLiteral("Karim Haddad"), QStringLiteral("Léa Fontaine")}));
    const UserItem claire = itemOf(vm.users(), QStringLiteral("Claire Martin"));
    EXPECT_TRUE(claire.isCurrentUser);
    EXPECT_EQ(claire.initials, QStringLiteral("CM"));
    EXPECT_EQ(claire.roleLabel(), QStringLiteral("Propriétaire"));
    EXPECT_FALSE(itemOf(vm.users(), QStringLiteral("Léa Fontaine")).isCurrentUser); // no account: not the caller
    EXPECT_FALSE(vm.isBusy());

    // The search and the sort work on the members already read: the filtered list changes with no
    // new load.
    vm.setSearchText(QStringLiteral("BERNARD"));
    EXPECT_EQ(names(vm.filteredUsers()), QStringList {QStringLiteral("Sophie Bernard")});
    // The search is cleared before sorting, otherwise the front and the back would be the one
    // member it found.
    vm.setSearchText(QString());
    vm.setSortMode(QStringLiteral("status"));
    EXPECT_EQ(vm.filteredUsers().front().status, QStringLiteral("active"));
    EXPECT_EQ(vm.filteredUsers().back().status, QStringLiteral("pending"));
}

TEST_F(UsersViewModelTest, RoleAsTheServerSaysItDecidesWhoManages)
{
    // Changes who is asking, not the team: the role must follow the account the server recognises.
    company->setCaller(kKarimAccount);
    runTask(vm.load());
    EXPECT_EQ(vm.currentUserRole(), QStringLiteral("employee"));
    EXPECT_FALSE(vm.canManage());
    EXPECT_TRUE(itemOf(vm.users(), QStringLiteral("Karim Haddad")).isCurrentUser);

    // The first answer lacks the role and the second lacks the members. Neither may give the right
    // to manage, the second because "Owner" with a capital is not the role "owner". The members
    // read earlier must not remain either.
    for (const char* body : {R"({"users":[]})", R"({"current_user_role":"Owner"})"}) {
        SCOPED_TRACE(body);
        server.reply("GET", "/api/v1/users", FakeReply::json(200, body));
        runTask(vm.load());
        EXPECT_FALSE(vm.canManage());
        EXPECT_TRUE(vm.filteredUsers().empty());
    }
}

TEST_F(UsersViewModelTest, FailedLoadKeepsTheEarlierListUnderTheBanner)
{
    // A first load that succeeds gives the list of six and the owner's role that the failure must
    // leave in place.
    loaded();
    server.reply("GET", "/api/v1/users", FakeReply::error(503, "Service indisponible"));
    runTask(vm.load());
    EXPECT_EQ(vm.errorMessage(), QStringLiteral("Impossible de charger les utilisateurs : Service indisponible"));
    EXPECT_EQ(vm.filteredUsers().size(), 6u);
    EXPECT_TRUE(vm.canManage());
    EXPECT_FALSE(vm.isBusy());
}

TEST_F(UsersViewModelTest, CreationSendsTheFormAsTypedThenReloadsAndNeverLogsThePassword)
{
    // With the first load's requests cleared, the single GET counted below can only be the reload
    // after the creation.
    loaded();
    vm.toggleAddPanel();
    fillForm(QStringLiteral(" Nicolas"), QStringLiteral("Roux"), QStringLiteral("nicolas.roux@atelier-vert.fr"),
             QStringLiteral("Paysage-2025"));
    // Differs from the default role, so that the return to "employee" after the creation proves a
    // reset.
    vm.setNewRole(QStringLiteral("manager"));
    vm.setNewField(NewField::jobTitle, QStringLiteral("Paysagiste chantier"));
    runTask(vm.createMember());

    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].method, "POST");
    EXPECT_EQ(rig.writes()[0].target, "/api/v1/users");
    // The body is compared as text, so the order of the keys counts. The space before "Nicolas" is
    // sent as typed, and the toast repeats it.
    EXPECT_EQ(rig.writes()[0].plainBody(),
              R"({"first_name":" Nicolas","last_name":"Roux","email":"nicolas.roux@atelier-vert.fr","password":"Paysage-2025",)"
              R"("role":"manager","job_title":"Paysagiste chantier"})");
    EXPECT_EQ(rig.lastToast(), QStringLiteral(" Nicolas Roux ajouté(e) avec succès."));
    EXPECT_EQ(rig.count("GET", "/api/v1/users"), 1u);
    EXPECT_EQ(vm.users().size(), 7u);
    EXPECT_FALSE(vm.isAddPanelOpen());
    EXPECT_TRUE(vm.newField(NewField::password).isEmpty());
    EXPECT_EQ(vm.newRole(), QStringLiteral("employee"));
    EXPECT_FALSE(vm.isCreating());
    ASSERT_EQ(company->writes().size(), 1u);
    EXPECT_EQ(company->writes()[0].find("Paysage-2025"), std::string::npos);
    // Finding the masked field shows that the password did reach the fake server and was hidden in
    // its record, rather than being absent from the request.
    EXPECT_NE(company->writes()[0].find("\"password\":\"********\""), std::string::npos);
}

TEST_F(UsersViewModelTest, RefusedFormsShowOneToastSendNothingAndKeepThePanel)
{
    loaded();
    vm.toggleAddPanel();
    struct Case {
        const char* name;
        QString first;
        QString email;
        QString password;
        QString toast; // empty: accepted
    };
    // The checks run in the order name, e-mail, password, and stop at the first failure: the first
    // case breaks all three rules and gets only the toast about the name. A lone tab counts as no
    // e-mail. The last case passes these checks, since its password has eight characters, and it
    // is the server that refuses the address.
    const std::vector<Case> cases {
        {"blank first name and no e-mail", QStringLiteral("  "), QString(), QStringLiteral("x"), QStringLiteral("Prénom et nom sont requis.")},
        {"blank e-mail", QStringLiteral("Inès"), QStringLiteral("\t"), QStringLiteral("12345678"), QStringLiteral("L'email est requis.")},
        {"seven characters", QStringLiteral("Inès"), QStringLiteral("ines@atelier-vert.fr"), QStringLiteral("1234567"),
         QStringLiteral("Mot de passe trop court (min. 8 caractères).")},
        {"an e-mail that is not one", QStringLiteral("Inès"), QStringLiteral("ines.atelier-vert.fr"), QStringLiteral("éééééééé"),
         QStringLiteral("Erreur : L'adresse e-mail n'est pas valide.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        fillForm(c.first, QStringLiteral("Morel"), c.email, c.password);
        runTask(vm.createMember());
        EXPECT_EQ(rig.lastToast(), c.toast);
        EXPECT_TRUE(vm.isAddPanelOpen());
        // The fields keep what was typed, blanks included, so the user can correct the form
        // instead of filling it again.
        EXPECT_EQ(vm.newField(NewField::email), c.email);
        EXPECT_EQ(vm.newField(NewField::password), c.password);
        EXPECT_EQ(rig.count("GET", "/api/v1/users"), 0u);
    }
    EXPECT_EQ(rig.writes().size(), 1u); // only the e-mail the server refused
    EXPECT_EQ(vm.users().size(), 6u);
}

TEST_F(UsersViewModelTest, ACreationStartedTwiceIsSentOnce)
{
    loaded();
    vm.toggleAddPanel();
    // Three letters and five spaces reach the minimum of eight: the password is measured without
    // trimming.
    fillForm(QStringLiteral("Inès"), QStringLiteral("Morel"), QStringLiteral("ines.morel@atelier-vert.fr"),
             QStringLiteral("abc     ")); // eight characters
    // The delay keeps the first creation waiting for its answer while the second one starts.
    server.reply("POST", "/api/v1/users", FakeReply::json(201, "{}").after(std::chrono::milliseconds(200)));
    // The call runs up to its first wait before returning, so the creating flag is already set on
    // the next line, and the second call finds it.
    auto first = vm.createMember();
    EXPECT_TRUE(vm.isCreating());
    auto second = vm.createMember();
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(rig.count("POST", "/api/v1/users"), 1u);
}

TEST_F(UsersViewModelTest, TogglingThePanelClosedClearsTheForm)
{
    vm.toggleAddPanel();
    fillForm(QStringLiteral("Inès"), QStringLiteral("Morel"), QStringLiteral("i@x.fr"), QStringLiteral("secret123"));
    // The role is changed too, so the check below shows that closing the panel restores the
    // default.
    vm.setNewRole(QStringLiteral("admin"));
    vm.toggleAddPanel();
    EXPECT_FALSE(vm.isAddPanelOpen());
    for (const NewField f : {NewField::firstName, NewField::lastName, NewField::email, NewField::password})
        EXPECT_TRUE(vm.newField(f).isEmpty());
    EXPECT_EQ(vm.newRole(), QStringLiteral("employee"));
}

TEST_F(UsersViewModelTest, RemovalDropsTheMemberWithoutReloadingAndARefusalKeepsIt)
{
    loaded();
    // The address of the request carries the member id, 4, and not Karim's account id, 6.
    runTask(vm.removeUser(itemOf(vm.users(), QStringLiteral("Karim Haddad"))));
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].method, "DELETE");
    EXPECT_EQ(rig.writes()[0].target, "/api/v1/users/4");
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Karim Haddad retiré(e) de l'équipe."));
    // No GET follows: the member is taken out of the list in memory, and both the full and the
    // filtered list go from six to five.
    EXPECT_EQ(rig.count("GET", "/api/v1/users"), 0u);
    EXPECT_EQ(vm.users().size(), 5u);
    EXPECT_EQ(vm.filteredUsers().size(), 5u);

    // Shown to an administrator, the owner's removal is refused by the server.
    runTask(vm.removeUser(itemOf(vm.users(), QStringLiteral("Claire Martin"))));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Erreur : Le propriétaire ne peut pas être retiré de l'équipe."));
    // The count stays at five because a member leaves the list only once the server has accepted
    // the removal.
    EXPECT_EQ(vm.users().size(), 5u);
}

} // namespace
} // namespace vermix
