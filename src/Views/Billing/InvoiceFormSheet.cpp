/*
 * Builds the new-invoice form once, then keeps it in step with the BillingViewModel, which holds
 * the form's values. Edits go straight to the view model's setters, and refresh() copies the
 * values back and chooses the visible rows from the invoice type. The callbacks test m_vm at the
 * moment they run, because the QPointer turns null if the view model is destroyed before the
 * sheet. Creating and cancelling are also just calls on the view model; the sheet does not close
 * itself.
 */
#include "Views/Billing/InvoiceFormSheet.hpp"

#include "Views/Billing/BusinessLinePicker.hpp"
#include "Views/Billing/GrowingNotesField.hpp"
#include "Views/Billing/LineEditorRows.hpp"
#include "Views/Billing/SheetParts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetBody.hpp"

#include <QButtonGroup>
#include <QVBoxLayout>

namespace vermix {

using namespace sheetparts;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order is the order of the segments on screen.
const std::vector<std::pair<QString, QString>>& InvoiceFormSheet::kinds()
{
    static const std::vector<std::pair<QString, QString>> table {
        {QStringLiteral("Standard"), invoicekind::standard},
        {QStringLiteral("Acompte"), invoicekind::deposit},
        {QStringLiteral("Solde"), invoicekind::balance},
        {QStringLiteral("Situation"), invoicekind::situation},
    };
    return table;
}

InvoiceFormSheet::InvoiceFormSheet(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("form"))
{
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(title(QStringLiteral("Nouvelle facture")));
    // The fields and lines scroll when the screen is short; the actions stay in view.
    QVBoxLayout* const sheet = column;
    // From here column is the layout given back by SheetBody, while sheet still names the outer
    // one, which the action row needs further down.
    column = SheetBody::addTo(*sheet);

    // The kind picker: a segmented row titled "Type".
    auto* kindRow = new QWidget;
    kindRow->setAccessibleName(QStringLiteral("Type"));
    auto* kindLayout = new QHBoxLayout(kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->setSpacing(0);
    kindLayout->addWidget(theme::makeLabel(QStringLiteral("Type"), theme::font(theme::TextStyle::Body), theme::black(0.85)));
    kindLayout->addSpacing(10);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const auto& [label, value] : kinds()) {
        auto* segment = sheetparts::segment(label, QStringLiteral("Type : ") + label);
        group->addButton(segment);
        kindLayout->addWidget(segment);
        m_kinds[value] = segment;
        // clicked comes from a press and not from setChecked(), so refresh() can check a segment
        // without writing the type back. The value is copied because the loop variable is a
        // binding into the table, which a C++17 lambda cannot capture by plain name.
        connect(segment, &QPushButton::clicked, this, [this, value = value] {
            if (m_vm)
                m_vm->setFormInvoiceType(value);
        });
    }
    kindLayout->addStretch(1);
    column->addWidget(kindRow);

    // Turns a setter of the view model into a field callback. The inner lambda copies this and the
    // setter pointer, so it stays usable after the constructor's local write is gone.
    const auto write = [this](void (BillingViewModel::*setter)(const QString&)) {
        return [this, setter](const QString& text) {
            if (m_vm)
                (m_vm->*setter)(text);
        };
    };
    m_customer = field(QStringLiteral("Client (nom)"), write(&BillingViewModel::setFormCustomerName), this);
    column->addWidget(m_customer);
    // An empty optional stands for no business line, and is also what the picker reads once the
    // view model is gone.
    m_businessLine = new BusinessLinePicker(
        vm, [this] { return m_vm ? m_vm->formBusinessLineId() : std::nullopt; },
        [this](std::optional<std::int64_t> id) {
            if (m_vm)
                m_vm->setFormBusinessLineId(id);
        });
    column->addWidget(m_businessLine);
    m_groupRef = field(QStringLiteral("Référence affaire / chantier (optionnel, pour lier acompte/solde/situations)"),
                       write(&BillingViewModel::setFormGroupRef), this, QStringLiteral("Référence affaire / chantier"));
    column->addWidget(m_groupRef);

    m_lines = new LineEditorRows(vm);
    column->addWidget(m_lines);
    m_contract = field(QStringLiteral("0"), write(&BillingViewModel::setFormContractAmountHt), this,
                       QStringLiteral("Montant du marché HT"));
    // The row is kept beside its field so that refresh() can hide label and input together. The
    // payment terms row further down is not kept, since it shows for every kind.
    m_contractRow = labelledRow(QStringLiteral("Montant du marché HT :"), m_contract, 100, false);
    column->addWidget(m_contractRow);
    m_deposit = field(QStringLiteral("30"), write(&BillingViewModel::setFormDepositPercentage), this,
                      QStringLiteral("Pourcentage d'acompte"));
    m_depositRow = labelledRow(QStringLiteral("Pourcentage d'acompte :"), m_deposit, 60, true);
    column->addWidget(m_depositRow);
    m_progress = field(QStringLiteral("0"), write(&BillingViewModel::setFormCumulativePercentage), this,
                       QStringLiteral("Avancement cumulé"));
    m_progressRow = labelledRow(QStringLiteral("Avancement cumulé :"), m_progress, 60, true);
    column->addWidget(m_progressRow);
    m_vat = field(QStringLiteral("20"), write(&BillingViewModel::setFormVatRate), this, QStringLiteral("Taux de TVA"));
    m_vatRow = labelledRow(QStringLiteral("Taux de TVA :"), m_vat, 60, true);
    column->addWidget(m_vatRow);
    m_terms = field(QStringLiteral("30"), write(&BillingViewModel::setFormPaymentTermsDays), this,
                    QStringLiteral("Délai de paiement (jours)"));
    column->addWidget(labelledRow(QStringLiteral("Délai de paiement (jours) :"), m_terms, 60, false));
    m_notes = new GrowingNotesField(QStringLiteral("Notes"));
    // textChanged carries no text, so the handler reads the whole content from the widget.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_vm)
            m_vm->setFormNotes(m_notes->toPlainText());
    });
    column->addWidget(m_notes);

    // Added to the outer layout, which keeps the buttons outside the scrolling body.
    const sheetparts::ActionRow actions = sheetparts::actionRow(sheet, QStringLiteral("Créer la facture"));
    m_cancel = actions.cancel;
    m_create = actions.confirm;

    // Cancelling clears the active sheet and nothing else here. The typed values are dropped when
    // InvoicesTab calls resetForm() before opening a new form.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setActiveSheet(std::nullopt);
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->confirmCreateInvoice();
    });
    m_focus.add({{QStringLiteral("customerName"), m_customer},
                 {QStringLiteral("contractAmountHt"), m_contract},
                 {QStringLiteral("depositPercentage"), m_deposit},
                 {QStringLiteral("cumulativePercentage"), m_progress},
                 {QStringLiteral("vatRate"), m_vat},
                 {QStringLiteral("paymentTermsDays"), m_terms}});
    // The fields inside the lines have no entry in the list above; a key is resolved by asking
    // m_lines at the time it is needed.
    m_focus.setLookup([this](const QString& key) { return m_lines->fieldOf(key); });
    // Comes after the last widget is made, because refresh() uses them without null checks.
    refresh();
}

