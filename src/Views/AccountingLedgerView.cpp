/*
 * Presents the ledger as class cards holding account cards, with hand-painted line tables inside,
 * plus a merge dialog and a line-move popup. LedgerTab::refresh() drives it: a new ledger revision
 * rebuilds the class cards, then the cards refresh downwards and create their contents when first
 * opened. Clicks go the other way, as calls on the view model, which owns selection, expansion and
 * the merge state. The widgets therefore change their look on the next refresh, not in the click
 * handler.
 */
#include "Views/AccountingLedgerView.hpp"

#include "Models/NumberText.hpp"
#include "Views/AccountingView.hpp"
#include "Views/AccountingViewSupport.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace vermix {

using namespace accountingui;

namespace {

// Row cells, left to right: selection, date, label (the rest), debit, credit, balance, actions.
constexpr int kRowPadH = 14;
// These fixed widths and the two side paddings add up to 400 px; what the widget has beyond that
// goes to the label.
constexpr int kSelectionWidth = 20;
constexpr int kDateWidth = 76;
constexpr int kDebitWidth = 80;
constexpr int kCreditWidth = 80;
constexpr int kBalanceWidth = 88;
constexpr int kActionsWidth = 28;

// Left edges of the cells in widget coordinates, plus the width left for the label. Painting,
// badge placement and hit testing share it, so they cannot drift apart.
struct RowColumns {
    int selection, date, label, labelWidth, debit, credit, balance, actions;
};

// Places the first cells from the left edge and the amounts from the right edge; the label takes
// the gap. For a width of 640: selection 14, date 34, label 110, then actions 598, balance 510,
// credit 430, debit 350, which leaves 240 for the label.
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
    // Below 400 px the debit column would start left of the label, so the width is held at zero.
    c.labelWidth = std::max(0, c.debit - c.label);
    return c;
}

// Zero gives an empty cell, so the unused side of a debit or credit line stays blank; a negative
// value is blank as well.
QString amountOrEmpty(double value)
{
    return value > 0 ? accountingAmount(value) : QString();
}

// A line without a letter code gives an empty string, so callers can measure and draw the result
// without a test.
QString letterCodeOf(const LedgerDisplayLine& line)
{
    return qs(line.line().letterCode.value_or(""));
}

// Linear search by id. The pointer refers to an element of the group passed in, so the group must
// outlive it; null means the id is not in this account.
const LedgerDisplayLine* findLine(const LedgerAccountGroup& account, std::int64_t lineId)
{
    for (const auto& line : account.lines)
        if (line.line().lineId == lineId)
            return &line;
    return nullptr;
}

