#pragma once

// The purchases screen's one view model: supplier invoices and their analysis
// from an uploaded file, corrections, posting, payment status and deletion;
// the suppliers and a supplier's record; the payment schedule; the dashboard;
// and the fixed asset created from an invoice.
//
// Reads are latest-wins per kind. Every write goes through runWrite(): the
// same operation on the same record started twice runs once (a double click
// posts once). Amounts, dates and whole numbers typed in the forms that do
// not read are refused with a French message naming the field; nothing is
// sent in their place.

#include "Models/AccountingModels.hpp"
#include "Models/FixedAssetModels.hpp"
#include "Models/PurchaseModels.hpp"
// The base class's inline api() needs the whole client type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"
#include "ViewModels/Purchases/InvoiceEditableFields.hpp"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vermix {

// The tabs of the screen; their raw values are the tab titles.
enum class PurchasesTab { invoices, suppliers, schedule, dashboard };

QString purchasesTabTitle(PurchasesTab tab);
std::optional<PurchasesTab> purchasesTabFromTitle(const QString& title);
const std::vector<PurchasesTab>& allPurchasesTabs();

class PurchasesViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    // Asks the user for one file (title given) and answers its path, or none
    // when cancelled. Never blocks: the screen installs a dialog that it
    // awaits; tests install their own.
    using OpenPanel = std::function<QCoro::Task<std::optional<QString>>(QString title)>;

    static constexpr const char* kDefaultAssetCategory = "informatique";

    PurchasesViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~PurchasesViewModel() override;

    // --- Invoices -------------------------------------------------------------
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::vector<PurchaseInvoiceDto>& invoices() const { return m_invoices; }
    const std::vector<AccountingAccountItemDto>& accounts() const { return m_accounts; }
    const std::vector<FixedAssetCategoryDto>& fixedAssetCategories() const { return m_fixedAssetCategories; }
    bool isPosting(std::int64_t invoiceId) const;
    bool isDeleting(std::int64_t invoiceId) const;

    // --- Analysis -------------------------------------------------------------
    bool isAnalyzing() const { return m_analyzing > 0; }
    const std::optional<PurchaseAnalyzeResultDto>& lastAnalyzeResult() const { return m_lastAnalyzeResult; }
    const QString& lastOcrPreview() const { return m_lastOcrPreview; }
    // The card's "Ignorer": the analysed invoice stays on the server.
    void dismissAnalyzeResult();

    void setOpenPanel(OpenPanel panel) { m_openPanel = std::move(panel); }
    QCoro::Task<> pickAndAnalyzeInvoice();
    // Local file paths, analysed one after the other in list order.
    QCoro::Task<> analyzeDroppedFiles(QStringList paths);
    QCoro::Task<> analyzeInvoice(QString path);

    // --- Invoice writes -------------------------------------------------------
    // True when the server accepted the corrections.
    QCoro::Task<bool> saveInvoiceEdits(std::int64_t invoiceId, InvoiceCorrection correction);
    // True when the invoice was posted.
    QCoro::Task<bool> postAccounting(std::int64_t invoiceId, QString descriptionOverride, QString expenseAccount);
    QCoro::Task<> postInvoice(PurchaseInvoiceDto invoice);
    QCoro::Task<> updatePaymentStatus(std::int64_t invoiceId, QString status, std::optional<double> paidAmount);
    QCoro::Task<> deleteInvoice(PurchaseInvoiceDto invoice);
    // The result card: saves the corrections, then posts; true when both went through.
    QCoro::Task<bool> postAnalyzedInvoice(PurchaseAnalyzeResultDto result, InvoiceEditableFields fields);
    // The correction sheet: true when saved (the sheet then closes; a failure keeps it open).
    QCoro::Task<bool> saveInvoiceCorrection(PurchaseInvoiceDto invoice, InvoiceEditableFields fields);

    // --- Tabs -------------------------------------------------------------------
    PurchasesTab selectedTab() const { return m_selectedTab; }
    // A change loads the new tab's data; selecting the current tab does nothing.
    void setSelectedTab(PurchasesTab tab);

    const std::vector<PurchaseSupplierDto>& suppliers() const { return m_suppliers; }
    bool isLoadingSuppliers() const { return m_isLoadingSuppliers; }
    const std::optional<PurchasePaymentScheduleDto>& paymentSchedule() const { return m_paymentSchedule; }
    bool isLoadingSchedule() const { return m_isLoadingSchedule; }
    const std::optional<PurchaseDashboardDto>& dashboard() const { return m_dashboard; }
    bool isLoadingDashboard() const { return m_isLoadingDashboard; }

    // --- Supplier record --------------------------------------------------------
    const std::optional<PurchaseSupplierDetailDto>& selectedSupplierDetail() const { return m_selectedSupplierDetail; }
    void closeSupplierDetail();
    const QString& editSupplierEmail() const { return m_editSupplierEmail; }
    const QString& editSupplierPhone() const { return m_editSupplierPhone; }
    const QString& editSupplierAddress() const { return m_editSupplierAddress; }
    const QString& editSupplierPaymentTerms() const { return m_editSupplierPaymentTerms; }
    const QString& editSupplierIban() const { return m_editSupplierIban; }
    const QString& editSupplierVatRegime() const { return m_editSupplierVatRegime; }
    void setEditSupplierEmail(const QString& text);
    void setEditSupplierPhone(const QString& text);
    void setEditSupplierAddress(const QString& text);
    void setEditSupplierPaymentTerms(const QString& text);
    void setEditSupplierIban(const QString& text);
    void setEditSupplierVatRegime(const QString& regime);
    bool isSavingSupplier() const;
    QCoro::Task<> openSupplierDetail(std::int64_t supplierId);
    QCoro::Task<> saveSupplierProfile();

    // --- Fixed asset from an invoice -------------------------------------------
    const std::optional<PurchaseInvoiceDto>& createAssetInvoice() const { return m_createAssetInvoice; }
    const QString& createAssetCategory() const { return m_createAssetCategory; }
    const QString& createAssetDurationMonths() const { return m_createAssetDurationMonths; }
    const QString& createAssetMethod() const { return m_createAssetMethod; }
    bool createAssetIsDepreciable() const { return m_createAssetIsDepreciable; }
    bool isCreatingAsset() const;
    void openCreateAssetSheet(const PurchaseInvoiceDto& invoice);
    void closeCreateAssetSheet();
    // Picking another category copies its defaults into the form.
    void chooseCreateAssetCategory(const QString& key);
    void applyCreateAssetCategoryDefaults();
    void setCreateAssetDurationMonths(const QString& text);
    void setCreateAssetMethod(const QString& method);
    void setCreateAssetIsDepreciable(bool depreciable);
    QCoro::Task<> confirmCreateAsset();

    // --- Reads ------------------------------------------------------------------
    QCoro::Task<> load();
    QCoro::Task<> loadTabData();
    QCoro::Task<> loadAccounts();
    QCoro::Task<> loadFixedAssetCategories();
    QCoro::Task<> loadSuppliers();
    QCoro::Task<> loadPaymentSchedule();
    QCoro::Task<> loadDashboard();

    // Bumped each time the matching value is replaced, so views rebuild only then.
    std::uint64_t invoicesRevision() const { return m_invoicesRevision; }
    std::uint64_t suppliersRevision() const { return m_suppliersRevision; }
    std::uint64_t scheduleRevision() const { return m_scheduleRevision; }
    std::uint64_t dashboardRevision() const { return m_dashboardRevision; }
    std::uint64_t analyzeRevision() const { return m_analyzeRevision; }
    std::uint64_t supplierDetailRevision() const { return m_supplierDetailRevision; }

