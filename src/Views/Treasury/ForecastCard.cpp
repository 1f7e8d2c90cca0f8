/*
 * Shows the view model's forecast as three projected balances, a chart of its events and two
 * optional warning lines. The constructor builds all the widgets once; refresh() then fills them
 * and chooses which are visible. The static helpers turn the forecast into text and return an
 * empty optional when a line has nothing to say, which refresh() uses to hide its row.
 */
#include "Views/Treasury/ForecastCard.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Treasury/ForecastChart.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// The text label must already exist: it is placed in the row, not created here. iconOut is for a
// caller that recolours the symbol later, as refresh() does for the low point.
QWidget* iconRow(const QString& symbol, const QColor& colour, QLabel*& text, QLabel** iconOut = nullptr)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* icon = theme::makeSymbolLabel(symbol, colour, 12);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    text->setWordWrap(true);
    if (iconOut)
        *iconOut = icon;
    return row;
}

} // namespace

// A missing value gives a dash, which keeps it distinct from a balance of zero.
QString ForecastCard::figureText(const std::optional<double>& value)
{
    return value ? qstr(numtext::noDecimals(*value)) + QStringLiteral(" €") : QStringLiteral("—");
}

std::optional<QString> ForecastCard::overdueText(const TreasuryForecastDto& forecast)
{
    // The bound is exclusive: 0.5 gives no line, 0.6 gives one. Written as a negated "greater
    // than", the test also rejects NaN.
    if (!forecast.overdueTotal || !(*forecast.overdueTotal > 0.5))
        return std::nullopt;
    return qstr(numtext::noDecimals(*forecast.overdueTotal)) + QStringLiteral(" € de factures fournisseurs en retard de paiement");
}

// Both the balance and its date are required. With a current balance of 1000, a low of 400 is
// shown and a low of 1000 is not. Without a current balance only a negative low is shown: -50 is,
// 400 is not.
std::optional<ForecastCard::LowPoint> ForecastCard::lowPoint(const TreasuryForecastDto& forecast)
{
    if (!forecast.lowestProjectedBalance || !forecast.lowestProjectedDate)
        return std::nullopt;
    const double low = *forecast.lowestProjectedBalance;
    const bool shown = forecast.currentBalance ? *forecast.currentBalance > low : low < 0;
    if (!shown)
        return std::nullopt;
    // The date is inserted as it stands in the forecast. The second member tells refresh() to use
    // red.
    return LowPoint {QStringLiteral("Point bas projeté : ") + qstr(numtext::noDecimals(low)) + QStringLiteral(" € vers le ")
                         + qstr(*forecast.lowestProjectedDate),
                     low < 0};
}

ForecastCard::ForecastCard(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(theme::makeSymbolLabel(QStringLiteral("chart.line.uptrend.xyaxis"), theme::black(0.85), 13));
    header->addWidget(theme::makeLabel(QStringLiteral("Prévisionnel (90 jours)"), theme::font(TextStyle::Callout, QFont::Bold),
                                       theme::black(0.85)));
    header->addStretch(1);
    column->addLayout(header);

    m_emptyNote = theme::makeLabel(QStringLiteral("Pas assez de données pour établir un prévisionnel."),
                                     theme::font(TextStyle::Caption), theme::black(0.4));
    m_emptyNote->setWordWrap(true);
    column->addWidget(m_emptyNote);

    // Groups everything that needs a forecast, so that one call swaps it with the note above.
    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(18);
    const char* titles[] = {"+30 j", "+60 j", "+90 j"};
    // The order of the titles must match the values array in refresh(), since the two are paired
    // by index alone.
    for (std::size_t i = 0; i < 3; ++i) {
        auto* figure = new QVBoxLayout;
        figure->setSpacing(2);
        figure->addWidget(theme::makeLabel(QString::fromUtf8(titles[i]), theme::font(TextStyle::Caption2), theme::black(0.45)));
        m_figures[i] = theme::makeLabel(QString(), theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.85));
        m_figures[i]->setAccessibleName(QStringLiteral("Solde projeté à ") + QString::fromUtf8(titles[i]));
        figure->addWidget(m_figures[i]);
        figures->addLayout(figure);
    }
    figures->addStretch(1);
    content->addLayout(figures);
    m_chart = new ForecastChart;
    content->addWidget(m_chart);
    m_overdue = theme::makeLabel(QString(), theme::font(TextStyle::Caption, QFont::Bold), theme::named(NamedColor::Red));
    m_overdueRow = iconRow(QStringLiteral("exclamationmark.circle.fill"), theme::named(NamedColor::Red), m_overdue);
    content->addWidget(m_overdueRow);
    m_low = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    // The icon is kept because this row changes colour with the sign of the balance; the overdue
    // row stays red.
    m_lowRow = iconRow(QStringLiteral("arrow.down.to.line"), theme::black(0.5), m_low, &m_lowIcon);
    content->addWidget(m_lowRow);
    column->addWidget(m_content);
    column->addStretch(1);
    outer->addWidget(glassPanel(body, 18, 0));
    // Runs last, once every widget it touches exists, and gives the card its first state.
    refresh();
}

// Both flags are needed: when the forecast disappears, refresh() hides the content and returns,
// leaving the chart's own flag as it was.
bool ForecastCard::showsChart() const
{
    return !m_content->isHidden() && !m_chart->isHidden();
}

void ForecastCard::refresh()
{
    if (!m_vm)
        return;
    const auto& forecast = m_vm->forecast();
    m_emptyNote->setVisible(!forecast);
    m_content->setVisible(forecast.has_value());
    // The texts of the previous forecast stay in the hidden widgets and are rewritten when one
    // arrives.
    if (!forecast)
        return;
    const std::optional<double> values[] = {forecast->projected30, forecast->projected60, forecast->projected90};
    for (std::size_t i = 0; i < 3; ++i) {
        m_figures[i]->setText(figureText(values[i]));
        // The presence test comes first, so a missing value is never dereferenced; its dash stays
        // black, as does a zero.
        theme::setTextColor(m_figures[i], values[i] && *values[i] < 0 ? theme::named(NamedColor::Red) : theme::black(0.85));
    }
    // Absent and empty event lists are treated alike. The chart then keeps its former events, but
    // hidden.
    const bool hasEvents = forecast->events && !forecast->events->empty();
    m_chart->setVisible(hasEvents);
    if (hasEvents)
        m_chart->setEvents(*forecast->events);
    const auto overdue = overdueText(*forecast);
    m_overdueRow->setVisible(overdue.has_value());
    m_overdue->setText(overdue.value_or(QString()));
    const auto low = lowPoint(*forecast);
    m_lowRow->setVisible(low.has_value());
    if (low) {
        const QColor colour = low->negative ? theme::named(NamedColor::Red) : theme::black(0.5);
        m_low->setText(low->text);
        theme::setTextColor(m_low, colour);
        // The symbol is a pixmap with its colour drawn in, so a new colour means drawing it again,
        // at the widget's current pixel ratio to stay sharp.
        m_lowIcon->setPixmap(symbolPixmap(QStringLiteral("arrow.down.to.line"), colour, 12, devicePixelRatioF()));
    }
}

} // namespace vermix
