/*
 * Stacks the analysis area, result card, progress row, empty state and invoice list, and links
 * them to the view model in both directions. refresh() pulls the current state and decides which
 * parts are visible; trigger() carries a row's action back as a view model call or opens a sheet,
 * confirmation or menu first. The sheet and the menu open without blocking, so what they need
 * later is copied into them. Guarded pointers remember the last one opened and become null when it
 * is destroyed.
 */
#include "Views/Purchases/PurchaseInvoicesTab.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/DesignSystem/ConfirmationBox.hpp"
#include "Views/Purchases/AnalyzeResultCard.hpp"
#include "Views/Purchases/AnalyzeSection.hpp"
#include "Views/Purchases/PurchaseEditInvoiceSheet.hpp"
#include "Views/Purchases/PurchaseInvoiceList.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

PurchaseInvoicesTab::PurchaseInvoicesTab(PurchasesViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_analyze = new AnalyzeSection(vm);
    layout->addWidget(m_analyze);

    m_card = new AnalyzeResultCard(vm);
    m_card->setVisible(false);
    layout->addWidget(m_card);

    m_progressRow = new QWidget;
    auto* progress = new QHBoxLayout(m_progressRow);
    progress->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    m_progressRow->setVisible(false);
    layout->addWidget(m_progressRow);

    auto* emptyContent = new QWidget;
    auto* empty = new QVBoxLayout(emptyContent);
    empty->setContentsMargins(24, 28, 24, 28);
    empty->setSpacing(8);
    empty->addWidget(makeSymbolLabel(QStringLiteral("doc.text.viewfinder"), theme::accent(0.5), 40), 0, Qt::AlignHCenter);
    empty->addWidget(theme::makeLabel(QStringLiteral("Aucune facture pour l'instant"), theme::font(TextStyle::Body), theme::black(0.6)),
                     0, Qt::AlignHCenter);
    empty->addWidget(theme::makeLabel(QStringLiteral("Glissez une facture (PDF/photo) via \"Analyser une facture\" pour lancer "
                                          "l'OCR."),
                           theme::font(TextStyle::Caption), theme::black(0.45)),
                     0, Qt::AlignHCenter);
    // The glass panel sits in a holder of its own, so hiding this one widget removes the whole
    // empty state from the layout.
    m_empty = new QWidget;
    auto* emptyHolder = new QVBoxLayout(m_empty);
    emptyHolder->setContentsMargins(0, 0, 0, 0);
    emptyHolder->addWidget(glassPanel(emptyContent, 16, 0));
    m_empty->setVisible(false);
    layout->addWidget(m_empty);

    m_model = new PurchaseInvoiceListModel(this);
    m_delegate = new PurchaseInvoiceRowDelegate(vm, *m_model);
    m_list = new GlassRowList(m_delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Factures fournisseurs"));
    layout->addWidget(m_list);
    layout->addStretch(1);

    // Buttons arrive with their index, id and pointer position; only the row number is passed on,
    // and trigger() checks it.
    connect(m_delegate, &GlassRowDelegate::buttonClicked, this,
            [this](const QModelIndex& index, const QString& id, const QPoint& pos) { trigger(index.row(), id, pos); });

    // A row being posted or deleted shows turning spokes.
    m_spinner.setInterval(ActivityIndicator::kStepMs);
    // Repainting the viewport is enough to animate, as the delegate picks the frame when it
    // paints. The timer is started and stopped in refresh().
    connect(&m_spinner, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));
    refresh();
}

PurchaseEditInvoiceSheet* PurchaseInvoicesTab::editSheet() const { return m_editSheet; }
QMessageBox* PurchaseInvoicesTab::deleteConfirmation() const { return m_confirm; }
QMenu* PurchaseInvoicesTab::lastMenu() const { return m_menu; }

// These ask for the hidden flag rather than isVisible(), which would be false for a shown part
// whenever the tab itself is not on screen.
bool PurchaseInvoicesTab::showsResultCard() const { return !m_card->isHidden(); }
bool PurchaseInvoicesTab::showsEmptyState() const { return !m_empty->isHidden(); }
bool PurchaseInvoicesTab::showsProgress() const { return !m_progressRow->isHidden(); }

