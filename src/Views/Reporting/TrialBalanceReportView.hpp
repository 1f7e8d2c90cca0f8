#pragma once

// The trial balance ("Balance générale"): five fixed columns, one row per
// account as received, and the server's debit and credit totals.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vermix {

class ReportTable;

class TrialBalanceReportView : public QWidget {
    Q_OBJECT

public:
    explicit TrialBalanceReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    // Rebuilds the rows when the record moved.
    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    ReportTable* table() const { return m_table; }
    QWidget* panel() const { return m_panel; }

private:
    QPointer<ReportingViewModel> m_vm;
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_panel = nullptr;
    ReportTable* m_table = nullptr;
};

} // namespace vermix
