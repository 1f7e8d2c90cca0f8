/*
 * Holds one shared state object per module of the sample company and turns invoices and payments
 * into ledger entries. A state is either attached by an installed module or read from the fixtures
 * at its first use, and later readers get the same object. One mutex guards the pointers and the
 * default account; loading, sign-in lookups and member reads run after it is released, since they
 * can call back into the books. Amounts come in as euros, are rounded to whole cents once, and are
 * booked as signed lines, debit positive, that sum to zero.
 */
#include "support/FakeServerBooks.hpp"

#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/FakeServerTreasury.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <filesystem>

namespace vermix::testing {

// The date is the company's fixed day and only the time of day comes from the clock. The T and the
// Z stand in quotes in the format so that Qt copies them as they are.
std::string companyNow(const CompanyBooks& books)
{
    return books.today() + QDateTime::currentDateTimeUtc().toString(QStringLiteral("'T'HH:mm:ss'Z'")).toStdString();
}

// Start and end move by whole years, the closing stamp by days, and then the closing is checked
// against the moved end. An exception while reading gives an empty list.
std::vector<FiscalYearFullDto> sampleFiscalYears(const std::string& fixturesDir, const SampleShift& shift)
{
    const auto text = readFile(std::filesystem::path(fixturesDir) / "accounting" / "fiscal-years.json");
    std::vector<FiscalYearFullDto> years;
    try {
        years = wire::readRecord<FiscalYearsFullListDto>(text.value_or("")).fiscalYears.value_or(std::vector<FiscalYearFullDto> {});
    } catch (const std::exception&) {
        return {};
    }
    // An absent or unreadable date stays as it was. Where the target year has no 29 February,
    // addYears gives the 28th.
    const auto moved = [&shift](std::optional<std::string>& date) {
        const QDate day = QDate::fromString(QString::fromStdString(date.value_or("")), Qt::ISODate);
        if (day.isValid())
            date = day.addYears(shift.years()).toString(Qt::ISODate).toStdString();
    };
    for (auto& year : years) {
        if (year.name)
            year.name = shift.text(*year.name);
        moved(year.startDate);
        moved(year.endDate);
        // Closed as many days before the company's day as the sample's was, not before its end.
        if (year.closedAt && year.endDate) {
            // The end date has already moved at this point, and the comparison below relies on
            // that order.
            const std::string closed = shift.text(*year.closedAt);
            const std::string after = QDate::fromString(QString::fromStdString(*year.endDate), Qt::ISODate)
                                          .addDays(1)
                                          .toString(Qt::ISODate)
                                          .toStdString();
            // ISO dates compare as text in the order of time. With an end of 2025-12-31, a closing
            // moved to 2025-12-20T10:00:00Z becomes 2026-01-01T10:00:00Z: the day is raised, the
            // time kept. The min() stops substr from throwing on a stamp shorter than ten
            // characters. An unreadable end date makes `after` empty, and the closing is then
            // kept.
            year.closedAt = closed.substr(0, 10) < after ? after + closed.substr(std::min<std::size_t>(10, closed.size())) : closed;
        }
    }
    return years;
}

// The shift is built from m_today, not from the parameter, which has been moved from by then. This
// needs m_today to stay declared before m_shift, as members are initialised in the order of their
// declaration.
CompanyBooks::CompanyBooks(std::string fixturesDir, std::string today)
    : m_fixturesDir(std::move(fixturesDir))
    , m_today(std::move(today))
    , m_shift(kSampleToday, m_today)
{
}

// The slot's state, loaded from the fixtures when no module put one there. The
// load runs outside the lock (it reads files); should two threads race, one
// state wins and the other is dropped before anybody saw it.
template <class Fake>
std::shared_ptr<Fake> CompanyBooks::held(std::shared_ptr<Fake>& slot,
                                         std::shared_ptr<Fake> (*load)(const std::string&, const std::string&))
{
    {
        std::lock_guard lock(m_mutex);
        if (slot)
            return slot;
    }
    auto loaded = load(m_fixturesDir, m_today);
    std::lock_guard lock(m_mutex);
    // The slot is tested again because another thread may have loaded it, or a module attached its
    // own state, while this load ran without the lock.
    if (!slot)
        slot = std::move(loaded);
    return slot;
}

std::shared_ptr<FakeAccountingBook> CompanyBooks::ledger() { return held(m_ledger, &loadAccountingBook); }
std::shared_ptr<FakeTreasuryBank> CompanyBooks::bank() { return held(m_bank, &loadTreasuryBank); }
std::shared_ptr<FakeBilling> CompanyBooks::billing() { return held(m_billing, &loadBilling); }
std::shared_ptr<FakePurchases> CompanyBooks::purchases() { return held(m_purchases, &loadPurchases); }
std::shared_ptr<FakeFixedAssets> CompanyBooks::assets() { return held(m_assets, &loadFixedAssets); }
std::shared_ptr<FakeCompany> CompanyBooks::members() { return held(m_members, &loadCompany); }
std::shared_ptr<FakeSecurity> CompanyBooks::security() { return held(m_security, &loadSecurity); }

// The returns read the ledger as they load: loaded outside the lock, as held() does.
std::shared_ptr<FakeTaxReturns> CompanyBooks::taxReturns()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_taxReturns)
            return m_taxReturns;
    }
    // The loader receives the books themselves and asks them for the ledger, which locks m_mutex
    // again. A std::mutex cannot be locked twice by one thread, so holding it here would hang.
    auto loaded = loadTaxReturns(m_fixturesDir, *this);
    std::lock_guard lock(m_mutex);
    if (!m_taxReturns)
        m_taxReturns = std::move(loaded);
    return m_taxReturns;
}

