/*
 * Plays the billing service in memory: quotes and sales invoices start from sample files and are
 * then created, sent, converted, posted, paid and deleted over HTTP routes. The route handlers and
 * the FakeBilling handle share one State through a shared pointer, so a test reads back what the
 * requests changed. Writes run under the State's mutex and are logged with their status, while
 * reads take the same mutex without logging. Customers live in a separate object with its own
 * lock, which must be taken before this one. Amounts are summed in whole cents and stored in the
 * records as euros, and the schedule and dashboard are recomputed from the documents at each
 * request.
 */
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBillingImport.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerPdf.hpp"
#include "support/FakeServerState.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <sstream>

namespace vermix::testing {

// Must be used with the mutex held once the routes are registered, since handlers and test
// accessors reach the same vectors. The find methods below do not lock by themselves: their
// callers already hold the mutex, and std::mutex cannot be taken twice by one thread.
struct FakeBilling::State : WriteLog {
    mutable std::mutex mutex;
    std::vector<QuoteDto> quotes;
    std::vector<SalesInvoiceDto> invoices;
    std::string today;
    SampleShift shift; // how the sample moved to the company's day
    // Ids and printed document numbers advance separately, and a deletion gives none of them back,
    // so a new document never takes over the id of a deleted one.
    std::int64_t nextQuoteId = 1;
    std::int64_t nextInvoiceId = 1;
    std::int64_t nextQuoteNumber = 1;
    std::int64_t nextInvoiceNumber = 1;
    std::int64_t nextLink = 1;

