/*
 * Shows the whole ledger as one scrolling list of class, account and line rows. refresh() copies
 * the view model's state into the rows model, which knows the height and place of each row; the
 * view derives its scroll range, hit testing and painting from there instead of from QListView's
 * layout. Clicks, keys and the context menu lead to activate() or toggle(), which change the view
 * model or ask the tab for a popover or a confirmation. Rows can be replaced by a refresh, so a
 * row number is good only until the next one, and a mouse press is remembered by the record it
 * hit.
 */
#include "Views/Accounting/LedgerListView.hpp"

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/LedgerTab.hpp"
#include "Views/Accounting/SelectionToolbar.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace vermix {

using Kind = LedgerRowsModel::Kind;

LedgerListView::LedgerListView(AccountingViewModel& vm, LedgerTab& tab, QWidget* parent)
    : QListView(parent)
    , m_vm(&vm)
    , m_tab(tab)
    , m_model(new LedgerRowsModel(this))
    , m_delegate(new LedgerRowDelegate(vm, *this))
{
    // The model and the delegate are children of this view or refer to it, so they share its
    // lifetime.
    setModel(m_model);
    setItemDelegate(m_delegate);
    // A replaced ledger is freed once the new one is on screen and the screen has settled.
    m_releaseTimer.setSingleShot(true);
    // The timer is started by paintEvent(), after the new rows have been drawn.
    m_releaseTimer.setInterval(kReleaseDelayMs);
    connect(&m_releaseTimer, &QTimer::timeout, m_model, &LedgerRowsModel::releaseRetired);
    // The lines chosen for lettering live in the view model, so Qt's own selection is switched
    // off; the current index still serves the keyboard.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Offsets throughout this class are pixels, so the scroll bar's value must be in pixels too.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    styleSlimScrollBars(this, 4);
    setAccessibleName(QStringLiteral("Grand livre"));
    setAccessibleDescription(QStringLiteral("Flèches : changer de ligne. Espace ou Entrée : ouvrir ou fermer une classe ou un compte, "
                                            "sélectionner une ligne pour le lettrage. L : lettrer la sélection. Suppr : délettrer. "
                                            "F2 : reclasser. Échap : annuler la sélection."));
    // The toolbar's row is as tall as the toolbar.
    SelectionToolbar probe(vm, LedgerAccountGroup {});
    // The probe is built with an empty account just to be measured and is gone when the
    // constructor ends. The model needs the height to place the rows below the toolbar.
    m_model->setToolbarHeight(probe.sizeHint().height());
}

// The base class calls this for printable keys that were not handled. The empty body keeps the
// current row from jumping to a matching text.
void LedgerListView::keyboardSearch(const QString&)
{
    // Letters are commands here (L letters the selection), not a search.
}

QString LedgerListView::spotChangingActAt(const QPoint& global) const
{
    const QPoint at = viewport()->mapFromGlobal(global);
    // indexAt() checks the horizontal bounds only, so a point above or below the viewport could
    // otherwise hit a row that is scrolled out of sight.
    const auto [row, part] = viewport()->rect().contains(at) ? hitAt(at) : std::pair {-1, Part::none};
    if (part != Part::badge)
        return {};
    return QStringLiteral("délettrer ") + QString::number(m_model->rowAt(row).displayLine().line().lineId);
}

// Brings the list in line with the view model. The order matters: the model gets its new rows
// first, then the layout settles, and only then can the toolbar be attached to its row.
void LedgerListView::refresh()
{
    if (!m_vm)
        return;
    LedgerRowsModel::Source source;
    source.groups = m_vm->sharedLedgerClassGroups();
    source.expandedClasses = m_vm->expandedClasses();
    source.expandedAccounts = m_vm->expandedAccounts();
    source.selectionAccount = m_vm->selectionAccountNumber();
    source.selectedLines = m_vm->selectedLineIds();
    // Taken before setSource(), to tell afterwards whether rows were added or removed.
    const int before = m_model->rowCount();
    m_model->setSource(std::move(source));
    // The layout the row changes asked for, now: left to its timer, it would
    // repaint the list a second time right after the update below.
    executeDelayedItemsLayout();
    // Rows moved: the pointer's row is found again on its next move.
    if (before != m_model->rowCount())
        m_hovered.reset();
    syncToolbar();
    viewport()->update();
}