void InvoiceFormSheet::refresh()
{
    if (!m_vm)
        return;
    const QString& kind = m_vm->formInvoiceType();
    // The buttons share an exclusive group: checking the matching segment unchecks the previous
    // one, and setChecked(false) on the segment still checked has no effect. The order of the map
    // therefore does not matter.
    for (const auto& [value, segment] : m_kinds)
        segment->setChecked(value == kind);
    setIfDifferent(m_customer, m_vm->formCustomerName());
    m_businessLine->setVisible(!m_vm->businessLines().empty());
    m_businessLine->refresh();
    setIfDifferent(m_groupRef, m_vm->formGroupRef());
    // Standard shows the lines alone. The other kinds show contract amount and VAT rate, to which
    // a deposit adds its percentage and a situation the cumulative progress; a balance adds
    // nothing. Hidden fields are still refreshed below, so they are up to date when the kind
    // changes back.
    const bool standard = kind == invoicekind::standard;
    m_lines->setVisible(standard);
    m_lines->refresh();
    m_contractRow->setVisible(!standard);
    m_depositRow->setVisible(kind == invoicekind::deposit);
    m_progressRow->setVisible(kind == invoicekind::situation);
    m_vatRow->setVisible(!standard);
    setIfDifferent(m_contract, m_vm->formContractAmountHt());
    setIfDifferent(m_deposit, m_vm->formDepositPercentage());
    setIfDifferent(m_progress, m_vm->formCumulativePercentage());
    setIfDifferent(m_vat, m_vm->formVatRate());
    setIfDifferent(m_terms, m_vm->formPaymentTermsDays());
    m_notes->setTextIfDifferent(m_vm->formNotes());
    // While the form is being saved the button is disabled, so a second click cannot ask for the
    // same invoice again.
    const bool saving = m_vm->isSavingForm();
    m_create->setEnabled(!saving);
    m_create->setText(saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Créer la facture"));
    // Runs last, once the rows have the visibility and texts that belong to the current kind.
    m_focus.follow();
}

} // namespace vermix
