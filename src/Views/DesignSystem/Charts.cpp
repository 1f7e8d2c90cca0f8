/*
 * Builds bar charts with round value axes and unclipped category labels, and reads labels and
 * colours back from a finished chart. barChart() fills the bar sets, takes its value range from
 * roundAxisRange() and hands the category axis to keepLabelsWhole(), which keeps adjusting it as
 * the plot area changes. Repeated labels carry an invisible mark that barChart() adds and
 * categories() strips.
 */
#include "Views/DesignSystem/Charts.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace vermix::charts {

namespace {

const QChar kMark(0x200B); // zero-width space: sets repeated texts apart, shows nothing

void styleAxis(QAbstractAxis* axis, const QString& title)
{
    axis->setTitleText(title);
    // Not drawn, but the text stays readable from the axis.
    axis->setTitleVisible(false);
    axis->setLabelsFont(theme::font(theme::TextStyle::Caption2));
    axis->setLabelsColor(theme::black(0.55));
    axis->setLinePenColor(theme::black(0.15));
    axis->setGridLineColor(theme::black(0.08));
}

} // namespace

AxisRange roundAxisRange(double low, double high, int intervals)
{
    // Zero is always in the range, since bars grow from it: values from 40 to 90 give 0 to 90.
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    // A NaN passes through the two lines above unchanged and is caught here with the infinities.
    if (!std::isfinite(low) || !std::isfinite(high))
        return {0, 1, 2};
    const double span = high - low;
    if (span <= 0)
        return {0, 1, 2};
    // A tenth of the span as headroom, only on sides that have values.
    if (high > 0)
        high += span / 10;
    if (low < 0)
        low -= span / 10;
    // About `intervals` intervals on a round step.
    const double raw = (high - low) / std::max(1, intervals);
    // For 0 to 90 in 4 intervals: high becomes 99, raw is 24.75, magnitude 10, and the first
    // factor that reaches raw is 2.5, so the step is 25 and the axis runs 0 to 100 with 5 ticks.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude * 10;
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (magnitude * factor >= raw) {
            step = magnitude * factor;
            break;
        }
    // Labels print no decimals, so steps of 0.25 would read 0, 0, 0, 1, 1.
    step = std::max(step, 1.0);
    AxisRange range;
    // Both ends are multiples of the step, which also puts a tick on zero: −30 to 90 in 4
    // intervals becomes −50 to 150 in steps of 50.
    range.min = std::floor(low / step) * step;
    range.max = std::ceil(high / step) * step;
    range.ticks = int(std::lround((range.max - range.min) / step)) + 1;
    return range;
}

void applyRoundRange(QValueAxis* axis, double low, double high, int intervals)
{
    const AxisRange range = roundAxisRange(low, high, intervals);
    axis->setRange(range.min, range.max);
    // Must go with the range: another count would put the ticks between the round values.
    axis->setTickCount(range.ticks);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

void keepLabelsWhole(QChart* chart, QBarCategoryAxis* axis)
{
    axis->setTruncateLabels(false);
    const auto fit = [chart, axis] {
        const QStringList labels = axis->categories();
        if (labels.isEmpty())
            return;
        // Needs the final label font, so style the axis before calling keepLabelsWhole().
        const QFontMetrics metrics(axis->labelsFont());
        int widest = 0;
        for (const QString& label : labels)
            widest = std::max(widest, metrics.horizontalAdvance(label));
        // Each label has an equal share of the width plus 6 of air: at 300 for 6 labels, a widest
        // label of 44 stays level and one of 45 tilts them all.
        const bool fits = chart->plotArea().width() / labels.size() >= widest + 6;
        const int angle = fits ? 0 : -40;
        // A new angle can change the plot area and so call this again; an unchanged one is not
        // set, which ends the round.
        if (axis->labelsAngle() != angle)
            axis->setLabelsAngle(angle);
    };
    // With the axis as context, the connection ends when the axis is deleted.
    QObject::connect(chart, &QChart::plotAreaChanged, axis, fit);
    fit();
}

QChart* barChart(const QStringList& categories, const std::vector<double>& values, const QString& seriesName,
                 const QString& xTitle, const QString& yTitle, std::optional<SignColours> bySign)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    // No series or axes then; the minimum and maximum below need at least one value.
    if (values.empty())
        return chart;

    const auto makeSet = [](const QString& name, const QColor& colour) {
        auto* set = new QBarSet(name);
        set->setColor(colour);
        set->setBorderColor(colour);
        return set;
    };
    // By sign: two stacked sets, each bar's value in the set of its sign and 0 in the other.
    QBarSet* set = makeSet(seriesName, bySign ? bySign->positive : theme::accent());
    QBarSet* negative = bySign ? makeSet(seriesName, bySign->negative) : nullptr;
    QStringList labels;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Values 5 and −3 become 5, 0 in the first set and 0, −3 in the second; zero counts as
        // positive.
        const bool below = negative && values[i] < 0;
        *set << (below ? 0.0 : values[i]);
        if (negative)
            *negative << (below ? values[i] : 0.0);
        QString label = i < std::size_t(categories.size()) ? categories[int(i)] : QString();
        // The axis refuses a category it already has, which would shift later labels against their
        // bars. A text used three times gets no mark, one and two.
        while (labels.contains(label))
            label += kMark;
        labels << label;
    }
    // Stacked, the 0 of the other set takes no room; side by side, each bar would get only half
    // its slot.
    QAbstractBarSeries* series = negative ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                                          : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    if (negative)
        series->append(negative);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    styleAxis(x, xTitle);
    x->setTruncateLabels(false);
    auto* y = new QValueAxis;
    styleAxis(y, yTitle);
    y->setLabelFormat(QStringLiteral("%.0f"));
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const AxisRange range = roundAxisRange(*low, *high);
    y->setRange(range.min, range.max);
    y->setTickCount(range.ticks);
    // The chart must own the axes before the series can attach to them.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    keepLabelsWhole(chart, x);
    return chart;
}

QStringList categories(const QChart* chart)
{
    if (!chart)
        return {};
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        if (auto* bars = qobject_cast<QBarCategoryAxis*>(axis)) {
            QStringList out = bars->categories();
            for (QString& label : out)
                label.remove(kMark);
            return out;
        }
    }
    return {};
}

std::vector<QColor> barColours(const QChart* chart)
{
    std::vector<QColor> out;
    if (!chart)
        return out;
    for (QAbstractSeries* series : chart->series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(series);
        if (!bars || bars->barSets().isEmpty())
            continue;
        const QList<QBarSet*> sets = bars->barSets();
        // One colour per bar: that of the first set with a non-zero value there, or of the first
        // set when all are zero.
        for (int i = 0; i < sets.front()->count(); ++i) {
            QBarSet* shown = sets.front();
            for (QBarSet* candidate : sets)
                if (candidate->at(i) != 0) {
                    shown = candidate;
                    break;
                }
            out.push_back(shown->color());
        }
    }
    return out;
}

void styleChartView(QChartView* view)
{
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setBackgroundBrush(Qt::NoBrush);
}

void replaceChart(QChartView* view, QChart* chart)
{
    // The view does not delete the chart it gives up, so it is deleted here, after the swap.
    // `chart` must not be the one already shown.
    QChart* previous = view->chart();
    view->setChart(chart);
    delete previous;
}

} // namespace vermix::charts
