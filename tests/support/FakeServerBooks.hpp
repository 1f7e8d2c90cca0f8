#pragma once

// The sample company's books, one set per fake server, shared by every
// module's fake: the ledger, the bank, the sales and supplier invoices, the
// fixed-asset register and the members are the modules' own states, put here
// as each module is installed. A state that no installed module holds is
// loaded from the fixtures the first time another module reads it (without
// its routes), so a figure reads the same whichever modules a test installs.
// Also who is asking: the sign-in account of a request and its member.
//
// Lock order: a module may read another's state while it holds its own lock,
// never the reverse; the ledger, the bank, the invoices, the register and the
// members read no other module.

#include "support/FakeServer.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vermix::testing {

class FakeAccountingBook;
class FakeAuth;
class FakeBilling;
class FakeCompany;
class FakeFixedAssets;
class FakePurchases;
class FakeTreasuryBank;

// The refusal of a write that only the owner and administrators may make.
inline constexpr const char* kManagersOnly = "Action réservée à la gérance et aux administrateurs.";

// The member a request comes from.
struct Caller {
    std::int64_t accountId = 0;             // the sign-in account
    std::optional<std::int64_t> memberId;   // the member it belongs to, when one does
    std::string role = "viewer";
    std::string name;

    bool manages() const { return role == "owner" || role == "admin"; }
};

class CompanyBooks {
public:
    // The day the sample company lives on: schedules, overdue invoices, the
    // fixed assets' figures and the cash forecast count from it.
    static constexpr const char* kToday = "2025-06-20";
    // The sign-in account of the sample owner, Claire Martin.
    static constexpr std::int64_t kOwnerAccount = 1;

    explicit CompanyBooks(std::string fixturesDir);

    std::shared_ptr<FakeAccountingBook> ledger();
    std::shared_ptr<FakeTreasuryBank> bank();
    std::shared_ptr<FakeBilling> billing();
    std::shared_ptr<FakePurchases> purchases();
    std::shared_ptr<FakeFixedAssets> assets();
    std::shared_ptr<FakeCompany> members();

    // A module installed on the server puts its state here (the last one wins).
    void attach(std::shared_ptr<FakeAccountingBook> ledger);
    void attach(std::shared_ptr<FakeTreasuryBank> bank);
    void attach(std::shared_ptr<FakeBilling> billing);
    void attach(std::shared_ptr<FakePurchases> purchases);
    void attach(std::shared_ptr<FakeFixedAssets> assets);
    void attach(std::shared_ptr<FakeCompany> members);
    void attach(std::shared_ptr<FakeAuth> auth);

    // The account of the request's live token when somebody signed in through
    // the server's sign-in routes, else the default account.
    std::int64_t accountOf(const RecordedRequest& request) const;
    // Requests without a signed-in account count as this account's (the owner's at first).
    void setDefaultAccount(std::int64_t accountId);
    // The account with its member's role and name (reads the members).
    Caller callerOf(const RecordedRequest& request);

private:
    template <class Fake>
    void put(std::shared_ptr<Fake>& slot, std::shared_ptr<Fake> fake);
    template <class Fake>
    std::shared_ptr<Fake> held(std::shared_ptr<Fake>& slot, std::shared_ptr<Fake> (*load)(const std::string&));

    const std::string m_fixturesDir;
    mutable std::mutex m_mutex; // guards the slots only, never held while a module works
    std::shared_ptr<FakeAccountingBook> m_ledger;
    std::shared_ptr<FakeTreasuryBank> m_bank;
    std::shared_ptr<FakeBilling> m_billing;
    std::shared_ptr<FakePurchases> m_purchases;
    std::shared_ptr<FakeFixedAssets> m_assets;
    std::shared_ptr<FakeCompany> m_members;
    std::shared_ptr<FakeAuth> m_auth;
    std::int64_t m_defaultAccount = kOwnerAccount;
};

// An invoice posted in billing or purchases, as the ledger books it.
struct PostedInvoice {
    bool sale = true; // a sales invoice; else a supplier's
    std::string date;
    std::string number;
    std::string thirdParty;
    std::string account; // the sale's or the expense's account
    double amountHt = 0;
    double amountTtc = 0;
};

// Books it in the company's ledger: the customers' (411000) or suppliers'
// (401000) account for the amount with VAT, the sale or expense for the
// amount without, the VAT collected (445710) or deductible (445660) for the
// rest; a credit note (negative amounts) books the other way. Answers the
// entry's id.
std::optional<std::int64_t> bookInvoice(CompanyBooks& books, const PostedInvoice& invoice);

// "8 091,60 €": euros as the service words them in its texts (narrow no-break
// spaces between groups of three digits, a decimal comma).
std::string frenchAmount(double value);

} // namespace vermix::testing
