#pragma once

// The cash simulator screen. `SimulatorView` is the entry view: it makes the
// view model the first time it is shown and starts the baseline read.
// `SimulatorContent` draws the header with "Ajouter un scénario", the four
// figure tiles, the two projected curves, the horizon stepper (3 to 36 months
// by 3) and the active scenarios, and presents the add-scenario sheet.

#include "ViewModels/Simulator/SimulatorViewModel.hpp"
#include "Views/Simulator/AddScenarioSheet.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class AppState;
class GlassPrimaryButton;
class ProjectionChart;

class SimulatorViewModelBox : public QObject {
    Q_OBJECT

public:
    explicit SimulatorViewModelBox(QObject* parent = nullptr);
    ~SimulatorViewModelBox() override;

    SimulatorViewModel* vm() const { return m_vm.get(); }
    void setVm(std::unique_ptr<SimulatorViewModel> vm);

private:
    std::unique_ptr<SimulatorViewModel> m_vm;
};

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

class SimulatorContent : public QWidget {
    Q_OBJECT

public:
    explicit SimulatorContent(SimulatorViewModel& vm, QWidget* parent = nullptr);
    ~SimulatorContent() override;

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
    bool m_refreshPending = false;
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

class SimulatorView : public QWidget {
    Q_OBJECT

public:
    explicit SimulatorView(AppState& state, QWidget* parent = nullptr);
    ~SimulatorView() override;

    SimulatorViewModelBox& box() const { return *m_box; }
    SimulatorContent* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& m_state;
    SimulatorViewModelBox* m_box = nullptr;
    QScrollArea* m_scroll = nullptr;
    SimulatorContent* m_content = nullptr;
};

} // namespace vermix
