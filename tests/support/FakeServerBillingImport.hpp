#pragma once

// What the fake billing service does with a past invoice: it reads the text
// of an uploaded PDF (the "(…) Tj" strings of an uncompressed page), records
// an imported invoice from the number, customer, date and totals it finds and
// answers its analysis; a correction rewrites an invoice that is not posted.
// Refusals carry the service's French messages.

#include "Models/BillingModels.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerSampleShift.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vermix::testing {

// A small valid PDF of one page whose text lines are `lines` (ASCII only).
std::string textPdf(const std::vector<std::string>& lines);

// POST …/invoices/import/analyze: one "file" part holding a PDF. The new
// invoice goes first in `invoices`; `customers` are those a name can match.
FakeReply analyzeImportedInvoice(const RecordedRequest& request, std::vector<SalesInvoiceDto>& invoices,
                                 std::int64_t& nextInvoiceId, const std::string& today,
                                 const std::vector<BillingCustomerDto>& customers);

// PUT …/invoices/{id}: the reviewed fields of an import, or a correction.
FakeReply correctInvoice(const RecordedRequest& request, SalesInvoiceDto& invoice);

// The sample customers (tests/fixtures/billing/customers.json) moved to the
// shift's day, none when unreadable.
std::vector<BillingCustomerDto> sampleBillingCustomers(const std::string& fixturesDir, const SampleShift& shift);

} // namespace vermix::testing
