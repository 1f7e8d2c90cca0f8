/*
 * Answers the tax-return endpoints of the fake server from in-memory state: VAT returns, VAT
 * instalments and corporate tax estimates. The state is loaded once from the fixtures, moved to
 * the company's day, then shared by the route handlers and the accessors tests use to inspect it.
 * Reads derive periods, credits and ledger figures on demand. Writes move a return from draft to
 * validated and back, and validation books a matching entry in the company's ledger, whose id is
 * kept so that a withdrawal can take it out again. The handlers take no lock themselves:
 * StateRoutes holds the state's mutex around each one, while the accessors lock on their own.
 */
#include "support/FakeServerTaxReturns.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerFigures.hpp"
#include "support/FakeServerState.hpp"

#include "Models/ApiModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>

namespace vermix::testing {

namespace taxfake {

// Amounts in euros, converted to cents before they are added or compared. The member order
// matters, because ledgerMonths and ledgerOver fill the struct by position: base, collected,
// deductible, on fixed assets.
struct DeclaredFigures {
    double collectedVatBase20 = 0;
    double collectedVatTotal = 0;
    double deductibleOther = 0;
    double deductibleFixedAssets = 0;
};
// Describes the members to code that walks a struct by reflection; a member added above but not
// listed here stays invisible to such code.
BOOST_DESCRIBE_STRUCT(DeclaredFigures, (),
    (collectedVatBase20, collectedVatTotal, deductibleOther, deductibleFixedAssets))

// A month of the sample's VAT: its return, and the figures of a month the
// company's journal does not reach (the journal's own months read the ledger).
struct HistoryMonth {
    // First day of the month as yyyy-MM-dd; loadState moves it by whole months before using it as
    // a key.
    std::string periodStart;
    // Copied into State::history when present; a month without it depends on the ledger alone.
    std::optional<DeclaredFigures> booked;
    // A stored return is created only when both this id and the status below are present.
    std::optional<std::int64_t> returnId;
    std::optional<std::string> returnStatus;
    // The entry's id in the sample's ledger. It is used to rebook the entry even when the journal
    // no longer holds it and the return therefore does not name it.
    std::optional<std::int64_t> accountingEntryId;
    std::optional<std::string> paidAt;
    // What the return declared; when absent, loadState declares the month's booked figures
    // instead.
    std::optional<DeclaredFigures> declared;
};
BOOST_DESCRIBE_STRUCT(HistoryMonth, (),
    (periodStart, booked, returnId, returnStatus, accountingEntryId, paidAt, declared))

struct HistoryFile {
    // Read in file order and not sorted by loadState, so the months have to stand in chronological
    // order for credits to carry over.
    std::vector<HistoryMonth> months;
    std::vector<IsEstimateDto> isEstimates;
};
BOOST_DESCRIBE_STRUCT(HistoryFile, (), (months, isEstimates))

struct SaveAnswer {
    // The answer to both saves, VAT and corporate tax. The id it carries is the one the validate
    // and delete routes expect.
    std::int64_t id = 0;
    std::string status;
};
BOOST_DESCRIBE_STRUCT(SaveAnswer, (), (id, status))

} // namespace taxfake

using namespace taxfake;

// Shared by the route closures and the FakeTaxReturns handle, so a test sees at once what a
// request changed.
struct FakeTaxReturns::State : WriteLog {
    struct VatReturn {
        std::int64_t id = 0;
        std::string start;
        std::string end;
        // Saving and editing need "draft"; "validated" blocks both until the validation is
        // withdrawn.
        std::string status; // "draft" or "validated"
        std::optional<std::int64_t> accountingEntryId;
        std::optional<std::string> paidAt;
        // Kept as the client sent them, totals included. vatReturnEntry recomputes the totals on a
        // copy when it books the return.
        TvaBoxesDto boxes;
    };

    // Not recursive: code running inside a route handler must not call the public accessors of
    // FakeTaxReturns, which lock it again.
    mutable std::mutex mutex;
    EdiConfigDto config;
    std::map<std::string, DeclaredFigures> history; // month start → the sample's figures past the journal
    // ISO dates sort as text in calendar order, so the first element is the oldest return and
    // reverse iteration gives the newest first.
    std::map<std::string, VatReturn> vatReturns;   // period start → return
    // Filled on demand: acomptesOf adds a year the first time a request names it, even a read.
    std::map<std::int64_t, TvaAcomptesDto> acomptes;
    // An estimate without an id has no return yet; saveIs gives it one and deleteSubmission takes
    // it away.
    std::map<std::int64_t, IsEstimateDto> estimates; // fiscal year → estimate and return
    // One counter serves VAT and corporate tax returns, so that a newly saved return of one kind
    // does not share its id with the other: deleteSubmission receives an id without its kind.
    // loadState raises it above the sample's ids.
    std::int64_t nextId = 100;
};

FakeTaxReturns::FakeTaxReturns(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

// Returns a copy taken under the lock, so the caller can go through it while requests keep
// arriving.
std::vector<std::string> FakeTaxReturns::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

// `start` must be the exact first day under which the return was saved; another day of the same
// period finds nothing.
std::optional<std::string> FakeTaxReturns::vatStatus(const std::string& start) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->vatReturns.find(start);
    return it == m_state->vatReturns.end() ? std::nullopt : std::optional(it->second.status);
}

std::optional<TvaBoxesDto> FakeTaxReturns::vatBoxes(const std::string& start) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->vatReturns.find(start);
    return it == m_state->vatReturns.end() ? std::nullopt : std::optional(it->second.boxes);
}

// Looks in the map directly instead of through acomptesOf, so asking about an unknown year gives
// nothing and does not create it.
std::optional<std::string> FakeTaxReturns::acompteStatus(std::int64_t year, std::int64_t half) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->acomptes.find(year);
    if (it == m_state->acomptes.end())
        return std::nullopt;
    for (const auto& a : it->second.acomptes)
        if (a.half == half)
            return a.status;
    return std::nullopt;
}

// The proposed amount until the instalment is validated, then the amount given in the validation
// request.
std::optional<double> FakeTaxReturns::acompteAmount(std::int64_t year, std::int64_t half) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->acomptes.find(year);
    if (it == m_state->acomptes.end())
        return std::nullopt;
    for (const auto& a : it->second.acomptes)
        if (a.half == half)
            return a.amount;
    return std::nullopt;
}

