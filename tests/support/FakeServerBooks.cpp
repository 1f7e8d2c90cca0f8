#include "support/FakeServerBooks.hpp"

#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/FakeServerTreasury.hpp"

#include "Models/NumberText.hpp"

#include <QDate>
#include <QString>

namespace vermix::testing {

int yearsFromSample(const std::string& today)
{
    const QDate day = QDate::fromString(QString::fromStdString(today), Qt::ISODate);
    const QDate sample = QDate::fromString(QString::fromLatin1(kSampleToday), Qt::ISODate);
    return day.isValid() ? day.year() - sample.year() : 0;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Four digits from `at` that no other digit touches: their value, else -1.
int yearAt(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size() || (at > 0 && isDigit(text[at - 1])) || (at + 4 < text.size() && isDigit(text[at + 4])))
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

std::string shiftYears(std::string_view json, int years)
{
    if (years == 0)
        return std::string(json);
    std::string out;
    out.reserve(json.size());
    std::string_view lastText; // the latest text read: a key when a colon follows
    std::string_view key;      // the key whose value is being read
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            const std::size_t start = ++i;
            out += c;
            while (i < json.size() && json[i] != '"') {
                if (json[i] == '\\' && i + 1 < json.size()) {
                    out += json.substr(i, 2);
                    i += 2;
                    continue;
                }
                const int year = isDigit(json[i]) ? yearAt(json, i) : -1;
                // "2000,49" or "2000.00" is an amount, not a year; a date may be of the last century.
                const bool amount = i + 5 < json.size() && (json[i + 4] == ',' || json[i + 4] == '.') && isDigit(json[i + 5]);
                const bool date = i + 10 <= json.size() && json[i + 4] == '-' && json[i + 7] == '-' && isDigit(json[i + 5])
                    && isDigit(json[i + 8]);
                if (year <= 2099 && (year >= 2000 || (date && year >= 1900)) && !amount) {
                    const int moved = year + years;
                    out += std::to_string(moved);
                    i += 4;
                    if (json.substr(i, 6) == "-02-29" && !QDate::isLeapYear(moved)) {
                        out += "-02-28";
                        i += 6;
                    }
                    continue;
                }
                out += json[i++];
            }
            lastText = json.substr(start, i - start);
            if (i < json.size())
                out += json[i++];
            continue;
        }
        if (c == ':') {
            key = lastText;
        } else if (c == ',' || c == '{' || c == '[' || c == '}' || c == ']') {
            key = {};
        } else if (isDigit(c) && endsWith(key, "year")) {
            const int year = yearAt(json, i);
            if (year >= 1900 && year <= 2099 && (i + 4 >= json.size() || json[i + 4] != '.')) {
                out += std::to_string(year + years);
                i += 4;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::string movedText(std::string_view text, int years)
{
    const std::string moved = shiftYears("\"" + std::string(text) + "\"", years);
    return moved.substr(1, moved.size() - 2);
}

std::optional<std::string> readSample(const std::filesystem::path& file, int years)
{
    auto text = readFile(file);
    if (text && file.extension() == ".json")
        *text = shiftYears(*text, years);
    return text;
}

CompanyBooks::CompanyBooks(std::string fixturesDir, std::string today)
    : m_fixturesDir(std::move(fixturesDir))
    , m_today(std::move(today))
    , m_years(yearsFromSample(m_today))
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

// The returns read the ledger as they load: loaded outside the lock, as held() does.
std::shared_ptr<FakeTaxReturns> CompanyBooks::taxReturns()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_taxReturns)
            return m_taxReturns;
    }
    auto loaded = loadTaxReturns(m_fixturesDir, *this);
    std::lock_guard lock(m_mutex);
    if (!m_taxReturns)
        m_taxReturns = std::move(loaded);
    return m_taxReturns;
}

template <class Fake>
void CompanyBooks::put(std::shared_ptr<Fake>& slot, std::shared_ptr<Fake> fake)
{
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
    for (const QChar c : QString::fromStdString(text).normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toUpper();
    return out.toStdString();
}

} // namespace

std::optional<std::int64_t> bookInvoice(CompanyBooks& books, const PostedInvoice& invoice)
{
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
    const std::int64_t sign = invoice.sale ? 1 : -1;
    const char* vat = invoice.sale ? "445710" : invoice.fixedAsset ? "445620" : "445660";
    entry.lines.push_back(line(partyAccountOf(invoice.sale, invoice.partyAccount), sign * ttc));
    entry.lines.push_back(line(invoice.account, -sign * ht));
    if (ttc != ht)
        entry.lines.push_back(line(vat, -sign * (ttc - ht)));
    return books.ledger()->book(entry);
}

std::optional<std::int64_t> bookSettlement(CompanyBooks& books, const Settlement& settlement)
{
    const std::int64_t amount = std::llround(settlement.amount * 100.0);
    if (amount == 0)
        return std::nullopt;
    const std::string party = partyAccountOf(settlement.sale, settlement.partyAccount);
    const std::string description = (amount < 0 ? "REGUL " : settlement.sale ? "VIR SEPA " : "VIR ")
        + bankWords(settlement.thirdParty) + (settlement.sale ? " FACT " : " ") + settlement.number;
    // What comes in from a customer, or goes out to a supplier.
    const std::int64_t received = settlement.sale ? amount : -amount;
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
    entry.lines.push_back(partyLine("512000", received, {}, description));
    entry.lines.push_back(partyLine(party, -received, settlement.thirdParty, settlement.number));
    return books.ledger()->book(entry);
}

std::string frenchAmount(double value)
{
    std::string plain = numtext::twoDecimals(value);
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative)
        plain.erase(0, 1);
    const auto point = plain.find('.');
    const std::string whole = plain.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += "\u202f";
        grouped += whole[i];
    }
    return (negative ? "-" : "") + grouped + "," + plain.substr(point + 1) + " €";
}

} // namespace vermix::testing
