#pragma once

// The income statement ("Compte de résultat"): the income and expense
// columns side by side with the server's totals, then the net result, signed
// and green or red.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vermix {

// A titled column of account lines with its total in the tint.
class ReportColumn : public QWidget {
    Q_OBJECT

public:
    ReportColumn(const QString& title, const std::vector<IncomeStatementLineDto>& lines, double total,
                 const QColor& tint, QWidget* parent = nullptr);

    QStringList lineTexts() const { return m_lines; }
    QLabel* totalLabel() const { return m_total; }

private:
    QStringList m_lines;
    QLabel* m_total = nullptr;
};

class IncomeStatementReportView : public QWidget {
    Q_OBJECT

public:
    explicit IncomeStatementReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    ReportColumn* incomeColumn() const { return m_income; }
    ReportColumn* expenseColumn() const { return m_expense; }
    QLabel* netResultLabel() const { return m_net; }

private:
    QPointer<ReportingViewModel> m_vm;
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    ReportColumn* m_income = nullptr;
    ReportColumn* m_expense = nullptr;
    QLabel* m_net = nullptr;
};

} // namespace vermix
