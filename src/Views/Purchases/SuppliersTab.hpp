#pragma once

// The "Fournisseurs" tab: one row per supplier (avatar, invoice count and last
// date, spent and unpaid amounts) on model/view; a click or Entrée on a row
// opens its record. Shows a progress indicator while the list loads and reads
// the list when it comes on screen empty.

#include "Models/PurchaseModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"

#include <QAbstractListModel>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;

namespace vermix {

class PurchasesViewModel;

class SupplierListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setSuppliers(std::vector<PurchaseSupplierDto> suppliers);
    const PurchaseSupplierDto& supplier(int row) const { return m_suppliers.at(std::size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PurchaseSupplierDto> m_suppliers;
};

// SupplierRow: avatar, name and caption, amounts, chevron.
class SupplierRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    explicit SupplierRowDelegate(const SupplierListModel& model, QObject* parent = nullptr);

    // One action, "open": the supplier's record, which Entrée opens.
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString openActionId(const QModelIndex&) const override { return QStringLiteral("open"); }

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    const SupplierListModel& m_model;
};

class SuppliersTab : public QWidget {
    Q_OBJECT

public:
    explicit SuppliersTab(PurchasesViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    GlassRowList* list() const { return m_list; }
    SupplierListModel* model() const { return m_model; }
    bool showsProgress() const;
    bool showsEmptyText() const;
    // A row's click: fetches the supplier's record.
    void open(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PurchasesViewModel& m_vm;
    QWidget* m_progress = nullptr;
    QLabel* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    SupplierListModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
