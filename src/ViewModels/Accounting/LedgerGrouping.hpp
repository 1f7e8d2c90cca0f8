#pragma once

// The general ledger grouped on the client: chart classes, the families of
// third-party accounts inside class 4, accounts with their lines in date
// order and a running balance per line.
//
// Money is added up in whole cents: a double sum of 50.01 - 50.00 is not
// 0.01, and float residue would show balanced accounts as "-0.00" in red.
// The groups point into the line list they were built from and share its
// ownership, and the display lines' block, so a copied account stays valid
// after the ledger is reloaded.

#include "Models/AccountingModels.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vermix {

using LedgerLines = std::vector<AccountingLedgerLineDto>;
using SharedLedgerLines = std::shared_ptr<const LedgerLines>;

// An amount in euros as whole cents (rounded half away from zero). Inline:
// grouping a ledger takes two per line.
inline std::int64_t toCents(double euros)
{
    // The wire reader refuses non-finite numbers; the clamp only keeps absurd
    // magnitudes from overflowing.
    constexpr double kLimit = 9.0e16;
    const double cents = euros * 100.0;
    if (!(cents < kLimit))
        return std::int64_t(kLimit);
    if (!(cents > -kLimit))
        return -std::int64_t(kLimit);
    // What llround gives, without its call: the part after the point is exact.
    const auto whole = std::int64_t(cents);
    const double rest = cents - double(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
}
inline double fromCents(std::int64_t cents) { return double(cents) / 100.0; }

// The account key of lines that carry no account number: an em dash.
inline constexpr std::string_view kNoAccountNumber = "\u2014";

// One ledger line as shown, with its account's running balance up to and
// including it.
struct LedgerDisplayLine {
    const AccountingLedgerLineDto* record = nullptr;
    std::int64_t balanceCents = 0;

    const AccountingLedgerLineDto& line() const { return *record; }
    double balance() const { return fromCents(balanceCents); }
    // Any letter code, even an empty one, marks the line as lettered.
    bool isLettered() const { return record->letterCode.has_value(); }
};

class LedgerLineOrder;

// An account's display lines, in (date, entry number) order, read like a span.
// They are sorted the first time they are read, from whichever thread: a
// screen shows a few accounts of a large ledger, and the rest need not be
// sorted before it paints. Their number is known without sorting.
class LedgerAccountLines {
public:
    LedgerAccountLines() noexcept = default;
    LedgerAccountLines(std::shared_ptr<const LedgerLineOrder> order, std::uint32_t account, std::size_t count) noexcept
        : m_order(std::move(order)), m_account(account), m_count(count)
    {
    }

    std::size_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    const LedgerDisplayLine* data() const; // sorts the account on first use
    const LedgerDisplayLine* begin() const { return data(); }
    const LedgerDisplayLine* end() const { return data() + m_count; }
    const LedgerDisplayLine& operator[](std::size_t i) const { return data()[i]; }
    const LedgerDisplayLine& front() const { return data()[0]; }
    const LedgerDisplayLine& back() const { return data()[m_count - 1]; }

private:
    std::shared_ptr<const LedgerLineOrder> m_order;
    std::uint32_t m_account = 0;
    std::size_t m_count = 0;
};

// The sort keys of one grouping's lines, account after account, in one block.
// An account's display lines are written over its keys when first read.
class LedgerLineOrder {
public:
    LedgerLineOrder(SharedLedgerLines source, std::unique_ptr<std::byte[]> keys, std::vector<std::uint32_t> begin, bool packed);
    LedgerLineOrder(const LedgerLineOrder&) = delete;
    LedgerLineOrder& operator=(const LedgerLineOrder&) = delete;

    const LedgerDisplayLine* lines(std::uint32_t account) const
    {
        if (m_sorted[account].load(std::memory_order_acquire))
            return reinterpret_cast<const LedgerDisplayLine*>(m_keys.get()) + m_begin[account];
        return sort(account);
    }

private:
    const LedgerDisplayLine* sort(std::uint32_t account) const;

    SharedLedgerLines m_source;
    std::unique_ptr<std::byte[]> m_keys;
    std::vector<std::uint32_t> m_begin; // per account, then the end
    bool m_packed = true;
    std::unique_ptr<std::atomic<bool>[]> m_sorted;
    mutable std::mutex m_sorting;
};

inline const LedgerDisplayLine* LedgerAccountLines::data() const
{
    return m_count == 0 ? nullptr : m_order->lines(m_account);
}

struct LedgerAccountGroup {
    std::string accountNumber;
    std::string accountLabel;
    LedgerAccountLines lines;
    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;
    std::int64_t endingCents = 0;

    double debitTotal() const { return fromCents(debitCents); }
    double creditTotal() const { return fromCents(creditCents); }
    double endingBalance() const { return fromCents(endingCents); }
    const std::string& identity() const { return accountNumber; }
    // "512000 - Banque", or the number alone when the label is empty.
    std::string displayName() const;
    bool hasLetteredLine() const;
};

struct LedgerFamilyGroup {
    std::string key;                  // "401", "411", "455", "4xx" in class 4; empty elsewhere
    std::optional<std::string> label; // class 4 only
    std::vector<LedgerAccountGroup> accounts;
    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;

    double debitTotal() const { return fromCents(debitCents); }
    double creditTotal() const { return fromCents(creditCents); }
    const std::string& identity() const { return key; }
};

struct LedgerClassGroup {
    std::int64_t classCode = 0;
    std::vector<LedgerFamilyGroup> families;
    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;

    double debitTotal() const { return fromCents(debitCents); }
    double creditTotal() const { return fromCents(creditCents); }
    std::int64_t identity() const { return classCode; }
    std::string label() const;
    // The accounts of every family, family after family.
    std::vector<const LedgerAccountGroup*> accounts() const;
    std::size_t accountCount() const;
};

// The class of an account: its first character as a decimal digit, else 0.
std::int64_t ledgerClassCode(std::string_view accountNumber);
// "Classe 1 — Comptes de capitaux" … "Classe 8 — Comptes spéciaux", else "Autres comptes".
std::string ledgerClassLabel(std::int64_t classCode);
// The family of an account inside its class ("401", "411", "455", "4xx"; empty outside class 4).
std::string ledgerFamilyKey(std::string_view accountNumber, std::int64_t classCode);
// The French label of a class-4 family; none in every other class.
std::optional<std::string> ledgerFamilyLabel(std::string_view key, std::int64_t classCode);

using SharedLedgerGroups = std::shared_ptr<const std::vector<LedgerClassGroup>>;

// Groups the lines: accounts in account-number order (text order), lines in
// (date, entry number) order, stable; classes ascending; families by key.
// Large ledgers are shared out among a few threads.
std::vector<LedgerClassGroup> groupLedger(const SharedLedgerLines& lines);
// The same on at most `threads` threads (1: this one only): the groups do not
// depend on it.
std::vector<LedgerClassGroup> groupLedger(const SharedLedgerLines& lines, unsigned threads);

// Every account of the groups, class after class, family after family.
std::vector<const LedgerAccountGroup*> allLedgerAccounts(const std::vector<LedgerClassGroup>& classes);

} // namespace vermix