// Opens or closes a card's body with a 0.2 s ease-out change of its height.
void revealBody(QWidget* body, bool open, bool animated)
{
    // A second toggle may arrive during the 0.2 s run. Stopping an animation before its end does
    // not emit finished, so the old handler cannot impose its outdated state, and deleting it
    // frees the name for the next one.
    auto* running = body->findChild<QPropertyAnimation*>(QStringLiteral("reveal"), Qt::FindDirectChildrenOnly);
    if (running) {
        running->stop();
        delete running;
    }
    if (!animated) {
        // An interrupted animation may have left a height limit behind, so it is lifted here too
        // before the body is shown or hidden.
        body->setMaximumHeight(QWIDGETSIZE_MAX);
        body->setVisible(open);
        return;
    }
    // The opening animation grows to the height the layout asks for at this moment, so the body's
    // contents should exist before the call.
    const int full = body->sizeHint().height();
    auto* animation = new QPropertyAnimation(body, "maximumHeight", body);
    animation->setObjectName(QStringLiteral("reveal"));
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    if (open) {
        // The height is zeroed before the body is shown; the other way round it could flash at
        // full height first.
        body->setMaximumHeight(0);
        body->setVisible(true);
        animation->setStartValue(0);
        animation->setEndValue(full);
    } else {
        // Closing starts from the present height, so a body closed halfway through its opening
        // shrinks from where it stands.
        animation->setStartValue(body->height());
        animation->setEndValue(0);
    }
    // With the body as context object, the connection goes away with it, and so does the
    // animation, which is its child.
    QObject::connect(animation, &QPropertyAnimation::finished, body, [body, open] {
        // The limit must go once the run ends, or rows or a toolbar added later would be cut off
        // at the animated height. On closing, the body stays visible while it shrinks and is
        // hidden only here.
        body->setMaximumHeight(QWIDGETSIZE_MAX);
        body->setVisible(open);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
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
    // Without tracking, Qt sends move events only while a button is held, and the hover highlight
    // and cursor would not follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LedgerLinesView::sizeHint() const
{
    const int rows = rowCount();
    // One gap fewer than there are rows: 3 rows take 2 gaps. The max() keeps an empty account at
    // the header height instead of subtracting a gap.
    return QSize(640, kHeaderHeight + rows * kRowHeight + std::max(0, rows - 1) * kRowSpacing);
}

QSize LedgerLinesView::minimumSizeHint() const
{
    // The minimum height equals the full height, so a layout can narrow the table but not squeeze
    // rows out of it. At 480 px wide the label still gets 80.
    return QSize(480, sizeHint().height());
}

QRect LedgerLinesView::rowRect(int row) const
{
    // Plain arithmetic with no range check. The spacing between two rows belongs to neither, so a
    // click there hits nothing.
    return QRect(0, kHeaderHeight + row * (kRowHeight + kRowSpacing), width(), kRowHeight);
}

QRect LedgerLinesView::badgeRect(int row) const
{
    // The bounds are tested before the index is used. An empty rectangle contains no point, so
    // hit() can ask about any row without checking for a badge first.
    if (row < 0 || row >= rowCount() || !m_account.lines[std::size_t(row)].isLettered())
        return {};
    const auto& line = m_account.lines[std::size_t(row)];
    const RowColumns c = columnsFor(width());
    const QFontMetrics badgeMetrics(styleFont(TextStyle::Caption2, QFont::Bold));
    const int iconSide = 9;
    // Padding 5, code, gap 3, icon 9, padding 5: a code 20 px wide makes a badge of 42.
    // paintEvent() repeats these offsets when it draws the code and the icon, so change both
    // together.
    const int badgeWidth = 5 + badgeMetrics.horizontalAdvance(letterCodeOf(line)) + 3 + iconSide + 5;
    const int badgeHeight = badgeMetrics.height() + 2;
    const QFontMetrics labelMetrics(styleFont(TextStyle::Caption));
    // One 6 px gap goes between label and badge, the other before the debit column. With a 240 px
    // label cell and a 42 px badge, 186 px remain for the text.
    const int room = std::max(0, c.labelWidth - badgeWidth - 6 - 6);
    const int textWidth = std::min(labelMetrics.horizontalAdvance(qs(line.line().labelDisplay())), room);
    const QRect r = rowRect(row);
    // The badge follows the visible text. A label cut to 186 px that starts at 110 puts the badge
    // at 302 and its end at 344, 6 px short of a debit column at 350. An empty label gets no gap,
    // so the badge starts the cell.
    const int x = c.label + textWidth + (textWidth > 0 ? 6 : 0);
    return QRect(x, r.center().y() - badgeHeight / 2 + 1, badgeWidth, badgeHeight);
}

bool LedgerLinesView::hasPencil(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    const auto& line = m_account.lines[std::size_t(row)];
    // rfind with position 0 matches at the start only: "512000" returns 0 and has no pencil,
    // "411512" returns npos and keeps it. Lettered lines have no pencil in any account.
    return !line.isLettered() && m_account.accountNumber.rfind("512", 0) != 0;
}

QRect LedgerLinesView::pencilRect(int row) const
{
    if (!hasPencil(row))
        return {};
    const RowColumns c = columnsFor(width());
    const QRect r = rowRect(row);
    // The click target is the whole actions cell over the full row height, larger than the 14 px
    // symbol drawn in it.
    return QRect(c.actions, r.top(), kActionsWidth, r.height());
}

QString LedgerLinesView::rowToolTip(int row) const
{
    // A lettered line cannot be selected, so the invitation to click would be wrong; event()
    // treats the empty text as a reason to hide the tooltip.
    if (row < 0 || row >= rowCount() || m_account.lines[std::size_t(row)].isLettered())
        return {};
    return QStringLiteral("Cliquer pour sélectionner cette ligne en vue d'un lettrage manuel");
}

QString LedgerLinesView::badgeToolTip(int row) const
{
    // The reverse of rowToolTip(): only a lettered line has a badge to explain, and other rows or
    // bad indexes give an empty text.
    if (row < 0 || row >= rowCount() || !m_account.lines[std::size_t(row)].isLettered())
        return {};
    return QStringLiteral("Ligne lettrée (") + letterCodeOf(m_account.lines[std::size_t(row)])
        + QStringLiteral(") — cliquer pour délettrer ce rapprochement.");
}

// Picks one tint by priority: selection, then hover, then the stripe on odd rows. The row must be
// valid, as it is used as an index unchecked.
QColor LedgerLinesView::rowBackground(int row) const
{
    const auto& line = m_account.lines[std::size_t(row)];
    if (m_vm && m_vm->selectedLineIds().count(line.line().lineId))
        return theme::accent(0.12);
    // m_hovered is optional, and an empty optional equals no row, so nothing is highlighted once
    // the pointer has left.
    if (m_hovered == row)
        return theme::accent(0.05);
    if (row % 2 == 1)
        return theme::black(0.018);
    // paintEvent() tests for zero alpha and skips the fill on plain rows.
    return Qt::transparent;
}

QString LedgerLinesView::selectionSymbol(int row) const
{
    const auto& line = m_account.lines[std::size_t(row)];
    // Lettered lines take no part in manual selection, so they get no box at all rather than an
    // unticked one.
    if (line.isLettered())
        return {};
    const bool selected = m_vm && m_vm->selectedLineIds().count(line.line().lineId);
    return selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

// Texts in column order: date, label, debit, credit, balance. The label is the full one, while
// paintEvent() shortens it to the space available.
QStringList LedgerLinesView::cellTexts(int row) const
{
    const auto& line = m_account.lines[std::size_t(row)];
    return {qs(line.line().entryDate.value_or("")), qs(line.line().labelDisplay()), amountOrEmpty(line.line().debit),
            amountOrEmpty(line.line().credit), accountingCents(line.balanceCents)};
}

QColor LedgerLinesView::balanceColour(int row) const
{
    return signColour(m_account.lines[std::size_t(row)].balanceCents < 0);
}

// Draws from the same rectangle helpers that hit() uses, so what is seen and what can be clicked
// stay aligned. Selection is read from the view model at paint time, hence a plain update() is
// enough to show a change.
void LedgerLinesView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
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
        // Rows outside the exposed area are skipped, so a hover change or a scroll in a long
        // account does not pay for drawing text nobody sees.
        if (!r.intersects(event->rect()))
            continue;
        const auto& display = m_account.lines[std::size_t(row)];
        const auto& line = display.line();
        const QColor background = rowBackground(row);
        if (background.alpha() > 0)
            painter.fillPath(continuousRoundedRect(QRectF(r), 8), background);

        const bool selected = m_vm && m_vm->selectedLineIds().count(line.lineId);
        if (!display.isLettered())
            drawSymbol(painter, QRectF(c.selection, r.top(), 12, r.height()), selectionSymbol(row),
                       selected ? theme::accent() : theme::black(0.25), 11);

        painter.setFont(captionFont);
        painter.setPen(theme::black(0.45));
        painter.drawText(QRect(c.date, r.top(), kDateWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         qs(line.entryDate.value_or("")));

        const QRect badge = badgeRect(row);
        // A lettered label must stop 6 px before its badge: a badge at 302 and a label at 110
        // leave 186, the same room badgeRect() reckoned with. An empty label would give -6, which
        // the max() turns into 0. Other labels keep 6 px clear of the debit column.
        const int labelRoom = display.isLettered() ? std::max(0, badge.left() - 6 - c.label) : c.labelWidth - 6;
        painter.setPen(theme::black(0.78));
        painter.drawText(QRect(c.label, r.top(), std::max(0, labelRoom), r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(captionMetrics, qs(line.labelDisplay()), std::max(0, labelRoom)));
        if (display.isLettered()) {
            drawCapsule(painter, QRectF(badge), green(0.15));
            painter.setFont(badgeFont);
            painter.setPen(green());
            const QString code = letterCodeOf(display);
            // Measured with the badge font, as in badgeRect(); another font here would push the
            // icon out of the capsule.
            const int codeWidth = QFontMetrics(badgeFont).horizontalAdvance(code);
            painter.drawText(QRect(badge.left() + 5, badge.top(), codeWidth, badge.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             code);
            drawSymbol(painter, QRectF(badge.left() + 5 + codeWidth + 3, badge.top(), 9, badge.height()),
                       QStringLiteral("xmark.circle.fill"), green(), 9);
        }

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

        // The pencil is drawn on every row that allows a move, pale at first and in the accent
        // colour when the row is hovered.
        if (hasPencil(row))
            drawSymbol(painter, QRectF(pencilRect(row)), QStringLiteral("pencil.circle"),
                       m_hovered == row ? theme::accent() : theme::black(0.18), 14);
    }
}

// Turns a point into a row and the part of it that was struck. The header and the gaps between
// rows give {-1, none}, so callers must check the row before using it as an index.
std::pair<int, LedgerLinesView::Part> LedgerLinesView::hit(const QPoint& pos) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (!rowRect(row).contains(pos))
            continue;
        // Badge and pencil lie inside the row rectangle, so they are tested first; with the row
        // first, neither could ever be hit.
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
    // Move events arrive in quick succession, and without this test each of them would repaint the
    // table.
    if (row == m_hovered)
        return;
    m_hovered = row;
    update();
}

void LedgerLinesView::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, part] = hit(event->position().toPoint());
    setHovered(row >= 0 ? std::optional<int>(row) : std::nullopt);
    // Matches what activate() acts on: the body of a lettered row does nothing, so it keeps the
    // arrow cursor, while its badge still shows the hand.
    const bool clickable = part == Part::badge || part == Part::pencil
        || (part == Part::row && !m_account.lines[std::size_t(row)].isLettered());
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LedgerLinesView::leaveEvent(QEvent*)
{
    // No move event reports a position outside the widget, so the last row would stay highlighted
    // without this.
    setHovered(std::nullopt);
}

void LedgerLinesView::mousePressEvent(QMouseEvent* event)
{
    // Only the target is remembered here; the action waits for the release, which lets the user
    // back out by moving away.
    if (event->button() == Qt::LeftButton)
        m_pressed = hit(event->position().toPoint());
}

void LedgerLinesView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto released = hit(event->position().toPoint());
    // The stored press is cleared as it is read, so a release without a new press finds {-1, none}
    // and does nothing.
    const auto pressed = std::exchange(m_pressed, {-1, Part::none});
    // Row and part must both match. Pressing on the pencil and letting go on the label of the same
    // row is no click, and neither is a drag to another row.
    if (released.first >= 0 && released == pressed)
        activate(released.first, released.second);
}

// Carries out a click on one part of a row. An index outside the account or a view model that is
// gone makes it do nothing.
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
        // The popup is a top-level window placed in screen coordinates, so the pencil's corner is
        // mapped to global; its size needs no mapping.
        m_tab.openPopover(m_account, line.line().lineId, QRect(mapToGlobal(pencil.topLeft()), pencil.size()));
        break;
    }
    case Part::row:
        // Selection passes the account number along with the line, which lets the view model know
        // which account the selection belongs to.
        if (!line.isLettered())
            m_vm->toggleLineSelection(line, m_account.accountNumber);
        break;
    case Part::none:
        break;
    }
}

