#pragma once

// The cards above the register once its summary is loaded: the server's
// alerts, the four totals with the year-posting button, the donut of net book
// value by category with its legend, and the depreciation by year, posted or
// still to post. They only format the server's figures.

#include "Models/FixedAssetModels.hpp"

#include <QWidget>

class QChartView;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vermix {

class FixedAssetsViewModel;
class GlassPrimaryButton;

class FixedAssetSummaryCards : public QWidget {
    Q_OBJECT

public:
    explicit FixedAssetSummaryCards(FixedAssetsViewModel& vm, QWidget* parent = nullptr);

    // Rebuilds from the view model's summary (hidden while there is none).
    void refresh();

    QWidget* alertsBanner() const { return m_alerts; }
    QList<QLabel*> alertLabels() const;
    QList<QLabel*> tileValues() const { return m_tileValues; }
    QList<QLabel*> tileLabels() const { return m_tileLabels; }
    GlassPrimaryButton* postYearButton() const { return m_postYear; }
    QChartView* donutView() const { return m_donut; }
    QLabel* donutEmptyLabel() const { return m_donutEmpty; }
    QWidget* donutLegend() const { return m_legend; }
    QChartView* forecastView() const { return m_forecast; }

private:
    void rebuildAlerts(const FixedAssetSummaryDto& summary);
    void rebuildDonut(const FixedAssetSummaryDto& summary);
    void rebuildForecast(const FixedAssetSummaryDto& summary);

    FixedAssetsViewModel& m_vm;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
    QWidget* m_alerts = nullptr;
    QVBoxLayout* m_alertRows = nullptr;
    QList<QLabel*> m_tileLabels;
    QList<QLabel*> m_tileValues;
    GlassPrimaryButton* m_postYear = nullptr;
    QChartView* m_donut = nullptr;
    QLabel* m_donutEmpty = nullptr;
    QWidget* m_legend = nullptr;
    QVBoxLayout* m_legendRows = nullptr;
    QChartView* m_forecast = nullptr;
};

} // namespace vermix
