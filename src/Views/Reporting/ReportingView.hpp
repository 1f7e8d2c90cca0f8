#pragma once

// The reporting screen, hosted by the shell's ScreenHost (which owns the view
// model and starts its first load): the header with the fiscal-year picker,
// the saved-views menu and the CSV export, the report chips, the busy and
// error lines, the comparison year or the account filter when the report
// takes one, and the selected report's view. The save-view prompt is a sheet
// shown while the view model asks for it.

#include "ViewModels/Reporting/ReportingViewModel.hpp"
#include "Views/Reporting/SaveViewPrompt.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vermix {

class GlassPrimaryButton;
class PillTabBar;
class SidewaysStrip;

class ReportingView : public QWidget {
    Q_OBJECT

public:
    explicit ReportingView(ReportingViewModel& vm, QWidget* parent = nullptr);
    ~ReportingView() override;

    ReportingViewModel& viewModel() const { return *m_vm; }
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QComboBox* yearPicker() const { return m_yearPicker; }
    QToolButton* viewsButton() const { return m_viewsButton; }
    QMenu* viewsMenu() const { return m_viewsMenu; }
    GlassPrimaryButton* exportButton() const { return m_export; }
    PillTabBar* reportChips() const { return m_chips; }
    // The sideways strip the chips scroll in when the window is narrow.
    SidewaysStrip* reportChipStrip() const { return m_chipScroll; }
    QWidget* busyRow() const { return m_busyRow; }
    QWidget* errorRow() const { return m_errorRow; }
    QLabel* errorLabel() const { return m_errorText; }
    QWidget* compareRow() const { return m_compareRow; }
    QComboBox* comparePicker() const { return m_comparePicker; }
    QWidget* filterRow() const { return m_filterRow; }
    QLineEdit* filterField() const { return m_filterField; }
    QPushButton* filterButton() const { return m_filterButton; }
    // The view of a kind (shown only while that kind is selected).
    QWidget* reportView(ReportKind kind) const { return m_views.at(kind); }
    SaveViewPrompt* saveViewPrompt() const { return m_prompt; }

private:
    void scheduleRefresh();
    void refreshYearPickers();
    void refreshViewsMenu();

    QPointer<ReportingViewModel> m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QLabel* m_title = nullptr;
    QComboBox* m_yearPicker = nullptr;
    QToolButton* m_viewsButton = nullptr;
    QMenu* m_viewsMenu = nullptr;
    GlassPrimaryButton* m_export = nullptr;
    PillTabBar* m_chips = nullptr;
    SidewaysStrip* m_chipScroll = nullptr;
    QWidget* m_busyRow = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_compareRow = nullptr;
    QComboBox* m_comparePicker = nullptr;
    QWidget* m_filterRow = nullptr;
    QLineEdit* m_filterField = nullptr;
    QPushButton* m_filterButton = nullptr;
    std::map<ReportKind, QWidget*> m_views;
    QPointer<SaveViewPrompt> m_prompt;
    std::vector<FiscalYearOption> m_shownYears;
    std::uint64_t m_shownViewsRevision = ~std::uint64_t(0);
};

} // namespace vermix