    // Returns a pointer into the vector, or null for an unknown id. An insertion into or erasure
    // from quotes invalidates it, so it must not be kept beyond the lock or used after such a
    // change.
    QuoteDto* findQuote(std::int64_t id)
    {
        for (auto& q : quotes)
            if (q.id == id)
                return &q;
        return nullptr;
    }
    SalesInvoiceDto* findInvoice(std::int64_t id)
    {
        for (auto& i : invoices)
            if (i.id == id)
                return &i;
        return nullptr;
    }
    State() { logPrefix = "facturation : "; }
};

namespace {

using State = FakeBilling::State;

// Rounds to the nearest cent instead of truncating, because a product such as 19.99 * 100 falls
// just under 1999 in binary and a plain cast would lose a cent. Halves go away from zero, for
// negative amounts too.
std::int64_t cents(double euros)
{
    return std::llround(euros * 100);
}

// Undoes cents(): for ordinary amounts the conversion to euros and back gives the same integer,
// which lets running totals be kept in euro fields and still be added exactly.
double euros(std::int64_t value)
{
    return double(value) / 100.0;
}

// The decimal id of a path segment ("/api/v1/billing/quotes/32/send", 5 → 32).
std::optional<std::int64_t> segmentId(const std::string& path, std::size_t index)
{
    // The leading slash yields an empty first part, so counting starts at 0 with "", then "api",
    // "v1", "billing", "quotes", and the id comes at index 5.
    std::vector<std::string> parts;
    std::stringstream stream(path);
    std::string part;
    while (std::getline(stream, part, '/'))
        parts.push_back(part);
    // A path that is too short gives no id, which the callers answer as an unknown document.
    if (index >= parts.size())
        return std::nullopt;
    return numtext::parseInteger(parts[index]);
}

// Pads with zeros on the left up to four characters: 21 becomes "0021", while 12345 stays as it
// is.
std::string padded(std::int64_t value)
{
    std::string text = numtext::integer(value);
    while (text.size() < 4)
        text.insert(text.begin(), '0');
    return text;
}

// Adds the days to the day of the month, then carries whole months forward. The count must not be
// negative, since the loop never borrows from an earlier month. From 2025-12-20, 30 days give day
// 50; less December's 31 that is day 19, and the month wraps to 2026-01-19.
std::string addDays(const std::string& isoDate, int days)
{
    // Good enough for the sample dates: the service's own calendar is not the point here.
    int y = std::stoi(isoDate.substr(0, 4)), m = std::stoi(isoDate.substr(5, 2)), d = std::stoi(isoDate.substr(8, 2));
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    d += days;
    while (true) {
        // Worked out again at each turn because the year can change in the loop. From 2024-02-20,
        // 30 days give day 50, less 29 for the leap February, so 2024-03-21.
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int length = lengths[m - 1] + (m == 2 && leap ? 1 : 0);
        if (d <= length)
            break;
        d -= length;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return buffer;
}

// Days from one ISO date to another (negative when `to` comes first).
std::int64_t daysBetween(const std::string& from, const std::string& to)
{
    // Turns a date into a serial day number, so that a plain subtraction handles month ends and
    // leap years. Only the first ten characters are read, and std::stoi throws if the parts hold
    // no digits.
    const auto dayNumber = [](const std::string& iso) -> std::int64_t {
        // Days from the civil calendar's epoch (H. Hinnant's days_from_civil).
        std::int64_t y = std::stoi(iso.substr(0, 4));
        const unsigned m = unsigned(std::stoi(iso.substr(5, 2)));
        const unsigned d = unsigned(std::stoi(iso.substr(8, 2)));
        // January and February count as the end of the previous year, which puts the leap day last
        // and keeps it from shifting the other months.
        y -= m <= 2;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = unsigned(y - era * 400);
        // The -3 is converted to unsigned and wraps, but so does the sum, so the month index still
        // comes out right: March is 0, December 9, January 10 and February 11.
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // The constant only sets where day zero lies; it cancels out when daysBetween subtracts
        // two results.
        return era * 146097 + std::int64_t(doe) - 719468;
    };
    return dayNumber(to) - dayNumber(from);
}

// Looks at the length and the two dashes only, not at the digits. A longer text such as a date
// followed by a time passes as well, and daysBetween then reads just its date part.
bool isIsoDate(const std::optional<std::string>& text)
{
    return text && text->size() >= 10 && (*text)[4] == '-' && (*text)[7] == '-';
}

// What the customers still owe on a posted invoice, in cents (a credit note owes nothing).
std::int64_t owed(const SalesInvoiceDto& invoice)
{
    // The "paid" status settles an invoice whatever its paidAmount says, and a draft is not yet a
    // debt.
    if (invoice.status != "posted" || invoice.invoiceType == "credit" || invoice.paymentStatus == "paid")
        return 0;
    // An overpaid invoice counts as zero, so that it cannot lower what other invoices add to a
    // total. With 1200.00 due and 500.00 paid, 70000 cents remain.
    return std::max<std::int64_t>(0, cents(invoice.amountTtc) - cents(invoice.paidAmount));
}

// The receivables schedule: posted invoices still owed, overdue before `today`, by due date.
BillingPaymentScheduleDto scheduleOf(std::vector<SalesInvoiceDto> invoices, const std::string& today)
{
    // The list is taken by value because it is reordered here. ISO dates sort correctly as text,
    // the stable sort keeps the list order among equal due dates, and invoices without a date come
    // first, to be skipped in the loop.
    std::stable_sort(invoices.begin(), invoices.end(),
                     [](const auto& a, const auto& b) { return a.dueDate.value_or("") < b.dueDate.value_or(""); });
    BillingPaymentScheduleDto schedule;
    // Both lists are given a value up front: the loop dereferences them, and a schedule with
    // nothing owed then holds empty lists rather than absent ones.
    schedule.overdue.emplace();
    schedule.upcoming.emplace();
    std::int64_t overdue = 0;
    std::int64_t upcoming = 0;
    for (const auto& invoice : invoices) {
        const std::int64_t remaining = owed(invoice);
        if (remaining <= 0 || !isIsoDate(invoice.dueDate))
            continue;
        BillingPaymentScheduleItemDto item;
        item.id = invoice.id;
        item.customerName = invoice.customerName;
        item.invoiceNumber = invoice.invoiceNumber;
        item.dueDate = invoice.dueDate;
        item.amountTtc = invoice.amountTtc;
        item.paidAmount = invoice.paidAmount;
        item.remaining = euros(remaining);
        item.paymentStatus = invoice.paymentStatus;
        // An invoice due today gives 0 and counts as upcoming. With today at 2025-03-10, a due
        // date of 2025-03-07 gives -3, stored as 3 days overdue.
        const std::int64_t days = daysBetween(today, *invoice.dueDate);
        if (days < 0) {
            item.daysOverdue = -days;
            overdue += remaining;
            schedule.overdue->push_back(item);
        } else {
            item.daysUntilDue = days;
            upcoming += remaining;
            schedule.upcoming->push_back(item);
        }
    }
    schedule.overdueTotal = euros(overdue);
    schedule.upcomingTotal = euros(upcoming);
    return schedule;
}

// The billing dashboard over the posted invoices (credit notes aside) and the quotes,
// so that it agrees with the lists and the schedule.
BillingDashboardDto dashboardOf(const std::vector<SalesInvoiceDto>& invoices, const std::vector<QuoteDto>& quotes,
                                const std::vector<BillingCustomerDto>& customers, const std::string& today)
{
    // One pass over the invoices fills all the revenue and debt figures, a second over the quotes
    // counts their stages. The group lists are built by linear search in order of first
    // appearance, which the stable sorts below keep for equal amounts.
    BillingDashboardDto dashboard;
    std::int64_t total = 0;
    std::int64_t count = 0;
    std::vector<std::string> customerNames;
    std::vector<BillingMonthlyAmountDto> months;
    const std::int64_t year = std::stoi(today.substr(0, 4));
    const std::int64_t lastMonth = std::stoi(today.substr(5, 2));
    // Creates each month from January to the current one beforehand, so that a month without
    // invoices shows 0 and month - 1 is a valid index in the loop below.
    for (std::int64_t month = 1; month <= lastMonth; ++month)
        months.push_back({year, month, 0});
    std::vector<BillingTopCustomerDto> top;
    std::vector<BillingTypeAmountDto> types;
    std::vector<BillingLineAmountDto> lines;
    std::int64_t unpaidCount = 0, unpaid = 0, overdueCount = 0, overdue = 0;
    for (const auto& invoice : invoices) {
        if (invoice.status != "posted" || invoice.invoiceType == "credit")
            continue;
        const std::int64_t amount = cents(invoice.amountTtc);
        total += amount;
        ++count;
        // Customers are counted by name, not by id, so an invoice without a customer record still
        // counts, and two records with the same name count once.
        if (std::find(customerNames.begin(), customerNames.end(), invoice.customerName) == customerNames.end())
            customerNames.push_back(invoice.customerName);
        // The monthly figures cover the current year up to the current month, whereas the overall
        // total takes posted invoices of any date. The two need not add up to the same amount.
        if (invoice.issueDate.size() >= 7 && std::stoi(invoice.issueDate.substr(0, 4)) == year) {
            const std::int64_t month = std::stoi(invoice.issueDate.substr(5, 2));
            // Protects the index: months holds entries only up to the current month, so an invoice
            // dated later in the year is left out here.
            if (month >= 1 && month <= lastMonth)
                months[std::size_t(month - 1)].amount = euros(cents(months[std::size_t(month - 1)].amount) + amount);
        }
        if (invoice.customerId) {
            auto it = std::find_if(top.begin(), top.end(), [&](const auto& t) { return t.customerId == *invoice.customerId; });
            // insert is used rather than push_back because it returns an iterator to the new
            // element, valid even when the vector has moved its storage.
            if (it == top.end())
                it = top.insert(top.end(), BillingTopCustomerDto {*invoice.customerId, invoice.customerName, 0, 0});
            it->total = euros(cents(it->total) + amount);
            ++it->invoiceCount;
        }
        auto type = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.invoiceType == invoice.invoiceType; });
        if (type == types.end())
            type = types.insert(types.end(), BillingTypeAmountDto {invoice.invoiceType, 0, 0});
        type->amount = euros(cents(type->amount) + amount);
        ++type->count;
        // An invoice carries no business line of its own: it takes that of its customer as the
        // customer stands now. Without a known customer both values stay empty.
        std::optional<std::int64_t> lineId;
        std::optional<std::string> lineName;
        for (const auto& customer : customers)
            if (invoice.customerId && customer.id == *invoice.customerId) {
                lineId = customer.businessLineId;
                lineName = customer.businessLineName;
            }
        // Two empty optionals compare equal, so all the revenue outside a business line gathers in
        // a single entry.
        auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.businessLineId == lineId; });
        if (line == lines.end())
            line = lines.insert(lines.end(), BillingLineAmountDto {lineId, lineId ? lineName : std::nullopt, 0, 0});
        line->amount = euros(cents(line->amount) + amount);
        ++line->count;
        if (const std::int64_t remaining = owed(invoice); remaining > 0) {
            ++unpaidCount;
            unpaid += remaining;
            // The overdue figures are a part of the unpaid ones, not an addition to them. An
            // invoice without a usable due date counts as unpaid but never as overdue, and the
            // schedule leaves it out altogether.
            if (isIsoDate(invoice.dueDate) && daysBetween(today, *invoice.dueDate) < 0) {
                ++overdueCount;
                overdue += remaining;
            }
        }
    }
    const auto byAmount = [](const auto& a, const auto& b) { return a.amount > b.amount; };
    std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
    // Cut only after sorting, so that the five largest totals remain rather than the first five
    // customers met.
    if (top.size() > 5)
        top.resize(5);
    std::stable_sort(types.begin(), types.end(), byAmount);
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        if (a.businessLineId.has_value() != b.businessLineId.has_value())
            return a.businessLineId.has_value(); // revenue outside any line comes last
        return a.amount > b.amount;
    });
    std::int64_t pending = 0, accepted = 0, converted = 0, issued = 0;
    for (const auto& quote : quotes) {
        // The comparisons add 0 or 1. An accepted quote leaves the accepted count once it is
        // converted, and quotes of any status but draft make up the base of the conversion rate.
        pending += quote.status == "sent";
        accepted += quote.status == "accepted" && !quote.convertedInvoiceId;
        converted += quote.convertedInvoiceId.has_value();
        issued += quote.status != "draft";
    }
    dashboard.totalInvoiced = euros(total);
    dashboard.invoiceCount = count;
    dashboard.customerCount = std::int64_t(customerNames.size());
    dashboard.monthlyEvolution = std::move(months);
    dashboard.topCustomers = std::move(top);
    dashboard.byType = std::move(types);
    dashboard.byBusinessLine = std::move(lines);
    dashboard.unpaidCount = unpaidCount;
    dashboard.unpaidAmount = euros(unpaid);
    dashboard.overdueCount = overdueCount;
    dashboard.overdueAmount = euros(overdue);
    dashboard.quotesPending = pending;
    dashboard.quotesAccepted = accepted;
    // Scaling to thousandths before rounding leaves one decimal of a percentage: 1 conversion out
    // of 3 issued quotes gives 333.3, rounded to 333, so 33.3. Without any issued quote the rate
    // is 0 instead of a division by zero.
    dashboard.quotesConversionRate = issued > 0 ? std::round(1000.0 * double(converted) / double(issued)) / 10.0 : 0.0;
    return dashboard;
}

