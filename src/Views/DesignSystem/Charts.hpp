#pragma once

// The charts of the screens, on Qt Charts with the design system's look:
// transparent background, no legend for a single series, caption-size axis
// labels, bars in the accent colour.

#include <QString>
#include <QStringList>

#include <vector>

class QBarCategoryAxis;
class QChart;
class QChartView;
class QValueAxis;

namespace vermix::charts {

// A value axis on round values: steps of 1, 2, 2.5 or 5 × 10^n, the ends
// on steps, and a step of headroom above the largest value when it would
// touch the top (no bar or line ends on the chart's edge).
struct AxisScale {
    double min = 0;
    double max = 1;
    double step = 1;
    int tickCount = 2;
};
AxisScale roundScale(double low, double high, int maxTicks = 5);
// Sets `axis` to roundScale(low, high) with labels of as many decimals as its step needs.
void setRoundRange(QValueAxis* axis, double low, double high, int maxTicks = 5);

// Category labels are never cut: when they do not all fit side by side
// across the plot, they are drawn slanted, whole.
void keepLabelsWhole(QChart* chart, QBarCategoryAxis* axis);

// One bar per value, in order, over the categories given. Equal category
// texts stay separate bars (Qt's category axis would merge them): the repeats
// carry invisible marks. `xTitle`/`yTitle` name the axes for accessibility.
QChart* barChart(const QStringList& categories, const std::vector<double>& values, const QString& seriesName,
                 const QString& xTitle, const QString& yTitle);

// The category texts of a chart's horizontal axis as shown (marks removed).
QStringList categories(const QChart* chart);

// A chart view drawn on the glass: no frame, no background, antialiased.
void styleChartView(QChartView* view);

// Puts `chart` in `view` and deletes the one it showed.
void replaceChart(QChartView* view, QChart* chart);

} // namespace vermix::charts
