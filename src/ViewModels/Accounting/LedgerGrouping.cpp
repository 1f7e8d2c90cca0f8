#include "ViewModels/Accounting/LedgerGrouping.hpp"

#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <thread>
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

constexpr std::uint32_t kNoCode = 0xFFFFFFFF;

std::int64_t netCents(const AccountingLedgerLineDto& line)
{
    return toCents(line.debit) - toCents(line.credit);
}

// A "yyyy-MM-dd" date as yyyymmdd + 1, and a missing or empty one as 0: for
// such texts, integer order is text order. Any other text has no code. The
// eight digits are checked and combined side by side in one machine word
// (every line of a large ledger takes one).
std::uint32_t dateCode(std::string_view date)
{
    if (date.empty())
        return 0;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return kNoCode;
    std::uint64_t head = 0; // "yyyy-MM-", first character in the lowest byte
    std::uint16_t tail = 0; // "dd"
    std::memcpy(&head, date.data(), sizeof head);
    std::memcpy(&tail, date.data() + 8, sizeof tail);
    // yyyyMMdd; a byte holds 0 to 9 exactly when its character was a digit.
    const std::uint64_t digits = ((head & 0xFFFFFFFFULL) | (head >> 40 & 0xFFFF) << 32 | std::uint64_t(tail) << 48)
        ^ 0x3030303030303030ULL;
    if ((((digits & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | digits) & 0x8080808080808080ULL)
        return kNoCode;
    // Pairs of digits, then fours, then all eight, each step in one multiply.
    std::uint64_t v = (digits * (10 << 8) + digits) >> 8 & 0x00FF00FF00FF00FFULL;
    v = (v * (100 << 16) + v) >> 16 & 0x0000FFFF0000FFFFULL;
    v = (v * (10000ULL << 32) + v) >> 32;
    return std::uint32_t(v) + 1;
}

// What the sort of an account's lines needs, in 16 bytes per line, so that
// the records are read once, in memory order: the packed (date, entry number)
// when both fit, the line's index in the list and its net amount in cents when
// that fits in 32 bits (kLargeNet otherwise: read again from the record). Once
// its account is sorted, each key's place takes the line's display line (of
// the same size).
struct LineKey {
    std::uint64_t order;
    std::uint32_t line;
    std::int32_t net;
};
constexpr std::int32_t kLargeNet = std::numeric_limits<std::int32_t>::min();
static_assert(sizeof(LineKey) == sizeof(LedgerDisplayLine) && alignof(LineKey) == alignof(LedgerDisplayLine));

bool packedBefore(const LineKey& a, const LineKey& b)
{
    return a.order != b.order ? a.order < b.order : a.line < b.line;
}

// Sorts packed keys in list order by their order, a digit at a time, lowest
// digit first, skipping the digits all keys share: each pass keeps ties in
// place, so equal keys stay in list order. Linear in the keys, where a
// comparison sort of a large account costs log n more per line. The orders
// are first narrowed to the spans the account's dates and entry numbers
// really take (a year of dates and the ledger's entry numbers: some thirty
// bits, not sixty-four), so a large account takes three or four passes.
// `spare` holds at least as many keys. The keys' orders are not kept.
void radixSort(std::span<LineKey> keys, LineKey* spare)
{
    std::uint32_t lowDate = 0xFFFFFFFF, highDate = 0, lowEntry = 0xFFFFFFFF, highEntry = 0;
    for (const LineKey& key : keys) {
        const auto date = std::uint32_t(key.order >> 32);
        const auto entry = std::uint32_t(key.order);
        lowDate = std::min(lowDate, date);
        highDate = std::max(highDate, date);
        lowEntry = std::min(lowEntry, entry);
        highEntry = std::max(highEntry, entry);
    }
    const int entryBits = std::bit_width(highEntry - lowEntry);
    const int bits = entryBits + std::bit_width(highDate - lowDate);
    // Wide digits for large accounts; their counts would outweigh a small one.
    const int width = keys.size() >= 4096 ? 11 : 8;
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    const int passes = (bits + width - 1) / width;
    constexpr int kMostPasses = 8;
    std::array<std::array<std::uint32_t, 2048>, kMostPasses> counts;
    for (int d = 0; d < passes; ++d)
        std::fill_n(counts[std::size_t(d)].begin(), std::size_t(1) << width, 0U);
    for (LineKey& key : keys) {
        key.order = std::uint64_t(std::uint32_t(key.order >> 32) - lowDate) << entryBits
            | (std::uint32_t(key.order) - lowEntry);
        for (int d = 0; d < passes; ++d)
            ++counts[std::size_t(d)][key.order >> (width * d) & mask];
    }
    LineKey* from = keys.data();
    LineKey* to = spare;
    for (int d = 0; d < passes; ++d) {
        auto& count = counts[std::size_t(d)];
        const int shift = width * d;
        if (count[from[0].order >> shift & mask] == keys.size())
            continue;
        std::uint32_t at = 0;
        for (std::size_t c = 0; c <= mask; ++c)
            at += std::exchange(count[c], at);
        for (std::size_t i = 0; i < keys.size(); ++i)
            to[count[from[i].order >> shift & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data())
        std::copy(from, from + keys.size(), keys.data());
}

// From this many lines, an account's lines are sorted by radix.
constexpr std::size_t kRadixFrom = 128;

// Date text first (a missing date is the empty text), then the entry number,
// then the list's order: a total order, so a plain sort is stable.
struct TextOrder {
    const AccountingLedgerLineDto* records;

    bool operator()(const LineKey& a, const LineKey& b) const
    {
        const AccountingLedgerLineDto& la = records[a.line];
        const AccountingLedgerLineDto& lb = records[b.line];
        if (const int c = dateKey(la).compare(dateKey(lb)); c != 0)
            return c < 0;
        if (la.entryNo != lb.entryNo)
            return la.entryNo < lb.entryNo;
        return a.line < b.line;
    }
};

// Sorts an account's keys, then writes its display lines over them, in
// order: key i is read before line i takes its place.
void sortAccount(std::span<LineKey> keys, bool packed, const AccountingLedgerLineDto* records)
{
    // The server usually sends each account already in date order.
    if (packed) {
        if (std::is_sorted(keys.begin(), keys.end(), packedBefore)) {
            // nothing to do
        } else if (keys.size() >= kRadixFrom) {
            std::unique_ptr<LineKey[]> spare;
            try {
                spare = std::make_unique_for_overwrite<LineKey[]>(keys.size());
            } catch (const std::bad_alloc&) {
                // Read while painting: no room for the radix sort only makes it slower.
            }
            if (spare)
                radixSort(keys, spare.get());
            else
                std::sort(keys.begin(), keys.end(), packedBefore);
        } else {
            std::sort(keys.begin(), keys.end(), packedBefore);
        }
    } else if (const TextOrder before {records}; !std::is_sorted(keys.begin(), keys.end(), before)) {
        std::sort(keys.begin(), keys.end(), before);
    }

    auto* const lines = reinterpret_cast<LedgerDisplayLine*>(keys.data());
    std::int64_t running = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const LineKey k = keys[i];
        running += k.net != kLargeNet ? k.net : netCents(records[k.line]);
        new (lines + i) LedgerDisplayLine {records + k.line, running};
    }
}

} // namespace

LedgerLineOrder::LedgerLineOrder(SharedLedgerLines source, std::unique_ptr<std::byte[]> keys, std::vector<std::uint32_t> begin, bool packed)
    : m_source(std::move(source))
    , m_keys(std::move(keys))
    , m_begin(std::move(begin))
    , m_packed(packed)
    , m_sorted(std::make_unique<std::atomic<bool>[]>(m_begin.empty() ? 0 : m_begin.size() - 1))
{
}

const LedgerDisplayLine* LedgerLineOrder::sort(std::uint32_t account) const
{
    const std::lock_guard lock(m_sorting);
    LineKey* const keys = reinterpret_cast<LineKey*>(m_keys.get()) + m_begin[account];
    if (!m_sorted[account].load(std::memory_order_relaxed)) {
        sortAccount(std::span<LineKey>(keys, m_begin[account + 1] - m_begin[account]), m_packed, m_source->data());
        m_sorted[account].store(true, std::memory_order_release);
    }
    return reinterpret_cast<const LedgerDisplayLine*>(keys);
}

namespace {

// An account met in the lines: its key, how many lines it has and its totals.
struct MetAccount {
    std::string_view key;
    std::uint32_t count = 0;
    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;
    // Its first line in (date, entry number) order, found while reading when
    // keys pack: it gives the account's label without sorting it.
    std::uint64_t firstOrder = std::numeric_limits<std::uint64_t>::max();
    std::uint32_t firstLine = 0;
};

// The accounts met so far, found by number. A number is read as two machine
// words (overlapping for 8 to 16 bytes; its length tells them apart), hashed
// and compared as such: hashing and comparing bytes cost more than the rest of
// reading a line when lines come in no account order.
class AccountIndex {
    struct Words {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
    };

public:
    // A number with its words, read once.
    struct Key {
        explicit Key(std::string_view text = {}) : words(wordsOf(text)), text(text) {}
        bool operator==(const Key& other) const
        {
            return words.a == other.words.a && words.b == other.words.b && text.size() == other.text.size()
                && (text.size() <= 16 || text == other.text);
        }

        Words words;
        std::string_view text;
    };

    // The account's index, and whether it is new (it then gets `next`).
    std::pair<std::uint32_t, bool> find(const Key& key, std::uint32_t next)
    {
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hashOf(key.words, key.text.size()) & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.index == kEmpty) {
                slot = Slot {key, next};
                ++m_used;
                return {next, true};
            }
            if (slot.key == key)
                return {slot.index, false};
        }
    }

private:
    struct Slot {
        Key key;
        std::uint32_t index = kEmpty;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    template <typename T>
    static std::uint64_t load(const char* at)
    {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    static Words wordsOf(std::string_view key)
    {
        const char* p = key.data();
        const std::size_t n = key.size();
        if (n >= 8)
            return {load<std::uint64_t>(p), n <= 16 ? load<std::uint64_t>(p + n - 8) : std::hash<std::string_view> {}(key.substr(8))};
        if (n >= 4)
            return {load<std::uint32_t>(p) | load<std::uint32_t>(p + n - 4) << 32, 0};
        if (n > 0)
            return {std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[n / 2])) << 8 | std::uint64_t(std::uint8_t(p[n - 1])) << 16, 0};
        return {};
    }

    static std::size_t hashOf(const Words& words, std::size_t size)
    {
        // Numbers differ mostly in their last bytes, the high ones of a word:
        // every bit is mixed into the low ones the table uses.
        std::uint64_t h = words.a ^ std::rotl(words.b, 29) ^ (std::uint64_t(size) << 56);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ULL;
        return std::size_t(h ^ (h >> 33));
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(64, m_slots.size() * 2)));
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index == kEmpty)
                continue;
            std::size_t at = hashOf(slot.key.words, slot.key.text.size()) & mask;
            while (m_slots[at].index != kEmpty)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

