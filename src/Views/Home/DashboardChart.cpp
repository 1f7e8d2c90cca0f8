/*
 * Paints a monthly revenue and expenses card by hand: header with margin badge, detail strip,
 * paired bars and legend. The geometry methods form a chain, each rectangle hanging below the one
 * before, and the size hint, the drawing and the pointer tests rest on the same figures. setBars()
 * supplies the months; mouse moves choose a hovered month by name, and the strip then fades from
 * the old text to the new. Painting goes through a cache, so whatever changes the picture, other
 * than the fade's progress, must clear that cache first.
 */
#include "Views/Home/DashboardChart.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vermix {

namespace chart_text {

QString amount(double euros)
{
    return QString::fromStdString(numtext::noDecimals(euros)) + QStringLiteral(" €");
}

QString signedAmount(double euros)
{
    // The sign is decided on the unrounded value: -0.3 reads "-0 €". A zero
    // of either sign reads "+0 €".
    if (euros == 0)
        return QStringLiteral("+0 €");
    // Only the plus needs adding, as a negative number brings its own minus: 5 gives "+5 €" and -5
    // gives "-5 €".
    return (euros > 0 ? QStringLiteral("+") : QString()) + amount(euros);
}

QString rate(double percent)
{
    // The value is already a percentage, not a fraction: 25 gives "(25 %)".
    return QLatin1Char('(') + QString::fromStdString(numtext::noDecimals(percent)) + QStringLiteral(" %)");
}

QString titleCased(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Only white space starts a new word: "MARS 2025" becomes "Mars 2025", but "saint-jean"
    // becomes "Saint-jean".
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            out += c;
            wordStart = true;
        } else {
            out += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        }
    }
    return out;
}

} // namespace chart_text

namespace {

using theme::NamedColor;
using theme::TextStyle;

QColor green() { return theme::named(NamedColor::Green); }
QColor red(qreal opacity = 1) { return theme::named(NamedColor::Red, opacity); }
QColor orange(qreal opacity = 1) { return theme::named(NamedColor::Orange, opacity); }

QColor marginColour(double margin)
{
    // A margin of exactly zero is green, in line with the "+0 €" that signedAmount() writes for
    // it.
    return margin >= 0 ? green() : red();
}

// These helpers serve both measuring and painting. A font changed in only one of the two places
// would make the computed rectangles and the drawn text disagree.
QFont titleFont() { return theme::systemFont(17, QFont::Bold, true); }
QFont marginFont() { return theme::systemFont(16, QFont::Bold, true); }
QFont captionFont() { return theme::font(TextStyle::Caption); }
QFont captionBoldFont() { return theme::font(TextStyle::Caption, QFont::Bold); }
QFont caption2Font() { return theme::font(TextStyle::Caption2); }
QFont caption2BoldFont() { return theme::font(TextStyle::Caption2, QFont::Bold); }

qreal textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Draws `text` with its baseline at y, starting at x; returns the advance.
qreal drawText(QPainter& painter, qreal x, qreal baseline, const QFont& font, const QColor& colour, const QString& text)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, baseline), text);
    return textWidth(font, text);
}

// A soft shadow under a small bar in its top colour at 35 %: a few widening, fading layers.
void paintBarShadow(QPainter& painter, const QRectF& bar, const QColor& colour)
{
    if (colour.alpha() == 0)
        return;
    const QRectF base = bar.translated(0, 2);
    constexpr int layers = 3;
    // The widest layer goes first. Each has a third of the 35 %, about 0.117 for an opaque colour,
    // so where all three overlap they build up to about 0.31, and the rim fades out.
    for (int i = layers; i >= 1; --i) {
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * 0.35 / layers);
        const qreal grow = i;
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        // The sides and bottom grow by the full step, the top by half, so the shadow hangs below
        // the bar. The third layer adds 3 at the sides and bottom, 1.5 on top, and has a corner
        // radius of 7.
        painter.drawPath(continuousRoundedRect(base.adjusted(-grow, -grow * 0.5, grow, grow), 4 + grow));
    }
}