bool LedgerLinesView::event(QEvent* event)
{
    // The text depends on the row and part under the pointer, so it is worked out at the moment of
    // the request instead of through one fixed setToolTip().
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
        // Moving from a row with a tooltip to a spot without one must take the old text down.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // The request is dealt with, so QWidget's own tooltip handling is bypassed.
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------------
// Selection toolbar
// ---------------------------------------------------------------------------------------------

SelectionToolbar::SelectionToolbar(AccountingViewModel& vm, LedgerAccountGroup account, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_account(std::move(account))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    m_count = theme::makeLabel(QString(), styleFont(TextStyle::Caption, QFont::Bold), theme::black(0.75));
    layout->addWidget(m_count);
    m_balance = theme::makeLabel(QString(), styleFont(TextStyle::Caption, QFont::Bold), green());
    layout->addWidget(m_balance);
    layout->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), styleFont(TextStyle::Caption), theme::black(0.5));
    // Both handlers below only call the view model; the labels and button states follow when
    // refresh() is next called.
    layout->addWidget(m_cancel);
    m_letter = new GlassPrimaryButton(QStringLiteral("Lettrer la sélection"));
    layout->addWidget(m_letter);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->clearSelection();
    });
    connect(m_letter, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->letterSelection();
    });
    // The labels start empty and get their first texts here.
    refresh();
}

// Reads the whole state from the view model again and keeps nothing between calls, so it can be
// called any number of times.
void SelectionToolbar::refresh()
{
    if (!m_vm)
        return;
    const std::size_t count = m_vm->selectedLineIds().size();
    m_count->setText(qs(numtext::integer(std::int64_t(count))) + QStringLiteral(" ligne(s) sélectionnée(s)"));
    // Asked for this toolbar's own account. Whole cents make the test for zero exact, which an
    // amount in floating point could not promise.
    const std::int64_t cents = m_vm->selectionBalanceCents(m_account);
    const bool balanced = cents == 0;
    m_balance->setText(QStringLiteral("Solde : ") + accountingCents(cents) + QStringLiteral(" €"));
    theme::setTextColor(m_balance, balanced ? green() : red());
    const bool lettering = m_vm->isManualLettering();
    // Three conditions at once: the lines cancel out, there are at least two, and no run is under
    // way. With +80.00, -50.00 and -30.00 the sum is 0 and the button is on; without the last line
    // it stands at 3000 cents and is off.
    m_letter->setEnabled(balanced && count >= 2 && !lettering);
    m_letter->setProgressVisible(lettering);
    // An empty caption leaves the button to the progress indicator during the run.
    m_letter->setText(lettering ? QString() : QStringLiteral("Lettrer la sélection"));
}

void SelectionToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), theme::accent(0.08));
}

// ---------------------------------------------------------------------------------------------
// Header button
// ---------------------------------------------------------------------------------------------

LedgerHeaderButton::LedgerHeaderButton(int height, Painter painter, QWidget* parent)
    : QAbstractButton(parent)
    , m_height(height)
    , m_painter(std::move(painter))
{
    setCursor(Qt::PointingHandCursor);
    // The header stretches with its card while its height stays at the value given to the
    // constructor.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LedgerHeaderButton::sizeHint() const
{
    return QSize(400, m_height);
}

QSize LedgerHeaderButton::minimumSizeHint() const
{
    return QSize(200, m_height);
}

// Leaves all drawing to the callback and draws no frame or focus mark of its own; click and
// keyboard handling come from QAbstractButton. The callback runs at each repaint, so update() is
// enough to show new state.
void LedgerHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A button built with an empty callback stays blank.
    if (m_painter)
        m_painter(painter, rect());
}

// ---------------------------------------------------------------------------------------------
// Account card
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kAccountHeaderHeight = 39;

// Draws text ending at right, then moves right past the text and the spacing, so that calls chain
// from right to left. With right at 600, a text 80 wide and spacing 12, it covers 520 to 600 and
// leaves right at 508.
void drawRightAligned(QPainter& painter, int& right, const QRect& row, const QString& text, const QFont& f,
                      const QColor& colour, int spacing)
{
    const int w = QFontMetrics(f).horizontalAdvance(text);
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(QRect(right - w, row.top(), w, row.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
    right -= w + spacing;
}

} // namespace

LedgerAccountCard::LedgerAccountCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerAccountGroup& account,
                                     QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_tab(tab)
    , m_account(account)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 0);
    header->setSpacing(10);
    // The callback asks isOpen() and totalTexts() at each paint, so the chevron follows the view
    // model as soon as the header is updated. Capturing this works because the header is a child
    // of the card.
    m_header = new LedgerHeaderButton(kAccountHeaderHeight, [this](QPainter& painter, const QRect& box) {
        const bool open = isOpen();
        int x = box.left();
        drawSymbol(painter, QRectF(x, box.top(), 10, box.height()),
                   open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), theme::black(0.4), 9);
        x += 10 + 8;
        const QStringList totals = totalTexts();
        int right = box.right();
        // Drawn from the right edge inwards: balance, credit, debit. On screen they read in the
        // opposite order, debit first.
        drawRightAligned(painter, right, box, totals[2], styleFont(TextStyle::Caption, QFont::Bold),
                         signColour(m_account.endingCents < 0), 12);
        drawRightAligned(painter, right, box, totals[1], styleFont(TextStyle::Caption), theme::black(0.5), 12);
        drawRightAligned(painter, right, box, totals[0], styleFont(TextStyle::Caption), theme::black(0.5), 8);
        const QFont nameFont = styleFont(TextStyle::Callout, QFont::Bold);
        painter.setFont(nameFont);
        painter.setPen(theme::black(0.85));
        // The totals are drawn in full, and the name is shortened to what they leave over, down to
        // nothing in a very narrow card.
        const int room = std::max(0, right - x);
        painter.drawText(QRect(x, box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(QFontMetrics(nameFont), qs(m_account.displayName()), room));
    });
    header->addWidget(m_header, 1);
    m_eraser = symbolButton(QStringLiteral("eraser"), orange(), 13,
                            QStringLiteral("Délettrer tout le compte (annule tous les rapprochements de ce compte)"));
    // Decided once, when the card is built; refresh() does not look at it again. The button
    // appears or goes when a new ledger revision rebuilds the cards.
    m_eraser->setVisible(m_account.hasLetteredLine());
    header->addWidget(m_eraser);
    m_merge = symbolButton(QStringLiteral("arrow.triangle.merge"), theme::accent(), 13,
                           QStringLiteral("Fusionner ce compte avec un autre (doublon)"));
    header->addWidget(m_merge);
    column->addLayout(header);

    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    // The 1 px top margin keeps the rows off the separator that paintEvent() draws along the
    // body's upper edge.
    m_bodyLayout->setContentsMargins(0, 1, 0, 10);
    m_bodyLayout->setSpacing(2);
    column->addWidget(m_body);
    // Starts closed. If the account is already expanded, the refresh() at the end of the
    // constructor opens it, without animation because the card is not on screen yet.
    m_body->setVisible(false);

    // The click changes only the view model's set of expanded accounts; the body itself opens or
    // closes in refresh().
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        if (m_vm)
            m_vm->toggleAccount(m_account.accountNumber);
    });
    connect(m_eraser, &QToolButton::clicked, this, &LedgerAccountCard::confirmUnletterAccount);
    connect(m_merge, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->openMergeSheet(m_account);
    });
    refresh();
}

// Expansion lives in the view model, so it survives the replacement of this card on a ledger
// reload. Without a view model the card counts as closed.
bool LedgerAccountCard::isOpen() const
{
    return m_vm && m_vm->expandedAccounts().count(m_account.accountNumber) > 0;
}

bool LedgerAccountCard::isSelectionOnThisAccount() const
{
    // The selection must also hold lines: an account number alone does not bring up the toolbar.
    return m_vm && m_vm->selectionAccountNumber() == m_account.accountNumber && !m_vm->selectedLineIds().empty();
}

