#pragma once

// The tax-returns screen's one view model: the module status and
// configuration, the VAT period being prepared with its boxes, the fiscal
// years and the corporate-tax estimate of the chosen one, the declaration
// history, the VAT credit history and the instalments of the simplified
// annual regime.
//
// Reads are latest-wins per kind; every write goes through runWrite(), so a
// second start of the same write while the first runs is ignored (a
// validation pressed twice validates once). A write reads again every part
// of its tab that shows what it changed: a return's form, its row of the
// history and, for VAT, the credit history. Amounts typed as text are read
// before anything is sent: a text that does not read is reported, nothing is
// sent, and the keyboard is asked for it (forms "vat" with the vatBoxKey() of
// a box, "instalments" with the half, "corporateTax").

#include "Models/AccountingModels.hpp"
#include "Models/TaxReturnModels.hpp"
// ModuleViewModel's inline api() needs the complete client type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"
#include "ViewModels/TaxReturns/DeclarationTab.hpp"
#include "ViewModels/TaxReturns/VatBoxEdits.hpp"
#include "ViewModels/TaxReturns/VatBoxTable.hpp"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vermix {

class TaxReturnsViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    // Asks where to save a file, given the proposed name; none when cancelled.
    using SaveChooser = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;
    // Puts a plain text on the clipboard (replacing what it held).
    using ClipboardWriter = std::function<void(const QString& text)>;

    // Names of the writes, for isWriting().
    static inline const QString kSaveConfig = QStringLiteral("config.save");
    static inline const QString kRecalculate = QStringLiteral("tva.recalculate");
    static inline const QString kSaveTva = QStringLiteral("tva.save");
    static inline const QString kValidateTva = QStringLiteral("tva.validate");
    static inline const QString kUnvalidateTva = QStringLiteral("tva.unvalidate");
    static inline const QString kDownloadPdf = QStringLiteral("tva.pdf");
    static inline const QString kSaveIs = QStringLiteral("is.save");
    static inline const QString kValidateIs = QStringLiteral("is.validate");
    static inline const QString kUnvalidateIs = QStringLiteral("is.unvalidate");
    static QString acompteOperation(std::int64_t half);
    static QString deleteOperation(std::int64_t id);

    TaxReturnsViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~TaxReturnsViewModel() override;

    // Today as the module sees it (period of the first load, deadline banner).
    static QDate today();
    // Replaces the clock for every later call; an empty function restores it.
    static void setTodayForTesting(std::function<QDate()> clock);

    // --- Screen -----------------------------------------------------------
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    DeclarationTab selectedTab() const { return m_selectedTab; }
    // A change starts the tab's load; selecting the current tab does nothing.
    void setSelectedTab(DeclarationTab tab);

    // --- Status and configuration -------------------------------------------
    const std::optional<EdiStatusDto>& status() const { return m_status; }
    const std::optional<EdiConfigDto>& config() const { return m_config; }
    const QString& environment() const { return m_environment; }
    void setEnvironment(const QString& value);
    const QString& partnerReference() const { return m_partnerReference; }
    void setPartnerReference(const QString& value);
    const QString& notes() const { return m_notes; }
    void setNotes(const QString& value);
    bool isActive() const { return m_isActive; }
    void setIsActive(bool value);
    const QString& tvaRegime() const { return m_tvaRegime; }
    void setTvaRegime(const QString& value);
    bool isSavingConfig() const { return isWriting(kSaveConfig); }
    bool isConfigOpen() const { return m_isConfigOpen; }
    void setConfigOpen(bool open);

    // --- VAT period -------------------------------------------------------------
    QDate referenceDate() const { return m_referenceDate; }
    const std::optional<TvaPeriodDto>& tvaPeriod() const { return m_tvaPeriod; }
    // The period's status, "new" when none is loaded.
    QString periodStatus() const;
    bool isPeriodValidated() const { return periodStatus() == QLatin1String("validated"); }
    const TvaBoxesDto& boxes() const { return m_boxEdits.boxes(); }
    // Bumped each time the boxes change.
    std::uint64_t boxesRevision() const { return m_boxEdits.revision(); }
    bool isLoadingTva() const { return m_isLoadingTva; }
    bool isSavingTva() const { return isWriting(kSaveTva); }
    bool isValidatingTva() const { return isWriting(kValidateTva); }
    bool isRecalculating() const { return isWriting(kRecalculate); }
    bool isDownloadingPdf() const { return isWriting(kDownloadPdf); }

    // Box edits from the form. An amount row stores its value and, when the
    // row says so, recomputes the totals; a rate line with a rate fills its tax.
    void editAmount(const VatBoxRow& row, double value);
    void editRateBase(const VatBoxRow& row, double base);
    void editRateTax(const VatBoxRow& row, double tax);
    // A box whose typed text does not read: reported at once; while any box
    // holds such text, no draft is saved or validated.
    void noteUnreadableBox(const VatBoxRow& row, bool tax, const QString& typed);
    void clearUnreadableBox(const VatBoxRow& row, bool tax);
    bool hasUnreadableBoxes() const { return m_boxEdits.hasUnreadable(); }
    bool isBoxUnreadable(const VatBoxRow& row, bool tax) const { return m_boxEdits.isUnreadable(row, tax); }
    void recomputeLocalTotals();

    // The two bounds of the period holding the reference date.
    std::pair<QDate, QDate> currentPeriodBounds() const;

    // --- Corporate tax -------------------------------------------------------
    const std::vector<FiscalYearFullDto>& fiscalYears() const { return m_fiscalYears; }
    std::optional<std::int64_t> selectedFiscalYearId() const { return m_selectedFiscalYearId; }
    // Stores the choice and reloads the estimate when it changed.
    void chooseFiscalYear(std::int64_t id);
    const std::optional<IsEstimateDto>& isEstimate() const { return m_isEstimate; }
    const QString& validatedAmountText() const { return m_validatedAmountText; }
    void setValidatedAmountText(const QString& text);
    const QString& isNotes() const { return m_isNotes; }
    void setIsNotes(const QString& text);
    bool isLoadingIs() const { return m_isLoadingIs; }
    bool isSavingIs() const { return isWriting(kSaveIs); }
    bool isValidatingIs() const { return isWriting(kValidateIs); }

    // --- History, credit history, instalments -------------------------------------
    const std::vector<EdiSubmissionSummaryDto>& submissions() const { return m_submissions; }
    std::uint64_t submissionsRevision() const { return m_submissionsRevision; }
    bool isLoadingSubmissions() const { return m_isLoadingSubmissions; }
    const std::vector<TvaCreditHistoryPointDto>& creditHistory() const { return m_creditHistory; }
    std::uint64_t creditHistoryRevision() const { return m_creditHistoryRevision; }
    const std::optional<TvaAcomptesDto>& acomptes() const { return m_acomptes; }
    bool isLoadingAcomptes() const { return m_isLoadingAcomptes; }

    // --- Loads ----------------------------------------------------------------------
    QCoro::Task<> load();
    QCoro::Task<> loadForSelectedTab();
    QCoro::Task<> loadStatus();
    QCoro::Task<> loadConfig();
    QCoro::Task<> loadFiscalYears();
    QCoro::Task<> loadTvaPeriod();
    QCoro::Task<> loadSubmissions(QString type);
    QCoro::Task<> loadCreditHistory();
    QCoro::Task<> loadAcomptes();
    QCoro::Task<> loadIsEstimate();

    // --- Writes -----------------------------------------------------------------------
    QCoro::Task<> saveConfig();
    QCoro::Task<> goToPreviousPeriod();
    QCoro::Task<> goToNextPeriod();
    QCoro::Task<> recalculateFromLedger();
    // The stored return's id, none when nothing was saved.
    QCoro::Task<std::optional<std::int64_t>> saveTvaDraft();
    QCoro::Task<> validateTvaDeclaration();
    QCoro::Task<> unvalidateTvaDeclaration();
    QCoro::Task<> downloadTvaPdf();
    QCoro::Task<> validateAcompte(std::int64_t half, double amount);
    // The instalment row's button: the typed text (empty: the recorded amount).
    QCoro::Task<> validateAcompteText(std::int64_t half, QString typed, double recordedAmount);
    QCoro::Task<std::optional<std::int64_t>> saveIsDeclaration();
    QCoro::Task<> validateIsDeclaration();
    QCoro::Task<> unvalidateIsDeclaration();
    QCoro::Task<> deleteSubmission(EdiSubmissionSummaryDto submission);

    // --- Summary ------------------------------------------------------------------------
    QString tvaSummaryToCopy() const;
    // Puts the summary on the clipboard and says so.
    void copyTvaSummary();

    // Installed by the screen (tests install their own).
    void setSaveChooser(SaveChooser chooser) { m_saveChooser = std::move(chooser); }
    void setClipboardWriter(ClipboardWriter writer) { m_clipboardWriter = std::move(writer); }