void paintBar(QPainter& painter, const QRectF& bar, const QColor& top, const QColor& bottom)
{
    // The shadow comes first so that the bar covers its middle.
    paintBarShadow(painter, bar, top);
    // The gradient spans this bar's own height, so a short bar still runs from the top colour to
    // the bottom one.
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(continuousRoundedRect(bar, 4));
}

} // namespace

MonthlyRevenueExpensesChart::MonthlyRevenueExpensesChart(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // pick a month.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // The height is held at the size hint, so the card only grows sideways.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_stripAnimation = new QVariantAnimation(this);
    m_stripAnimation->setDuration(150);
    m_stripAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_stripAnimation->setStartValue(0.0);
    m_stripAnimation->setEndValue(1.0);
    // Each step repaints only the strip, with 2 pixels to spare around it, rather than the whole
    // card.
    connect(m_stripAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_stripProgress = value.toReal();
        update(stripRect().adjusted(-2, -2, 2, 2));
    });

    m_shadow = new GlassShadow(this, 20, GlassShadowLook {theme::black(0.06), 16, QPointF(0, 6)});
}

void MonthlyRevenueExpensesChart::setBars(std::vector<ChartBar> bars)
{
    // The hovered month is kept by name across a reload. If the new bars no longer have it,
    // stripItems() falls back to the totals.
    m_bars = std::move(bars);
    // The cached picture shows the old bars and would be painted again if it stayed.
    m_paintCache.clear();
    if (m_bars.empty()) {
        // The dashboard hides an empty card; the next one starts with no month hovered.
        m_hoveredId.clear();
        m_previousHoveredId.clear();
        m_stripAnimation->stop();
        // Stopping the animation leaves the progress where it was, so it is set to 1 by hand;
        // otherwise the totals could stay half faded.
        m_stripProgress = 1;
    }
    update();
}

const ChartBar* MonthlyRevenueExpensesChart::hoveredBar() const
{
    if (m_hoveredId.empty())
        return nullptr;
    // Months act as keys: with two bars of the same month, the first is returned. The pointer
    // refers into m_bars and holds only until the next setBars().
    const auto found = std::find_if(m_bars.begin(), m_bars.end(), [&](const ChartBar& b) { return b.month == m_hoveredId; });
    return found == m_bars.end() ? nullptr : &*found;
}

double MonthlyRevenueExpensesChart::totalRevenue() const
{
    double sum = 0;
    for (const ChartBar& bar : m_bars)
        sum += bar.revenue;
    return sum;
}

double MonthlyRevenueExpensesChart::totalExpenses() const
{
    double sum = 0;
    for (const ChartBar& bar : m_bars)
        sum += bar.expenses;
    return sum;
}

QString MonthlyRevenueExpensesChart::marginText() const
{
    // The margin is the difference of the two totals over all the bars, not that of the hovered
    // month.
    return chart_text::signedAmount(totalRevenue() - totalExpenses());
}

std::optional<QString> MonthlyRevenueExpensesChart::marginRateText() const
{
    const double revenue = totalRevenue();
    // Without positive revenue there is no rate to divide for, so the badge shows the amount
    // alone. Written as a negation, the test also turns away a NaN.
    if (!(revenue > 0))
        return std::nullopt;
    // With 2000 of revenue and 1500 of expenses, 500 / 2000 * 100 gives "(25 %)"; with 2500 of
    // expenses it gives "(-25 %)".
    return chart_text::rate((revenue - totalExpenses()) / revenue * 100);
}

bool MonthlyRevenueExpensesChart::isLastWithDepreciation(int index) const
{
    // The index is checked before use, so one that is negative or past the end simply answers
    // false.
    if (m_bars.empty() || index < 0 || std::size_t(index) >= m_bars.size())
        return false;
    return m_bars[std::size_t(index)].month == m_bars.back().month && m_bars[std::size_t(index)].plannedDepreciation > 0;
}

