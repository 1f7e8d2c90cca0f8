#pragma once

// The accounting screen. `AccountingView` is the entry view the shell shows:
// it owns the view model's holder, makes the view model the first time it is
// shown and starts its first load. `AccountingContent` draws a view model:
// header with the reload button, busy indicator, error banner, the fiscal-year
// and opening-balance sections, the tab bar and the selected tab.
//
// The widgets redraw from the view model's state on its changed() signal,
// coalesced to one refresh per event-loop turn; lists are rebuilt only when
// the view model replaces them.

#include "ViewModels/AccountingViewModel.hpp"
#include "Views/DesignSystem.hpp"

#include <QDateEdit>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class AppState;
class GlassField;
class GlassPanel;
class GlassPrimaryButton;
class LedgerTab;

// Formats of the accounting screens: "%.2f" (point, no grouping, no currency).
QString accountingAmount(double value);
QString accountingCents(std::int64_t cents);

// The holder of the screen's view model: empty until the screen is first shown.
class AccountingViewModelBox : public QObject {
    Q_OBJECT

public:
    explicit AccountingViewModelBox(QObject* parent = nullptr);
    ~AccountingViewModelBox() override;

    AccountingViewModel* vm() const { return m_vm.get(); }
    void setVm(std::unique_ptr<AccountingViewModel> vm);

signals:
    void changed();

private:
    std::unique_ptr<AccountingViewModel> m_vm;
};

// The pill tab bar: one button per tab, the selected one on an animated pill.
class AccountingTabBar : public QWidget {
    Q_OBJECT

public:
    using Icons = std::map<AccountingTab, QString>;

    AccountingTabBar(AccountingTab selection, Icons icons, QWidget* parent = nullptr);