private:
    enum LoadKind { statusLoad, configLoad, yearsLoad, periodLoad, submissionsLoad, creditLoad, acomptesLoad, isLoad, ledgerLoad };

    QCoro::Task<> moveToPeriod(QString firstDay);
    QCoro::Task<> reloadAfterConfig();
    QCoro::Task<NoValue> recalculateFlow();
    QCoro::Task<NoValue> validateTvaFlow();
    QCoro::Task<NoValue> downloadPdfFlow();
    QCoro::Task<NoValue> validateIsFlow();
    QCoro::Task<> afterDelete(std::int64_t id);
    QCoro::Task<> reloadHistoryOf(DeclarationTab tab);
    QCoro::Task<> reloadAfterVatWrite();
    QCoro::Task<> reloadAfterIsWrite();

    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    DeclarationTab m_selectedTab = DeclarationTab::tva;

    std::optional<EdiStatusDto> m_status;
    std::optional<EdiConfigDto> m_config;
    QString m_environment = QStringLiteral("sandbox");
    QString m_partnerReference;
    QString m_notes;
    bool m_isActive = false;
    QString m_tvaRegime = QStringLiteral("monthly");
    bool m_isConfigOpen = false;

    QDate m_referenceDate;
    std::optional<TvaPeriodDto> m_tvaPeriod;
    VatBoxEdits m_boxEdits;
    bool m_isLoadingTva = false;

    std::vector<FiscalYearFullDto> m_fiscalYears;
    std::optional<std::int64_t> m_selectedFiscalYearId;
    std::optional<IsEstimateDto> m_isEstimate;
    QString m_validatedAmountText;
    QString m_isNotes;
    bool m_isLoadingIs = false;

    std::vector<EdiSubmissionSummaryDto> m_submissions;
    std::uint64_t m_submissionsRevision = 0;
    bool m_isLoadingSubmissions = false;
    std::vector<TvaCreditHistoryPointDto> m_creditHistory;
    std::uint64_t m_creditHistoryRevision = 0;
    std::optional<TvaAcomptesDto> m_acomptes;
    bool m_isLoadingAcomptes = false;

    SaveChooser m_saveChooser;
    ClipboardWriter m_clipboardWriter;
};

} // namespace vermix
