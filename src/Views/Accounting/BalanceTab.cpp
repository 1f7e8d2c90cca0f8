/*
 * Shows one of three things: the progress row while loading, the empty text, or the table.
 * refresh() chooses from the view model's state, and appeared() starts a load when the tab is
 * shown without lines.
 */
#include "Views/Accounting/BalanceTab.hpp"

#include "Views/Accounting/BalanceTable.hpp"
#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vermix {

using namespace accountingui;

BalanceTab::BalanceTab(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_progressRow = makeActivityRow(QMargins(8, 8, 8, 8), &m_progress);
    column->addWidget(m_progressRow);

    m_empty = theme::makeLabel(QStringLiteral("Aucune donnée de balance."), styleFont(TextStyle::Caption), theme::black(0.45));
    m_empty->setContentsMargins(8, 8, 8, 8);
    column->addWidget(m_empty, 0, Qt::AlignLeft);

    m_table = new BalanceTable;
    column->addWidget(m_table);
    layout->addWidget(glassPanel(inner, 16, 16.0));
    refresh();
}

// isHidden() reads the row's own flag, so the answer holds even while the tab is off screen, where
// isVisible() would be false.
bool BalanceTab::showsProgress() const
{
    return !m_progressRow->isHidden();
}

bool BalanceTab::showsEmptyText() const
{
    return !m_empty->isHidden();
}

void BalanceTab::refresh()
{
    if (!m_vm)
        return;
    const bool loading = m_vm->isLoadingBalance();
    const bool empty = m_vm->balanceLines().empty();
    m_progressRow->setVisible(loading);
    m_empty->setVisible(!loading && empty);
    m_table->setVisible(!loading && !empty);
    // m_shownRevision starts at the largest 64-bit value, so a first revision of 0 still fills the
    // table. Later, an unchanged revision skips the handover and the repaint.
    if (m_shownRevision != m_vm->balanceRevision()) {
        m_shownRevision = m_vm->balanceRevision();
        m_table->setLines(m_vm->balanceLines(), m_vm->balanceTotalDebit(), m_vm->balanceTotalCredit());
    }
}

// A balance that is really empty is requested again at each appearance.
void BalanceTab::appeared()
{
    if (m_vm && m_vm->balanceLines().empty())
        m_vm->loadBalance();
}

void BalanceTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and do not count as an appearance.
    if (!event->spontaneous())
        appeared();
}

} // namespace vermix
