#pragma once

// The VAT return as three sections: frame A (operations before tax), frame B
// (gross VAT by rate, special operations, deductible VAT) and the totals card
// (credit or tax payable). Rows are drawn from the box table; edits go to the
// view model, which fills rate taxes and recomputes the totals. Every input is
// disabled while the loaded period is validated.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"
#include "Views/TaxReturns/TaxFormWidgets.hpp"

#include <QPointer>

#include <map>

namespace vermix {

// The rows of one section and their binding to the view model.
class VatRowSet : public QObject {
    Q_OBJECT

public:
    VatRowSet(TaxReturnsViewModel& vm, QObject* parent);
    // The widget of a row, connected to the view model.
    QWidget* make(const VatBoxRow& row);
    void refresh();
    // Ends the edits under way in the rows' fields.
    void finishEdits();

    TvaField* field(const QString& code) const;
    TvaRateRow* rateRow(const QString& code) const;
    TvaFigureRow* figure(const QString& code) const;
    // The field of an amount named by its vatBoxKey(), or null.
    QWidget* fieldOf(const QString& key) const;

private:
    std::vector<AmountField*> amountFields() const;

    QPointer<TaxReturnsViewModel> m_vm;
    std::map<const VatBoxRow*, QWidget*> m_widgets;
};

// Base of the three sections.
class VatFormSection : public QWidget {
    Q_OBJECT

public:
    VatFormSection(TaxReturnsViewModel& vm, QWidget* parent);
    void refresh() { m_rows->refresh(); }
    void finishEdits() { m_rows->finishEdits(); }
    const VatRowSet& rows() const { return *m_rows; }

protected:
    QWidget* rowsOf(VatBoxGroup group, int spacing);
    VatRowSet* m_rows = nullptr;
};

class CadreASection : public VatFormSection {
    Q_OBJECT

public:
    explicit CadreASection(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
    QToolButton* moreTaxedToggle() const { return m_moreTaxed; }
    QToolButton* moreNonTaxedToggle() const { return m_moreNonTaxed; }

private:
    QToolButton* m_moreTaxed = nullptr;
    QToolButton* m_moreNonTaxed = nullptr;
};

class CadreBSection : public VatFormSection {
    Q_OBJECT

public:
    explicit CadreBSection(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
    QToolButton* petroleumToggle() const { return m_petroleum; }

private:
    QToolButton* m_petroleum = nullptr;
};

class VatTotalsCard : public VatFormSection {
    Q_OBJECT

public:
    explicit VatTotalsCard(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
};

} // namespace vermix
