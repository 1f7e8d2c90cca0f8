#pragma once

// The billing screen, hosted by the shell's ScreenHost (which owns the view
// model and starts its first load). `BillingView` draws the view model: header with the
// refresh button, tab bar, load-error banner, the selected tab, and the one
// sheet the view model names (a window-modal dialog, replaced when the sheet's
// identity changes, and clearing the view model's sheet when dismissed).

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace vermix {

class BillingTabBar;
class ConvertQuoteSheet;
class CustomerFormSheet;
class CustomersTab;
class DashboardTab;
class EditInvoiceSheet;
class ImportReviewSheet;
class ScheduleTab;
class InvoiceFormSheet;
class InvoicesTab;
class QuoteFormSheet;
class QuotesTab;

class BillingView : public QWidget {
    Q_OBJECT

public:
    explicit BillingView(BillingViewModel& vm, QWidget* parent = nullptr);
    ~BillingView() override;

    BillingViewModel& viewModel() const { return *m_vm; }
    // Redraws now from the view model (normally once per event-loop turn).
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QToolButton* refreshButton() const { return m_refresh; }
    BillingTabBar* tabBar() const { return m_tabBar; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorLabel() const { return m_bannerText; }
    QuotesTab* quotesTab() const { return m_quotes; }
    InvoicesTab* invoicesTab() const { return m_invoices; }
    CustomersTab* customersTab() const { return m_customers; }
    ScheduleTab* scheduleTab() const { return m_schedule; }
    DashboardTab* dashboardTab() const { return m_dashboard; }
    // The sheet shown, if any.
    QDialog* sheetDialog() const { return m_dialog; }
    QuoteFormSheet* quoteFormSheet() const;
    InvoiceFormSheet* invoiceFormSheet() const;
    ConvertQuoteSheet* convertSheet() const;
    CustomerFormSheet* customerFormSheet() const;
    ImportReviewSheet* importReviewSheet() const;
    EditInvoiceSheet* editInvoiceSheet() const;

private:
    void scheduleRefresh();
    void syncSheet();
    void closeSheetDialog();

    QPointer<BillingViewModel> m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QLabel* m_title = nullptr;
    QToolButton* m_refresh = nullptr;
    BillingTabBar* m_tabBar = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QStackedWidget* m_tabs = nullptr;
    QuotesTab* m_quotes = nullptr;
    InvoicesTab* m_invoices = nullptr;
    CustomersTab* m_customers = nullptr;
    ScheduleTab* m_schedule = nullptr;
    DashboardTab* m_dashboard = nullptr;
    QPointer<QDialog> m_dialog;
    QPointer<QWidget> m_sheet;
    QString m_dialogId;
};

} // namespace vermix
