/*
 * Draws one row of the ledger list from the model's Row and tells where its clickable parts lie.
 * The rectangles come from static functions that need only the row's rectangle and its Row;
 * partRect serves both painting and hit testing, so a part is clicked where it is drawn. paint
 * first lays down the slices of the surrounding cards, then the content for the row's kind, then
 * the focus ring. The delegate caches nothing per row: heights come from the rows model, hover and
 * focus from the view, and the selection from the view model at the moment of painting.
 */
#include "Views/Accounting/LedgerRowDelegate.hpp"

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/Accounting/LedgerListView.hpp"

#include "Models/NumberText.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using namespace accountingui;
using Row = LedgerRowsModel::Row;
using Kind = LedgerRowsModel::Kind;

namespace {

// How far a card's edge outside the row is drawn past it (beyond any rounded corner).
constexpr int kBeyond = 40;
// Insets apply on both sides: a card directly in a class starts 16 pixels in, one inside a family
// 16 + 12 = 28.
constexpr int kClassInset = 16;
constexpr int kFamilyInset = 12;
constexpr int kAccountPadH = 14;
constexpr int kSymbolButton = 25; // a 13-point symbol padded 6 points on every side
constexpr int kHeaderSpacing = 10;

// Row cells, left to right: selection, date, label (the rest), debit, credit, balance, actions.
constexpr int kRowPadH = 14;
// The fixed columns and the two paddings take 400 pixels of the card (110 before the label, 290
// after it); the label gets whatever is left.
constexpr int kSelectionWidth = 20;
constexpr int kDateWidth = 76;
constexpr int kDebitWidth = 80;
constexpr int kCreditWidth = 80;
constexpr int kBalanceWidth = 88;
constexpr int kActionsWidth = 28;

// Left edges in the same coordinates as the card. Only the label carries a width, since the other
// columns have constant ones.
struct RowColumns {
    int selection, date, label, labelWidth, debit, credit, balance, actions;
};

// Selection, date and label are placed from the left edge, the rest backwards from the right edge.
// For a card at x 28 and 744 wide: selection 42, date 62, label 138, then actions 730, balance
// 642, credit 562, debit 482, which leaves the label 344.
RowColumns columnsFor(const QRect& card)
{
    RowColumns c {};
    c.selection = card.left() + kRowPadH;
    c.date = c.selection + kSelectionWidth;
    c.label = c.date + kDateWidth;
    // QRect::right() is the last pixel inside, so the exclusive edge is computed as left plus
    // width.
    const int right = card.left() + card.width() - kRowPadH;
    c.actions = right - kActionsWidth;
    c.balance = c.actions - kBalanceWidth;
    c.credit = c.balance - kCreditWidth;
    c.debit = c.credit - kDebitWidth;
    // On a card narrower than the fixed columns the difference is negative; the label width stops
    // at 0.
    c.labelWidth = std::max(0, c.debit - c.label);
    return c;
}

// Turns a card's vertical span, given relative to the row's top, into a rectangle. An edge marked
// kOutside goes 40 pixels past the row, where the clip set in paint hides it along with its
// corners. For a row at y 200 and 30 high, a span from kOutside to 20 gives 160 to 220.
QRectF spanRect(const QRect& item, int left, int right, const LedgerRowsModel::Span& span)
{
    const int top = span.top == LedgerRowsModel::kOutside ? item.top() - kBeyond : item.top() + span.top;
    const int bottom = span.bottom == LedgerRowsModel::kOutside ? item.top() + item.height() + kBeyond : item.top() + span.bottom;
    return QRectF(left, top, right - left, bottom - top);
}

// A card that runs past both edges of the row: its rounded corners are out of
// sight, and its part in the row is a plain rectangle, the same pixels as the
// rounded shape at a fraction of the cost (most rows are lines inside cards).
// Under a fractional scale the card's edges fall inside device pixels: the
// rounded shape is drawn then (`wholePixels` false).
bool passesThrough(const LedgerRowsModel::Span& span, bool wholePixels)
{
    return wholePixels && span.top == LedgerRowsModel::kOutside && span.bottom == LedgerRowsModel::kOutside;
}

// The caller decides `plain` with passesThrough; passing true for a card that ends inside the row
// would square off its visible corners.
void fillCard(QPainter& painter, const QRectF& card, bool plain, qreal radius, const QColor& colour)
{
    if (plain)
        painter.fillRect(card, colour);
    else
        painter.fillPath(continuousRoundedRect(card, radius), colour);
}

// Horizontal extent of the family frame. Its top and height are simply the row's; the frame's real
// vertical edges come from the row's familyFrame span.
QRect familyFrameRect(const QRect& item)
{
    return QRect(item.left() + kClassInset, item.top(), item.width() - 2 * kClassInset, item.height());
}

// Reads the display line, so it is for line rows only. A line without a code gives an empty
// string.
QString letterCodeOf(const Row& row)
{
    return qstr(row.displayLine().line().letterCode.value_or(""));
}

// Draws text ending at `right`, an exclusive edge, then moves `right` left by the text's width
// plus `spacing`. Successive calls therefore go from the rightmost text to the leftmost, and what
// remains in `right` bounds the text drawn on the left.
void drawRightAligned(QPainter& painter, int& right, const QRect& row, const QString& text, const QFont& f, const QColor& colour,
                      int spacing)
{
    const int w = QFontMetrics(f).horizontalAdvance(text);
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(QRect(right - w, row.top(), w, row.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
    right -= w + spacing;
}

// The path is inset by 0.75, half the pen's width, so the whole stroke stays inside the box. The
// pen and brush are left changed; paint restores the painter afterwards.
void drawFocusRing(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.setPen(QPen(theme::accent(0.7), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius));
}

} // namespace

// The view is both the QObject parent, which deletes the delegate, and the source of rows, hover
// and focus, so the reference to it holds for the delegate's life.
LedgerRowDelegate::LedgerRowDelegate(AccountingViewModel& vm, LedgerListView& view)
    : QStyledItemDelegate(&view)
    , m_vm(&vm)
    , m_view(view)
{
}

// The height is the one the rows model keeps for the row. The width of 1 is nominal, as painting
// takes its width from the option's rectangle. An index that is invalid or past the model's rows
// falls back to the base class.
QSize LedgerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_view.rowsModel()->rowCount())
        return QStyledItemDelegate::sizeHint(option, index);
    return QSize(1, m_view.rowsModel()->rowAt(index.row()).height);
}

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