// The month is a parameter rather than read from m_hoveredId, because during a fade paintEvent()
// needs the items of the previous month as well as those of the current one.
std::vector<MonthlyRevenueExpensesChart::StripItem> MonthlyRevenueExpensesChart::stripItems(const std::string& hovered) const
{
    const QColor labelColour = theme::black(0.45);
    std::vector<StripItem> items;
    // An empty id skips the search and, like a month that is not found, leads to the totals.
    const auto found = hovered.empty() ? m_bars.end()
                                       : std::find_if(m_bars.begin(), m_bars.end(), [&](const ChartBar& b) { return b.month == hovered; });
    if (found != m_bars.end()) {
        const ChartBar& bar = *found;
        const double margin = bar.revenue - bar.expenses;
        items.push_back({chart_text::titleCased(QString::fromStdString(bar.month)), {}, labelColour});
        // A zero in revenue or expenses is shown as a dash, while the margin below always shows a
        // signed amount.
        items.push_back({QStringLiteral("CA"), bar.revenue == 0 ? QStringLiteral("—") : chart_text::amount(bar.revenue),
                         theme::accent()});
        items.push_back({QStringLiteral("Dépenses"),
                         bar.expenses == 0 ? QStringLiteral("—") : chart_text::amount(bar.expenses), red(0.75)});
        items.push_back({QStringLiteral("Marge"), chart_text::signedAmount(margin), marginColour(margin)});
        // The same rule as isLastWithDepreciation(), so this note goes with the orange expenses
        // bar. Changing one calls for changing the other.
        if (bar.month == m_bars.back().month && bar.plannedDepreciation > 0) {
            items.push_back({QStringLiteral("dont ") + chart_text::amount(bar.plannedDepreciation)
                                 + QStringLiteral(" de dotations prévues"),
                             {}, orange(), true});
        }
    } else {
        items.push_back({QStringLiteral("CA total"), chart_text::amount(totalRevenue()), theme::accent()});
        items.push_back({QStringLiteral("Dépenses totales"), chart_text::amount(totalExpenses()), red(0.75)});
        // The two trailing flags decide how paintStrip() draws an item: the first adds the
        // calendar icon and bold text, the second gives plain text in the item's own colour.
        items.push_back({QStringLiteral("Survolez une barre pour le détail du mois"), {}, theme::black(0.35), false, true});
    }
    return items;
}

QStringList MonthlyRevenueExpensesChart::stripTexts() const
{
    QStringList texts;
    // Gives the texts of the current hover state even while the older ones are still fading out.
    for (const StripItem& item : stripItems(m_hoveredId)) {
        texts << item.label;
        if (!item.value.isEmpty())
            texts << item.value;
    }
    return texts;
}

QStringList MonthlyRevenueExpensesChart::legendLabels() const
{
    // The order must match the colours in paintLegend(), which pairs them by position.
    QStringList labels {QStringLiteral("Chiffre d'affaires"), QStringLiteral("Dépenses")};
    if (std::any_of(m_bars.begin(), m_bars.end(), [](const ChartBar& b) { return b.plannedDepreciation > 0; }))
        labels << QStringLiteral("dont dotations aux amortissements prévues");
    return labels;
}

// ---- Geometry ---------------------------------------------------------------

int MonthlyRevenueExpensesChart::headerHeight() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF caption(captionFont());
    const QFontMetricsF caption2(caption2Font());
    const QFontMetricsF margin(marginFont());
    const qreal left = title.height() + 3 + caption.height();
    const qreal badge = 8 + caption2.height() + 3 + margin.height() + 8;
    // The badge's first line sits on the title's baseline.
    const qreal badgeTop = title.ascent() - (8 + caption2.ascent());
    // Takes the lower of the two bottoms, then adds what sticks out above. For a badge 55 high
    // starting at -2 and a left side of 40, that is 53 + 2 = 55. paintHeader() moves everything
    // down by the same 2.
    return int(std::ceil(std::max(left, badgeTop + badge) - std::min<qreal>(0, badgeTop)));
}

