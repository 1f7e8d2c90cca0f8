/*
 * Draws one account's lines as a table and turns mouse and keyboard input into lettering actions.
 * Painting, hit testing and tooltips share the same geometry functions (columnsFor, rowRect,
 * badgeRect, pencilRect), so what is drawn and what reacts stay aligned as the width changes. A
 * click or a key on a row ends in activate(), which calls the view model or asks the tab for its
 * popover. The lines come from the widget's own m_account, while the selected line ids are read
 * from the view model whenever they are needed. The view model is held by a QPointer and tested
 * before use, because it may be destroyed first.
 */
#include "Views/Accounting/LedgerLinesView.hpp"

#include "Views/Accounting/LedgerTab.hpp"
#include "Views/Accounting/AccountingStyle.hpp"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace vermix {

using namespace accountingui;

namespace {

// Row cells, left to right: selection, date, label (the rest), debit, credit, balance, actions.
constexpr int kRowPadH = 14;
constexpr int kSelectionWidth = 20;
constexpr int kDateWidth = 76;
constexpr int kDebitWidth = 80;
constexpr int kCreditWidth = 80;
constexpr int kBalanceWidth = 88;
constexpr int kActionsWidth = 28;

// Left edges of the cells in widget coordinates, plus the one width that is not a constant.
struct RowColumns {
    int selection, date, label, labelWidth, debit, credit, balance, actions;
};

// Fixed cells are laid from both edges inwards and the label takes what is left. At width 640 the
// label starts at 110 and debit at 350, so labelWidth is 240. Below a width of 400 the fixed cells
// overlap and labelWidth stays at 0 instead of going negative.
RowColumns columnsFor(int width)
{
    RowColumns c {};
    c.selection = kRowPadH;
    c.date = c.selection + kSelectionWidth;
    c.label = c.date + kDateWidth;
    const int right = width - kRowPadH;
    c.actions = right - kActionsWidth;
    c.balance = c.actions - kBalanceWidth;
    c.credit = c.balance - kCreditWidth;
    c.debit = c.credit - kDebitWidth;
    c.labelWidth = std::max(0, c.debit - c.label);
    return c;
}

// Zero and negative amounts give an empty cell, so a line with a debit only shows nothing under
// credit.
QString amountOrEmpty(double value)
{
    return value > 0 ? accountingAmount(value) : QString();
}

QString letterCodeOf(const LedgerDisplayLine& line)
{
    return qstr(line.line().letterCode.value_or(""));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lines of an account
// ---------------------------------------------------------------------------------------------

LedgerLinesView::LedgerLinesView(AccountingViewModel& vm, LedgerTab& tab, LedgerAccountGroup account, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_tab(tab)
    , m_account(std::move(account))
{
    // Without tracking, Qt sends move events only while a button is held, and neither the hover
    // tint nor the cursor would follow the pointer.
    setMouseTracking(true);
    // The height must stay at sizeHint(), since the rows are placed at fixed offsets; only the
    // width may stretch.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Lignes du compte ") + qstr(m_account.displayName()));
    setAccessibleDescription(QStringLiteral("Flèches : changer de ligne. Espace ou Entrée : sélectionner pour le lettrage. "
                                            "L : lettrer la sélection. Suppr : délettrer. F2 : reclasser. Échap : annuler la sélection."));
}

// Spacing is counted between rows and not after the last one: three rows give 26 + 3 * 28 + 2 * 2
// = 114. An account without lines is just its header.
QSize LedgerLinesView::sizeHint() const
{
    const int rows = rowCount();
    return QSize(640, kHeaderHeight + rows * kRowHeight + std::max(0, rows - 1) * kRowSpacing);
}

QSize LedgerLinesView::minimumSizeHint() const
{
    return QSize(480, sizeHint().height());
}

// Does not check the row number. Rows repeat every 30 pixels under the header, so row 2 starts at
// 26 + 2 * 30 = 86.
QRect LedgerLinesView::rowRect(int row) const
{
    return QRect(0, kHeaderHeight + row * (kRowHeight + kRowSpacing), width(), kRowHeight);
}

// The badge follows the label text, so its place depends on the measured text as well as on the
// width. paintEvent() and hit() both rely on this result.
QRect LedgerLinesView::badgeRect(int row) const
{
    if (row < 0 || row >= rowCount() || !m_account.lines[std::size_t(row)].isLettered())
        return {};
    const auto& line = m_account.lines[std::size_t(row)];
    const RowColumns c = columnsFor(width());
    const QFontMetrics badgeMetrics(styleFont(TextStyle::Caption2, QFont::Bold));
    const int iconSide = 9;
    // Left padding, letter code, gap, cross icon, right padding. paintEvent() places the code and
    // the icon with the same 5, 3 and 9, so these numbers must change together.
    const int badgeWidth = 5 + badgeMetrics.horizontalAdvance(letterCodeOf(line)) + 3 + iconSide + 5;
    const int badgeHeight = badgeMetrics.height() + 2;
    const QFontMetrics labelMetrics(styleFont(TextStyle::Caption));
    // The label gives way so that the badge stays inside its column, with 6 pixels on either side.
    // With labelWidth 240 and a badge of 40, the text gets at most 188; the badge then starts at
    // 110 + 188 + 6 = 304 and ends 6 pixels before debit at 350.
    const int room = std::max(0, c.labelWidth - badgeWidth - 6 - 6);
    const int textWidth = std::min(labelMetrics.horizontalAdvance(qstr(line.line().labelDisplay())), room);
    const QRect r = rowRect(row);
    // Without any label text the badge moves to the column's left edge, with no gap before it.
    const int x = c.label + textWidth + (textWidth > 0 ? 6 : 0);
    return QRect(x, r.center().y() - badgeHeight / 2 + 1, badgeWidth, badgeHeight);
}

bool LedgerLinesView::hasPencil(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    const auto& line = m_account.lines[std::size_t(row)];
    // rfind with position 0 tests the prefix alone: an account number 5121 has no pencil, 45121
    // may have one.
    return !line.isLettered() && m_account.accountNumber.rfind("512", 0) != 0;
}

QRect LedgerLinesView::pencilRect(int row) const
{
    if (!hasPencil(row))
        return {};
    const RowColumns c = columnsFor(width());
    const QRect r = rowRect(row);
    // The whole actions cell reacts, 28 by 28 pixels, although the glyph drawn in it is smaller.
    return QRect(c.actions, r.top(), kActionsWidth, r.height());
}

// Speaks of selecting, so a lettered line gets an empty text: a click on such a row selects
// nothing.
QString LedgerLinesView::rowToolTip(int row) const
{
    if (row < 0 || row >= rowCount() || m_account.lines[std::size_t(row)].isLettered())
        return {};
    return QStringLiteral("Cliquer pour sélectionner cette ligne en vue d'un lettrage manuel");
}

QString LedgerLinesView::badgeToolTip(int row) const
{
    if (row < 0 || row >= rowCount() || !m_account.lines[std::size_t(row)].isLettered())
        return {};
    return QStringLiteral("Ligne lettrée (") + letterCodeOf(m_account.lines[std::size_t(row)])
        + QStringLiteral(") — cliquer pour délettrer ce rapprochement.");
}

// The first match wins: selection, then hover, then the stripe on odd rows. The row must be in
// range, as it is not checked here.
QColor LedgerLinesView::rowBackground(int row) const
{
    const auto& line = m_account.lines[std::size_t(row)];
    if (m_vm && m_vm->selectedLineIds().count(line.line().lineId))
        return theme::accent(0.12);
    if (m_hovered == row)
        return theme::accent(0.05);
    if (row % 2 == 1)
        return theme::black(0.018);
    // Zero alpha tells paintEvent() to skip the fill.
    return Qt::transparent;
}

QString LedgerLinesView::selectionSymbol(int row) const
{
    const auto& line = m_account.lines[std::size_t(row)];
    if (line.isLettered())
        return {};
    const bool selected = m_vm && m_vm->selectedLineIds().count(line.line().lineId);
    return selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

// Follows the column order of the painted row. A zero debit or credit is blank, while the balance
// is written even at zero. The row must be in range.
QStringList LedgerLinesView::cellTexts(int row) const
{
    const auto& line = m_account.lines[std::size_t(row)];
    return {qstr(line.line().entryDate.value_or("")), qstr(line.line().labelDisplay()), amountOrEmpty(line.line().debit),
            amountOrEmpty(line.line().credit), accountingCents(line.balanceCents)};
}

QColor LedgerLinesView::balanceColour(int row) const
{
    // The flag is true for a balance below zero, so a balance of exactly zero takes the same
    // colour as a positive one.
    return signColour(m_account.lines[std::size_t(row)].balanceCents < 0);
}

void LedgerLinesView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Computed once per paint and used for the header and the rows alike, which keeps titles above
    // their cells.
    const RowColumns c = columnsFor(width());

    // Column header.
    const QRect header(0, 8, width(), kHeaderHeight - 12);
    painter.setFont(styleFont(TextStyle::Caption2, QFont::Bold));
    painter.setPen(theme::black(0.4));
    painter.drawText(QRect(c.date, header.top(), kDateWidth, header.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QStringLiteral("Date"));
    painter.drawText(QRect(c.label, header.top(), c.labelWidth, header.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QStringLiteral("Libellé"));
    painter.drawText(QRect(c.debit, header.top(), kDebitWidth, header.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     QStringLiteral("Débit"));
    painter.drawText(QRect(c.credit, header.top(), kCreditWidth, header.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     QStringLiteral("Crédit"));
    painter.drawText(QRect(c.balance, header.top(), kBalanceWidth, header.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     QStringLiteral("Solde"));

    const QFont captionFont = styleFont(TextStyle::Caption);
    const QFontMetrics captionMetrics(captionFont);
    const QFont boldCaption = styleFont(TextStyle::Caption, QFont::Bold);
    const QFont badgeFont = styleFont(TextStyle::Caption2, QFont::Bold);
    for (int row = 0; row < rowCount(); ++row) {
        const QRect r = rowRect(row);
        // Only rows touching the exposed area are drawn. This is what keeps scrolling cheap in a
        // long account.
        if (!r.intersects(event->rect()))
            continue;
        const auto& display = m_account.lines[std::size_t(row)];
        const auto& line = display.line();
        const QColor background = rowBackground(row);
        if (background.alpha() > 0)
            painter.fillPath(continuousRoundedRect(QRectF(r), 8), background);

        const bool selected = m_vm && m_vm->selectedLineIds().count(line.lineId);
        // A lettered line cannot be selected, so its selection cell stays blank.
        if (!display.isLettered())
            drawSymbol(painter, QRectF(c.selection, r.top(), 12, r.height()), selectionSymbol(row),
                       selected ? theme::accent() : theme::black(0.25), 11);

        painter.setFont(captionFont);
        painter.setPen(theme::black(0.45));
        painter.drawText(QRect(c.date, r.top(), kDateWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         qstr(line.entryDate.value_or("")));

        const QRect badge = badgeRect(row);
        // Takes the text's room back from the badge's position, so the label is shortened exactly
        // where badgeRect() assumed. With no text the badge sits at the label's edge, the
        // difference is -6 and the room becomes 0.
        const int labelRoom = display.isLettered() ? std::max(0, badge.left() - 6 - c.label) : c.labelWidth - 6;
        painter.setPen(theme::black(0.78));
        painter.drawText(QRect(c.label, r.top(), std::max(0, labelRoom), r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(captionMetrics, qstr(line.labelDisplay()), std::max(0, labelRoom)));
        // The parts of the badge are placed with the paddings that badgeRect() added up.
        if (display.isLettered()) {
            drawCapsule(painter, QRectF(badge), green(0.15));
            painter.setFont(badgeFont);
            painter.setPen(green());
            const QString code = letterCodeOf(display);
            const int codeWidth = QFontMetrics(badgeFont).horizontalAdvance(code);
            painter.drawText(QRect(badge.left() + 5, badge.top(), codeWidth, badge.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             code);
            drawSymbol(painter, QRectF(badge.left() + 5 + codeWidth + 3, badge.top(), 9, badge.height()),
                       QStringLiteral("xmark.circle.fill"), green(), 9);
        }

        // The badge may have changed font and pen, so both are set again before the amounts.
        painter.setFont(captionFont);
        painter.setPen(theme::black(0.72));
        painter.drawText(QRect(c.debit, r.top(), kDebitWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         amountOrEmpty(line.debit));
        painter.drawText(QRect(c.credit, r.top(), kCreditWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         amountOrEmpty(line.credit));
        painter.setFont(boldCaption);
        painter.setPen(balanceColour(row));
        painter.drawText(QRect(c.balance, r.top(), kBalanceWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         accountingCents(display.balanceCents));

        // m_hovered is empty when the pointer is on no row, and an empty optional equals no row
        // number.
        if (hasPencil(row))
            drawSymbol(painter, QRectF(pencilRect(row)), QStringLiteral("pencil.circle"),
                       m_hovered == row ? theme::accent() : theme::black(0.18), 14);
        // The ring shows where the keys act, so it is drawn only while the widget has the focus.
        // The inset of 0.75 is half the pen's width and keeps the stroke inside the row.
        if (hasFocus() && row == m_current) {
            painter.setPen(QPen(theme::accent(0.7), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(continuousRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 8));
        }
    }
}

// Finds the row and the part under a point. The header and the 2 pixel gaps between rows belong to
// no row and give {-1, none}.
std::pair<int, LedgerLinesView::Part> LedgerLinesView::hit(const QPoint& pos) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (!rowRect(row).contains(pos))
            continue;
        // Badge and pencil lie inside the row, so they are tested first; the row would otherwise
        // claim their clicks. For a line without one of them the rectangle is empty and contains
        // no point.
        if (badgeRect(row).contains(pos))
            return {row, Part::badge};
        if (pencilRect(row).contains(pos))
            return {row, Part::pencil};
        return {row, Part::row};
    }
    return {-1, Part::none};
}

void LedgerLinesView::setHovered(std::optional<int> row)
{
    // Mouse moves arrive in great number; repainting only when the row changes avoids a full
    // update for each of them.
    if (row == m_hovered)
        return;
    m_hovered = row;
    update();
}

void LedgerLinesView::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, part] = hit(event->position().toPoint());
    setHovered(row >= 0 ? std::optional<int>(row) : std::nullopt);
    // The part is tested before the line is read, because row is -1 when the part is none.
    const bool clickable = part == Part::badge || part == Part::pencil
        || (part == Part::row && !m_account.lines[std::size_t(row)].isLettered());
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LedgerLinesView::leaveEvent(QEvent*)
{
    setHovered(std::nullopt);
}

// A press only records where it happened; the action waits for the release.
void LedgerLinesView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = hit(event->position().toPoint());
}

void LedgerLinesView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto released = hit(event->position().toPoint());
    // Reading and clearing m_pressed in one step means one press can trigger at most one action.
    const auto pressed = std::exchange(m_pressed, {-1, Part::none});
    // Row and part must both match, so a press can be abandoned by dragging off the badge. The
    // test on the row number rules out a press and release that both fell between rows.
    if (released.first >= 0 && released == pressed) {
        m_current = released.first;
        activate(released.first, released.second);
    }
}

// Common end of mouse and keyboard actions. The badge case does not test that the line is
// lettered: hit() finds no badge on other lines, and keyPressEvent() tests it before calling.
void LedgerLinesView::activate(int row, Part part)
{
    if (!m_vm || row < 0 || row >= rowCount())
        return;
    const LedgerDisplayLine& line = m_account.lines[std::size_t(row)];
    switch (part) {
    case Part::badge:
        m_vm->unletterLine(line);
        break;
    case Part::pencil: {
        const QRect pencil = pencilRect(row);
        // The popover gets its anchor in screen coordinates, so the pencil's corner is mapped and
        // its size kept.
        m_tab.openPopover(m_account, line.line().lineId, QRect(mapToGlobal(pencil.topLeft()), pencil.size()));
        break;
    }
    case Part::row:
        if (!line.isLettered())
            m_vm->toggleLineSelection(line, m_account.accountNumber);
        break;
    case Part::none:
        break;
    }
}

// Accepts numbers outside the range, so callers can pass m_current - 1 or m_current + page and
// stop at the first or last row.
void LedgerLinesView::setCurrentRow(int row)
{
    // std::clamp needs its lower bound not above the upper one; with no rows it would get 0 and
    // -1.
    if (rowCount() == 0)
        return;
    row = std::clamp(row, 0, rowCount() - 1);
    // The scrolling below runs even when the row is unchanged, which focusInEvent() uses to bring
    // the current row back into sight.
    if (row != m_current) {
        m_current = row;
        update();
    }
    // Keep the row in sight inside the screen's scrolling area.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            if (QWidget* content = area->widget()) {
                const QRect r = rowRect(row);
                const QPoint centre = mapTo(content, r.center());
                // The margin is counted from the row's centre: 28 pixels up and down cover the 14
                // pixel halves of the row and leave 14 more around it.
                area->ensureVisible(centre.x(), centre.y(), 0, r.height());
            }
            break;
        }
    }
}

void LedgerLinesView::letterSelection()
{
    if (!m_vm || m_vm->isManualLettering())
        return;
    if (m_vm->selectionAccountNumber() != m_account.accountNumber || m_vm->selectedLineIds().size() < 2
        || m_vm->selectionBalanceCents(m_account) != 0)
        return;
    m_vm->letterSelection();
}

void LedgerLinesView::keyPressEvent(QKeyEvent* event)
{
    if (rowCount() == 0 || !m_vm) {
        QWidget::keyPressEvent(event);
        return;
    }
    // One row less than fits in the parent's height, so a row of the previous page stays visible:
    // a parent of 600 gives 600 / 30 - 1 = 19. A very low parent still moves by one.
    const int page = std::max(1, (parentWidget() ? parentWidget()->height() : height()) / (kRowHeight + kRowSpacing) - 1);
    const bool lettered = m_account.lines[std::size_t(m_current)].isLettered();
    switch (event->key()) {
    case Qt::Key_Up: setCurrentRow(m_current - 1); break;
    case Qt::Key_Down: setCurrentRow(m_current + 1); break;
    case Qt::Key_PageUp: setCurrentRow(m_current - page); break;
    case Qt::Key_PageDown: setCurrentRow(m_current + page); break;
    case Qt::Key_Home: setCurrentRow(0); break;
    case Qt::Key_End: setCurrentRow(rowCount() - 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (lettered) {
            // Keys that do not apply to the current row go to the base class, which leaves them to
            // the parent widgets.
            QWidget::keyPressEvent(event);
            return;
        }
        activate(m_current, Part::row);
        break;
    case Qt::Key_L: letterSelection(); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!lettered) {
            QWidget::keyPressEvent(event);
            return;
        }
        activate(m_current, Part::badge);
        break;
    case Qt::Key_F2:
        if (!hasPencil(m_current)) {
            QWidget::keyPressEvent(event);
            return;
        }
        activate(m_current, Part::pencil);
        break;
    case Qt::Key_Escape:
        // With nothing selected, Escape is not consumed and can still serve a surrounding widget.
        if (m_vm->selectedLineIds().empty()) {
            QWidget::keyPressEvent(event);
            return;
        }
        m_vm->clearSelection();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LedgerLinesView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    setCurrentRow(m_current);
    // Needed for the focus ring, since setCurrentRow() repaints only when the row changes.
    update();
}

void LedgerLinesView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool LedgerLinesView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, part] = hit(help->pos());
        QString text;
        if (part == Part::badge)
            text = plainToolTip(badgeToolTip(row));
        else if (part == Part::pencil)
            text = QStringLiteral("Reclasser cette ligne sur un autre compte");
        else if (part == Part::row)
            text = rowToolTip(row);
        // Moving from a part with a tooltip to a place without one must hide the old text.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace vermix
