#pragma once

// The billing endpoints of the fake server over quotes and invoices kept in
// memory, starting from the sample files of tests/fixtures/billing: creation,
// sending, conversion, posting, payment status, PDFs and deletion change them
// as the real service would, or refuse with its French messages. Every write
// is logged.

#include "Models/BillingModels.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerBillingCustomers.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vermix::testing {

struct BillingFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
    // The issue date of created documents and the day of the schedule,
    // "yyyy-MM-dd"; none: the company's day of the server's books.
    std::optional<std::string> today;
};

class FakeBilling {
public:
    // One line per write: "POST /api/v1/… {body} → 201".
    std::vector<std::string> writes() const;
    std::vector<QuoteDto> quotes() const;
    std::vector<SalesInvoiceDto> invoices() const;
    std::optional<QuoteDto> quote(std::int64_t id) const;
    std::optional<SalesInvoiceDto> invoice(std::int64_t id) const;
    // The receivables schedule on the module's day, as GET /api/v1/billing/payment-schedule answers it.
    BillingPaymentScheduleDto schedule() const;
    // The customers, business lines and register look-ups.
    FakeBillingCustomers& customers() const { return *m_customers; }
    void attachCustomers(std::shared_ptr<FakeBillingCustomers> customers) { m_customers = std::move(customers); }

    struct State;
    explicit FakeBilling(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<FakeBillingCustomers> m_customers;
};

// A small valid PDF of one page naming the document (ASCII text only).
std::string billingPdf(const std::string& title, const std::string& customer, double amountTtc);

// Installs the billing endpoints on `server` (they win over the sample
// bodies), puts the invoices in the server's company books and returns the
// state they work on. Posting an invoice books it in the company's ledger
// (once: the sample's posted invoices are booked there already); a payment
// status books the money received at the bank and in the ledger.
std::shared_ptr<FakeBilling> installBilling(FakeServer& server, BillingFakeOptions options = {});

// The quotes and invoices as the fixtures hold them, without routes.
std::shared_ptr<FakeBilling> loadBilling(const std::string& fixturesDir, const std::string& today);

} // namespace vermix::testing