// One stretch of the lines, read by one thread: the accounts in the order it
// met them; each line gets its key and its index among these accounts.
struct Stretch {
    std::size_t from = 0;
    std::size_t to = 0;
    std::vector<MetAccount> accounts;
    std::vector<std::uint32_t> global; // stretch account -> account of the whole ledger
    bool packed = true;
    bool together = true; // each account's lines next to each other in the stretch
};

// 1. One pass over a stretch of records in memory order (visiting them account
// by account is what costs on large ledgers): each line's account, sort key and
// amount, and the accounts' totals. Lines of one account mostly come together,
// so the account is looked up only when it changes.
void readStretch(const AccountingLedgerLineDto* records, Stretch& stretch, LineKey* keys, std::uint32_t* accountOf)
{
    AccountIndex indexOf;
    AccountIndex::Key lastKey;
    std::uint32_t lastIndex = 0;
    for (std::size_t i = stretch.from; i < stretch.to; ++i) {
        const AccountingLedgerLineDto& line = records[i];
        const AccountIndex::Key key(accountKey(line));
        if (i == stretch.from || !(key == lastKey)) {
            const auto [index, inserted] = indexOf.find(key, std::uint32_t(stretch.accounts.size()));
            if (inserted)
                stretch.accounts.push_back(MetAccount {key.text});
            stretch.together = stretch.together && inserted;
            lastKey = key;
            lastIndex = index;
        }
        const std::int64_t debit = toCents(line.debit);
        const std::int64_t credit = toCents(line.credit);
        MetAccount& account = stretch.accounts[lastIndex];
        ++account.count;
        account.debitCents += debit;
        account.creditCents += credit;
        const std::uint32_t code = dateCode(dateKey(line));
        const bool fits = code != kNoCode && line.entryNo >= 0 && line.entryNo <= 0xFFFFFFFF;
        stretch.packed = stretch.packed && fits;
        const std::int64_t net = debit - credit;
        const std::uint64_t order = fits ? std::uint64_t(code) << 32 | std::uint64_t(line.entryNo) : 0;
        keys[i] = LineKey {order, std::uint32_t(i),
                           net > kLargeNet && net <= std::numeric_limits<std::int32_t>::max() ? std::int32_t(net) : kLargeNet};
        // Lines come in list order: the first of equal keys stays.
        if (order < account.firstOrder) {
            account.firstOrder = order;
            account.firstLine = std::uint32_t(i);
        }
        accountOf[i] = lastIndex;
    }
}

