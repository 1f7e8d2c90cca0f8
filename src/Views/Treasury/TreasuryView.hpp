#pragma once

// The treasury screen, hosted by the shell's ScreenHost (which owns the view
// model and starts its first load). `TreasuryView` draws the frame: header
// (title, connected subtitle, fiscal-year picker, "Règles", "Synchroniser"),
// busy row, error banner, then the invitation to connect a bank or the
// connected dashboard (health ratios, balance, forecast and recurring cards,
// tabs, filter bar, the selected tab), and presents the classification,
// reclassification and bank-rules sheets while the view model asks for them.
//
// Redraws follow the view model's changed() signal, coalesced to one per
// event-loop turn.

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/Treasury/BankRulesSheet.hpp"
#include "Views/Treasury/ClassifySheet.hpp"
#include "Views/Treasury/ReclassifySheet.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace vermix {

class ActivityIndicator;
class BalanceHero;
class ClassifiedTab;
class EmptyBankState;
class FilterBar;
class ForecastCard;
class GlassPrimaryButton;
class HealthRatiosStrip;
class RecurringCard;
class ToClassifyTab;

class TreasuryView : public QWidget {
    Q_OBJECT

public:
    explicit TreasuryView(TreasuryViewModel& vm, QWidget* parent = nullptr);
    ~TreasuryView() override;

    TreasuryViewModel& viewModel() const { return *m_vm; }
    // Redraws now (normally coalesced per event-loop turn).
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QComboBox* fiscalYearPicker() const { return m_fiscalYear; }
    ActivityIndicator* busyIndicator() const { return m_busy; }
    QWidget* busyRow() const { return m_busyRow; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorLabel() const { return m_bannerText; }
    EmptyBankState* emptyBankState() const { return m_empty; }
    QWidget* dashboard() const { return m_dashboard; }
    BalanceHero* balanceHero() const { return m_hero; }
    QPushButton* tabButton(TreasuryTab tab) const;
    FilterBar* filterBar() const { return m_filters; }
    ToClassifyTab* toClassifyTab() const { return m_toClassify; }
    ClassifySheet* classifySheet() const { return m_sheet; }
    ClassifiedTab* classifiedTab() const { return m_classified; }
    ReclassifySheet* reclassifySheet() const { return m_reclassifySheet; }
    BankRulesSheet* rulesSheet() const { return m_rulesSheet; }
    QPushButton* rulesButton() const { return m_rulesButton; }
    GlassPrimaryButton* syncButton() const { return m_syncButton; }
    HealthRatiosStrip* healthRatiosStrip() const { return m_ratios; }
    ForecastCard* forecastCard() const { return m_forecast; }
    RecurringCard* recurringCard() const { return m_recurring; }

    // "Classement des opérations assisté par IA", or "3 comptes connectés · …".
    static QString subtitleFor(std::size_t accountCount);

private:
    void scheduleRefresh();
    void syncFiscalYears();
    void syncSheet();
    void syncReclassifySheet();
    void syncRulesSheet();

    QPointer<TreasuryViewModel> m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    std::uint64_t m_shownYears = std::uint64_t(-1);
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_controls = nullptr;
    QLabel* m_fiscalYearTitle = nullptr;
    QComboBox* m_fiscalYear = nullptr;
    QWidget* m_busyRow = nullptr;
    ActivityIndicator* m_busy = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    EmptyBankState* m_empty = nullptr;
    QWidget* m_dashboard = nullptr;
    BalanceHero* m_hero = nullptr;
    QButtonGroup* m_tabs = nullptr;
    FilterBar* m_filters = nullptr;
    ToClassifyTab* m_toClassify = nullptr;
    ClassifiedTab* m_classified = nullptr;
    QPushButton* m_rulesButton = nullptr;
    GlassPrimaryButton* m_syncButton = nullptr;
    HealthRatiosStrip* m_ratios = nullptr;
    ForecastCard* m_forecast = nullptr;
    RecurringCard* m_recurring = nullptr;
    QPointer<ClassifySheet> m_sheet;
    QPointer<ReclassifySheet> m_reclassifySheet;
    QPointer<BankRulesSheet> m_rulesSheet;
};

} // namespace vermix
