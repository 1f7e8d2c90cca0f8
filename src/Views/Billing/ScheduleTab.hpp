#pragma once

// The "Échéancier" tab: what customers still owe, as the server splits it.
// The overdue section (only when it has items) is headed in red by its total,
// the upcoming one always, by its own; each receivable is a glass row
// (BillingScheduleRow) with its number and customer, its day text and what
// remains due. Until a schedule is loaded only a progress indicator shows.
// The tab has no action.

#include "Models/BillingModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace vermix {

class BillingViewModel;

// The receivables of one section; `isOverdue` chooses the day text rule.
class ScheduleRowsModel : public RecordListModel<BillingPaymentScheduleItemDto> {
    Q_OBJECT

public:
    ScheduleRowsModel(bool isOverdue, QObject* parent = nullptr);

    bool isOverdue() const { return m_isOverdue; }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool m_isOverdue;
};

// One receivable: title and day text on the left, the remaining amount on the right.
class BillingScheduleRow : public GlassRowDelegate {
    Q_OBJECT

public:
    explicit BillingScheduleRow(const ScheduleRowsModel& model, QObject* parent = nullptr);

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const ScheduleRowsModel& m_model;
};

class ScheduleTab : public QWidget {
    Q_OBJECT

public:
    explicit ScheduleTab(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsProgress() const;
    bool showsOverdue() const;
    QLabel* overdueHeading() const { return m_overdueHeading; }
    QLabel* upcomingHeading() const { return m_upcomingHeading; }
    GlassRowList* overdueList() const { return m_overdueList; }
    GlassRowList* upcomingList() const { return m_upcomingList; }
    ScheduleRowsModel* overdueModel() const { return m_overdueModel; }
    ScheduleRowsModel* upcomingModel() const { return m_upcomingModel; }

private:
    GlassRowList* makeList(ScheduleRowsModel* model, const QString& name);

    QPointer<BillingViewModel> m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_overdue = nullptr;
    QLabel* m_overdueHeading = nullptr;
    GlassRowList* m_overdueList = nullptr;
    ScheduleRowsModel* m_overdueModel = nullptr;
    QLabel* m_upcomingHeading = nullptr;
    GlassRowList* m_upcomingList = nullptr;
    ScheduleRowsModel* m_upcomingModel = nullptr;
    std::optional<BillingPaymentScheduleDto> m_shown;
    bool m_everShown = false;
};

} // namespace vermix
