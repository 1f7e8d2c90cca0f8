#pragma once

// "Convertir le devis …", 400 wide: a full invoice or a deposit invoice with
// its percentage. "Convertir" reads "…" and does not react while the
// conversion runs, so a double click makes one invoice.

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QPointer>
#include <QWidget>

#include <map>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;

class ConvertQuoteSheet : public QWidget {
    Q_OBJECT

public:
    ConvertQuoteSheet(BillingViewModel& vm, QuoteDto quote, QWidget* parent = nullptr);

    void refresh();
    const QuoteDto& quote() const { return m_quote; }

    QLabel* titleLabel() const { return m_title; }
    QPushButton* choice(const QString& kind) const { return m_choices.at(kind); }
    QWidget* percentageRow() const { return m_percentageRow; }
    QLineEdit* percentageField() const { return m_percentage; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* convertButton() const { return m_convert; }

private:
    QPointer<BillingViewModel> m_vm;
    FieldFocusFollower m_focus;
    QuoteDto m_quote;
    QLabel* m_title = nullptr;
    std::map<QString, QPushButton*> m_choices;
    QWidget* m_percentageRow = nullptr;
    QLineEdit* m_percentage = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_convert = nullptr;
};

} // namespace vermix
