// The bar charts' category labels are never cut: slanted whole when they do
// not fit side by side; the value axis ends on a round step above the data.

#include "Views/DesignSystem/Charts.hpp"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

#include <cmath>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(Charts, ABarChartKeepsLongMonthsWholeOnARoundAxis)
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
    EXPECT_GT(y->max(), 11880); // headroom
    const double step = (y->max() - y->min()) / (y->tickCount() - 1);
    EXPECT_DOUBLE_EQ(std::fmod(y->max(), step), 0.0); // not 3960 / 7920 / 11880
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
