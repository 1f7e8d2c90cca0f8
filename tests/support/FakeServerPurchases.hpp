#pragma once

// The purchases endpoints of the fake server over one company's supplier
// invoices kept in memory (tests/fixtures/purchases): the analysis of an
// uploaded PDF or image creates an invoice and answers the recognised fields,
// the proposed entry and the recognised text; corrections, posting (with the
// supplier created when unknown), payment status, deletion, supplier records
// and the fixed asset made from an invoice change that state or are refused
// with the service's French messages. The payment schedule and the dashboard
// are computed from the posted invoices on the company's day. Posting books
// the invoice in the company's ledger, a payment its settlement at the bank;
// the asset made from an invoice joins the company's fixed-asset register.
// Every write is logged.

#include "Models/PurchaseModels.hpp"
#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

struct PurchasesFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

class FakePurchases {
public:
    // One line per write: "PUT /api/v1/purchases/invoices/60 {…} → 200".
    std::vector<std::string> writes() const;
    std::optional<PurchaseInvoiceDto> invoice(std::int64_t id) const;
    std::optional<PurchaseSupplierDetailDto> supplier(std::int64_t id) const;
    std::size_t invoiceCount() const;
    // The payment schedule on the company's day, as GET /api/v1/purchases/payment-schedule answers it.
    PurchasePaymentScheduleDto schedule() const;
    // The figures of the posted invoices, as GET /api/v1/purchases/dashboard answers them.
    PurchaseDashboardDto dashboard() const;

    struct State;
    explicit FakePurchases(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the purchases endpoints on `server` (they win over the sample
// bodies), puts the invoices in the server's company books and returns their
// state.
std::shared_ptr<FakePurchases> installPurchases(FakeServer& server, PurchasesFakeOptions options = {});

// The supplier invoices as the fixtures hold them, without routes.
std::shared_ptr<FakePurchases> loadPurchases(const std::string& fixturesDir, const std::string& today);

} // namespace vermix::testing
