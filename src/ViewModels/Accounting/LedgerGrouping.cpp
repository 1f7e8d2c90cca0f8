#include "ViewModels/Accounting/LedgerGrouping.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>
#include <unordered_map>

namespace vermix {

std::int64_t toCents(double euros)
{
    // The wire reader refuses non-finite numbers; the clamp only keeps absurd
    // magnitudes from overflowing.
    constexpr double kLimit = 9.0e16;
    const double cents = euros * 100.0;
    if (!(cents < kLimit))
        return std::int64_t(kLimit);
    if (!(cents > -kLimit))
        return -std::int64_t(kLimit);
    return std::llround(cents);
}

std::string LedgerAccountGroup::displayName() const
{
    if (accountLabel.empty())
        return accountNumber;
    return accountNumber + " - " + accountLabel;
}

bool LedgerAccountGroup::hasLetteredLine() const
{
    return std::any_of(lines.begin(), lines.end(), [](const LedgerDisplayLine& l) { return l.isLettered(); });
}

std::string LedgerClassGroup::label() const
{
    return ledgerClassLabel(classCode);
}

std::vector<const LedgerAccountGroup*> LedgerClassGroup::accounts() const
{
    std::vector<const LedgerAccountGroup*> out;
    out.reserve(accountCount());
    for (const auto& family : families)
        for (const auto& account : family.accounts)
            out.push_back(&account);
    return out;
}

std::size_t LedgerClassGroup::accountCount() const
{
    std::size_t n = 0;
    for (const auto& family : families)
        n += family.accounts.size();
    return n;
}

std::int64_t ledgerClassCode(std::string_view accountNumber)
{
    if (accountNumber.empty())
        return 0;
    const char first = accountNumber.front();
    if (first >= '0' && first <= '9')
        return first - '0';
    return 0;
}

std::string ledgerClassLabel(std::int64_t classCode)
{
    switch (classCode) {
    case 1: return "Classe 1 — Comptes de capitaux";
    case 2: return "Classe 2 — Comptes d'immobilisations";
    case 3: return "Classe 3 — Comptes de stocks et en-cours";
    case 4: return "Classe 4 — Comptes de tiers";
    case 5: return "Classe 5 — Comptes financiers";
    case 6: return "Classe 6 — Comptes de charges";
    case 7: return "Classe 7 — Comptes de produits";
    case 8: return "Classe 8 — Comptes spéciaux";
    default: return "Autres comptes";
    }
}

std::string ledgerFamilyKey(std::string_view accountNumber, std::int64_t classCode)
{
    if (classCode != 4)
        return {};
    for (const std::string_view prefix : {std::string_view("401"), std::string_view("411"), std::string_view("455")})
        if (accountNumber.substr(0, prefix.size()) == prefix)
            return std::string(prefix);
    return "4xx";
}

std::optional<std::string> ledgerFamilyLabel(std::string_view key, std::int64_t classCode)
{
    if (classCode != 4)
        return std::nullopt;
    if (key == "401")
        return "Fournisseurs (401)";
    if (key == "411")
        return "Clients (411)";
    if (key == "455")
        return "Comptes courants d'associés (455)";
    return "Autres comptes de tiers";
}

namespace {

std::string_view accountKey(const AccountingLedgerLineDto& line)
{
    return line.accountNumber ? std::string_view(*line.accountNumber) : kNoAccountNumber;
}

std::string_view dateKey(const AccountingLedgerLineDto& line)
{
    return line.entryDate ? std::string_view(*line.entryDate) : std::string_view();
}

// The sort key of a line, packed so that most comparisons touch no record:
// the first 16 bytes of the date big-endian (integer order is byte order, and
// UTF-8 byte order is code-point order), its length, the entry number.
// No member initialisers: large arrays of keys are allocated without being
// zeroed first, every key is written whole by sortKey().
struct SortKey {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t length;
    std::int64_t entryNo;
    std::int64_t debit; // cents, read with the key so the record is visited once
    std::int64_t credit;
    const AccountingLedgerLineDto* line;
};

std::uint64_t packBytes(std::string_view text, std::size_t from)
{
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        out <<= 8;
        if (from + i < text.size())
            out |= static_cast<unsigned char>(text[from + i]);
    }
    return out;
}

SortKey sortKey(const AccountingLedgerLineDto* line)
{
    const std::string_view date = dateKey(*line);
    SortKey key {};
    key.high = packBytes(date, 0);
    key.low = packBytes(date, 8);
    key.length = std::uint32_t(std::min<std::size_t>(date.size(), 0xFFFFFFFF));
    key.entryNo = line->entryNo;
    key.debit = toCents(line->debit);
    key.credit = toCents(line->credit);
    key.line = line;
    return key;
}

// Date text first (a missing date is the empty text), then the entry number.
bool comesBefore(const SortKey& a, const SortKey& b)
{
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    if (a.length <= 16 && b.length <= 16) {
        // Equal padded bytes: the shorter text is a prefix of the longer one.
        if (a.length != b.length)
            return a.length < b.length;
    } else {
        const std::string_view da = dateKey(*a.line);
        const std::string_view db = dateKey(*b.line);
        if (da != db)
            return da < db;
    }
    return a.entryNo < b.entryNo;
}

LedgerAccountGroup buildAccount(std::string_view key, std::span<SortKey> keys, const SharedLedgerLines& source)
{
    // The server usually sends each account already in date order.
    if (!std::is_sorted(keys.begin(), keys.end(), comesBefore))
        std::stable_sort(keys.begin(), keys.end(), comesBefore);

    LedgerAccountGroup account;
    account.accountNumber = std::string(key);
    account.source = source;
    account.lines.reserve(keys.size());
    std::int64_t running = 0;
    for (const SortKey& sorted : keys) {
        const AccountingLedgerLineDto* line = sorted.line;
        const std::int64_t debit = sorted.debit;
        const std::int64_t credit = sorted.credit;
        running += debit - credit;
        account.debitCents += debit;
        account.creditCents += credit;
        account.lines.push_back(LedgerDisplayLine {line, running});
    }
    account.endingCents = running;
    if (!keys.empty() && keys.front().line->accountLabel)
        account.accountLabel = *keys.front().line->accountLabel;
    return account;
}

} // namespace

