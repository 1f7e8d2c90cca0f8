#pragma once

// The account chips under the balance: one capsule per bank account (bank
// initial, name, balance), the selected one tinted; a click selects the
// account. A horizontal row that scrolls without indicators.

#include <QPointer>
#include <QScrollArea>

#include <cstdint>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace vermix {

class TreasuryViewModel;
struct BridgeAccountDto;

class AccountSwitcher : public QScrollArea {
    Q_OBJECT

public:
    explicit AccountSwitcher(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    const std::vector<QPushButton*>& chips() const { return m_chips; }
    // The badge's letter: the first character of the bank's name, "B" without one.
    static QString badgeLetter(const BridgeAccountDto& account);

private:
    QPointer<TreasuryViewModel> m_vm;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_layout = nullptr;
    std::vector<QPushButton*> m_chips;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
