/*
 * Edits one InvoiceEditableFields value through line edits in a grid. Typing is stored in m_fields
 * first and edited() is emitted after it, so an owner that calls fields() in its slot reads the
 * new text. The other way round, setFields() replaces the whole value and showFields() writes it
 * to the line edits without emitting edited(). The date is converted in both directions, and the
 * expense account can also come from a menu built when it opens.
 */
#include "Views/Purchases/InvoiceEditFieldsGrid.hpp"

#include "ViewModels/FrenchDates.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

namespace {

// Shared by InvoiceField and ExpenseAccountField, so the account field looks like its neighbours.
const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: rgba(255,255,255,0.55); border: 1px solid rgba(0,0,0,0.08); border-radius: 6px;"
    " padding: 4px 6px; color: black; }");

QLabel* fieldLabel(const QString& text)
{
    return theme::makeLabel(text, theme::font(TextStyle::Caption), theme::black(0.5));
}

} // namespace

InvoiceField::InvoiceField(const QString& labelText, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(fieldLabel(labelText));
    m_edit = new QLineEdit;
    m_edit->setStyleSheet(kFieldStyle);
    // The label above is a separate widget not tied to the edit, so a screen reader needs the name
    // here.
    m_edit->setAccessibleName(labelText);
    layout->addWidget(m_edit);
}

void InvoiceField::showText(const QString& text)
{
    // setText() does not emit textEdited, so showing a value is not taken for an edit by the grid.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

ExpenseAccountField::ExpenseAccountField(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(fieldLabel(QStringLiteral("Compte de charge")));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_edit = new QLineEdit;
    m_edit->setStyleSheet(kFieldStyle);
    m_edit->setAccessibleName(QStringLiteral("Compte de charge"));
    row->addWidget(m_edit, 1);
    m_menuButton = new QToolButton;
    m_menuButton->setIcon(icon(QStringLiteral("chevron.up.chevron.down"), theme::black(0.6), 12));
    m_menuButton->setToolTip(QStringLiteral("Choisir un compte de charge"));
    m_menuButton->setAccessibleName(QStringLiteral("Choisir un compte de charge"));
    // The button has no action of its own, so a plain click opens the menu.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(255,255,255,0.55); border: none; border-radius: 6px; padding: 4px; }"
        "QToolButton::menu-indicator { image: none; }"));
    // The button is made the parent because QToolButton::setMenu() does not take ownership of the
    // menu.
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    // Filling the menu just before it shows means setAccounts() only has to store the list; the
    // next opening picks it up.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { buildMenu(); });
    row->addWidget(m_menuButton);
    layout->addLayout(row);
}

QMenu* ExpenseAccountField::buildMenu()
{
    // Removes the actions of the previous opening, which the menu owns, together with their
    // connections; otherwise the entries would pile up.
    m_menu->clear();
    const auto offered = expenseAccountsFrom(m_accounts);
    // Reached both when no accounts were given and when expenseAccountsFrom() keeps none of them.
    // The disabled line says so in place of an empty menu.
    if (offered.empty()) {
        QAction* none = m_menu->addAction(QStringLiteral("Plan comptable indisponible"));
        none->setEnabled(false);
        return m_menu;
    }
    for (const auto& account : offered) {
        QAction* action = m_menu->addAction(literalMnemonic(expenseAccountTitle(account)));
        // Copied into the lambda because `offered` is gone once this method returns, long before
        // the user picks an entry.
        const std::optional<std::string> number = account.accountNumber;
        connect(action, &QAction::triggered, this, [this, number] {
            if (number) // an account without a number leaves the field as it is
                emit chosen(qstr(*number));
        });
    }
    return m_menu;
}

