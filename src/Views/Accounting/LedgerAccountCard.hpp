#pragma once

// One ledger account as a collapsible card: header with totals, the eraser
// (unletter the whole account, after a confirmation) and the merge button;
// when open, its lines and, for the selection's account, the lettering toolbar.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace vermix {

class LedgerHeaderButton;
class LedgerLinesView;
class LedgerTab;
class SelectionToolbar;

class LedgerAccountCard : public QWidget {
    Q_OBJECT

public:
    LedgerAccountCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerAccountGroup& account,
                      QWidget* parent = nullptr);

    void refresh();
    const LedgerAccountGroup& account() const { return m_account; }
    bool isOpen() const;
    // Whether the body is opening or closing (its 0.2 s animation runs).
    bool isRevealing() const;
    LedgerHeaderButton* headerButton() const { return m_header; }
    QToolButton* unletterAllButton() const { return m_eraser; }
    QToolButton* mergeButton() const { return m_merge; }
    LedgerLinesView* linesView() const { return m_lines; }
    SelectionToolbar* selectionToolbar() const { return m_toolbar; }
    bool isSelectionOnThisAccount() const;
    // The open confirmation of the account-wide unlettering, if any.
    QMessageBox* confirmation() const { return m_confirmation; }
    // The texts of the header's totals: "D 1250.00", "C 1500.00", "Solde -250.00".
    QStringList totalTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void confirmUnletterAccount();

    QPointer<AccountingViewModel> m_vm;
    LedgerTab& m_tab;
    LedgerAccountGroup m_account;
    LedgerHeaderButton* m_header = nullptr;
    QToolButton* m_eraser = nullptr;
    QToolButton* m_merge = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    LedgerLinesView* m_lines = nullptr;
    SelectionToolbar* m_toolbar = nullptr;
    QPointer<QMessageBox> m_confirmation;
    bool m_shownOpen = false;
    bool m_shownOnce = false;
};

} // namespace vermix
