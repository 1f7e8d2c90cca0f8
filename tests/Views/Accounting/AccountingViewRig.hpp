#pragma once

// The accounting screen on its rig: the view model on the fake server's book
// (ModuleRig) and the screen shown as the shell hosts it (ScreenFrame), with
// the helpers the accounting view suites share.

#include "Views/Accounting/AccountingView.hpp"

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/LedgerAccountCard.hpp"
#include "Views/Accounting/LedgerClassCard.hpp"
#include "Views/Accounting/LedgerHeaderButton.hpp"
#include "Views/Accounting/LedgerLinesView.hpp"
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

    // Opens the class, then the account, each past its opening animation.
    LedgerAccountCard* openAccount(std::int64_t classCode, const std::string& number)
    {
        if (!vm->expandedClasses().count(classCode)) {
            for (LedgerClassCard* card : ledger()->classCards())
                if (card->classCode() == classCode) {
                    card->headerButton()->click();
                    waitFor([card] { return !card->isRevealing(); });
                }
        }
        LedgerAccountCard* card = ledger()->accountCard(number);
        if (card && !card->isOpen()) {
            card->headerButton()->click();
            waitFor([card] { return !card->isRevealing(); });
        }
        return ledger()->accountCard(number);
    }

    static int rowOf(LedgerLinesView* lines, std::int64_t lineId)
    {
        for (int r = 0; r < lines->rowCount(); ++r)
            if (lines->account().lines[std::size_t(r)].line().lineId == lineId)
                return r;
        return -1;
    }

    void clickRow(LedgerLinesView* lines, int row)
    {
        const QRect r = lines->rowRect(row);
        frame.click(lines, QPoint(r.left() + 200, r.center().y()));
    }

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
