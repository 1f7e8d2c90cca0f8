#pragma once

// The purchases screen, hosted by the shell's ScreenHost (which owns the view
// model and starts its first load). `PurchasesView` draws it: title and invoice count,
// the refresh button, the tab bar, the error banner, the selected tab, and the
// two sheets the view model opens (fixed asset from an invoice, supplier record).
// Redraws are coalesced to one per event-loop turn.

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vermix {

class CreateAssetFromInvoiceSheet;
class PaymentScheduleTab;
class PurchaseInvoicesTab;
class PurchasesDashboardTab;
class PurchasesTabBar;
class SupplierDetailSheet;
class SuppliersTab;

class PurchasesView : public QWidget {
    Q_OBJECT

public:
    explicit PurchasesView(PurchasesViewModel& vm, QWidget* parent = nullptr);
    ~PurchasesView() override;

    PurchasesViewModel& viewModel() const { return m_vm; }
    // Redraws now from the view model (normally coalesced per event-loop turn).
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QToolButton* refreshButton() const { return m_refresh; }
    PurchasesTabBar* tabBar() const { return m_tabBar; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorLabel() const { return m_bannerText; }
    PurchaseInvoicesTab* invoicesTab() const { return m_invoices; }
    SuppliersTab* suppliersTab() const { return m_suppliers; }
    PaymentScheduleTab* scheduleTab() const { return m_schedule; }
    PurchasesDashboardTab* dashboardTab() const { return m_dashboard; }
    CreateAssetFromInvoiceSheet* assetSheet() const;
    SupplierDetailSheet* supplierSheet() const;

private:
    void scheduleRefresh();
    void syncSheets();

    PurchasesViewModel& m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_refresh = nullptr;
    PurchasesTabBar* m_tabBar = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    PurchaseInvoicesTab* m_invoices = nullptr;
    SuppliersTab* m_suppliers = nullptr;
    PaymentScheduleTab* m_schedule = nullptr;
    PurchasesDashboardTab* m_dashboard = nullptr;
    QPointer<CreateAssetFromInvoiceSheet> m_assetSheet;
    QPointer<SupplierDetailSheet> m_supplierSheet;
    std::int64_t m_assetSheetInvoice = 0;
    std::uint64_t m_shownSupplierRevision = std::uint64_t(-1);
};

} // namespace vermix
