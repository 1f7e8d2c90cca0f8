#pragma once

// The editor of a supplier invoice's eight texts, shared by the analysis
// result card and the correction sheet: supplier and VAT number, number and
// date (shown "dd/MM/yyyy", kept ISO once it reads as a date), the three
// amounts and the expense account with its menu of charge accounts. It edits
// texts only: its owner reads and sends them.

#include "ViewModels/Purchases/InvoiceEditableFields.hpp"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace vermix {

class FieldFocusFollower;

// A small muted label above a single-line plain text field on a light background.
class InvoiceField : public QWidget {
    Q_OBJECT

public:
    explicit InvoiceField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    // Shows `text` unless the field already shows it (keeps the cursor while typing).
    void showText(const QString& text);

private:
    QLineEdit* m_edit = nullptr;
};

// "Compte de charge": a field where any number may be typed, and a menu of the chart's charge accounts.
class ExpenseAccountField : public QWidget {
    Q_OBJECT

public:
    explicit ExpenseAccountField(QWidget* parent = nullptr);

    void setAccounts(std::vector<AccountingAccountItemDto> accounts) { m_accounts = std::move(accounts); }
    QLineEdit* edit() const { return m_edit; }
    QToolButton* menuButton() const { return m_menuButton; }
    // The menu as it is built when opened.
    QMenu* buildMenu();

signals:
    void chosen(const QString& accountNumber);

private:
    std::vector<AccountingAccountItemDto> m_accounts;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
};

class InvoiceEditFieldsGrid : public QWidget {
    Q_OBJECT

public:
    explicit InvoiceEditFieldsGrid(QWidget* parent = nullptr);

    const InvoiceEditableFields& fields() const { return m_fields; }
    void setFields(const InvoiceEditableFields& fields);
    void setAccounts(const std::vector<AccountingAccountItemDto>& accounts);

    InvoiceField* supplierField() const { return m_supplier; }
    InvoiceField* vatField() const { return m_vat; }
    InvoiceField* numberField() const { return m_number; }
    InvoiceField* dateField() const { return m_date; }
    InvoiceField* htField() const { return m_ht; }
    InvoiceField* tvaField() const { return m_tva; }
    InvoiceField* ttcField() const { return m_ttc; }
    ExpenseAccountField* accountField() const { return m_account; }
    // Names the fields that readCorrection() may refuse to the owner's follower.
    void addFieldsTo(FieldFocusFollower& focus) const;

signals:
    void edited();

private:
    void showFields();

    InvoiceEditableFields m_fields;
    InvoiceField* m_supplier = nullptr;
    InvoiceField* m_vat = nullptr;
    InvoiceField* m_number = nullptr;
    InvoiceField* m_date = nullptr;
    InvoiceField* m_ht = nullptr;
    InvoiceField* m_tva = nullptr;
    InvoiceField* m_ttc = nullptr;
    ExpenseAccountField* m_account = nullptr;
};

} // namespace vermix
