#pragma once

// The accounting screen's one view model: journal entries, trial balance,
// the general ledger grouped on the client, lettering, account merge, line
// moves, fiscal years and the opening-balance import.
//
// State is read through getters; every change emits changed(). Operations
// are coroutines started by the screens and never throw: failures become the
// French toasts, banner and sheet messages of the screen.
//
// Reads are latest-wins per kind (entries, balance, ledger, fiscal years):
// an older answer arriving after a newer call started is dropped, and only
// the newest call clears its busy flag. Every write goes through the shared
// write helper (ModuleViewModel::runWrite): a second start while the first
// runs is ignored, and its busy flag falls after its reload.

#include "Models/AccountingModels.hpp"
#include "ViewModels/Accounting/LedgerGrouping.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vermix {

// Tabs of the accounting screen; the raw values are the tab titles.
enum class AccountingTab { entries, balance, ledger };

QString accountingTabTitle(AccountingTab tab);
std::optional<AccountingTab> accountingTabFromTitle(const QString& title);
const std::vector<AccountingTab>& allAccountingTabs();

class AccountingViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    // The journal entries are read one page of this many.
    static constexpr int kEntriesPageSize = 100;
    // The ledger is read one page of this many lines.
    static constexpr int kLedgerPageSize = 1000;
    // Above this many lines the grouping runs on a worker thread.
    static constexpr std::size_t kBackgroundGroupingLines = 20'000;

    // The writes, as the write helper names them.
    static inline const QString kAutoLetteringWrite = QStringLiteral("autoLettering");
    static inline const QString kManualLetteringWrite = QStringLiteral("manualLettering");
    static inline const QString kUnletteringWrite = QStringLiteral("unlettering");
    static inline const QString kMergeWrite = QStringLiteral("mergeAccounts");
    static inline const QString kReclassifyWrite = QStringLiteral("reclassifyLine");
    static inline const QString kFiscalYearWrite = QStringLiteral("createFiscalYear");
    static inline const QString kImportWrite = QStringLiteral("importOpeningBalance");

    // The open panel of the opening-balance import: installed by the screen;
    // tests install their own.
    using OpenPanel = OpenFilePicker;

    AccountingViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~AccountingViewModel() override;

    // --- Screen state -----------------------------------------------------
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::vector<AccountingEntryDto>& entries() const { return m_entries; }
    // How many entries the server holds, when it said so.
    std::optional<std::int64_t> entriesTotal() const { return m_entriesTotal; }
    // "27 écriture(s)", or "100 écriture(s) sur 240" while some are not read yet.
    QString entriesCountText() const;
    // True while the server holds entries past the pages read.
    bool hasMoreEntries() const;
    bool isLoadingMoreEntries() const { return m_isLoadingMoreEntries; }
    // Reads the next page of entries and appends it; a reload supersedes it.
    QCoro::Task<> loadMoreEntries();
    const std::vector<AccountingThirdPartyItemDto>& thirdParties() const { return m_thirdParties; }
    AccountingTab selectedTab() const { return m_selectedTab; }
    // A change starts the tab's load; selecting the current tab does nothing.
    void setSelectedTab(AccountingTab tab);

    // --- Trial balance ----------------------------------------------------
    bool isLoadingBalance() const { return m_isLoadingBalance; }
    const std::vector<AccountingBalanceLineDto>& balanceLines() const { return m_balanceLines; }
    double balanceTotalDebit() const { return m_balanceTotalDebit; }
    double balanceTotalCredit() const { return m_balanceTotalCredit; }

    // --- General ledger ---------------------------------------------------
    bool isLoadingLedger() const { return m_isLoadingLedger; }
    const LedgerLines& ledgerLines() const;
    const QString& ledgerAccountFilter() const { return m_ledgerAccountFilter; }
    void setLedgerAccountFilter(const QString& filter);
    const std::vector<LedgerClassGroup>& ledgerClassGroups() const { return *m_ledgerClassGroups; }
    // The same groups, shared: a screen keeps drawing the ones it holds until
    // it takes the new ones, even after a reload replaced them here.
    const SharedLedgerGroups& sharedLedgerClassGroups() const { return m_ledgerClassGroups; }
    const std::set<std::int64_t>& expandedClasses() const { return m_expandedClasses; }
    const std::set<std::string>& expandedAccounts() const { return m_expandedAccounts; }
    void toggleClass(std::int64_t classCode);
    void toggleAccount(const std::string& accountNumber);
    std::vector<const LedgerAccountGroup*> allLedgerAccounts() const;
    // The server's total when the read page holds fewer lines than it.
    std::optional<std::int64_t> ledgerTotal() const { return m_ledgerTotal; }
    // The notice shown when the ledger was cut at the page size; none otherwise.
    std::optional<QString> ledgerTruncationNotice() const;

    // --- Account merge ----------------------------------------------------
    const std::optional<LedgerAccountGroup>& mergeSheetAccount() const { return m_mergeSheetAccount; }
    const std::optional<std::string>& mergeTargetAccountNumber() const { return m_mergeTargetAccountNumber; }
    void setMergeTargetAccountNumber(std::optional<std::string> number);
    bool mergeSwapDirection() const { return m_mergeSwapDirection; }
    void setMergeSwapDirection(bool swap);
    bool isMergingAccounts() const { return isWriting(kMergeWrite); }
    const std::optional<QString>& mergeErrorMessage() const { return m_mergeErrorMessage; }
    void openMergeSheet(const LedgerAccountGroup& account);
    void closeMergeSheet();
    // Accounts of the source's class offered in the sheet, filtered by `search`.
    std::vector<const LedgerAccountGroup*> mergeCandidates(const QString& search) const;
    // The account the sheet's choice names, looked up over every account.
    const LedgerAccountGroup* mergeTargetAccount() const;
    QCoro::Task<> confirmMergeAccounts();

    // --- Fiscal years and opening balance ---------------------------------
    const std::vector<FiscalYearFullDto>& fiscalYears() const { return m_fiscalYears; }
    bool isAddFiscalYearOpen() const { return m_isAddFiscalYearOpen; }
    void setAddFiscalYearOpen(bool open);
    const QString& newFiscalYearName() const { return m_newFiscalYearName; }
    void setNewFiscalYearName(const QString& name);
    QDate newFiscalYearStart() const { return m_newFiscalYearStart; }
    void setNewFiscalYearStart(const QDate& date);
    QDate newFiscalYearEnd() const { return m_newFiscalYearEnd; }
    void setNewFiscalYearEnd(const QDate& date);
    bool isSavingFiscalYear() const { return isWriting(kFiscalYearWrite); }
    // True from the file's reading (on a pool thread) to the import's reload.
    bool isImportingBalance() const { return m_readingBalanceFile || isWriting(kImportWrite); }
    const std::optional<FecImportResultDto>& lastImportResult() const { return m_lastImportResult; }
    QCoro::Task<> createFiscalYear();
    void setOpenPanel(OpenPanel panel) { m_openPanel = std::move(panel); }
    // Asks for the file, then imports it; nothing when the panel is cancelled.
    QCoro::Task<> pickAndImportOpeningBalance();
    QCoro::Task<> importOpeningBalance(QString filePath);

    // --- Lettering ----------------------------------------------------------
    bool isAutoLettering() const { return isWriting(kAutoLetteringWrite); }
    const std::set<std::int64_t>& selectedLineIds() const { return m_selectedLineIds; }
    const std::optional<std::string>& selectionAccountNumber() const { return m_selectionAccountNumber; }
    bool isManualLettering() const { return isWriting(kManualLetteringWrite); }
    bool isUnlettering() const { return isWriting(kUnletteringWrite); }
    void toggleLineSelection(const LedgerDisplayLine& line, const std::string& accountNumber);
    void clearSelection();
    double selectionBalance(const LedgerAccountGroup& account) const;
    std::int64_t selectionBalanceCents(const LedgerAccountGroup& account) const;
    QCoro::Task<> runAutoLettering();
    QCoro::Task<> letterSelection();
    QCoro::Task<> unletterLine(const LedgerDisplayLine& line);
    QCoro::Task<> unletterAccount(std::string accountNumber);

    // --- Line move ------------------------------------------------------------
    bool isReclassifyingLine() const { return isWriting(kReclassifyWrite); }
    const std::optional<QString>& reclassifyErrorMessage() const { return m_reclassifyErrorMessage; }
    void clearReclassifyError();
    // True when the server accepted the move.
    QCoro::Task<bool> reclassifyLine(const LedgerDisplayLine& line, QString newAccountNumber);

    // --- Reads ----------------------------------------------------------------
    QCoro::Task<> loadForSelectedTab();
    QCoro::Task<> load();
    QCoro::Task<> loadFiscalYears();
    QCoro::Task<> loadBalance();
    QCoro::Task<> loadLedger();
    // Puts a read and grouped ledger in place, as a read does once grouped.
    void applyLedger(SharedLedgerLines lines, std::vector<LedgerClassGroup> groups, std::optional<std::int64_t> total);

    // Bumped each time the matching list is replaced, so screens rebuild
    // their rows only then (entries appended by a next page do not bump it).
    std::uint64_t entriesRevision() const { return m_entriesRevision; }
    std::uint64_t balanceRevision() const { return m_balanceRevision; }
    std::uint64_t ledgerRevision() const { return m_ledgerRevision; }
    std::uint64_t fiscalYearsRevision() const { return m_fiscalYearsRevision; }

