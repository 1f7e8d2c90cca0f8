#pragma once

// The launch centre of the fake server, computed at each read from the
// company's books over the sample record (tests/fixtures/launch): the
// counters of invoices, quotes, fiscal years, bank accounts and members, the
// vault's documents and the audit log's events (the security centre's), the
// owner's second factor in the checklist and the counters, the overdue
// invoices' notification and the VAT return due on the company's day (the
// oldest month before it whose return the tax returns do not hold as
// validated; none when every one is), and the share of the open year's bank
// operations that the journal books (Trésorerie's classified ones). The
// score takes 11 points off 100 for each step of the checklist not done. The
// readiness dossier (PDF) tells the score, the steps done and the quality
// signals of that same record.

#include "support/FakeServer.hpp"

namespace vermix::testing {

void installLaunchCenter(FakeServer& server);

} // namespace vermix::testing
