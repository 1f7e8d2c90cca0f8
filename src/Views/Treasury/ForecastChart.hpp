#pragma once

// The forecast card's line: the projected balance at each forecast event, a
// smooth accent line on Qt Charts, dates below (about three marks) and
// amounts on the right. An event without a readable "yyyy-MM-dd" date or
// without a balance draws nothing; with none left the chart stays, empty.

#include <QChartView>
#include <QPointF>

#include <vector>

class QDateTimeAxis;
class QSplineSeries;
class QValueAxis;

namespace vermix {

struct ForecastEventDto;

class ForecastChart : public QChartView {
    Q_OBJECT

public:
    explicit ForecastChart(QWidget* parent = nullptr);

    void setEvents(const std::vector<ForecastEventDto>& events);
    QSplineSeries* series() const { return m_series; }
    QDateTimeAxis* dateAxis() const { return m_x; }
    QValueAxis* balanceAxis() const { return m_y; }

    // The events' points in list order (x: the date's midnight in milliseconds
    // since the epoch, local time; y: the running balance), unreadable ones left out.
    static std::vector<QPointF> points(const std::vector<ForecastEventDto>& events);

private:
    QSplineSeries* m_series = nullptr;
    QDateTimeAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
};

} // namespace vermix
