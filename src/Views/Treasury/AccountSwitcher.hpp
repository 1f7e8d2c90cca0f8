#pragma once

// The account chips under the balance: one capsule per bank account (bank
// initial, name, balance), the selected one tinted; a click, Enter or Space
// selects the account. A horizontal row that scrolls without indicators. The
// chips are painted rows of a list, not widgets: 20 000 accounts cost what the
// visible ones cost.

#include <QListView>
#include <QPointer>

#include <cstdint>

namespace vermix {

class TreasuryViewModel;
struct BridgeAccountDto;
class AccountChipsModel;

class AccountSwitcher : public QListView {
    Q_OBJECT

public:
    explicit AccountSwitcher(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    int chipCount() const;
    bool isChipSelected(int row) const;
    QString chipAccessibleName(int row) const;
    // Where chip `row` is drawn, in the viewport's coordinates (scrolled into view first).
    QRect chipRect(int row);
    // The badge's letter: the first character of the bank's name, "B" without one.
    static QString badgeLetter(const BridgeAccountDto& account);

private:
    void choose(const QModelIndex& index);

    QPointer<TreasuryViewModel> m_vm;
    AccountChipsModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
