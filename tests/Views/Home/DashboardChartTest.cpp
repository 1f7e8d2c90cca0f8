// The dashboard's monthly card, drawn under the offscreen platform: its texts,
// the pointer's hover, and the bars as painted.

#include "ViewModels/Home/DashboardViewModel.hpp"
#include "Views/Home/DashboardChart.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "support/WidgetShots.hpp"
#include "support/ScreenFrame.hpp"

#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vermix;
namespace shots = vermix::testing;

namespace {

// Drives the monthly chart through its public accessors and, for colours, through the pixels of a
// rendered image. Months are built by month(), given their bar heights by scaled() and handed to
// setBars(), after which the margin, legend and strip texts can be read. Rectangles, hover and
// pixels are read after the chart has been rendered at a fixed size, since they depend on its
// layout. The hover tests share one fixture of three months, the others build their own chart.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Depreciation is a part of the expenses, not an addition to them: the margin is revenue minus
// expenses whatever its value. The trailing fields start at 0, and a list goes through scaled()
// before it reaches the chart.
ChartBar month(const char* label, double revenue, double expenses, double depreciation = 0)
{
    return ChartBar {label, revenue, expenses, depreciation, 0, 0, 0};
}

// Months as the dashboard hands them over: with their bar heights.
std::vector<ChartBar> scaled(std::vector<ChartBar> months)
{
    // Heights are worked out for the list as a whole, so a changed list has to be scaled again.
    // With 1000 as the largest amount, 1000 is drawn 100 pixels high and 500 is drawn 50.
    return DashboardViewModel::withBarHeights(std::move(months));
}

// ---- Texts ----------------------------------------------------------------------

struct TotalsCase {
    // Becomes the last part of the test's name, so it must be unique in the list and use only
    // letters and digits.
    const char* name;
    std::vector<ChartBar> months;
    const char* margin;
    const char* rate; // "" when none is shown
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TotalsCase. Failures then print the case's name instead of its raw bytes.
void PrintTo(const TotalsCase& c, std::ostream* os)
{
    *os << c.name;
}

class MarginBadge : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(MarginBadge, ShowsTheSignedMarginAndItsRate)
{
    MonthlyRevenueExpensesChart chart;
    chart.setBars(scaled(GetParam().months));
    EXPECT_EQ(chart.marginText(), q(GetParam().margin));
    // An empty string in the table means that the optional must be unset, which differs from a
    // rate of zero, shown as "(0 %)".
    if (*GetParam().rate)
        EXPECT_EQ(chart.marginRateText(), q(GetParam().rate));
    else
        EXPECT_EQ(chart.marginRateText(), std::nullopt);
}

// The margin is summed over the months before rounding: 1000 of revenue less 750 of expenses gives
// +250 and 25 %. The sign comes from the unrounded value, so 100 - 100.3 = -0.3 shows as "-0 €",
// while an exact zero takes a plus. A loss can pass 100 %: -1234.4 on 1000 is -123 %. The rate
// needs revenue above zero, so zero, negative and empty revenue give none.
INSTANTIATE_TEST_SUITE_P(
    Totals, MarginBadge,
    ::testing::Values(TotalsCase {"QuarterMargin", {month("janv.", 600, 500), month("févr.", 400, 250)}, "+250 €", "(25 %)"},
                      TotalsCase {"ExactlyZero", {month("janv.", 500, 500)}, "+0 €", "(0 %)"},
                      TotalsCase {"LossRoundsToWholeEuros", {month("janv.", 1000, 2234.4)}, "-1234 €", "(-123 %)"},
                      TotalsCase {"SmallLossKeepsItsSign", {month("janv.", 100, 100.3)}, "-0 €", "(-0 %)"},
                      TotalsCase {"NoRevenueNoRate", {month("janv.", 0, 120)}, "-120 €", ""},
                      TotalsCase {"NegativeRevenueNoRate", {month("janv.", -50, 0)}, "-50 €", ""},
                      TotalsCase {"EmptyList", {}, "+0 €", ""}),
    [](const ::testing::TestParamInfo<TotalsCase>& info) { return std::string(info.param.name); });

// Only spaces separate words, so the part after a hyphen stays in lower case. The rest of a word
// is lowered, accents included, and surrounding spaces are kept.
TEST(ChartText, MonthLabelsAreTitleCasedWordByWord)
{
    EXPECT_EQ(chart_text::titleCased(q("février 2025")), q("Février 2025"));
    EXPECT_EQ(chart_text::titleCased(q("mars-avril")), q("Mars-avril"));
    EXPECT_EQ(chart_text::titleCased(q("DÉC. 2025")), q("Déc. 2025"));
    EXPECT_EQ(chart_text::titleCased(q("  janv.  ")), q("  Janv.  "));
}

TEST(ChartText, AmountsAreWholeEurosWithoutGrouping)
{
    // A positive amount has no plus sign here, unlike the margin texts.
    EXPECT_EQ(chart_text::amount(186420), q("186420 €"));
    EXPECT_EQ(chart_text::amount(-300), q("-300 €"));
    EXPECT_EQ(chart_text::amount(1234.5), q("1234 €")); // ties to even, as printf
    EXPECT_EQ(chart_text::amount(1235.5), q("1236 €"));
}

// ---- Pointer ----------------------------------------------------------------------

class ChartHover : public ::testing::Test {
protected:
    void SetUp() override
    {
        shots::useAppAppearance();
        chart.setBars(scaled({month("oct.", 19740, 12640.2, 300), month("nov.", 0, 10902.5),
                              month("déc.", 13690, 8464.6, 1250)}));
        // Rendering lays the chart out, which the column rectangles used to aim the pointer depend
        // on.
        shots::renderWidget(chart, QSize(820, chart.sizeHint().height()));
    }

