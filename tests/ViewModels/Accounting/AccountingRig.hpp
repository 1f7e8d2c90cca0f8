#pragma once

// The accounting view model on its rig: the fake server with the company's
// book, the client, the toasts and the view model, with the helpers the
// accounting suites share (lines of the sample book, selection, panels).

#include "ViewModels/Accounting/AccountingViewModel.hpp"

#include "support/FakeServerAccounting.hpp"
#include "support/ModuleRig.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

namespace vermix::testing {

constexpr std::int64_t kPartialInvoice = 1140;  // 411MAI, 5040.00 debit
constexpr std::int64_t kFirstInstalment = 1227; // 411MAI, 3024.00 credit
constexpr std::int64_t kSecondInstalment = 1305; // 411MAI, 2016.00 credit
constexpr std::int64_t kBusinessCards = 1181;   // 606300, unlettered

class AccountingViewModelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeAccountingBook> book;
    ModuleRig<AccountingViewModel> rig {[this](FakeServer& server) { book = installAccounting(server); }};
    std::unique_ptr<FakeServer>& server = rig.server;
    std::unique_ptr<AccountingViewModel>& vm = rig.vm;
    ToastService& toast = rig.toast;

    std::size_t count(const char* method, const char* path) const { return rig.count(method, path); }
    std::size_t ledgerReads() const { return count("GET", "/api/v1/accounting/ledger"); }
    std::vector<RecordedRequest> writes() const { return rig.writes(); }
    QString lastToast() const { return rig.lastToast(); }
    ToastType lastToastType() const { return rig.lastToastType(); }
    static bool waitFor(const std::function<bool()>& condition) { return ModuleRig<AccountingViewModel>::waitFor(condition); }

    const LedgerAccountGroup* account(const std::string& number) const
    {
        for (const auto* a : vm->allLedgerAccounts())
            if (a->accountNumber == number)
                return a;
        return nullptr;
    }

    const LedgerDisplayLine& line(std::int64_t id) const
    {
        for (const auto* a : vm->allLedgerAccounts())
            for (const auto& l : a->lines)
                if (l.line().lineId == id)
                    return l;
        throw std::runtime_error("no line " + std::to_string(id));
    }

    void select(std::initializer_list<std::int64_t> ids, const std::string& accountNumber)
    {
        for (const auto id : ids)
            vm->toggleLineSelection(line(id), accountNumber);
    }
};

// An open panel that answers at once, as `answer` says.
inline OpenFilePicker answeringPanel(std::function<std::optional<QString>(const QString& title)> answer)
{
    return [answer = std::move(answer)](QString title) -> QCoro::Task<std::optional<QString>> {
        co_return answer(title);
    };
}

} // namespace vermix::testing