// The order debit, credit, balance is relied on by the header callback, which picks the texts by
// index.
QStringList LedgerAccountCard::totalTexts() const
{
    return {QStringLiteral("D ") + accountingCents(m_account.debitCents), QStringLiteral("C ") + accountingCents(m_account.creditCents),
            QStringLiteral("Solde ") + accountingCents(m_account.endingCents)};
}

// Brings the card in line with the view model: builds what is needed for the first time, opens or
// closes the body, then updates the toolbar and repaints.
void LedgerAccountCard::refresh()
{
    if (!m_vm)
        return;
    const bool open = isOpen();
    // The table is made when the account is first opened and then kept while hidden, so a ledger
    // with many accounts creates no table for those never looked at.
    if (open && !m_lines) {
        m_lines = new LedgerLinesView(*m_vm, m_tab, m_account);
        m_bodyLayout->addWidget(m_lines);
    }
    // Only a change of state reaches revealBody(); otherwise each refresh would restart the
    // animation.
    if (open != m_shownOpen) {
        // The first display and changes made while the card is off screen jump straight to the end
        // state; a visible card slides.
        revealBody(m_body, open, m_shownOnce && isVisible());
        m_shownOpen = open;
    }
    m_shownOnce = true;
    const bool toolbar = open && isSelectionOnThisAccount();
    if (toolbar && !m_toolbar) {
        m_toolbar = new SelectionToolbar(*m_vm, m_account);
        // The toolbar sits in a wrapper that supplies its margins, as the body's layout has none
        // at the sides.
        auto* inset = new QWidget;
        auto* insetLayout = new QHBoxLayout(inset);
        insetLayout->setContentsMargins(14, 6, 14, 0);
        insetLayout->addWidget(m_toolbar);
        m_bodyLayout->addWidget(inset);
    }
    if (m_toolbar) {
        // Hiding the wrapper removes the margins with the toolbar; hiding the toolbar alone would
        // leave an empty strip.
        m_toolbar->parentWidget()->setVisible(toolbar);
        if (toolbar)
            m_toolbar->refresh();
    }
    // The table is not told about selection changes and reads them while painting, so it has to be
    // repainted here.
    if (m_lines)
        m_lines->update();
    m_header->update();
}

void LedgerAccountCard::confirmUnletterAccount()
{
    // While a confirmation is open, another click on the eraser opens no second box.
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    // Plain text keeps Qt from reading characters in the account number as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Délettrer tout le compte"));
    box->setText(QStringLiteral("Délettrer tout le compte ") + qs(m_account.accountNumber) + QStringLiteral(" ?"));
    box->setInformativeText(QStringLiteral("Toutes les lignes lettrées de ce compte seront délettrées et les factures "
                                           "correspondantes repassées en \"Impayée\"."));
    QPushButton* confirm = box->addButton(QStringLiteral("Délettrer tout le compte"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    theme::setTextColor(confirm, red());
    // The box belongs to the window and can outlive this card, which a ledger reload deletes. The
    // handler therefore holds its own copy of the number and a guarded view-model pointer, and
    // never touches the card.
    const QPointer<AccountingViewModel> vm = m_vm;
    const std::string number = m_account.accountNumber;
    // Only the destructive button starts the change; the other button falls through and the box
    // simply closes.
    connect(box, &QMessageBox::buttonClicked, box, [vm, number, confirm](QAbstractButton* clicked) {
        if (clicked == confirm && vm)
            vm->unletterAccount(number);
    });
    m_confirmation = box;
    // open() returns at once, so the answer arrives through buttonClicked and nothing after this
    // line may rely on it.
    box->open();
}

void LedgerAccountCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 12), theme::white(0.55));
    // isHidden() reports the body's own state, while isVisible() would also be false when a parent
    // is hidden. The separator lasts until a closing animation hides the body.
    if (!m_body->isHidden()) {
        painter.setPen(QPen(theme::black(0.08), 1));
        const qreal y = m_body->geometry().top() + 0.5;
        painter.drawLine(QPointF(14, y), QPointF(width() - 14, y));
    }
}

// ---------------------------------------------------------------------------------------------
// Family section
// ---------------------------------------------------------------------------------------------

LedgerFamilySection::LedgerFamilySection(const QString& label, const LedgerFamilyGroup& family, QWidget* parent)
    : QWidget(parent)
{
    // Composed once from the family's totals and kept as text, so a change in the figures needs a
    // new section.
    m_totals = QStringLiteral("D ") + accountingCents(family.debitCents) + QStringLiteral(" · C ")
        + accountingCents(family.creditCents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(6, 0, 6, 0);
    header->addWidget(theme::makeLabel(label, styleFont(TextStyle::Caption, QFont::Bold), theme::accent()));
    header->addWidget(theme::makeLabel(QStringLiteral("(") + qs(numtext::integer(std::int64_t(family.accounts.size())))
                                           + QStringLiteral(")"),
                                       styleFont(TextStyle::Caption2), theme::black(0.4)));
    header->addStretch(1);
    header->addWidget(theme::makeLabel(m_totals, styleFont(TextStyle::Caption2, QFont::Bold), theme::black(0.5)));
    column->addLayout(header);
    // Left empty here: LedgerClassCard::buildBody() adds the account cards through
    // contentLayout().
    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    column->addLayout(m_content);
}

QString LedgerFamilySection::headerTotals() const
{
    return m_totals;
}

void LedgerFamilySection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 12), theme::accent(0.035));
}

// ---------------------------------------------------------------------------------------------
// Class card
// ---------------------------------------------------------------------------------------------

const std::map<std::int64_t, QString>& LedgerClassCard::classIcons()
{
    // Built at the first call and shared by all cards; the returned reference stays valid for the
    // life of the program.
    static const std::map<std::int64_t, QString> icons {
        {1, QStringLiteral("building.columns")}, {2, QStringLiteral("house")},
        {3, QStringLiteral("shippingbox")},      {4, QStringLiteral("person.2")},
        {5, QStringLiteral("banknote")},         {6, QStringLiteral("arrow.down.circle")},
        {7, QStringLiteral("arrow.up.circle")},  {8, QStringLiteral("archivebox")},
    };
    return icons;
}

QString LedgerClassCard::iconFor(std::int64_t classCode)
{
    const auto it = classIcons().find(classCode);
    // A class code outside 1 to 8, such as 9 or 0, gets the plain circle.
    return it == classIcons().end() ? QStringLiteral("circle") : it->second;
}

QString LedgerClassCard::accountCountText(std::size_t count)
{
    // The plural starts at two: "0 compte", "1 compte", "2 comptes".
    return qs(numtext::integer(std::int64_t(count))) + QStringLiteral(" compte") + (count > 1 ? QStringLiteral("s") : QString());
}

