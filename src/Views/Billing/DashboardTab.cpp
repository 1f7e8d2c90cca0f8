/*
 * Lays out and paints the billing dashboard held by the view model. A refresh first switches
 * between the progress indicator and the content, then compares the dashboard's serialised text
 * with the last one drawn, and rebuilds tiles, chart and lists only when it differs. Tiles are new
 * widgets at each rebuild, while the two lists keep their models and receive new records, which a
 * delegate paints row by row. The widgets and models must all exist before the first refresh, so
 * the constructor ends with it.
 */
#include "Views/Billing/DashboardTab.hpp"

#include "Models/WireWriter.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using namespace billingfigures;
using theme::NamedColor;
using theme::TextStyle;

namespace {

// Used by both sizeHint() and paintEvent() of the tile, so the height asked for and the text
// positions change together.
constexpr int kTilePad = 14;
constexpr int kRowPad = 10;

QFont captionFont() { return theme::font(TextStyle::Caption); }
QFont captionBold() { return theme::font(TextStyle::Caption, QFont::Bold); }
QFont valueFont() { return theme::font(TextStyle::Title3, QFont::Bold); }

QColor toneColour(TileTone tone)
{
    switch (tone) {
    case TileTone::red:
        return theme::named(NamedColor::Red);
    case TileTone::orange:
        return theme::named(NamedColor::Orange);
    case TileTone::green:
        return theme::named(NamedColor::Green);
    case TileTone::plain:
        break;
    }
    // Reached by the plain tone, which leaves the switch without a colour of its own.
    return theme::black(0.9);
}

} // namespace

// ---- Tile -----------------------------------------------------------------------------------------------

BillingStatTile::BillingStatTile(QString title, QString value, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_value(std::move(value))
    , m_colour(std::move(colour))
{
    // Title and value are painted rather than held in child labels, so assistive tools get them
    // from this name.
    setAccessibleName(m_title + QStringLiteral(" : ") + m_value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BillingStatTile::sizeHint() const
{
    // Padding above and below, the caption line, a gap of 4, then the value line: with font
    // heights of 14 and 24 this gives 28 + 14 + 4 + 24 = 70. paintEvent() uses the same gap of 4,
    // so change both together.
    return QSize(160, 2 * kTilePad + QFontMetrics(captionFont()).height() + 4 + QFontMetrics(valueFont()).height());
}

QSize BillingStatTile::minimumSizeHint() const
{
    // A tile may shrink to 120 wide, which leaves 120 - 28 = 92 for the texts; the height stays
    // that of sizeHint() because both lines are still drawn.
    return QSize(120, sizeHint().height());
}

void BillingStatTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassPanelModifier panel;
    panel.cornerRadius = 14;
    // The half-pixel inset puts the panel's edges on pixel centres, inside the widget's rectangle.
    paintGlassSurface(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panel.surfaceLook());
    const QRect inner = rect().adjusted(kTilePad, kTilePad, -kTilePad, -kTilePad);
    const QFontMetrics caption(captionFont());
    painter.setFont(captionFont());
    painter.setPen(theme::black(0.5));
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(caption, m_title, inner.width()));
    painter.setFont(valueFont());
    painter.setPen(m_colour);
    const QFontMetrics value(valueFont());
    painter.drawText(QRect(inner.left(), inner.top() + caption.height() + 4, inner.width(), value.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, fitText(value, m_value, inner.width()));
}

// ---- Figure rows -------------------------------------------------------------------------------------------

QVariant FigureRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FigureRow& r = record(index.row());
    if (role == Qt::DisplayRole)
        return r.name;
    // The row is painted as one piece, so this joins its parts for a screen reader: "A, 3, 10"
    // with a detail, "A, 10" without, leaving no empty part between commas.
    if (role == Qt::AccessibleTextRole)
        return r.name + (r.detail.isEmpty() ? QString() : QStringLiteral(", ") + r.detail) + QStringLiteral(", ") + r.amount;
    return {};
}

// The row height is computed once here, from the bold caption font and kRowPad on both sides. The
// model is kept by reference and must outlive any painting.
FigureRowDelegate::FigureRowDelegate(const FigureRowsModel& model, QObject* parent)
    : GlassRowDelegate(2 * kRowPad + QFontMetrics(theme::font(TextStyle::Caption, QFont::Bold)).height(), 10, 8, parent)
    , m_model(model)
{
}

// Works from right to left: the amount and the detail take their full text width, and the name is
// fitted into what remains.
void FigureRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    const FigureRow& row = m_model.record(index.row());
    const QRect inner = rect.adjusted(kRowPad, kRowPad, -kRowPad, -kRowPad);
    const QFontMetrics plain(captionFont());
    const QFontMetrics bold(captionBold());
    const int amountWidth = bold.horizontalAdvance(row.amount);
    // The 8 is the gap between detail and amount; it is taken off again when the detail is drawn.
    // An empty detail takes no width and no gap.
    const int detailWidth = row.detail.isEmpty() ? 0 : plain.horizontalAdvance(row.detail) + 8;
    // QRect::right() is left + width - 1, hence the + 1. For a row 300 wide starting at 0, inner
    // spans 10 to 289, so an amount 60 wide starts at 290 - 60 = 230.
    int right = inner.right() + 1 - amountWidth;
    painter.setFont(captionBold());
    painter.setPen(theme::black(0.9));
    painter.drawText(QRect(right, inner.top(), amountWidth, inner.height()), Qt::AlignRight | Qt::AlignVCenter, row.amount);
    right -= detailWidth;
    if (!row.detail.isEmpty()) {
        painter.setFont(captionFont());
        painter.setPen(theme::black(0.5));
        painter.drawText(QRect(right, inner.top(), detailWidth - 8, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         row.detail);
    }
    // Continuing that row, a detail text of 50 moves right to 230 - 58 = 172, and the name gets
    // 172 - 10 - 8 = 154. The floor of 20 keeps the width positive when amount and detail fill the
    // row.
    const int nameRoom = std::max(20, right - inner.left() - 8);
    painter.setFont(captionFont());
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(inner.left(), inner.top(), nameRoom, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(plain, row.name, nameRoom));
}

// ---- Tab ------------------------------------------------------------------------------------------------------

DashboardTab::DashboardTab(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QWidget;
    auto* progress = new QHBoxLayout(m_progress);
    progress->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    layout->addWidget(m_progress);

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(20);
    auto* tiles = new QWidget;
    m_grid = new AdaptiveGrid(160, 14, tiles);
    content->addWidget(tiles);

    m_chart = new QChartView;
    m_chart->setFixedHeight(180);
    m_chart->setAccessibleName(QStringLiteral("Évolution mensuelle du montant facturé"));
    charts::styleChartView(m_chart);
    // m_monthly is the holder of heading and chart, so hiding it in rebuild() removes both.
    m_monthly = section(QStringLiteral("Évolution mensuelle"), m_chart);
    content->addWidget(m_monthly);

    // Created before its delegate, which takes a reference to it, and owned by the tab.
    m_linesModel = new FigureRowsModel(this);
    auto* lines = new GlassRowList(new FigureRowDelegate(*m_linesModel));
    lines->setModel(m_linesModel);
    lines->setAccessibleName(QStringLiteral("Chiffre d'affaires par activité"));
    m_lines = section(QStringLiteral("Chiffre d'affaires par activité"), lines);
    content->addWidget(m_lines);

    m_topModel = new FigureRowsModel(this);
    auto* top = new GlassRowList(new FigureRowDelegate(*m_topModel));
    top->setModel(m_topModel);
    top->setAccessibleName(QStringLiteral("Top clients"));
    m_top = section(QStringLiteral("Top clients"), top);
    content->addWidget(m_top);

    layout->addWidget(m_content);
    layout->addStretch(1);
    refresh();
}

// The holder is returned without a parent; it gets one when the caller adds it to the content
// layout.
QWidget* DashboardTab::section(const QString& title, QWidget* body)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Body, QFont::Bold), theme::black(0.9)));
    column->addWidget(body);
    return holder;
}

