/*
 * Shows the summary of the fixed assets as alerts, four total tiles with the button that posts the
 * year, a donut by category and a bar chart by year. The constructor lays out the fixed frame with
 * empty labels and views, and refresh() fills it from the view model. Tiles and button are
 * rewritten at each refresh, whereas alerts and charts are rebuilt only when the summary's
 * revision differs from the last one drawn. Without a summary the whole widget hides.
 */
#include "Views/FixedAssets/FixedAssetSummaryCards.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/FixedAssets/FixedAssetFormRows.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace vermix {

using namespace fixedassettext;
using theme::NamedColor;
using theme::TextStyle;

namespace {

// The colours are made once, at the first call, and repeat after ten: index 9 is brown and index
// 10 is blue again.
const QColor& paletteColour(std::size_t index)
{
    static const QColor colours[] {
        theme::named(NamedColor::Blue),   theme::named(NamedColor::Purple), theme::named(NamedColor::Teal),
        theme::named(NamedColor::Pink),   theme::named(NamedColor::Orange), theme::named(NamedColor::Green),
        theme::named(NamedColor::Indigo), theme::named(NamedColor::Yellow), theme::named(NamedColor::Mint),
        theme::named(NamedColor::Brown),
    };
    return colours[index % 10];
}

// The view comes back without a parent; the caller hands it to a layout, which gives it one.
QChartView* makeChartView(int height, const QString& name)
{
    auto* view = new QChartView;
    charts::styleChartView(view);
    view->setFixedHeight(height);
    view->setAccessibleName(name);
    return view;
}

} // namespace

// Creates everything that lasts for the widget's life. Only alert rows, legend rows and the charts
// inside the two views are replaced later.
FixedAssetSummaryCards::FixedAssetSummaryCards(FixedAssetsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    // Alerts.
    auto* alertsBody = new QWidget;
    m_alertRows = new QVBoxLayout(alertsBody);
    m_alertRows->setContentsMargins(14, 14, 14, 14);
    m_alertRows->setSpacing(8);
    // The panel is kept rather than its body, so that hiding it removes the frame and margins
    // along with the rows.
    m_alerts = glassPanel(alertsBody, 14, 0.0);
    column->addWidget(m_alerts);

    // Totals and the year posting.
    auto* heroBody = new QWidget;
    auto* heroColumn = new QVBoxLayout(heroBody);
    heroColumn->setContentsMargins(20, 20, 20, 20);
    heroColumn->setSpacing(16);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(0);
    // One colour per tile, in the same order as the labels and values listed in refresh(); the
    // three arrays must be changed together.
    const QColor colours[] {theme::black(0.85), theme::named(NamedColor::Orange), theme::accent(),
                            theme::named(NamedColor::Red)};
    for (int i = 0; i < 4; ++i) {
        // A divider goes before each tile but the first, which gives three lines for four tiles.
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::VLine);
            divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
            tiles->addWidget(divider);
        }
        auto* tile = new QWidget;
        auto* tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(12, 4, 12, 4);
        tileColumn->setSpacing(6);
        auto* label = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
        auto* value = theme::makeLabel(QString(), theme::systemFont(22, QFont::Bold, true), colours[i]);
        tileColumn->addWidget(label);
        tileColumn->addWidget(value);
        // Tiles are appended from left to right, and refresh() finds them again by that position.
        m_tileLabels << label;
        m_tileValues << value;
        tiles->addWidget(tile, 1);
    }
    heroColumn->addLayout(tiles);
    // Created without text: refresh() writes the year into it and decides whether it shows.
    m_postYear = new GlassPrimaryButton;
    m_postYear->setIcon(icon(QStringLiteral("checkmark.seal"), Qt::white, 14));
    connect(m_postYear, &QPushButton::clicked, this, [this] {
        // The year of the moment of the press.
        m_vm.postYear(m_vm.currentYear());
    });
    heroColumn->addWidget(m_postYear, 0, Qt::AlignLeft);
    column->addWidget(glassPanel(heroBody, 20, 0.0));

    // Donut and forecast side by side.
    auto* charts = new QHBoxLayout;
    charts->setSpacing(20);
    auto* donutBody = new QWidget;
    auto* donutColumn = new QVBoxLayout(donutBody);
    donutColumn->setContentsMargins(20, 20, 20, 20);
    donutColumn->setSpacing(12);
    donutColumn->addWidget(theme::makeLabel(QStringLiteral("Répartition de la VNC par catégorie"),
                                            theme::font(TextStyle::Headline), theme::black(0.7)));
    // Stands in for the chart when there is no category; its minimum height keeps the card from
    // collapsing to its heading.
    m_donutEmpty = theme::makeLabel(QStringLiteral("Aucune donnée."), theme::font(TextStyle::Callout), theme::black(0.4));
    m_donutEmpty->setAlignment(Qt::AlignCenter);
    m_donutEmpty->setMinimumHeight(180);
    donutColumn->addWidget(m_donutEmpty);
    m_donut = makeChartView(200, QStringLiteral("Répartition de la VNC par catégorie"));
    donutColumn->addWidget(m_donut);
    // The legend rows live in a widget of their own, so one setVisible hides them all with the
    // chart.
    m_legend = new QWidget;
    m_legendRows = new QVBoxLayout(m_legend);
    m_legendRows->setContentsMargins(0, 0, 0, 0);
    m_legendRows->setSpacing(6);
    donutColumn->addWidget(m_legend);
    donutColumn->addStretch(1);
    charts->addWidget(glassPanel(donutBody, 20, 0.0), 1, Qt::AlignTop);

    auto* forecastBody = new QWidget;
    auto* forecastColumn = new QVBoxLayout(forecastBody);
    forecastColumn->setContentsMargins(20, 20, 20, 20);
    forecastColumn->setSpacing(12);
    forecastColumn->addWidget(theme::makeLabel(QStringLiteral("Dotations aux amortissements par année"),
                                               theme::font(TextStyle::Headline), theme::black(0.7)));
    m_forecast = makeChartView(220, QStringLiteral("Dotations aux amortissements par année"));
    forecastColumn->addWidget(m_forecast);
    forecastColumn->addStretch(1);
    charts->addWidget(glassPanel(forecastBody, 20, 0.0), 1, Qt::AlignTop);
    column->addLayout(charts);

    // Has to come last, since refresh() writes to the tiles, the button, the panels and both chart
    // views.
    refresh();
}