template <class Fake>
void CompanyBooks::put(std::shared_ptr<Fake>& slot, std::shared_ptr<Fake> fake)
{
    // Whoever fetched the previous pointer goes on with that state; calls made from now on get the
    // new one. Modules should therefore ask the books at each use.
    std::lock_guard lock(m_mutex);
    slot = std::move(fake);
}

void CompanyBooks::attach(std::shared_ptr<FakeAccountingBook> ledger) { put(m_ledger, std::move(ledger)); }
void CompanyBooks::attach(std::shared_ptr<FakeTreasuryBank> bank) { put(m_bank, std::move(bank)); }
void CompanyBooks::attach(std::shared_ptr<FakeBilling> billing) { put(m_billing, std::move(billing)); }
void CompanyBooks::attach(std::shared_ptr<FakePurchases> purchases) { put(m_purchases, std::move(purchases)); }
void CompanyBooks::attach(std::shared_ptr<FakeFixedAssets> assets) { put(m_assets, std::move(assets)); }
void CompanyBooks::attach(std::shared_ptr<FakeCompany> members) { put(m_members, std::move(members)); }
void CompanyBooks::attach(std::shared_ptr<FakeAuth> auth) { put(m_auth, std::move(auth)); }
void CompanyBooks::attach(std::shared_ptr<FakeTaxReturns> taxReturns) { put(m_taxReturns, std::move(taxReturns)); }
void CompanyBooks::attach(std::shared_ptr<FakeSecurity> security) { put(m_security, std::move(security)); }

// The sign-in module and the default account are copied under the lock, then the module is asked
// without it. The default also answers when sign-in is installed but the request has no account
// there.
std::int64_t CompanyBooks::accountOf(const RecordedRequest& request) const
{
    std::shared_ptr<FakeAuth> auth;
    std::int64_t fallback = 0;
    {
        std::lock_guard lock(m_mutex);
        auth = m_auth;
        fallback = m_defaultAccount;
    }
    if (auth)
        if (const auto account = auth->accountFor(request))
            return account->id;
    return fallback;
}

void CompanyBooks::setDefaultAccount(std::int64_t accountId)
{
    std::lock_guard lock(m_mutex);
    m_defaultAccount = accountId;
}

bool CompanyBooks::twoFactorEnabled(std::int64_t accountId) const
{
    std::shared_ptr<FakeAuth> auth;
    {
        std::lock_guard lock(m_mutex);
        auth = m_auth;
    }
    return auth ? auth->twoFactorEnabled(accountId) : accountId == kOwnerAccount;
}

Caller CompanyBooks::callerOf(const RecordedRequest& request)
{
    Caller caller;
    caller.accountId = accountOf(request);
    // members() returns a copy of the list, so no lock is held during the loop. An account that
    // belongs to nobody keeps the defaults of Caller: no member id, an empty name and the role
    // "viewer". A member without an account matches no caller.
    for (const auto& member : members()->members())
        if (member.authUserId == caller.accountId) {
            caller.memberId = member.id;
            caller.role = member.role;
            caller.name = member.firstName + " " + member.lastName;
        }
    return caller;
}