QRect LedgerRowDelegate::accountCardRect(const QRect& item, const Row& row)
{
    // For a row 800 wide the card is 768 wide directly in a class and 744 inside a family.
    const int inset = kClassInset + (row.family ? kFamilyInset : 0);
    return QRect(item.left() + inset, item.top(), item.width() - 2 * inset, item.height());
}

// The kind is tested first because the display line and account are then read for line rows only.
// rfind with position 0 is a prefix test: account 5121 gets no pencil, account 4512 does. partRect
// and paintLine both ask here, so the symbol and its click area appear together.
bool LedgerRowDelegate::hasPencil(const Row& row)
{
    return row.kind == Kind::line && !row.displayLine().isLettered() && row.account->accountNumber.rfind("512", 0) != 0;
}

// A part the row does not have gives a null rectangle, which contains no point, so callers may ask
// for any part of any kind of row. Content starts at contentTop, below whatever space the row
// keeps above it.
QRect LedgerRowDelegate::partRect(const QRect& item, const Row& row, Part part)
{
    const QRect card = accountCardRect(item, row);
    const int top = item.top() + row.contentTop;
    switch (row.kind) {
    case Kind::classHeader:
        return part == Part::toggle ? QRect(item.left(), top, item.width(), LedgerRowsModel::kClassHeaderHeight) : QRect();
    case Kind::accountHeader: {
        const int y = top + (LedgerRowsModel::kAccountHeaderHeight - kSymbolButton) / 2;
        const QRect merge(card.left() + card.width() - kAccountPadH - kSymbolButton, y, kSymbolButton, kSymbolButton);
        // Without a lettered line there is nothing to unletter: the eraser is null, and
        // paintAccountHeader skips it.
        const QRect eraser = row.account->hasLetteredLine()
            ? QRect(merge.left() - kHeaderSpacing - kSymbolButton, y, kSymbolButton, kSymbolButton)
            : QRect();
        // The toggle area grows into the eraser's place when there is none. With a card at x 28
        // and 744 wide, merge starts at 733 and the eraser at 698; the toggle starts at 42 and is
        // 646 wide with the eraser, 681 without.
        const int buttonsLeft = eraser.isNull() ? merge.left() : eraser.left();
        switch (part) {
        case Part::merge: return merge;
        case Part::eraser: return eraser;
        case Part::toggle:
            return QRect(card.left() + kAccountPadH, top, std::max(0, buttonsLeft - kHeaderSpacing - card.left() - kAccountPadH),
                         LedgerRowsModel::kAccountHeaderHeight);
        default: return {};
        }
    }
    case Kind::line: {
        const QRect r(card.left(), top, card.width(), LedgerRowsModel::kLineHeight);
        const LedgerDisplayLine& line = row.displayLine();
        const RowColumns c = columnsFor(card);
        if (part == Part::row)
            return r;
        // The click area is the full height of the actions column, larger than the symbol drawn in
        // it.
        if (part == Part::pencil)
            return hasPencil(row) ? QRect(c.actions, r.top(), kActionsWidth, r.height()) : QRect();
        if (part != Part::badge || !line.isLettered())
            return {};
        // The badge follows the label's text, so its position depends on the same fonts paintLine
        // draws with; a font changed in one place must change in the other.
        const QFontMetrics badgeMetrics(styleFont(TextStyle::Caption2, QFont::Bold));
        const int iconSide = 9;
        // Padding, code, gap, icon, padding: a code 14 pixels wide gives 5 + 14 + 3 + 9 + 5 = 36.
        // paintLine places the code and the cross with these same numbers.
        const int badgeWidth = 5 + badgeMetrics.horizontalAdvance(letterCodeOf(row)) + 3 + iconSide + 5;
        const int badgeHeight = badgeMetrics.height() + 2;
        const QFontMetrics labelMetrics(styleFont(TextStyle::Caption));
        // Long text yields to the badge, with 6 pixels kept between the two and 6 before the debit
        // column. With a label width of 344 and a badge of 36, the text gets at most 296, and the
        // badge then ends 338 pixels into the column.
        const int room = std::max(0, c.labelWidth - badgeWidth - 6 - 6);
        const int textWidth = std::min(labelMetrics.horizontalAdvance(qstr(line.line().labelDisplay())), room);
        // An empty label takes no gap, so the badge starts at the column's left edge.
        const int x = c.label + textWidth + (textWidth > 0 ? 6 : 0);
        // The integer centre of a rectangle of even height lies just above its middle, which the
        // added 1 corrects: for a row 30 high at y 0 and a badge of 16, 14 - 8 + 1 = 7 leaves 7
        // pixels above and below.
        return QRect(x, r.center().y() - badgeHeight / 2 + 1, badgeWidth, badgeHeight);
    }
    default: return {};
    }
}

