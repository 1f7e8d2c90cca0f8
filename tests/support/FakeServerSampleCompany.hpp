#pragma once

// The whole sample company on one fake server, as the try-out serves it: the
// sign-in routes with the demo accounts, the release feed, the launch centre
// and every module's endpoints over one set of books (FakeServerBooks), all
// living on the server's day (FakeServer::Options::today).

#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>

namespace vermix::testing {

class FakeAccountingBook;
class FakeAuth;
class FakeBilling;
class FakeCompany;
class FakeExpenses;
class FakeFixedAssets;
class FakeHr;
class FakePurchases;
class FakeReporting;
class FakeSecurity;
class FakeTaxReturns;
class FakeTreasuryBank;

struct SampleCompany {
    std::shared_ptr<FakeAuth> auth;
    std::shared_ptr<FakeAccountingBook> accounting;
    std::shared_ptr<FakeTreasuryBank> treasury;
    std::shared_ptr<FakeBilling> billing;
    std::shared_ptr<FakePurchases> purchases;
    std::shared_ptr<FakeTaxReturns> taxReturns;
    std::shared_ptr<FakeReporting> reporting;
    std::shared_ptr<FakeFixedAssets> fixedAssets;
    std::shared_ptr<FakeExpenses> expenses;
    std::shared_ptr<FakeHr> hr;
    std::shared_ptr<FakeCompany> company;
    std::shared_ptr<FakeSecurity> security;
};

// `writeLog`: where each module also prints its writes (the try-out passes std::cout).
SampleCompany installSampleCompany(FakeServer& server, std::ostream* writeLog = nullptr);

} // namespace vermix::testing