// Keeps the lettering toolbar in the row the model reserves for it. An existing toolbar is reused
// and merely refreshed while its row, its account and the ledger revision are unchanged.
void LedgerListView::syncToolbar()
{
    const int row = m_model->toolbarRow();
    if (row < 0) {
        m_toolbar = nullptr; // the row's removal deleted it
        return;
    }
    const QModelIndex at = m_model->index(row);
    const LedgerAccountGroup& account = *m_model->rowAt(row).account;
    // The toolbar's parent is the inset widget made below. If the row's index widget is another
    // one, the toolbar no longer sits in the current row and is built again. The null test comes
    // first because the next one dereferences m_toolbar.
    if (!m_toolbar || indexWidget(at) != m_toolbar->parentWidget() || m_toolbarRevision != m_vm->ledgerRevision()
        || m_toolbarAccount != account.accountNumber) {
        auto* inset = new QWidget;
        auto* layout = new QHBoxLayout(inset);
        // Only the card's left edge is wanted, so a dummy rectangle 100 wide is enough; 14 more
        // pixels set the toolbar inside the card.
        const int side = LedgerRowDelegate::accountCardRect(QRect(0, 0, 100, 1), m_model->rowAt(row)).left() + 14;
        layout->setContentsMargins(side, LedgerRowsModel::kLineSpacing + LedgerRowsModel::kToolbarTopInset, side, 0);
        m_toolbar = new SelectionToolbar(*m_vm, account);
        layout->addWidget(m_toolbar);
        // The view takes ownership of the inset and deletes the widget that was set on this index
        // before.
        setIndexWidget(at, inset);
        m_toolbarRevision = m_vm->ledgerRevision();
        m_toolbarAccount = account.accountNumber;
    }
    m_toolbar->refresh();
}

// Gives a part's rectangle in viewport coordinates, or an empty one for a row out of range.
QRect LedgerListView::partRect(int row, Part part, bool scrollIntoView)
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QModelIndex index = m_model->index(row);
    // Scrolling has to come before visualRect(), which depends on the scroll position.
    if (scrollIntoView)
        scrollTo(index);
    return LedgerRowDelegate::partRect(visualRect(index), m_model->rowAt(row), part);
}

std::pair<int, LedgerListView::Part> LedgerListView::hitAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {-1, Part::none};
    return {index.row(), LedgerRowDelegate::hit(visualRect(index), m_model->rowAt(index.row()), pos)};
}

// Opens or closes a class or an account and tells whether anything changed. Without a value it
// flips the state; with one it acts only on a difference, so toggle(row, true) on an open class
// returns false. The callers have checked m_vm.
bool LedgerListView::toggle(int row, std::optional<bool> open)
{
    const LedgerRowsModel::Row& r = m_model->rowAt(row);
    if (open && *open == r.open)
        return false;
    if (r.kind == Kind::classHeader)
        m_vm->toggleClass(r.group->classCode);
    else if (r.kind == Kind::accountHeader)
        m_vm->toggleAccount(r.account->accountNumber);
    else
        return false;
    // The model gets a new source here, so r must not be read after this call.
    refresh();
    return true;
}

// Checks the row and its kind again for nearly every part, since the number may come from a menu
// that stayed open while the rows changed.
void LedgerListView::activate(int row, Part part)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    const LedgerRowsModel::Row& r = m_model->rowAt(row);
    switch (part) {
    case Part::toggle: toggle(row, std::nullopt); break;
    case Part::eraser:
        // Unlettering a whole account goes through the tab's confirmUnletterAccount(), unlike a
        // single badge, which acts directly.
        if (r.kind == Kind::accountHeader && r.account->hasLetteredLine())
            m_tab.confirmUnletterAccount(*r.account);
        break;
    case Part::merge:
        if (r.kind == Kind::accountHeader)
            m_vm->openMergeSheet(*r.account);
        break;
    case Part::badge:
        if (r.kind == Kind::line && r.displayLine().isLettered())
            m_vm->unletterLine(r.displayLine());
        break;
    case Part::pencil:
        if (LedgerRowDelegate::hasPencil(r)) {
            const QRect pencil = partRect(row, Part::pencil);
            // The popover is anchored in screen coordinates, while partRect() answers in those of
            // the viewport.
            m_tab.openPopover(*r.account, r.displayLine().line().lineId,
                              QRect(viewport()->mapToGlobal(pencil.topLeft()), pencil.size()));
        }
        break;
    case Part::row:
        if (r.kind == Kind::line && !r.displayLine().isLettered()) {
            m_vm->toggleLineSelection(r.displayLine(), r.account->accountNumber);
            refresh(); // the toolbar follows at once
        }
        break;
    case Part::none: break;
    }
}

