/*
 * Builds the billing screen and keeps it in step with the view model. A change there schedules
 * refresh(), which updates the header, the error banner and the selected tab, then lets
 * syncSheet() open, refresh or close the dialog. User input takes the other direction: the refresh
 * button, the tab bar and the dismissal of a dialog call the view model, and the screen follows
 * from its state. m_dialog, m_sheet and m_dialogId describe one dialog and must be set and cleared
 * together.
 */
#include "Views/Billing/BillingView.hpp"

#include "Views/Billing/BillingTabBar.hpp"
#include "Views/Billing/ConvertQuoteSheet.hpp"
#include "Views/Billing/CustomerFormSheet.hpp"
#include "Views/Billing/CustomersTab.hpp"
#include "Views/Billing/DashboardTab.hpp"
#include "Views/Billing/EditInvoiceSheet.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Billing/ImportReviewSheet.hpp"
#include "Views/Billing/ScheduleTab.hpp"
#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"
#include "Views/Billing/InvoiceFormSheet.hpp"
#include "Views/Billing/InvoicesTab.hpp"
#include "Views/Billing/QuoteFormSheet.hpp"
#include "Views/Billing/QuotesTab.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/FilePanels.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

// ---- Screen ------------------------------------------------------------------------------------------

BillingView::BillingView(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    // The view model keeps these callbacks and may outlive the view, so they hold a QPointer,
    // which turns null with the widget, instead of a bare this.
    vm.setSaveLocationPicker([self = QPointer<QWidget>(this)](QString name) { return SavePanel::choose(self, std::move(name)); });
    vm.pastInvoiceImport().setOpenFilePicker([self = QPointer<QWidget>(this)](QString title) {
        return OpenPanel::choose(self, std::move(title), {QStringLiteral("Documents PDF (*.pdf *.PDF)")});
    });
    vm.setClipboardWriter([](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    const ScreenTitles titles = makeScreenTitles(
        QStringLiteral("Facturation"), 24,
        QStringLiteral("Devis signables en ligne · factures standard, acompte, solde, situation · écritures automatiques"));
    m_title = titles.title;
    header->addLayout(titles.layout);
    header->addStretch(1);
    m_refresh = new QToolButton;
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(icon(QStringLiteral("arrow.clockwise"), theme::black(0.6), 16));
    m_refresh->setIconSize(QSize(16, 16));
    m_refresh->setToolTip(QStringLiteral("Actualiser"));
    m_refresh->setAccessibleName(QStringLiteral("Actualiser"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_tabBar = new BillingTabBar(vm.selectedTab());
    column->addWidget(m_tabBar, 0, Qt::AlignLeft);

    const ErrorBanner banner = makeErrorBanner(Qt::AlignTop);
    m_banner = banner.row;
    m_bannerText = banner.text;
    column->addWidget(m_banner);

    m_tabs = new QStackedWidget;
    m_quotes = new QuotesTab(vm);
    m_invoices = new InvoicesTab(vm);
    m_schedule = new ScheduleTab(vm);
    m_dashboard = new DashboardTab(vm);
    m_tabs->addWidget(m_quotes);
    m_tabs->addWidget(m_invoices);
    m_customers = new CustomersTab(vm);
    m_tabs->addWidget(m_customers);
    m_tabs->addWidget(m_schedule);
    m_tabs->addWidget(m_dashboard);
    column->addWidget(m_tabs, 1);

    // A click while a load is running is dropped, even if it arrives before the coalesced refresh
    // has disabled the button.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_vm && !m_vm->isLoading())
            m_vm->load();
    });
    // The tab bar has already moved its own checks here. The page below switches later, when
    // refresh() reads selectedTab() back from the view model.
    connect(m_tabBar, &BillingTabBar::tabChosen, this, [this](BillingTab tab) {
        if (m_vm)
            m_vm->setSelectedTab(tab);
    });
    // Goes through the coalescing step, so a burst of changes does not redraw the screen once per
    // signal.
    connect(&vm, &BillingViewModel::changed, this, &BillingView::scheduleRefresh);
    // The first fill is done at once, because nothing guarantees a changed signal after
    // construction.
    refresh();
}

BillingView::~BillingView()
{
    // The dialog is a child of the window, not of this view, so destroying the view would
    // otherwise leave it open. The view model's active sheet is left as it is.
    closeSheetDialog();
}

// Like the five accessors after it, answers null when no sheet is shown or when the sheet is of
// another type; syncSheet() relies on this to find out which type it holds.
QuoteFormSheet* BillingView::quoteFormSheet() const
{
    return qobject_cast<QuoteFormSheet*>(m_sheet.data());
}

InvoiceFormSheet* BillingView::invoiceFormSheet() const
{
    return qobject_cast<InvoiceFormSheet*>(m_sheet.data());
}

ConvertQuoteSheet* BillingView::convertSheet() const
{
    return qobject_cast<ConvertQuoteSheet*>(m_sheet.data());
}

CustomerFormSheet* BillingView::customerFormSheet() const
{
    return qobject_cast<CustomerFormSheet*>(m_sheet.data());
}

ImportReviewSheet* BillingView::importReviewSheet() const
{
    return qobject_cast<ImportReviewSheet*>(m_sheet.data());
}

EditInvoiceSheet* BillingView::editInvoiceSheet() const
{
    return qobject_cast<EditInvoiceSheet*>(m_sheet.data());
}

void BillingView::scheduleRefresh()
{
    m_refreshSoon.schedule();
}

void BillingView::refresh()
{
    // The view model is held by a QPointer, so a refresh scheduled before its destruction ends
    // here.
    if (!m_vm)
        return;
    m_refresh->setEnabled(!m_vm->isLoading());
    m_tabBar->setSelection(m_vm->selectedTab());
    m_banner->setVisible(m_vm->errorMessage().has_value());
    m_bannerText->setText(m_vm->errorMessage().value_or(QString()));
    // Only the selected tab is refreshed. The others may hold old content while hidden, which is
    // why each case refreshes its page before bringing it to the front.
    switch (m_vm->selectedTab()) {
    case BillingTab::quotes:
        m_quotes->refresh();
        m_tabs->setCurrentWidget(m_quotes);
        break;
    case BillingTab::invoices:
        m_invoices->refresh();
        m_tabs->setCurrentWidget(m_invoices);
        break;
    case BillingTab::customers:
        m_customers->refresh();
        m_tabs->setCurrentWidget(m_customers);
        break;
    case BillingTab::schedule:
        m_schedule->refresh();
        m_tabs->setCurrentWidget(m_schedule);
        break;
    case BillingTab::dashboard:
        m_dashboard->refresh();
        m_tabs->setCurrentWidget(m_dashboard);
        break;
    }
    syncSheet();
}

// Closes the dialog from the program's side, without touching the view model's active sheet.
void BillingView::closeSheetDialog()
{
    if (!m_dialog)
        return;
    // The members are cleared before close(), because close() can emit finished and its handler
    // acts only while m_dialog is still that dialog. Otherwise, when sheet A gives way to sheet B,
    // closing A would reset the active sheet and lose B.
    QDialog* dialog = m_dialog;
    m_dialog = nullptr;
    m_sheet = nullptr;
    m_dialogId.clear();
    dialog->close();
    // Deletion waits for the event loop, so a dialog whose own code led here is not destroyed
    // while that code is still running.
    dialog->deleteLater();
}

// Brings the dialog in line with the view model's active sheet: no sheet closes it, the same id
// refreshes its content in place, and another id closes it and builds a new one. It reads m_vm
// unchecked, so the caller must have tested it, as refresh() does.
void BillingView::syncSheet()
{
    const auto& sheet = m_vm->activeSheet();
    // Without an active sheet the id is empty, so a dialog opened under a non-empty id counts as
    // outdated and is closed below.
    const QString id = sheet ? sheet->id() : QString();
    if (m_dialog && m_dialogId != id)
        closeSheetDialog();
    if (!sheet)
        return;
    // Same sheet as before: the content widget is kept and not rebuilt. A new sheet type needs a
    // branch here as well as a case in the switch below, or it would open but not follow later
    // changes.
    if (m_dialog) {
        if (auto* quoteForm = quoteFormSheet())
            quoteForm->refresh();
        else if (auto* invoiceForm = invoiceFormSheet())
            invoiceForm->refresh();
        else if (auto* convert = convertSheet())
            convert->refresh();
        else if (auto* customerForm = customerFormSheet())
            customerForm->refresh();
        else if (auto* review = importReviewSheet())
            review->refresh();
        else if (auto* edit = editInvoiceSheet())
            edit->refresh();
        return;
    }

    QWidget* content = nullptr;
    QString title;
    switch (sheet->kind) {
    case BillingSheetKind::Kind::quoteForm:
        content = new QuoteFormSheet(*m_vm);
        title = QStringLiteral("Nouveau devis");
        break;
    case BillingSheetKind::Kind::invoiceForm:
        content = new InvoiceFormSheet(*m_vm);
        title = QStringLiteral("Nouvelle facture");
        break;
    case BillingSheetKind::Kind::convertQuote:
        // This kind, like importReview and editInvoice, needs the object it works on. Without it
        // content stays null and no dialog is opened.
        if (sheet->quote()) {
            content = new ConvertQuoteSheet(*m_vm, *sheet->quote());
            title = QStringLiteral("Convertir le devis ") + QString::fromStdString(sheet->quote()->quoteNumber);
        }
        break;
    case BillingSheetKind::Kind::customerForm:
        content = new CustomerFormSheet(*m_vm);
        title = CustomerFormSheet::titleFor(*m_vm);
        break;
    case BillingSheetKind::Kind::importReview:
        if (sheet->analysis()) {
            content = new ImportReviewSheet(*m_vm, *sheet->analysis());
            title = QStringLiteral("Facture importée");
        }
        break;
    case BillingSheetKind::Kind::editInvoice:
        if (sheet->invoice()) {
            content = new EditInvoiceSheet(*m_vm, *sheet->invoice());
            title = QStringLiteral("Modifier la facture ") + QString::fromStdString(sheet->invoice()->invoiceNumber);
        }
        break;
    default:
        break;
    }
    // Nothing has been recorded yet at this point, so the next refresh simply tries again.
    if (!content)
        return;
    auto* dialog = new QDialog(window());
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    sheetframe::keepPlaced(*dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog takes the size hint of its content and follows it when it changes; the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setParent(dialog);
    layout->addWidget(content);
    // Recorded before open(), so that a refresh running while the dialog is up finds it and does
    // not build a second one.
    m_dialog = dialog;
    m_sheet = content;
    m_dialogId = id;
    // Dismissed by the user (Escape, window close): the view model's sheet is cleared.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // After closeSheetDialog() m_dialog is null or already a newer dialog, so only a dismissal
        // by the user gets past this test.
        if (m_dialog != dialog)
            return;
        // Forgotten before the view model is told, so that a refresh caused by setActiveSheet()
        // finds neither a sheet nor a dialog and has nothing left to close.
        m_dialog = nullptr;
        m_sheet = nullptr;
        m_dialogId.clear();
        dialog->deleteLater();
        if (m_vm)
            m_vm->setActiveSheet(std::nullopt);
    });
    // open() returns at once, unlike exec(), so refresh() can finish and later changes still reach
    // the sheet.
    dialog->open();
}

} // namespace vermix
