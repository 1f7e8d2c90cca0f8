#include "ViewModels/Accounting/LedgerGrouping.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace vermix {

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

} // namespace

std::vector<LedgerClassGroup> groupLedger(const SharedLedgerLines& lines)
{
    std::vector<LedgerClassGroup> classes;
    if (!lines || lines->empty())
        return classes;
    const LedgerLines& records = *lines;

    // 1. Each account's lines, in server order.
    std::unordered_map<std::string_view, std::size_t> indexOf;
    std::vector<std::string_view> keys;
    std::vector<std::vector<std::uint32_t>> members;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto [it, inserted] = indexOf.try_emplace(accountKey(records[i]), keys.size());
        if (inserted) {
            keys.push_back(it->first);
            members.emplace_back();
        }
        members[it->second].push_back(std::uint32_t(i));
    }

    // 2. Accounts in number order (text order), each one's lines by date
    // text then entry number, server order kept on ties.
    std::vector<std::size_t> order(keys.size());
    for (std::size_t a = 0; a < order.size(); ++a)
        order[a] = a;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    const auto before = [&records](std::uint32_t a, std::uint32_t b) {
        const AccountingLedgerLineDto& la = records[a];
        const AccountingLedgerLineDto& lb = records[b];
        if (const int c = dateKey(la).compare(dateKey(lb)); c != 0)
            return c < 0;
        return la.entryNo < lb.entryNo;
    };

    // 3. The display lines with their running balances, account after account.
    auto block = std::make_shared<LedgerDisplayBlock>();
    block->source = lines;
    block->lines.reserve(records.size());
    std::vector<LedgerAccountGroup> built(order.size());
    std::vector<std::size_t> from(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::vector<std::uint32_t>& indices = members[order[k]];
        std::stable_sort(indices.begin(), indices.end(), before);
        LedgerAccountGroup& account = built[k];
        account.accountNumber = std::string(keys[order[k]]);
        if (const OptionalText& label = records[indices.front()].accountLabel)
            account.accountLabel = std::string(*label);
        from[k] = block->lines.size();
        std::int64_t running = 0;
        for (const std::uint32_t i : indices) {
            const AccountingLedgerLineDto& line = records[i];
            const std::int64_t debit = toCents(line.debit);
            const std::int64_t credit = toCents(line.credit);
            account.debitCents += debit;
            account.creditCents += credit;
            running += debit - credit;
            block->lines.push_back(LedgerDisplayLine {&line, running});
        }
        account.endingCents = running;
    }
    const std::shared_ptr<const LedgerDisplayBlock> shared = std::move(block);
    for (std::size_t k = 0; k < built.size(); ++k)
        built[k].lines = LedgerAccountLines(shared, from[k], members[order[k]].size());

    // 4. Classes ascending; accounts arrive in number order, so a class and
    // its families fill in that order too.
    for (LedgerAccountGroup& account : built) {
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
