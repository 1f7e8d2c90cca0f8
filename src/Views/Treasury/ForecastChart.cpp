/*
 * Draws the projected balance as a smooth line over dates. The constructor builds the chart, its
 * single series and both axes once; setEvents then only swaps the points and refits the axes, so
 * it can be called again for each new forecast. The static points method filters and converts the
 * events without touching the widget, and its result decides both the line and the ranges. With no
 * usable point the axes still get a valid range.
 */
#include "Views/Treasury/ForecastChart.hpp"

#include "Models/TreasuryModels.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QSplineSeries>
#include <QValueAxis>

#include <algorithm>

namespace vermix {

namespace {

// The chart is 110 points high: three steps leave each value label the height it needs.
constexpr int kValueIntervals = 3;

} // namespace

// Keeps the input order and does not sort, which is why setEvents searches for the earliest and
// latest date instead of taking the ends.
std::vector<QPointF> ForecastChart::points(const std::vector<ForecastEventDto>& events)
{
    std::vector<QPointF> out;
    for (const auto& event : events) {
        if (!event.date || !event.runningBalance)
            continue;
        // A text that names no real day, such as "2025-02-30", gives an invalid date and drops the
        // event.
        const QDate date = QDate::fromString(qstr(*event.date), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            continue;
        // Present-day milliseconds are around 1.7e12, far below 2^53, so the double holds them
        // exactly and setEvents can cast them back.
        out.emplace_back(double(date.startOfDay().toMSecsSinceEpoch()), *event.runningBalance);
    }
    return out;
}

ForecastChart::ForecastChart(QWidget* parent)
    : QChartView(parent)
{
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 6, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);

    m_series = new QSplineSeries;
    m_series->setName(QStringLiteral("Solde projeté"));
    QPen pen(theme::accent(), 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    m_series->setPen(pen);
    chart->addSeries(m_series);

    const QFont labels = theme::font(theme::TextStyle::Caption2);
    m_x = new QDateTimeAxis;
    m_x->setTitleText(QString());
    m_x->setFormat(QStringLiteral("dd/MM"));
    m_x->setTickCount(3);
    m_y = new QValueAxis;
    m_y->setLabelFormat(QStringLiteral("%.0f"));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(m_x), static_cast<QAbstractAxis*>(m_y)}) {
        axis->setLabelsFont(labels);
        axis->setLabelsColor(theme::black(0.45));
        axis->setGridLineColor(theme::black(0.06));
        axis->setLinePenColor(theme::black(0.1));
    }
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignRight);
    // The series and axes must already belong to the chart when they are attached. Without this
    // the ranges set in setEvents would not apply to the line.
    m_series->attachAxis(m_x);
    m_series->attachAxis(m_y);
    // The view made a chart of its own: it goes, not just out of sight.
    charts::replaceChart(this, chart);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent"));
    setFixedHeight(110);
    setAccessibleName(QStringLiteral("Solde projeté sur 90 jours"));
}

void ForecastChart::setEvents(const std::vector<ForecastEventDto>& events)
{
    const auto pts = points(events);
    QList<QPointF> list(pts.begin(), pts.end());
    m_series->replace(list);
    if (pts.empty()) {
        const QDateTime today = QDate::currentDate().startOfDay();
        m_x->setRange(today, today.addDays(90));
        charts::applyRoundRange(m_y, 0, 1, kValueIntervals);
        return;
    }
    const auto [minX, maxX] = std::minmax_element(pts.begin(), pts.end(), [](auto a, auto b) { return a.x() < b.x(); });
    const auto [minY, maxY] = std::minmax_element(pts.begin(), pts.end(), [](auto a, auto b) { return a.y() < b.y(); });
    QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(minX->x()));
    QDateTime to = QDateTime::fromMSecsSinceEpoch(qint64(maxX->x()));
    // A single date, even shared by several events, would give a range of zero width, so the axis
    // is made to span one day.
    if (from == to)
        to = from.addDays(1);
    m_x->setRange(from, to);
    const double low = minY->y();
    // A flat balance gets one unit of height: 500 everywhere passes 500 to 501 to the rounding.
    const double high = maxY->y() > low ? maxY->y() : low + 1;
    charts::applyRoundRange(m_y, low, high, kValueIntervals);
}

} // namespace vermix
