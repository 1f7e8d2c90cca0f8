/*
 * Paints the trial balance in a single widget, without a child widget per row: column titles, one
 * rounded row per account, then the totals. setLines() stores the data and clears the cached
 * picture; paintEvent() goes through that cache, which calls draw() when it needs a new one.
 * sizeHint() and draw() add up the same heights separately, so a change of spacing must be made in
 * both.
 */
#include "Views/Accounting/BalanceTable.hpp"

#include "Views/Accounting/AccountingStyle.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using namespace accountingui;

namespace {

constexpr int kSpacing = 8; // the platform's default spacing

constexpr int kBalanceColumn = 90;
constexpr int kBalancePadH = 14;
constexpr int kBalanceRowPadV = 8;
constexpr int kBalanceRowSpacing = 4;
constexpr int kBalanceSectionSpacing = 12;

// The height of the regular weight also serves the bold balances and totals; Qt::TextDontClip
// keeps a slightly taller glyph whole.
int calloutHeight()
{
    return QFontMetrics(styleFont(TextStyle::Callout)).height();
}

int captionHeight()
{
    return QFontMetrics(styleFont(TextStyle::Caption, QFont::Bold)).height();
}

} // namespace

BalanceTable::BalanceTable(QWidget* parent)
    : QWidget(parent)
{
    // The height is fixed to that of sizeHint(), so a layout neither stretches nor squeezes the
    // rows; spare width goes to the account column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The totals are shown as given, not summed from the lines. updateGeometry() is needed because the
// height depends on the number of lines, and update() because a new list of the same length leaves
// the size unchanged.
void BalanceTable::setLines(std::vector<AccountingBalanceLineDto> lines, double totalDebit, double totalCredit)
{
    m_lines = std::move(lines);
    m_totalDebit = totalDebit;
    m_totalCredit = totalCredit;
    m_paintCache.clear();
    updateGeometry();
    update();
}

QSize BalanceTable::sizeHint() const
{
    const int rowHeight = calloutHeight() + 2 * kBalanceRowPadV;
    const int rows = int(m_lines.size());
    // With a caption height of 14, a callout height of 16 and 3 lines, rows are 32 high: 14 + 12 +
    // 96 + 8 + 12 + 4 + 16 = 162. std::max keeps the gaps at 0 for an empty list, where rows - 1
    // would be negative.
    const int height = captionHeight() + kBalanceSectionSpacing + rows * rowHeight
        + std::max(0, rows - 1) * kBalanceRowSpacing + kBalanceSectionSpacing + 4 + calloutHeight();
    return QSize(400 + 3 * kBalanceColumn, height);
}

// Only the account column gives way when the table narrows: it has 348 pixels at the preferred
// width of 670 and 148 at the minimum of 470.
QSize BalanceTable::minimumSizeHint() const
{
    return QSize(200 + 3 * kBalanceColumn, sizeHint().height());
}

void BalanceTable::paintEvent(QPaintEvent*)
{
    // Drawn again when the lines change (setLines clears the picture) or the text colour does.
    QPainter painter(this);
    // The text colour is passed along because draw() uses it for the total line.
    m_paintCache.paint(*this, painter, palette().color(QPalette::WindowText).rgba(), [this](QPainter& p) { draw(p); });
}

void BalanceTable::draw(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int width = this->width();
    const int inner = width - 2 * kBalancePadH;
    const int accountWidth = inner - 3 * kBalanceColumn - 3 * kSpacing;
    // At a width of 670 the account column is 348 wide and the amounts start at 370, 468 and 566;
    // the last ends at 656, leaving the 14 of padding on the right.
    const auto columnX = [&](int column) { // 0 account, 1..3 amounts
        return column == 0 ? kBalancePadH : kBalancePadH + accountWidth + kSpacing + (column - 1) * (kBalanceColumn + kSpacing);
    };

    int y = 0;
    const int headerHeight = captionHeight();
    painter.setFont(styleFont(TextStyle::Caption, QFont::Bold));
    painter.setPen(theme::black(0.5));
    painter.drawText(QRect(columnX(0), y, accountWidth, headerHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QStringLiteral("Compte"));
    const QString titles[] = {QStringLiteral("Débit"), QStringLiteral("Crédit"), QStringLiteral("Solde")};
    for (int c = 1; c <= 3; ++c)
        painter.drawText(QRect(columnX(c), y, kBalanceColumn, headerHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         titles[c - 1]);
    y += headerHeight + kBalanceSectionSpacing;

    const int textHeight = calloutHeight();
    const int rowHeight = textHeight + 2 * kBalanceRowPadV;
    const QFont regular = styleFont(TextStyle::Callout);
    const QFont bold = styleFont(TextStyle::Callout, QFont::Bold);
    const QFontMetrics regularMetrics(regular);
    for (const auto& line : m_lines) {
        painter.fillPath(continuousRoundedRect(QRectF(0, y, width, rowHeight), 10), theme::white(0.4));
        const int ty = y + kBalanceRowPadV;
        painter.setFont(regular);
        painter.setPen(theme::black(0.8));
        // The account text is fitted to its column first, because with Qt::TextDontClip a long one
        // would run into the debit amounts.
        painter.drawText(QRect(columnX(0), ty, accountWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(regularMetrics, qstr(line.accountDisplay()), accountWidth));
        painter.drawText(QRect(columnX(1), ty, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         accountingAmount(line.debitTotal));
        painter.drawText(QRect(columnX(2), ty, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         accountingAmount(line.creditTotal));
        painter.setFont(bold);
        painter.setPen(signColour(line.balance < 0));
        painter.drawText(QRect(columnX(3), ty, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         accountingAmount(line.balance));
        y += rowHeight + kBalanceRowSpacing;
    }
    // The loop leaves a gap after the last row; taking it back matches the rows - 1 gaps counted
    // in sizeHint(). Without lines no gap was added, so none is removed.
    if (!m_lines.empty())
        y -= kBalanceRowSpacing;
    y += kBalanceSectionSpacing + 4;

    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(columnX(0), y, accountWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, QStringLiteral("Total"));
    painter.drawText(QRect(columnX(1), y, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     accountingAmount(m_totalDebit));
    painter.drawText(QRect(columnX(2), y, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     accountingAmount(m_totalCredit));
}

} // namespace vermix
