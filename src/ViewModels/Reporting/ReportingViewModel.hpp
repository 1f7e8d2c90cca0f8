#pragma once

// The reporting screen's one view model: the eight report kinds, the fiscal
// years offered with their preselection, the saved report views, and the one
// report that the selected kind names for the selected year. Every figure is
// the server's: records are stored as they arrive and nothing is computed.
//
// Changing the kind, the year or (for the comparison) the second year reloads
// on its own, except while the view model itself assigns them (first load,
// applying a saved view), so one change sends one load and nothing loops.
// Report loads are latest-wins per kind; only the newest load of all clears
// the busy state and may set the error banner.

#include "Models/CoreModels.hpp"
#include "Models/ReportingModels.hpp"
// ModuleViewModel's inline api() needs the complete client type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

// The report kinds, in the order of the chips; their raw values are their titles.
enum class ReportKind { dashboard, incomeStatement, balanceSheet, trialBalance, generalLedger, comparison, ratios, evolution };

QString reportKindTitle(ReportKind kind);
// The kind whose title is exactly `title` (case and accents included).
std::optional<ReportKind> reportKindFromTitle(const QString& title);
const std::vector<ReportKind>& allReportKinds();

class ReportingViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    static inline const QString kSaveView = QStringLiteral("view.save");

    ReportingViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~ReportingViewModel() override;

    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    ReportKind selectedReport() const { return m_selectedReport; }
    void setSelectedReport(ReportKind kind);
    const std::vector<FiscalYearOption>& fiscalYears() const { return m_fiscalYears; }
    const std::optional<FiscalYearOption>& selectedFiscalYear() const { return m_selectedFiscalYear; }
    void setSelectedFiscalYear(std::optional<FiscalYearOption> year);
    const std::optional<FiscalYearOption>& compareFiscalYear() const { return m_compareFiscalYear; }
    void setCompareFiscalYear(std::optional<FiscalYearOption> year);

    const std::optional<ReportingKpisDto>& kpis() const { return m_kpis; }
    const std::optional<IncomeStatementDto>& incomeStatement() const { return m_incomeStatement; }
    const std::optional<BalanceSheetDto>& balanceSheet() const { return m_balanceSheet; }
    const std::optional<TrialBalanceDto>& trialBalance() const { return m_trialBalance; }
    const std::optional<GeneralLedgerDto>& generalLedger() const { return m_generalLedger; }
    const std::optional<ComparisonDto>& comparison() const { return m_comparison; }
    const std::optional<ReportingRatiosDto>& ratios() const { return m_ratios; }
    const std::optional<EvolutionDto>& evolution() const { return m_evolution; }
    // Bumped each time one of the eight records is replaced.
    std::uint64_t reportRevision(ReportKind kind) const { return m_revisions[std::size_t(kind)]; }

    // As typed; only a submit (loadCurrentReport) sends it.
    const QString& generalLedgerAccountFilter() const { return m_accountFilter; }
    void setGeneralLedgerAccountFilter(const QString& text);

    const std::vector<SavedReportViewDto>& savedViews() const { return m_savedViews; }
    std::uint64_t savedViewsRevision() const { return m_savedViewsRevision; }
    bool isExporting() const { return m_isExporting; }
    bool showSaveViewPrompt() const { return m_showSaveViewPrompt; }
    void setShowSaveViewPrompt(bool shown);
    const QString& newViewName() const { return m_newViewName; }
    void setNewViewName(const QString& name);

    // The first load: fiscal years, saved views, then the selected report.
    QCoro::Task<> load();
    QCoro::Task<> loadSavedViews();
    QCoro::Task<> loadCurrentReport();

    // The income statement and the trial balance are the two exportable kinds.
    bool canExportCurrentReport() const;
    // Downloads the CSV of the current report and writes it where the user
    // says; a second start while one runs, save panel included, is ignored.
    QCoro::Task<> exportCurrentReport();
    // Stores the current kind and filters under the typed name.
    QCoro::Task<> saveCurrentView();
    // Restores a view's kind and filters, then loads once.
    void applySavedView(const SavedReportViewDto& view);

    // Stores a trial balance or a general ledger decoded elsewhere, as a load
    // of its kind does (the tables' benchmark feeds them from bytes).
    void storeTrialBalance(std::optional<TrialBalanceDto> record);
    void storeGeneralLedger(std::optional<GeneralLedgerDto> record);

    // Installed by the screen (tests install their own).
    void setSaveChooser(SaveLocationPicker chooser) { m_saveChooser = std::move(chooser); }

    // The request path of a kind's report for a year (the account part only for
    // the general ledger, the comparison year only for the comparison).
    static QString reportPath(ReportKind kind, std::int64_t yearId, std::int64_t compareYearId,
                              const QString& accountFilter);
    // "<type>-<year name>.csv", reduced to a safe base name.
    static QString exportFileName(const QString& type, const QString& yearName);

private:
    enum LoadKind { yearsLoad = 100, viewsLoad, anyReportLoad };

    QCoro::Task<> loadFiscalYears();
    void startReload();
    // One report read: stores the record when this load is still the newest of
    // its kind; a failure empties the record or keeps it and sets the banner.
    template <class T>
    QCoro::Task<> loadRecord(ReportKind kind, QString path, std::optional<T> ReportingViewModel::*record,
                             bool keepOnFailure, LoadGuard::Token kindToken, LoadGuard::Token anyToken);
    void finishReportLoad(LoadGuard::Token anyToken);

    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    ReportKind m_selectedReport = ReportKind::dashboard;
    std::vector<FiscalYearOption> m_fiscalYears;
    std::optional<FiscalYearOption> m_selectedFiscalYear;
    std::optional<FiscalYearOption> m_compareFiscalYear;

    std::optional<ReportingKpisDto> m_kpis;
    std::optional<IncomeStatementDto> m_incomeStatement;
    std::optional<BalanceSheetDto> m_balanceSheet;
    std::optional<TrialBalanceDto> m_trialBalance;
    std::optional<GeneralLedgerDto> m_generalLedger;
    std::optional<ComparisonDto> m_comparison;
    std::optional<ReportingRatiosDto> m_ratios;
    std::optional<EvolutionDto> m_evolution;
    std::uint64_t m_revisions[8] {};

    QString m_accountFilter;
    std::vector<SavedReportViewDto> m_savedViews;
    std::uint64_t m_savedViewsRevision = 0;
    bool m_isExporting = false;
    bool m_showSaveViewPrompt = false;
    QString m_newViewName;
    bool m_suppressReload = false;

    SaveLocationPicker m_saveChooser;
};

} // namespace vermix
