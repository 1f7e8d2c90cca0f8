#pragma once

// The manual-lettering toolbar under the account that holds the selection:
// count, balance of the selected lines, "Annuler" and "Lettrer".

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vermix {

// The manual-lettering toolbar of the selection's account.
class SelectionToolbar : public QWidget {
    Q_OBJECT

public:
    SelectionToolbar(AccountingViewModel& vm, LedgerAccountGroup account, QWidget* parent = nullptr);

    void refresh();
    QLabel* countLabel() const { return m_count; }
    QLabel* balanceLabel() const { return m_balance; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* letterButton() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AccountingViewModel> m_vm;
    LedgerAccountGroup m_account;
    QLabel* m_count = nullptr;
    QLabel* m_balance = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_letter = nullptr;
};

} // namespace vermix
