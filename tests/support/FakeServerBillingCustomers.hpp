#pragma once

// The billing customers of the fake server, kept in memory from the sample
// files of tests/fixtures/billing: the list (filtered by business line), the
// customer writes, the account repair, the business lines and the moves
// between them, and the company register's answers for a few numbers. Every
// write is logged.
//
// Service rules it follows: a PUT whose body names the customer replaces the
// whole record (an absent text is an emptied field); a PUT without a name only
// moves the customer to the line it gives, or to none.

#include "Models/BillingModels.hpp"
#include "support/FakeServer.hpp"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vermix::testing {

// What the deletion of a customer left without a customer, counted by the
// module that keeps the documents.
struct Declassified {
    std::int64_t invoices = 0;
    std::int64_t quotes = 0;
    std::int64_t entryLines = 0;
};
using Declassifier = std::function<Declassified(std::int64_t customerId)>;
// Puts each customer's invoice figures (count, amounts, last date) from the documents.
using CustomerFigures = std::function<void(std::vector<BillingCustomerDto>& customers)>;

class FakeBillingCustomers {
public:
    // One line per write: "PUT /api/v1/billing/customers/42 {body} → 200".
    std::vector<std::string> writes() const;
    std::vector<BillingCustomerDto> customers() const;
    std::vector<BusinessLineDto> businessLines() const;
    std::optional<BillingCustomerDto> customer(std::int64_t id) const;

    struct State;
    explicit FakeBillingCustomers(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// The register numbers the fake knows (14 digits; their first 9 as a SIREN too).
inline constexpr const char* kRegisterNurserySiret = "83245671900018";   // Les Serres du Beaujolais, active
inline constexpr const char* kRegisterClosedSiret = "51234987600023";    // Paysages et Terrasses, ceased
inline constexpr const char* kRegisterBakerySiret = "78451236000016";    // Boulangerie Dupont
inline constexpr const char* kRegisterBareSiret = "44029381700035";      // no address, no legal form
inline constexpr const char* kRegisterAtelierVertSiret = "91234567800017"; // the sample company itself

// The company register's look-up ("/api/v1/company/verify-siret"), shared by
// the billing customers and the company record: routed once, by whichever is
// installed first.
void installCompanyRegister(FakeServer& server);

// Installs the endpoints on `server` (each write also printed to `writeLog`
// when given) and returns the state they work on. The module that keeps the
// documents declassifies a deleted customer's and gives the listed figures
// (called under the customers' lock).
std::shared_ptr<FakeBillingCustomers> installBillingCustomers(FakeServer& server, const std::string& fixturesDir,
                                                              std::ostream* writeLog, Declassifier declassify,
                                                              CustomerFigures figures);

} // namespace vermix::testing
