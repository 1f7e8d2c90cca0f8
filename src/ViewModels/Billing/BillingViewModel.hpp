#pragma once

// The billing screen's one view model: the five tabs' lists, the shared quote
// and invoice form, the conversion choice and the one open sheet, and the quote
// and invoice operations.
//
// Reads are latest-wins per list. Writes go through the shared write helper: a
// creation, a conversion, a posting or a deletion started again while it runs
// is ignored, so a double click never makes two documents. Numbers typed in the
// forms accept a decimal comma; a text that does not read refuses the send with
// a French toast instead of going out as a default, and the keyboard goes to
// the field at fault (form "form", fields named as their setters:
// "validityDays", lines by lineFieldKey(); form "convert").

#include "Models/BillingModels.hpp"
// The base reaches the client through a QPointer, which needs the complete type.
#include "Services/APIService.hpp"
#include "ViewModels/Billing/BillingLines.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QByteArray>
#include <QDate>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vermix {

class CustomersViewModel;

// Asks where to save a file, proposing `suggestedName`; answers the chosen
// path, or nothing when the user cancels. The screen gives the save panel.
using SaveLocationPicker = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;

// Tabs of the billing screen; the raw values are the tab titles.
enum class BillingTab { quotes, invoices, customers, schedule, dashboard };
QString billingTabTitle(BillingTab tab);
std::optional<BillingTab> billingTabFromTitle(const QString& title);
const std::vector<BillingTab>& allBillingTabs();

// The one sheet the screen shows; three kinds carry the record they work on.
// A different id() replaces the sheet shown.
struct BillingSheetKind {
    enum class Kind { convertQuote, importReview, editInvoice, quoteForm, invoiceForm, customerForm };

    Kind kind = Kind::quoteForm;
    std::variant<std::monostate, QuoteDto, SalesInvoiceAnalyzeResultDto, SalesInvoiceDto> payload;

    static BillingSheetKind convertQuote(QuoteDto quote) { return {Kind::convertQuote, std::move(quote)}; }
    static BillingSheetKind importReview(SalesInvoiceAnalyzeResultDto result) { return {Kind::importReview, std::move(result)}; }
    static BillingSheetKind editInvoice(SalesInvoiceDto invoice) { return {Kind::editInvoice, std::move(invoice)}; }
    static BillingSheetKind quoteForm() { return {Kind::quoteForm, {}}; }
    static BillingSheetKind invoiceForm() { return {Kind::invoiceForm, {}}; }
    static BillingSheetKind customerForm() { return {Kind::customerForm, {}}; }

    // "convert-12", "import-7", "editInvoice-3", "quoteForm", "invoiceForm", "customerForm".
    QString id() const;
    const QuoteDto* quote() const { return std::get_if<QuoteDto>(&payload); }
    const SalesInvoiceDto* invoice() const { return std::get_if<SalesInvoiceDto>(&payload); }
    const SalesInvoiceAnalyzeResultDto* analysis() const { return std::get_if<SalesInvoiceAnalyzeResultDto>(&payload); }
};

// The invoice kinds of the form and of the conversion, as sent.
namespace invoicekind {
inline const QString standard = QStringLiteral("standard");
inline const QString deposit = QStringLiteral("deposit");
inline const QString balance = QStringLiteral("balance");
inline const QString situation = QStringLiteral("situation");
} // namespace invoicekind

class InvoiceCorrectionViewModel;
class PastInvoiceImportViewModel;

class BillingViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    enum class LineField { description, quantity, unitPriceHt, vatRate };

    BillingViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~BillingViewModel() override;

    // --- Seams ------------------------------------------------------------------
    void setSaveLocationPicker(SaveLocationPicker picker) { m_pickSaveLocation = std::move(picker); }
    // Where a quote's signing link goes (the screen gives the system clipboard).
    void setClipboardWriter(std::function<void(const QString&)> writer) { m_writeClipboard = std::move(writer); }
    // Today's date for the quote's validity; the system date unless replaced.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    // The customers, their form and the business lines (its changed() is ours).
    CustomersViewModel& customersVm() const { return *m_customersVm; }

    // --- Screen state and lists ------------------------------------------------
    BillingTab selectedTab() const { return m_selectedTab; }
    // A change loads the new tab's list; choosing the current tab does nothing.
    void setSelectedTab(BillingTab tab);
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::vector<QuoteDto>& quotes() const { return m_quotes; }
    const std::vector<SalesInvoiceDto>& invoices() const { return m_invoices; }
    const std::vector<BillingCustomerDto>& customers() const { return m_customers; }
    const std::vector<BusinessLineDto>& businessLines() const { return m_businessLines; }
    std::optional<std::int64_t> selectedCustomersLineFilter() const { return m_customersLineFilter; }
    void setSelectedCustomersLineFilter(std::optional<std::int64_t> lineId);
    const std::optional<BillingPaymentScheduleDto>& paymentSchedule() const { return m_paymentSchedule; }
    const std::optional<BillingDashboardDto>& dashboard() const { return m_dashboard; }

    const std::optional<BillingSheetKind>& activeSheet() const { return m_activeSheet; }
    // Opening a sheet, or none to close the one shown (the form keeps its texts).
    void setActiveSheet(std::optional<BillingSheetKind> sheet);

    // Bumped when a list is replaced, so views rebuild rows only then.
    std::uint64_t quotesRevision() const { return m_quotesRevision; }
    std::uint64_t invoicesRevision() const { return m_invoicesRevision; }
    std::uint64_t businessLinesRevision() const { return m_businessLinesRevision; }
    std::uint64_t customersRevision() const { return m_customersRevision; }
    // Bumped when a line is added or removed (not when its text changes).
    std::uint64_t formLinesRevision() const { return m_formLinesRevision; }

    // --- Quote and invoice form ----------------------------------------------------
    const QString& formCustomerName() const { return m_formCustomerName; }
    void setFormCustomerName(const QString& text);
    std::optional<std::int64_t> formBusinessLineId() const { return m_formBusinessLineId; }
    void setFormBusinessLineId(std::optional<std::int64_t> id);
    const QString& formTitle() const { return m_formTitle; }
    void setFormTitle(const QString& text);
    const QString& formValidityDays() const { return m_formValidityDays; }
    void setFormValidityDays(const QString& text);
    const QString& formPaymentTermsDays() const { return m_formPaymentTermsDays; }
    void setFormPaymentTermsDays(const QString& text);
    const QString& formNotes() const { return m_formNotes; }
    void setFormNotes(const QString& text);
    const QString& formInvoiceType() const { return m_formInvoiceType; }
    void setFormInvoiceType(const QString& kind);
    const QString& formGroupRef() const { return m_formGroupRef; }
    void setFormGroupRef(const QString& text);
    const QString& formContractAmountHt() const { return m_formContractAmountHt; }
    void setFormContractAmountHt(const QString& text);
    const QString& formCumulativePercentage() const { return m_formCumulativePercentage; }
    void setFormCumulativePercentage(const QString& text);
    const QString& formDepositPercentage() const { return m_formDepositPercentage; }
    void setFormDepositPercentage(const QString& text);
    const QString& formVatRate() const { return m_formVatRate; }
    void setFormVatRate(const QString& text);
    bool isSavingForm() const;

    const std::vector<BillingLineForm>& formLines() const { return m_formLines; }
    void addLine();
    // Removes every line with this id; the last one may go too.
    void removeLine(const QUuid& lineId);
    // The field of the line with this id; "" when the line is gone.
    QString lineField(const QUuid& lineId, LineField field) const;
    // Writes the field of the line with this id; nothing when the line is gone.
    void setLineField(const QUuid& lineId, LineField field, const QString& text);

    // --- Conversion ------------------------------------------------------------------
    const QString& convertInvoiceType() const { return m_convertInvoiceType; }
    void setConvertInvoiceType(const QString& kind);
    const QString& convertDepositPercentage() const { return m_convertDepositPercentage; }
    void setConvertDepositPercentage(const QString& text);
    bool isConvertingQuote() const;

    // --- Work in flight --------------------------------------------------------------
    bool isPosting(std::int64_t invoiceId) const;

    // --- Reads -----------------------------------------------------------------------
    QCoro::Task<> load();
    QCoro::Task<> loadTabData();
    QCoro::Task<> loadBusinessLines();
    QCoro::Task<> loadQuotes();
    QCoro::Task<> loadInvoices();
    QCoro::Task<> loadCustomers();
    QCoro::Task<> loadPaymentSchedule();
    QCoro::Task<> loadDashboard();

    // --- Quotes ------------------------------------------------------------------------
    // The form back to its starting values (kind, sheet and conversion untouched).
    void resetForm();
    QCoro::Task<> confirmCreateQuote();
    QCoro::Task<> sendQuote(QuoteDto quote);
    QCoro::Task<> deleteQuote(QuoteDto quote);
    QCoro::Task<> downloadQuotePdf(QuoteDto quote);
    void openConvertSheet(const QuoteDto& quote);
    QCoro::Task<> confirmConvertQuote();

    // --- Invoices ------------------------------------------------------------------------
    QCoro::Task<> confirmCreateInvoice();
    QCoro::Task<> postInvoice(SalesInvoiceDto invoice);
    QCoro::Task<> updatePaymentStatus(SalesInvoiceDto invoice, QString status);
    QCoro::Task<> downloadInvoicePdf(SalesInvoiceDto invoice);
    QCoro::Task<> deleteInvoice(SalesInvoiceDto invoice);

    // The name proposed for a document's PDF: the number made safe for a file name.
    static QString pdfFileName(const std::string& documentNumber, const QString& fallback);

    // --- Past-invoice import and corrections (their changes come through changed()) ---
    PastInvoiceImportViewModel& pastInvoiceImport() const { return *m_import; }
    InvoiceCorrectionViewModel& invoiceCorrection() const { return *m_correction; }

