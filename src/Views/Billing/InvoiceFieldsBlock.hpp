#pragma once

// The reviewed fields of an invoice, shared by the import review and the
// correction sheet: the customer field with the menu of existing customers
// (shown only when some are loaded, sorted by name, built when it opens), the
// number with the issue-date picker, and the three amounts. Every edit goes
// to the view model at once; refresh() shows its texts without moving the
// cursor. The picker shows today for a date text that does not read, and
// writes back only a date the user picks.

#include "Models/BillingModels.hpp"
#include "ViewModels/Billing/InvoiceReview.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QDateEdit;
class QLineEdit;
class QMenu;
class QToolButton;

namespace vermix {

class FieldFocusFollower;

class InvoiceFieldsBlock : public QWidget {
    Q_OBJECT

public:
    struct Binding {
        std::function<QString(ReviewedField)> read;
        std::function<void(ReviewedField, const QString&)> write;
        std::function<std::vector<BillingCustomerDto>()> customers;
        std::function<QDate()> today;
    };

    explicit InvoiceFieldsBlock(Binding binding, QWidget* parent = nullptr);

    void refresh();

    QLineEdit* field(ReviewedField which) const { return m_fields.at(which); }
    // Names the fields to the sheet's follower by their ReviewedField keys.
    void addFieldsTo(FieldFocusFollower& focus) const;
    QDateEdit* datePicker() const { return m_date; }
    QToolButton* customerMenuButton() const { return m_menuButton; }
    // The customer menu as it would open now.
    QMenu* customerMenu();

private:
    Binding m_binding;
    std::map<ReviewedField, QLineEdit*> m_fields;
    QDateEdit* m_date = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace vermix