// The order matters: the row part covers the whole line, badge and pencil included, so it must be
// tried last or neither could be hit. Points in the gaps, such as between the eraser and merge,
// give none.
LedgerRowDelegate::Part LedgerRowDelegate::hit(const QRect& item, const Row& row, const QPoint& pos)
{
    for (const Part part : {Part::badge, Part::pencil, Part::eraser, Part::merge, Part::toggle, Part::row})
        if (partRect(item, row, part).contains(pos))
            return part;
    return Part::none;
}

// ---------------------------------------------------------------------------------------------
// Looks and tooltips
// ---------------------------------------------------------------------------------------------

QColor LedgerRowDelegate::lineBackground(const Row& row, bool selected, bool hovered)
{
    // The first match wins: a selected line looks the same under the pointer, and hovering
    // replaces the alternate tint. Transparent has alpha 0, which paintLine uses to skip the fill.
    if (selected)
        return theme::accent(0.12);
    if (hovered)
        return theme::accent(0.05);
    if (row.alternate)
        return theme::black(0.018);
    return Qt::transparent;
}

// Lettered lines cannot be selected, so they get no box, and neither do headers.
QString LedgerRowDelegate::selectionSymbol(const Row& row, bool selected)
{
    if (row.kind != Kind::line || row.displayLine().isLettered())
        return {};
    return selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

// For line rows only. A zero balance takes the same colour as a positive one.
QColor LedgerRowDelegate::balanceColour(const Row& row)
{
    return signColour(row.displayLine().balanceCents < 0);
}

QString LedgerRowDelegate::rowToolTip(const Row& row)
{
    if (row.kind != Kind::line || row.displayLine().isLettered())
        return {};
    return QStringLiteral("Cliquer pour sélectionner cette ligne en vue d'un lettrage manuel");
}

QString LedgerRowDelegate::badgeToolTip(const Row& row)
{
    if (row.kind != Kind::line || !row.displayLine().isLettered())
        return {};
    return QStringLiteral("Ligne lettrée (") + letterCodeOf(row) + QStringLiteral(") — cliquer pour délettrer ce rapprochement.");
}

// Only the badge's text carries data, the letter code, and it goes through plainToolTip; the
// others are fixed texts. The toggle has none.
QString LedgerRowDelegate::partToolTip(const Row& row, Part part)
{
    switch (part) {
    case Part::badge: return plainToolTip(badgeToolTip(row));
    case Part::pencil: return QStringLiteral("Reclasser cette ligne sur un autre compte");
    case Part::row: return rowToolTip(row);
    case Part::eraser: return QStringLiteral("Délettrer tout le compte (annule tous les rapprochements de ce compte)");
    case Part::merge: return QStringLiteral("Fusionner ce compte avec un autre (doublon)");
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

// The slices of the cards the row sits in, outermost first.
void LedgerRowDelegate::paintCards(QPainter& painter, const QRect& item, const Row& row)
{
    const bool wholePixels = mapsWholePixels(painter);
    // The class card is drawn for every row, whereas the family frame and account card depend on
    // their `present` flag. The fills are translucent and build up on one another, so changing the
    // order or painting a slice twice changes the tint.
    const QRectF classCard = spanRect(item, item.left(), item.left() + item.width(), row.classCard);
    const QColor border = theme::black(0.05);
    if (passesThrough(row.classCard, wholePixels)) {
        painter.fillRect(classCard, theme::white(0.4));
        // With both horizontal edges out of sight, the border comes down to two one-pixel strips
        // at the sides.
        painter.fillRect(QRectF(classCard.left(), classCard.top(), 1, classCard.height()), border);
        painter.fillRect(QRectF(classCard.right() - 1, classCard.top(), 1, classCard.height()), border);
    } else {
        painter.fillPath(continuousRoundedRect(classCard, 16), theme::white(0.4));
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen straddles its path, so the path moves in by half a pixel to keep the
        // stroke inside the card; the radius shrinks by the same half to stay parallel to the
        // fill.
        painter.drawPath(continuousRoundedRect(classCard.adjusted(0.5, 0.5, -0.5, -0.5), 15.5));
    }
    if (row.familyFrame.present) {
        const QRect frame = familyFrameRect(item);
        fillCard(painter, spanRect(item, frame.left(), frame.left() + frame.width(), row.familyFrame),
                 passesThrough(row.familyFrame, wholePixels), 12, theme::accent(0.035));
    }
    if (row.accountCard.present) {
        const QRect card = accountCardRect(item, row);
        fillCard(painter, spanRect(item, card.left(), card.left() + card.width(), row.accountCard),
                 passesThrough(row.accountCard, wholePixels), 12, theme::white(0.55));
    }
}

void LedgerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Row& row = m_view.rowsModel()->rowAt(index.row());
    const QRect item = option.rect;
    painter->save();
    // Needed because card slices deliberately reach past the row: without the clip they would tint
    // the neighbouring rows.
    painter->setClipRect(item);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    paintCards(*painter, item, row);

    // The ring needs both keyboard focus in the view and this row as the current one. Family
    // headers, column headers and the toolbar row draw none.
    const bool focused = m_view.hasFocus() && m_view.currentIndex() == index;
    switch (row.kind) {
    case Kind::classHeader:
        paintClassHeader(*painter, item, row);
        if (focused)
            drawFocusRing(*painter, QRectF(partRect(item, row, Part::toggle)), 10);
        break;
    case Kind::familyHeader: paintFamilyHeader(*painter, item, row); break;
    case Kind::accountHeader:
        paintAccountHeader(*painter, item, row);
        if (focused)
            drawFocusRing(*painter, QRectF(partRect(item, row, Part::toggle)), 10);
        break;
    case Kind::columnHeader: paintColumnHeader(*painter, item, row); break;
    case Kind::line:
        // hoveredRow is an optional: when the pointer is over no row, the comparison is simply
        // false.
        paintLine(*painter, item, row, m_view.hoveredRow() == index.row());
        if (focused)
            drawFocusRing(*painter, QRectF(partRect(item, row, Part::row)), 8);
        break;
    case Kind::toolbar: break; // the toolbar widget sits over the row
    }
    painter->restore();
}

// The symbols advance `x` from the left and the totals pull `right` in from the right; the label
// comes last because its room is what lies between them.
void LedgerRowDelegate::paintClassHeader(QPainter& painter, const QRect& item, const Row& row) const
{
    const LedgerClassGroup& group = *row.group;
    const QRect box(item.left(), item.top() + row.contentTop, item.width(), LedgerRowsModel::kClassHeaderHeight);
    const QRect inner = box.adjusted(16, 16, -16, -16);
    int x = inner.left();
    drawSymbol(painter, QRectF(x, inner.top(), 14, inner.height()),
               row.open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), theme::black(0.35), 10);
    x += 14 + 12;
    const QRectF tile(x, inner.center().y() - 13 + 0.5, 26, 26);
    painter.fillPath(continuousRoundedRect(tile, 8), theme::accent(0.1));
    drawSymbol(painter, tile, LedgerRowsModel::classIcon(group.classCode), theme::accent(), 13);
    x += 26 + 12;

    // The two total columns, right-aligned.
    const QFont titleFont = styleFont(TextStyle::Caption2);
    const QFont amountFont = styleFont(TextStyle::Caption, QFont::Bold);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics amountMetrics(amountFont);
    const int columnHeight = titleMetrics.height() + amountMetrics.height();
    const int top = inner.center().y() - columnHeight / 2;
    int right = inner.right() + 1;
    const QString debit = accountingCents(group.debitCents);
    const QString credit = accountingCents(group.creditCents);
    // Crédit comes first because the columns are laid from the right, which leaves Débit on its
    // left. Each column is as wide as the wider of its title and amount: with 30 and 70 it takes
    // 70, and the next one ends 84 pixels further left.
    for (const auto& [title, amount] : {std::pair {QStringLiteral("Crédit"), credit}, std::pair {QStringLiteral("Débit"), debit}}) {
        const int w = std::max(titleMetrics.horizontalAdvance(title), amountMetrics.horizontalAdvance(amount));
        painter.setFont(titleFont);
        painter.setPen(theme::black(0.35));
        painter.drawText(QRect(right - w, top, w, titleMetrics.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, title);
        painter.setFont(amountFont);
        painter.setPen(theme::black(0.65));
        painter.drawText(QRect(right - w, top + titleMetrics.height(), w, amountMetrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, amount);
        right -= w + 14;
    }

    const QFont labelFont = styleFont(TextStyle::Callout, QFont::Bold);
    const QFont countFont = styleFont(TextStyle::Caption2);
    const int textHeight = QFontMetrics(labelFont).height() + 1 + QFontMetrics(countFont).height();
    const int textTop = inner.center().y() - textHeight / 2;
    const int room = std::max(0, right - x);
    painter.setFont(labelFont);
    painter.setPen(theme::black(0.88));
    painter.drawText(QRect(x, textTop, room, QFontMetrics(labelFont).height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     fitText(QFontMetrics(labelFont), qstr(group.label()), room));
    painter.setFont(countFont);
    painter.setPen(theme::black(0.4));
    painter.drawText(QRect(x, textTop + QFontMetrics(labelFont).height() + 1, room, QFontMetrics(countFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, LedgerRowsModel::accountCountText(group.accountCount()));

    // The separator sits on the first pixel row below the header box, the half pixel centring the
    // pen on it. An open row must be tall enough to include that line, or the clip removes it.
    if (row.open) {
        painter.setPen(QPen(theme::black(0.08), 1));
        const qreal y = box.top() + box.height() + 0.5;
        painter.drawLine(QPointF(item.left() + 16, y), QPointF(item.left() + item.width() - 16, y));
    }
}

// The label may take at most half of the line, so a long one is shortened before it reaches the
// totals. The count follows the label as drawn, after shortening. A family without a label shows
// its count and totals only.
void LedgerRowDelegate::paintFamilyHeader(QPainter& painter, const QRect& item, const Row& row) const
{
    const LedgerFamilyGroup& family = *row.family;
    const QRect frame = familyFrameRect(item);
    const QFont labelFont = styleFont(TextStyle::Caption, QFont::Bold);
    const QFont countFont = styleFont(TextStyle::Caption2);
    const QFont totalsFont = styleFont(TextStyle::Caption2, QFont::Bold);
    const int height = QFontMetrics(labelFont).height();
    const QRect line(frame.left() + kFamilyInset + 6, item.top() + row.contentTop + kFamilyInset,
                     frame.width() - 2 * (kFamilyInset + 6), height);
    const QString label = fitText(QFontMetrics(labelFont), qstr(family.label.value_or("")), line.width() / 2);
    const QString count = QStringLiteral("(") + qstr(numtext::integer(std::int64_t(family.accounts.size()))) + QStringLiteral(")");
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label);
    painter.setFont(labelFont);
    painter.setPen(theme::accent());
    painter.drawText(QRect(line.left(), line.top(), labelWidth, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label);
    painter.setFont(countFont);
    painter.setPen(theme::black(0.4));
    painter.drawText(QRect(line.left() + labelWidth + 6, line.top(), QFontMetrics(countFont).horizontalAdvance(count), height),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, count);
    int right = line.left() + line.width();
    drawRightAligned(painter, right, line, LedgerRowsModel::familyTotalsText(family), totalsFont, theme::black(0.5), 0);
}

// Everything but the two buttons is laid out inside the toggle rectangle, which already stops
// short of them, so the totals shift right when the account has no eraser.
void LedgerRowDelegate::paintAccountHeader(QPainter& painter, const QRect& item, const Row& row) const
{
    const LedgerAccountGroup& account = *row.account;
    const QRect box = partRect(item, row, Part::toggle);
    int x = box.left();
    drawSymbol(painter, QRectF(x, box.top(), 10, box.height()), row.open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
               theme::black(0.4), 9);
    x += 10 + 8;
    const QStringList totals = LedgerRowsModel::accountTotalTexts(account);
    int right = box.left() + box.width();
    // Drawn from last to first so that they read 0, 1, 2 from left to right; only the ending
    // balance is coloured by its sign. The final gap of 8 separates the totals from the name,
    // which is shortened to the room left.
    drawRightAligned(painter, right, box, totals[2], styleFont(TextStyle::Caption, QFont::Bold), signColour(account.endingCents < 0), 12);
    drawRightAligned(painter, right, box, totals[1], styleFont(TextStyle::Caption), theme::black(0.5), 12);
    drawRightAligned(painter, right, box, totals[0], styleFont(TextStyle::Caption), theme::black(0.5), 8);
    const QFont nameFont = styleFont(TextStyle::Callout, QFont::Bold);
    painter.setFont(nameFont);
    painter.setPen(theme::black(0.85));
    const int room = std::max(0, right - x);
    painter.drawText(QRect(x, box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     fitText(QFontMetrics(nameFont), qstr(account.displayName()), room));

    if (const QRect eraser = partRect(item, row, Part::eraser); !eraser.isNull())
        drawSymbol(painter, QRectF(eraser), QStringLiteral("eraser"), orange(), 13);
    drawSymbol(painter, QRectF(partRect(item, row, Part::merge)), QStringLiteral("arrow.triangle.merge"), theme::accent(), 13);

    if (row.open) {
        const QRect card = accountCardRect(item, row);
        painter.setPen(QPen(theme::black(0.08), 1));
        const qreal y = item.top() + row.contentTop + LedgerRowsModel::kAccountHeaderHeight + 0.5;
        painter.drawLine(QPointF(card.left() + 14, y), QPointF(card.left() + card.width() - 14, y));
    }
}

// Uses the same card and columnsFor as paintLine, which keeps the titles above their cells. The
// selection and actions columns have no title.
void LedgerRowDelegate::paintColumnHeader(QPainter& painter, const QRect& item, const Row& row) const
{
    const QRect card = accountCardRect(item, row);
    const RowColumns c = columnsFor(card);
    // Leaves 8 pixels above the titles and 4 below them.
    const QRect header(card.left(), item.top() + row.contentTop + 8, card.width(), LedgerRowsModel::kColumnHeaderHeight - 12);
    painter.setFont(styleFont(TextStyle::Caption2, QFont::Bold));
    painter.setPen(theme::black(0.4));
    const auto title = [&](int x, int width, Qt::Alignment align, const QString& text) {
        painter.drawText(QRect(x, header.top(), width, header.height()), align | Qt::AlignVCenter | Qt::TextDontClip, text);
    };
    title(c.date, kDateWidth, Qt::AlignLeft, QStringLiteral("Date"));
    title(c.label, c.labelWidth, Qt::AlignLeft, QStringLiteral("Libellé"));
    title(c.debit, kDebitWidth, Qt::AlignRight, QStringLiteral("Débit"));
    title(c.credit, kCreditWidth, Qt::AlignRight, QStringLiteral("Crédit"));
    title(c.balance, kBalanceWidth, Qt::AlignRight, QStringLiteral("Solde"));
}

void LedgerRowDelegate::paintLine(QPainter& painter, const QRect& item, const Row& row, bool hovered) const
{
    const LedgerDisplayLine& display = row.displayLine();
    const AccountingLedgerLineDto& line = display.line();
    const QRect r = partRect(item, row, Part::row);
    const RowColumns c = columnsFor(accountCardRect(item, row));
    // Read from the view model on each paint, so a change of selection shows once the row is
    // repainted. If the view model is gone, nothing counts as selected.
    const bool selected = m_vm && m_vm->selectedLineIds().count(line.lineId);
    const QColor background = lineBackground(row, selected, hovered);
    if (background.alpha() > 0)
        fillContinuousRoundedRect(painter, r, 8, background);
    if (!display.isLettered())
        drawSymbol(painter, QRectF(c.selection, r.top(), 12, r.height()), selectionSymbol(row, selected),
                   selected ? theme::accent() : theme::black(0.25), 11);

    // The cells are used by position: date, label, debit, credit, balance.
    const QStringList cells = LedgerRowsModel::lineCellTexts(display);
    const QFont captionFont = styleFont(TextStyle::Caption);
    painter.setFont(captionFont);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(c.date, r.top(), kDateWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, cells[0]);

    const QRect badge = partRect(item, row, Part::badge);
    // On a lettered line this recovers the text width partRect allotted before the badge. With an
    // empty label the badge sits at the column's start and the difference is -6, hence the floor
    // at 0.
    const int labelRoom = std::max(0, display.isLettered() ? badge.left() - 6 - c.label : c.labelWidth - 6);
    painter.setPen(theme::black(0.78));
    painter.drawText(QRect(c.label, r.top(), labelRoom, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     fitText(QFontMetrics(captionFont), cells[1], labelRoom));
    if (display.isLettered()) {
        const QFont badgeFont = styleFont(TextStyle::Caption2, QFont::Bold);
        drawCapsule(painter, QRectF(badge), green(0.15));
        painter.setFont(badgeFont);
        painter.setPen(green());
        const QString code = letterCodeOf(row);
        const int codeWidth = QFontMetrics(badgeFont).horizontalAdvance(code);
        painter.drawText(QRect(badge.left() + 5, badge.top(), codeWidth, badge.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         code);
        // The cross starts after the 5 pixels of padding, the code and the gap of 3, filling the 9
        // pixels partRect reserved for it.
        drawSymbol(painter, QRectF(badge.left() + 5 + codeWidth + 3, badge.top(), 9, badge.height()), QStringLiteral("xmark.circle.fill"),
                   green(), 9);
    }

    painter.setFont(captionFont);
    painter.setPen(theme::black(0.72));
    painter.drawText(QRect(c.debit, r.top(), kDebitWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, cells[2]);
    painter.drawText(QRect(c.credit, r.top(), kCreditWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, cells[3]);
    painter.setFont(styleFont(TextStyle::Caption, QFont::Bold));
    painter.setPen(balanceColour(row));
    painter.drawText(QRect(c.balance, r.top(), kBalanceWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, cells[4]);
    // The pencil is faint at rest and takes the accent colour while the pointer is anywhere on the
    // line, not just on the symbol.
    if (hasPencil(row))
        drawSymbol(painter, QRectF(partRect(item, row, Part::pencil)), QStringLiteral("pencil.circle"),
                   hovered ? theme::accent() : theme::black(0.18), 14);
}

} // namespace vermix
