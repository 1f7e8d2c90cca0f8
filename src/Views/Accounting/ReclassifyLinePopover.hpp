#pragma once

// The line-move popover, anchored to a ledger row's pencil: the new account
// number, the server's refusal under the field, "Annuler" and "Valider",
// the only way to send it: Return in the field does nothing.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QFrame>
#include <QPointer>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class LedgerTab;

// The line-move popover, anchored to a row's pencil.
class ReclassifyLinePopover : public QFrame {
    Q_OBJECT

public:
    ReclassifyLinePopover(AccountingViewModel& vm, LedgerTab& tab, LedgerAccountGroup account, std::int64_t lineId,
                          QWidget* parent = nullptr);

    void refresh();
    std::int64_t lineId() const { return m_lineId; }
    QLineEdit* accountField() const { return m_field; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void submit();

    QPointer<AccountingViewModel> m_vm;
    LedgerTab& m_tab;
    LedgerAccountGroup m_account; // keeps the line's record alive
    std::int64_t m_lineId = 0;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_confirm = nullptr;
};

} // namespace vermix
