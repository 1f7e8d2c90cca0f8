#pragma once

// The company record, its shareholders and its members on the fake server,
// kept in memory from tests/fixtures/admin, with the company register's
// look-up. Every write is logged; the new member's password never is (the
// logged body shows it masked).
//
// Service rules it follows: the caller's role comes from the member whose
// sign-in account made the request (CompanyBooks::accountOf: the sample owner
// when nobody signed in);
// only "owner" and "admin" may write (403 otherwise). The company PUT replaces
// the record (its creation date and logo stay; the role sent is ignored) and
// refuses an empty name, a SIRET that is not 14 digits, a SIREN that is not 9,
// an e-mail that is not one and a negative capital or head count. Shareholder
// writes replace the shareholder (no link key: no link) and recompute every
// share percentage. A new member is "pending", without sign-in account; the
// owner and the caller cannot be removed. The members are the company's: the
// expense reports and HR read their roles from here.

#include "Models/AdminModels.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerBooks.hpp"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

struct CompanyFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

class FakeCompany {
public:
    // The sign-in account of the sample owner, Claire Martin.
    static constexpr std::int64_t kOwnerAccount = CompanyBooks::kOwnerAccount;

    // One line per write: "PUT /api/v1/company {…} → 200".
    std::vector<std::string> writes() const;
    CompanyDto company() const;
    std::vector<ShareholderDto> shareholders() const;
    std::vector<UserItemDto> members() const;
    // The members list as GET /api/v1/users answers it to `account`.
    UsersListDto membersSeenBy(std::int64_t account) const;
    // The sign-in account that requests count as when nobody signed in
    // (for every module of the server: CompanyBooks::setDefaultAccount).
    void setCaller(std::int64_t authUserId);

    struct State;
    explicit FakeCompany(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the endpoints on `server` (they win over the sample bodies), puts
// the members in the server's company books and returns their state.
std::shared_ptr<FakeCompany> installCompany(FakeServer& server, CompanyFakeOptions options = {});

// The company, shareholders and members as the fixtures hold them, without routes.
std::shared_ptr<FakeCompany> loadCompany(const std::string& fixturesDir, const std::string& today);

// Routes GET /api/v1/users to the company's members, once (the company, the
// expense reports and HR need it, whichever is installed).
void routeMembers(FakeServer& server);

} // namespace vermix::testing
