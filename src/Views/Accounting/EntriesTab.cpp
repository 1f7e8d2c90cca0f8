/*
 * Stacks an empty-state panel, the entry list and a load-more button, and shows each according to
 * the view model's state. The button only asks the view model for the next page. Nothing here
 * listens to the view model, so refresh() has to be called after it changes for the new state to
 * appear.
 */
#include "Views/Accounting/EntriesTab.hpp"

#include "Views/Accounting/EntriesList.hpp"
#include "Views/Accounting/ListHeightFitter.hpp"
#include "Views/Accounting/AccountingStyle.hpp"

#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using namespace accountingui;

EntriesTab::EntriesTab(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* emptyContent = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(10);
    emptyLayout->addWidget(symbolLabel(QStringLiteral("book.closed"), theme::accent(0.5), 32), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(theme::makeLabel(QStringLiteral("Aucune écriture pour l'instant"), styleFont(TextStyle::Body),
                                            theme::black(0.6)),
                           0, Qt::AlignHCenter);
    auto* hint = theme::makeLabel(
        QStringLiteral("Classez des opérations bancaires depuis la Trésorerie pour générer vos premières écritures."),
        styleFont(TextStyle::Caption), theme::black(0.45));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    emptyLayout->addWidget(hint);
    m_empty = hideableGlassPanel(emptyContent, 16, 32.0);
    layout->addWidget(m_empty);

    m_list = new EntriesList;
    layout->addWidget(m_list);
    // The first callback reads the model's total each time it is called, so the fitter works with
    // the current height instead of a stored one.
    m_fitter = new ListHeightFitter(*m_list, [this] { return m_list->entriesModel()->contentHeight(); }, [] { return 0; });

    m_more = plainButton(QStringLiteral("Charger les suivantes"), styleFont(TextStyle::Callout, QFont::Bold), theme::accent(),
                         QStringLiteral("arrow.down.circle"));
    m_more->setObjectName(QStringLiteral("loadMoreEntries"));
    m_more->setAccessibleName(QStringLiteral("Charger les écritures suivantes"));
    m_more->setFocusPolicy(Qt::StrongFocus);
    layout->addSpacing(10);
    layout->addWidget(m_more, 0, Qt::AlignHCenter);
    // The view model is held by a QPointer; once it is destroyed, a click does nothing.
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->loadMoreEntries();
    });
    refresh();
}

bool EntriesTab::showsEmptyState() const
{
    // isHidden reads the panel's own flag, whereas isVisible would also be false while a parent is
    // not shown.
    return !m_empty->isHidden();
}

void EntriesTab::refresh()
{
    if (!m_vm)
        return;
    const bool empty = m_vm->entries().empty();
    // While the view model is busy an empty list shows neither cards nor message, so the tab does
    // not claim there are no entries before a load has ended.
    m_empty->setVisible(empty && !m_vm->isBusy());
    m_list->setVisible(!empty);
    m_more->setVisible(m_vm->hasMoreEntries());
    m_more->setEnabled(!m_vm->isLoadingMoreEntries() && !m_vm->isBusy());
    m_more->setText(m_vm->isLoadingMoreEntries() ? QStringLiteral("Chargement…") : QStringLiteral("Charger les suivantes"));
    m_list->entriesModel()->setEntries(m_vm->entries(), m_vm->entriesRevision());
    // Must follow setEntries, which recomputes the height that the fitter reads.
    m_fitter->fit();
}

} // namespace vermix
