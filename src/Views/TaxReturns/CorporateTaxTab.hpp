#pragma once

// The corporate-tax tab: the fiscal year, the estimate's status and figures,
// the amount retained and the notes, and the actions of the return.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"
#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace vermix {

class KpiTile;

// The picker's text of a fiscal year: its name, else "start → end".
QString fiscalYearEntryText(const FiscalYearFullDto& year);

class CorporateTaxTab : public QWidget {
    Q_OBJECT

public:
    explicit CorporateTaxTab(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    QComboBox* yearPicker() const { return m_years; }
    QLabel* hintLabel() const { return m_hint; }
    QWidget* estimateBlock() const { return m_estimate; }
    Pill* statusBadge() const { return m_badge; }
    KpiTile* tile(int index) const { return m_tiles.at(std::size_t(index)); }
    QLineEdit* amountField() const { return m_amount; }
    QLineEdit* notesField() const { return m_notes; }
    BusyButton* saveButton() const { return m_save; }
    BusyButton* validateButton() const { return m_validate; }
    QPushButton* unvalidateButton() const { return m_unvalidate; }

private:
    QPointer<TaxReturnsViewModel> m_vm;
    FieldFocusFollower m_focus;
    QComboBox* m_years = nullptr;
    QWidget* m_busyRow = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_estimate = nullptr;
    Pill* m_badge = nullptr;
    std::vector<KpiTile*> m_tiles;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_notes = nullptr;
    BusyButton* m_save = nullptr;
    BusyButton* m_validate = nullptr;
    QPushButton* m_unvalidate = nullptr;
    bool m_filling = false;
};

} // namespace vermix
