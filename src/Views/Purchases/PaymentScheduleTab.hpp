#pragma once

// The "Échéancier" tab: the invoices still to pay, overdue then upcoming, each
// section headed by the server's total; each line (PurchaseScheduleRow) gives
// the supplier, number and due date, the delay, what remains due, and a
// "Payée" button that marks the invoice paid.

#include "Models/PurchaseModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"

#include <QAbstractListModel>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;

namespace vermix {

class PurchasesViewModel;

class ScheduleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<PurchasePaymentScheduleItemDto> items);
    const PurchasePaymentScheduleItemDto& item(int row) const { return m_items.at(std::size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PurchasePaymentScheduleItemDto> m_items;
};

// Button id of a line: "paid".
class PurchaseScheduleRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    explicit PurchaseScheduleRowDelegate(const ScheduleListModel& model, QObject* parent = nullptr);

    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    // A paid invoice leaves the schedule.
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const ScheduleListModel& m_model;
};

class PaymentScheduleTab : public QWidget {
    Q_OBJECT

public:
    explicit PaymentScheduleTab(PurchasesViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsProgress() const;
    bool showsEmptyText() const;
    QLabel* overdueHeading() const { return m_overdueHeading; }
    QLabel* upcomingHeading() const { return m_upcomingHeading; }
    GlassRowList* overdueList() const { return m_overdueList; }
    GlassRowList* upcomingList() const { return m_upcomingList; }
    bool showsOverdue() const;
    bool showsUpcoming() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    GlassRowList* makeList(ScheduleListModel* model, const QString& name);

    PurchasesViewModel& m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_overdue = nullptr;
    QLabel* m_overdueHeading = nullptr;
    GlassRowList* m_overdueList = nullptr;
    ScheduleListModel* m_overdueModel = nullptr;
    QWidget* m_upcoming = nullptr;
    QLabel* m_upcomingHeading = nullptr;
    GlassRowList* m_upcomingList = nullptr;
    ScheduleListModel* m_upcomingModel = nullptr;
    QLabel* m_empty = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
