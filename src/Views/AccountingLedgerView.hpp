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

#include "ViewModels/AccountingViewModel.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class GlassPrimaryButton;
class LedgerTab;

// The lines of one open account, with their column header.
class LedgerLinesView : public QWidget {
    Q_OBJECT

public:
    enum class Part { none, row, badge, pencil };

    static constexpr int kHeaderHeight = 26;
    static constexpr int kRowHeight = 28;
    static constexpr int kRowSpacing = 2;

    LedgerLinesView(AccountingViewModel& vm, LedgerTab& tab, LedgerAccountGroup account, QWidget* parent = nullptr);

    const LedgerAccountGroup& account() const { return m_account; }
    int rowCount() const { return int(m_account.lines.size()); }
    QRect rowRect(int row) const;
    QRect badgeRect(int row) const;  // empty for an unlettered line
    QRect pencilRect(int row) const; // empty when the line has no pencil
    bool hasPencil(int row) const;
    QString rowToolTip(int row) const;
    QString badgeToolTip(int row) const;
    QColor rowBackground(int row) const;
    // The selection cell's symbol ("checkmark.square.fill", "square"), empty for a lettered line.
    QString selectionSymbol(int row) const;
    // The texts of a row's cells: date, label, debit, credit, balance.
    QStringList cellTexts(int row) const;
    QColor balanceColour(int row) const;
    std::optional<int> hoveredRow() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::pair<int, Part> hit(const QPoint& pos) const;
    void setHovered(std::optional<int> row);
    void activate(int row, Part part);

    QPointer<AccountingViewModel> m_vm;
    LedgerTab& m_tab;
    LedgerAccountGroup m_account;
    std::optional<int> m_hovered;
    std::pair<int, Part> m_pressed {-1, Part::none};
};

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

// A header drawn as one flat button (the whole padded row is clickable).
class LedgerHeaderButton : public QAbstractButton {
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    LedgerHeaderButton(int height, Painter painter, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_height;
    Painter m_painter;
};

class LedgerAccountCard : public QWidget {
    Q_OBJECT

public:
    LedgerAccountCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerAccountGroup& account,
                      QWidget* parent = nullptr);

    void refresh();
    const LedgerAccountGroup& account() const { return m_account; }
    bool isOpen() const;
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

// The frame of a class-4 family: label, account count, totals, its accounts.
class LedgerFamilySection : public QWidget {
    Q_OBJECT

public:
    LedgerFamilySection(const QString& label, const LedgerFamilyGroup& family, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_content; }
    QString headerTotals() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content = nullptr;
    QString m_totals;
};

class LedgerClassCard : public QWidget {
    Q_OBJECT

public:
    // Symbol of each class; other classes draw "circle".
    static const std::map<std::int64_t, QString>& classIcons();
    static QString iconFor(std::int64_t classCode);
    // "1 compte", "3 comptes".
    static QString accountCountText(std::size_t count);

    LedgerClassCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerClassGroup& group, QWidget* parent = nullptr);

    void refresh();
    std::int64_t classCode() const { return m_classCode; }
    bool isOpen() const;
    LedgerHeaderButton* headerButton() const { return m_header; }
    std::vector<LedgerFamilySection*> familySections() const { return m_sections; }
    std::vector<LedgerAccountCard*> accountCards() const { return m_accounts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBody();

    QPointer<AccountingViewModel> m_vm;
    LedgerTab& m_tab;
    std::int64_t m_classCode = 0;
    LedgerClassGroup m_group;
    LedgerHeaderButton* m_header = nullptr;
    QWidget* m_body = nullptr;
    bool m_shownOpen = false;
    bool m_shownOnce = false;
    std::vector<LedgerFamilySection*> m_sections;
    std::vector<LedgerAccountCard*> m_accounts;
};

// The content of the merge sheet.
class MergeAccountSheet : public QWidget {
    Q_OBJECT

public:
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
    void rebuildCandidates();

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
    std::uint64_t m_candidatesRevision = std::uint64_t(-1);
    QString m_candidatesSearch;
};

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
