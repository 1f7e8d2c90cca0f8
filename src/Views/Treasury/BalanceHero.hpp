#pragma once

// The connected dashboard's balance block: the selected account's name and
// balance, the low-balance alert, the threshold button (which opens the
// threshold popover), the variation of the first month listed, and the
// account chips.

#include "Views/Treasury/ThresholdEditorPopover.hpp"

#include <QPointer>
#include <QString>

#include <optional>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vermix {

class AccountSwitcher;
class TreasuryViewModel;

class BalanceHero : public QWidget {
    Q_OBJECT

public:
    explicit BalanceHero(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    // "Solde sous le seuil d'alerte (500.00 €)" when the account's balance is
    // strictly below its threshold; empty otherwise.
    static QString lowBalanceAlertText(const std::optional<double>& balance, const std::optional<double>& threshold);
    // "+1250.00 €", "-320.50 €".
    static QString variationText(double net);
    // "Définir un seuil d'alerte", or "Seuil d'alerte : 1235 €".
    static QString thresholdButtonText(const std::optional<double>& threshold);
    // What the popover's field starts with: "1234.56", or empty.
    static QString thresholdEditorText(const std::optional<double>& threshold);

    QPushButton* thresholdButton() const { return m_thresholdButton; }
    AccountSwitcher* accountSwitcher() const { return m_switcher; }
    ThresholdEditorPopover* thresholdEditor() const { return m_editor; }
    // The threshold button's action: the popover under it, filled from the account.
    void openThresholdEditor();

    QLabel* accountLabel() const { return m_account; }
    QLabel* balanceLabel() const { return m_balance; }
    QLabel* alertLabel() const { return m_alert; }
    QLabel* variationLabel() const { return m_variation; }
    bool showsVariation() const;

private:
    QPointer<TreasuryViewModel> m_vm;
    QWidget* m_accountBlock = nullptr;
    QLabel* m_account = nullptr;
    QLabel* m_balance = nullptr;
    QWidget* m_alertBox = nullptr;
    QLabel* m_alert = nullptr;
    QWidget* m_variationBlock = nullptr;
    QLabel* m_variationIcon = nullptr;
    QLabel* m_variation = nullptr;
    QPushButton* m_thresholdButton = nullptr;
    AccountSwitcher* m_switcher = nullptr;
    QPointer<ThresholdEditorPopover> m_editor;
};

} // namespace vermix
