/*
 * Assembles the purchases screen and keeps it in step with the view model. User actions go to the
 * view model; its changed() signal schedules refresh(), which redraws the header and banner,
 * refreshes and shows the selected tab, and finishes with syncSheets(). That last step opens,
 * updates or closes the two sheets so that they match the view model's state. The widgets
 * therefore follow that state and do not decide by themselves what is open.
 */
#include "Views/Purchases/PurchasesView.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/FilePanels.hpp"
#include "Views/Purchases/CreateAssetFromInvoiceSheet.hpp"
#include "Views/Purchases/PaymentScheduleTab.hpp"
#include "Views/Purchases/PurchaseInvoicesTab.hpp"
#include "Views/Purchases/PurchasesDashboardTab.hpp"
#include "Views/Purchases/PurchasesTabBar.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"
#include "Views/Purchases/SupplierDetailSheet.hpp"
#include "Views/Purchases/SuppliersTab.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

PurchasesView::PurchasesView(PurchasesViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    // The view model keeps this callback and may outlive the view. The QPointer turns null when
    // the view is destroyed, where a captured `this` would dangle.
    vm.setOpenPanel([self = QPointer<QWidget>(this)](QString title) { return OpenPanel::choose(self, std::move(title)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 28);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    const ScreenTitles titles = makeScreenTitles(QStringLiteral("Achats"), 26);
    m_title = titles.title;
    m_subtitle = titles.subtitle;
    header->addLayout(titles.layout);
    header->addStretch(1);
    m_refresh = symbolButton(QStringLiteral("arrow.clockwise"), theme::black(0.6), 16, QStringLiteral("Actualiser"));
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        QPointer<PurchasesViewModel> vm(&m_vm);
        // The pointer is passed as a parameter because a coroutine copies its parameters into its
        // frame, whereas captures would die with this temporary lambda at the first suspension.
        // The view model may be destroyed while load() is suspended, hence the check before the
        // second call.
        [](QPointer<PurchasesViewModel> vm) -> QCoro::Task<> {
            co_await vm->load();
            if (vm)
                co_await vm->loadTabData();
        }(vm);
    });
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_tabBar = new PurchasesTabBar;
    connect(m_tabBar, &PurchasesTabBar::tabChosen, this, [this](PurchasesTab tab) { m_vm.setSelectedTab(tab); });
    layout->addWidget(m_tabBar, 0, Qt::AlignLeft);

    const ErrorBanner banner = makeErrorBanner();
    m_banner = banner.row;
    m_bannerText = banner.text;
    layout->addWidget(m_banner);

    m_invoices = new PurchaseInvoicesTab(vm);
    m_suppliers = new SuppliersTab(vm);
    m_schedule = new PaymentScheduleTab(vm);
    m_dashboard = new PurchasesDashboardTab(vm);
    for (QWidget* tab : {static_cast<QWidget*>(m_invoices), static_cast<QWidget*>(m_suppliers),
                         static_cast<QWidget*>(m_schedule), static_cast<QWidget*>(m_dashboard)}) {
        // An explicit hide lasts when the parent is shown, so no tab appears, or starts work in
        // its show event, before refresh() selects it.
        tab->setVisible(false);
        layout->addWidget(tab);
    }
    layout->addStretch(1);

    connect(&m_vm, &PurchasesViewModel::changed, this, &PurchasesView::scheduleRefresh);
    refresh();
}

CreateAssetFromInvoiceSheet* PurchasesView::assetSheet() const { return m_assetSheet; }
SupplierDetailSheet* PurchasesView::supplierSheet() const { return m_supplierSheet; }

PurchasesView::~PurchasesView()
{
    // The sheets go before the view model they observe.
    delete m_assetSheet;
    // Either pointer is null when its sheet is not open, which delete accepts.
    delete m_supplierSheet;
}

void PurchasesView::scheduleRefresh()
{
    m_refreshSoon.schedule();
}

