/*
 * Builds the conversion form once in the constructor, then only copies view model state into it.
 * Clicks and edits go to the view model through its setters, and refresh() brings the segments,
 * the percentage row and the confirm button in line with what it holds. The handlers here do not
 * call refresh() themselves, so a change shows up only when the sheet's user calls it.
 */
#include "Views/Billing/ConvertQuoteSheet.hpp"

#include "Views/Billing/SheetParts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QButtonGroup>
#include <QVBoxLayout>

namespace vermix {

using namespace sheetparts;

ConvertQuoteSheet::ConvertQuoteSheet(BillingViewModel& vm, QuoteDto quote, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("convert"))
    , m_quote(std::move(quote))
{
    setMinimumWidth(400); // wider when its texts need it
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // Reads m_quote because the parameter was already moved from in the initializer list.
    m_title = title(QStringLiteral("Convertir le devis ") + QString::fromStdString(m_quote.quoteNumber));
    column->addWidget(m_title);

    auto* pickerRow = new QWidget;
    pickerRow->setAccessibleName(QStringLiteral("Type de facture"));
    auto* picker = new QHBoxLayout(pickerRow);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    picker->addWidget(theme::makeLabel(QStringLiteral("Type de facture"), theme::font(theme::TextStyle::Body),
                                       theme::black(0.85)));
    picker->addSpacing(10);
    auto* group = new QButtonGroup(this);
    const std::vector<std::pair<QString, QString>> choices {
        {QStringLiteral("Facture complète"), invoicekind::standard},
        {QStringLiteral("Facture d'acompte"), invoicekind::deposit},
    };
    for (const auto& [label, value] : choices) {
        auto* segment = new QPushButton(label);
        segment->setCheckable(true);
        segment->setAccessibleName(label);
        segment->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid rgba(0,0,0,0.15); padding: 4px 10px; background: rgba(255,255,255,0.6); }"
            "QPushButton:checked { background: palette(highlight); color: white; }"));
        group->addButton(segment);
        picker->addWidget(segment);
        // The invoice kind is the key: refresh() compares it with the view model's type, and
        // choice() throws for a kind that is not in the map.
        m_choices[value] = segment;
        // Bound to clicked, which setChecked() does not emit, so refresh() cannot write back into
        // the view model.
        connect(segment, &QPushButton::clicked, this, [this, value = value] {
            if (m_vm)
                m_vm->setConvertInvoiceType(value);
        });
    }
    picker->addStretch(1);
    column->addWidget(pickerRow);

    m_percentage = field(QStringLiteral("30"),
                         [this](const QString& text) {
                             if (m_vm)
                                 m_vm->setConvertDepositPercentage(text);
                         },
                         this, QStringLiteral("Pourcentage d'acompte"));
    m_percentageRow = labelledRow(QStringLiteral("Pourcentage d'acompte :"), m_percentage, 60, true);
    column->addWidget(m_percentageRow);

    const sheetparts::ActionRow actions = sheetparts::actionRow(column, QStringLiteral("Convertir"));
    m_cancel = actions.cancel;
    m_convert = actions.confirm;

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setActiveSheet(std::nullopt);
    });
    connect(m_convert, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->confirmConvertQuote();
    });
    m_focus.add({{QStringLiteral("depositPercentage"), m_percentage}});
    refresh();
}

void ConvertQuoteSheet::refresh()
{
    if (!m_vm)
        return;
    // The group is exclusive, so unchecking the checked segment is refused until the other one is
    // checked. Either map order therefore ends with the right segment on.
    for (const auto& [value, segment] : m_choices)
        segment->setChecked(value == m_vm->convertInvoiceType());
    // Hiding the row leaves the percentage in the view model, so it is back when the deposit type
    // is chosen again.
    m_percentageRow->setVisible(m_vm->convertInvoiceType() == invoicekind::deposit);
    setIfDifferent(m_percentage, m_vm->convertDepositPercentage());
    const bool converting = m_vm->isConvertingQuote();
    // Only the confirm button is locked; "Annuler" still closes the sheet during a conversion.
    m_convert->setEnabled(!converting);
    m_convert->setText(converting ? QStringLiteral("…") : QStringLiteral("Convertir"));
    m_focus.follow();
}

} // namespace vermix