InvoiceEditFieldsGrid::InvoiceEditFieldsGrid(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    m_supplier = new InvoiceField(QStringLiteral("Fournisseur"));
    m_vat = new InvoiceField(QStringLiteral("N° TVA fournisseur"));
    m_number = new InvoiceField(QStringLiteral("N° facture"));
    m_date = new InvoiceField(QStringLiteral("Date (JJ/MM/AAAA)"));
    m_ht = new InvoiceField(QStringLiteral("Montant HT (€)"));
    m_tva = new InvoiceField(QStringLiteral("TVA (€)"));
    m_ttc = new InvoiceField(QStringLiteral("Montant TTC (€)"));
    m_account = new ExpenseAccountField;
    // Six columns: two fields per row span three each, three amounts span two each.
    grid->addWidget(m_supplier, 0, 0, 1, 3);
    grid->addWidget(m_vat, 0, 3, 1, 3);
    grid->addWidget(m_number, 1, 0, 1, 3);
    grid->addWidget(m_date, 1, 3, 1, 3);
    grid->addWidget(m_ht, 2, 0, 1, 2);
    grid->addWidget(m_tva, 2, 2, 1, 2);
    grid->addWidget(m_ttc, 2, 4, 1, 2);
    grid->addWidget(m_account, 3, 0, 1, 6);

    // One handler for the six fields stored exactly as typed; the member pointer says which text
    // of m_fields to write. The date and the account are connected separately below.
    const auto bind = [this](InvoiceField* field, QString InvoiceEditableFields::*member) {
        connect(field->edit(), &QLineEdit::textEdited, this, [this, member](const QString& text) {
            m_fields.*member = text;
            emit edited();
        });
    };
    bind(m_supplier, &InvoiceEditableFields::supplierName);
    bind(m_vat, &InvoiceEditableFields::supplierVat);
    bind(m_number, &InvoiceEditableFields::invoiceNumber);
    bind(m_ht, &InvoiceEditableFields::amountHt);
    bind(m_tva, &InvoiceEditableFields::amountTva);
    bind(m_ttc, &InvoiceEditableFields::amountTtc);
    connect(m_date->edit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // The typed text is converted for storage and read back for display. By the format the
        // header gives, "05/03/2024" is kept as "2024-03-05" and shown again as "05/03/2024"; as
        // the field already shows that, showText() leaves it and the cursor alone.
        m_fields.invoiceDate = FrenchDateFormat::bindingWrite(text);
        m_date->showText(FrenchDateFormat::bindingRead(m_fields.invoiceDate));
        emit edited();
    });
    connect(m_account->edit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        m_fields.expenseAccount = text;
        emit edited();
    });
    connect(m_account, &ExpenseAccountField::chosen, this, [this](const QString& number) {
        m_fields.expenseAccount = number;
        // setText() does not emit textEdited, so the handler above stays quiet; that is why this
        // one stores the number and emits edited() itself, once per choice.
        m_account->edit()->setText(number);
        emit edited();
    });
    showFields();
}

// Emits no edited(), so an owner may call it from its own edited() slot without starting a loop.
void InvoiceEditFieldsGrid::setFields(const InvoiceEditableFields& fields)
{
    m_fields = fields;
    showFields();
}

void InvoiceEditFieldsGrid::setAccounts(const std::vector<AccountingAccountItemDto>& accounts)
{
    m_account->setAccounts(accounts);
}

void InvoiceEditFieldsGrid::addFieldsTo(FieldFocusFollower& focus) const
{
    // Only the date and the three amounts are registered; supplier, VAT number, invoice number and
    // account are left out.
    focus.add({{QStringLiteral("invoiceDate"), m_date->edit()},
               {QStringLiteral("amountHt"), m_ht->edit()},
               {QStringLiteral("amountTva"), m_tva->edit()},
               {QStringLiteral("amountTtc"), m_ttc->edit()}});
}

void InvoiceEditFieldsGrid::showFields()
{
    m_supplier->showText(m_fields.supplierName);
    m_vat->showText(m_fields.supplierVat);
    m_number->showText(m_fields.invoiceNumber);
    m_date->showText(FrenchDateFormat::bindingRead(m_fields.invoiceDate));
    m_ht->showText(m_fields.amountHt);
    m_tva->showText(m_fields.amountTva);
    m_ttc->showText(m_fields.amountTtc);
    // ExpenseAccountField has no showText(), so the same test against a needless setText() is
    // written out here.
    if (m_account->edit()->text() != m_fields.expenseAccount)
        m_account->edit()->setText(m_fields.expenseAccount);
}

} // namespace vermix
