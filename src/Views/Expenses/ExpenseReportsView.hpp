#pragma once

// The expense-reports screen, hosted by the shell's ScreenHost (which owns the
// view model and starts its first load). It draws the title with the selected
// tab's action ("Nouvelle note de frais", "Ajouter un véhicule"), the busy
// row of the first load, the tab bar ("À valider" for owners and
// administrators only), the selected tab, and the one sheet the view model
// names: a detail sheet stays open while the same report is shown again.

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

#include <vector>

class QDialog;
class QLabel;
class QVBoxLayout;

namespace vermix {

class GlassPrimaryButton;
class NewReportSheet;
class PillTabBar;
class ReportDetailSheet;
class ReportsListSection;
class VehicleFormSheet;
class VehiclesSection;

class ExpenseReportsView : public QWidget {
    Q_OBJECT

public:
    explicit ExpenseReportsView(ExpenseReportsViewModel& vm, QWidget* parent = nullptr);
    ~ExpenseReportsView() override;

    ExpenseReportsViewModel& viewModel() const { return m_vm; }
    // Redraws now from the view model (normally coalesced per event-loop turn).
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    GlassPrimaryButton* actionButton() const { return m_action; }
    QWidget* busyRow() const { return m_busy; }
    PillTabBar* tabBar() const { return m_tabBar; }
    const std::vector<ExpenseTab>& shownTabs() const { return m_shownTabs; }
    ReportsListSection* myReportsSection() const { return m_mine; }
    ReportsListSection* pendingSection() const { return m_pending; }
    VehiclesSection* vehiclesSection() const { return m_vehicles; }
    QDialog* sheet() const { return m_sheet; }
    ReportDetailSheet* detailSheet() const;
    NewReportSheet* newReportSheet() const;
    VehicleFormSheet* vehicleFormSheet() const;

private:
    void syncTabs();
    void syncSheet();
    void closeSheet();

    ExpenseReportsViewModel& m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    GlassPrimaryButton* m_action = nullptr;
    QWidget* m_busy = nullptr;
    PillTabBar* m_tabBar = nullptr;
    std::vector<ExpenseTab> m_shownTabs;
    ReportsListSection* m_mine = nullptr;
    ReportsListSection* m_pending = nullptr;
    VehiclesSection* m_vehicles = nullptr;
    QPointer<QDialog> m_sheet;
    QString m_sheetId;
    std::uint64_t m_shownDetailRevision = 0;
};

} // namespace vermix
