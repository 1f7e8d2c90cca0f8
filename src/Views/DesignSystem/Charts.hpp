#pragma once

// The charts of the screens, on Qt Charts with the design system's look:
// transparent background, no legend for a single series, caption-size axis
// labels, bars in the accent colour.

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QBarCategoryAxis;
class QChart;
class QChartView;
class QValueAxis;

namespace vermix::charts {

// Category labels are never cut: when they do not all fit side by side
// across the plot, they are drawn slanted, whole.
void keepLabelsWhole(QChart* chart, QBarCategoryAxis* axis);

// Bars coloured by the sign of their value: zero and above in `positive`,
// below zero in `negative`.
struct SignColours {
    QColor positive;
    QColor negative;
};

// One bar per value, in order, over the categories given. Equal category
// texts stay separate bars (Qt's category axis would merge them): the repeats
// carry invisible marks. `xTitle`/`yTitle` name the axes for accessibility.
// The value axis runs on round values with headroom; category labels are
// never cut. Bars are in the accent colour unless `bySign` is given.
QChart* barChart(const QStringList& categories, const std::vector<double>& values, const QString& seriesName,
                 const QString& xTitle, const QString& yTitle, std::optional<SignColours> bySign = std::nullopt);

// A value axis over [low, high] on round steps (1, 2, 2.5 or 5 times a power
// of ten, at least 1), zero included, with a tenth of headroom past the data,
// cut in about `intervals` steps (a short chart takes fewer, or Qt Charts cuts
// labels that have no room for their height down to "...").
struct AxisRange {
    double min = 0;
    double max = 0;
    int ticks = 2;
};
AxisRange roundAxisRange(double low, double high, int intervals = 5);
// Puts `axis` on roundAxisRange(low, high, intervals), whole-number labels.
void applyRoundRange(QValueAxis* axis, double low, double high, int intervals = 5);

// The colour each bar of a chart is drawn in, in order (for the bars of a
// chart coloured by sign, the set that holds the bar's value).
std::vector<QColor> barColours(const QChart* chart);

// The category texts of a chart's horizontal axis as shown (marks removed).
QStringList categories(const QChart* chart);

// A chart view drawn on the glass: no frame, no background, antialiased.
void styleChartView(QChartView* view);

// Puts `chart` in `view` and deletes the one it showed.
void replaceChart(QChartView* view, QChart* chart);

} // namespace vermix::charts