LedgerClassCard::LedgerClassCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerClassGroup& group, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_tab(tab)
    , m_classCode(group.classCode)
    , m_group(group)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString label = qs(group.label());
    const QString count = accountCountText(group.accountCount());
    const QString debit = accountingCents(group.debitCents);
    const QString credit = accountingCents(group.creditCents);
    const std::int64_t code = group.classCode;
    // The texts are formatted once and captured by value, while isOpen() is asked at each paint. A
    // header thus repaints cheaply, and its figures change only with a new card.
    m_header = new LedgerHeaderButton(61, [this, label, count, debit, credit, code](QPainter& painter, const QRect& box) {
        // A height of 61 less 16 px at top and bottom leaves 29, enough for the 26 px icon tile.
        const QRect inner = box.adjusted(16, 16, -16, -16);
        int x = inner.left();
        drawSymbol(painter, QRectF(x, inner.top(), 14, inner.height()),
                   isOpen() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), theme::black(0.35), 10);
        x += 14 + 12;
        // Centres the tile: inner runs from 16 to 44, its integer centre is 30, and 30 - 13 + 0.5
        // puts the tile at 17.5 to 43.5, level with the true middle at 30.5.
        const QRectF tile(x, inner.center().y() - 13 + 0.5, 26, 26);
        painter.fillPath(continuousRoundedRect(tile, 8), theme::accent(0.1));
        drawSymbol(painter, tile, iconFor(code), theme::accent(), 13);
        x += 26 + 12;

        // The two total columns, right-aligned.
        const QFont titleFont = styleFont(TextStyle::Caption2);
        const QFont amountFont = styleFont(TextStyle::Caption, QFont::Bold);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics amountMetrics(amountFont);
        const int columnHeight = titleMetrics.height() + amountMetrics.height();
        const int top = inner.center().y() - columnHeight / 2;
        // QRect::right() is the last pixel inside, one less than left plus width; adding 1 gives
        // the real edge to align to.
        int right = inner.right() + 1;
        // Laid out from the right, so credit comes first in the list and ends up rightmost. Each
        // column is as wide as the wider of its title and amount: a 30 px title over a 70 px
        // amount takes 70, and the next column ends 84 px further left.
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
        // Name, 1 px gap and account count are centred as one block, so the pair stays level with
        // the tile whatever the font heights.
        const int textHeight = QFontMetrics(labelFont).height() + 1 + QFontMetrics(countFont).height();
        const int textTop = inner.center().y() - textHeight / 2;
        const int room = std::max(0, right - x);
        painter.setFont(labelFont);
        painter.setPen(theme::black(0.88));
        painter.drawText(QRect(x, textTop, room, QFontMetrics(labelFont).height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(QFontMetrics(labelFont), label, room));
        painter.setFont(countFont);
        painter.setPen(theme::black(0.4));
        painter.drawText(QRect(x, textTop + QFontMetrics(labelFont).height() + 1, room, QFontMetrics(countFont).height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, count);
    });
    column->addWidget(m_header);

    // The body gets no layout yet, and refresh() takes the missing layout as the sign that its
    // contents are still to be built.
    m_body = new QWidget;
    m_body->setVisible(false);
    column->addWidget(m_body);

    connect(m_header, &QAbstractButton::clicked, this, [this] {
        if (m_vm)
            m_vm->toggleClass(m_classCode);
    });
    refresh();
}

bool LedgerClassCard::isOpen() const
{
    return m_vm && m_vm->expandedClasses().count(m_classCode) > 0;
}

// Creates the cards of the class. It must run once only, since a widget takes one layout, and with
// a live view model, which it dereferences unchecked; refresh() ensures both.
void LedgerClassCard::buildBody()
{
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(16, 17, 16, 16);
    column->setSpacing(14);
    for (const auto& family : m_group.families) {
        // A family with a label gets its own titled section; one without puts its account cards
        // straight into the class body, at the same level as the sections.
        if (family.label) {
            auto* section = new LedgerFamilySection(qs(*family.label), family);
            for (const auto& account : family.accounts) {
                auto* card = new LedgerAccountCard(*m_vm, m_tab, account);
                section->contentLayout()->addWidget(card);
                // Cards from all families go into one flat list, in display order, so refresh()
                // need not know which section holds them.
                m_accounts.push_back(card);
            }
            m_sections.push_back(section);
            column->addWidget(section);
        } else {
            for (const auto& account : family.accounts) {
                auto* card = new LedgerAccountCard(*m_vm, m_tab, account);
                column->addWidget(card);
                m_accounts.push_back(card);
            }
        }
    }
}

void LedgerClassCard::refresh()
{
    if (!m_vm)
        return;
    const bool open = isOpen();
    // Must come before revealBody(), which measures the body's size hint to find how far to open.
    if (open && !m_body->layout())
        buildBody();
    if (open != m_shownOpen) {
        revealBody(m_body, open, m_shownOnce && isVisible());
        m_shownOpen = open;
    }
    m_shownOnce = true;
    // Cards of a closed class are left as they are; the refresh that opens the class brings them
    // up to date in the same call.
    if (open)
        for (LedgerAccountCard* card : m_accounts)
            card->refresh();
    m_header->update();
    update();
}

void LedgerClassCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.fillPath(continuousRoundedRect(box, 16), theme::white(0.4));
    painter.setPen(QPen(theme::black(0.05), 1));
    // The outline sits half a pixel inside the fill, and its radius is smaller by the same half,
    // so both curves keep the same centre.
    painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 15.5));
    if (!m_body->isHidden()) {
        painter.setPen(QPen(theme::black(0.08), 1));
        const qreal y = m_body->geometry().top() + 0.5;
        painter.drawLine(QPointF(16, y), QPointF(width() - 16, y));
    }
}

// ---------------------------------------------------------------------------------------------
// Merge sheet
// ---------------------------------------------------------------------------------------------

namespace {

// One candidate: its display name … its ending balance.
class CandidateButton : public QPushButton {
public:
    CandidateButton(QString name, QString balance, QWidget* parent = nullptr)
        : QPushButton(parent)
        , m_name(std::move(name))
        , m_balance(std::move(balance))
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // The name is painted by hand and the button has no caption, so assistive tools would
        // otherwise find nothing to read out.
        setAccessibleName(m_name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QString name() const { return m_name; }
    // 16 is the 8 px padding above and below that paintEvent() takes off again; a font height of
    // 15 gives 31. rebuildCandidates() adds up these heights to size the list.
    QSize sizeHint() const override { return QSize(380, 16 + QFontMetrics(styleFont(TextStyle::Caption)).height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), theme::white(underMouse() ? 0.7 : 0.4));
        const QRect inner = rect().adjusted(8, 8, -8, -8);
        const QFont balanceFont = styleFont(TextStyle::Caption2);
        const int balanceWidth = QFontMetrics(balanceFont).horizontalAdvance(m_balance);
        painter.setFont(balanceFont);
        painter.setPen(theme::black(0.6));
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, m_balance);
        const QFont nameFont = styleFont(TextStyle::Caption);
        painter.setFont(nameFont);
        painter.setPen(theme::black(0.85));
        // The balance is never shortened, so the name gives way. At 380 px wide the inner width is
        // 364, and a 60 px balance leaves 296 for the name after the 8 px gap.
        const int room = std::max(0, inner.width() - balanceWidth - 8);
        painter.drawText(QRect(inner.left(), inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(QFontMetrics(nameFont), m_name, room));
    }

private:
    QString m_name;
    QString m_balance;
};

// Builds an icon with a text beside it. The label comes back through the text parameter so that
// the caller can fill it later; the row has no parent until the caller puts it in a layout.
QWidget* iconLine(const QString& symbol, const QColor& colour, QLabel*& text, const QFont& f)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    // Aligned to the top, so the icon stays beside the first line when the text wraps.
    layout->addWidget(symbolLabel(symbol, colour, QFontMetrics(f).height() - 2), 0, Qt::AlignTop);
    text = theme::makeLabel(QString(), f, colour);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

MergeAccountSheet::MergeAccountSheet(AccountingViewModel& vm, LedgerAccountGroup account, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_account(std::move(account))
{
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(theme::makeLabel(QStringLiteral("Fusionner un compte en double"), styleFont(TextStyle::Title3, QFont::Bold),
                                       theme::black(0.9)));
    auto* source = theme::makeLabel(QStringLiteral("Compte source : ") + qs(m_account.displayName()), styleFont(TextStyle::Caption),
                                    theme::black(0.6));
    source->setWordWrap(true);
    column->addWidget(source);

    // Picking a target.
    m_picking = new QWidget;
    auto* picking = new QVBoxLayout(m_picking);
    picking->setContentsMargins(0, 0, 0, 0);
    picking->setSpacing(14);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Rechercher un compte…"));
    m_search->setClearButtonEnabled(false);
    picking->addWidget(m_search);
    m_noCandidate = theme::makeLabel(QStringLiteral("Aucun autre compte de même classe trouvé."), styleFont(TextStyle::Caption),
                                     theme::black(0.45));
    picking->addWidget(m_noCandidate);
    m_candidates = new QScrollArea;
    m_candidates->setWidgetResizable(true);
    m_candidates->setFrameShape(QFrame::NoFrame);
    m_candidates->setMaximumHeight(240);
    m_candidates->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_candidates->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* list = new QWidget;
    m_candidateLayout = new QVBoxLayout(list);
    m_candidateLayout->setContentsMargins(0, 0, 4, 0);
    m_candidateLayout->setSpacing(4);
    // The stretch takes up spare height below the candidates; rebuildCandidates() inserts its
    // buttons above it.
    m_candidateLayout->addStretch(1);
    m_candidates->setWidget(list);
    picking->addWidget(m_candidates);
    auto* cancelRow = new QHBoxLayout;
    cancelRow->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Annuler"));
    cancelRow->addWidget(m_cancel);
    picking->addLayout(cancelRow);
    column->addWidget(m_picking);

    // Confirming the chosen target.
    m_confirming = new QWidget;
    auto* confirming = new QVBoxLayout(m_confirming);
    confirming->setContentsMargins(0, 0, 0, 0);
    confirming->setSpacing(8);
    auto* summary = new FilledBox(theme::white(0.5), 10);
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(10, 10, 10, 10);
    summaryLayout->setSpacing(4);
    // m_kept is set by iconLine() through its reference parameter, as are m_merged and m_error
    // below; they are null before these calls.
    summaryLayout->addWidget(iconLine(QStringLiteral("checkmark.circle.fill"), green(), m_kept, styleFont(TextStyle::Caption, QFont::Bold)));
    summaryLayout->addWidget(iconLine(QStringLiteral("arrow.merge"), orange(), m_merged, styleFont(TextStyle::Caption, QFont::Bold)));
    confirming->addWidget(summary);
    m_direction = plainButton(QString(), styleFont(TextStyle::Caption, QFont::Bold), theme::accent());
    confirming->addWidget(m_direction, 0, Qt::AlignLeft);
    auto* note = theme::makeLabel(
        QStringLiteral("Toutes les écritures, factures et devis du compte fusionné seront réaffectés au compte conservé. "
                       "Le compte fusionné restera visible dans l'historique mais désactivé (aucune nouvelle écriture ne "
                       "pourra y être passée)."),
        styleFont(TextStyle::Caption2), theme::black(0.45));
    note->setWordWrap(true);
    confirming->addWidget(note);
    m_errorBox = new FilledBox(red(0.08), 8);
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(10, 10, 10, 10);
    errorLayout->addWidget(iconLine(QStringLiteral("exclamationmark.triangle.fill"), red(), m_error,
                                    styleFont(TextStyle::Caption, QFont::Bold)));
    confirming->addWidget(m_errorBox);
    auto* actions = new QHBoxLayout;
    m_changeTarget = plainButton(QStringLiteral("Changer de cible"), styleFont(TextStyle::Caption), theme::black(0.85));
    actions->addWidget(m_changeTarget);
    actions->addStretch(1);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Fusionner"));
    actions->addWidget(m_confirm);
    confirming->addLayout(actions);
    column->addWidget(m_confirming);

    // Inside a dialog every push button would answer Return; the search field has no submit action.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // The panels already belong to the sheet through their layouts, so the recursive search
        // finds their buttons. Candidate buttons are created later and have this switched off one
        // by one in rebuildCandidates().
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuildCandidates(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->closeMergeSheet();
    });
    connect(m_direction, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setMergeSwapDirection(!m_vm->mergeSwapDirection());
    });
    // Dropping the target is what leads back to the picking panel, since refresh() chooses the
    // panel by whether a target exists.
    connect(m_changeTarget, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setMergeTargetAccountNumber(std::nullopt);
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->confirmMergeAccounts();
    });
    refresh();
}

