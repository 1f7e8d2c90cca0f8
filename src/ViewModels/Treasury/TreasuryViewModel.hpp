#pragma once

// The treasury screen's one view model: the bank connection, the fiscal
// years, the accounts, the dashboard figures, the selected account's
// transactions by month with the booked ones, its anomalies, the booked bank
// entries, the filters and the classification of a bank transaction; the
// bank connection, the synchronisation, the low-balance threshold and the CSV
// export. The booked entries (reconciliation, reassignment) and the learned
// bank rules are two view models of their own, owned here.
//
// Selection setters react as observers do: a new account reloads its
// transactions and anomalies, a new fiscal year its transactions, the first
// switch to "Classées" the booked entries. Every load is latest-wins per kind
// (an older answer arriving after a newer call started is dropped, and only
// the newest clears its busy flag); the classification goes through the
// shared write helper.

#include "Models/AccountingModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "Services/APIService.hpp" // the base class reaches the client through it inline
#include "ViewModels/ModuleViewModel.hpp"
#include "ViewModels/Treasury/BankRulesViewModel.hpp"
#include "ViewModels/Treasury/BookedEntriesViewModel.hpp"

#include <QDate>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vermix {

// The two lists of the screen; the titles are the raw values.
enum class TreasuryTab { toClassify, classified };
QString treasuryTabTitle(TreasuryTab tab);
std::optional<TreasuryTab> treasuryTabFromTitle(const QString& title);
const std::vector<TreasuryTab>& allTreasuryTabs();

// The classification sheet's state; its identity is the transaction's aggregator id.
struct ClassifySheetData {
    BridgeTransactionDto transaction;
    std::string entryDate;
    std::string partyType = "other";
    std::string thirdPartyName;
    bool createThirdParty = true;
    std::string chargeFamily;
    std::string accountNumber;
    double feeAmount = 0;
    double grossAmount = 0;
    std::vector<AccountingThirdPartyItemDto> thirdParties;
    std::vector<AccountingAccountItemDto> accounts;
    std::optional<double> suggestionConfidence;
    std::optional<std::string> suggestionSource;

    std::int64_t identity() const { return transaction.bridgeTransactionId; }
};

// What the classification sheet writes back on "Classer": the choices and
// the two amounts as typed.
struct ClassifyEdits {
    QString partyType;
    QString thirdPartyName;
    bool createThirdParty = true;
    QString chargeFamily;
    QString accountNumber;
    QString feeText;
    QString grossText;
};

class TreasuryViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    // Field labels of the typed amounts, as the messages name them.
    static const QString kGrossField;
    static const QString kFeeField;
    static const QString kMinField;
    static const QString kMaxField;

    TreasuryViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~TreasuryViewModel() override;

    // Today's date for the classification's entry date and the export's file name (tests fix it).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // Opens an address in the browser; the screen gives the desktop's, tests their own.
    using UrlOpener = std::function<void(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    // Asks where to save the CSV export; the screen gives the save panel.
    void setSaveLocationPicker(SaveLocationPicker picker) { m_pickSaveLocation = std::move(picker); }

    // The booked entries of "Classées" with their marks and reassignment, and the learned rules.
    BookedEntriesViewModel& booked() const { return *m_booked; }
    BankRulesViewModel& rules() const { return *m_rules; }

    // --- Connection and first load ------------------------------------------
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isConnected() const { return m_isConnected; }
    const QString& connectedEmail() const { return m_connectedEmail; }
    std::int64_t accountCount() const { return m_accountCount; }

    // --- Accounts and fiscal years ------------------------------------------
    const std::vector<BridgeAccountDto>& accounts() const { return m_accounts; }
    const std::optional<BridgeAccountDto>& selectedAccount() const { return m_selectedAccount; }
    // Another account (by id, or a change of presence) reloads transactions then anomalies.
    void setSelectedAccount(std::optional<BridgeAccountDto> account);
    const std::vector<FiscalYearOption>& fiscalYears() const { return m_fiscalYears; }
    const std::optional<FiscalYearOption>& selectedFiscalYear() const { return m_selectedFiscalYear; }
    // Another year (id or name) reloads the transactions.
    void setSelectedFiscalYear(std::optional<FiscalYearOption> year);

    // --- Transactions ---------------------------------------------------------
    double currentBalance() const { return m_currentBalance; }
    const QString& currentBalanceCurrency() const { return m_currentBalanceCurrency; }
    // "48250.37 EUR": two decimals, a point, no grouping, then the currency.
    QString currentBalanceLabel() const;
    const std::vector<MonthGroupDto>& monthGroups() const { return m_monthGroups; }
    const std::set<std::string>& expandedMonths() const { return m_expandedMonths; }
    void toggleMonth(const std::string& monthId);
    bool isLoadingTransactions() const { return m_isLoadingTransactions; }
    const std::unordered_set<std::int64_t>& classifiedBridgeIds() const { return m_classifiedBridgeIds; }
    const std::vector<AnomalyDto>& anomalies() const { return m_anomalies; }
    // The first anomaly of each transaction id.
    const std::unordered_map<std::int64_t, AnomalyDto>& anomaliesByTransactionId() const { return m_anomaliesById; }

    // --- Dashboard figures ------------------------------------------------------
    const std::optional<TreasuryForecastDto>& forecast() const { return m_forecast; }
    const std::vector<RecurringSeriesDto>& recurringSeries() const { return m_recurringSeries; }
    const std::optional<TreasuryHealthRatiosDto>& healthRatios() const { return m_healthRatios; }

    // --- Tabs and booked entries --------------------------------------------------
    TreasuryTab selectedTab() const { return m_selectedTab; }
    // The first switch to "Classées" with no entries held reads them.
    void setSelectedTab(TreasuryTab tab);
    const std::vector<AccountingEntryDto>& classifiedEntries() const { return m_booked->entries(); }
    bool isLoadingClassified() const { return m_booked->isLoading(); }

    // --- Filters ------------------------------------------------------------------
    const QString& searchText() const { return m_searchText; }
    const QString& minAmountText() const { return m_minAmountText; }
    const QString& maxAmountText() const { return m_maxAmountText; }
    void setSearchText(const QString& text);
    void setMinAmountText(const QString& text);
    void setMaxAmountText(const QString& text);
    QString filterQueryParams() const;
    bool hasActiveFilters() const;
    // Reads the transactions again with the filters, and the booked entries
    // when they are shown or held. A bound that is not a number is refused
    // with a message naming its field; nothing is read then.
    QCoro::Task<> applyFilters();
    QCoro::Task<> resetFilters();

    // --- Classification -----------------------------------------------------------
    const std::unordered_set<std::int64_t>& classifyingIds() const { return m_classifyingIds; }
    const std::optional<ClassifySheetData>& classifySheet() const { return m_classifySheet; }
    // Closes the sheet without sending anything.
    void closeClassifySheet();
    QCoro::Task<> startClassify(BridgeTransactionDto transaction);
    // Writes the sheet's choices and amounts into the open record. Answers the
    // message naming the field when an amount is not a number (the record is
    // left as it was, the error toast shown, the keyboard asked for the field:
    // form "classify", fields "gross" and "fee"); none when written.
    std::optional<QString> applyClassifyEdits(const ClassifyEdits& edits);
    // Sends the open record; on success marks the transaction, closes the
    // sheet and says so; on failure keeps the sheet and shows the error.
    QCoro::Task<> confirmClassify();
    bool isConfirmingClassify() const { return isWriting(QStringLiteral("classify")); }

    // --- Connection, synchronisation, threshold, export ------------------------------
    // Opens the aggregator's connection page when the server gives an absolute
    // https address; any other answer sets the banner and opens nothing.
    QCoro::Task<> connectBank();
    // Asks the server to synchronise, then reads again the accounts, the
    // transactions, the anomalies and the figures that follow the balances
    // (ratios, forecast, recurring operations).
    QCoro::Task<> sync();
    bool isSyncing() const { return isWriting(QStringLiteral("sync")); }
    // Sets the selected account's threshold, or removes it without a value.
    QCoro::Task<> setThreshold(std::optional<double> threshold);
    // The threshold as typed: an empty field removes it, a decimal comma is read
    // as a point; a text that is not a number ("1 000", "500 €") is refused with
    // the error toast and its message, and nothing is sent.
    struct ThresholdEntry {
        std::optional<double> value;
        std::optional<QString> error;
    };
    ThresholdEntry readThreshold(const QString& text);
    // readThreshold, then setThreshold when the text was accepted.
    QCoro::Task<> submitThreshold(QString text);
    // Downloads the CSV of the selected tab with the filters and saves it where
    // the user chooses, under a safe name; the file is replaced atomically.
    QCoro::Task<> exportCsv();
    bool isExporting() const { return isWriting(QStringLiteral("export")); }
    // "tresorerie-Compte courant-2025-04-20.csv", reduced to a safe base name.
    static QString exportFileName(const std::optional<std::string>& accountName, const QDate& today);
    // Whether an address from the server may be opened: absolute https with a host.
    static bool isOpenableUrl(const QString& text);

    // --- Reads ----------------------------------------------------------------------
    QCoro::Task<> load();
    QCoro::Task<> loadFiscalYears();
    // Takes the accounts read once `before` (started first) has ended.
    QCoro::Task<> loadAccounts(std::optional<QCoro::Task<>> before = std::nullopt);
    QCoro::Task<> loadDashboardExtras();
    QCoro::Task<> loadGroupedTransactions();
    QCoro::Task<> loadAnomalies();
    QCoro::Task<> loadClassifiedEntries();

    // Bumped each time the matching state is replaced, so screens rebuild only then.
    std::uint64_t transactionsRevision() const { return m_transactionsRevision; }
    std::uint64_t accountsRevision() const { return m_accountsRevision; }
    std::uint64_t fiscalYearsRevision() const { return m_fiscalYearsRevision; }

    // Puts a decoded month-grouped answer in place as a successful load does
    // (its booked ids aside); the benchmark feeds bytes through it.
    void applyGroupedTransactions(TreasuryGroupedDto grouped, std::optional<std::string> accountCurrency);
    // Puts a list of accounts in place as a successful load does.
    void applyAccounts(std::vector<BridgeAccountDto> accounts);

private:
    enum LoadKind { kGroupedLoad, kBookedIdsLoad, kAnomaliesLoad, kAccountsLoad, kFiscalYearsLoad, kExtrasLoad };

    QCoro::Task<> reloadForAccount();
    QCoro::Task<> applyClassificationState();
    QCoro::Task<> ensureAccountingBootstrap();
    QCoro::Task<NoValue> exportFlow();
    QCoro::Task<> reloadAfterSync();
    void setAnomalies(std::vector<AnomalyDto> anomalies);
    QString groupedPath() const;
    // Refuses a bound of the filters that is no number (toast, keyboard to
    // the field); answers whether it did.
    bool refuseInvalidBound();

    std::function<QDate()> m_today;
    UrlOpener m_openUrl;
    SaveLocationPicker m_pickSaveLocation;
    BookedEntriesViewModel* m_booked = nullptr; // children
    BankRulesViewModel* m_rules = nullptr;

    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    bool m_isConnected = false;
    QString m_connectedEmail;
    std::int64_t m_accountCount = 0;
    std::vector<BridgeAccountDto> m_accounts;
    std::optional<BridgeAccountDto> m_selectedAccount;
    std::vector<FiscalYearOption> m_fiscalYears;
    std::optional<FiscalYearOption> m_selectedFiscalYear;
    bool m_suppressReload = false;
    double m_currentBalance = 0;
    QString m_currentBalanceCurrency = QStringLiteral("EUR");
    std::vector<MonthGroupDto> m_monthGroups;
    std::set<std::string> m_expandedMonths;
    bool m_isLoadingTransactions = false;
    std::unordered_set<std::int64_t> m_classifiedBridgeIds;
    std::unordered_set<std::int64_t> m_classifyingIds;
    std::optional<ClassifySheetData> m_classifySheet;
    bool m_accountingBootstrapDone = false;
    TreasuryTab m_selectedTab = TreasuryTab::toClassify;
    std::optional<TreasuryForecastDto> m_forecast;
    std::vector<RecurringSeriesDto> m_recurringSeries;
    std::optional<TreasuryHealthRatiosDto> m_healthRatios;
    std::vector<AnomalyDto> m_anomalies;
    std::unordered_map<std::int64_t, AnomalyDto> m_anomaliesById;
    QString m_searchText;
    QString m_minAmountText;
    QString m_maxAmountText;

    std::uint64_t m_transactionsRevision = 0;
    std::uint64_t m_accountsRevision = 0;
    std::uint64_t m_fiscalYearsRevision = 0;
};

} // namespace vermix