private:
    enum LoadKind { kEntriesLoad, kFiscalYearsLoad, kBalanceLoad, kLedgerLoad, kMoreEntriesLoad };

    void pruneSelection();
    QCoro::Task<> reloadAfterImport();

    OpenPanel m_openPanel;

    bool m_isBusy = false;
    bool m_readingBalanceFile = false;
    std::optional<QString> m_errorMessage;
    std::vector<AccountingEntryDto> m_entries;
    std::optional<std::int64_t> m_entriesTotal;
    int m_entriesPage = 0; // the last page read
    bool m_isLoadingMoreEntries = false;
    std::vector<AccountingThirdPartyItemDto> m_thirdParties;
    AccountingTab m_selectedTab = AccountingTab::entries;
    bool m_isLoadingBalance = false;
    std::vector<AccountingBalanceLineDto> m_balanceLines;
    double m_balanceTotalDebit = 0;
    double m_balanceTotalCredit = 0;
    bool m_isLoadingLedger = false;
    SharedLedgerLines m_ledgerLines;
    std::optional<std::int64_t> m_ledgerTotal;
    QString m_ledgerAccountFilter;
    SharedLedgerGroups m_ledgerClassGroups = std::make_shared<const std::vector<LedgerClassGroup>>();
    std::set<std::int64_t> m_expandedClasses;
    std::set<std::string> m_expandedAccounts;
    std::optional<LedgerAccountGroup> m_mergeSheetAccount;
    std::optional<std::string> m_mergeTargetAccountNumber;
    bool m_mergeSwapDirection = false;
    std::optional<QString> m_mergeErrorMessage;
    std::vector<FiscalYearFullDto> m_fiscalYears;
    bool m_isAddFiscalYearOpen = false;
    QString m_newFiscalYearName;
    QDate m_newFiscalYearStart;
    QDate m_newFiscalYearEnd;
    std::optional<FecImportResultDto> m_lastImportResult;
    std::set<std::int64_t> m_selectedLineIds;
    std::optional<std::string> m_selectionAccountNumber;
    std::optional<QString> m_reclassifyErrorMessage;

    std::uint64_t m_entriesRevision = 0;
    std::uint64_t m_balanceRevision = 0;
    std::uint64_t m_ledgerRevision = 0;
    std::uint64_t m_fiscalYearsRevision = 0;
};

} // namespace vermix
