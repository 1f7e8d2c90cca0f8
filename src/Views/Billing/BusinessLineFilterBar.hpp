#pragma once

// The business-line bar of the customers tab: a chip for every customer and
// one per line (a click filters the list, a dropped customer row moves that
// customer to the chip's line), the "+" that shows the creation row, and the
// creation row itself. A failed creation keeps the row open with the name as
// typed.

#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QPointer>
#include <QWidget>

#include <map>

class QLineEdit;
class QPushButton;
class QHBoxLayout;
class QToolButton;

namespace vermix {

class FilterChip;

class BusinessLineFilterBar : public QWidget {
    Q_OBJECT

public:
    explicit BusinessLineFilterBar(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    FilterChip* allLinesChip() const { return m_all; }
    // The chip of a line, if the bar shows one.
    FilterChip* lineChip(std::int64_t lineId) const;
    QToolButton* addLineButton() const { return m_add; }
    bool isAddingLine() const { return m_adding; }
    QLineEdit* newLineNameField() const { return m_name; }
    QPushButton* createLineButton() const { return m_create; }
    QPushButton* cancelLineButton() const { return m_cancel; }

private:
    void rebuildChips();
    void setAdding(bool adding);
    void moveDropped(std::int64_t customerId, std::optional<std::int64_t> lineId);
    QCoro::Task<> createLine();

    QPointer<BillingViewModel> m_vm;
    QHBoxLayout* m_chipRow = nullptr;
    FilterChip* m_all = nullptr;
    std::map<std::int64_t, FilterChip*> m_lineChips;
    QToolButton* m_add = nullptr;
    QWidget* m_creationRow = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_adding = false;
    std::uint64_t m_shownLines = std::uint64_t(-1);
};

} // namespace vermix
