#pragma once

// The accounting screen: header with the reload button, busy indicator, error
// banner, the fiscal-year and opening-balance sections, the tab bar and the
// selected tab. The shell hosts it (ScreenHost), which makes the view model on
// first show and deletes this view before it.
//
// The widgets redraw from the view model's state on its changed() signal,
// coalesced to one refresh per event-loop turn; lists are rebuilt only when
// the view model replaces them.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vermix {

class ActivityIndicator;
class BalanceTab;
class EntriesTab;
class FiscalYearsSection;
class LedgerTab;
class OpeningBalanceSection;
class PillTabBar;

class AccountingView : public QWidget {
    Q_OBJECT

public:
    // Installs the open panel of the opening-balance import on `vm`.
    explicit AccountingView(AccountingViewModel& vm, QWidget* parent = nullptr);
    ~AccountingView() override;

    // The tab bar's index of a tab, and the tab of an index.
    static int tabIndex(AccountingTab tab);
    static AccountingTab tabAt(int index);

    AccountingViewModel& viewModel() const { return *m_vm; }
    // Redraws now from the view model (normally coalesced per event-loop turn).
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* countLabel() const { return m_count; }
    QToolButton* reloadButton() const { return m_reload; }
    ActivityIndicator* busyIndicator() const { return m_busy; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorLabel() const { return m_bannerText; }
    FiscalYearsSection* fiscalYears() const { return m_fiscalYears; }
    OpeningBalanceSection* openingBalance() const { return m_opening; }
    PillTabBar* tabBar() const { return m_tabBar; }
    EntriesTab* entriesTab() const { return m_entries; }
    BalanceTab* balanceTab() const { return m_balance; }
    LedgerTab* ledgerTab() const { return m_ledger; }

private:
    void scheduleRefresh();

    QPointer<AccountingViewModel> m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_reload = nullptr;
    ActivityIndicator* m_busy = nullptr;
    QWidget* m_busyRow = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    FiscalYearsSection* m_fiscalYears = nullptr;
    OpeningBalanceSection* m_opening = nullptr;
    PillTabBar* m_tabBar = nullptr;
    EntriesTab* m_entries = nullptr;
    BalanceTab* m_balance = nullptr;
    LedgerTab* m_ledger = nullptr;
};

} // namespace vermix