    AccountingTab selection() const { return m_selection; }
    // Moves the pill (animated when shown).
    void setSelection(AccountingTab tab);
    // The symbol drawn for a tab: its entry, else "circle".
    QString iconFor(AccountingTab tab) const;
    // The rectangle of a tab's button, in the bar's coordinates.
    QRect tabRect(AccountingTab tab) const;
    // The pill's rectangle as drawn now (it moves during the animation).
    QRectF pillRect() const { return m_pill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tabChosen(AccountingTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int tabWidth(AccountingTab tab) const;
    std::optional<AccountingTab> tabAt(const QPoint& pos) const;

    AccountingTab m_selection;
    Icons m_icons;
    QRectF m_pill;
    QRectF m_previousPill;
    qreal m_pillOpacity = 1;
    QVariantAnimation* m_animation = nullptr;
    PaintCache m_paintCache;
};

// One journal entry: number, journal badge, description, date and its lines.
class EntryCard : public QWidget {
    Q_OBJECT

public:
    explicit EntryCard(AccountingEntryDto entry, QWidget* parent = nullptr);

    const AccountingEntryDto& entry() const { return m_entry; }
    // The two amount cells of a line as shown ("1250.00" or empty).
    static QString debitCell(const AccountingEntryLineDto& line);
    static QString creditCell(const AccountingEntryLineDto& line);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    AccountingEntryDto m_entry;
    PaintCache m_paintCache;
};

// The "Écritures" tab: one card per entry, or the empty state.
class EntriesTab : public QWidget {
    Q_OBJECT

public:
    explicit EntriesTab(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsEmptyState() const;
    std::vector<EntryCard*> cards() const { return m_cards; }

private:
    QPointer<AccountingViewModel> m_vm;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<EntryCard*> m_cards;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

// The trial balance as a four-column table with the server's totals.
class BalanceTable : public QWidget {
    Q_OBJECT

public:
    explicit BalanceTable(QWidget* parent = nullptr);

    void setLines(std::vector<AccountingBalanceLineDto> lines, double totalDebit, double totalCredit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    std::vector<AccountingBalanceLineDto> m_lines;
    double m_totalDebit = 0;
    double m_totalCredit = 0;
    PaintCache m_paintCache;
};

// The "Balance" tab.
class BalanceTab : public QWidget {
    Q_OBJECT

public:
    explicit BalanceTab(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // The appearance rule: reads the trial balance when none is loaded.
    void appeared();
    BalanceTable* table() const { return m_table; }
    bool showsProgress() const;
    bool showsEmptyText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<AccountingViewModel> m_vm;
    ActivityIndicator* m_progress = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_empty = nullptr;
    BalanceTable* m_table = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

// The fiscal years of the company and the creation form.
class FiscalYearsSection : public QWidget {
    Q_OBJECT

public:
    explicit FiscalYearsSection(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QPushButton* newYearButton() const { return m_newYear; }
    QLineEdit* nameField() const { return m_name; }
    QDateEdit* startPicker() const { return m_start; }
    QDateEdit* endPicker() const { return m_end; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* createButton() const { return m_create; }
    bool showsForm() const;
    // The rows' texts, for tests: name, period, status, "Balance reprise" shown.
    struct RowTexts {
        QString name;
        QString period;
        QString status;
        bool openingBalanceDone = false;
    };
    std::vector<RowTexts> rowTexts() const { return m_rowTexts; }

private:
    void rebuildRows();

    QPointer<AccountingViewModel> m_vm;
    QPushButton* m_newYear = nullptr;
    QWidget* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_create = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<RowTexts> m_rowTexts;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

// The opening-balance import and the outcome of the last one.
class OpeningBalanceSection : public QWidget {
    Q_OBJECT

public:
    explicit OpeningBalanceSection(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    GlassPrimaryButton* importButton() const { return m_import; }
    // The result line ("212 compte(s) importé(s) — écriture #57"), empty when hidden.
    QString resultText() const;
    // The difference text ("Écart : -12.50"), empty when hidden.
    QString differenceText() const;

private:
    QPointer<AccountingViewModel> m_vm;
    QWidget* m_resultRow = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_difference = nullptr;
    GlassPrimaryButton* m_import = nullptr;
};

// The screen's content column.
class AccountingContent : public QWidget {
    Q_OBJECT

public:
    explicit AccountingContent(AccountingViewModel& vm, QWidget* parent = nullptr);
    ~AccountingContent() override;

    AccountingViewModel& viewModel() const { return *m_vm; }
    // Redraws now from the view model (normally coalesced per event-loop turn).
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* countLabel() const { return m_count; }
    QToolButton* reloadButton() const { return m_reload; }
    ActivityIndicator* busyIndicator() const { return m_busy; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorLabel() const { return m_bannerText; }
    FiscalYearsSection* fiscalYears() const { return m_fiscalYears; }
    OpeningBalanceSection* openingBalance() const { return m_opening; }
    AccountingTabBar* tabBar() const { return m_tabBar; }
    EntriesTab* entriesTab() const { return m_entries; }
    BalanceTab* balanceTab() const { return m_balance; }
    LedgerTab* ledgerTab() const { return m_ledger; }

private:
    void scheduleRefresh();

    QPointer<AccountingViewModel> m_vm;
    bool m_refreshPending = false;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_reload = nullptr;
    ActivityIndicator* m_busy = nullptr;
    QWidget* m_busyRow = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    FiscalYearsSection* m_fiscalYears = nullptr;
    OpeningBalanceSection* m_opening = nullptr;
    AccountingTabBar* m_tabBar = nullptr;
    EntriesTab* m_entries = nullptr;
    BalanceTab* m_balance = nullptr;
    LedgerTab* m_ledger = nullptr;
};

// The accounting screen as the shell shows it.
class AccountingView : public QWidget {
    Q_OBJECT

public:
    explicit AccountingView(AppState& state, QWidget* parent = nullptr);
    ~AccountingView() override;

    AccountingViewModelBox& box() const { return *m_box; }
    AccountingContent* content() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The file chooser of the opening-balance import (tests replace it).
    static AccountingViewModel::OpenPanel openPanelFor(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& m_state;
    AccountingViewModelBox* m_box = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_waiting = nullptr;
    AccountingContent* m_content = nullptr;
};

} // namespace vermix