int MonthlyRevenueExpensesChart::labelHeight() const
{
    // Rounded up to a whole pixel so that the label's last row is not cut.
    return int(std::ceil(QFontMetricsF(caption2Font()).height()));
}

QRect MonthlyRevenueExpensesChart::contentRect() const
{
    return rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
}

QRect MonthlyRevenueExpensesChart::stripRect() const
{
    const QRect content = contentRect();
    return QRect(content.left(), content.top() + headerHeight() + kRowSpacing, content.width(), kStripHeight);
}

QRect MonthlyRevenueExpensesChart::chartAreaRect() const
{
    const QRect strip = stripRect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a strip at 100 with a
    // height of 20 has its bottom at 119, and the next row is 120.
    return QRect(strip.left(), strip.bottom() + 1 + kRowSpacing, strip.width(), kChartHeight);
}

QRect MonthlyRevenueExpensesChart::legendRect() const
{
    const QRect area = chartAreaRect();
    // At least 8, the diameter of the legend's dots, even with a very small font.
    const int height = std::max(8, int(std::ceil(QFontMetricsF(caption2Font()).height())));
    return QRect(area.left(), area.bottom() + 1 + kRowSpacing, area.width(), height);
}

QSize MonthlyRevenueExpensesChart::sizeHint() const
{
    // The same sum as the rectangle chain from contentRect() to legendRect(). A row added to one
    // must be added to the other, or the legend leaves the card.
    const int height = kPadding + headerHeight() + kRowSpacing + kStripHeight + kRowSpacing + kChartHeight + kRowSpacing
        + legendRect().height() + kPadding;
    return QSize(640, height);
}

QSize MonthlyRevenueExpensesChart::minimumSizeHint() const
{
    return QSize(2 * kPadding + 120, sizeHint().height());
}

QRect MonthlyRevenueExpensesChart::columnRect(int index) const
{
    const int count = int(m_bars.size());
    // A null rectangle answers for a bad index or an empty chart, which also keeps the division by
    // count below away from zero.
    if (index < 0 || index >= count)
        return {};
    const QRect area = chartAreaRect();
    // Kept fractional so that rounding does not add up. For example, 4 columns in 305 pixels with
    // gaps of 10 are (305 - 30) / 4 = 68.75 wide.
    const qreal width = (area.width() - kColumnSpacing * (count - 1)) / qreal(count);
    const qreal left = area.left() + index * (width + kColumnSpacing);
    // The plot, 6 pixels of air, then the month's label. paintBars() places the label with the
    // same 6.
    const int columnHeight = kPlotHeight + 6 + labelHeight();
    const int top = area.bottom() + 1 - columnHeight;
    // Both edges are rounded and the width is their difference. In the 68.75 example, widths come
    // out as 68 or 69, yet the last column still ends at 305. The minimum of 1 keeps a squeezed
    // column from becoming empty.
    return QRect(int(std::lround(left)), top, std::max(1, int(std::lround(left + width)) - int(std::lround(left))),
                 columnHeight);
}

QRectF MonthlyRevenueExpensesChart::revenueBarRect(int index) const
{
    const QRect column = columnRect(index);
    if (column.isNull())
        return {};
    const ChartBar& bar = m_bars[std::size_t(index)];
    const qreal baseline = column.top() + kPlotHeight - 1; // the 1-pixel baseline, then 1 of padding
    // Centres the pair of bars in the column: two bars of 10 with a gap of 4 in a column of 60
    // would start at (60 - 24) / 2 = 18.
    const qreal pairLeft = column.left() + (column.width() - (2 * kBarWidth + kBarSpacing)) / 2.0;
    // The heights arrive ready in the bar data and are not scaled here; a month at zero still gets
    // a stub of the minimum height.
    const qreal height = std::max(bar.revenueBarHeight, kMinimumBarHeight);
    return QRectF(pairLeft, baseline - height, kBarWidth, height);
}

