/*
 * Shows how many ledger lines are selected and what they add up to, and offers to letter them
 * together or drop the selection. The buttons only call the view model; refresh() then reads
 * count, balance and progress back from it, and must be called by the owner after each change of
 * selection.
 */
#include "Views/Accounting/SelectionToolbar.hpp"

#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"

#include "Models/NumberText.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace vermix {

using namespace accountingui;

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
    layout->addWidget(m_cancel);
    m_letter = new GlassPrimaryButton(QStringLiteral("Lettrer la sélection"));
    layout->addWidget(m_letter);
    // It takes the toolbar out at once: the next account's header slides up under it.
    doubleclicks::changesItsSpot(*m_cancel, QStringLiteral("annuler la sélection ") + qstr(m_account.accountNumber));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->clearSelection();
    });
    connect(m_letter, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->letterSelection();
    });
    // The count and balance labels are created empty, so this first call gives them their text.
    refresh();
}

void SelectionToolbar::refresh()
{
    if (!m_vm)
        return;
    const std::size_t count = m_vm->selectedLineIds().size();
    m_count->setText(qstr(numtext::integer(std::int64_t(count))) + QStringLiteral(" ligne(s) sélectionnée(s)"));
    // The balance is in whole cents, so the comparison with zero is exact, with no rounding
    // tolerance.
    const std::int64_t cents = m_vm->selectionBalanceCents(m_account);
    const bool balanced = cents == 0;
    m_balance->setText(QStringLiteral("Solde : ") + accountingCents(cents) + QStringLiteral(" €"));
    theme::setTextColor(m_balance, balanced ? green() : red());
    const bool lettering = m_vm->isManualLettering();
    // Lettering needs two or more lines that cancel out and no run in progress. Lines of +120.00
    // and -120.00 give count 2 and 0 cents, so the button is on; a single line at 0 leaves it off.
    m_letter->setEnabled(balanced && count >= 2 && !lettering);
    m_letter->setProgressVisible(lettering);
    // The caption is emptied while the progress indicator is shown, and comes back at the first
    // refresh after the run.
    m_letter->setText(lettering ? QString() : QStringLiteral("Lettrer la sélection"));
}

void SelectionToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), theme::accent(0.08));
}

} // namespace vermix
