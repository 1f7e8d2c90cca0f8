#pragma once

// The charts of the screens, on Qt Charts with the design system's look:
// transparent background, no legend for a single series, caption-size axis
// labels, bars in the accent colour.

#include <QString>
#include <QStringList>

#include <vector>

class QChart;
class QChartView;

namespace vermix::charts {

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
