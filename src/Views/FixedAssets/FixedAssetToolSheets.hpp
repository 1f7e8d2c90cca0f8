#pragma once

// The three tool sheets of the fixed-assets screen, drawn in the window: the
// physical inventory (each asset with its QR label, its status and the menu
// that records a check), the tax annex of a year (tables 2054 and 2055, the
// year stepper that reloads, "Copier en CSV"), and the tax-impact simulator
// (both methods side by side, year by year, with their totals).

#include "Views/Support/FieldFocusFollower.hpp"

#include <QMap>
#include <QWidget>

class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class FixedAssetsViewModel;
class GlassPrimaryButton;

class InventorySheet : public QWidget {
    Q_OBJECT

public:
    explicit InventorySheet(FixedAssetsViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    QToolButton* closeButton() const { return m_close; }
    // The status menu button of an item, by asset id.
    QToolButton* statusMenu(qint64 itemId) const { return m_menus.value(itemId); }
    QWidget* rows() const { return m_rows; }

private:
    FixedAssetsViewModel& m_vm;
    QToolButton* m_close = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QMap<qint64, QToolButton*> m_menus;
    std::uint64_t m_shown = std::uint64_t(-1);
};

class TaxAnnexSheet : public QWidget {
    Q_OBJECT

public:
    explicit TaxAnnexSheet(FixedAssetsViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    QToolButton* closeButton() const { return m_close; }
    QSpinBox* yearStepper() const { return m_year; }
    QPushButton* copyButton() const { return m_copy; }
    QWidget* table() const { return m_table; }
    // The cells' texts, row by row (header first), as shown.
    QList<QStringList> shownCells() const;

private:
    FixedAssetsViewModel& m_vm;
    bool m_copied = false;
    QToolButton* m_close = nullptr;
    QSpinBox* m_year = nullptr;
    QPushButton* m_copy = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_scroll = nullptr;
    QWidget* m_table = nullptr;
    QVBoxLayout* m_tableRows = nullptr;
    std::uint64_t m_shown = std::uint64_t(-1);
    QList<QStringList> m_cells;
};

class FiscalSimulatorSheet : public QWidget {
    Q_OBJECT

public:
    explicit FiscalSimulatorSheet(FixedAssetsViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    QToolButton* closeButton() const { return m_close; }
    QLineEdit* valueEdit() const { return m_value; }
    QLineEdit* residualEdit() const { return m_residual; }
    QLineEdit* durationEdit() const { return m_duration; }
    QLineEdit* rateEdit() const { return m_rate; }
    GlassPrimaryButton* runButton() const { return m_run; }
    QLabel* linearTotal() const { return m_linearTotal; }
    QLabel* decliningTotal() const { return m_decliningTotal; }
    QChartView* chartView() const { return m_chart; }
    QWidget* results() const { return m_results; }

private:
    FixedAssetsViewModel& m_vm;
    FieldFocusFollower m_focus;
    QToolButton* m_close = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_residual = nullptr;
    QLineEdit* m_duration = nullptr;
    QLineEdit* m_rate = nullptr;
    GlassPrimaryButton* m_run = nullptr;
    QWidget* m_results = nullptr;
    QLabel* m_linearTotal = nullptr;
    QLabel* m_decliningTotal = nullptr;
    QChartView* m_chart = nullptr;
    std::uint64_t m_shown = std::uint64_t(-1);
};

} // namespace vermix