    void moveTo(QPoint pos)
    {
        // The event goes straight to the chart and is handled before sendEvent returns, so a test
        // can read the hover on the next line. It carries no pressed button, as in a plain hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(chart.mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
    }

    void pointAt(int column) { moveTo(chart.columnRect(column).center()); }

    MonthlyRevenueExpensesChart chart;
};

TEST_F(ChartHover, StripShowsTheTotalsUntilAColumnIsHovered)
{
    EXPECT_TRUE(chart.hoveredId().empty());
    // Expenses are added up before rounding: 12640.2 + 10902.5 + 8464.6 = 32007.3, shown as 32007.
    EXPECT_EQ(chart.stripTexts(), (QStringList {q("CA total"), q("33430 €"), q("Dépenses totales"), q("32007 €"),
                                                q("Survolez une barre pour le détail du mois")}));
}

TEST_F(ChartHover, HoveredMonthShowsItsFiguresAndOnlyTheLastOneItsDepreciation)
{
    pointAt(0);
    EXPECT_EQ(chart.hoveredId(), "oct.");
    // October has planned depreciation, but it is not the last month.
    EXPECT_EQ(chart.stripTexts(),
              (QStringList {q("Oct."), q("CA"), q("19740 €"), q("Dépenses"), q("12640 €"), q("Marge"), q("+7100 €")}));

    // Zero revenue is shown as a dash, not as "0 €". The expenses of 10902.5 end in a tie and go
    // to the even 10902, and so does the negative margin.
    pointAt(1);
    EXPECT_EQ(chart.hoveredId(), "nov.");
    EXPECT_EQ(chart.stripTexts(),
              (QStringList {q("Nov."), q("CA"), q("—"), q("Dépenses"), q("10902 €"), q("Marge"), q("-10902 €")}));

    pointAt(2);
    // The texts change at once, as the first two columns show without any wait. Waiting here keeps
    // the picture below from catching the strip halfway through its fade.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.stripProgress() >= 1.0; }, 5000)); // the strip's change fades in
    EXPECT_EQ(chart.stripTexts(), (QStringList {q("Déc."), q("CA"), q("13690 €"), q("Dépenses"), q("8465 €"), q("Marge"),
                                                q("+5225 €"), q("dont 1250 € de dotations prévues")}));
    const QString shot = shots::shoot(chart, QSize(820, chart.sizeHint().height()), q("dashboard-chart-hover"));
    EXPECT_FALSE(shot.isEmpty());
}

TEST_F(ChartHover, LeavingTheBarsReturnsToTheTotals)
{
    pointAt(1);
    ASSERT_EQ(chart.hoveredId(), "nov.");
    // The x stays that of the hovered column, so only the height takes the pointer off it.
    moveTo(QPoint(chart.columnRect(1).center().x(), 5)); // above the bars, in the header
    EXPECT_TRUE(chart.hoveredId().empty());
    EXPECT_EQ(chart.stripTexts().front(), q("CA total"));

    pointAt(2);
    // Once the pointer is outside the widget no further move arrives, so the leave event alone has
    // to clear the hover.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_TRUE(chart.hoveredId().empty());
}

TEST_F(ChartHover, ReplacedMonthsKeepTheHoverOnlyWhileTheMonthIsThere)
{
    pointAt(2);
    // The hover follows the month's label, not its position: "déc." was the third column and is
    // now the first. The pointer does not move between the two replacements, so when "déc." is
    // missing from the second list the hover ends through setBars() alone.
    chart.setBars(scaled({month("déc.", 100, 50)}));
    EXPECT_EQ(chart.hoveredId(), "déc.");
    EXPECT_EQ(chart.stripTexts().front(), q("Déc."));
    chart.setBars(scaled({month("janv.", 100, 50)}));
    EXPECT_EQ(chart.hoveredBar(), nullptr);
    EXPECT_EQ(chart.stripTexts().front(), q("CA total"));
}

// ---- Bars as drawn -----------------------------------------------------------------

TEST(ChartLegend, DepreciationEntryAppearsWhenAnyMonthHasSome)
{
    MonthlyRevenueExpensesChart chart;
    chart.setBars(scaled({month("janv.", 100, 50)}));
    EXPECT_EQ(chart.legendLabels(), (QStringList {q("Chiffre d'affaires"), q("Dépenses")}));
    // January has depreciation without being the last month, and the legend still names it. This
    // is wider than the rule for the strip and the orange bar, which look at the last month only.
    chart.setBars(scaled({month("janv.", 100, 50, 40), month("févr.", 100, 50)}));
    EXPECT_EQ(chart.legendLabels(),
              (QStringList {q("Chiffre d'affaires"), q("Dépenses"), q("dont dotations aux amortissements prévues")}));
}

TEST(ChartBars, HeightsAreDrawnInPixelsWithAStubForNothing)
{
    shots::useAppAppearance();
    MonthlyRevenueExpensesChart chart;
    chart.setBars(scaled({month("janv.", 1000, 10), month("févr.", 0, 0), month("mars", 500, -20)}));
    shots::renderWidget(chart, QSize(700, chart.sizeHint().height()));

    EXPECT_DOUBLE_EQ(chart.revenueBarRect(0).height(), 100);
    // On this scale 10 would be 1 pixel high, so a small positive amount is raised to 4. Zero and
    // negative amounts get a stub of 3, one pixel less than the smallest real bar.
    EXPECT_DOUBLE_EQ(chart.expensesBarRect(0).height(), 4);
    EXPECT_DOUBLE_EQ(chart.revenueBarRect(1).height(), 3);
    EXPECT_DOUBLE_EQ(chart.expensesBarRect(1).height(), 3);
    EXPECT_DOUBLE_EQ(chart.revenueBarRect(2).height(), 50);
    EXPECT_DOUBLE_EQ(chart.expensesBarRect(2).height(), 3);
    // Every bar stands on the same line, inside its column.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(chart.revenueBarRect(i).bottom(), chart.revenueBarRect(0).bottom());
        EXPECT_DOUBLE_EQ(chart.expensesBarRect(i).bottom(), chart.revenueBarRect(0).bottom());
        EXPECT_TRUE(QRectF(chart.columnRect(i)).contains(chart.revenueBarRect(i)));
        // Revenue stands to the left of expenses in each column, with no overlap.
        EXPECT_LT(chart.revenueBarRect(i).right(), chart.expensesBarRect(i).left());
    }
}

QColor pixelAt(const QImage& image, QPointF p)
{
    // The point is in chart coordinates and indexes the image directly, so the image must have one
    // pixel per chart unit.
    return QColor::fromRgb(image.pixel(p.toPoint()));
}

TEST(ChartBars, OnlyTheLastMonthsExpenseBarTurnsOrangeForDepreciation)
{
    shots::useAppAppearance();
    MonthlyRevenueExpensesChart chart;
    chart.setBars(scaled({month("oct.", 1000, 900, 500), month("nov.", 1000, 900), month("déc.", 1000, 900, 200)}));
    const QImage image = shots::renderWidget(chart, QSize(700, chart.sizeHint().height()));

    // Near the top of each expense bar: orange on the last column only.
    auto topOf = [&](int i) { return pixelAt(image, chart.expensesBarRect(i).center() - QPointF(0, 40)); };
    // An expense of 900 is drawn 90 pixels high, so 40 above its centre is 5 below its top.
    // October has more depreciation than December, yet must match November, which has none.
    const QColor oct = topOf(0), nov = topOf(1), dec = topOf(2);
    EXPECT_GT(dec.green(), oct.green() + 40) << "orange has far more green than red";
    EXPECT_NEAR(oct.green(), nov.green(), 6);
    // Red well above green shows that October's bar is really red, not merely different from
    // December's.
    EXPECT_GT(oct.red(), oct.green() + 80);
    // The revenue bar is in the accent colour, not red.
    const QColor revenue = pixelAt(image, chart.revenueBarRect(1).center());
    const QColor accent = theme::accent();
    // Comparing hues leaves out differences in lightness and saturation between the bar and the
    // accent.
    EXPECT_NEAR(revenue.hue(), accent.hue(), 20);
}

TEST(ChartShot, FullYearOnTheDashboardBackdrop)
{
    auto* chart = new MonthlyRevenueExpensesChart;
    chart->setBars(scaled({month("janv.", 14250, 11820.4), month("févr.", 12980, 10455.1), month("mars", 16840, 12310.75),
                           month("avr.", 15120, 11980), month("mai", 17650, 10840.3), month("juin", 18920, 12205.9),
                           month("juil.", 13480, 9870.45), month("août", 9260, 8315), month("sept.", 16380, 11290.6),
                           month("oct.", 19740, 12640.2), month("nov.", 18110, 10902.5),
                           month("déc.", 13690, 8464.6, 1250)}));
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(28, 28, 28, 28);
    column->addWidget(chart);
    // The stretch takes the spare height, so the card stays at the top of the picture.
    column->addStretch();
    shots::ScreenFrame frame(holder, {QSize(), false});
    EXPECT_FALSE(shots::shoot(frame.root(), QSize(980, 420), q("dashboard-chart")).isEmpty());
    // Revenue of 186420 less expenses of 131095.8 leaves 55324.2, which is 29.7 % and rounds to
    // 30.
    EXPECT_EQ(chart->marginText(), q("+55324 €"));
    EXPECT_EQ(chart->marginRateText(), q("(30 %)"));
}

} // namespace
