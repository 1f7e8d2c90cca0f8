#pragma once

// The dashboard's monthly card: each month's revenue and expenses as a pair of
// bars drawn here (no chart component, no value axis), a header with the
// overall margin, an information strip with the totals or, under the pointer,
// one month's figures, and a legend. The bar heights come precomputed in each
// ChartBar (0 to 100 logical pixels); the card only adds up totals and margins.

#include "Models/CoreModels.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVariantAnimation;

namespace vermix {

// Texts of the card, whole euros as "%.0f €" with no locale.
namespace chart_text {
QString amount(double euros);        // "1234 €", "-300 €"
QString signedAmount(double euros);  // "+250 €", "-1234 €"; "+" when the unrounded value is 0 or more
QString rate(double percent);        // "(25 %)"
// Each white-space-separated word with its first letter in upper case and the others in lower case.
QString titleCased(const QString& text);
} // namespace chart_text

class MonthlyRevenueExpensesChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 22;
    static constexpr int kRowSpacing = 18;
    static constexpr int kStripHeight = 20;
    static constexpr int kChartHeight = 178;
    static constexpr int kPlotHeight = 150;
    static constexpr int kColumnSpacing = 4;
    static constexpr int kBarWidth = 14;
    static constexpr int kBarSpacing = 3;
    // A zero or negative month still shows a bar this tall.
    static constexpr double kMinimumBarHeight = 3;

    explicit MonthlyRevenueExpensesChart(QWidget* parent = nullptr);

    // Replaces the months shown; the month under the pointer stays hovered if
    // it is still there.
    void setBars(std::vector<ChartBar> bars);
    const std::vector<ChartBar>& bars() const { return m_bars; }

    // The month under the pointer, empty when none.
    const std::string& hoveredId() const { return m_hoveredId; }
    // The record of the hovered month, when one of the months has that label.
    const ChartBar* hoveredBar() const;

    double totalRevenue() const;
    double totalExpenses() const;

    // What the card shows, as drawn.
    QString marginText() const;
    std::optional<QString> marginRateText() const;
    QStringList stripTexts() const;
    // The strip's change as drawn: 0 → 1 while it fades in.
    qreal stripProgress() const { return m_stripProgress; }
    QStringList legendLabels() const;

    // The pointer's target of a column (plot cell, gap and label), in widget coordinates.
    QRect columnRect(int index) const;
    // The revenue and expense bars of a column as drawn.
    QRectF revenueBarRect(int index) const;
    QRectF expensesBarRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct StripItem {
        QString label;
        QString value;
        QColor colour;
        bool depreciationNote = false; // symbol and text in the item's colour
        bool hint = false;             // text alone in the item's colour
    };

    int headerHeight() const;
    QRect contentRect() const;
    QRect stripRect() const;
    QRect chartAreaRect() const;
    QRect legendRect() const;
    int labelHeight() const;
    std::vector<StripItem> stripItems(const std::string& hovered) const;
    bool isLastWithDepreciation(int index) const;
    void setHoveredId(const std::string& month);

    void paintCard(QPainter& painter) const;
    void paintHeader(QPainter& painter) const;
    void paintStrip(QPainter& painter, const std::vector<StripItem>& items, qreal opacity) const;
    void paintBars(QPainter& painter) const;
    void paintLegend(QPainter& painter) const;

    std::vector<ChartBar> m_bars;
    std::string m_hoveredId;
    std::string m_previousHoveredId; // the strip fading out
    qreal m_stripProgress = 1;       // 0 → 1 while the strip changes
    QVariantAnimation* m_stripAnimation = nullptr;
    GlassShadow* m_shadow = nullptr;
    PaintCache m_paintCache; // cleared when the months or the hovered month change
};

} // namespace vermix