template <class T>
FakeReply recordReply(int status, const T& record)
{
    return FakeReply::json(status, wire::writeRecord(record));
}

// Amounts of a list of lines, VAT line by line, in cents.
struct Totals {
    std::int64_t ht = 0;
    std::int64_t tva = 0;
};

// Rounds the net amount and the VAT of each line before adding them. Three lines of 0.33 at 5.5 %
// give 2 cents of VAT each, so 6 in all, where the rate applied to the sum of 0.99 would give 5.
Totals totalsOf(const std::vector<InvoiceLineDto>& lines)
{
    Totals totals;
    for (const auto& line : lines) {
        const std::int64_t ht = cents(line.quantity * line.unitPriceHt);
        totals.ht += ht;
        totals.tva += std::llround(double(ht) * line.vatRate / 100.0);
    }
    return totals;
}

std::vector<InvoiceLineDto> toLines(const std::vector<BillingLineBody>& bodies)
{
    std::vector<InvoiceLineDto> lines;
    for (const auto& body : bodies) {
        InvoiceLineDto line;
        line.description = body.description;
        line.quantity = body.quantity;
        line.unitPriceHt = body.unitPriceHt;
        line.vatRate = body.vatRate;
        // Rounded in the same way as in totalsOf, so that the line amounts shown add up to the net
        // total of the document.
        line.amountHt = euros(cents(body.quantity * body.unitPriceHt));
        lines.push_back(line);
    }
    return lines;
}