// Besides "draft" and "validated", this can be "estimate", the status deleteSubmission restores
// once the return is gone.
std::optional<std::string> FakeTaxReturns::isStatus(std::int64_t fiscalYearId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->estimates.find(fiscalYearId);
    return it == m_state->estimates.end() ? std::nullopt : std::optional(it->second.status);
}

// Whatever the status: a draft already carries the amount sent with its last save.
std::optional<double> FakeTaxReturns::isAmount(std::int64_t fiscalYearId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->estimates.find(fiscalYearId);
    return it == m_state->estimates.end() ? std::nullopt : std::optional(it->second.validatedAmount);
}

std::optional<std::string> FakeTaxReturns::isNotes(std::int64_t fiscalYearId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->estimates.find(fiscalYearId);
    return it == m_state->estimates.end() ? std::nullopt : it->second.notes;
}

// Walks month by month from the oldest stored return and gives the first month that has no
// validated return starting on its first day. With January 2025 validated, February still a draft
// and today at 2025-03-15, the answer is 2025-02-01. Without stored returns there is no starting
// point, hence no answer.
std::optional<std::string> FakeTaxReturns::vatReturnDue(const std::string& today) const
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->vatReturns.empty())
        return std::nullopt;
    const QDate day = QDate::fromString(QString::fromStdString(today), Qt::ISODate);
    // The loop stops before the first day of the current month, since a month that is not over has
    // no return due.
    const QDate current(day.year(), day.month(), 1);
    for (QDate month = QDate::fromString(QString::fromStdString(m_state->vatReturns.begin()->first), Qt::ISODate);
         month.isValid() && month < current; month = month.addMonths(1)) {
        const std::string start = month.toString(Qt::ISODate).toStdString();
        const auto stored = m_state->vatReturns.find(start);
        if (stored == m_state->vatReturns.end() || stored->second.status != "validated")
            return start;
    }
    return std::nullopt;
}

