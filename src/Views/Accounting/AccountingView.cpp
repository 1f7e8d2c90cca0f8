/*
 * Builds the accounting screen once, then updates the same widgets in place. The constructor lays
 * out the header, busy row, error banner, two sections, tab bar and three tabs, and refresh()
 * copies the view model's state into them. Clicks go the other way, to load() or setSelectedTab()
 * on the view model, and its changed() signal schedules the next refresh(). The three tabs exist
 * as long as the view does, but refresh() updates and shows just the selected one.
 */
#include "Views/Accounting/AccountingView.hpp"

#include "Views/Accounting/BalanceTab.hpp"
#include "Views/Accounting/EntriesTab.hpp"
#include "Views/Accounting/FiscalYearsSection.hpp"
#include "Views/Accounting/LedgerTab.hpp"
#include "Views/Accounting/OpeningBalanceSection.hpp"
#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"

#include "Models/NumberText.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using namespace accountingui;

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a tab is added; the final return covers a value without a case.
QString tabSymbol(AccountingTab tab)
{
    switch (tab) {
    case AccountingTab::entries: return QStringLiteral("list.bullet.rectangle");
    case AccountingTab::balance: return QStringLiteral("chart.bar.doc.horizontal");
    case AccountingTab::ledger: return QStringLiteral("book.pages");
    }
    return {};
}

} // namespace

// The position in allAccountingTabs(). A tab absent from that list gives the list's size, one past
// the last index, which tabAt() turns into entries.
int AccountingView::tabIndex(AccountingTab tab)
{
    const auto& tabs = allAccountingTabs();
    return int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
}

// The reverse of tabIndex(). An index outside the list, such as -1, gives entries instead of
// reading out of bounds.
AccountingTab AccountingView::tabAt(int index)
{
    const auto& tabs = allAccountingTabs();
    return index >= 0 && index < int(tabs.size()) ? tabs[std::size_t(index)] : AccountingTab::entries;
}

AccountingView::AccountingView(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    const ScreenTitles titles = makeScreenTitles(QStringLiteral("Comptabilité"), 24);
    m_title = titles.title;
    m_count = titles.subtitle;
    header->addLayout(titles.layout);
    header->addStretch(1);
    m_reload = symbolButton(QStringLiteral("arrow.clockwise"), theme::black(0.6), 16, QStringLiteral("Actualiser"));
    m_reload->setAccessibleName(QStringLiteral("Actualiser"));
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    header->addWidget(m_reload, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_busyRow = makeActivityRow(QMargins(0, 0, 0, 0), &m_busy);
    column->addWidget(m_busyRow);

    m_banner = new QWidget;
    auto* banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(6);
    banner->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), red(), 14), 0, Qt::AlignTop);
    m_bannerText = theme::makeLabel(QString(), styleFont(TextStyle::Body), red());
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    m_fiscalYears = new FiscalYearsSection(vm);
    column->addWidget(m_fiscalYears);
    m_opening = new OpeningBalanceSection(vm);
    column->addWidget(m_opening);

    // The pills follow the order of allAccountingTabs(); tabIndex() and tabAt() depend on it to
    // translate between the bar's indexes and the tabs.
    std::vector<PillTabBar::Tab> tabs;
    for (const AccountingTab tab : allAccountingTabs())
        tabs.push_back({accountingTabTitle(tab), tabSymbol(tab)});
    m_tabBar = new PillTabBar(std::move(tabs), tabIndex(vm.selectedTab()));
    column->addWidget(m_tabBar, 0, Qt::AlignLeft);

    m_entries = new EntriesTab(vm);
    m_balance = new BalanceTab(vm);
    m_ledger = new LedgerTab(vm);
    m_entries->setVisible(vm.selectedTab() == AccountingTab::entries);
    m_balance->setVisible(vm.selectedTab() == AccountingTab::balance);
    m_ledger->setVisible(vm.selectedTab() == AccountingTab::ledger);
    column->addWidget(m_entries);
    column->addWidget(m_balance);
    column->addWidget(m_ledger);
    column->addStretch(1);

    connect(m_reload, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->load();
    });
    connect(m_tabBar, &PillTabBar::tabChosen, this, [this](int index) {
        if (m_vm)
            m_vm->setSelectedTab(tabAt(index));
    });
    connect(&vm, &AccountingViewModel::changed, this, &AccountingView::scheduleRefresh);
    // The view model outlives this view and may keep the function, so it captures a QPointer
    // rather than a raw pointer: once the view is deleted, the parent passed on is null, not
    // dangling.
    vm.setOpenPanel([self = QPointer<QWidget>(this)](QString title) { return OpenPanel::choose(self, std::move(title)); });
    // The first fill is done directly, since changed() announces later changes and not the state
    // already there.
    refresh();
}

AccountingView::~AccountingView() = default;

void AccountingView::scheduleRefresh()
{
    m_refreshSoon.schedule();
}

// Reads its whole state from the view model, so it can be repeated at any time, and does nothing
// once the view model is gone. The two sections are refreshed whatever the tab; an unselected tab
// keeps its old content until it is selected.
void AccountingView::refresh()
{
    if (!m_vm)
        return;
    m_count->setText(m_vm->entriesCountText());
    m_reload->setEnabled(!m_vm->isBusy());
    m_busyRow->setVisible(m_vm->isBusy());
    m_banner->setVisible(m_vm->errorMessage().has_value());
    // Without an error the text is emptied too, so the hidden banner does not keep the last
    // message.
    m_bannerText->setText(m_vm->errorMessage().value_or(QString()));
    m_fiscalYears->refresh();
    m_opening->refresh();
    // The bar follows the view model, so a selection made by other code than a click shows here as
    // well.
    m_tabBar->setCurrentIndex(tabIndex(m_vm->selectedTab()));
    const AccountingTab tab = m_vm->selectedTab();
    // Hide before showing, so that the newly shown tab's appearance runs once.
    if (tab != AccountingTab::entries)
        m_entries->setVisible(false);
    if (tab != AccountingTab::balance)
        m_balance->setVisible(false);
    if (tab != AccountingTab::ledger)
        m_ledger->setVisible(false);
    // The selected tab is refreshed before it is shown, so it does not appear with content left
    // from its last selection. Calling setVisible(true) on a tab already on screen sends no new
    // show event, so repeated refreshes do not repeat appearance work such as
    // BalanceTab::appeared().
    switch (tab) {
    case AccountingTab::entries:
        m_entries->refresh();
        m_entries->setVisible(true);
        break;
    case AccountingTab::balance:
        m_balance->refresh();
        m_balance->setVisible(true);
        break;
    case AccountingTab::ledger:
        m_ledger->refresh();
        m_ledger->setVisible(true);
        break;
    }
}

} // namespace vermix
