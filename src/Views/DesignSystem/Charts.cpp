#include "Views/DesignSystem/Charts.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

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
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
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
