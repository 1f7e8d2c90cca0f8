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
#include "Models/FreshMemory.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// The display lines of every account of one grouping, in one block (each
// written over its line's sort key once the account is sorted).
using SharedDisplayLines = std::shared_ptr<const LargeBlock>;

struct LedgerAccountGroup {
    std::string accountNumber;
    std::string accountLabel;
    std::span<const LedgerDisplayLine> lines;
    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;
    std::int64_t endingCents = 0;
    SharedLedgerLines source; // owns the records `lines` point to
    SharedDisplayLines shown; // owns `lines`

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
