#pragma once

// The "Grand livre" tab: toolbar (account filter, "Filtrer", automatic
// lettering), then the ledger as one list (LedgerListView): collapsible chart
// classes, class-4 families framed, collapsible accounts with their lines and
// the manual-lettering toolbar; the merge sheet, the line-move popover and
// the confirmation of an account-wide unlettering.
//
// The list is at most as tall as the screen's visible area and scrolls its
// rows itself, so neither the list nor the glass panel around it grows with
// the ledger. Row state follows the line's id, not its position, so a reload
// that inserts lines never moves an open popover to another line.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/MergeAccountSheet.hpp"
#include "Views/Accounting/ReclassifyLinePopover.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class GlassPrimaryButton;
class LedgerListView;
class ListHeightFitter;
class SelectionToolbar;

class LedgerTab : public QWidget {
    Q_OBJECT

public:
    explicit LedgerTab(AccountingViewModel& vm, QWidget* parent = nullptr);
    ~LedgerTab() override;

    void refresh();
    // The appearance rule: reads the ledger when no line is loaded and no
    // read is under way.
    void appeared();

    QLineEdit* filterField() const { return m_filter; }
    GlassPrimaryButton* filterButton() const { return m_filterButton; }
    QPushButton* autoLetteringButton() const { return m_auto; }
    ActivityIndicator* autoLetteringProgress() const { return m_autoProgress; }
    bool showsProgress() const;
    bool showsEmptyState() const;
    QLabel* truncationNotice() const { return m_notice; }
    LedgerListView* list() const { return m_list; }
    SelectionToolbar* selectionToolbar() const;
    // The open confirmation of an account-wide unlettering, if any.
    QMessageBox* confirmation() const { return m_confirmation; }
    QDialog* mergeDialog() const { return m_mergeDialog; }
    MergeAccountSheet* mergeSheet() const { return m_mergeSheet; }
    ReclassifyLinePopover* popover() const { return m_popover; }

    // Per-line view state that outlives redraws: the number typed for a move.
    QString typedAccountNumber(std::int64_t lineId) const;
    void setTypedAccountNumber(std::int64_t lineId, const QString& text);
    // The pencil of a row: fills the field with the account's number, clears
    // the last move error and opens the popover under `anchor` (global).
    void openPopover(const LedgerAccountGroup& account, std::int64_t lineId, const QRect& anchor);
    void closePopover();
    // The eraser of an account: asks, then unletters every line of the account.
    void confirmUnletterAccount(const LedgerAccountGroup& account);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncMergeSheet();

    QPointer<AccountingViewModel> m_vm;
    QLineEdit* m_filter = nullptr;
    GlassPrimaryButton* m_filterButton = nullptr;
    QPushButton* m_auto = nullptr;
    ActivityIndicator* m_autoProgress = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_progressRow = nullptr;
    QWidget* m_empty = nullptr;
    LedgerListView* m_list = nullptr;
    ListHeightFitter* m_fitter = nullptr;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QDialog> m_mergeDialog;
    QPointer<MergeAccountSheet> m_mergeSheet;
    QPointer<ReclassifyLinePopover> m_popover;
    std::map<std::int64_t, QString> m_typed;
};

} // namespace vermix
