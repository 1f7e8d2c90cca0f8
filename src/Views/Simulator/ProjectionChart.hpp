#pragma once

// The simulator's chart: the projected balance with the scenarios (accent) and
// without (grey), over a dashed zero line, on Qt Charts with no axis, grid or
// label drawn. The vertical range runs from min(0, lowest) to max(1, highest).

#include <QChartView>
#include <QWidget>

#include <vector>

class QLineSeries;
class QValueAxis;

namespace vermix {

class ProjectionChart : public QChartView {
    Q_OBJECT

public:
    explicit ProjectionChart(QWidget* parent = nullptr);

    void setProjections(const std::vector<double>& withScenarios, const std::vector<double>& baselineOnly);

    QLineSeries* scenarioSeries() const { return m_withScenarios; }
    QLineSeries* baselineSeries() const { return m_baseline; }
    QLineSeries* zeroLine() const { return m_zero; }
    double bottomValue() const { return m_bottom; }
    double topValue() const { return m_top; }

    // The chart's vertical bounds for two projections: bottom ≤ 0 and top ≥ 1.
    static std::pair<double, double> bounds(const std::vector<double>& a, const std::vector<double>& b);

private:
    QLineSeries* m_withScenarios = nullptr;
    QLineSeries* m_baseline = nullptr;
    QLineSeries* m_zero = nullptr;
    QValueAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    double m_bottom = 0;
    double m_top = 1;
};

} // namespace vermix
