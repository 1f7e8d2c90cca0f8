#pragma once

// The human-resources screen, hosted by the shell's ScreenHost (which owns
// the view model and starts its first load): the title with "Actualiser" and
// "Ajouter", the loading row, the error banner of a failed first load, the
// six tabs and the selected tab's section, and the one sheet the view model
// names (a form or an employee's record). Dismissing a sheet clears it in
// the view model. Redraws are coalesced to one per event-loop turn.

#include "ViewModels/Hr/HrViewModel.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;
class HrDashboardSection;
class HrListSection;
class PillTabBar;

class HrView : public QWidget {
    Q_OBJECT
public:
    explicit HrView(HrViewModel& vm, QWidget* parent = nullptr);
    ~HrView() override;

    HrViewModel& viewModel() const { return m_vm; }
    void refresh();

    QPushButton* refreshButton() const { return m_refresh; }
    GlassPrimaryButton* addButton() const { return m_add; }
    PillTabBar* tabBar() const { return m_tabBar; }
    QWidget* loadingRow() const { return m_loading; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorLabel() const { return m_bannerText; }
    HrDashboardSection* dashboard() const { return m_dashboard; }
    // The list section of a tab other than the dashboard.
    HrListSection* section(HrTab tab) const;
    // The sheet shown, or null.
    QDialog* sheet() const { return m_sheet; }

private:
    void syncSheet();

    HrViewModel& m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QPushButton* m_refresh = nullptr;
    GlassPrimaryButton* m_add = nullptr;
    PillTabBar* m_tabBar = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    HrDashboardSection* m_dashboard = nullptr;
    std::vector<std::pair<HrTab, HrListSection*>> m_sections;
    QPointer<QDialog> m_sheet;
    QString m_sheetId;
};

} // namespace vermix
