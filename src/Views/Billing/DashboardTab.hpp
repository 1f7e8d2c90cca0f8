#pragma once

// The "Tableau de bord" tab: the server's billing figures laid out. Figure
// tiles (BillingStatTile) in columns of at least 160 points, the monthly bar
// chart (Qt Charts), the turnover by business line (two lines or more) and
// the top customers, each row a glass panel. Until a dashboard is loaded only
// a progress indicator shows. The tab computes nothing but texts and labels.

#include "Models/BillingModels.hpp"
#include "ViewModels/Billing/BillingFigures.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

class QChartView;
class QLabel;

namespace vermix {

class AdaptiveGrid;
class BillingViewModel;

// One figure: the title in caption grey over the value in bold, on glass.
class BillingStatTile : public QWidget {
    Q_OBJECT

public:
    BillingStatTile(QString title, QString value, QColor colour, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& value() const { return m_value; }
    const QColor& colour() const { return m_colour; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_value;
    QColor m_colour;
};

// A row of a figures list: a name, an optional grey detail, a bold amount.
struct FigureRow {
    QString name;
    QString detail;
    QString amount;
};

class FigureRowsModel : public RecordListModel<FigureRow> {
    Q_OBJECT

public:
    using RecordListModel::RecordListModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

class FigureRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    explicit FigureRowDelegate(const FigureRowsModel& model, QObject* parent = nullptr);

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const FigureRowsModel& m_model;
};

class DashboardTab : public QWidget {
    Q_OBJECT

public:
    explicit DashboardTab(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsProgress() const;
    std::vector<BillingStatTile*> tiles() const;
    QWidget* monthlySection() const { return m_monthly; }
    QChartView* chartView() const { return m_chart; }
    // The chart's bar labels, in order ("3/25").
    QStringList chartCategories() const;
    QWidget* linesSection() const { return m_lines; }
    FigureRowsModel* linesModel() const { return m_linesModel; }
    QWidget* topSection() const { return m_top; }
    FigureRowsModel* topModel() const { return m_topModel; }

private:
    QWidget* section(const QString& title, QWidget* body);
    void rebuild();

    QPointer<BillingViewModel> m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_content = nullptr;
    AdaptiveGrid* m_grid = nullptr;
    QWidget* m_monthly = nullptr;
    QChartView* m_chart = nullptr;
    QWidget* m_lines = nullptr;
    FigureRowsModel* m_linesModel = nullptr;
    QWidget* m_top = nullptr;
    FigureRowsModel* m_topModel = nullptr;
    std::optional<std::string> m_shown; // the dashboard drawn, as written on the wire
    bool m_everShown = false;
};

} // namespace vermix
