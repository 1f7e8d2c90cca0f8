#include "Views/DesignSystem/Charts.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace vermix::charts {

namespace {

const QChar kMark(0x200B); // zero-width space: sets repeated texts apart, shows nothing

void styleAxis(QAbstractAxis* axis, const QString& title)
{
    axis->setTitleText(title);
    axis->setTitleVisible(false);
    axis->setLabelsFont(theme::font(theme::TextStyle::Caption2));
    axis->setLabelsColor(theme::black(0.55));
    axis->setLinePenColor(theme::black(0.15));
    axis->setGridLineColor(theme::black(0.08));
}

} // namespace

AxisScale roundScale(double low, double high, int maxTicks)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    if (low > high)
        std::swap(low, high);
    if (high - low < 1e-9)
        high = low + (std::abs(low) > 0 ? std::abs(low) * 0.1 : 1);
    maxTicks = std::max(maxTicks, 2);
    const double raw = (high - low) / (maxTicks - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    AxisScale scale;
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0, 25.0, 50.0}) {
        const double step = factor * magnitude;
        double min = std::floor(low / step + 1e-9) * step;
        double max = std::ceil(high / step - 1e-9) * step;
        // Headroom: the largest value stays clear of the top edge.
        if (high > 0 && max - high < step * 0.1)
            max += step;
        // And the lowest of the bottom one, unless the axis starts at zero.
        if (low < 0 && low - min < step * 0.1)
            min -= step;
        const int ticks = int(std::lround((max - min) / step)) + 1;
        scale = {min, max, step, ticks};
        if (ticks <= maxTicks + 1)
            break;
    }
    return scale;
}

void setRoundRange(QValueAxis* axis, double low, double high, int maxTicks)
{
    const AxisScale scale = roundScale(low, high, maxTicks);
    axis->setRange(scale.min, scale.max);
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setTickCount(scale.tickCount);
    int decimals = 0;
    while (decimals < 4) {
        const double scaled = scale.step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            break;
        ++decimals;
    }
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
}

void keepLabelsWhole(QChart* chart, QBarCategoryAxis* axis)
{
    axis->setTruncateLabels(false);
    const auto fit = [chart, axis] {
        const QStringList labels = axis->categories();
        if (labels.isEmpty())
            return;
        const QFontMetrics metrics(axis->labelsFont());
        int widest = 0;
        for (const QString& label : labels)
            widest = std::max(widest, metrics.horizontalAdvance(label));
        const bool fits = chart->plotArea().width() / labels.size() >= widest + 6;
        const int angle = fits ? 0 : -40;
        if (axis->labelsAngle() != angle)
            axis->setLabelsAngle(angle);
    };
    QObject::connect(chart, &QChart::plotAreaChanged, axis, fit);
    fit();
}

QChart* barChart(const QStringList& categories, const std::vector<double>& values, const QString& seriesName,
                 const QString& xTitle, const QString& yTitle)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    if (values.empty())
        return chart;

    auto* set = new QBarSet(seriesName);
    set->setColor(theme::accent());
    set->setBorderColor(theme::accent());
    QStringList labels;
    for (std::size_t i = 0; i < values.size(); ++i) {
        *set << values[i];
        QString label = i < std::size_t(categories.size()) ? categories[int(i)] : QString();
        while (labels.contains(label))
            label += kMark;
        labels << label;
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    styleAxis(x, xTitle);
    auto* y = new QValueAxis;
    styleAxis(y, yTitle);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    setRoundRange(y, std::min(*low, 0.0), std::max(*high, 0.0));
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

void styleChartView(QChartView* view)
{
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setBackgroundBrush(Qt::NoBrush);
}

void replaceChart(QChartView* view, QChart* chart)
{
    QChart* previous = view->chart();
    view->setChart(chart);
    delete previous;
}

} // namespace vermix::charts
