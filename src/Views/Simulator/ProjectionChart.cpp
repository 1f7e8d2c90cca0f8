/*
 * Draws two balance curves over a dashed zero line in a transparent chart of fixed height. The
 * constructor creates the three series and two axes once; setProjections then only swaps the
 * points and moves the axis ranges. The vertical range comes from bounds, which looks at both
 * curves together so that they share one scale.
 */
#include "Views/Simulator/ProjectionChart.hpp"

#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QChart>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>

namespace vermix {

namespace {

// The series has no owner until addSeries hands it to the chart.
QLineSeries* makeSeries(const QPen& pen)
{
    auto* series = new QLineSeries;
    series->setPen(pen);
    return series;
}

} // namespace

ProjectionChart::ProjectionChart(QWidget* parent)
    : QChartView(parent)
{
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);

    // Dash lengths count in pen widths, so at width 1 this is 4 drawn and 4 empty. The flat cap
    // keeps the gaps at full length, where other caps would lengthen each dash.
    QPen zero(theme::black(0.15), 1);
    zero.setDashPattern({4, 4});
    zero.setCapStyle(Qt::FlatCap);
    m_zero = makeSeries(zero);
    QPen baseline(theme::black(0.30), 2);
    baseline.setCapStyle(Qt::RoundCap);
    baseline.setJoinStyle(Qt::RoundJoin);
    m_baseline = makeSeries(baseline);
    QPen scenarios(theme::accent(), 2.5);
    scenarios.setCapStyle(Qt::RoundCap);
    scenarios.setJoinStyle(Qt::RoundJoin);
    m_withScenarios = makeSeries(scenarios);
    // Drawn in this order: zero line, without scenarios, with scenarios on top.
    chart->addSeries(m_zero);
    chart->addSeries(m_baseline);
    chart->addSeries(m_withScenarios);

    m_x = new QValueAxis;
    m_y = new QValueAxis;
    // Hidden but still needed: it maps the index of a value to a position across the plot.
    m_x->setVisible(false);
    m_x->setGridLineVisible(false);
    m_x->setLabelsVisible(false);
    // The balance's axis, in euros, on round values.
    m_y->setLabelsFont(theme::font(theme::TextStyle::Caption2));
    m_y->setLabelsColor(theme::black(0.45));
    m_y->setGridLineColor(theme::black(0.06));
    m_y->setLinePenColor(theme::black(0.1));
    m_y->setTitleText(QStringLiteral("Solde (€)"));
    m_y->setTitleVisible(false);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    // A series can only be attached to an axis that its chart already holds, so this follows both
    // addSeries and addAxis. Without it, changing the ranges would not move the curves.
    for (QLineSeries* series : {m_zero, m_baseline, m_withScenarios}) {
        series->attachAxis(m_x);
        series->attachAxis(m_y);
    }
    // The view made a chart of its own: it goes, not just out of sight.
    charts::replaceChart(this, chart);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent"));
    setFixedHeight(180);
    setAccessibleName(QStringLiteral("Projection du solde bancaire"));
}

// Finds the lowest and highest value over both lists, then widens the pair to take in 0 and 1. For
// {-500, 200} and {300} it gives -500 and 300; for {200, 300} and an empty list, 0 and 300; for
// {-50, -20} alone, -50 and 1.
std::pair<double, double> ProjectionChart::bounds(const std::vector<double>& a, const std::vector<double>& b)
{
    double low = 0;
    double high = 1;
    bool any = false;
    for (const auto* list : {&a, &b})
        for (const double v : *list) {
            // The first value seeds both ends, whichever list it comes from.
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    if (!any)
        return {0, 1};
    // Keeps the zero line inside the range and the height at 1 or more, so a flat curve at 0 still
    // has a range to be drawn in.
    return {std::min(low, 0.0), std::max(high, 1.0)};
}

void ProjectionChart::setProjections(const std::vector<double>& withScenarios, const std::vector<double>& baselineOnly)
{
    const auto [bottom, top] = bounds(withScenarios, baselineOnly);
    // These keep the bounds as computed, which may differ from the rounded range that the axis is
    // given below.
    m_bottom = bottom;
    m_top = top;
    const auto points = [](const std::vector<double>& values) {
        QList<QPointF> out;
        out.reserve(qsizetype(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            out.append(QPointF(double(i), values[i]));
        return out;
    };
    // Value i sits at x = i, so 13 values span 0 to 12. With none or one, the size is taken as 2
    // and the axis runs from 0 to 1 instead of having no width. The width follows withScenarios
    // alone, so a longer baseline would run past the right edge.
    const double last = double(std::max<std::size_t>(withScenarios.size(), 2) - 1);
    m_x->setRange(0, last);
    charts::applyRoundRange(m_y, bottom, top);
    // replace() swaps all points in one step, so the chart is told once for each series and not
    // once for each point.
    m_zero->replace(QList<QPointF> {QPointF(0, 0), QPointF(last, 0)});
    m_baseline->replace(points(baselineOnly));
    m_withScenarios->replace(points(withScenarios));
}

} // namespace vermix
