#pragma once

// The "Classées" list of the treasury screen: the booked bank entries with
// their reconciliation marks, and the reassignment of one entry through its
// sheet. Owned by TreasuryViewModel, which forwards its changed() signal and
// gives it the current filter query.
//
// A mark is flipped by one request at a time per entry: a click while that
// entry's request runs only records what the user now wants, and when the
// answer comes the newest wish is sent in turn, so a quick second click is
// never lost nor raced. A refusal keeps the last state the server accepted.

#include "Models/AccountingModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vermix {

// The reclassification sheet's state; its identity is the entry's id.
struct ReclassifySheetData {
    AccountingEntryDto entry;
    std::string partyType = "other";
    std::string thirdPartyName;
    bool createThirdParty = true;
    std::string accountNumber;
    std::vector<AccountingThirdPartyItemDto> thirdParties;
    std::vector<AccountingAccountItemDto> accounts;

    std::int64_t identity() const { return entry.id; }
};

// What the sheet writes back on "Enregistrer", as typed.
struct ReclassifyEdits {
    QString partyType;
    QString thirdPartyName;
    bool createThirdParty = true;
    QString accountNumber;
};

class BookedEntriesViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    BookedEntriesViewModel(ApiService& api, ToastService& toast, std::function<QString()> filterQuery,
                           QObject* parent = nullptr);

    const std::vector<AccountingEntryDto>& entries() const { return m_entries; }
    bool isLoading() const { return m_isLoading; }
    // Bumped each time the list or a mark moves, so the list rebuilds only then.
    std::uint64_t revision() const { return m_revision; }
    // Reads the booked bank entries with the current filters (latest wins).
    QCoro::Task<> load();

    // --- Reconciliation ---------------------------------------------------------
    // Flips the entry's mark (see the header).
    QCoro::Task<> toggleReconciled(AccountingEntryDto entry);
    // The mark a running flip will leave, when one runs for this entry.
    std::optional<bool> pendingMark(std::int64_t entryId) const;
    bool isReconciling(std::int64_t entryId) const { return m_reconcilingIds.contains(entryId); }

    // --- Reclassification ---------------------------------------------------------
    const std::unordered_set<std::int64_t>& reclassifyingIds() const { return m_reclassifyingIds; }
    const std::optional<ReclassifySheetData>& reclassifySheet() const { return m_sheet; }
    QCoro::Task<> startReclassify(AccountingEntryDto entry);
    // Writes the sheet's four values into the open record.
    void applyReclassifyEdits(const ReclassifyEdits& edits);
    void closeReclassifySheet();
    // Sends the open record; on success closes the sheet, says so and reads
    // the list again; on failure keeps the sheet and shows the error.
    QCoro::Task<> confirmReclassify();
    bool isConfirmingReclassify() const { return isWriting(QStringLiteral("reclassify")); }

private:
    void touch();
    AccountingEntryDto* find(std::int64_t id);

    std::function<QString()> m_filterQuery;
    std::vector<AccountingEntryDto> m_entries;
    bool m_isLoading = false;
    std::uint64_t m_revision = 0;
    std::unordered_set<std::int64_t> m_reclassifyingIds;
    std::optional<ReclassifySheetData> m_sheet;
    std::unordered_set<std::int64_t> m_reconcilingIds;
    std::unordered_map<std::int64_t, bool> m_wantedMarks;
};

} // namespace vermix