// Picks out the message labels by the object name that rebuildAlerts() gives them, which leaves
// out the symbol label of each row.
QList<QLabel*> FixedAssetSummaryCards::alertLabels() const
{
    return m_alerts->findChildren<QLabel*>(QStringLiteral("AlertMessage"));
}

// Safe to call often: the cheap texts are set each time, and the costly rebuilds wait for a new
// revision.
void FixedAssetSummaryCards::refresh()
{
    const auto& summary = m_vm.summary();
    setVisible(summary.has_value());
    if (!summary)
        return;
    // The year is read at each redraw.
    const int year = m_vm.currentYear();
    // The fourth label carries the year, so labels are set again here even when the summary itself
    // is unchanged.
    const QString labels[] {QStringLiteral("Valeur d'acquisition"), QStringLiteral("Amortissements cumulés"),
                            QStringLiteral("VNC totale"), unpostedLabel(year)};
    const double values[] {summary->totalAcquisitionValue, summary->totalAccumulatedDepreciation,
                           summary->totalNetBookValue, summary->currentYearUnpostedDepreciation};
    for (int i = 0; i < 4; ++i) {
        m_tileLabels[i]->setText(labels[i]);
        m_tileValues[i]->setText(wholeEuros(values[i]));
    }
    m_postYear->setText(QStringLiteral("Comptabiliser les dotations ") + QString::fromStdString(numtext::integer(year)));
    // Amounts up to one cent count as nothing left to post: 0.01 hides the button, 0.02 shows it.
    m_postYear->setVisible(summary->currentYearUnpostedDepreciation > 0.01);

    // Below this point rows and charts are thrown away and made anew, which is wasted work for a
    // summary already drawn.
    if (m_shownRevision == m_vm.summaryRevision())
        return;
    m_shownRevision = m_vm.summaryRevision();
    rebuildAlerts(*summary);
    rebuildDonut(*summary);
    rebuildForecast(*summary);
}

// Clears the former rows first, so that calling it again replaces the alerts instead of adding to
// them. An empty list hides the panel.
void FixedAssetSummaryCards::rebuildAlerts(const FixedAssetSummaryDto& summary)
{
    clearLayout(m_alertRows);
    m_alerts->setVisible(!summary.alerts.empty());
    for (const auto& alert : summary.alerts) {
        // Only the exact text "warning" gives the orange triangle; any other severity falls back
        // to the information symbol in the accent colour.
        const bool warning = alert.severity == "warning";
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(theme::makeSymbolLabel(warning ? QStringLiteral("exclamationmark.triangle.fill")
                                                      : QStringLiteral("info.circle.fill"),
                                              warning ? theme::named(NamedColor::Orange) : theme::accent(), 14));
        auto* message = theme::makeLabel(qstr(alert.message), theme::font(TextStyle::Callout), theme::black(0.75));
        message->setObjectName(QStringLiteral("AlertMessage"));
        message->setWordWrap(true);
        row->addWidget(message, 1);
        m_alertRows->addLayout(row);
    }
}

