#pragma once

// The balance sheet ("Bilan"): the server's balance status, the assets with
// their total, and the liabilities card with the year's result and the total
// of liabilities. The client never compares the totals itself.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vermix {

// A titled column of balance lines; its total row only when a total is given.
class BalanceColumn : public QWidget {
    Q_OBJECT

public:
    BalanceColumn(const QString& title, const std::vector<BalanceSheetLineDto>& lines, std::optional<double> total,
                  QWidget* parent = nullptr);

    QStringList lineTexts() const { return m_lines; }
    QLabel* totalLabel() const { return m_total; }

private:
    QStringList m_lines;
    QLabel* m_total = nullptr;
};

class BalanceSheetReportView : public QWidget {
    Q_OBJECT

public:
    explicit BalanceSheetReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    QLabel* statusLabel() const { return m_status; }
    BalanceColumn* assetsColumn() const { return m_assets; }
    BalanceColumn* liabilitiesColumn() const { return m_liabilities; }
    QLabel* resultLabel() const { return m_result; }
    QLabel* totalLiabilitiesLabel() const { return m_totalLiabilities; }

private:
    QPointer<ReportingViewModel> m_vm;
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_status = nullptr;
    BalanceColumn* m_assets = nullptr;
    BalanceColumn* m_liabilities = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_totalLiabilities = nullptr;
};

} // namespace vermix
