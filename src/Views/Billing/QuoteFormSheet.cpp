/*
 * Lays out the form for a new quote and ties each field to the view model, which holds the values.
 * What the user enters goes out through the setters, and refresh() brings the view model's state
 * back into the widgets. The buttons only call the view model: cancelling clears the active sheet,
 * and confirming asks for the quote to be created.
 */
#include "Views/Billing/QuoteFormSheet.hpp"

#include "Views/Billing/BusinessLinePicker.hpp"
#include "Views/Billing/GrowingNotesField.hpp"
#include "Views/Billing/LineEditorRows.hpp"
#include "Views/Billing/SheetParts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetBody.hpp"

#include <QVBoxLayout>

namespace vermix {

using namespace sheetparts;

QuoteFormSheet::QuoteFormSheet(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("form"))
{
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(title(QStringLiteral("Nouveau devis")));
    // The fields and lines scroll when the screen is short; the actions stay in view.
    QVBoxLayout* const sheet = column;
    // From here `column` is the scrolling body and `sheet` the outer layout, which gets the action
    // row further down.
    column = SheetBody::addTo(*sheet);

    // Turns a setter of the view model into a field's callback. The returned lambda copies the
    // setter, so it outlives this helper, and does nothing once the view model is gone.
    const auto write = [this](void (BillingViewModel::*setter)(const QString&)) {
        return [this, setter](const QString& text) {
            if (m_vm)
                (m_vm->*setter)(text);
        };
    };
    m_customer = field(QStringLiteral("Client (nom)"), write(&BillingViewModel::setFormCustomerName), this);
    column->addWidget(m_customer);
    m_businessLine = new BusinessLinePicker(
        vm, [this] { return m_vm ? m_vm->formBusinessLineId() : std::nullopt; },
        [this](std::optional<std::int64_t> id) {
            if (m_vm)
                m_vm->setFormBusinessLineId(id);
        });
    column->addWidget(m_businessLine);
    m_title = field(QStringLiteral("Objet / titre"), write(&BillingViewModel::setFormTitle), this);
    column->addWidget(m_title);
    m_validity = field(QStringLiteral("30"), write(&BillingViewModel::setFormValidityDays), this,
                       QStringLiteral("Validité (jours)"));
    column->addWidget(labelledRow(QStringLiteral("Validité (jours) :"), m_validity, 60, false));
    m_lines = new LineEditorRows(vm);
    column->addWidget(m_lines);
    m_notes = new GrowingNotesField(QStringLiteral("Notes / conditions"));
    // textChanged also fires when the code sets the text, so refresh() can pass through here too.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_vm)
            m_vm->setFormNotes(m_notes->toPlainText());
    });
    column->addWidget(m_notes);

    const sheetparts::ActionRow actions = sheetparts::actionRow(sheet, QStringLiteral("Créer le devis"));
    m_cancel = actions.cancel;
    m_create = actions.confirm;

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setActiveSheet(std::nullopt);
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->confirmCreateQuote();
    });
    m_focus.add({{QStringLiteral("customerName"), m_customer},
                 {QStringLiteral("validityDays"), m_validity}});
    // Line fields are looked up when asked for, not registered like the two above, because the
    // line editor replaces them at each rebuild.
    m_focus.setLookup([this](const QString& key) { return m_lines->fieldOf(key); });
    refresh();
}

void QuoteFormSheet::refresh()
{
    if (!m_vm)
        return;
    setIfDifferent(m_customer, m_vm->formCustomerName());
    m_businessLine->setVisible(!m_vm->businessLines().empty());
    m_businessLine->refresh();
    setIfDifferent(m_title, m_vm->formTitle());
    setIfDifferent(m_validity, m_vm->formValidityDays());
    m_lines->refresh();
    m_notes->setTextIfDifferent(m_vm->formNotes());
    const bool saving = m_vm->isSavingForm();
    // Disabled while saving, so a second click cannot ask for the same quote twice.
    m_create->setEnabled(!saving);
    m_create->setText(saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Créer le devis"));
    // Comes last: refreshing the lines may have just created the field that is to take the focus.
    m_focus.follow();
}

} // namespace vermix
