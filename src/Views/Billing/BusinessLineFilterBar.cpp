/*
 * Shows a strip of chips that filters the customers by business line, and a hidden row for naming
 * a new line. A click on a chip sets the filter in the customers view model, and a customer
 * dropped on a chip is reassigned to its line; the chip for all activities stands for no line in
 * both cases. State comes back through refresh(), which rebuilds the chips only when the list's
 * revision has changed but updates the selection each time. m_lineChips finds the chip of a line
 * by id and is replaced as a whole on a rebuild.
 */
#include "Views/Billing/BusinessLineFilterBar.hpp"

#include "ViewModels/Billing/CustomersViewModel.hpp"
#include "Views/Billing/FilterChip.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

BusinessLineFilterBar::BusinessLineFilterBar(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* scroll = new QScrollArea;
    setUpClearScrollArea(scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* strip = new QWidget;
    m_chipRow = new QHBoxLayout(strip);
    m_chipRow->setContentsMargins(0, 2, 0, 2);
    m_chipRow->setSpacing(8);
    m_all = new FilterChip(QStringLiteral("Toutes activités"));
    connect(m_all, &FilterChip::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().setCustomersLineFilter(std::nullopt);
    });
    // Dropping here passes no line, so the customer is asked to be taken out of its activity, not
    // moved to another.
    m_all->setDropHandler([this](std::int64_t customerId) { moveDropped(customerId, std::nullopt); });
    m_chipRow->addWidget(m_all);
    m_add = symbolButton(QStringLiteral("plus.circle"), theme::accent(), 16, QStringLiteral("Nouvelle activité"));
    connect(m_add, &QToolButton::clicked, this, [this] { setAdding(true); });
    m_chipRow->addWidget(m_add);
    m_chipRow->addStretch(1);
    scroll->setWidget(strip);
    strip->setAutoFillBackground(false); // setWidget() turned it on
    // Measured once the strip holds the first chip and the add button. The line chips come later
    // but are of the same class as that first chip.
    scroll->setFixedHeight(strip->sizeHint().height() + 4);
    column->addWidget(scroll);

    m_creationRow = new QWidget;
    auto* creation = new QHBoxLayout(m_creationRow);
    creation->setContentsMargins(0, 0, 0, 0);
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Nom de l'activité (ex. SaaS, Sites web)"));
    m_name->setAccessibleName(QStringLiteral("Nom de l'activité"));
    m_name->setMaximumWidth(280);
    creation->addWidget(m_name, 1);
    m_create = plainButton(QStringLiteral("Créer"), theme::font(theme::TextStyle::Caption, QFont::Bold), theme::accent());
    m_create->setAutoDefault(false);
    m_create->setAccessibleName(QStringLiteral("Créer l'activité"));
    creation->addWidget(m_create);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(theme::TextStyle::Caption), theme::black(0.5));
    m_cancel->setAutoDefault(false);
    m_cancel->setAccessibleName(QStringLiteral("Annuler la nouvelle activité"));
    creation->addWidget(m_cancel);
    creation->addStretch(1);
    m_creationRow->setVisible(false);
    column->addWidget(m_creationRow);

    connect(m_create, &QPushButton::clicked, this, [this] { createLine(); });
    // setAdding() leaves the typed text alone, so cancelling has to clear it, or it would be there
    // when the row is next opened.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        setAdding(false);
        m_name->clear();
    });
    refresh();
}

// Answers null for a line without a chip.
FilterChip* BusinessLineFilterBar::lineChip(std::int64_t lineId) const
{
    const auto it = m_lineChips.find(lineId);
    return it == m_lineChips.end() ? nullptr : it->second;
}

void BusinessLineFilterBar::setAdding(bool adding)
{
    m_adding = adding;
    m_creationRow->setVisible(adding);
    if (adding)
        m_name->setFocus();
}

// Replaces the line chips by new ones in the order of the view model's list, between the first
// chip and the add button. The caller must have checked m_vm.
void BusinessLineFilterBar::rebuildChips()
{
    // Deleted later and not at once, since a chip's own click or drop handler may be what led to
    // the rebuild.
    for (auto& [id, chip] : m_lineChips)
        chip->deleteLater();
    m_lineChips.clear();
    // The old chips are still in the layout here, so the position is taken from the add button and
    // not counted. With all, A, B, add it is 3: the new chips go in at 3 and 4, after the old
    // ones, and the order is right once those are gone.
    int index = m_chipRow->indexOf(m_add);
    for (const BusinessLineDto& line : m_vm->businessLines()) {
        // A repeated id gets no second chip; it would overwrite the map entry and leave the first
        // chip out of reach of later rebuilds.
        if (m_lineChips.count(line.id))
            continue;
        auto* chip = new FilterChip(qstr(line.name));
        // Copied, because the handlers below outlive this loop and the list entry it refers to.
        const std::int64_t id = line.id;
        connect(chip, &FilterChip::clicked, this, [this, id] {
            if (m_vm)
                m_vm->customersVm().setCustomersLineFilter(id);
        });
        chip->setDropHandler([this, id](std::int64_t customerId) { moveDropped(customerId, id); });
        m_chipRow->insertWidget(index++, chip);
        m_lineChips[id] = chip;
    }
    // Tab order follows the row.
    QWidget* previous = m_all;
    // Walks the list and not the map, so that focus follows the order shown: all, A, B, then the
    // add button.
    for (const BusinessLineDto& line : m_vm->businessLines()) {
        if (FilterChip* chip = lineChip(line.id)) {
            setTabOrder(previous, chip);
            previous = chip;
        }
    }
    setTabOrder(previous, m_add);
}

void BusinessLineFilterBar::refresh()
{
    if (!m_vm)
        return;
    // Rebuilding on every refresh would destroy chips the user may be focusing or dropping on, so
    // it is done only for a new revision.
    if (m_shownLines != m_vm->businessLinesRevision()) {
        m_shownLines = m_vm->businessLinesRevision();
        rebuildChips();
    }
    const auto filter = m_vm->selectedCustomersLineFilter();
    m_all->setSelected(!filter);
    // An empty optional is never equal to an id, so without a filter only the first chip is
    // selected.
    for (auto& [id, chip] : m_lineChips)
        chip->setSelected(filter == id);
    // Keeps a second click from sending another creation while one is under way.
    m_create->setEnabled(!m_vm->customersVm().isCreatingBusinessLine());
}

void BusinessLineFilterBar::moveDropped(std::int64_t customerId, std::optional<std::int64_t> lineId)
{
    if (!m_vm)
        return;
    // Only a customer of the list shown can be moved.
    if (const auto customer = m_vm->customersVm().loadedCustomer(customerId))
        m_vm->customersVm().reassignCustomer(*customer, lineId);
}

// Runs as a coroutine started by the create button: it hands the name to the view model, waits for
// the outcome and then closes the row or leaves it open.
QCoro::Task<> BusinessLineFilterBar::createLine()
{
    if (!m_vm)
        co_return;
    // The bar can be destroyed while the creation is awaited, so members are used afterwards only
    // once this pointer has been checked.
    QPointer<BusinessLineFilterBar> self(this);
    // Read before the wait, so the test below judges the name that was submitted, not what the
    // field holds by then. Submitting an empty name closes the row even though nothing was
    // created.
    const QString name = m_name->text();
    const bool created = co_await m_vm->customersVm().createBusinessLine(name);
    if (!self)
        co_return;
    // A failed creation keeps the row and the name as typed.
    if (created || name.isEmpty()) {
        setAdding(false);
        m_name->clear();
    }
}

} // namespace vermix