// Fills the donut and its legend in one pass, so that slices and rows keep the order of
// byCategory. With no category a chart is still made, which replaces the former one behind the
// hidden view.
void FixedAssetSummaryCards::rebuildDonut(const FixedAssetSummaryDto& summary)
{
    clearLayout(m_legendRows);
    const bool empty = summary.byCategory.empty();
    m_donutEmpty->setVisible(empty);
    m_donut->setVisible(!empty);
    m_legend->setVisible(!empty);
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    // Each rebuild makes a new chart, so an animation would play again at every change of the
    // data.
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* series = new QPieSeries;
    // Both sizes are fractions of the chart's area: the hole is 62 % of the
    // ring's outer radius, which fills the chart but for its border.
    constexpr qreal kPieSize = 0.96;
    series->setPieSize(kPieSize);
    // The hole is also measured against the chart, hence the product: 0.62 × 0.96 is about 0.595.
    series->setHoleSize(0.62 * kPieSize);
    for (std::size_t i = 0; i < summary.byCategory.size(); ++i) {
        const auto& entry = summary.byCategory[i];
        // A category at zero or below keeps a sliver.
        auto* slice = series->append(qstr(entry.categoryLabel), entry.netBookValue > 0.01 ? entry.netBookValue : 0.01);
        // The legend dot below takes its colour from the same index, which is what ties a row to
        // its slice.
        slice->setColor(paletteColour(i));
        slice->setBorderColor(Qt::white);
        slice->setBorderWidth(2);

        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(paletteColour(i).name()));
        row->addWidget(dot);
        row->addWidget(theme::makeLabel(qstr(entry.categoryLabel), theme::font(TextStyle::Caption), theme::black(0.7)));
        row->addStretch(1);
        // The legend prints the category's own amount, not the slice's: a value of -50 draws as
        // 0.01 but is still listed as -50.
        row->addWidget(theme::makeLabel(wholeEuros(entry.netBookValue), theme::font(TextStyle::Caption, QFont::Bold),
                                        theme::black(0.8)));
        m_legendRows->addLayout(row);
    }
    chart->addSeries(series);
    charts::replaceChart(m_donut, chart);
}

// Draws one stacked bar per year: the posted part in full accent colour, and what remains of the
// year's amount in a paler shade on top.
void FixedAssetSummaryCards::rebuildForecast(const FixedAssetSummaryDto& summary)
{
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* posted = new QBarSet(QStringLiteral("Comptabilisé"));
    posted->setColor(theme::accent());
    posted->setBorderColor(theme::accent());
    auto* planned = new QBarSet(QStringLiteral("Prévisionnel"));
    planned->setColor(theme::accent(0.28));
    planned->setBorderColor(theme::accent(0.28));
    QStringList years;
    double top = 0;
    for (const auto& entry : summary.byYear) {
        years << QString::fromStdString(numtext::integer(entry.year));
        // The remainder never goes below zero. An amount of 1000 with 400 posted leaves 600; with
        // 1200 posted it leaves 0, and the bar is 1200 high.
        const double rest = entry.amount - entry.posted > 0 ? entry.amount - entry.posted : 0;
        *posted << entry.posted;
        *planned << rest;
        // Tracks the tallest whole bar, both parts added, because the vertical axis must hold the
        // stack and not just one set.
        top = std::max(top, entry.posted + rest);
    }
    auto* series = new QStackedBarSeries;
    // Sets stack in the order they are appended, so the posted part sits at the bottom.
    series->append(posted);
    series->append(planned);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    // Categories match bar values by position: the loop adds one year, one posted value and one
    // remainder per entry.
    x->append(years);
    x->setTitleText(QStringLiteral("Année"));
    x->setTitleVisible(false);
    x->setLabelsFont(theme::font(TextStyle::Caption2));
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Montant"));
    y->setTitleVisible(false);
    y->setLabelsFont(theme::font(TextStyle::Caption2));
    y->setLabelFormat(QStringLiteral("%.0f"));
    charts::applyRoundRange(y, 0, top);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    charts::keepLabelsWhole(chart, x);
    // attachAxis works only once the series and the axis both belong to the chart, so it follows
    // addSeries and addAxis.
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(theme::font(TextStyle::Caption));
    charts::replaceChart(m_forecast, chart);
}

} // namespace vermix
