/*
 * Draws journal entries as cards in a scrolling list, with one model row per entry. The model
 * copies the entries and works out each row's height by arithmetic alone; the delegate asks it for
 * that height and for the entry to paint. The layout constants below feed both the height sum and
 * the painting code, so a change to one side without the other leaves text outside its card or an
 * empty band. The list widget joins model and delegate and keeps a current row for keyboard use.
 */
#include "Views/Accounting/EntriesList.hpp"

#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include "Models/NumberText.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using namespace accountingui;

namespace {

constexpr int kPadding = 14;
constexpr qreal kCornerRadius = 14;
constexpr int kEntryHeaderHeight = 18;
constexpr int kEntryLineHeight = 14;
constexpr int kEntryLineSpacing = 4;
constexpr int kEntryAmountWidth = 70;
constexpr int kDefaultSpacing = 8; // the platform's default spacing

// Zero and negative values give an empty string, so a line with debit 1250 and credit 0 fills only
// its debit column. accessibleText relies on that emptiness to leave out the side that has no
// amount.
QString amountCell(double value)
{
    return value > 0 ? accountingAmount(value) : QString();
}

// Paints one entry inside box, from which the card's padding has already been taken off. Nothing
// here checks the box's height: the text fits because cardHeight adds up the same constants. In
// the header, x moves right past each piece, and the description is drawn last because it gets
// what the number, badge and date leave.
void drawEntry(QPainter& painter, const QRect& box, const AccountingEntryDto& entry)
{
    const int left = box.left();
    const int top = box.top();
    const int width = box.width();

    // Header: number, journal badge, description … date.
    int x = left;
    const QFont numberFont = styleFont(TextStyle::Caption, QFont::Bold);
    const QString number = QStringLiteral("#") + qstr(numtext::integer(entry.entryNo));
    painter.setFont(numberFont);
    painter.setPen(theme::accent());
    const int numberWidth = QFontMetrics(numberFont).horizontalAdvance(number);
    // TextDontClip lets glyphs taller than the 18 pixel header overflow instead of being cut off.
    painter.drawText(QRect(x, top, numberWidth, kEntryHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, number);
    x += numberWidth + kDefaultSpacing;

    if (entry.journalCode) {
        const QFont badgeFont = styleFont(TextStyle::Caption2, QFont::Bold);
        const QFontMetrics fm(badgeFont);
        // The code is fitted to 120 pixels before it is measured, so the capsule follows the
        // fitted text. The 12 extra pixels become 6 on each side because the text is centred.
        const QString code = fitText(fm, qstr(*entry.journalCode), 120);
        const int w = fm.horizontalAdvance(code) + 12;
        const int h = fm.height() + 4;
        // Dividing by 2.0 keeps the half pixel: a badge 17 high starts 0.5 below the top. One
        // taller than the header gets a negative offset and overhangs equally above and below.
        const QRectF badge(x, top + (kEntryHeaderHeight - h) / 2.0, w, h);
        drawCapsule(painter, badge, theme::accent(0.12));
        painter.setFont(badgeFont);
        painter.setPen(theme::accent());
        painter.drawText(badge, Qt::AlignCenter, code);
        x += w + kDefaultSpacing;
    }

    const QFont dateFont = styleFont(TextStyle::Caption);
    // A missing date becomes empty text of width 0, which leaves its room to the description.
    const QString date = fitText(QFontMetrics(dateFont), qstr(entry.entryDate.value_or("")), 160);
    const int dateWidth = QFontMetrics(dateFont).horizontalAdvance(date);
    painter.setFont(dateFont);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(left + width - dateWidth, top, dateWidth, kEntryHeaderHeight),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, date);

    const QFont descriptionFont = styleFont(TextStyle::Callout, QFont::Bold);
    // With left 0, width 600, a date 70 wide and x at 100, the description gets 600 - 70 - 8 - 100
    // = 422 pixels. On a very narrow card the difference would go negative, hence the clamp to 0.
    const int room = std::max(0, left + width - dateWidth - kDefaultSpacing - x);
    painter.setFont(descriptionFont);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(x, top, room, kEntryHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     fitText(QFontMetrics(descriptionFont), qstr(entry.description.value_or("")), room));

    // Lines: account, label … debit, credit.
    if (!entry.lines)
        return;
    // The first line starts 18 + 8 = 26 pixels below the top, the same offset that cardHeight
    // counts.
    int y = top + kEntryHeaderHeight + kDefaultSpacing;
    const QFont accountFont = styleFont(TextStyle::Caption);
    const QFont labelFont = styleFont(TextStyle::Caption2);
    const QFont amountFont = styleFont(TextStyle::Caption, QFont::Bold);
    const QFontMetrics accountMetrics(accountFont);
    for (const auto& line : *entry.lines) {
        // The two amount columns are placed from the right edge. With left 0 and width 600 the
        // debit column spans 452 to 522 and the credit column 530 to 600, so amounts line up from
        // one line to the next.
        const int amountsLeft = left + width - 2 * kEntryAmountWidth - kDefaultSpacing;
        painter.setFont(amountFont);
        painter.setPen(theme::black(0.8));
        painter.drawText(QRect(amountsLeft, y, kEntryAmountWidth, kEntryLineHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         EntryDelegate::debitCell(line));
        painter.drawText(QRect(left + width - kEntryAmountWidth, y, kEntryAmountWidth, kEntryLineHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, EntryDelegate::creditCell(line));

        // Account and label share what lies left of the amounts, less one gap: 452 - 8 = 444
        // pixels in the same example.
        const int textRoom = std::max(0, amountsLeft - kDefaultSpacing - left);
        const QString account = qstr(line.accountDisplay());
        const QString label = qstr(line.labelDisplay());
        // An account followed by a label may take at most two thirds of the room, 296 of 444
        // pixels, so that a long account cannot push the label out. Without a label it may use the
        // full room. A shorter account takes only its own width, so labels do not start at a
        // common column.
        const int accountWidth = std::min(accountMetrics.horizontalAdvance(account), label.isEmpty() ? textRoom : textRoom * 2 / 3);
        painter.setFont(accountFont);
        painter.setPen(theme::black(0.7));
        painter.drawText(QRect(left, y, accountWidth, kEntryLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(accountMetrics, account, accountWidth));
        if (!label.isEmpty()) {
            const int labelLeft = left + accountWidth + kDefaultSpacing;
            // With the account at its limit, the label keeps 444 - 296 - 8 = 140 pixels.
            const int labelRoom = std::max(0, textRoom - accountWidth - kDefaultSpacing);
            painter.setFont(labelFont);
            painter.setPen(theme::black(0.45));
            painter.drawText(QRect(labelLeft, y, labelRoom, kEntryLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             fitText(QFontMetrics(labelFont), label, labelRoom));
        }
        // Each line advances y by 18. cardHeight counts the spacing once less than the lines,
        // since nothing follows the last one.
        y += kEntryLineHeight + kEntryLineSpacing;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Model
// ---------------------------------------------------------------------------------------------

EntriesModel::EntriesModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Height of the card with its padding. An entry without lines needs 18 + 28 = 46 pixels; one with
// three lines needs 18 + 8 + 42 + 8 = 76 for the content and 104 in all.
int EntriesModel::cardHeight(const AccountingEntryDto& entry)
{
    const std::size_t lines = entry.lines ? entry.lines->size() : 0;
    // Absent lines and an empty list count the same. The separate case also keeps lines - 1 from
    // wrapping around, since size_t is unsigned.
    const int content = lines == 0
        ? kEntryHeaderHeight
        : kEntryHeaderHeight + kDefaultSpacing + int(lines) * kEntryLineHeight + int(lines - 1) * kEntryLineSpacing;
    return content + 2 * kPadding;
}

// The revision tells a replaced list from an extended one. At an unchanged revision the rows
// already held are taken to be the same and only the tail is copied, so an entry edited in place
// shows up only if the revision changes too.
void EntriesModel::setEntries(const std::vector<AccountingEntryDto>& entries, std::uint64_t revision)
{
    // A shorter list cannot be an append, so it resets the model even at the same revision.
    if (revision != m_revision || entries.size() < m_entries.size()) {
        beginResetModel();
        m_entries = entries;
        m_revision = revision;
        endResetModel();
    } else if (entries.size() > m_entries.size()) {
        // Qt wants an inclusive range, announced before the data changes: growing from 50 to 80
        // entries inserts rows 50 to 79.
        beginInsertRows({}, int(m_entries.size()), int(entries.size()) - 1);
        m_entries.insert(m_entries.end(), entries.begin() + std::ptrdiff_t(m_entries.size()), entries.end());
        endInsertRows();
    } else {
        return;
    }
    // Summed again over all rows, gaps included, once the rows are in place. Slots run by the
    // model's own signals above still see the previous total, so contentHeight should be read
    // after setEntries returns.
    m_contentHeight = 0;
    for (int row = 0; row < rowCount(); ++row)
        m_contentHeight += rowHeight(row);
}

int EntriesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QString EntriesModel::accessibleText(const AccountingEntryDto& entry)
{
    QString text = QStringLiteral("#") + qstr(numtext::integer(entry.entryNo));
    // Absent and empty parts are skipped together with their separator, so no stray comma is read
    // out.
    for (const auto& part : {entry.journalCode, entry.description, entry.entryDate})
        if (part && !part->empty())
            text += QStringLiteral(", ") + qstr(*part);
    if (entry.lines) {
        QStringList lines;
        for (const auto& line : *entry.lines) {
            QString item = qstr(line.accountDisplay());
            if (!line.labelDisplay().empty())
                item += QStringLiteral(", ") + qstr(line.labelDisplay());
            // Uses the same cells as the painting, so the text read aloud carries the amounts seen
            // on the card.
            if (const QString debit = EntryDelegate::debitCell(line); !debit.isEmpty())
                item += QStringLiteral(", débit ") + debit;
            if (const QString credit = EntryDelegate::creditCell(line); !credit.isEmpty())
                item += QStringLiteral(", crédit ") + credit;
            lines << item;
        }
        if (!lines.isEmpty())
            text += QStringLiteral(". ") + lines.join(QStringLiteral(" ; "));
    }
    return text;
}

QVariant EntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return accessibleText(entryAt(index.row()));
    case Qt::SizeHintRole: return QSize(0, rowHeight(index.row()));
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Delegate
// ---------------------------------------------------------------------------------------------

QString EntryDelegate::debitCell(const AccountingEntryLineDto& line)
{
    return amountCell(line.debit);
}

QString EntryDelegate::creditCell(const AccountingEntryLineDto& line)
{
    return amountCell(line.credit);
}

// The gap belongs to the item of the lower card, at its top, and row 0 has none. rowHeight adds
// the same 10 pixels: a card 104 high in row 1 has an item 114 high.
QRect EntryDelegate::cardRect(const QRect& item, int row)
{
    return item.adjusted(0, row > 0 ? EntriesModel::kSpacing : 0, 0, 0);
}

QSize EntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast requires the view to use an EntriesModel directly; a proxy model in between would
    // make it invalid. An invalid index has a null model, which the test below never dereferences
    // because it checks the index first.
    const auto* model = static_cast<const EntriesModel*>(index.model());
    if (!index.isValid() || index.row() >= model->rowCount())
        return QStyledItemDelegate::sizeHint(option, index);
    // One pixel of width keeps a row from asking for more than the viewport offers; paint takes
    // the real width from option.rect.
    return QSize(1, model->rowHeight(index.row()));
}

void EntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const EntriesModel*>(index.model());
    const QRect card = cardRect(option.rect, index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Moves the edges onto pixel centres, so a card from 0 to 600 is drawn from 0.5 to 599.5.
    const QRectF surface = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGlassSurface(*painter, surface, GlassPanelModifier {kCornerRadius, 0.0}.surfaceLook());
    // Selection is turned off in the list, so this ring is what marks the current row. Drawn one
    // pixel further in, its 1.5 wide pen reaches only 0.75 outwards and stays inside the surface.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme::accent(0.6), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(continuousRoundedRect(surface.adjusted(1, 1, -1, -1), kCornerRadius));
    }
    // Takes off the padding that cardHeight added: a card 104 high leaves the 76 of its content.
    drawEntry(*painter, card.adjusted(kPadding, kPadding, -kPadding, -kPadding), model->entryAt(index.row()));
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// List
// ---------------------------------------------------------------------------------------------

EntriesList::EntriesList(QWidget* parent)
    : QListView(parent)
    , m_model(new EntriesModel(this))
{
    // A view does not take ownership of its model or delegate; both are deleted with the list
    // because it is their parent.
    setModel(m_model);
    setItemDelegate(new EntryDelegate(this));
    // The current row still moves with the keys when nothing can be selected, and the focus ring
    // follows it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows differ in height and one may be taller than the viewport, so scrolling by whole items
    // would jump past parts of a card.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    styleSlimScrollBars(this, 4);
    setAccessibleName(QStringLiteral("Écritures"));
    setAccessibleDescription(QStringLiteral("Flèches, Page précédente, Page suivante, Début et Fin : passer d'une écriture à l'autre."));
}

// Gives the keyboard a row to start from when there is no current one, as after a model reset. An
// empty model is left alone.
void EntriesList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
    // The ring depends on focus, which the model does not signal, so the viewport is repainted
    // here and again when focus leaves.
    viewport()->update();
}

void EntriesList::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

} // namespace vermix