private:
    enum LoadKind { kBusinessLinesLoad, kQuotesLoad, kInvoicesLoad, kCustomersLoad, kScheduleLoad, kDashboardLoad };

    template <class T, class Apply>
    QCoro::Task<> fetch(LoadKind kind, QString path, QString failurePrefix, Apply apply);
    QCoro::Task<QuoteSendResultDto> sendAndCopy(std::int64_t quoteId);
    QCoro::Task<> downloadPdf(QString operation, QString path, QString suggestedName);
    void setText(QString& field, const QString& text);
    QDate today() const;

    SaveLocationPicker m_pickSaveLocation;
    std::function<void(const QString&)> m_writeClipboard;
    std::function<QDate()> m_today;

    BillingTab m_selectedTab = BillingTab::quotes;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::vector<QuoteDto> m_quotes;
    std::vector<SalesInvoiceDto> m_invoices;
    std::vector<BillingCustomerDto> m_customers;
    std::vector<BusinessLineDto> m_businessLines;
    std::optional<std::int64_t> m_customersLineFilter;
    std::optional<BillingPaymentScheduleDto> m_paymentSchedule;
    std::optional<BillingDashboardDto> m_dashboard;
    std::optional<BillingSheetKind> m_activeSheet;

    QString m_formCustomerName;
    std::optional<std::int64_t> m_formBusinessLineId;
    QString m_formTitle;
    QString m_formValidityDays = QStringLiteral("30");
    QString m_formPaymentTermsDays = QStringLiteral("30");
    QString m_formNotes;
    std::vector<BillingLineForm> m_formLines {BillingLineForm::make()};
    QString m_formInvoiceType = invoicekind::standard;
    QString m_formGroupRef;
    QString m_formContractAmountHt;
    QString m_formCumulativePercentage;
    QString m_formDepositPercentage = QStringLiteral("30");
    QString m_formVatRate = QStringLiteral("20");

    QString m_convertInvoiceType = invoicekind::standard;
    QString m_convertDepositPercentage = QStringLiteral("30");

    std::uint64_t m_quotesRevision = 0;
    std::uint64_t m_invoicesRevision = 0;
    std::uint64_t m_businessLinesRevision = 0;
    std::uint64_t m_formLinesRevision = 0;

    std::uint64_t m_customersRevision = 0;
    // Last: gone before the lists it reads.
    std::unique_ptr<CustomersViewModel> m_customersVm;
    // Last: they refer to this view model and go before it.
    std::unique_ptr<PastInvoiceImportViewModel> m_import;
    std::unique_ptr<InvoiceCorrectionViewModel> m_correction;
};

} // namespace vermix
