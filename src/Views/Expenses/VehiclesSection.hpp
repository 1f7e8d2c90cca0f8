#pragma once

// The "Véhicules" tab: the server's note on the mileage scale, then the
// declared vehicles (type symbol, label, fiscal power and fuel) each with its
// delete button, a progress indicator while they load, or an invitation to
// declare one. Reads the vehicles when it comes on screen with none.

#include "Models/ExpenseModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;

namespace vermix {

class ExpenseReportsViewModel;

class VehicleListModel : public RecordListModel<ExpenseVehicleDto> {
    Q_OBJECT

public:
    explicit VehicleListModel(const ExpenseReportsViewModel& vm, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const ExpenseReportsViewModel& m_vm;
};

class VehicleRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    static inline const QString kDelete = QStringLiteral("delete");

    VehicleRowDelegate(const VehicleListModel& model, const ExpenseReportsViewModel& vm, QObject* parent = nullptr);

    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString deleteActionId(const QModelIndex& index) const override;

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const VehicleListModel& m_model;
    const ExpenseReportsViewModel& m_vm;
};

class VehiclesSection : public QWidget {
    Q_OBJECT

public:
    explicit VehiclesSection(ExpenseReportsViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    GlassRowList* list() const { return m_list; }
    VehicleListModel* model() const { return m_model; }
    QLabel* scaleNote() const { return m_noteText; }
    bool showsScaleNote() const;
    bool showsProgress() const;
    bool showsEmptyText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ExpenseReportsViewModel& m_vm;
    QWidget* m_note = nullptr;
    QLabel* m_noteText = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    VehicleListModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
    bool m_shownConfig = false;
};

} // namespace vermix
