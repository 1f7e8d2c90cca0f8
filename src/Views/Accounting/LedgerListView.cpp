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
#include <QToolTip>

namespace vermix {

using Kind = LedgerRowsModel::Kind;

LedgerListView::LedgerListView(AccountingViewModel& vm, LedgerTab& tab, QWidget* parent)
    : QListView(parent)
    , m_vm(&vm)
    , m_tab(tab)
    , m_model(new LedgerRowsModel(this))
    , m_delegate(new LedgerRowDelegate(vm, *this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    // A replaced ledger is freed once the new one is on screen and the screen has settled.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(kReleaseDelayMs);
    connect(&m_releaseTimer, &QTimer::timeout, m_model, &LedgerRowsModel::releaseRetired);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    m_model->setToolbarHeight(probe.sizeHint().height());
}

void LedgerListView::keyboardSearch(const QString&)
{
    // Letters are commands here (L letters the selection), not a search.
}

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
    const int before = m_model->rowCount();
    m_model->setSource(std::move(source));
    // Rows moved: the pointer's row is found again on its next move.
    if (before != m_model->rowCount())
        m_hovered.reset();
    syncToolbar();
    viewport()->update();
}

void LedgerListView::syncToolbar()
{
    const int row = m_model->toolbarRow();
    if (row < 0) {
        m_toolbar = nullptr; // the row's removal deleted it
        return;
    }
    const QModelIndex at = m_model->index(row);
    const LedgerAccountGroup& account = *m_model->rowAt(row).account;
    if (!m_toolbar || indexWidget(at) != m_toolbar->parentWidget() || m_toolbarRevision != m_vm->ledgerRevision()
        || m_toolbarAccount != account.accountNumber) {
        auto* inset = new QWidget;
        auto* layout = new QHBoxLayout(inset);
        const int side = LedgerRowDelegate::accountCardRect(QRect(0, 0, 100, 1), m_model->rowAt(row)).left() + 14;
        layout->setContentsMargins(side, LedgerRowsModel::kLineSpacing + LedgerRowsModel::kToolbarTopInset, side, 0);
        m_toolbar = new SelectionToolbar(*m_vm, account);
        layout->addWidget(m_toolbar);
        setIndexWidget(at, inset);
        m_toolbarRevision = m_vm->ledgerRevision();
        m_toolbarAccount = account.accountNumber;
    }
    m_toolbar->refresh();
}

QRect LedgerListView::partRect(int row, Part part, bool scrollIntoView)
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QModelIndex index = m_model->index(row);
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
    refresh();
    return true;
}

void LedgerListView::activate(int row, Part part)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    const LedgerRowsModel::Row& r = m_model->rowAt(row);
    switch (part) {
    case Part::toggle: toggle(row, std::nullopt); break;
    case Part::eraser:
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

void LedgerListView::letterSelection()
{
    if (!m_vm || m_vm->isManualLettering() || !m_vm->selectionAccountNumber() || m_vm->selectedLineIds().size() < 2)
        return;
    for (const LedgerAccountGroup* account : m_vm->allLedgerAccounts())
        if (account->accountNumber == *m_vm->selectionAccountNumber() && m_vm->selectionBalanceCents(*account) == 0) {
            m_vm->letterSelection();
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------------------------

void LedgerListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (m_model->holdsRetired() && !m_releaseTimer.isActive())
        m_releaseTimer.start();
}

void LedgerListView::keyPressEvent(QKeyEvent* event)
{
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
    case Qt::Key_Right: handled = header && toggle(row, true); break;
    case Qt::Key_Left:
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
    QListView::keyPressEvent(event);
}

void LedgerListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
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
    const int row = byKey ? currentIndex().row() : hitAt(event->pos()).first;
    if (!m_vm || row < 0 || m_model->rowAt(row).kind != Kind::accountHeader)
        return;
    const LedgerAccountGroup& account = *m_model->rowAt(row).account;
    QMenu menu(this);
    if (account.hasLetteredLine())
        menu.addAction(LedgerRowDelegate::partToolTip(m_model->rowAt(row), Part::eraser), this, [this, row] { activate(row, Part::eraser); });
    menu.addAction(LedgerRowDelegate::partToolTip(m_model->rowAt(row), Part::merge), this, [this, row] { activate(row, Part::merge); });
    const QPoint at = byKey ? viewport()->mapToGlobal(visualRect(currentIndex()).center()) : event->globalPos();
    menu.exec(at);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

void LedgerListView::setHovered(std::optional<int> row)
{
    if (row == m_hovered)
        return;
    for (const std::optional<int>& r : {m_hovered, row})
        if (r && *r < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(*r)));
    m_hovered = row;
}

void LedgerListView::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, part] = hitAt(event->position().toPoint());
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
    m_pressed = hitAt(event->position().toPoint());
    if (m_pressed.first >= 0)
        setCurrentIndex(m_model->index(m_pressed.first));
}

void LedgerListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click in a row counts as one more click, as on a button.
    mousePressEvent(event);
}

void LedgerListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const auto released = hitAt(event->position().toPoint());
    const auto pressed = std::exchange(m_pressed, {-1, Part::none});
    if (released.first >= 0 && released == pressed)
        activate(released.first, released.second);
}

bool LedgerListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, part] = hitAt(help->pos());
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
