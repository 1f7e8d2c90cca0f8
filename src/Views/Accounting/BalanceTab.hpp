#pragma once

// The "Balance" tab: the trial balance, its progress row and empty text; it
// reads the balance when it appears and none is loaded.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace vermix {

class ActivityIndicator;
class BalanceTable;

// The "Balance" tab.
class BalanceTab : public QWidget {
    Q_OBJECT

public:
    explicit BalanceTab(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // The appearance rule: reads the trial balance when none is loaded.
    void appeared();
    BalanceTable* table() const { return m_table; }
    bool showsProgress() const;
    bool showsEmptyText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<AccountingViewModel> m_vm;
    ActivityIndicator* m_progress = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_empty = nullptr;
    BalanceTable* m_table = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
