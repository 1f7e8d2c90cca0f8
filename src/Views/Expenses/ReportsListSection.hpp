#pragma once

// One list of expense reports on a glass panel: a progress indicator while
// either report list loads, the euro symbol over the empty text, or one
// painted row per report (period, owner on the approval list, status badge,
// total, chevron). A click, Entrée or the row's menu opens the report, found
// again by its id.

#include "Models/ExpenseModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;

namespace vermix {

class ExpenseReportsViewModel;
class GlassPanel;

class ReportListModel : public RecordListModel<ExpenseReportDto> {
    Q_OBJECT

public:
    using RecordListModel::RecordListModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

class ReportRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    static inline const QString kOpen = QStringLiteral("open");

    ReportRowDelegate(const ReportListModel& model, bool showOwner, QObject* parent = nullptr);

    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString openActionId(const QModelIndex&) const override { return kOpen; }
    // The report's sheet opens over the row, its own controls under the pointer.
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const ReportListModel& m_model;
    bool m_showOwner;
};

class ReportsListSection : public QWidget {
    Q_OBJECT

public:
    enum class Source { mine, pending };

    ReportsListSection(ExpenseReportsViewModel& vm, Source source, QString emptyText, QWidget* parent = nullptr);

    void refresh();
    GlassRowList* list() const { return m_list; }
    ReportListModel* model() const { return m_model; }
    bool showsProgress() const;
    bool showsEmptyText() const;
    QLabel* emptyLabel() const { return m_emptyText; }

private:
    const std::vector<ExpenseReportDto>& reports() const;
    std::uint64_t revision() const;

    ExpenseReportsViewModel& m_vm;
    Source m_source;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyText = nullptr;
    GlassRowList* m_list = nullptr;
    ReportListModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