namespace {

using State = FakeTaxReturns::State;
using VatReturn = State::VatReturn;

// Rounds to the nearest cent instead of truncating: 19.99 * 100.0 is slightly below 1999 in binary
// floating point, and a plain cast would lose a cent. Sums and comparisons go through this so that
// rounding errors do not build up.
std::int64_t cents(double euros)
{
    return std::llround(euros * 100.0);
}

double euros(std::int64_t value)
{
    return double(value) / 100.0;
}

// An invalid date gives an empty string.
std::string iso(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Malformed or empty text gives an invalid QDate, which the handlers test to answer 400 instead of
// computing with it.
QDate parseIso(const std::string& text)
{
    return QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
}

// Indexed by month number minus one, so the date must be valid.
const char* const kMonthNames[] = {"Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août",
                                   "Septembre", "Octobre", "Novembre", "Décembre"};

enum class Span { month, quarter, year };

// An unknown regime counts as monthly.
Span spanOf(const std::string& regime)
{
    if (regime == "quarterly")
        return Span::quarter;
    if (regime == "annual_simplified")
        return Span::year;
    return Span::month;
}

// Finds the span of a stored return, which does not keep its regime, by counting the calendar
// months it touches. From 2025-01-01 to 2025-03-31 gives 0 * 12 + 3 - 1 + 1 = 3, a quarter. Days
// are ignored, two months count as monthly, and three to eleven as quarterly.
Span spanBetween(const QDate& start, const QDate& end)
{
    const int months = (end.year() - start.year()) * 12 + end.month() - start.month() + 1;
    return months >= 12 ? Span::year : months >= 3 ? Span::quarter : Span::month;
}

// The period of `span` holding `day`.
std::pair<QDate, QDate> periodOf(const QDate& day, Span span)
{
    QDate start(day.year(), day.month(), 1);
    int months = 1;
    if (span == Span::quarter) {
        // Integer division finds the quarter's first month: for August, (8 - 1) / 3 * 3 + 1 = 7,
        // so July.
        start = QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
        months = 3;
    } else if (span == Span::year) {
        start = QDate(day.year(), 1, 1);
        months = 12;
    }
    // Stepping to the next period's first day and back one day gives the right last day whatever
    // the month's length, leap years included.
    return {start, start.addMonths(months).addDays(-1)};
}

// `start` must be the first day of the period: the quarter's number comes from its month, so July
// gives (7 - 1) / 3 + 1 = 3, "T3".
std::string labelOf(const QDate& start, Span span)
{
    switch (span) {
    case Span::month:
        return std::string(kMonthNames[start.month() - 1]) + " " + std::to_string(start.year());
    case Span::quarter:
        return "T" + std::to_string((start.month() - 1) / 3 + 1) + " " + std::to_string(start.year());
    case Span::year:
        return "Année " + std::to_string(start.year()) + " (CA12)";
    }
    return {};
}

// The indicative deadline: the 19th of the month after a monthly or quarterly
// period; the 5th of May of the following year for the annual return.
QDate deadlineOf(const QDate& end, Span span)
{
    if (span == Span::year)
        return QDate(end.year() + 1, 5, 5);
    // Going through the next day carries the year over: a period ending 2025-12-31 is due on
    // 2026-01-19.
    const QDate next = end.addDays(1);
    return QDate(next.year(), next.month(), 19);
}

// The server's own totals of a return, in cents.
void computeTotals(TvaBoxesDto& b)
{
    // Adds whole cents, so the totals do not depend on the order of the boxes. Only the tax boxes
    // count; the bases are left out, and any total the caller had set is overwritten below.
    const std::int64_t gross = cents(b.rate08Tax) + cents(b.rate09Tax) + cents(b.rate9bTax) + cents(b.rate10Tax)
        + cents(b.rate11Tax) + cents(b.rate13Tax) + cents(b.rate14Tax) + cents(b.rateP1Tax) + cents(b.rateP2Tax)
        + cents(b.rateI1Tax) + cents(b.rateI2Tax) + cents(b.rateI3Tax) + cents(b.rateI4Tax) + cents(b.rateI5Tax)
        + cents(b.rateI6Tax) + cents(b.line15TvaAReverser) + cents(b.line5bSommesAAjouter);
    const std::int64_t deductible = cents(b.line19Immobilisations) + cents(b.line20AutresBiensServices)
        + cents(b.line21AutreTvaADeduire) + cents(b.line22CreditAnterieur) + cents(b.line2cSommesAImputer);
    const std::int64_t d = gross - deductible;
    b.line16TotalTvaBrute = euros(gross);
    b.line23TotalDeductible = euros(deductible);
    b.line28TvaNetteDue = euros(std::max<std::int64_t>(d, 0));
    b.line25CreditTva = euros(std::max<std::int64_t>(-d, 0));
    b.line27CreditAReporter = euros(std::max<std::int64_t>(
        cents(b.line25CreditTva) - cents(b.line26RemboursementDemande) - cents(b.lineAaCreditTransfereGroupe), 0));
    const std::int64_t u = std::max<std::int64_t>(
        cents(b.line28TvaNetteDue) + cents(b.line29TaxesAssimilees) - cents(b.lineAbTotalPayeGroupe), 0);
    b.line32TotalAPayer = euros(std::max<std::int64_t>(u - cents(b.acomptesTvaVerses), 0));
}

// The VAT figures of each month the company's ledger books sales or VAT in
// ("yyyy-MM-01" → figures): its sales, purchase and bank entries, the VAT
// returns' own entries and the opening entry aside, with the sample's entries that the company's
// day moved before the open year (out of the journal, still the books of their months).
std::map<std::string, DeclaredFigures> ledgerMonths(CompanyBooks& books)
{
    // The array's order is the member order of DeclaredFigures, which the last loop relies on.
    std::map<std::string, std::array<std::int64_t, 4>> sums; // base, collected, deductible, on fixed assets
    auto lines = books.ledger()->postedLines();
    for (auto& l : books.ledger()->movedOutLines())
        lines.push_back(std::move(l));
    // Entries booked by vatReturnEntry are skipped because they debit the collected VAT account
    // and credit the deductible ones: counting them would cancel the very figures a validated
    // return declared.
    for (const auto& l : lines) {
        // What the opening entry carries was booked in the months before the year.
        if (l.sourceType == std::optional<std::string>("vat_return") || l.sourceType == std::optional<std::string>("opening"))
            continue;
        const std::string& account = l.line.accountNumber;
        // Positive on the debit side. Sales and collected VAT sit on the credit side, so they are
        // subtracted to come out positive: a sale of 1000.00 gives -100000 here and adds 100000 to
        // the base. A credit note lowers it in the same way.
        const std::int64_t debit = l.line.debitCents - l.line.creditCents;
        // Keeps "yyyy-MM-" and puts the first day behind it, so 2025-03-17 falls under 2025-03-01.
        // The month is created even when the account matches no branch below.
        auto& month = sums[l.date.substr(0, 8) + "01"];
        if (account.starts_with("70"))
            month[0] -= debit;
        else if (account.starts_with("44571"))
            month[1] -= debit;
        else if (account.starts_with("44566"))
            month[2] += debit;
        else if (account.starts_with("44562"))
            month[3] += debit;
    }
    std::map<std::string, DeclaredFigures> out;
    // Leaves out months whose four sums are all zero, such as those created above by lines on
    // other accounts.
    for (const auto& [month, s] : sums)
        if (s != std::array<std::int64_t, 4> {})
            out[month] = {euros(s[0]), euros(s[1]), euros(s[2]), euros(s[3])};
    return out;
}

// The booked figures over a period (sum of its months): the ledger's where it
// books the month's sales, else the sample's own with the VAT the ledger has
// deducted there since (an expense report approved).
DeclaredFigures ledgerOver(const State& state, CompanyBooks& books, const QDate& start, const QDate& end)
{
    // A copy, so that merging the ledger's figures does not change the sample's own history from
    // one request to the next.
    auto months = state.history;
    for (const auto& [month, booked] : ledgerMonths(books)) {
        const auto own = months.find(month);
        // The ledger replaces the sample's month entirely once it books sales or collected VAT
        // there; adding both would count the same sales twice.
        if (own == months.end() || cents(booked.collectedVatBase20) != 0 || cents(booked.collectedVatTotal) != 0) {
            months[month] = booked;
            continue;
        }
        // Reached when the ledger holds only deductible VAT for the month: with 300.00 in the
        // sample and 20.00 from an expense report, the month deducts 320.00.
        own->second.deductibleOther = euros(cents(own->second.deductibleOther) + cents(booked.deductibleOther));
        own->second.deductibleFixedAssets = euros(cents(own->second.deductibleFixedAssets) + cents(booked.deductibleFixedAssets));
    }
    std::int64_t base = 0, vat = 0, other = 0, fixed = 0;
    for (const auto& [month, figures] : months) {
        // A month counts when its first day lies in the range, and then as a whole: a range
        // starting on 2025-03-15 leaves March out, one ending that day takes all of it.
        const QDate day = parseIso(month);
        if (day < start || day > end)
            continue;
        base += cents(figures.collectedVatBase20);
        vat += cents(figures.collectedVatTotal);
        other += cents(figures.deductibleOther);
        fixed += cents(figures.deductibleFixedAssets);
    }
    return {euros(base), euros(vat), euros(other), euros(fixed)};
}

// The credit carried out of the return just before `start`.
double creditBefore(const State& state, const QDate& start)
{
    // Compares end dates rather than map keys, so returns of different lengths are handled alike.
    // Drafts count as well as validated returns.
    const VatReturn* previous = nullptr;
    for (const auto& [key, stored] : state.vatReturns)
        if (parseIso(stored.end) < start && (!previous || parseIso(stored.end) > parseIso(previous->end)))
            previous = &stored;
    // The credit passes only between adjoining periods: a return ending 2025-02-28 feeds one
    // starting 2025-03-01, but after a gap the credit is zero.
    if (!previous || parseIso(previous->end).addDays(1) != start)
        return 0;
    return previous->boxes.line27CreditAReporter;
}

TvaBoxesDto boxesFrom(const DeclaredFigures& f, double priorCredit)
{
    TvaBoxesDto b {};
    b.a1Ventes = f.collectedVatBase20;
    b.rate08Base = f.collectedVatBase20;
    b.rate08Tax = f.collectedVatTotal;
    b.line19Immobilisations = f.deductibleFixedAssets;
    b.line20AutresBiensServices = f.deductibleOther;
    b.line22CreditAnterieur = priorCredit;
    computeTotals(b);
    return b;
}

// Reads a path segment as a number, counted from the end: in /api/v1/edi/tva/104/validate, 0 is
// "validate" and 1 is 104. A missing or non-numeric segment gives -1, which the callers turn into
// a 400 or 404 because it fails their lookup or range test.
std::int64_t segmentInt(const RecordedRequest& request, std::size_t fromEnd)
{
    std::string_view path = request.path;
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t next = path.find('/', at + 1);
        // Skips the slash at `at`, so the path has to begin with one; otherwise the first
        // character would be lost.
        parts.push_back(path.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
        if (next == std::string_view::npos)
            break;
        at = next;
    }
    if (fromEnd >= parts.size())
        return -1;
    return numtext::parseInteger(parts[parts.size() - 1 - fromEnd]).value_or(-1);
}

FakeReply json(const auto& record)
{
    return FakeReply::json(200, wire::writeRecord(record));
}

// Searches through the values because the map is keyed by period start. The pointer stays valid
// while other returns are added, and until this one is erased.
VatReturn* returnWithId(State& state, std::int64_t id)
{
    for (auto& [start, stored] : state.vatReturns)
        if (stored.id == id)
            return &stored;
    return nullptr;
}

// ---- Reads -------------------------------------------------------------------------------------

FakeReply status(State& state, const RecordedRequest&)
{
    EdiStatusDto dto;
    dto.isAccredited = false;
    dto.isConfigured = true;
    dto.environment = state.config.environment;
    dto.partnerReference = state.config.partnerReference;
    dto.tvaRegime = state.config.tvaRegime;
    std::int64_t drafts = 0;
    for (const auto& [start, stored] : state.vatReturns)
        drafts += stored.status == "draft";
    // Only estimates that have become returns count, hence the test on the id.
    for (const auto& [year, estimate] : state.estimates)
        drafts += estimate.id && estimate.status == "draft";
    dto.draftSubmissionCount = drafts;
    return json(dto);
}

// The revenue a return declares: its boxes A1 and A2; when both are empty (a
// return filled from the ledger fills the taxed bases only), the bases taxed in France.
std::int64_t declaredRevenue(const TvaBoxesDto& b)
{
    // The first sum decides: only when it is zero are the taxed bases used, so sales entered in
    // both places are not counted twice.
    const std::int64_t sales = cents(b.a1Ventes) + cents(b.a2AutresOperationsImposables);
    if (sales != 0)
        return sales;
    return cents(b.rate08Base) + cents(b.rate09Base) + cents(b.rate9bBase) + cents(b.rate10Base) + cents(b.rate11Base)
        + cents(b.rate13Base) + cents(b.rate14Base);
}

// Shows the stored return of a period, or a blank one, along with its neighbours, its deadline and
// the figures it is checked against.
FakeReply period(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    // Any day of the period will do, since periodOf moves it to the period's bounds. `end` only
    // has to be a valid date: the real end follows from the regime.
    const QDate asked = parseIso(request.queryParam("start").value_or(""));
    if (!asked.isValid() || !parseIso(request.queryParam("end").value_or("")).isValid())
        return FakeReply::error(400, "Période invalide.");
    const Span span = spanOf(request.queryParam("regime").value_or("monthly"));
    const auto [start, end] = periodOf(asked, span);
    // The day before the start, or after the end, always lies in the neighbouring period, which is
    // enough for periodOf to find its bounds.
    const auto [previousStart, previousEnd] = periodOf(start.addDays(-1), span);
    const auto [nextStart, nextEnd] = periodOf(end.addDays(1), span);

    TvaPeriodDto dto;
    dto.periodStart = iso(start);
    dto.periodEnd = iso(end);
    dto.periodLabel = labelOf(start, span);
    dto.regime = request.queryParam("regime").value_or("monthly");
    dto.previousPeriodStart = iso(previousStart);
    dto.previousPeriodEnd = iso(previousEnd);
    dto.nextPeriodStart = iso(nextStart);
    dto.nextPeriodEnd = iso(nextEnd);
    dto.deadline = iso(deadlineOf(end, span));
    dto.expectedPriorCredit = creditBefore(state, start);
    dto.bookedRevenue = ledgerOver(state, books, start, end).collectedVatBase20;

    // The end must match as well: a monthly return starting on 2025-01-01 is not shown as the
    // first quarter's return, which begins the same day.
    const auto stored = state.vatReturns.find(dto.periodStart);
    if (stored != state.vatReturns.end() && stored->second.end == dto.periodEnd) {
        const VatReturn& r = stored->second;
        dto.id = r.id;
        dto.status = r.status;
        dto.accountingEntryId = r.accountingEntryId;
        dto.paidAt = r.paidAt;
        dto.boxes = r.boxes;
        dto.priorCreditMismatch = cents(r.boxes.line22CreditAnterieur) != cents(dto.expectedPriorCredit);
        const std::int64_t declared = declaredRevenue(r.boxes);
        const std::int64_t booked = cents(dto.bookedRevenue);
        // Multiplying by 20 tests 5 % without fractions. For 10000.00 booked, a declared 9500.00
        // gives 50000 * 20 = 1000000, not above the booked 1000000 cents, while 9499.99 exceeds
        // it. Without booked sales there is nothing to compare, hence the first condition.
        dto.revenueMismatch = booked > 0 && std::llabs(declared - booked) * 20 > booked; // more than 5 %
    } else {
        dto.status = "new";
        // Only the prior credit is filled in; the booked figures come from the separate
        // ledger-values request.
        dto.boxes = boxesFrom({}, dto.expectedPriorCredit);
    }
    return json(dto);
}

// Unlike period, this takes the bounds as given and does not align them, while ledgerOver still
// counts whole months.
FakeReply ledgerValues(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    const QDate start = parseIso(request.queryParam("start").value_or(""));
    const QDate end = parseIso(request.queryParam("end").value_or(""));
    if (!start.isValid() || !end.isValid() || end < start)
        return FakeReply::error(400, "Période invalide.");
    const DeclaredFigures f = ledgerOver(state, books, start, end);
    TvaLedgerValuesDto dto;
    dto.collectedVatBase20 = f.collectedVatBase20;
    dto.collectedVatTotal = f.collectedVatTotal;
    dto.deductibleOther = f.deductibleOther;
    dto.deductibleFixedAssets = f.deductibleFixedAssets;
    return json(dto);
}

FakeReply creditHistory(State& state, const RecordedRequest& request)
{
    // A missing or unreadable limit becomes 12.
    const std::int64_t limit = numtext::parseInteger(request.queryParam("limit").value_or("12")).value_or(12);
    TvaCreditHistoryDto dto;
    for (const auto& [start, stored] : state.vatReturns) {
        const QDate from = parseIso(stored.start);
        dto.points.push_back({labelOf(from, spanBetween(from, parseIso(stored.end))), stored.end,
                              stored.boxes.line27CreditAReporter, stored.boxes.line28TvaNetteDue});
    }
    // The points are in date order, so erasing from the front keeps the latest: 15 points with a
    // limit of 12 lose the 3 oldest. A negative limit keeps them all.
    if (limit >= 0 && std::int64_t(dto.points.size()) > limit)
        dto.points.erase(dto.points.begin(), dto.points.end() - limit);
    return json(dto);
}

// Creates the year when it is missing. The reference points into the map, so callers can change an
// instalment in place and the reference survives later insertions.
TvaAcomptesDto& acomptesOf(State& state, std::int64_t year)
{
    auto it = state.acomptes.find(year);
    if (it != state.acomptes.end())
        return it->second;
    // A year without history: 55 % and 40 % of last year's VAT.
    TvaAcomptesDto dto;
    dto.year = year;
    // The same base for every generated year: 8420.00 * 0.55 = 4631.00 and 8420.00 * 0.40 =
    // 3368.00.
    dto.baseAmount = 8420.0;
    dto.acomptes = {{1, std::to_string(year) + "-07-15", 4631.0, 4631.0, "pending", std::nullopt},
                    {2, std::to_string(year) + "-12-15", 3368.0, 3368.0, "pending", std::nullopt}};
    return state.acomptes.emplace(year, dto).first->second;
}

FakeReply acomptes(State& state, const RecordedRequest& request)
{
    const std::int64_t year = segmentInt(request, 0);
    // Also catches the -1 segmentInt gives for a year that is not a number, before acomptesOf
    // would store it.
    if (year < 1900)
        return FakeReply::error(400, "Année invalide.");
    return json(acomptesOf(state, year));
}

// A year still open in the company's ledger is estimated from its books at
// each read (its status, amount kept and notes stay the return's); a closed
// one keeps the figures it was closed with.
FakeReply estimate(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    const std::int64_t year = numtext::parseInteger(request.queryParam("fiscalYearId").value_or("")).value_or(-1);
    const auto it = state.estimates.find(year);
    if (it == state.estimates.end())
        return FakeReply::error(404, "Exercice introuvable.");
    // A copy: the figures recomputed below go into the answer only, and the stored estimate keeps
    // its own.
    IsEstimateDto answer = it->second;
    if (const auto fiscalYear = fiscalYearOf(books, year); fiscalYear && fiscalYear->status == std::optional<std::string>("open")) {
        const CorporateTaxFigures figures = corporateTaxFigures(books, *fiscalYear);
        answer.revenue = figures.revenue;
        answer.expenses = figures.expenses;
        answer.plannedDepreciation = figures.plannedDepreciation;
        answer.result = figures.result;
        answer.estimatedAmount = figures.estimatedAmount;
    }
    return json(answer);
}

FakeReply submissions(State& state, const RecordedRequest& request)
{
    const std::string type = request.queryParam("type").value_or("tva");
    EdiSubmissionsListDto dto;
    // Makes the list present even when nothing is added to it, so an empty result differs from an
    // absent list.
    dto.submissions.emplace();
    if (type == "is") {
        // From the highest fiscal year id down; estimates without a return are passed over.
        for (auto it = state.estimates.rbegin(); it != state.estimates.rend(); ++it) {
            const IsEstimateDto& e = it->second;
            if (!e.id)
                continue;
            EdiSubmissionSummaryDto s;
            s.id = *e.id;
            s.declarationType = "is";
            s.periodLabel = e.periodLabel;
            s.status = e.status;
            s.accountingEntryId = e.accountingEntryId;
            dto.submissions->push_back(s);
        }
    } else {
        for (auto it = state.vatReturns.rbegin(); it != state.vatReturns.rend(); ++it) {
            const VatReturn& r = it->second;
            const QDate from = parseIso(r.start);
            EdiSubmissionSummaryDto s;
            s.id = r.id;
            s.declarationType = "tva";
            s.periodLabel = labelOf(from, spanBetween(from, parseIso(r.end)));
            s.periodStart = r.start;
            s.periodEnd = r.end;
            s.status = r.status;
            s.accountingEntryId = r.accountingEntryId;
            dto.submissions->push_back(s);
        }
    }
    return json(dto);
}

// ---- Writes ------------------------------------------------------------------------------------

// The day a return's entry is booked: the company's day, or the period's end when that is later.
std::string bookingDay(CompanyBooks& books, const std::string& periodEnd)
{
    // Comparing as text works because both dates are yyyy-MM-dd. For a period ending 2025-01-31,
    // the entry is dated 2025-02-10 when that is today, but 2025-01-31 when today is 2025-01-20.
    return std::max(books.today(), periodEnd);
}

// A validated VAT return's entry: the VAT collected against the VAT
// deductible, the credit brought in and what is due or carried forward (the
// totals the server computes from the boxes); no lines for a return without
// any amount.
FakeAccountingBook::NewEntry vatReturnEntry(CompanyBooks& books, const VatReturn& r)
{
    TvaBoxesDto b = r.boxes;
    computeTotals(b);
    const QDate start = parseIso(r.start);
    FakeAccountingBook::NewEntry entry;
    entry.date = bookingDay(books, r.end);
    entry.journalCode = "OD";
    entry.journalLabel = "Opérations diverses";
    QString period = QString::fromStdString(labelOf(start, spanBetween(start, parseIso(r.end))));
    // Only a month's name takes a small letter inside the sentence; "T1" and "Année" keep their
    // capital.
    if (spanBetween(start, parseIso(r.end)) == Span::month)
        period[0] = period[0].toLower();
    entry.description = "Déclaration de TVA " + period.toStdString();
    entry.sourceType = "vat_return";
    entry.sourceRef = "TVA-" + r.start.substr(0, 7);
    const std::pair<const char*, std::int64_t> moves[] = {
        {"445710", cents(b.line16TotalTvaBrute)},
        {"445620", -cents(b.line19Immobilisations)},
        {"445660", -(cents(b.line20AutresBiensServices) + cents(b.line21AutreTvaADeduire) + cents(b.line2cSommesAImputer))},
        {"445670", cents(b.line25CreditTva) - cents(b.line22CreditAnterieur)},
        {"445510", -cents(b.line28TvaNetteDue)},
    };
    // Matched to the moves by index, so both lists must keep the same order and length.
    const char* labels[] = {"TVA collectée", "TVA déductible sur immobilisations", "TVA déductible", "Crédit de TVA",
                            "TVA à décaisser"};
    for (std::size_t i = 0; i < std::size(moves); ++i)
        if (moves[i].second != 0)
            entry.lines.push_back(FakeAccountingBook::Line::of(moves[i].first, moves[i].second, labels[i]));
    return entry;
}

// Books a validated VAT return; answers the entry's id, nothing for a return without any amount.
std::optional<std::int64_t> bookVatReturn(CompanyBooks& books, const VatReturn& r)
{
    const auto entry = vatReturnEntry(books, r);
    return entry.lines.empty() ? std::nullopt : books.ledger()->book(entry);
}

// A sample return's entry `entryId` made to book what the return declares on
// the company's day, where the day moved the months it declares: in the
// journal, or in the opening entry that carries it when the day moved it
// before the open year.
void rebookVatReturn(CompanyBooks& books, const VatReturn& r, std::int64_t entryId)
{
    const auto entry = vatReturnEntry(books, r);
    if (!books.ledger()->rebook(entryId, entry))
        books.ledger()->rebookMovedOut(entryId, entry);
}

// Books an entry of two lines, `debit` against `credit`, for `amount` euros;
// nothing for no amount.
std::optional<std::int64_t> bookPair(CompanyBooks& books, const std::string& date, const std::string& description,
                                     const char* sourceType, const std::string& sourceRef, const char* debit,
                                     const char* credit, double amount)
{
    // Tested after rounding, so less than half a cent books nothing either. The caller then keeps
    // no entry id, and a later withdrawal has nothing to take out.
    const std::int64_t value = cents(amount);
    if (value <= 0)
        return std::nullopt;
    FakeAccountingBook::NewEntry entry;
    entry.date = date;
    entry.journalCode = "OD";
    entry.journalLabel = "Opérations diverses";
    entry.description = description;
    entry.sourceType = sourceType;
    entry.sourceRef = sourceRef;
    entry.lines = {FakeAccountingBook::Line::of(debit, value, description),
                   FakeAccountingBook::Line::of(credit, -value, description)};
    return books.ledger()->book(entry);
}

// The refusal of a write into a closed year's books.
std::string closedYear(const FiscalYearFullDto& year)
{
    return "L'exercice " + year.startDate.value_or("").substr(0, 4) + " est clôturé : sa déclaration ne peut plus être modifiée.";
}

// Takes a withdrawn validation's entry out of the journal.
void unbook(CompanyBooks& books, std::optional<std::int64_t>& entryId)
{
    // Takes the owner's field by reference and clears it, so that the return stops naming an entry
    // that is gone. A return validated without any amount has no entry and passes through
    // unchanged.
    if (entryId)
        books.ledger()->unbook(*entryId);
    entryId.reset();
}

FakeReply saveConfig(State& state, const RecordedRequest& request)
{
    const auto body = readBody<EdiConfigDto>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    // Replaces the whole configuration: what the body leaves out is not kept from the previous
    // one.
    state.config = *body;
    return FakeReply::json(200, "{}");
}

FakeReply saveVat(State& state, const RecordedRequest& request)
{
    const std::string startText = request.queryParam("start").value_or("");
    const std::string endText = request.queryParam("end").value_or("");
    const QDate start = parseIso(startText);
    const QDate end = parseIso(endText);
    if (!start.isValid() || !end.isValid() || end < start)
        return FakeReply::error(400, "Période invalide.");
    const auto boxes = readBody<TvaBoxesDto>(request);
    if (!boxes)
        return FakeReply::error(400, "Corps de requête invalide.");
    auto it = state.vatReturns.find(startText);
    // Tested before anything changes, so a refused save leaves the validated return and its entry
    // as they were.
    if (it != state.vatReturns.end() && it->second.status == "validated")
        return FakeReply::error(409, "Cette période est déjà validée : annulez la validation pour la modifier.");
    // The id is given at the first save only; saving the same start again keeps it and replaces
    // the end and the boxes.
    if (it == state.vatReturns.end()) {
        VatReturn created;
        created.id = state.nextId++;
        created.start = startText;
        it = state.vatReturns.emplace(startText, created).first;
    }
    it->second.end = endText;
    it->second.status = "draft";
    it->second.boxes = *boxes;
    return json(SaveAnswer {it->second.id, "draft"});
}

// The id is the segment before "validate". The booked entry is what unvalidateVat later removes,
// so its id must be stored on the return.
FakeReply validateVat(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    VatReturn* r = returnWithId(state, segmentInt(request, 1));
    if (!r)
        return FakeReply::error(404, "Déclaration introuvable.");
    if (r->status == "validated")
        return FakeReply::error(409, "Déclaration déjà validée.");
    r->status = "validated";
    // Stays empty for a return without any amount, which is validated all the same.
    r->accountingEntryId = bookVatReturn(books, *r);
    const QDate start = parseIso(r->start);
    // The next period has the same length as this one: after a return from 2025-01-01 to
    // 2025-03-31 come 2025-04-01 and 2025-06-30.
    const auto [nextStart, nextEnd] = periodOf(parseIso(r->end).addDays(1), spanBetween(start, parseIso(r->end)));
    return json(TvaValidateResult {true, r->accountingEntryId, iso(nextStart), iso(nextEnd)});
}

// Only the status and the entry change. The boxes stay, so the draft can be corrected through
// saveVat and validated again.
FakeReply unvalidateVat(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    VatReturn* r = returnWithId(state, segmentInt(request, 1));
    if (!r)
        return FakeReply::error(404, "Déclaration introuvable.");
    if (r->status != "validated")
        return FakeReply::error(409, "Cette déclaration n'est pas validée.");
    r->status = "draft";
    unbook(books, r->accountingEntryId);
    return FakeReply::json(200, R"({"success":true})");
}

FakeReply vatPdf(State& state, const RecordedRequest& request)
{
    const VatReturn* r = returnWithId(state, segmentInt(request, 1));
    if (!r)
        return FakeReply::error(404, "Déclaration introuvable.");
    FakeReply reply;
    reply.contentType = "application/pdf";
    // Built from the stored return alone, so the same return downloads the same bytes each time.
    reply.body = "%PDF-1.4\n% Atelier Vert SARL - CA3 " + r->start + " / " + r->end + "\n1 0 obj << /Type /Catalog >> endobj\n"
                 "% TVA nette due " + numtext::twoDecimals(r->boxes.line28TvaNetteDue) + "\n%%EOF\n";
    return reply;
}

// The path ends in year then half, so the half is segment 0 and the year segment 1.
FakeReply validateAcompte(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    const std::int64_t year = segmentInt(request, 1);
    const std::int64_t half = segmentInt(request, 0);
    const auto body = readBody<TvaAcompteBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    if (year < 1900)
        return FakeReply::error(400, "Année invalide.");
    for (auto& a : acomptesOf(state, year).acomptes) {
        if (a.half != half)
            continue;
        // Checked before the amount, so a second request gets 409 even when its amount would be
        // refused too, and the entry is not booked twice.
        if (a.status == "validated")
            return FakeReply::error(409, "Cet acompte est déjà validé.");
        if (body->amount <= 0)
            return FakeReply::error(422, "Le montant de l'acompte doit être positif.");
        // The amount sent replaces the proposed one and is what gets booked.
        a.amount = body->amount;
        a.status = "validated";
        // The instalment is owed to the State from its due date (or today, when later).
        a.accountingEntryId = bookPair(books, bookingDay(books, a.dueDate), "Acompte de TVA " + std::to_string(half) + "/" + std::to_string(year),
                                       "vat_instalment", std::to_string(year) + "-" + std::to_string(half), "445810",
                                       "445510", a.amount);
        return FakeReply::json(200, R"({"success":true})");
    }
    return FakeReply::error(404, "Acompte introuvable.");
}

IsEstimateDto* estimateWithReturn(State& state, std::int64_t id)
{
    // An empty optional never equals an id, so estimates without a return are not matched.
    for (auto& [year, e] : state.estimates)
        if (e.id == id)
            return &e;
    return nullptr;
}

FakeReply saveIs(State& state, const RecordedRequest& request)
{
    const auto body = readBody<IsSaveBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    // Fiscal years come from the sample only; a save does not create one.
    const auto it = state.estimates.find(body->fiscalYearId);
    if (it == state.estimates.end())
        return FakeReply::error(404, "Exercice introuvable.");
    IsEstimateDto& e = it->second;
    if (e.status == "validated")
        return FakeReply::error(409, "Déclaration d'IS déjà validée.");
    // Kept from one save to the next. After a deletion the next save takes a fresh id, so the old
    // one is not reused.
    if (!e.id)
        e.id = state.nextId++;
    e.status = "draft";
    e.validatedAmount = body->validatedAmount;
    e.notes = body->notes;
    return json(SaveAnswer {*e.id, "draft"});
}

FakeReply validateIs(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    IsEstimateDto* e = estimateWithReturn(state, segmentInt(request, 1));
    if (!e)
        return FakeReply::error(404, "Déclaration introuvable.");
    if (e->status == "validated")
        return FakeReply::error(409, "Déclaration d'IS déjà validée.");
    // Only a year known to be closed blocks the validation; one the books do not know passes and
    // is booked on the company's day.
    const auto year = fiscalYearOf(books, e->fiscalYearId);
    if (year && year->status == std::optional<std::string>("closed"))
        return FakeReply::error(409, closedYear(*year));
    e->status = "validated";
    // The tax retained is a charge of the year, owed to the State.
    const std::string day = year && year->endDate ? *year->endDate : books.today();
    e->accountingEntryId = bookPair(books, day, "Impôt sur les sociétés " + e->periodLabel, "is_return",
                                    std::to_string(e->fiscalYearId), "695000", "444000", e->validatedAmount);
    return FakeReply::json(200, R"({"success":true})");
}

FakeReply unvalidateIs(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    IsEstimateDto* e = estimateWithReturn(state, segmentInt(request, 1));
    if (!e)
        return FakeReply::error(404, "Déclaration introuvable.");
    if (e->status != "validated")
        return FakeReply::error(409, "Cette déclaration n'est pas validée.");
    // Withdrawing would take an entry out of books that are already closed, so the year is checked
    // before anything changes.
    if (const auto year = fiscalYearOf(books, e->fiscalYearId); year && year->status == std::optional<std::string>("closed"))
        return FakeReply::error(409, closedYear(*year));
    e->status = "draft";
    unbook(books, e->accountingEntryId);
    return FakeReply::json(200, R"({"success":true})");
}

FakeReply deleteSubmission(State& state, const RecordedRequest& request)
{
    const std::int64_t id = segmentInt(request, 0);
    if (VatReturn* r = returnWithId(state, id)) {
        if (r->status != "draft")
            return FakeReply::error(409, "Seuls les brouillons peuvent être supprimés.");
        // This destroys the return `r` points to, so it must not be used afterwards.
        state.vatReturns.erase(r->start);
        return FakeReply::json(200, "{}");
    }
    if (IsEstimateDto* e = estimateWithReturn(state, id)) {
        if (e->status != "draft")
            return FakeReply::error(409, "Seuls les brouillons peuvent être supprimés.");
        // Only the return goes. The year's estimate stays in the map, because saveIs needs it
        // there to start a new return.
        e->id.reset();
        e->status = "estimate";
        return FakeReply::json(200, "{}");
    }
    return FakeReply::error(404, "Déclaration introuvable.");
}

} // namespace

namespace {

// The order of the steps matters: the month history comes before the returns, whose figures may be
// drawn from it through ledgerOver, and each return is stored before the next one looks for its
// prior credit.
std::shared_ptr<State> loadState(const std::string& fixturesDir, CompanyBooks& books)
{
    auto state = std::make_shared<State>();
    const std::filesystem::path dir = std::filesystem::path(fixturesDir) / "tax-returns";
    const SampleShift& shift = books.shift();
    // The returns' months move by whole months and the instalments' years by
    // whole years: they are read as written and moved field by field.
    const auto raw = [&dir](const char* name) { return readFile(dir / name).value_or(std::string()); };

    state->config = wire::readRecord<EdiConfigDto>(readSample(dir / "config.json", shift).value_or(std::string()));
    auto history = wire::readRecord<HistoryFile>(raw("vat-history.json"));
    for (HistoryMonth& month : history.months) {
        // Moved first, since the new start is the key in both the history and the returns.
        month.periodStart = iso(shift.month(parseIso(month.periodStart)));
        if (month.paidAt)
            month.paidAt = shift.date(*month.paidAt);
        if (month.booked)
            state->history[month.periodStart] = *month.booked;
    }
    // An entry of the sample that the journal does not hold (booked in the
    // closed year, or moved there by the company's day) is not named.
    const auto ledger = books.ledger();
    const auto inJournal = [&ledger](std::optional<std::int64_t> id) {
        return id && ledger->entry(*id) ? id : std::nullopt;
    };
    // The stored returns, in month order so that each carries the previous credit.
    for (const HistoryMonth& month : history.months) {
        // A month without a return still served above, through its booked figures.
        if (!month.returnId || !month.returnStatus)
            continue;
        const QDate start = parseIso(month.periodStart);
        VatReturn r;
        r.id = *month.returnId;
        r.start = month.periodStart;
        r.end = iso(start.addMonths(1).addDays(-1));
        r.status = *month.returnStatus;
        r.accountingEntryId = inJournal(month.accountingEntryId);
        r.paidAt = month.paidAt;
        // Declared figures take precedence over the ledger's; the credit comes from the returns
        // stored in earlier turns of this loop.
        r.boxes = boxesFrom(month.declared.value_or(ledgerOver(*state, books, start, parseIso(r.end))),
                            creditBefore(*state, start));
        // Its entry books what it declares, on the day the sample booked it.
        if (month.accountingEntryId)
            rebookVatReturn(books, r, *month.accountingEntryId);
        state->vatReturns[r.start] = r;
        // Keeps new ids above the sample's: a return with id 120 makes the next one 121.
        state->nextId = std::max(state->nextId, r.id + 1);
    }
    auto sampleAcomptes = wire::readRecord<TvaAcomptesDto>(raw("tva-acomptes.json"));
    sampleAcomptes.year += shift.years();
    for (auto& a : sampleAcomptes.acomptes) {
        a.dueDate = iso(parseIso(a.dueDate).addYears(shift.years()));
        a.accountingEntryId = inJournal(a.accountingEntryId);
    }
    state->acomptes[sampleAcomptes.year] = sampleAcomptes;
    // Taken by value because the label and the entry id are changed before it is stored; the
    // fiscal year id stays as written.
    for (IsEstimateDto e : history.isEstimates) {
        e.periodLabel = shift.text(e.periodLabel);
        e.accountingEntryId = inJournal(e.accountingEntryId);
        state->estimates[e.fiscalYearId] = e;
        if (e.id)
            state->nextId = std::max(state->nextId, *e.id + 1);
    }
    return state;
}

} // namespace

// Adds no routes and does not attach the result to the books, but it does change them: loading
// rebooks the entries of the sample's returns.
std::shared_ptr<FakeTaxReturns> loadTaxReturns(const std::string& fixturesDir, CompanyBooks& books)
{
    return std::make_shared<FakeTaxReturns>(loadState(fixturesDir, books));
}

std::shared_ptr<FakeTaxReturns> installTaxReturns(FakeServer& server, TaxReturnsFakeOptions options)
{
    // Loading reads and rebooks the ledger, so the server must already have its company books.
    const auto books = server.books();
    auto state = loadState(options.fixturesDir, *books);
    state->writeLog = options.writeLog;
    // Only needed while registering: each route keeps its own share of the state, so this object
    // may go away when the function ends.
    const StateRoutes<State> routes(server, state);

    routes.read("GET", "/api/v1/edi/status", status);
    routes.read("GET", "/api/v1/edi/config", [](State& s, const RecordedRequest&) { return json(s.config); });
    routes.read("GET", "/api/v1/edi/tva/period",
                [books](State& s, const RecordedRequest& request) { return period(s, request, *books); });
    routes.read("GET", "/api/v1/edi/tva/ledger-values",
                [books](State& s, const RecordedRequest& request) { return ledgerValues(s, request, *books); });
    routes.read("GET", "/api/v1/edi/tva/credit-history", creditHistory);
    routes.read("GET", "/api/v1/edi/tva/acomptes/{year}", acomptes);
    routes.read("GET", "/api/v1/edi/tva/{id}/pdf", vatPdf);
    routes.read("GET", "/api/v1/edi/is/estimate",
                [books](State& s, const RecordedRequest& request) { return estimate(s, request, *books); });
    routes.read("GET", "/api/v1/edi/submissions", submissions);
    routes.write("PUT", "/api/v1/edi/config", saveConfig);
    routes.write("POST", "/api/v1/edi/tva/save", saveVat);
    // Gives handlers that need the books the two-argument form StateRoutes expects. Each closure
    // shares ownership of the books, which therefore live as long as the routes.
    const auto withBooks = [books](FakeReply (*write)(State&, const RecordedRequest&, CompanyBooks&)) {
        return [books, write](State& s, const RecordedRequest& request) { return write(s, request, *books); };
    };
    routes.write("POST", "/api/v1/edi/tva/{id}/validate", withBooks(validateVat));
    routes.write("POST", "/api/v1/edi/tva/{id}/unvalidate", withBooks(unvalidateVat));
    routes.write("POST", "/api/v1/edi/tva/acomptes/{year}/{half}", withBooks(validateAcompte));
    routes.write("POST", "/api/v1/edi/is/save", saveIs);
    routes.write("POST", "/api/v1/edi/is/{id}/validate", withBooks(validateIs));
    routes.write("POST", "/api/v1/edi/is/{id}/unvalidate", withBooks(unvalidateIs));
    routes.write("DELETE", "/api/v1/edi/submissions/{id}", deleteSubmission);

    auto taxReturns = std::make_shared<FakeTaxReturns>(state);
    // The handle shares the routes' state, so whoever reaches the returns through the books sees
    // each write a request makes.
    books->attach(taxReturns);
    return taxReturns;
}

} // namespace vermix::testing
