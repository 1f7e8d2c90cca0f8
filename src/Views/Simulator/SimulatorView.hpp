#pragma once

// The cash simulator screen, hosted by the shell's ScreenHost (which owns the
// view model and starts the baseline read). `SimulatorView` draws the header with "Ajouter un scénario", the four
// figure tiles, the two projected curves, the horizon stepper (3 to 36 months
// by 3) and the active scenarios, and presents the add-scenario sheet.

#include "ViewModels/Simulator/SimulatorViewModel.hpp"
#include "Views/Simulator/AddScenarioSheet.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class GlassPrimaryButton;
class ProjectionChart;

// One figure: its label over the amount in whole euros.
class SummaryTile : public QWidget {
    Q_OBJECT

public:
    explicit SummaryTile(const QString& label, QWidget* parent = nullptr);
    void setValue(double euros, const QColor& tint);
    QString valueText() const;
    QColor tint() const { return m_tint; }

private:
    QLabel* m_value = nullptr;
    QColor m_tint;
};

class SimulatorView : public QWidget {
    Q_OBJECT

public:
    explicit SimulatorView(SimulatorViewModel& vm, QWidget* parent = nullptr);
    ~SimulatorView() override;

    SimulatorViewModel& viewModel() const { return *m_vm; }
    void refresh();
    // "48250 €": to the whole euro, no grouping.
    static QString euroText(double euros);

    GlassPrimaryButton* addButton() const { return m_add; }
    ActivityIndicator* busyIndicator() const { return m_busy; }
    const std::vector<SummaryTile*>& tiles() const { return m_tiles; }
    ProjectionChart* chart() const { return m_chart; }
    QSpinBox* horizonStepper() const { return m_horizon; }
    QLabel* horizonLabel() const { return m_horizonLabel; }
    QWidget* scenariosBlock() const { return m_scenarios; }
    // The delete buttons of the scenario rows, in list order.
    std::vector<QToolButton*> deleteButtons() const;
    AddScenarioSheet* sheet() const { return m_sheet; }

private:
    void scheduleRefresh();
    void rebuildScenarios();
    void syncSheet();

    QPointer<SimulatorViewModel> m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    GlassPrimaryButton* m_add = nullptr;
    QWidget* m_busyRow = nullptr;
    ActivityIndicator* m_busy = nullptr;
    std::vector<SummaryTile*> m_tiles;
    ProjectionChart* m_chart = nullptr;
    QSpinBox* m_horizon = nullptr;
    QLabel* m_horizonLabel = nullptr;
    QWidget* m_scenarios = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::vector<QUuid> m_shownScenarios;
    QPointer<AddScenarioSheet> m_sheet;
};

} // namespace vermix