namespace {

// A line of an invoice's entries: `amount` cents on the debit side when
// positive, on the credit side when negative, for the third party.
FakeAccountingBook::Line partyLine(const std::string& account, std::int64_t amount, const std::string& thirdParty,
                                   const std::string& label)
{
    FakeAccountingBook::Line l = FakeAccountingBook::Line::of(account, amount, label);
    // An empty name is stored as no third party, which is how the bank's own line is booked.
    l.thirdPartyName = thirdParty.empty() ? std::nullopt : std::optional(thirdParty);
    return l;
}

std::string partyAccountOf(bool sale, const std::string& account)
{
    return !account.empty() ? account : sale ? "411000" : "401000";
}

// A name as banks print it: capitals without accents.
std::string bankWords(const std::string& text)
{
    QString out;
    // Form D splits an accented letter into its base and a combining mark, and the marks are
    // dropped: "Hélène" gives "HELENE".
    for (const QChar c : QString::fromStdString(text).normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toUpper();
    return out.toStdString();
}

} // namespace

std::optional<std::int64_t> bookInvoice(CompanyBooks& books, const PostedInvoice& invoice)
{
    // Rounding rather than truncating matters here: 19.99 * 100.0 is slightly under 1999 in a
    // double, and a cast would lose a cent.
    const std::int64_t ttc = std::llround(invoice.amountTtc * 100.0);
    const std::int64_t ht = std::llround(invoice.amountHt * 100.0);
    const auto line = [&](const std::string& account, std::int64_t amount) {
        return partyLine(account, amount, invoice.thirdParty, invoice.number);
    };
    FakeAccountingBook::NewEntry entry;
    entry.date = invoice.date;
    entry.journalCode = invoice.sale ? "VE" : "HA";
    entry.journalLabel = invoice.sale ? "Ventes" : "Achats";
    entry.description = "Facture " + invoice.number + " " + invoice.thirdParty;
    entry.sourceType = invoice.sale ? "invoice" : "purchase";
    entry.sourceRef = invoice.number;
    // The sign turns the whole entry round. A sale of 120.00 with VAT and 100.00 without books
    // +12000, -10000 and -2000; the same purchase books -12000, +10000 and +2000. Negative amounts
    // reverse each of these once more.
    const std::int64_t sign = invoice.sale ? 1 : -1;
    const char* vat = invoice.sale ? "445710" : invoice.fixedAsset ? "445620" : "445660";
    entry.lines.push_back(line(partyAccountOf(invoice.sale, invoice.partyAccount), sign * ttc));
    entry.lines.push_back(line(invoice.account, -sign * ht));
    // VAT is the difference of the two rounded amounts, so the lines balance to the cent. Without
    // VAT there is no third line.
    if (ttc != ht)
        entry.lines.push_back(line(vat, -sign * (ttc - ht)));
    return books.ledger()->book(entry);
}

std::optional<std::int64_t> bookSettlement(CompanyBooks& books, const Settlement& settlement)
{
    const std::int64_t amount = std::llround(settlement.amount * 100.0);
    // An amount that rounds to zero cents stops here, before either the bank or the ledger is
    // touched.
    if (amount == 0)
        return std::nullopt;
    const std::string party = partyAccountOf(settlement.sale, settlement.partyAccount);
    const std::string description = (amount < 0 ? "REGUL " : settlement.sale ? "VIR SEPA " : "VIR ")
        + bankWords(settlement.thirdParty) + (settlement.sale ? " FACT " : " ") + settlement.number;
    // What comes in from a customer, or goes out to a supplier.
    const std::int64_t received = settlement.sale ? amount : -amount;
    // The bank goes first because the ledger entry's source reference carries the id it returns. A
    // supplier paid 50.00 gives `received` = -5000, recorded at the bank as -50.00.
    const std::int64_t bridgeId = books.bank()->record(
        {settlement.date, description, double(received) / 100.0, settlement.sale ? "customer" : "supplier",
         settlement.thirdParty, party});
    FakeAccountingBook::NewEntry entry;
    entry.date = settlement.date;
    entry.journalCode = "BQ";
    entry.journalLabel = "Banque du Rhône";
    entry.description = description;
    entry.sourceType = "bank";
    entry.sourceRef = "bridge:" + std::to_string(bridgeId);
    // For that supplier payment the lines are 512000 at -5000 and the supplier's account at +5000.
    entry.lines.push_back(partyLine("512000", received, {}, description));
    entry.lines.push_back(partyLine(party, -received, settlement.thirdParty, settlement.number));
    return books.ledger()->book(entry);
}

std::string frenchAmount(double value)
{
    std::string plain = numtext::twoDecimals(value);
    // The minus is taken off before grouping so that only digits are counted; left in, "-100"
    // would get a separator right after its sign.
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative)
        plain.erase(0, 1);
    const auto point = plain.find('.');
    const std::string whole = plain.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: in "8091" that is
        // before index 1, as 4 - 1 = 3.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += "\u202f";
        grouped += whole[i];
    }
    return (negative ? "-" : "") + grouped + "," + plain.substr(point + 1) + " €";
}

} // namespace vermix::testing