// Acts only when at least two lines are selected, no lettering is running and the selection
// balances to zero.
void LedgerListView::letterSelection()
{
    if (!m_vm || m_vm->isManualLettering() || !m_vm->selectionAccountNumber() || m_vm->selectedLineIds().size() < 2)
        return;
    // The list holds many accounts, and the balance is computed from an account group, so the
    // selection's group is looked up by its number first.
    for (const LedgerAccountGroup* account : m_vm->allLedgerAccounts())
        if (account->accountNumber == *m_vm->selectionAccountNumber() && m_vm->selectionBalanceCents(*account) == 0) {
            m_vm->letterSelection();
            // Leaves the loop at once: lettering may change the accounts being walked through.
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Geometry: one column of rows, scrolled by the pixel
// ---------------------------------------------------------------------------------------------

QRect LedgerListView::visualRect(const QModelIndex& index) const
{
    // Also refuses an index of another model or a row past the end, so a stale index gives an
    // empty rectangle.
    if (!index.isValid() || index.model() != m_model || index.row() >= m_model->rowCount())
        return {};
    // Row tops are 64-bit because a long ledger can exceed an int; the offset is taken off before
    // narrowing. A row at 1000 with the list scrolled to 900 is drawn at 100.
    const std::int64_t top = m_model->rowTop(index.row()) - verticalOffset();
    return QRect(0, int(top), viewport()->width(), m_model->rowAt(index.row()).height);
}

// The reverse of visualRect(): the scroll offset is added back and the model finds the row at that
// height.
QModelIndex LedgerListView::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = m_model->rowAtHeight(std::int64_t(point.y()) + verticalOffset());
    return row < 0 ? QModelIndex() : m_model->index(row);
}

void LedgerListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Rows just added may lie past the scroll bar's range until the pending layout sets it.
    executeDelayedItemsLayout();
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const int height = viewport()->height();
    int by = 0;
    switch (hint) {
    case EnsureVisible:
        if (rect.top() < 0)
            by = rect.top();
        else if (rect.top() + rect.height() > height)
            by = std::min(rect.top() + rect.height() - height, rect.top());
        break;
    case PositionAtTop: by = rect.top(); break;
    case PositionAtBottom: by = rect.top() + rect.height() - height; break;
    case PositionAtCenter: by = rect.center().y() - height / 2; break;
    }
    // The scroll bar limits the value to its range, so no bounds are needed here.
    if (by != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + by);
}

void LedgerListView::doItemsLayout()
{
    // Nothing to place row by row: the rows model knows every row's place.
    QAbstractItemView::doItemsLayout();
}

// Sets the scroll range from the model's content height, not from QListView's layout.
void LedgerListView::updateGeometries()
{
    const int page = viewport()->height();
    verticalScrollBar()->setSingleStep(LedgerRowsModel::kLineSpacing + LedgerRowsModel::kLineHeight);
    verticalScrollBar()->setPageStep(page);
    // Content of 1000 in a viewport of 400 scrolls from 0 to 600; content that fits gives 0. The
    // upper limit keeps the 64-bit height within the scroll bar's int.
    const std::int64_t range = std::clamp<std::int64_t>(m_model->contentHeight() - page, 0, std::numeric_limits<int>::max());
    verticalScrollBar()->setRange(0, int(range));
    horizontalScrollBar()->setRange(0, 0);
    // Called last, because the base class places the index widgets, such as the toolbar, and their
    // position depends on the scroll bar set above. QListView's version is bypassed, as it would
    // compute the range from its own layout.
    QAbstractItemView::updateGeometries();
}

void LedgerListView::scrollContentsBy(int dx, int dy)
{
    // Must come before the scroll, so that areas still waiting to be painted move along with the
    // pixels.
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
}

int LedgerListView::horizontalOffset() const
{
    return 0;
}

int LedgerListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