// Brings the widgets in line with the view model and can be called at any time, as it keeps
// nothing but the last shown revision. It does not poll: a change in the view model appears only
// after another call.
void PurchaseInvoicesTab::refresh()
{
    m_analyze->refresh();
    m_card->setVisible(m_vm.lastAnalyzeResult().has_value());
    if (m_vm.lastAnalyzeResult())
        m_card->refresh();
    m_progressRow->setVisible(m_vm.isLoading());
    // The records are replaced only when their revision has moved, which spares the list a
    // needless reset. The member starts at the largest 64-bit value, so the first call fills the
    // model.
    if (m_vm.invoicesRevision() != m_shownRevision) {
        m_shownRevision = m_vm.invoicesRevision();
        m_model->setRecords(m_vm.invoices());
    }
    // An empty list during a load shows only the progress row. When invoices are already there,
    // they stay visible beside it while a reload runs.
    m_empty->setVisible(m_vm.invoices().empty() && !m_vm.isLoading());
    m_list->setVisible(!m_vm.invoices().empty());
    bool busy = false;
    for (const auto& i : m_vm.invoices())
        busy = busy || m_vm.isPosting(i.id) || m_vm.isDeleting(i.id);
    // Starting a running QTimer restarts its interval, so frequent refreshes could hold back the
    // next frame without this test.
    if (busy && !m_spinner.isActive())
        m_spinner.start();
    else if (!busy)
        m_spinner.stop();
    // Posting and deleting states are not part of the records, so rows must be repainted even when
    // the revision is unchanged.
    m_list->viewport()->update();
}

// Serves both the painted buttons and the ids from rowActions(). A row outside the model or an
// unknown id does nothing.
void PurchaseInvoicesTab::trigger(int row, const QString& action, const QPoint& globalPos)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, not a reference: the calls below may lead to a refresh that replaces the model's
    // records.
    const PurchaseInvoiceDto invoice = m_model->invoice(row);
    if (action == QLatin1String("asset"))
        m_vm.openCreateAssetSheet(invoice);
    else if (action == QLatin1String("post"))
        m_vm.postInvoice(invoice);
    else if (action == QLatin1String("edit"))
        openEditSheet(invoice);
    else if (action == QLatin1String("delete"))
        confirmDeletion(invoice);
    else if (action == QLatin1String("payment"))
        showPaymentMenu(invoice, globalPos);
    else if (action == QLatin1String("unpaid"))
        m_vm.updatePaymentStatus(invoice.id, QStringLiteral("unpaid"), std::nullopt);
    else if (action == QLatin1String("partial"))
        m_vm.updatePaymentStatus(invoice.id, QStringLiteral("partial"), invoice.amountTtc * 0.5); // unrounded: the server rounds
    else if (action == QLatin1String("paid"))
        m_vm.updatePaymentStatus(invoice.id, QStringLiteral("paid"), std::nullopt);
}

// Keeps at most one correction sheet open. Closing the earlier one also deletes it, and a save
// still waiting there notices this and leaves the sheet alone.
void PurchaseInvoicesTab::openEditSheet(const PurchaseInvoiceDto& invoice)
{
    if (m_editSheet)
        m_editSheet->close();
    m_editSheet = new PurchaseEditInvoiceSheet(m_vm, invoice, this);
    m_editSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_editSheet->open();
}

void PurchaseInvoicesTab::confirmDeletion(const PurchaseInvoiceDto& invoice)
{
    const ConfirmationText text {QStringLiteral("Supprimer la facture"), QStringLiteral("Supprimer la facture "),
        qstr(invoice.invoiceNumberDisplay()), QStringLiteral(" ?"), QStringLiteral("Cette action est irréversible."),
        QStringLiteral("Supprimer")};
    // The answer comes after this method has returned, so the callback owns a copy of the invoice
    // and checks that the view model still exists.
    m_confirm = openConfirmation(this, text, [vm = QPointer<PurchasesViewModel>(&m_vm), invoice] {
        if (vm)
            vm->deleteInvoice(invoice);
    });
}

// Makes the given menu the tab's only one. The previous menu is deleted later, from the event
// loop, so one that is still handling a choice can finish. popup() returns at once, and the menu
// deletes itself on closing.
void PurchaseInvoicesTab::popUp(QMenu* menu, const QPoint& globalPos)
{
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void PurchaseInvoicesTab::showPaymentMenu(const PurchaseInvoiceDto& invoice, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    // The actions run once the caller's invoice is gone, so they capture the id and the half
    // amount by value. For a total of 125.55, the partial payment sent is 62.775.
    const std::int64_t id = invoice.id;
    const double half = invoice.amountTtc * 0.5; // unrounded: the server rounds
    menu->addAction(QStringLiteral("Marquer impayée"), this,
                    [this, id] { m_vm.updatePaymentStatus(id, QStringLiteral("unpaid"), std::nullopt); });
    menu->addAction(QStringLiteral("Marquer partiellement payée"), this,
                    [this, id, half] { m_vm.updatePaymentStatus(id, QStringLiteral("partial"), half); });
    menu->addAction(QStringLiteral("Marquer payée"), this,
                    [this, id] { m_vm.updatePaymentStatus(id, QStringLiteral("paid"), std::nullopt); });
    popUp(menu, globalPos);
}

} // namespace vermix