bool DashboardTab::showsProgress() const
{
    // isHidden() reflects the flag set by refresh(), whereas isVisible() would also be false while
    // the tab itself is not on screen.
    return !m_progress->isHidden();
}

// rebuild() creates new tiles, so ask again after a refresh instead of keeping these pointers.
std::vector<BillingStatTile*> DashboardTab::tiles() const
{
    return m_grid->cardsAs<BillingStatTile>();
}

QStringList DashboardTab::chartCategories() const
{
    return charts::categories(m_chart->chart());
}

void DashboardTab::refresh()
{
    // The pointer becomes null when the view model is destroyed; the tab then keeps its last
    // state. rebuild() relies on this check.
    if (!m_vm)
        return;
    const auto& dashboard = m_vm->dashboard();
    m_progress->setVisible(!dashboard);
    m_content->setVisible(dashboard.has_value());
    std::optional<std::string> wire;
    if (dashboard)
        wire = wire::writeRecord(*dashboard);
    // m_shown starts empty, which equals the text of an absent dashboard; m_everShown makes the
    // first call go through rebuild() all the same.
    if (m_everShown && wire == m_shown)
        return;
    m_everShown = true;
    m_shown = wire;
    rebuild();
}

void DashboardTab::rebuild()
{
    // Cleared before the early return, so no tiles remain once the dashboard is gone. The chart
    // and lists keep their old data then, hidden along with m_content.
    m_grid->clear();
    const auto& dashboard = m_vm->dashboard();
    if (!dashboard)
        return;
    for (const StatTile& tile : statTiles(*dashboard))
        m_grid->addCard(new BillingStatTile(tile.title, tile.value, toneColour(tile.tone)));

    // An absent list and an empty one are treated alike: the section is hidden.
    const auto months = dashboard->monthlyEvolution.value_or(std::vector<BillingMonthlyAmountDto> {});
    m_monthly->setVisible(!months.empty());
    QStringList labels;
    std::vector<double> amounts;
    for (const auto& month : months) {
        labels << monthLabel(month);
        amounts.push_back(month.amount);
    }
    // Runs for an empty list too, so bars of an earlier dashboard do not stay in the chart.
    charts::replaceChart(m_chart, charts::barChart(labels, amounts, QStringLiteral("Montant"), QStringLiteral("Mois"),
                                                   QStringLiteral("Montant")));

    // Only the visibility depends on this test; the model is filled either way.
    m_lines->setVisible(showsTurnoverByLine(*dashboard));
    std::vector<FigureRow> lineRows;
    for (const auto& line : dashboard->byBusinessLine.value_or(std::vector<BillingLineAmountDto> {}))
        lineRows.push_back({lineName(line), invoiceCountText(line.count), euros(line.amount)});
    m_linesModel->setRecords(std::move(lineRows));

    const auto top = dashboard->topCustomers.value_or(std::vector<BillingTopCustomerDto> {});
    m_top->setVisible(!top.empty());
    std::vector<FigureRow> topRows;
    // The detail is left empty, so the name gets that width when the row is painted.
    for (const auto& customer : top)
        topRows.push_back({topCustomerName(customer), QString(), euros(customer.total)});
    m_topModel->setRecords(std::move(topRows));
}

} // namespace vermix