private:
    enum LoadKind { kInvoicesLoad, kAccountsLoad, kCategoriesLoad, kSuppliersLoad, kScheduleLoad, kDashboardLoad,
                    kSupplierDetailLoad };

    void clearAnalyzeResultOf(std::int64_t invoiceId);
    template <class T, class Apply>
    QCoro::Task<> loadTab(LoadKind kind, QString path, bool PurchasesViewModel::*busy, QString failurePrefix,
                          Apply apply);

    OpenPanel m_openPanel;

    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::vector<PurchaseInvoiceDto> m_invoices;
    int m_analyzing = 0;
    std::optional<PurchaseAnalyzeResultDto> m_lastAnalyzeResult;
    QString m_lastOcrPreview;
    std::vector<AccountingAccountItemDto> m_accounts;
    std::vector<FixedAssetCategoryDto> m_fixedAssetCategories;
    std::optional<PurchaseInvoiceDto> m_createAssetInvoice;
    QString m_createAssetCategory = QString::fromLatin1(kDefaultAssetCategory);
    QString m_createAssetDurationMonths = QStringLiteral("36");
    QString m_createAssetMethod = QStringLiteral("linear");
    bool m_createAssetIsDepreciable = true;
    PurchasesTab m_selectedTab = PurchasesTab::invoices;
    std::optional<PurchaseDashboardDto> m_dashboard;
    bool m_isLoadingDashboard = false;
    std::vector<PurchaseSupplierDto> m_suppliers;
    bool m_isLoadingSuppliers = false;
    std::optional<PurchaseSupplierDetailDto> m_selectedSupplierDetail;
    QString m_editSupplierEmail;
    QString m_editSupplierPhone;
    QString m_editSupplierAddress;
    QString m_editSupplierPaymentTerms;
    QString m_editSupplierIban;
    QString m_editSupplierVatRegime = QStringLiteral("debits");
    std::optional<PurchasePaymentScheduleDto> m_paymentSchedule;
    bool m_isLoadingSchedule = false;

    std::uint64_t m_invoicesRevision = 0;
    std::uint64_t m_suppliersRevision = 0;
    std::uint64_t m_scheduleRevision = 0;
    std::uint64_t m_dashboardRevision = 0;
    std::uint64_t m_analyzeRevision = 0;
    std::uint64_t m_supplierDetailRevision = 0;
};

} // namespace vermix