QRectF MonthlyRevenueExpensesChart::expensesBarRect(int index) const
{
    const QRectF revenue = revenueBarRect(index);
    if (revenue.isNull())
        return {};
    const ChartBar& bar = m_bars[std::size_t(index)];
    const qreal height = std::max(bar.expensesBarHeight, kMinimumBarHeight);
    // Built from the revenue bar, so both stand on one baseline. QRectF edges are exact, so unlike
    // with QRect no + 1 is needed.
    return QRectF(revenue.right() + kBarSpacing, revenue.bottom() - height, kBarWidth, height);
}

// ---- Pointer ------------------------------------------------------------------

void MonthlyRevenueExpensesChart::setHoveredId(const std::string& month)
{
    // Mouse moves call this over and over; without the early return each move inside a column
    // would start the fade again.
    if (month == m_hoveredId)
        return;
    // The old id is saved before it is overwritten, since the fade still has to draw its text.
    m_previousHoveredId = m_hoveredId;
    m_hoveredId = month;
    m_paintCache.clear();
    m_stripAnimation->stop();
    // Set by hand before the start, so a repaint begins with the old text at full strength rather
    // than with the finished state of the last fade.
    m_stripProgress = 0;
    m_stripAnimation->start();
    update();
}

void MonthlyRevenueExpensesChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    std::string under;
    // The whole column reacts, label included, not just the bars. A point in the gap between two
    // columns belongs to none and brings back the totals.
    for (int i = 0; i < int(m_bars.size()); ++i) {
        if (columnRect(i).contains(pos)) {
            under = m_bars[std::size_t(i)].month;
            break;
        }
    }
    // Entering a column hovers it; leaving one clears the hover only if it
    // still names that column, so moving to a neighbour keeps the neighbour.
    if (!under.empty())
        setHoveredId(under);
    else
        setHoveredId({});
    QWidget::mouseMoveEvent(event);
}

void MonthlyRevenueExpensesChart::leaveEvent(QEvent* event)
{
    // Once the pointer is outside no more moves arrive, so the hover has to be cleared here.
    setHoveredId({});
    QWidget::leaveEvent(event);
}

// ---- Drawing ------------------------------------------------------------------

void MonthlyRevenueExpensesChart::paintEvent(QPaintEvent*)
{
    // The card is drawn again only while the strip fades or when what it shows changes.
    QPainter target(this);
    // The progress is handed to the cache, but the bars and the hovered month are not, which is
    // why setBars() and setHoveredId() clear it themselves. The lambda must draw with the painter
    // it receives, not with target.
    m_paintCache.paint(*this, target, m_stripProgress, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintCard(painter);
        paintHeader(painter);
        // The two texts cross over in the same place: at a progress of 0.25 the old one has an
        // opacity of 0.75 and the new one 0.25. At 1 the old one is skipped.
        if (m_stripProgress < 1)
            paintStrip(painter, stripItems(m_previousHoveredId), 1 - m_stripProgress);
        paintStrip(painter, stripItems(m_hoveredId), m_stripProgress);
        paintBars(painter);
        paintLegend(painter);
    });
}

void MonthlyRevenueExpensesChart::paintCard(QPainter& painter) const
{
    const QRectF card = QRectF(rect());
    const QPainterPath shape = continuousRoundedRect(card, 20);
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, theme::white(0.65));
    fill.setColorAt(1, theme::white(0.40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(shape);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::white(0.60), 1));
    // Moved in by half a pixel so that the 1-pixel line lies wholly inside the card; the radius
    // shrinks by the same half to stay parallel to the edge.
    painter.drawPath(continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 19.5));
}

