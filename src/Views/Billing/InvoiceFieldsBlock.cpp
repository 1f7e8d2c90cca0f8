/*
 * Lays out one invoice's reviewed fields as widgets over the four callbacks of its Binding, so the
 * block holds no invoice data itself. Typing, a date pick or a menu choice goes out through write,
 * while refresh() pulls the texts back through read. A choice in the customer menu therefore
 * reaches the name field only when refresh() next runs. m_fields maps a ReviewedField to its line
 * edit and drives both refresh() and addFieldsTo(); the date picker stands apart from it.
 */
#include "Views/Billing/InvoiceFieldsBlock.hpp"

#include "ViewModels/FrenchDates.hpp"
#include "ViewModels/ModuleViewModel.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/Billing/SheetParts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

// "&" marks a mnemonic in menu texts: a name shows as written.
QString literal(QString text)
{
    // The text is taken by value, so the caller's string stays as it was: "A & B" becomes "A &&
    // B", which the menu draws as "A & B".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

InvoiceFieldsBlock::InvoiceFieldsBlock(Binding binding, QWidget* parent)
    : QWidget(parent)
    , m_binding(std::move(binding))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Registers the edit in m_fields as well as making it. A field built without this step would
    // be missed by refresh() and addFieldsTo().
    const auto makeField = [this](ReviewedField which, const QString& hint, const QString& name) {
        QLineEdit* edit = sheetparts::field(hint, [this, which](const QString& text) { m_binding.write(which, text); }, this,
                                            name);
        m_fields[which] = edit;
        return edit;
    };

    auto* customerRow = new QHBoxLayout;
    customerRow->setSpacing(8);
    customerRow->addWidget(makeField(ReviewedField::customerName, QStringLiteral("Nom du client"), QString()), 1);
    m_menuButton = new QToolButton;
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIcon(icon(QStringLiteral("person.crop.circle.badge.checkmark"), theme::accent(), 16));
    m_menuButton->setIconSize(QSize(16, 16));
    m_menuButton->setFixedWidth(28);
    m_menuButton->setToolTip(QStringLiteral("Choisir un client existant dans la liste"));
    m_menuButton->setAccessibleName(QStringLiteral("Choisir un client existant dans la liste"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    // Built as it opens: the customers may have arrived since the sheet was shown.
    connect(m_menu, &QMenu::aboutToShow, this, &InvoiceFieldsBlock::customerMenu);
    customerRow->addWidget(m_menuButton);
    column->addLayout(customerRow);

    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(8);
    numberRow->addWidget(makeField(ReviewedField::invoiceNumber, QStringLiteral("N° de facture"), QString()), 1);
    m_date = new QDateEdit;
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setAccessibleName(QStringLiteral("Date d'émission"));
    // dateChanged also fires when code sets the date, which is why refresh() blocks the signal
    // around its own setDate().
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        m_binding.write(ReviewedField::issueDate, FrenchDateFormat::pickerWrite(date));
    });
    numberRow->addWidget(m_date);
    column->addLayout(numberRow);

    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(8);
    const std::pair<ReviewedField, QString> columns[] {
        {ReviewedField::amountHt, QStringLiteral("Total HT")},
        {ReviewedField::amountTva, QStringLiteral("TVA")},
        {ReviewedField::amountTtc, QStringLiteral("Total TTC")},
    };
    for (const auto& [which, title] : columns) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(2);
        QLabel* label = theme::makeLabel(title, theme::font(theme::TextStyle::Caption2), theme::black(0.5));
        QLineEdit* edit = makeField(which, QStringLiteral("0.00"), title);
        label->setBuddy(edit);
        stack->addWidget(label);
        stack->addWidget(edit);
        amounts->addLayout(stack, 1);
    }
    column->addLayout(amounts);
    // Has to stay last: refresh() uses m_menuButton, m_date and the whole of m_fields.
    refresh();
}

QMenu* InvoiceFieldsBlock::customerMenu()
{
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // openings do not pile up entries.
    m_menu->clear();
    for (const BillingCustomerDto& customer : customerMenuOrder(m_binding.customers())) {
        const QString name = customer.name ? qstr(*customer.name) : QString();
        QAction* item = m_menu->addAction(literal(customerMenuTitle(customer)));
        // Writes the stored name, not the menu title, which may differ from it and has its "&"
        // doubled. A customer without a name writes an empty text.
        connect(item, &QAction::triggered, this, [this, name] {
            m_binding.write(ReviewedField::customerName, name);
        });
    }
    return m_menu;
}

void InvoiceFieldsBlock::addFieldsTo(FieldFocusFollower& focus) const
{
    for (const auto& [which, edit] : m_fields)
        focus.add({{ModuleViewModel::fieldKey(which), edit}});
}

void InvoiceFieldsBlock::refresh()
{
    for (const auto& [which, edit] : m_fields)
        sheetparts::setIfDifferent(edit, m_binding.read(which));
    m_menuButton->setVisible(!m_binding.customers().empty());
    const QDate shown = FrenchDateFormat::pickerDate(m_binding.read(ReviewedField::issueDate), m_binding.today());
    // The picker is touched only when its date differs. An unreadable issue date with today as 3
    // May shows 3 May, while the text in the view model stays unchanged.
    if (m_date->date() != shown) {
        // Showing today for a text that does not read must not write it back.
        const QSignalBlocker quiet(m_date);
        m_date->setDate(shown);
    }
}

} // namespace vermix