// Answers the navigation keys that keyPressEvent() leaves to the base class. Targets may fall
// outside the list; the clamp at the end brings them back.
QModelIndex LedgerListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current row, -1 makes a move down land on row 0.
    const int row = current.isValid() ? current.row() : -1;
    const auto pageFrom = [&](int direction) {
        // The row a viewport's height away, at least the next one.
        const std::int64_t y = (row < 0 ? 0 : m_model->rowTop(row)) + std::int64_t(direction) * viewport()->height();
        // The height is kept within the content, so paging past the end finds the last row instead
        // of none.
        int to = m_model->rowAtHeight(std::clamp<std::int64_t>(y, 0, std::max<std::int64_t>(0, m_model->contentHeight() - 1)));
        if (to < 0)
            to = direction > 0 ? count - 1 : 0;
        // When a single row fills the page, the same row would be found again and the key would be
        // stuck; it then moves by one.
        if (row >= 0 && to == row)
            to = row + direction;
        return to;
    };
    int to = row;
    switch (action) {
    case MoveUp:
    case MovePrevious: to = row < 0 ? 0 : row - 1; break;
    case MoveDown:
    case MoveNext: to = row + 1; break;
    case MovePageUp: to = pageFrom(-1); break;
    case MovePageDown: to = pageFrom(1); break;
    case MoveHome: to = 0; break;
    case MoveEnd: to = count - 1; break;
    case MoveLeft:
    case MoveRight: break; // one column: nothing to the side
    }
    return m_model->index(std::clamp(to, 0, count - 1));
}

bool LedgerListView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void LedgerListView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags)
{
    // No item selection: lines are chosen for lettering through the view model.
}

QRegion LedgerListView::visualRegionForSelection(const QItemSelection&) const
{
    return {};
}

QSize LedgerListView::viewportSizeHint() const
{
    // QListView's own hint reads the row-by-row layout this list does not make.
    return QAbstractItemView::viewportSizeHint();
}

void LedgerListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    // Starts at the first exposed row and stops below the area, so the cost follows what is
    // visible and not the ledger's length. An empty list gives -1 and skips the loop.
    int row = m_model->rowAtHeight(std::int64_t(area.top()) + verticalOffset());
    for (const int count = m_model->rowCount(); row >= 0 && row < count; ++row) {
        const QModelIndex index = m_model->index(row);
        option.rect = visualRect(index);
        if (option.rect.top() > area.bottom())
            break;
        m_delegate->paint(&painter, option, index);
    }
    // The test for an active timer keeps frequent repaints from pushing the release back again and
    // again.
    if (m_model->holdsRetired() && !m_releaseTimer.isActive())
        m_releaseTimer.start();
}

// ---------------------------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------------------------

void LedgerListView::keyPressEvent(QKeyEvent* event)
{
    // A key acts on the current row; without one, the base class gets it.
    const QModelIndex current = currentIndex();
    if (!m_vm || !current.isValid()) {
        QListView::keyPressEvent(event);
        return;
    }
    const int row = current.row();
    const LedgerRowsModel::Row& r = m_model->rowAt(row);
    const bool header = r.kind == Kind::classHeader || r.kind == Kind::accountHeader;
    const bool line = r.kind == Kind::line;
    const bool lettered = line && r.displayLine().isLettered();
    bool handled = true;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (header)
            toggle(row, std::nullopt);
        else if (line && !lettered)
            activate(row, Part::row);
        else
            handled = false;
        break;
    // On a header that is already open, toggle() returns false and the key passes to the base
    // class.
    case Qt::Key_Right: handled = header && toggle(row, true); break;
    case Qt::Key_Left:
        // Left climbs one step at a time: an open header closes, a row inside an account goes to
        // the account's header, and a closed account or a family header goes to its class. A
        // closed class has nowhere to go.
        if (header && r.open) {
            toggle(row, false);
        } else if (!header && r.account) {
            setCurrentIndex(m_model->index(m_model->accountRow(r.account->accountNumber)));
        } else if (r.kind == Kind::accountHeader || r.kind == Kind::familyHeader) {
            setCurrentIndex(m_model->index(m_model->classRow(r.group->classCode)));
        } else {
            handled = false;
        }
        break;
    case Qt::Key_L: letterSelection(); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // On a lettered line this unletters that line; on an account header it takes the path of
        // the eraser, confirmation included.
        if (lettered)
            activate(row, Part::badge);
        else if (r.kind == Kind::accountHeader && r.account->hasLetteredLine())
            activate(row, Part::eraser);
        else
            handled = false;
        break;
    case Qt::Key_F2:
        handled = LedgerRowDelegate::hasPencil(r);
        if (handled)
            activate(row, Part::pencil);
        break;
    case Qt::Key_Escape:
        // With no selection, Escape stays available to the base class and the parents.
        handled = !m_vm->selectedLineIds().empty();
        if (handled)
            m_vm->clearSelection();
        break;
    default: handled = false; break;
    }
    if (handled) {
        event->accept();
        return;
    }
    // The arrows, Page Up and Down, Home and End arrive here and reach moveCursor() through the
    // base class.
    QListView::keyPressEvent(event);
}

void LedgerListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // A click sets the row it lands on: made current here, the first row
    // would scroll the list to its top under the pointer first.
    if (event->reason() != Qt::MouseFocusReason && !currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
    viewport()->update();
}

void LedgerListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void LedgerListView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    // The menu key concerns the current row, a right click the row under the pointer. An invalid
    // index has row -1 and ends at the next test.
    const int row = byKey ? currentIndex().row() : hitAt(event->pos()).first;
    if (!m_vm || row < 0 || m_model->rowAt(row).kind != Kind::accountHeader)
        return;
    const LedgerAccountGroup& account = *m_model->rowAt(row).account;
    QMenu menu(this);
    // The action keeps the row number, not the account, so activate() can check the row again when
    // it is chosen.
    if (account.hasLetteredLine())
        menu.addAction(LedgerRowDelegate::partToolTip(m_model->rowAt(row), Part::eraser), this, [this, row] { activate(row, Part::eraser); });
    menu.addAction(LedgerRowDelegate::partToolTip(m_model->rowAt(row), Part::merge), this, [this, row] { activate(row, Part::merge); });
    const QPoint at = byKey ? viewport()->mapToGlobal(visualRect(currentIndex()).center()) : event->globalPos();
    // This blocks while the menu is open, and the ledger may be refreshed meanwhile, so the
    // account reference is not used after it.
    menu.exec(at);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

void LedgerListView::setHovered(std::optional<int> row)
{
    if (row == m_hovered)
        return;
    // Repaints just the row being left and the row being entered. The old one may lie past the end
    // after a refresh and is then skipped.
    for (const std::optional<int>& r : {m_hovered, row})
        if (r && *r < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(*r)));
    // Setting it after the update() calls is enough, as they merely schedule a paint that reads
    // the new value.
    m_hovered = row;
}

void LedgerListView::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, part] = hitAt(event->position().toPoint());
    // Headers and other rows do not take the hover; only account lines do.
    setHovered(row >= 0 && m_model->rowAt(row).kind == Kind::line ? std::optional<int>(row) : std::nullopt);
    const bool clickable = part == Part::badge || part == Part::pencil || part == Part::toggle || part == Part::eraser
        || part == Part::merge || (part == Part::row && !m_model->rowAt(row).displayLine().isLettered());
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LedgerListView::leaveEvent(QEvent* event)
{
    QListView::leaveEvent(event);
    setHovered(std::nullopt);
}

void LedgerListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const auto pressed = hitAt(event->position().toPoint());
    // Stores the record and not the row number, so a refresh before the release cannot redirect
    // the click. The hit is taken before setCurrentIndex(), which may scroll the list.
    m_pressed = targetOf(pressed);
    if (pressed.first >= 0)
        setCurrentIndex(m_model->index(pressed.first));
}

QString LedgerListView::targetOf(std::pair<int, Part> hit) const
{
    const auto [row, part] = hit;
    if (row < 0 || part == Part::none)
        return {};
    const LedgerRowsModel::Row& shown = m_model->rowAt(row);
    QString what = QString::number(int(part)) + QLatin1Char(' ');
    switch (shown.kind) {
    case Kind::classHeader: return what + QStringLiteral("classe ") + QString::number(shown.group->classCode);
    case Kind::accountHeader: return what + QStringLiteral("compte ") + qstr(shown.account->accountNumber);
    case Kind::line: return what + QStringLiteral("ligne ") + QString::number(shown.displayLine().line().lineId);
    // Other kinds of row have no record of their own here and are told apart by their position.
    default: return what + QStringLiteral("rang ") + QString::number(row);
    }
}

void LedgerListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Pressed and let go on the same part of the same record: rows drawn anew
    // while the button was held may have moved it, or brought another there.
    const auto released = hitAt(event->position().toPoint());
    // Cleared at each left release, so a press cannot be matched twice.
    const QString pressed = std::exchange(m_pressed, QString());
    if (released.first >= 0 && !pressed.isEmpty() && targetOf(released) == pressed)
        activate(released.first, released.second);
}

// Tooltip events of a scrolling view arrive at its viewport, so they are caught here, with a
// position already in the coordinates hitAt() expects.
bool LedgerListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, part] = hitAt(help->pos());
        // The row is tested first because -1 is no valid row for the model.
        const QString text = row >= 0 ? LedgerRowDelegate::partToolTip(m_model->rowAt(row), part) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

} // namespace vermix