// Runs work(0) … work(count - 1) at once: on this thread and on the idle
// threads of the application's pool (kept warm, where new threads would cost
// more than a small share takes). A share no pool thread has picked up is run
// here, so a busy pool only slows the work down. The first exception thrown
// is thrown again here once all shares have ended.
template <typename Work>
void onThreads(unsigned count, Work&& work)
{
    // Outlives this call: a pool thread that starts late only finds no share left.
    struct Shares {
        std::atomic<unsigned> next {0};
        std::atomic<unsigned> ended {0};
    };
    const auto shares = std::make_shared<Shares>();
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    // Takes shares until none is left; `run` is only used for a share taken,
    // and every share taken ends before this call returns.
    const auto takeShares = [shares, &run, count] {
        for (unsigned t; (t = shares->next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            run(t);
            if (shares->ended.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
                shares->ended.notify_all();
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (unsigned helper = 1; helper < count; ++helper)
        if (!pool->tryStart(takeShares))
            break;
    takeShares();
    for (unsigned ended; (ended = shares->ended.load(std::memory_order_acquire)) < count;)
        shares->ended.wait(ended, std::memory_order_acquire);
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Below this, one thread does it all; above it, each thread takes at least this many lines.
constexpr std::size_t kLinesPerThread = 16'384;
constexpr unsigned kMaxThreads = 8;

} // namespace

std::vector<LedgerClassGroup> groupLedger(const SharedLedgerLines& lines)
{
    const std::size_t n = lines ? lines->size() : 0;
    // Read once: glibc reads it from the system's files on every call.
    static const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const auto threads = unsigned(std::clamp<std::size_t>(n / kLinesPerThread, 1, std::min(cores, kMaxThreads)));
    return groupLedger(lines, threads);
}

std::vector<LedgerClassGroup> groupLedger(const SharedLedgerLines& lines, unsigned threads)
{
    std::vector<LedgerClassGroup> classes;
    if (!lines || lines->empty())
        return classes;
    const std::size_t n = lines->size();
    threads = unsigned(std::clamp<std::size_t>(threads, 1, n));
    const AccountingLedgerLineDto* records = lines->data();

    // 1. The lines in one stretch per thread, then the stretches' accounts
    // joined in the order they were met.
    // Written whole below: no zeroing first (fresh pages are slow to touch).
    const auto newKeyBlock = [n] { return std::make_unique_for_overwrite<std::byte[]>(n * sizeof(LineKey)); };
    const auto keysIn = [](const std::unique_ptr<std::byte[]>& block) { return reinterpret_cast<LineKey*>(block.get()); };
    std::unique_ptr<std::byte[]> keyBlock = newKeyBlock();
    LineKey* keys = keysIn(keyBlock);
    const auto accountOf = std::make_unique_for_overwrite<std::uint32_t[]>(n); // each line's index in its stretch's accounts
    std::vector<Stretch> stretches(threads);
    for (unsigned t = 0; t < threads; ++t) {
        stretches[t].from = n * t / threads;
        stretches[t].to = n * (t + 1) / threads;
    }
    onThreads(threads, [&](unsigned t) { readStretch(records, stretches[t], keys, accountOf.get()); });

    std::vector<MetAccount> accounts;
    AccountIndex indexOf;
    bool packed = true;
    bool together = true; // each account's lines next to each other in the whole list
    std::uint32_t lastAccount = 0; // of the previous stretch's last line
    for (std::size_t t = 0; t < stretches.size(); ++t) {
        Stretch& stretch = stretches[t];
        packed = packed && stretch.packed;
        together = together && stretch.together;
        stretch.global.reserve(stretch.accounts.size());
        for (std::size_t a = 0; a < stretch.accounts.size(); ++a) {
            const MetAccount& met = stretch.accounts[a];
            const auto [index, inserted] = indexOf.find(AccountIndex::Key(met.key), std::uint32_t(accounts.size()));
            if (inserted) {
                accounts.push_back(met);
            } else {
                MetAccount& account = accounts[index];
                account.count += met.count;
                account.debitCents += met.debitCents;
                account.creditCents += met.creditCents;
                // Earlier stretches hold earlier lines: they keep ties.
                if (met.firstOrder < account.firstOrder) {
                    account.firstOrder = met.firstOrder;
                    account.firstLine = met.firstLine;
                }
                // Met before: only the account the previous stretch ended on may go on here.
                together = together && a == 0 && t > 0 && index == lastAccount;
            }
            stretch.global.push_back(index);
        }
        lastAccount = stretch.global[accountOf[stretch.to - 1]];
    }

    // 2. The keys side by side per account, in list order (a counting sort),
    // unless the lines already came account by account, as the server sends
    // them. Read in order and written to one place per account, the keys
    // move without waiting on memory. Each thread moves its stretch's keys:
    // inside an account, the stretches' keys follow each other in list order.
    std::vector<std::uint32_t> begin(accounts.size() + 1, 0);
    for (std::size_t a = 0; a < accounts.size(); ++a)
        begin[a + 1] = begin[a] + accounts[a].count;
    if (!together) {
        std::unique_ptr<std::byte[]> sortedBlock = newKeyBlock();
        LineKey* const sorted = keysIn(sortedBlock);
        std::vector<std::uint32_t> at(begin.begin(), begin.end() - 1);
        std::vector<std::vector<std::uint32_t>> next(stretches.size()); // per stretch, per stretch account
        for (std::size_t t = 0; t < stretches.size(); ++t) {
            const Stretch& stretch = stretches[t];
            next[t].reserve(stretch.accounts.size());
            for (std::size_t a = 0; a < stretch.accounts.size(); ++a) {
                next[t].push_back(at[stretch.global[a]]);
                at[stretch.global[a]] += stretch.accounts[a].count;
            }
        }
        onThreads(threads, [&](unsigned t) {
            std::vector<std::uint32_t>& to = next[t];
            const std::size_t from = stretches[t].from;
            const std::size_t end = stretches[t].to;
            // Each line's place is asked for a few lines ahead: with thousands
            // of accounts, writing a key otherwise waits for its place to come
            // from memory.
            constexpr std::size_t kAhead = 16;
            for (std::size_t i = from; i < end; ++i) {
                if (i + kAhead < end)
                    __builtin_prefetch(sorted + to[accountOf[i + kAhead]], 1);
                sorted[to[accountOf[i]]++] = keys[i];
            }
        });
        keyBlock = std::move(sortedBlock); // the old keys given back now
        keys = keysIn(keyBlock);
    }

    // 3. One group per account, in account-number order. Each account's lines
    // are sorted when first read; its label is that of its first line.
    std::vector<std::uint32_t> order(accounts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return accounts[a].key < accounts[b].key; });
    // Keys that did not pack leave the first line to the texts' order.
    if (!packed)
        for (std::size_t a = 0; a < accounts.size(); ++a) {
            const LineKey* const from = keys + begin[a];
            accounts[a].firstLine = std::min_element(from, from + accounts[a].count, TextOrder {records})->line;
        }
    const auto lineOrder = std::make_shared<const LedgerLineOrder>(lines, std::move(keyBlock), std::move(begin), packed);
    std::vector<LedgerAccountGroup> built(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t index = order[k];
        const MetAccount& met = accounts[index];
        LedgerAccountGroup& account = built[k];
        account.accountNumber = std::string(met.key);
        if (const OptionalText& label = records[met.firstLine].accountLabel)
            account.accountLabel = std::string(*label);
        account.lines = LedgerAccountLines(lineOrder, index, met.count);
        account.debitCents = met.debitCents;
        account.creditCents = met.creditCents;
        // What the running balance ends on: every line adds its debit and takes its credit, in cents.
        account.endingCents = met.debitCents - met.creditCents;
    }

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