void MonthlyRevenueExpensesChart::paintHeader(QPainter& painter) const
{
    const QRect content = contentRect();
    const QFontMetricsF title(titleFont());
    const QFontMetricsF caption(captionFont());
    const QFontMetricsF caption2(caption2Font());
    const QFontMetricsF marginMetrics(marginFont());

    const qreal badgeTop = content.top() + title.ascent() - (8 + caption2.ascent());
    // Uses the figures of headerHeight(): a badge that would start 2 pixels too high moves title,
    // caption and badge down by 2 together.
    const qreal shift = std::max<qreal>(0, content.top() - badgeTop); // keep the badge inside the card
    const qreal titleBaseline = content.top() + shift + title.ascent();

    drawText(painter, content.left(), titleBaseline, titleFont(), theme::black(0.88),
             QStringLiteral("Chiffre d'affaires & dépenses"));
    drawText(painter, content.left(), titleBaseline + title.descent() + 3 + caption.ascent(), captionFont(),
             theme::black(0.40), QStringLiteral("Vue mensuelle — survolez une barre pour le détail"));

    // Margin badge, on the right.
    const double margin = totalRevenue() - totalExpenses();
    const QString marginLabel = marginText();
    const std::optional<QString> rateLabel = marginRateText();
    // Measured before drawing because the row is aligned to the right; the 6 is the gap between
    // amount and rate, counted only when there is a rate.
    const qreal rowWidth = textWidth(marginFont(), marginLabel)
        + (rateLabel ? 6 + textWidth(captionBoldFont(), *rateLabel) : 0.0);
    const qreal innerWidth = std::max(textWidth(caption2Font(), QStringLiteral("Marge globale")), rowWidth);
    // The 28 is 14 of padding on each side, and right below takes off the same 14. The + 1 turns
    // QRect's last column into the true right edge.
    const QRectF badge(content.right() + 1 - (innerWidth + 28), content.top() + shift + title.ascent() - (8 + caption2.ascent()),
                       innerWidth + 28, 8 + caption2.height() + 3 + marginMetrics.height() + 8);
    const QPainterPath badgeShape = continuousRoundedRect(badge, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::white(0.55));
    painter.drawPath(badgeShape);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::white(0.70), 1));
    painter.drawPath(continuousRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));

    const qreal right = badge.right() - 14;
    const qreal firstBaseline = badge.top() + 8 + caption2.ascent();
    drawText(painter, right - textWidth(caption2Font(), QStringLiteral("Marge globale")), firstBaseline, caption2Font(),
             theme::black(0.45), QStringLiteral("Marge globale"));
    const qreal rowTop = firstBaseline + caption2.descent() + 3;
    const qreal rowMiddle = rowTop + marginMetrics.height() / 2;
    qreal x = right - rowWidth;
    x += drawText(painter, x, rowTop + marginMetrics.ascent(), marginFont(), marginColour(margin), marginLabel);
    if (rateLabel) {
        const QFontMetricsF rateMetrics(captionBoldFont());
        // Centres the smaller text on the amount's row. With an ascent of 10 and a descent of 4,
        // the baseline lies 3 below the middle and the text reaches 7 to either side.
        drawText(painter, x + 6, rowMiddle + (rateMetrics.ascent() - rateMetrics.descent()) / 2, captionBoldFont(),
                 theme::black(0.45), *rateLabel);
    }
}

