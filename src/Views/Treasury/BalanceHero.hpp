#pragma once

// The connected dashboard's balance block: the selected account's name and
// balance, the low-balance alert, and the variation of the first month listed.

#include <QPointer>
#include <QString>

#include <optional>
#include <QWidget>

class QLabel;

namespace vermix {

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
};

} // namespace vermix
