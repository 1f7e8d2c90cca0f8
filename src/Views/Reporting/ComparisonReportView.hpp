#pragma once

// The year-on-year comparison ("Comparatif N/N-1"): three totals with their
// signed differences, then the income and expense lines with both years and
// the change in percent. Colours follow the difference, signs its number.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vermix {

// One total: the current amount and its difference, green up or red down.
class ComparisonFigure : public QWidget {
    Q_OBJECT

public:
    ComparisonFigure(const QString& title, std::optional<double> current, std::optional<double> delta,
                     QWidget* parent = nullptr);

    QLabel* amountLabel() const { return m_amount; }
    QLabel* deltaLabel() const { return m_delta; }
    bool isDown() const { return m_down; }

private:
    QLabel* m_amount = nullptr;
    QLabel* m_delta = nullptr;
    bool m_down = false;
};

// The account lines of one side; nothing at all when there is none.
class ComparisonTable : public QWidget {
    Q_OBJECT

public:
    ComparisonTable(const QString& title, const std::vector<ComparisonLineDto>& lines, QWidget* parent = nullptr);

    // Per line: the account text, previous, current and percent cells.
    const std::vector<QStringList>& rowTexts() const { return m_rows; }
    // Per line: the colour of its percent cell.
    const std::vector<QColor>& percentColours() const { return m_colours; }

private:
    std::vector<QStringList> m_rows;
    std::vector<QColor> m_colours;
};

class ComparisonReportView : public QWidget {
    Q_OBJECT

public:
    explicit ComparisonReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    std::vector<ComparisonFigure*> figures() const { return m_figures; }
    std::vector<ComparisonTable*> tables() const { return m_tables; }

private:
    QPointer<ReportingViewModel> m_vm;
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    std::vector<ComparisonFigure*> m_figures;
    std::vector<ComparisonTable*> m_tables;
};

} // namespace vermix