void MonthlyRevenueExpensesChart::paintStrip(QPainter& painter, const std::vector<StripItem>& items, qreal opacity) const
{
    if (opacity <= 0)
        return;
    const QRect strip = stripRect();
    // The saved state takes the opacity and the clip away again at the end; without it the bars
    // and legend drawn next would be faded and cut to the strip.
    painter.save();
    painter.setOpacity(opacity);
    // Items are laid out from the left with no check of the width, so on a narrow card the clip
    // cuts the surplus at the strip's edge.
    painter.setClipRect(strip);
    const qreal middle = strip.top() + strip.height() / 2.0;
    auto baselineFor = [&](const QFont& font) {
        const QFontMetricsF m(font);
        return middle + (m.ascent() - m.descent()) / 2;
    };
    qreal x = strip.left();
    for (const StripItem& item : items) {
        if (item.depreciationNote) {
            const int side = 12;
            // Asked for at the device's pixel ratio so that the icon stays sharp on dense screens,
            // while side remains its logical size.
            const QPixmap icon = symbolPixmap(QStringLiteral("calendar.badge.clock"), item.colour, side,
                                              painter.device()->devicePixelRatioF());
            painter.drawPixmap(QPointF(x, middle - side / 2.0), icon);
            x += side + 5;
            x += drawText(painter, x, baselineFor(caption2BoldFont()), caption2BoldFont(), item.colour, item.label);
        } else if (item.hint) {
            x += drawText(painter, x, baselineFor(caption2Font()), caption2Font(), item.colour, item.label);
        } else {
            x += drawText(painter, x, baselineFor(caption2Font()), caption2Font(), theme::black(0.45), item.label);
            if (!item.value.isEmpty()) {
                x += 5;
                x += drawText(painter, x, baselineFor(captionBoldFont()), captionBoldFont(), item.colour, item.value);
            }
        }
        x += 22;
    }
    painter.restore();
}

void MonthlyRevenueExpensesChart::paintBars(QPainter& painter) const
{
    const QFontMetricsF labelMetrics(caption2Font());
    for (int i = 0; i < int(m_bars.size()); ++i) {
        const ChartBar& bar = m_bars[std::size_t(i)];
        const QRect column = columnRect(i);
        // The test for an empty id keeps a bar with an empty month name from counting as hovered
        // when nothing is.
        const bool hovered = !m_hoveredId.empty() && bar.month == m_hoveredId;

        if (hovered) {
            // Drawn before the baseline and the bars so that the tint lies behind them.
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::black(0.04));
            painter.drawPath(continuousRoundedRect(QRectF(column), 8));
        }

        // Baseline across the column, at the bottom of the plot cell.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::black(0.06));
        // The line's top is the y at which both bar rectangles end, so the bars stand on it
        // without covering it.
        painter.drawRect(QRectF(column.left(), column.top() + kPlotHeight - 1, column.width(), 1));

        paintBar(painter, revenueBarRect(i), theme::accent(), theme::accent(0.7));
        if (isLastWithDepreciation(i))
            paintBar(painter, expensesBarRect(i), orange(), red(0.65));
        else
            paintBar(painter, expensesBarRect(i), red(0.75), red(0.55));

        // The bolder hovered font is wider, so the label below is measured and shortened with this
        // font and not with the usual one.
        const QFont font = hovered ? theme::font(TextStyle::Caption2, QFont::DemiBold) : caption2Font();
        const QRectF labelBox(column.left(), column.top() + kPlotHeight + 6, column.width(), labelMetrics.height());
        painter.setFont(font);
        painter.setPen(hovered ? theme::black(0.85) : theme::black(0.40));
        const QString label = QFontMetricsF(font).elidedText(QString::fromStdString(bar.month), Qt::ElideRight,
                                                             labelBox.width());
        painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

void MonthlyRevenueExpensesChart::paintLegend(QPainter& painter) const
{
    const QRect legend = legendRect();
    const qreal middle = legend.top() + legend.height() / 2.0;
    const QFontMetricsF metrics(caption2Font());
    const QStringList labels = legendLabels();
    // One colour for each label legendLabels() can return, in the same order. A fourth label there
    // needs a fourth colour here, or the index runs past the array.
    const QColor colours[] = {theme::accent(), red(0.75), orange()};
    qreal x = legend.left();
    for (int i = 0; i < labels.size(); ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[i]);
        // The dot is 8 wide and centred on the row, followed by 6 of space before its text and 18
        // before the next entry.
        painter.drawEllipse(QRectF(x, middle - 4, 8, 8));
        x += 8 + 6;
        x += drawText(painter, x, middle + (metrics.ascent() - metrics.descent()) / 2, caption2Font(), theme::black(0.50),
                      labels[i]);
        x += 18;
    }
}

} // namespace vermix