// Applies one rate to the whole net amount and derives the total from the two rounded parts, so
// that net plus VAT matches it to the cent: 100000 cents at 20 % give 200.00 of VAT and 1200.00 in
// total.
void setAmounts(SalesInvoiceDto& invoice, std::int64_t ht, double vatRate)
{
    const std::int64_t tva = std::llround(double(ht) * vatRate / 100.0);
    invoice.amountHt = euros(ht);
    invoice.amountTva = euros(tva);
    invoice.amountTtc = euros(ht + tva);
    invoice.vatRate = vatRate;
}

std::string asciiOnly(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        // Parentheses delimit a text string in PDF and the backslash escapes within it, so these
        // three would break the page content. Control characters are dropped too.
        if (c >= 0x20 && c < 0x7f && c != '(' && c != ')' && c != '\\')
            out += char(c);
        else if (c >= 0xc0)
            out += '?'; // first byte of an accented letter
    }
    return out;
}

} // namespace

// Writes four lines of text down the page, each placed by its own coordinates, and leaves the
// surrounding PDF structure to onePagePdf. The free texts go through asciiOnly because they land
// inside PDF strings.
std::string billingPdf(const std::string& title, const std::string& customer, double amountTtc)
{
    const std::string stream = "BT /F1 18 Tf 72 760 Td (ATELIER VERT SARL) Tj ET\n"
                               "BT /F1 14 Tf 72 720 Td (" + asciiOnly(title) + ") Tj ET\n"
                               "BT /F1 12 Tf 72 690 Td (Client : " + asciiOnly(customer) + ") Tj ET\n"
                               "BT /F1 12 Tf 72 660 Td (Total TTC : " + numtext::twoDecimals(amountTtc) + " EUR) Tj ET\n";
    return onePagePdf(stream);
}

FakeBilling::FakeBilling(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

// Returns a copy made under the lock, as do the accessors that follow, so a test can go through
// the result while requests keep changing the state.
std::vector<std::string> FakeBilling::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

std::vector<QuoteDto> FakeBilling::quotes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->quotes;
}

std::vector<SalesInvoiceDto> FakeBilling::invoices() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->invoices;
}

// Copies the record before the lock is released, as the pointer from findQuote is only good while
// no other thread can insert or erase.
std::optional<QuoteDto> FakeBilling::quote(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    if (const QuoteDto* q = m_state->findQuote(id))
        return *q;
    return std::nullopt;
}

std::optional<SalesInvoiceDto> FakeBilling::invoice(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    if (const SalesInvoiceDto* i = m_state->findInvoice(id))
        return *i;
    return std::nullopt;
}

BillingPaymentScheduleDto FakeBilling::schedule() const
{
    std::lock_guard lock(m_state->mutex);
    return scheduleOf(m_state->invoices, m_state->today);
}

namespace {

// Reads both sample lists with their dates moved by the shift, then sets the counters past what
// was loaded. No lock is needed here, because nobody else holds the state yet.
std::shared_ptr<State> loadState(const std::string& fixturesDir, const std::string& today, const SampleShift& shift)
{
    auto state = std::make_shared<State>();
    state->today = today;
    state->shift = shift;
    const std::filesystem::path dir = std::filesystem::path(fixturesDir) / "billing";
    // Quotes are stored before the invoices are read, so a damaged invoice sample leaves the
    // quotes in place. A sample that yields no text simply leaves its list empty.
    try {
        if (const auto text = readSample(dir / "quotes.json", shift))
            state->quotes = wire::readRecord<QuoteListDto>(*text).quotes.value_or(std::vector<QuoteDto> {});
        if (const auto text = readSample(dir / "invoices.json", shift))
            state->invoices = wire::readRecord<SalesInvoiceListDto>(*text).invoices.value_or(std::vector<SalesInvoiceDto> {});
    } catch (const std::exception&) {
        // Damaged samples: the module starts empty.
    }
    // Starts one above the highest id loaded, so that a created quote cannot collide with a sample
    // one.
    for (const auto& q : state->quotes)
        state->nextQuoteId = std::max(state->nextQuoteId, q.id + 1);
    for (const auto& i : state->invoices)
        state->nextInvoiceId = std::max(state->nextInvoiceId, i.id + 1);
    // Past the sample documents and the other sample answers (import, conversion).
    state->nextInvoiceId = std::max<std::int64_t>(state->nextInvoiceId, 124);
    // The printed numbers do not depend on the samples read: the first quote created ends in 0021
    // and the first invoice in 0053, which keeps the expected texts of tests stable.
    state->nextQuoteNumber = 21;
    state->nextInvoiceNumber = 53;
    return state;
}

} // namespace

// Gives the sample documents without a server: no route is registered and no customers are
// attached. The shift is worked out from the samples' own day to the given one.
std::shared_ptr<FakeBilling> loadBilling(const std::string& fixturesDir, const std::string& today)
{
    return std::make_shared<FakeBilling>(loadState(fixturesDir, today, SampleShift(kSampleToday, today)));
}