bool MergeAccountSheet::isConfirming() const
{
    // Reads the flag set by refresh(), so the answer is right even before the dialog is on screen.
    return !m_confirming->isHidden();
}

void MergeAccountSheet::rebuildCandidates()
{
    if (!m_vm)
        return;
    // Revision and search text are noted as the key of this list; refresh() compares them to tell
    // whether the list is still current.
    m_candidatesRevision = m_vm->ledgerRevision();
    m_candidatesSearch = m_search->text();
    // Deleting a widget also takes it out of its layout, so just the stretch is left when the new
    // buttons go in.
    for (QPushButton* button : m_candidateButtons)
        delete button;
    m_candidateButtons.clear();
    const auto candidates = m_vm->mergeCandidates(m_search->text());
    int index = 0;
    for (const LedgerAccountGroup* candidate : candidates) {
        auto* button = new CandidateButton(qs(candidate->displayName()), accountingCents(candidate->endingCents));
        button->setAutoDefault(false);
        // The handler keeps a copy of the number, not the candidate pointer, because the click may
        // come long after the list behind the pointer has changed.
        const std::string number = candidate->accountNumber;
        connect(button, &QPushButton::clicked, this, [this, number] {
            if (m_vm)
                m_vm->setMergeTargetAccountNumber(number);
        });
        // The running index keeps the view model's order and places each button before the final
        // stretch.
        m_candidateLayout->insertWidget(index++, button);
        m_candidateButtons.push_back(button);
    }
    m_noCandidate->setVisible(candidates.empty());
    m_candidates->setVisible(!candidates.empty());
    // As tall as the rows, up to 240 points; beyond that the list scrolls.
    int height = 0;
    // Each row counts its height plus 4 px spacing. Rows of 31 px take 35 each: three make 105,
    // while seven would make 245 and are held at 240, where scrolling begins. With no rows the
    // height is 1 and the list is hidden anyway.
    for (QPushButton* button : m_candidateButtons)
        height += button->sizeHint().height() + m_candidateLayout->spacing();
    m_candidates->setFixedHeight(std::clamp(height, 1, 240));
}

void MergeAccountSheet::refresh()
{
    if (!m_vm)
        return;
    // The presence of a target selects the panel: none means picking, one means confirming, so
    // exactly one of the two is shown.
    const LedgerAccountGroup* target = m_vm->mergeTargetAccount();
    m_picking->setVisible(!target);
    m_confirming->setVisible(target != nullptr);
    if (!target) {
        // The list is rebuilt only if the ledger or the search text has changed, which spares the
        // scroll position at other refreshes. The last test catches a list never built: it has
        // neither buttons nor the note that nothing was found.
        if (m_candidatesRevision != m_vm->ledgerRevision() || m_candidatesSearch != m_search->text()
            || (m_candidateButtons.empty() && m_noCandidate->isHidden()))
            rebuildCandidates();
    } else {
        const bool swap = m_vm->mergeSwapDirection();
        // By default the account the sheet was opened for is merged away and the target is kept.
        // From 411001 with target 411002, 411002 stays; after the swap 411001 stays and 411002 is
        // merged.
        const LedgerAccountGroup& kept = swap ? m_account : *target;
        const LedgerAccountGroup& merged = swap ? *target : m_account;
        m_kept->setText(QStringLiteral("Conservé : ") + qs(kept.displayName()));
        m_merged->setText(QStringLiteral("Fusionné/désactivé : ") + qs(merged.displayName()));
        // The caption tells what the next click will do, so the swapped state offers the way back.
        m_direction->setText(swap ? QStringLiteral("Inverser le sens (revenir au sens par défaut)")
                                  : QStringLiteral("Inverser le sens"));
        m_errorBox->setVisible(m_vm->mergeErrorMessage().has_value());
        m_error->setText(m_vm->mergeErrorMessage().value_or(QString()));
        const bool merging = m_vm->isMergingAccounts();
        // Disabled during the merge, so a second click cannot send it again.
        m_confirm->setEnabled(!merging);
        m_confirm->setProgressVisible(merging);
        m_confirm->setText(merging ? QString() : QStringLiteral("Fusionner"));
    }
    // The two panels differ in height, so the sheet is resized first and the dialog around it
    // afterwards.
    adjustSize();
    if (QWidget* dialog = parentWidget())
        dialog->adjustSize();
}

// ---------------------------------------------------------------------------------------------
// Line-move popover
// ---------------------------------------------------------------------------------------------

