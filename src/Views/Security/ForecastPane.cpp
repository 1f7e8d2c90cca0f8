/*
 * Shows the view model's forecast as four money tiles above a list of events, or an activity row
 * while there is no forecast. ForecastPane::refresh() switches between the two, fills the tiles by
 * position and gives the model a shortened copy of the events. The delegate paints from that copy,
 * laying out the money columns from the right so that the label takes the space left over.
 */
#include "Views/Security/ForecastPane.hpp"

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "ViewModels/Security/SecurityTexts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Security/SecurityKpiTile.hpp"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

QVariant ForecastEventModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SecurityForecastEventDto& event = record(index.row());
    // The spoken sentence names the running balance, which the painted row shows as a bare figure
    // at the right edge.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return qstr(event.date) + QStringLiteral(", ") + qstr(event.label) + QStringLiteral(", ")
            + securitytext::money(event.amount) + QStringLiteral(", solde ") + securitytext::money(event.runningBalance);
    if (role == RowRecordIdRole)
        return qstr(event.identity());
    return {};
}

ForecastEventDelegate::ForecastEventDelegate(QObject* parent)
    : GlassRowDelegate(40, 12, 6, parent)
{
}

void ForecastEventDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    // Valid only while the list is fed directly by a ForecastEventModel, as the pane's constructor
    // arranges.
    const auto& model = static_cast<const ForecastEventModel&>(*index.model());
    const SecurityForecastEventDto& event = model.record(index.row());
    const QRect inner = rect.adjusted(10, 0, -10, 0);
    QFont caption = theme::font(TextStyle::Caption);
    QFont body = theme::font(TextStyle::Subheadline);
    QFont amountFont = body;

    painter.setFont(caption);
    painter.setPen(theme::black(0.7));
    painter.drawText(QRect(inner.left(), inner.top(), 90, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(QFontMetrics(caption), qstr(event.date), 90));

    // The balance column has a fixed width of 110, so balances line up from row to row. It is
    // drawn with the caption font still set from the date, hence before the change to the amount's
    // font.
    const QRect balance(inner.right() - 110, inner.top(), 110, inner.height());
    painter.setPen(theme::black(0.45));
    painter.drawText(balance, Qt::AlignRight | Qt::AlignVCenter, securitytext::money(event.runningBalance));

    const QString amount = securitytext::money(event.amount);
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount) + 2;
    const QRect amountRect(balance.left() - 12 - amountWidth, inner.top(), amountWidth, inner.height());
    painter.setFont(amountFont);
    // An amount of exactly zero counts as income here and is green.
    painter.setPen(theme::named(event.amount >= 0 ? NamedColor::Green : NamedColor::Red));
    painter.drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amount);

    // The label starts 8 pixels after the 90 pixel date column and stops 12 before the amount,
    // which makes the 110. With inner from 0 to 499 and an amount 70 wide, the balance starts at
    // 389, the amount at 307, and the label gets 307 - 110 = 197 pixels from 98 on.
    const QRect label(inner.left() + 98, inner.top(), amountRect.left() - inner.left() - 110, inner.height());
    painter.setFont(body);
    painter.setPen(theme::black(0.86));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, fitText(QFontMetrics(body), qstr(event.label), label.width()));
}

ForecastPane::ForecastPane(SecurityCenterViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_progress = makeActivityRow(QMargins(8, 8, 8, 8));
    column->addWidget(m_progress);

    m_tileRow = new QWidget;
    auto* grid = new QGridLayout(m_tileRow);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // The order is a contract with refresh(), which writes the four values by index; moving an
    // entry here means moving its line there.
    const std::pair<const char*, const char*> tiles[] = {{"Aujourd'hui", "banknote"},
                                                         {"J+30", "calendar"},
                                                         {"J+90", "chart.line.uptrend.xyaxis"},
                                                         {"Point bas", "arrow.down.right"}};
    int column_ = 0;
    for (const auto& [title, symbol] : tiles) {
        auto* tile = new SecurityKpiTile(QString::fromUtf8(title), QString::fromUtf8(symbol));
        m_tiles.push_back(tile);
        grid->addWidget(tile, 0, column_);
        grid->setColumnStretch(column_++, 1);
    }
    column->addWidget(m_tileRow);

    m_model = new ForecastEventModel(this);
    m_list = new GlassRowList(new ForecastEventDelegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Évènements prévus"));
    column->addWidget(m_list);
    refresh();
}

bool ForecastPane::showsProgress() const
{
    // Asks about the row's own state, so the answer also holds while the pane sits behind another
    // tab.
    return !m_progress->isHidden();
}

void ForecastPane::refresh()
{
    const std::optional<SecurityForecastDto>& forecast = m_vm.forecast();
    m_progress->setVisible(!forecast);
    m_tileRow->setVisible(forecast.has_value());
    m_list->setVisible(forecast.has_value());
    // The tiles and the rows below need a forecast to read from; with none, their old values
    // simply remain in the hidden widgets.
    if (!forecast)
        return;
    m_tiles[0]->setValue(securitytext::money(forecast->currentBalance));
    m_tiles[1]->setValue(securitytext::money(forecast->projected30));
    m_tiles[2]->setValue(securitytext::money(forecast->projected90));
    m_tiles[3]->setValue(securitytext::money(forecast->lowestBalance));
    // The smaller of the two counts keeps the end iterator inside the vector: 25 events give 25
    // rows, 55 give the first 40. The events are taken in the order the forecast holds them,
    // without sorting. The copy leaves the view model's own vector whole.
    std::vector<SecurityForecastEventDto> shown(forecast->events.begin(),
                                                forecast->events.begin()
                                                    + std::min<std::ptrdiff_t>(kShownEvents, std::ptrdiff_t(forecast->events.size())));
    m_model->setRecords(std::move(shown));
}

} // namespace vermix