std::shared_ptr<FakeBilling> installBilling(FakeServer& server, BillingFakeOptions options)
{
    // The server must already have its books: the shift, the default day and the ledger all come
    // from them. An explicit day in the options changes new documents and the overdue split, while
    // the samples still move by the books' shift.
    const SampleShift& shift = server.books()->shift();
    auto state = loadState(options.fixturesDir, options.today.value_or(server.books()->today()), shift);
    state->writeLog = options.writeLog;
    // An invoice whose entry the company's day moved before the open year names none.
    const auto ledger = server.books()->ledger();
    for (auto& invoice : state->invoices)
        if (invoice.accountingEntryId && !ledger->entry(*invoice.accountingEntryId))
            invoice.accountingEntryId.reset();

    using Decide = std::function<FakeReply(const RecordedRequest&)>;
    // A write decides under the lock, logs and answers.
    const auto serve = [state](const RecordedRequest& request, const Decide& decide) {
        // Held across the decision and the logging, so that the log follows the order in which the
        // writes took effect. The decision must therefore not lock this mutex again. Refusals
        // reach logWrite too, with their error status.
        std::lock_guard lock(state->mutex);
        FakeReply reply = decide(request);
        state->logWrite(request, reply.status);
        return reply;
    };
    // Registers a route whose decision goes through serve. The handlers capture the shared pointer
    // by value, which keeps the state alive after installBilling returns.
    const auto write = [serve](std::string method, std::string path, Decide decide, FakeServer& target) {
        target.route(std::move(method), std::move(path),
                     [serve, decide](const RecordedRequest& request) { return serve(request, decide); });
    };
    const auto notFound = [] { return FakeReply::error(404, "Document introuvable."); };

    server.route("GET", "/api/v1/billing/quotes", [state](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        QuoteListDto list;
        list.quotes = state->quotes;
        return recordReply(200, list);
    });
    server.route("GET", "/api/v1/billing/invoices", [state](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        SalesInvoiceListDto list;
        list.invoices = state->invoices;
        return recordReply(200, list);
    });
    server.route("GET", "/api/v1/billing/quotes/{id}/pdf", [state, notFound](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // In the routes with an id it stands at the same index, whether or not an action such as
        // "send" or "pdf" follows.
        const auto id = segmentId(request.path, 5);
        const QuoteDto* quote = id ? state->findQuote(*id) : nullptr;
        if (!quote)
            return notFound();
        FakeReply reply = FakeReply::json(200, billingPdf("DEVIS " + quote->quoteNumber, quote->customerName, quote->amountTtc));
        // FakeReply::json is used here only to carry the bytes and the status, so the content type
        // has to be replaced afterwards.
        reply.contentType = "application/pdf";
        return reply;
    });
    server.route("GET", "/api/v1/billing/invoices/{id}/pdf", [state, notFound](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const auto id = segmentId(request.path, 5);
        const SalesInvoiceDto* invoice = id ? state->findInvoice(*id) : nullptr;
        if (!invoice)
            return notFound();
        FakeReply reply = FakeReply::json(
            200, billingPdf("FACTURE " + invoice->invoiceNumber, invoice->customerName, invoice->amountTtc));
        reply.contentType = "application/pdf";
        return reply;
    });

    write("POST", "/api/v1/billing/quotes", [state](const RecordedRequest& request) {
        const auto body = readBody<CreateQuoteBody>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (body->customerName.empty())
            return FakeReply::error(422, "Le nom du client est requis.");
        if (body->lines.empty())
            return FakeReply::error(422, "Un devis doit comporter au moins une ligne.");
        // The checks above come first, so a refused quote uses up neither an id nor a number.
        QuoteDto quote;
        quote.id = state->nextQuoteId++;
        quote.quoteNumber = state->shift.text("DEV-2025-") + padded(state->nextQuoteNumber++);
        quote.customerName = body->customerName;
        quote.title = body->title;
        quote.issueDate = state->today;
        quote.validityDate = body->validityDate;
        quote.status = "draft";
        quote.notes = body->notes;
        quote.lines = toLines(body->lines);
        const Totals totals = totalsOf(*quote.lines);
        quote.amountHt = euros(totals.ht);
        quote.amountTva = euros(totals.tva);
        quote.amountTtc = euros(totals.ht + totals.tva);
        // New documents go in front, so the lists show the latest first. The insertion moves the
        // others, but the reply is built from the local copy.
        state->quotes.insert(state->quotes.begin(), quote);
        return recordReply(201, quote);
    }, server);

    write("POST", "/api/v1/billing/quotes/{id}/send", [state, notFound](const RecordedRequest& request) {
        const auto id = segmentId(request.path, 5);
        QuoteDto* quote = id ? state->findQuote(*id) : nullptr;
        if (!quote)
            return notFound();
        // Only a signed quote is refused: one already sent can be sent again, and gets another
        // link since nextLink advances each time.
        if (quote->status == "accepted")
            return FakeReply::error(409, "Ce devis est déjà signé.");
        quote->status = "sent";
        // The time is fixed, so the result depends on the state's day alone and a test can compare
        // it exactly.
        quote->sentAt = state->today + "T09:00:00Z";
        QuoteSendResultDto result;
        result.success = true;
        result.status = "sent";
        result.publicUrl = "https://app.vermix.fr/devis/signature/" + quote->quoteNumber + "-"
            + numtext::integer(state->nextLink++);
        return recordReply(200, result);
    }, server);

    write("DELETE", "/api/v1/billing/quotes/{id}", [state, notFound](const RecordedRequest& request) {
        const auto id = segmentId(request.path, 5);
        QuoteDto* quote = id ? state->findQuote(*id) : nullptr;
        if (!quote)
            return notFound();
        // The invoice made from the quote refers back to it through its groupRef, so the quote has
        // to stay.
        if (quote->convertedInvoiceId)
            return FakeReply::error(409, "Un devis converti en facture ne peut pas être supprimé.");
        // Compares with the id taken from the path, not with quote->id: quote points into this
        // very vector, whose elements move during the erasure. After this line the pointer must
        // not be used.
        std::erase_if(state->quotes, [&](const QuoteDto& q) { return q.id == *id; });
        return FakeReply::json(204, "");
    }, server);

    write("POST", "/api/v1/billing/quotes/{id}/convert-to-invoice", [state, notFound](const RecordedRequest& request) {
        const auto id = segmentId(request.path, 5);
        QuoteDto* quote = id ? state->findQuote(*id) : nullptr;
        if (!quote)
            return notFound();
        const auto body = readBody<ConvertQuoteBody>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (quote->status != "accepted")
            return FakeReply::error(409, "Seul un devis accepté peut être converti en facture.");
        // Needed besides the status check, because conversion leaves the quote "accepted" and a
        // second request would otherwise create a second invoice.
        if (quote->convertedInvoiceId)
            return FakeReply::error(409, "Ce devis a déjà été converti en facture.");
        SalesInvoiceDto invoice;
        invoice.id = state->nextInvoiceId++;
        invoice.invoiceNumber = state->shift.text("FA-2025-") + padded(state->nextInvoiceNumber++);
        // Anything other than "deposit" is treated as a standard invoice for the whole quote.
        invoice.invoiceType = body->invoiceType == "deposit" ? "deposit" : "standard";
        invoice.customerId = quote->customerId;
        invoice.customerName = quote->customerName;
        // Ties the invoice to the deal: a later progress or final invoice with the same groupRef
        // deducts its net amount.
        invoice.groupRef = quote->quoteNumber;
        invoice.issueDate = state->today;
        invoice.dueDate = addDays(state->today, int(body->paymentTermsDays.value_or(30)));
        invoice.status = "draft";
        invoice.paymentStatus = "unpaid";
        if (invoice.invoiceType == "deposit") {
            const double percentage = body->depositPercentage.value_or(30);
            // Written as a negated range so that a value that is not a number is refused as well.
            // 0 is refused and 100 accepted.
            if (!(percentage > 0 && percentage <= 100))
                return FakeReply::error(422, "Le pourcentage d'acompte doit être compris entre 0 et 100.");
            invoice.contractAmountHt = quote->amountHt;
            // A quote of 1000.00 before VAT with a 30 % deposit gives 30000 cents, so 300.00 net,
            // 60.00 of VAT and 360.00 in total. This must run before the line is filled in, which
            // copies amountHt.
            setAmounts(invoice, std::llround(double(cents(quote->amountHt)) * percentage / 100.0), 20);
            InvoiceLineDto line;
            line.description = "Acompte de " + numtext::shortest(percentage) + " % sur le devis " + quote->quoteNumber;
            line.quantity = 1;
            line.unitPriceHt = invoice.amountHt;
            line.vatRate = 20;
            line.amountHt = invoice.amountHt;
            invoice.lines = std::vector<InvoiceLineDto> {line};
        } else {
            // The amounts are copied rather than computed again, so the invoice matches the
            // accepted quote to the cent.
            invoice.lines = quote->lines;
            invoice.amountHt = quote->amountHt;
            invoice.amountTva = quote->amountTva;
            invoice.amountTtc = quote->amountTtc;
        }
        // Blocks a second conversion and the deletion of the quote. The pointer is still valid
        // here, since the insertion that follows touches the invoices and not the quotes.
        quote->convertedInvoiceId = invoice.id;
        state->invoices.insert(state->invoices.begin(), invoice);
        return recordReply(201, invoice);
    }, server);

    write("POST", "/api/v1/billing/invoices", [state](const RecordedRequest& request) {
        const auto body = readBody<CreateInvoiceBody>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        SalesInvoiceDto invoice;
        invoice.id = state->nextInvoiceId++;
        invoice.invoiceNumber = state->shift.text("FA-2025-") + padded(state->nextInvoiceNumber++);
        invoice.invoiceType = body->invoiceType;
        invoice.customerName = body->customerName;
        invoice.groupRef = body->groupRef;
        invoice.contractAmountHt = body->contractAmountHt;
        invoice.cumulativePercentage = body->cumulativePercentage;
        invoice.issueDate = state->today;
        // The bounds keep the term within what addDays handles, as it cannot go back in time; a
        // negative term makes the invoice due on the day of issue.
        invoice.dueDate = addDays(state->today, int(std::clamp<std::int64_t>(body->paymentTermsDays.value_or(30), 0, 365)));
        invoice.status = "draft";
        invoice.paymentStatus = "unpaid";
        invoice.notes = body->notes;
        // Used only for the deal invoices below, which have one rate for the whole amount; a
        // standard invoice takes the rate of each line.
        const double vat = body->vatRate.value_or(20);
        if (body->invoiceType == "standard") {
            if (body->customerName.empty())
                return FakeReply::error(422, "Le nom du client est requis.");
            if (!body->lines || body->lines->empty())
                return FakeReply::error(422, "Une facture doit comporter au moins une ligne.");
            invoice.lines = toLines(*body->lines);
            const Totals totals = totalsOf(*invoice.lines);
            invoice.amountHt = euros(totals.ht);
            invoice.amountTva = euros(totals.tva);
            invoice.amountTtc = euros(totals.ht + totals.tva);
        } else {
            if (!body->contractAmountHt)
                return FakeReply::error(422, "Le montant du marché HT est requis.");
            // What the deal already invoiced, before VAT.
            std::int64_t before = 0;
            // Adds up the invoices of the deal whatever their type or status, drafts included. The
            // test on groupRef is essential: two absent references compare equal, so without it an
            // invoice outside any deal would deduct all the others that have none.
            for (const auto& other : state->invoices)
                if (body->groupRef && other.groupRef == body->groupRef)
                    before += cents(other.amountHt);
            const std::int64_t contract = cents(*body->contractAmountHt);
            std::int64_t ht = 0;
            // A deposit is a plain share of the contract. A situation bills progress to date less
            // what came before: on 10000.00 at 60 % with 3000.00 already invoiced, 6000.00 -
            // 3000.00 = 3000.00. Any other type bills the rest of the contract, here 4000.00 once
            // 6000.00 has been invoiced.
            if (body->invoiceType == "deposit")
                ht = std::llround(double(contract) * body->depositPercentage.value_or(30) / 100.0);
            else if (body->invoiceType == "situation")
                ht = std::llround(double(contract) * body->cumulativePercentage.value_or(0) / 100.0) - before;
            else
                ht = contract - before;
            setAmounts(invoice, ht, vat);
        }
        state->invoices.insert(state->invoices.begin(), invoice);
        return recordReply(201, invoice);
    }, server);

    write("DELETE", "/api/v1/billing/invoices/{id}", [state, notFound](const RecordedRequest& request) {
        const auto id = segmentId(request.path, 5);
        SalesInvoiceDto* invoice = id ? state->findInvoice(*id) : nullptr;
        if (!invoice)
            return notFound();
        // A posted invoice has its counterpart in the accounts, so only unposted ones may go.
        if (invoice->status == "posted")
            return FakeReply::error(409, "Une facture comptabilisée ne peut pas être supprimée.");
        std::erase_if(state->invoices, [&](const SalesInvoiceDto& i) { return i.id == *id; });
        return FakeReply::json(204, "");
    }, server);

    // Past invoices: the analysis of an uploaded PDF records an imported
    // invoice; the review and the corrections rewrite an unposted one.
    const auto knownCustomers = std::make_shared<std::vector<BillingCustomerDto>>(sampleBillingCustomers(options.fixturesDir, shift));
    // Works on the customers as sampled at installation, so later changes to them do not show in
    // the analysis. That also spares this handler, which already holds our lock, from taking the
    // customers' lock.
    write("POST", "/api/v1/billing/invoices/import/analyze", [state, knownCustomers](const RecordedRequest& request) {
        return analyzeImportedInvoice(request, state->invoices, state->nextInvoiceId, state->today, *knownCustomers);
    }, server);
    write("PUT", "/api/v1/billing/invoices/{id}", [state, notFound](const RecordedRequest& request) {
        const auto id = segmentId(request.path, 5);
        SalesInvoiceDto* invoice = id ? state->findInvoice(*id) : nullptr;
        return invoice ? correctInvoice(request, *invoice) : notFound();
    }, server);
    // Customers keep their own state; a deleted customer's documents lose their customer.
    auto customers = installBillingCustomers(server, options.fixturesDir, options.writeLog, [state](std::int64_t customerId) {
        // Called by the customers' side during a deletion, when its own lock may be held, so
        // nothing here may call back into the customers.
        std::lock_guard lock(state->mutex);
        Declassified counts;
        for (auto& invoice : state->invoices) {
            // An empty customerId differs from any number, so documents without a customer are
            // passed over.
            if (invoice.customerId != customerId)
                continue;
            invoice.customerId.reset();
            ++counts.invoices;
            // Each posted invoice of the customer counts for one entry line, as its receivable is
            // what carries the customer in the journal.
            if (invoice.status == "posted")
                ++counts.entryLines;
        }
        for (auto& quote : state->quotes) {
            if (quote.customerId != customerId)
                continue;
            quote.customerId.reset();
            ++counts.quotes;
        }
        return counts;
    }, [state](std::vector<BillingCustomerDto>& list) {
        // What each customer was invoiced and still owes, as the schedule counts it.
        std::lock_guard lock(state->mutex);
        // Overwrites the four figures for each customer, so one without posted invoices gets zeros
        // and no last date instead of keeping the values it came with.
        for (auto& customer : list) {
            std::int64_t count = 0, total = 0, unpaid = 0;
            std::optional<std::string> last;
            for (const auto& invoice : state->invoices) {
                if (invoice.customerId != customer.id || invoice.status != "posted" || invoice.invoiceType == "credit")
                    continue;
                ++count;
                total += cents(invoice.amountTtc);
                unpaid += owed(invoice);
                // ISO dates compare in date order as text, and the empty string stands below them,
                // so the first invoice met sets the date.
                last = std::max(last.value_or(""), invoice.issueDate);
            }
            customer.invoiceCount = count;
            customer.totalInvoiced = euros(total);
            customer.unpaidAmount = euros(unpaid);
            customer.lastInvoiceDate = last;
        }
    });

    // A write on one invoice that reads the customers first, before our own lock
    // (a customer's deletion takes both locks the other way round).
    using InvoiceDecide = std::function<FakeReply(const RecordedRequest&, SalesInvoiceDto&, const std::vector<BillingCustomerDto>&)>;
    // The reference to the server serves only while the routes are registered below; the handlers
    // themselves keep shared pointers, so they do not depend on the locals of installBilling.
    const auto invoiceWrite = [&server, serve, state, customers, notFound](const char* method, const char* path,
                                                                          InvoiceDecide decide) {
        server.route(method, path, [serve, state, customers, notFound, decide](const RecordedRequest& request) {
            // A copy, taken before serve locks our mutex. Moved inside the decision, it could
            // deadlock with a customer deletion that holds the customers' lock and waits for ours.
            const std::vector<BillingCustomerDto> known = customers->customers();
            return serve(request, [&](const RecordedRequest&) {
                const auto id = segmentId(request.path, 5);
                SalesInvoiceDto* invoice = id ? state->findInvoice(*id) : nullptr;
                return invoice ? decide(request, *invoice, known) : notFound();
            });
        });
    };
    // The customer's own account; none for an invoice without a known customer.
    const auto ownAccount = [](const SalesInvoiceDto& invoice, const std::vector<BillingCustomerDto>& known) {
        // An invoice without a customer matches nobody. The account of a customer who is found may
        // itself be empty, so the callers have to handle an empty result in both cases.
        for (const auto& customer : known)
            if (invoice.customerId == customer.id)
                return customer.defaultAccountNumber;
        return std::optional<std::string> {};
    };

    // Posting books the invoice in the ledger against the customer's own
    // account; a sample invoice is booked already.
    invoiceWrite("POST", "/api/v1/billing/invoices/{id}/post",
                 [books = server.books(), ownAccount](const RecordedRequest&, SalesInvoiceDto& invoice,
                                                      const std::vector<BillingCustomerDto>& known) {
        // Keeps a repeated request from booking the same invoice twice.
        if (invoice.status == "posted")
            return FakeReply::error(409, "Facture déjà comptabilisée.");
        // The booking comes before any change to the invoice: when it yields no entry, the invoice
        // stays a draft and can be corrected and posted again. On success the entry id is kept,
        // which lets a payment find the account used.
        const auto entry = bookInvoice(*books, {true, invoice.issueDate, invoice.invoiceNumber, invoice.customerName,
                                                ownAccount(invoice, known).value_or(""), "706000", invoice.amountHt,
                                                invoice.amountTtc});
        if (!entry)
            return FakeReply::error(422, "Écriture déséquilibrée : la facture ne peut pas être comptabilisée.");
        invoice.status = "posted";
        invoice.accountingEntryId = *entry;
        return FakeReply::json(200, "{\"success\":true}");
    });
    // A payment status that changes what the customer paid books the money
    // received (or taken back) at the bank, against the account the invoice
    // was booked on (the customer's own when its entry left the journal for
    // the opening of the year). A credit note is settled against the invoice
    // it cancels (the sample's was refunded): its status moves no money.
    invoiceWrite("PUT", "/api/v1/billing/invoices/{id}/payment",
                 [state, books = server.books(), ownAccount](const RecordedRequest& request, SalesInvoiceDto& invoice,
                                                             const std::vector<BillingCustomerDto>& known) {
        const auto body = readBody<PaymentStatusBody>(request);
        if (!body || (body->status != "unpaid" && body->status != "partial" && body->status != "paid"))
            return FakeReply::error(422, "Statut de paiement inconnu.");
        if (invoice.status != "posted")
            return FakeReply::error(409, "Comptabilisez la facture avant d'enregistrer son paiement.");
        // Kept before the amount is overwritten, because only the difference is booked. For an
        // invoice of 1200.00, going from unpaid to paid books 1200.00, and going back to unpaid
        // books -1200.00.
        const double before = invoice.paidAmount;
        invoice.paymentStatus = body->status;
        // "partial" changes the status but leaves the amount paid as it was, since the request's
        // status gives no figure; the difference is then zero.
        if (body->status == "paid")
            invoice.paidAmount = invoice.amountTtc;
        else if (body->status == "unpaid")
            invoice.paidAmount = 0;
        std::optional<std::string> account;
        // The entry is asked first because the customer may have been given another account, or
        // been removed, since the invoice was posted. The customer's present account is only the
        // fallback.
        if (invoice.accountingEntryId)
            account = books->ledger()->entryAccount(*invoice.accountingEntryId, "411");
        if (!account)
            account = ownAccount(invoice, known);
        if (invoice.invoiceType != "credit")
            bookSettlement(*books, {true, state->today, invoice.invoiceNumber, invoice.customerName, account.value_or(""),
                                    euros(cents(invoice.paidAmount) - cents(before))});
        return FakeReply::json(200, "{\"success\":true}");
    });

    // The schedule and the dashboard are read from the invoices held here: an
    // invoice posted or paid shows on both at once.
    server.route("GET", "/api/v1/billing/payment-schedule", [state](const RecordedRequest&) {
        // The invoices are handed over by copy, so the sorting in scheduleOf leaves the stored
        // order untouched.
        std::lock_guard lock(state->mutex);
        return recordReply(200, scheduleOf(state->invoices, state->today));
    });
    server.route("GET", "/api/v1/billing/dashboard", [state, customers](const RecordedRequest&) {
        const std::vector<BillingCustomerDto> known = customers->customers(); // before our own lock
        std::lock_guard lock(state->mutex);
        return recordReply(200, dashboardOf(state->invoices, state->quotes, known, state->today));
    });

    // Built on the same state as the routes, so its accessors show the effect of each request at
    // once.
    auto fake = std::make_shared<FakeBilling>(state);
    // Moved only at the end, after invoiceWrite and the dashboard route have copied the pointer.
    // Done earlier, they would capture an empty one.
    fake->attachCustomers(std::move(customers));
    server.books()->attach(fake);
    return fake;
}

} // namespace vermix::testing