ReclassifyLinePopover::ReclassifyLinePopover(AccountingViewModel& vm, LedgerTab& tab, LedgerAccountGroup account,
                                             std::int64_t lineId, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_vm(&vm)
    , m_tab(tab)
    , m_account(std::move(account))
    , m_lineId(lineId)
{
    // Needed for the rounded box of paintEvent(): the area outside its corners is not painted.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(260);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(theme::makeLabel(QStringLiteral("Reclasser la ligne"), styleFont(TextStyle::Callout, QFont::Bold),
                                       theme::black(0.9)));
    const LedgerDisplayLine* line = findLine(m_account, m_lineId);
    auto* label = theme::makeLabel(line ? qs(line->line().labelDisplay()) : QString(), styleFont(TextStyle::Caption), theme::black(0.5));
    label->setWordWrap(true);
    // At most two lines of text: with a line spacing of 16 that is 34 px, which keeps a long label
    // from stretching the popup.
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 2 + 2);
    column->addWidget(label);
    // Starts from the number the tab holds for this line, which openPopover() has set to the
    // current account. Nothing is connected yet, so this is not taken for an edit.
    m_field = new QLineEdit(tab.typedAccountNumber(m_lineId));
    m_field->setPlaceholderText(QStringLiteral("Numéro de compte (ex: 607000)"));
    m_field->setFixedWidth(220);
    column->addWidget(m_field);
    m_error = theme::makeLabel(QString(), styleFont(TextStyle::Caption), red());
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), styleFont(TextStyle::Body), theme::black(0.5));
    actions->addWidget(m_cancel);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Valider"));
    m_confirm->setMinimumWidth(70);
    actions->addWidget(m_confirm);
    column->addLayout(actions);

    // The tab keeps the typed text, so it does not vanish with the popup; refresh() then switches
    // the button on or off.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_tab.setTypedAccountNumber(m_lineId, text);
        refresh();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_confirm, &QPushButton::clicked, this, &ReclassifyLinePopover::submit);
    refresh();
}

void ReclassifyLinePopover::refresh()
{
    if (!m_vm)
        return;
    const auto& error = m_vm->reclassifyErrorMessage();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    const bool moving = m_vm->isReclassifyingLine();
    // Blanks alone do not count as a number, and a running move keeps the button off whatever the
    // field holds.
    m_confirm->setEnabled(!moving && !trimSpacesAndTabs(m_field->text()).isEmpty());
    m_confirm->setProgressVisible(moving);
    m_confirm->setText(moving ? QString() : QStringLiteral("Valider"));
    adjustSize();
}

void ReclassifyLinePopover::submit()
{
    // Relies on the state set by the last refresh(), which runs after each edit, so the blank test
    // need not be repeated.
    if (!m_vm || !m_confirm->isEnabled())
        return;
    // The move outlives the popover when it is dismissed meanwhile.
    const auto run = [](QPointer<AccountingViewModel> vm, QPointer<ReclassifyLinePopover> popover,
                        LedgerAccountGroup account, std::int64_t lineId, QString text) -> QCoro::Task<> {
        // Searching the copy held by the coroutine gives a pointer that is still good after the
        // wait, even if the popup and its own copy have gone.
        const LedgerDisplayLine* line = findLine(account, lineId);
        if (!vm || !line)
            co_return;
        const bool moved = co_await vm->reclassifyLine(*line, text);
        // A refused move leaves the popup open with its error text; one that succeeds closes it,
        // if the user has not done so already.
        if (moved && popover)
            popover->close();
    };
    // A QCoro task starts running at the call and goes on when the returned object is dropped. Its
    // state must therefore travel as by-value arguments, not as captures of the short-lived
    // lambda.
    run(m_vm, QPointer<ReclassifyLinePopover>(this), m_account, m_lineId, m_field->text());
    // By now the coroutine has reached its first wait or finished, so the button shows the state
    // the view model has at this point.
    refresh();
}

void ReclassifyLinePopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Return in the field does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QFrame::keyPressEvent(event);
}

void ReclassifyLinePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px line centred on half pixels stays sharp and is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(continuousRoundedRect(box, 12), QColor(252, 252, 253));
    painter.setPen(QPen(theme::black(0.12), 1));
    painter.drawPath(continuousRoundedRect(box, 12));
}

// ---------------------------------------------------------------------------------------------
// Ledger tab
// ---------------------------------------------------------------------------------------------

LedgerTab::LedgerTab(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(14);
    auto* filterBox = new FilledBox(theme::black(0.035), 10);
    filterBox->setMaximumWidth(320);
    auto* filterLayout = new QHBoxLayout(filterBox);
    filterLayout->setContentsMargins(12, 9, 12, 9);
    filterLayout->setSpacing(8);
    filterLayout->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), theme::black(0.35), 11));
    m_filter = makePlainLineEdit(QStringLiteral("Filtrer par compte (ex: 411, 401…)"));
    m_filter->setObjectName(QStringLiteral("ledgerFilter"));
    m_filter->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    filterLayout->addWidget(m_filter, 1);
    toolbar->addWidget(filterBox, 1);
    m_filterButton = new GlassPrimaryButton(QStringLiteral("Filtrer"));
    toolbar->addWidget(m_filterButton);
    toolbar->addStretch(1);
    m_auto = plainButton(QStringLiteral("Lettrage automatique"), styleFont(TextStyle::Callout, QFont::Bold), theme::accent(),
                         QStringLiteral("checkmark.rectangle.stack"));
    m_auto->setToolTip(QStringLiteral("Rapproche automatiquement les factures comptabilisées (401/411) avec leurs règlements "
                                      "déjà passés et marque les factures correspondantes comme payées."));
    // A layout inside the button centres the indicator over it; refresh() clears caption and icon
    // while the indicator is visible, so they do not overlap.
    auto* autoLayout = new QHBoxLayout(m_auto);
    autoLayout->setContentsMargins(0, 0, 0, 0);
    m_autoProgress = new ActivityIndicator(ActivityIndicator::Size::Small);
    autoLayout->addWidget(m_autoProgress, 0, Qt::AlignCenter);
    m_autoProgress->setVisible(false);
    toolbar->addWidget(m_auto);
    column->addLayout(toolbar);

    m_notice = theme::makeLabel(QString(), styleFont(TextStyle::Caption), orange());
    m_notice->setWordWrap(true);
    m_notice->setVisible(false);
    column->addWidget(m_notice);

    // Content: progress, empty state or the class cards.
    m_progressRow = new QWidget;
    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 40, 0, 40);
    progressLayout->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    column->addWidget(m_progressRow);

    m_empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 40, 0, 40);
    emptyLayout->setSpacing(10);
    emptyLayout->addWidget(symbolLabel(QStringLiteral("book.closed"), theme::accent(0.4), 28), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(theme::makeLabel(QStringLiteral("Aucune écriture pour ce filtre."), styleFont(TextStyle::Callout),
                                            theme::black(0.45)),
                           0, Qt::AlignHCenter);
    column->addWidget(m_empty);

    m_classList = new QWidget;
    m_classLayout = new QVBoxLayout(m_classList);
    m_classLayout->setContentsMargins(0, 0, 0, 0);
    m_classLayout->setSpacing(16);
    column->addWidget(m_classList);
    outer->addWidget(glassPanel(inner, 20, 24.0));

    // textEdited reports typing only, whereas textChanged would also fire for the setText() in
    // refresh() and send the filter back to the view model. The ledger is requested by Return or
    // the button, not by this handler.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_vm)
            m_vm->setLedgerAccountFilter(text);
    });
    connect(m_filter, &QLineEdit::returnPressed, this, [this] {
        if (m_vm)
            m_vm->loadLedger();
    });
    connect(m_filterButton, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->loadLedger();
    });
    connect(m_auto, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->runAutoLettering();
    });
    refresh();
}

LedgerTab::~LedgerTab()
{
    // The popup refers to this tab and its stored texts, so it has to go before the members do;
    // left to the QWidget destructor it would be deleted after them.
    delete m_popover;
    // The dialog's parent is the window, not the tab, so it would stay behind if it were not
    // deleted here.
    delete m_mergeDialog;
}

