/*
 * Edits the sheet's own copy of an invoice in a field grid and sends the result to the view model.
 * The constructor lays out the dialog and registers the grid's fields with the focus follower at
 * the end, once they exist. save() is a coroutine: it sets m_isSaving, has showSaving() mirror
 * that flag on the widgets, waits for the view model, then resets the flag and closes the dialog
 * only on success.
 */
#include "Views/Purchases/PurchaseEditInvoiceSheet.hpp"

#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Purchases/InvoiceEditFieldsGrid.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

PurchaseEditInvoiceSheet::PurchaseEditInvoiceSheet(PurchasesViewModel& vm, PurchaseInvoiceDto invoice, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("correction"))
    , m_invoice(std::move(invoice))
{
    setWindowTitle(QStringLiteral("Modifier la facture"));
    setWindowModality(Qt::WindowModal);
    sheetframe::keepPlaced(*this);
    setFixedWidth(520);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(theme::makeLabel(QStringLiteral("Modifier la facture"), theme::font(TextStyle::Title3, QFont::Bold), Qt::black));
    layout->addWidget(theme::makeLabel(qstr(m_invoice.invoiceNumberDisplay()) + QStringLiteral(" · ")
                                + qstr(m_invoice.sourceFileName.value_or(std::string())),
                            theme::font(TextStyle::Caption), theme::black(0.5)));
    m_grid = new InvoiceEditFieldsGrid;
    m_grid->setAccounts(m_vm.accounts());
    m_grid->setFields(InvoiceEditableFields::from(m_invoice));
    layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_progress = new ActivityIndicator(ActivityIndicator::Size::Small);
    // Room is kept while the indicator is hidden, so the buttons do not shift when a save starts
    // or ends.
    keepRoomWhenHidden(*m_progress);
    m_progress->setVisible(false);
    buttons->addWidget(m_progress);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_save->setAccessibleName(QStringLiteral("Enregistrer"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    m_grid->addFieldsTo(m_focus);
}

// Mirrors m_isSaving on the widgets, so it must run after each change of that flag. Only the save
// button is disabled: the user can still cancel while a save is running.
void PurchaseEditInvoiceSheet::showSaving()
{
    m_save->setEnabled(!m_isSaving);
    m_progress->setVisible(m_isSaving);
    // A refused correction sends the keyboard to the field at fault.
    m_focus.follow();
}

QCoro::Task<> PurchaseEditInvoiceSheet::save()
{
    if (m_isSaving)
        co_return;
    // The sheet can be deleted while the coroutine is suspended. The result therefore goes into a
    // local, and no member may be touched after the co_await until this pointer has been checked.
    QPointer<PurchaseEditInvoiceSheet> self(this);
    m_isSaving = true;
    showSaving();
    const bool saved = co_await m_vm.saveInvoiceCorrection(m_invoice, m_grid->fields());
    if (!self)
        co_return; // closed meanwhile: the save still ran to its end
    m_isSaving = false;
    showSaving();
    if (saved)
        accept();
}

} // namespace vermix
