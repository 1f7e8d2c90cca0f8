/*
 * Shows one invoice for correction and routes each edit straight to the invoice correction view
 * model. The field block knows nothing of that model: it reads and writes through callbacks bound
 * here, so the sheet keeps no copy of the edited values. The buttons only send requests to the
 * view model, and refresh() pulls its state back into the widgets.
 */
#include "Views/Billing/EditInvoiceSheet.hpp"

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"
#include "Views/Billing/InvoiceFieldsBlock.hpp"
#include "Views/Billing/SheetParts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

EditInvoiceSheet::EditInvoiceSheet(BillingViewModel& vm, SalesInvoiceDto invoice, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm.invoiceCorrection(), QStringLiteral("editInvoice"))
    , m_invoice(std::move(invoice))
{
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // Uses m_invoice because the invoice parameter has already been moved from. The title is built
    // once and is not touched by refresh().
    m_title = sheetparts::title(QStringLiteral("Modifier la facture ") + qstr(m_invoice.invoiceNumber));
    column->addWidget(m_title);
    QLabel* subtitle = theme::makeLabel(QStringLiteral("Corrigez le client, le numéro, la date ou les montants — la facture "
                                                       "n'étant pas encore comptabilisée, tout reste modifiable."),
                                        theme::font(theme::TextStyle::Caption), theme::black(0.5));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    QPointer<BillingViewModel> host(&vm);
    InvoiceFieldsBlock::Binding binding;
    // The sheet may outlive the screen for a moment: the view model is checked first.
    binding.read = [host](ReviewedField which) { return host ? host->invoiceCorrection().field(which) : QString(); };
    binding.write = [host](ReviewedField which, const QString& text) {
        if (host)
            host->invoiceCorrection().setField(which, text);
    };
    binding.customers = [host] { return host ? host->customers() : std::vector<BillingCustomerDto> {}; };
    binding.today = [] { return QDate::currentDate(); };
    m_fields = new InvoiceFieldsBlock(std::move(binding));
    column->addWidget(m_fields);

    const sheetparts::ActionRow actions = sheetparts::actionRow(column, QStringLiteral("Enregistrer"));
    m_cancel = actions.cancel;
    m_save = actions.confirm;
    m_save->setMinimumWidth(70);

    // Only clears the active sheet in the view model; this handler neither hides nor deletes the
    // widget itself.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setActiveSheet(std::nullopt);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->invoiceCorrection().saveInvoiceEdits();
    });
    // Needs m_fields to exist, and refresh() needs both m_fields and m_save, so these two calls
    // stay last.
    m_fields->addFieldsTo(m_focus);
    refresh();
}

// Copies view model state into the widgets. Once the view model is destroyed it returns early and
// the widgets keep their last state.
void EditInvoiceSheet::refresh()
{
    if (!m_vm)
        return;
    m_fields->refresh();
    const InvoiceCorrectionViewModel& correction = m_vm->invoiceCorrection();
    const bool saving = correction.isSavingInvoiceEdit();
    m_save->setEnabled(!correction.field(ReviewedField::customerName).isEmpty() && !saving);
    // The caption is blanked while saving so that the progress indicator stands in for it, and
    // restored on the next refresh after the save ends.
    m_save->setText(saving ? QString() : QStringLiteral("Enregistrer"));
    m_save->setProgressVisible(saving);
    m_focus.follow();
}

} // namespace vermix