bool LedgerTab::showsProgress() const
{
    // The hidden flag is set by refresh() and does not depend on the tab being on screen, which
    // isVisible() would.
    return !m_progressRow->isHidden();
}

bool LedgerTab::showsEmptyState() const
{
    return !m_empty->isHidden();
}

// Finds cards that exist, not accounts in general: a class builds its account cards when it is
// first opened, so an account in a class never opened gives null.
LedgerAccountCard* LedgerTab::accountCard(const std::string& accountNumber) const
{
    for (LedgerClassCard* card : m_classes)
        for (LedgerAccountCard* account : card->accountCards())
            if (account->account().accountNumber == accountNumber)
                return account;
    return nullptr;
}

QString LedgerTab::typedAccountNumber(std::int64_t lineId) const
{
    const auto it = m_typed.find(lineId);
    // A line that has no stored text gives an empty string, and the lookup adds no entry.
    return it == m_typed.end() ? QString() : it->second;
}

void LedgerTab::setTypedAccountNumber(std::int64_t lineId, const QString& text)
{
    m_typed[lineId] = text;
}

// Opens the move popup for one line next to its pencil. The anchor is in screen coordinates, and
// any popup still open is closed first.
void LedgerTab::openPopover(const LedgerAccountGroup& account, std::int64_t lineId, const QRect& anchor)
{
    if (!m_vm)
        return;
    closePopover();
    // Must precede the constructor, which reads this text into its field. It also replaces
    // whatever was typed for the line earlier.
    setTypedAccountNumber(lineId, qs(account.accountNumber));
    // The error belongs to the view model, so a refusal from an earlier attempt would otherwise
    // appear under the new field.
    m_vm->clearReclassifyError();
    auto* popover = new ReclassifyLinePopover(*m_vm, *this, account, lineId, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // Placement below needs the final size, which the popup would not have before being shown.
    popover->adjustSize();
    // Centred under the pencil with a 4 px gap: an anchor centre at 600 and a width of 260 put the
    // left edge at 470.
    QPoint at(anchor.center().x() - popover->width() / 2, anchor.bottom() + 4);
    if (const QScreen* screen = QApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        // Keeps 4 px to the sides of the screen. The inner max() matters on a screen narrower than
        // the popup, since std::clamp is undefined when the upper bound is below the lower one.
        at.setX(std::clamp(at.x(), area.left() + 4, std::max(area.left() + 4, area.right() - popover->width() - 4)));
        // Flips above the pencil when there is no room below. With the area ending at 1079, a
        // pencil from 971 to 1000 and a height of 180, the popup would reach 1184, so it goes to
        // 971 - 180 - 4 = 787.
        if (at.y() + popover->height() > area.bottom())
            at.setY(anchor.top() - popover->height() - 4);
    }
    popover->move(at);
    m_popover = popover;
    popover->show();
    popover->accountField()->setFocus();
}

void LedgerTab::closePopover()
{
    if (m_popover)
        m_popover->close();
}

// Replaces all class cards. Open classes and accounts reappear open because expansion is kept in
// the view model. m_vm is used unchecked, so the caller must have tested it, as refresh() does.
void LedgerTab::rebuildClasses()
{
    for (LedgerClassCard* card : m_classes)
        delete card;
    m_classes.clear();
    for (const auto& group : m_vm->ledgerClassGroups()) {
        auto* card = new LedgerClassCard(*m_vm, *this, group);
        m_classLayout->addWidget(card);
        m_classes.push_back(card);
    }
}

// Makes the dialog follow the view model's merge account: it opens one, refreshes it, closes it,
// or swaps it when the account differs. Like rebuildClasses(), it expects m_vm to be tested
// already.
void LedgerTab::syncMergeSheet()
{
    const auto& account = m_vm->mergeSheetAccount();
    // The sheet is tied to one account. For another one the old dialog is dropped, and the cleared
    // pointer lets the next block create its successor in the same call.
    if (account && m_mergeDialog && m_mergeSheet && m_mergeSheet->account().accountNumber != account->accountNumber) {
        m_mergeDialog->deleteLater();
        m_mergeDialog = nullptr;
    }
    if (account && !m_mergeDialog) {
        auto* dialog = new QDialog(window());
        dialog->setWindowTitle(QStringLiteral("Fusionner un compte en double"));
        dialog->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // The dialog takes its size from the layout and so follows the sheet when it switches
        // panels; the user cannot resize it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* sheet = new MergeAccountSheet(*m_vm, *account, dialog);
        layout->addWidget(sheet);
        m_mergeDialog = dialog;
        m_mergeSheet = sheet;
        // Dismissed by the system (Escape): the sheet's account is cleared.
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            // Tells a dismissal by the user from a close made below. In the latter case
            // m_mergeDialog is already null, so the view model is not told to close what it has
            // closed itself.
            if (m_mergeDialog == dialog) {
                m_mergeDialog = nullptr;
                m_mergeSheet = nullptr;
                dialog->deleteLater();
                if (m_vm)
                    m_vm->closeMergeSheet();
            }
        });
        dialog->open();
    } else if (account && m_mergeSheet) {
        m_mergeSheet->refresh();
    } else if (!account && m_mergeDialog) {
        QDialog* dialog = m_mergeDialog;
        // Both pointers are cleared before close(), which emits finished at once; the handler then
        // sees a different dialog and stays out.
        m_mergeDialog = nullptr;
        m_mergeSheet = nullptr;
        dialog->close();
        dialog->deleteLater();
    }
}

// Brings the tab in line with the view model. The order matters: cards are rebuilt before they are
// refreshed, and the popup and merge dialog come last.
void LedgerTab::refresh()
{
    if (!m_vm)
        return;
    const bool loading = m_vm->isLoadingLedger();
    const bool empty = m_vm->ledgerClassGroups().empty();
    // Exactly one of the three is shown: progress while loading, the empty state if nothing came,
    // otherwise the class cards. Loading hides old cards without deleting them.
    m_progressRow->setVisible(loading);
    m_empty->setVisible(!loading && empty);
    m_classList->setVisible(!loading && !empty);
    const auto notice = m_vm->ledgerTruncationNotice();
    m_notice->setVisible(notice.has_value() && !loading);
    m_notice->setText(notice.value_or(QString()));

    const bool lettering = m_vm->isAutoLettering();
    m_auto->setEnabled(!lettering);
    m_auto->setText(lettering ? QString() : QStringLiteral("Lettrage automatique"));
    m_auto->setIcon(lettering ? QIcon() : icon(QStringLiteral("checkmark.rectangle.stack"), theme::accent(), 13));
    m_autoProgress->setVisible(lettering);
    // With caption and icon gone the button could shrink below its indicator, so it gets a minimum
    // width. The limit stays on afterwards, where the caption is what sets the width.
    if (lettering)
        m_auto->setMinimumWidth(40);

    // setText() moves the cursor to the end, so writing the same text back would disturb someone
    // typing in the middle of the filter.
    if (m_filter->text() != m_vm->ledgerAccountFilter())
        m_filter->setText(m_vm->ledgerAccountFilter());

    // Cards are replaced only for new ledger data. Selection, expansion and progress changes keep
    // the revision and go through the lighter card refresh, which leaves animations running.
    if (m_shownRevision != m_vm->ledgerRevision()) {
        m_shownRevision = m_vm->ledgerRevision();
        rebuildClasses();
    }
    for (LedgerClassCard* card : m_classes)
        card->refresh();
    if (m_popover)
        m_popover->refresh();
    syncMergeSheet();
}

void LedgerTab::appeared()
{
    // Loads only while there are no lines, so coming back to the tab keeps what is shown. A ledger
    // that is really empty is asked for again at each appearance.
    if (m_vm && m_vm->ledgerLines().empty())
        m_vm->loadLedger();
}

void LedgerTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not count as opening the tab.
    if (!event->spontaneous())
        appeared();
}

} // namespace vermix
