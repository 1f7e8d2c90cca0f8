#pragma once

// The "Grand livre" tab: toolbar (account filter, "Filtrer", automatic
// lettering), one collapsible card per chart class, class-4 families framed,
// one collapsible card per account with its lines and the manual-lettering
// toolbar, the merge sheet and the line-move popover.
//
// An open account's lines are painted by one widget (hover, clicks on the row,
// on the lettering badge and on the pencil, tooltips): ledgers of a thousand
// lines stay light. Row state follows the line's id, not its position, so a
// reload that inserts lines never moves an open popover to another line.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/MergeAccountSheet.hpp"
#include "Views/Accounting/ReclassifyLinePopover.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class GlassPrimaryButton;
class LedgerAccountCard;
class LedgerClassCard;

class LedgerTab : public QWidget {
    Q_OBJECT

public:
    explicit LedgerTab(AccountingViewModel& vm, QWidget* parent = nullptr);
    ~LedgerTab() override;

    void refresh();
    // The appearance rule: reads the ledger when no line is loaded.
    void appeared();

    QLineEdit* filterField() const { return m_filter; }
    GlassPrimaryButton* filterButton() const { return m_filterButton; }
    QPushButton* autoLetteringButton() const { return m_auto; }
    ActivityIndicator* autoLetteringProgress() const { return m_autoProgress; }
    bool showsProgress() const;
    bool showsEmptyState() const;
    QLabel* truncationNotice() const { return m_notice; }
    std::vector<LedgerClassCard*> classCards() const { return m_classes; }
    LedgerAccountCard* accountCard(const std::string& accountNumber) const;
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildClasses();
    void syncMergeSheet();

    QPointer<AccountingViewModel> m_vm;
    QLineEdit* m_filter = nullptr;
    GlassPrimaryButton* m_filterButton = nullptr;
    QPushButton* m_auto = nullptr;
    ActivityIndicator* m_autoProgress = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_progressRow = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_classList = nullptr;
    QVBoxLayout* m_classLayout = nullptr;
    std::vector<LedgerClassCard*> m_classes;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
    QPointer<QDialog> m_mergeDialog;
    QPointer<MergeAccountSheet> m_mergeSheet;
    QPointer<ReclassifyLinePopover> m_popover;
    std::map<std::int64_t, QString> m_typed;
};

} // namespace vermix
