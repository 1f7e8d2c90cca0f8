#pragma once

// The sample company's books, one set per fake server, shared by every
// module's fake: the ledger, the bank, the sales and supplier invoices, the
// fixed-asset register, the members and the vault with its audit log are the
// modules' own states, put here
// as each module is installed. A state that no installed module holds is
// loaded from the fixtures the first time another module reads it (without
// its routes), so a figure reads the same whichever modules a test installs.
// Also who is asking: the sign-in account of a request and its member, and
// the company's day: on another day than the sample's own, every record of
// the sample moves by as many days (SampleShift), so that each stands where
// it stood before the sample's day, and its fiscal years by whole years, so
// that the open one holds the company's day and the closed ones come before it.
//
// The journal is the ledger's: every entry a write books is in it, with one
// sequence of ids and numbers, and the bank's entries are its part whose
// source is the bank.
//
// Lock order: a module may use another's state while it holds its own lock,
// never the reverse: the invoices book in the ledger, the bank and the
// register, the register in the ledger, the bank, the expense reports and
// the tax returns in the ledger, the vault in the members; the ledger and the
// members use no other module.

#include "Models/AccountingModels.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerSampleShift.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vermix::testing {

class FakeAccountingBook;
class FakeAuth;
class FakeBilling;
class FakeCompany;
class FakeFixedAssets;
class FakePurchases;
class FakeSecurity;
class FakeTaxReturns;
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
    // The sample's own day (the tests' day): schedules, overdue invoices, the
    // fixed assets' figures and the cash forecast count from the company's day.
    static constexpr const char* kToday = kSampleToday;
    // The sign-in account of the sample owner, Claire Martin.
    static constexpr std::int64_t kOwnerAccount = 1;

    // `today`: "yyyy-MM-dd", the company's day.
    explicit CompanyBooks(std::string fixturesDir, std::string today = kToday);

    const std::string& today() const { return m_today; }
    // How the sample moves to the company's day (nothing on the sample's own day).
    const SampleShift& shift() const { return m_shift; }

    std::shared_ptr<FakeAccountingBook> ledger();
    std::shared_ptr<FakeTreasuryBank> bank();
    std::shared_ptr<FakeBilling> billing();
    std::shared_ptr<FakePurchases> purchases();
    std::shared_ptr<FakeFixedAssets> assets();
    std::shared_ptr<FakeCompany> members();
    std::shared_ptr<FakeTaxReturns> taxReturns();
    std::shared_ptr<FakeSecurity> security();

    // A module installed on the server puts its state here (the last one wins).
    void attach(std::shared_ptr<FakeAccountingBook> ledger);
    void attach(std::shared_ptr<FakeTreasuryBank> bank);
    void attach(std::shared_ptr<FakeBilling> billing);
    void attach(std::shared_ptr<FakePurchases> purchases);
    void attach(std::shared_ptr<FakeFixedAssets> assets);
    void attach(std::shared_ptr<FakeCompany> members);
    void attach(std::shared_ptr<FakeAuth> auth);
    void attach(std::shared_ptr<FakeTaxReturns> taxReturns);
    void attach(std::shared_ptr<FakeSecurity> security);

    // The account of the request's live token when somebody signed in through
    // the server's sign-in routes, else the default account.
    std::int64_t accountOf(const RecordedRequest& request) const;
    // Requests without a signed-in account count as this account's (the owner's at first).
    void setDefaultAccount(std::int64_t accountId);
    // The account with its member's role and name (reads the members).
    Caller callerOf(const RecordedRequest& request);
    // Whether the account signs in with a second factor (without the sign-in
    // routes, the owner alone does).
    bool twoFactorEnabled(std::int64_t accountId) const;

private:
    template <class Fake>
    void put(std::shared_ptr<Fake>& slot, std::shared_ptr<Fake> fake);
    template <class Fake>
    std::shared_ptr<Fake> held(std::shared_ptr<Fake>& slot,
                               std::shared_ptr<Fake> (*load)(const std::string&, const std::string&));

    const std::string m_fixturesDir;
    const std::string m_today;
    const SampleShift m_shift;
    mutable std::mutex m_mutex; // guards the slots only, never held while a module works
    std::shared_ptr<FakeAccountingBook> m_ledger;
    std::shared_ptr<FakeTreasuryBank> m_bank;
    std::shared_ptr<FakeBilling> m_billing;
    std::shared_ptr<FakePurchases> m_purchases;
    std::shared_ptr<FakeFixedAssets> m_assets;
    std::shared_ptr<FakeCompany> m_members;
    std::shared_ptr<FakeAuth> m_auth;
    std::shared_ptr<FakeTaxReturns> m_taxReturns;
    std::shared_ptr<FakeSecurity> m_security;
    std::int64_t m_defaultAccount = kOwnerAccount;
};

// "yyyy-MM-ddTHH:mm:ssZ": the company's day at the present time of day (UTC),
// when something happens now (an audit event, a document deposited).
std::string companyNow(const CompanyBooks& books);

// The sample's fiscal years on the shift's day: calendar years moved by whole
// years (the open one holds the company's day), their closing by days.
std::vector<FiscalYearFullDto> sampleFiscalYears(const std::string& fixturesDir, const SampleShift& shift);

// An invoice posted in billing or purchases, as the ledger books it.
struct PostedInvoice {
    bool sale = true; // a sales invoice; else a supplier's
    std::string date;
    std::string number;
    std::string thirdParty;
    std::string partyAccount; // the customer's or supplier's own account; empty: the collective one
    std::string account;      // the sale's, the expense's or the fixed asset's account
    double amountHt = 0;
    double amountTtc = 0;
    bool fixedAsset = false; // a supplier's invoice for a fixed asset
};

// Books it in the company's ledger: the customer's (411…) or supplier's
// (401…) account for the amount with VAT, `account` for the amount without,
// the VAT collected (445710) or deductible (445660, or 445620 on a fixed
// asset) for the rest; a credit note (negative amounts) books the other way.
// Answers the entry's id.
std::optional<std::int64_t> bookInvoice(CompanyBooks& books, const PostedInvoice& invoice);

// Money received from a customer or paid to a supplier for an invoice (a
// negative amount takes a payment recorded by mistake back).
struct Settlement {
    bool sale = true; // from a customer; else to a supplier
    std::string date;
    std::string number; // the invoice's
    std::string thirdParty;
    std::string partyAccount; // as PostedInvoice
    double amount = 0;
};

// The movement joins the company's current account at the bank, classified
// to the third party, and the ledger books it against the third party's
// account (512000 / 411… or 401… / 512000). Answers the entry's id; nothing
// for no amount.
std::optional<std::int64_t> bookSettlement(CompanyBooks& books, const Settlement& settlement);

// "8 091,60 €": euros as the service words them in its texts (narrow no-break
// spaces between groups of three digits, a decimal comma).
std::string frenchAmount(double value);

} // namespace vermix::testing
