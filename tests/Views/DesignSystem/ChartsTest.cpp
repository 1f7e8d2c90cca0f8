// The charts' value axes on round values with headroom, and category labels
// that are never cut (slanted whole when they do not fit side by side).

#include "Views/DesignSystem/Charts.hpp"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(Charts, ValueAxesEndOnRoundStepsWithRoomAboveTheTallestValue)
{
    struct Case {
        double low, high;
        int maxTicks;
        double min, max, step;
    };
    const Case cases[] = {
        {0, 11880, 5, 0, 12500, 2500},   // not 3960 / 7920 / 11880
        {0, 10000, 5, 0, 12500, 2500},   // a value on a step gets a step of headroom
        {0, 4236, 5, 0, 5000, 1000},
        {0, 1, 5, 0, 1.25, 0.25},        // nothing to show: still round
        {-3200, 48250.37, 5, -20000, 60000, 20000},
        {12000, 18000, 3, 10000, 20000, 5000},
    };
    for (const Case& c : cases) {
        const charts::AxisScale scale = charts::roundScale(c.low, c.high, c.maxTicks);
        EXPECT_DOUBLE_EQ(scale.min, c.min) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(scale.max, c.max) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(scale.step, c.step) << c.low << ".." << c.high;
        EXPECT_GT(scale.max, c.high);
        EXPECT_LE(scale.tickCount, c.maxTicks + 1);
    }
}

TEST(Charts, ABarChartUsesTheRoundScaleAndKeepsLongMonthsWhole)
{
    QChartView view;
    charts::styleChartView(&view);
    const QStringList months {QStringLiteral("Juillet 2025"), QStringLiteral("Août 2025"), QStringLiteral("Septembre 2025"),
                              QStringLiteral("Octobre 2025"), QStringLiteral("Novembre 2025"), QStringLiteral("Décembre 2025")};
    charts::replaceChart(&view, charts::barChart(months, {3960, 7920, 11880, 0, 500, 900}, QStringLiteral("Montant"),
                                                 QStringLiteral("Mois"), QStringLiteral("Montant")));
    auto* y = qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Vertical).front());
    auto* x = qobject_cast<QBarCategoryAxis*>(view.chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(y, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(y->max(), 12500);
    EXPECT_EQ(y->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_FALSE(x->truncateLabels());
    // Too narrow for six long months side by side: slanted, not cut.
    view.resize(360, 240);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_NE(x->labelsAngle(), 0);
    EXPECT_EQ(charts::categories(view.chart()), months);
}

} // namespace
} // namespace vermix
