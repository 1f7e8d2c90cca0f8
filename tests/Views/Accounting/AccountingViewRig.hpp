#pragma once

// The accounting screen on its rig: the view model on the fake server's book
// (ModuleRig) and the screen shown as the shell hosts it (ScreenFrame), with
// the helpers the accounting view suites share.

#include "Views/Accounting/AccountingView.hpp"

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/LedgerListView.hpp"
#include "Views/Accounting/LedgerTab.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vermix::testing {

class AccountingViewTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeAccountingBook> book;
    ModuleRig<AccountingViewModel> rig {[this](FakeServer& server) { book = installAccounting(server); }};
    std::unique_ptr<FakeServer>& server = rig.server;
    std::unique_ptr<AccountingViewModel>& vm = rig.vm;
    ToastService& toast = rig.toast;
    AccountingView* content = new AccountingView(*vm);
    ScreenFrame frame {content, {QSize(1180, 900), true}};
    QTemporaryDir dir;

    LedgerTab* ledger() const { return content->ledgerTab(); }
    QString lastToast() const { return rig.lastToast(); }
    std::vector<RecordedRequest> writes() const { return rig.writes(); }

    // Waits for `condition`, then lets the coalesced redraw run.
    static bool waitFor(const std::function<bool()>& condition)
    {
        const bool ok = QTest::qWaitFor(condition, 10000);
        settleEvents();
        return ok;
    }

    void clickTab(AccountingTab tab)
    {
        PillTabBar* bar = content->tabBar();
        frame.click(bar, bar->tabRect(AccountingView::tabIndex(tab)).center());
    }

    void showLedger()
    {
        clickTab(AccountingTab::ledger);
        ASSERT_TRUE(waitFor([&] { return !vm->isLoadingLedger() && !vm->ledgerLines().empty(); }));
    }

    LedgerListView* list() const { return ledger()->list(); }
    LedgerRowsModel* rows() const { return ledger()->list()->rowsModel(); }
    LedgerRowsModel::Row row(int r) const { return rows()->rowAt(r); }

    // Every class and account of the shown ledger open, the list settled.
    void openEveryClassAndAccount()
    {
        for (const LedgerClassGroup& group : vm->ledgerClassGroups())
            if (!vm->expandedClasses().count(group.classCode))
                vm->toggleClass(group.classCode);
        for (const LedgerAccountGroup* account : vm->allLedgerAccounts())
            if (!vm->expandedAccounts().count(account->accountNumber))
                vm->toggleAccount(account->accountNumber);
        waitFor([] { return true; });
    }

    // Clicks a part of a row, scrolled into view first, as the mouse does.
    void clickPart(int r, LedgerListView::Part part)
    {
        const QRect rect = list()->partRect(r, part);
        ASSERT_FALSE(rect.isEmpty());
        frame.click(list()->viewport(), part == LedgerListView::Part::row ? QPoint(rect.left() + 200, rect.center().y()) : rect.center());
        settleEvents();
    }

    // Opens the class, then the account, by clicking their headers; the account's row, or -1.
    int openAccount(std::int64_t classCode, const std::string& number)
    {
        if (!vm->expandedClasses().count(classCode))
            clickPart(rows()->classRow(classCode), LedgerListView::Part::toggle);
        const int account = rows()->accountRow(number);
        if (account >= 0 && !vm->expandedAccounts().count(number))
            clickPart(account, LedgerListView::Part::toggle);
        return rows()->accountRow(number);
    }

    int rowOf(std::int64_t lineId) const { return rows()->lineRow(lineId); }

    // The line rows of an account.
    std::vector<int> lineRows(const std::string& number) const
    {
        std::vector<int> out;
        for (int r = 0; r < rows()->rowCount(); ++r)
            if (row(r).kind == LedgerRowsModel::Kind::line && row(r).account->accountNumber == number)
                out.push_back(r);
        return out;
    }

    // The last lettered line row of an account, or -1.
    int letteredRow(const std::string& number) const
    {
        int found = -1;
        for (const int r : lineRows(number))
            if (row(r).displayLine().isLettered())
                found = r;
        return found;
    }

    void clickRow(int r) { clickPart(r, LedgerListView::Part::row); }

    bool selected(int r) const { return vm->selectedLineIds().count(row(r).displayLine().line().lineId) > 0; }

    // The screen as a window of the given height shows it, scrolled so that
    // `top` (a widget of the content) is near the top, or from the start.
    QString shootPage(const QString& name, int height = 1500, QWidget* top = nullptr)
    {
        frame.resize(QSize(1180, height));
        frame.scrollTo(top);
        return frame.shoot(name, QSize(1180, height));
    }
};

} // namespace vermix::testing
