#pragma once

// The VAT credit carried forward (green) and the net VAT due (red) of the
// recent periods, one mark per period on a category axis; nothing at all
// while there is no history.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QChartView;
class QLineSeries;

namespace vermix {

class VatCreditHistoryChart : public QWidget {
    Q_OBJECT

public:
    explicit VatCreditHistoryChart(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    QChartView* chartView() const { return m_view; }
    QLineSeries* creditSeries() const { return m_credit; }
    QLineSeries* dueSeries() const { return m_due; }
    QStringList categories() const { return m_categories; }

private:
    QPointer<TaxReturnsViewModel> m_vm;
    QChartView* m_view = nullptr;
    QLineSeries* m_credit = nullptr;
    QLineSeries* m_due = nullptr;
    QStringList m_categories;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
