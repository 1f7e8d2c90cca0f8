/*
 * Draws a single journal entry as a widget of fixed height. The entry is stored at construction
 * and has no setter, so the height follows from its number of lines, and the drawing depends only
 * on the entry and the widget's size. Painting goes through a cache that calls draw() when it
 * needs a new rendering. sizeHint() and draw() share the constants below and must change together.
 */
#include "Views/Accounting/EntryCard.hpp"

#include "Views/Accounting/AccountingStyle.hpp"

#include "Models/NumberText.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using namespace accountingui;

namespace {

constexpr int kEntryHeaderHeight = 18;
constexpr int kEntryLineHeight = 14;
constexpr int kEntryLineSpacing = 4;
constexpr int kEntryAmountWidth = 70;
constexpr int kSpacing = 8; // the platform's default spacing

// Gives an empty cell for zero and negative values, so the side of a line that carries no amount
// stays blank.
QString amountCell(double value)
{
    return value > 0 ? accountingAmount(value) : QString();
}

} // namespace

EntryCard::EntryCard(AccountingEntryDto entry, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
{
    // The width may grow with the parent, while the Fixed policy holds the height to sizeHint,
    // where the drawn lines end.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString EntryCard::debitCell(const AccountingEntryLineDto& line)
{
    return amountCell(line.debit);
}

QString EntryCard::creditCell(const AccountingEntryLineDto& line)
{
    return amountCell(line.credit);
}

// Two lines need 18 + 8 + 28 + 4 = 58 pixels; no lines, absent or empty, need 18. Testing for zero
// first also keeps the unsigned lines - 1 from wrapping. No padding is counted, as draw starts at
// the widget's own edges.
QSize EntryCard::sizeHint() const
{
    const std::size_t lines = m_entry.lines ? m_entry.lines->size() : 0;
    const int height = lines == 0
        ? kEntryHeaderHeight
        : kEntryHeaderHeight + kSpacing + int(lines) * kEntryLineHeight + int(lines - 1) * kEntryLineSpacing;
    return QSize(600, height);
}

QSize EntryCard::minimumSizeHint() const
{
    // Narrowing the card shortens its texts but never wraps them, so the minimum height equals the
    // preferred one.
    return QSize(240, sizeHint().height());
}

void EntryCard::paintEvent(QPaintEvent*)
{
    // The entry never changes: its text is laid out once per size.
    QPainter painter(this);
    m_paintCache.paint(*this, painter, 0, [this](QPainter& p) { draw(p); });
}

// Does not run on every paint, so it should read nothing that can change besides the entry and the
// size. The number and badge advance x from the left, the date is set against the right edge, and
// the description is placed last in what remains between them.
void EntryCard::draw(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int width = this->width();

    // Header: number, journal badge, description … date.
    int x = 0;
    const QFont numberFont = styleFont(TextStyle::Caption, QFont::Bold);
    const QString number = QStringLiteral("#") + qstr(numtext::integer(m_entry.entryNo));
    painter.setFont(numberFont);
    painter.setPen(theme::accent());
    const int numberWidth = QFontMetrics(numberFont).horizontalAdvance(number);
    painter.drawText(QRect(x, 0, numberWidth, kEntryHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, number);
    x += numberWidth + kSpacing;

    if (m_entry.journalCode) {
        const QFont badgeFont = styleFont(TextStyle::Caption2, QFont::Bold);
        const QString code = qstr(*m_entry.journalCode);
        const QFontMetrics fm(badgeFont);
        // The capsule is 12 pixels wider than the code, 6 on each side of the centred text.
        const int w = fm.horizontalAdvance(code) + 12;
        const int h = fm.height() + 4;
        // Centres the badge on the header, keeping half pixels; if it is taller than 18 the offset
        // is negative and it overhangs evenly.
        const QRectF badge(x, (kEntryHeaderHeight - h) / 2.0, w, h);
        drawCapsule(painter, badge, theme::accent(0.12));
        painter.setFont(badgeFont);
        painter.setPen(theme::accent());
        painter.drawText(badge, Qt::AlignCenter, code);
        x += w + kSpacing;
    }

    const QFont dateFont = styleFont(TextStyle::Caption);
    const QString date = qstr(m_entry.entryDate.value_or(""));
    // Measured before the description, whose room depends on it. An absent date has width 0.
    const int dateWidth = QFontMetrics(dateFont).horizontalAdvance(date);
    painter.setFont(dateFont);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(width - dateWidth, 0, dateWidth, kEntryHeaderHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, date);

    const QFont descriptionFont = styleFont(TextStyle::Callout, QFont::Bold);
    // At width 600 with a 70 pixel date, a 40 pixel number and no badge, x is 48 and the
    // description gets 600 - 70 - 8 - 48 = 474 pixels. The clamp covers cards too narrow for any.
    const int room = std::max(0, width - dateWidth - kSpacing - x);
    painter.setFont(descriptionFont);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(x, 0, room, kEntryHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     fitText(QFontMetrics(descriptionFont), qstr(m_entry.description.value_or("")), room));

    // Lines: account, label … debit, credit.
    if (!m_entry.lines)
        return;
    int y = kEntryHeaderHeight + kSpacing;
    const QFont accountFont = styleFont(TextStyle::Caption);
    const QFont labelFont = styleFont(TextStyle::Caption2);
    const QFont amountFont = styleFont(TextStyle::Caption, QFont::Bold);
    for (const auto& line : *m_entry.lines) {
        // Columns are counted from the right: at width 600 the debit cell starts at 452 and the
        // credit cell at 530, 8 pixels after the debit cell ends.
        const int amountsLeft = width - 2 * kEntryAmountWidth - kSpacing;
        painter.setFont(amountFont);
        painter.setPen(theme::black(0.8));
        painter.drawText(QRect(amountsLeft, y, kEntryAmountWidth, kEntryLineHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         debitCell(line));
        painter.drawText(QRect(width - kEntryAmountWidth, y, kEntryAmountWidth, kEntryLineHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, creditCell(line));

        // What is left for account and label, 452 - 8 = 444 pixels at width 600.
        const int textRoom = std::max(0, amountsLeft - kSpacing);
        const QString account = qstr(line.accountDisplay());
        const QString label = qstr(line.labelDisplay());
        const QFontMetrics accountMetrics(accountFont);
        // With a label present the account is held to two thirds, 296 of 444 pixels; alone it may
        // fill the room. A short account takes just its own width and the label moves up to it.
        const int accountWidth = std::min(accountMetrics.horizontalAdvance(account), label.isEmpty() ? textRoom : textRoom * 2 / 3);
        painter.setFont(accountFont);
        painter.setPen(theme::black(0.7));
        painter.drawText(QRect(0, y, accountWidth, kEntryLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(accountMetrics, account, accountWidth));
        if (!label.isEmpty()) {
            const int labelLeft = accountWidth + kSpacing;
            // labelLeft already includes the account and the gap, so a full-width account leaves
            // 444 - 304 = 140 pixels.
            const int labelRoom = std::max(0, textRoom - labelLeft);
            painter.setFont(labelFont);
            painter.setPen(theme::black(0.45));
            painter.drawText(QRect(labelLeft, y, labelRoom, kEntryLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             fitText(QFontMetrics(labelFont), label, labelRoom));
        }
        // Advances by 18, the same step that sizeHint adds for each further line.
        y += kEntryLineHeight + kEntryLineSpacing;
    }
}

} // namespace vermix