void PurchasesView::refresh()
{
    m_subtitle->setText(QString::fromStdString(numtext::integer(std::int64_t(m_vm.invoices().size())))
                        + QStringLiteral(" facture(s) — OCR & comptabilisation automatique"));
    m_refresh->setEnabled(!m_vm.isLoading());
    // setSelection() emits no signal, so this cannot feed back into setSelectedTab().
    m_tabBar->setSelection(m_vm.selectedTab());
    m_banner->setVisible(m_vm.errorMessage().has_value());
    m_bannerText->setText(m_vm.errorMessage().value_or(QString()));

    const PurchasesTab tab = m_vm.selectedTab();
    const std::pair<PurchasesTab, QWidget*> tabs[] {{PurchasesTab::invoices, m_invoices},
                                                     {PurchasesTab::suppliers, m_suppliers},
                                                     {PurchasesTab::schedule, m_schedule},
                                                     {PurchasesTab::dashboard, m_dashboard}};
    // Hide before showing, so that the newly shown tab's appearance runs once.
    for (const auto& [id, widget] : tabs)
        if (id != tab)
            widget->setVisible(false);
    // The selected tab is refreshed while still hidden, so it appears with current contents. The
    // other tabs are not refreshed and catch up when they are selected.
    switch (tab) {
    case PurchasesTab::invoices: m_invoices->refresh(); break;
    case PurchasesTab::suppliers: m_suppliers->refresh(); break;
    case PurchasesTab::schedule: m_schedule->refresh(); break;
    case PurchasesTab::dashboard: m_dashboard->refresh(); break;
    }
    for (const auto& [id, widget] : tabs)
        if (id == tab)
            widget->setVisible(true);
    syncSheets();
}

void PurchasesView::syncSheets()
{
    // The fixed-asset sheet follows createAssetInvoice.
    const auto& invoice = m_vm.createAssetInvoice();
    // A change of invoice replaces the sheet: going from id 7 to id 9 closes the first here, and
    // the next block opens one for 9.
    if (m_assetSheet && (!invoice || invoice->id != m_assetSheetInvoice)) {
        // Disconnecting comes first because close() emits finished(), whose handler would clear
        // the invoice the view model has just set. The pointer is nulled by hand since
        // deleteLater() destroys the sheet only later, and the next block needs it null to open a
        // new one.
        m_assetSheet->disconnect(this);
        m_assetSheet->close();
        m_assetSheet->deleteLater();
        m_assetSheet = nullptr;
    }
    if (invoice && !m_assetSheet) {
        m_assetSheetInvoice = invoice->id;
        m_assetSheet = new CreateAssetFromInvoiceSheet(m_vm, *invoice, this);
        // Any dismissal clears the view model's invoice, so the sheet does not come back by itself.
        connect(m_assetSheet, &QDialog::finished, this, [this] { m_vm.closeCreateAssetSheet(); });
        m_assetSheet->open();
    }
    if (m_assetSheet)
        m_assetSheet->refresh();

    // The supplier sheet follows selectedSupplierDetail.
    const auto& detail = m_vm.selectedSupplierDetail();
    // Unlike the asset sheet, this one stays open when the supplier data changes; only the loss of
    // the detail closes it. It is disconnected first for the same reason as above.
    if (m_supplierSheet && !detail) {
        m_supplierSheet->disconnect(this);
        m_supplierSheet->close();
        m_supplierSheet->deleteLater();
        m_supplierSheet = nullptr;
    }
    if (detail && !m_supplierSheet) {
        // The constructor already draws this detail, so its revision is recorded now to avoid a
        // second setDetail() on the next pass.
        m_shownSupplierRevision = m_vm.supplierDetailRevision();
        m_supplierSheet = new SupplierDetailSheet(m_vm, *detail, this);
        connect(m_supplierSheet, &QDialog::finished, this, [this] { m_vm.closeSupplierDetail(); });
        m_supplierSheet->open();
    } else if (detail && m_vm.supplierDetailRevision() != m_shownSupplierRevision) {
        // The open sheet receives a newer record: with revision 3 shown and 4 current, setDetail()
        // runs once and later passes skip it.
        m_shownSupplierRevision = m_vm.supplierDetailRevision();
        m_supplierSheet->setDetail(*detail);
    }
    // Runs even when the revision is unchanged, because the edited fields and the saving state
    // change without a new detail.
    if (m_supplierSheet)
        m_supplierSheet->refresh();
}

} // namespace vermix
