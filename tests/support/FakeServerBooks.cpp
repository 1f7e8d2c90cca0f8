#include "support/FakeServerBooks.hpp"

#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerTreasury.hpp"

#include "Models/NumberText.hpp"

namespace vermix::testing {

CompanyBooks::CompanyBooks(std::string fixturesDir)
    : m_fixturesDir(std::move(fixturesDir))
{
}

// The slot's state, loaded from the fixtures when no module put one there. The
// load runs outside the lock (it reads files); should two threads race, one
// state wins and the other is dropped before anybody saw it.
template <class Fake>
std::shared_ptr<Fake> CompanyBooks::held(std::shared_ptr<Fake>& slot, std::shared_ptr<Fake> (*load)(const std::string&))
{
    {
        std::lock_guard lock(m_mutex);
        if (slot)
            return slot;
    }
    auto loaded = load(m_fixturesDir);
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

std::optional<std::int64_t> bookInvoice(CompanyBooks& books, const PostedInvoice& invoice)
{
    const std::int64_t ttc = std::llround(invoice.amountTtc * 100.0);
    const std::int64_t ht = std::llround(invoice.amountHt * 100.0);
    // One line: `amount` on the debit side when positive, on the credit side when negative.
    const auto line = [&](const char* account, std::int64_t amount) {
        FakeAccountingBook::Line l;
        l.accountNumber = account;
        l.thirdPartyName = invoice.thirdParty.empty() ? std::nullopt : std::optional(invoice.thirdParty);
        l.lineLabel = invoice.number;
        l.debitCents = std::max<std::int64_t>(amount, 0);
        l.creditCents = std::max<std::int64_t>(-amount, 0);
        return l;
    };
    FakeAccountingBook::NewEntry entry;
    entry.date = invoice.date;
    entry.journalCode = invoice.sale ? "VE" : "HA";
    entry.journalLabel = invoice.sale ? "Ventes" : "Achats";
    entry.description = "Facture " + invoice.number + " " + invoice.thirdParty;
    entry.sourceType = invoice.sale ? "invoice" : "purchase";
    entry.sourceRef = invoice.number;
    const std::int64_t sign = invoice.sale ? 1 : -1;
    entry.lines.push_back(line(invoice.sale ? "411000" : "401000", sign * ttc));
    entry.lines.push_back(line(invoice.account.c_str(), -sign * ht));
    if (ttc != ht)
        entry.lines.push_back(line(invoice.sale ? "445710" : "445660", -sign * (ttc - ht)));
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
