/*
 * Declares a sheet that is built for one account and derives its visible step from the view
 * model's merge state. The owner calls refresh() after that state changes, and builds a new sheet
 * for a different account. The widgets handed out by the getters belong to the sheet and go with
 * it.
 */
#pragma once

// The content of the merge sheet: pick the duplicate's counterpart among the
// accounts of its class, then confirm which one is kept.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vermix {

// The content of the merge sheet.
class MergeAccountSheet : public QWidget {
    Q_OBJECT

public:
    // `account` is taken by value, so the sheet doesn't depend on the caller's object. `vm` is not
    // owned.
    MergeAccountSheet(AccountingViewModel& vm, LedgerAccountGroup account, QWidget* parent = nullptr);

    void refresh();
    const LedgerAccountGroup& account() const { return m_account; }
    QLineEdit* searchField() const { return m_search; }
    // The candidate rows' buttons, in order (picking state).
    std::vector<QPushButton*> candidateButtons() const { return m_candidateButtons; }
    QLabel* noCandidateLabel() const { return m_noCandidate; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* keptLabel() const { return m_kept; }
    QLabel* mergedLabel() const { return m_merged; }
    QPushButton* directionButton() const { return m_direction; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* changeTargetButton() const { return m_changeTarget; }
    GlassPrimaryButton* confirmButton() const { return m_confirm; }
    bool isConfirming() const;

private:
    // Replaces the buttons, so pointers taken earlier from candidateButtons() are no longer valid
    // afterwards.
    void rebuildCandidates();

    // Turns null when the view model is destroyed; refresh() and the click handlers test it first.
    QPointer<AccountingViewModel> m_vm;
    LedgerAccountGroup m_account;
    QWidget* m_picking = nullptr;
    QLineEdit* m_search = nullptr;
    QScrollArea* m_candidates = nullptr;
    QVBoxLayout* m_candidateLayout = nullptr;
    std::vector<QPushButton*> m_candidateButtons;
    QLabel* m_noCandidate = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_confirming = nullptr;
    QLabel* m_kept = nullptr;
    QLabel* m_merged = nullptr;
    QPushButton* m_direction = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_changeTarget = nullptr;
    GlassPrimaryButton* m_confirm = nullptr;
    // The starting value is the largest 64-bit number, which no ordinary count reaches, so the
    // first refresh() without a target builds the list.
    std::uint64_t m_candidatesRevision = std::uint64_t(-1);
    QString m_candidatesSearch;
};

} // namespace vermix
