#pragma once

// The "Tableau de bord" tab: five figure cards (whole euros or counts), the top
// suppliers, the spending by expense category and the monthly bar chart
// (Qt Charts). Every figure is the server's; the tab only lays them out, and
// reads the dashboard when it comes on screen without one.

#include <QWidget>

#include <cstdint>
#include <optional>

class QChartView;
class QVBoxLayout;

namespace vermix {

class AdaptiveGrid;
class PurchasesViewModel;

// One figure card: the title, and the value ("—" when absent; "%.0f" for a count, "%.0f €" for an amount).
class PurchaseKpiCard : public QWidget {
    Q_OBJECT

public:
    PurchaseKpiCard(const QString& title, std::optional<double> value, const QColor& tint, bool isCount,
                    QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    QString valueText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<double> m_value;
    QColor m_tint;
    bool m_isCount;
};

class PurchasesDashboardTab : public QWidget {
    Q_OBJECT

public:
    explicit PurchasesDashboardTab(PurchasesViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsProgress() const;
    bool showsContent() const;
    std::vector<PurchaseKpiCard*> cards() const;
    QWidget* topSuppliersPanel() const { return m_top; }
    QWidget* categoriesPanel() const { return m_categories; }
    QWidget* monthlyPanel() const { return m_monthly; }
    QChartView* chartView() const { return m_chart; }
    // The chart's category texts, in order ("3/2025").
    QStringList chartCategories() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    PurchasesViewModel& m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_cardsHolder = nullptr;
    AdaptiveGrid* m_grid = nullptr;
    QWidget* m_top = nullptr;
    QVBoxLayout* m_topRows = nullptr;
    QWidget* m_categories = nullptr;
    QVBoxLayout* m_categoryRows = nullptr;
    QWidget* m_monthly = nullptr;
    QChartView* m_chart = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