std::vector<LedgerClassGroup> groupLedger(const SharedLedgerLines& lines)
{
    std::vector<LedgerClassGroup> classes;
    if (!lines || lines->empty())
        return classes;

    // 1. Lines by account key, keeping their order in the list. Two passes
    // over the records in memory order (visiting them account by account is
    // what costs on large ledgers): one counts the lines of each account, the
    // other packs what later steps compare or add up into per-account arrays
    // sized exactly, small enough for the allocator to recycle.
    const std::size_t n = lines->size();
    std::vector<std::string_view> keys;
    std::vector<std::size_t> counts;
    std::vector<std::uint32_t> owner(n);
    std::unordered_map<std::string_view, std::uint32_t> indexOf;
    std::string_view lastKey;
    std::uint32_t lastIndex = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view key = accountKey((*lines)[i]);
        if (i == 0 || key != lastKey) {
            auto [it, inserted] = indexOf.try_emplace(key, std::uint32_t(keys.size()));
            if (inserted) {
                keys.push_back(key);
                counts.push_back(0);
            }
            lastKey = key;
            lastIndex = it->second;
        }
        owner[i] = lastIndex;
        ++counts[lastIndex];
    }
    std::vector<std::vector<SortKey>> members(keys.size());
    for (std::size_t a = 0; a < keys.size(); ++a)
        members[a].reserve(counts[a]);
    for (std::size_t i = 0; i < n; ++i)
        members[owner[i]].push_back(sortKey(&(*lines)[i]));

    // 2–3. One group per account, in account-number order.
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    // 4–6. Classes ascending; accounts arrive in number order, so a class and
    // its families fill in that order too.
    for (const std::size_t index : order) {
        LedgerAccountGroup account = buildAccount(keys[index], members[index], lines);
        const std::int64_t code = ledgerClassCode(account.accountNumber);
        auto classIt = std::lower_bound(classes.begin(), classes.end(), code,
                                        [](const LedgerClassGroup& c, std::int64_t v) { return c.classCode < v; });
        if (classIt == classes.end() || classIt->classCode != code) {
            LedgerClassGroup group;
            group.classCode = code;
            classIt = classes.insert(classIt, std::move(group));
        }
        std::string familyKey = ledgerFamilyKey(account.accountNumber, code);
        auto& families = classIt->families;
        auto familyIt = std::lower_bound(families.begin(), families.end(), familyKey,
                                         [](const LedgerFamilyGroup& f, const std::string& v) { return f.key < v; });
        if (familyIt == families.end() || familyIt->key != familyKey) {
            LedgerFamilyGroup family;
            family.label = ledgerFamilyLabel(familyKey, code);
            family.key = std::move(familyKey);
            familyIt = families.insert(familyIt, std::move(family));
        }
        classIt->debitCents += account.debitCents;
        classIt->creditCents += account.creditCents;
        familyIt->debitCents += account.debitCents;
        familyIt->creditCents += account.creditCents;
        familyIt->accounts.push_back(std::move(account));
    }
    return classes;
}

std::vector<const LedgerAccountGroup*> allLedgerAccounts(const std::vector<LedgerClassGroup>& classes)
{
    std::vector<const LedgerAccountGroup*> out;
    for (const auto& group : classes)
        for (const auto& family : group.families)
            for (const auto& account : family.accounts)
                out.push_back(&account);
    return out;
}

} // namespace vermix
