#pragma once

// The register section of the fixed-assets screen: its title, the empty
// state, and the asset rows on model/view. A row paints the category icon,
// name and summary line, net book value over acquisition value, the status
// pill, its actions, the depreciation bar and the components (each with its
// schedule button). Deleting with the mouse asks inline ("Confirmer" /
// "Annuler"), with the keyboard through a question; putting in service opens
// a small date entry ("Valider" / "Annuler") at the button. While a deletion,
// a putting in service or a disposal of an asset runs, its reload included,
// its row offers no action: those of its former status no longer apply.

#include "Models/FixedAssetModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QDateEdit>
#include <QFrame>
class QLabel;

namespace vermix {

class FixedAssetsViewModel;

class AssetListModel : public RecordListModel<FixedAssetDto> {
    Q_OBJECT

public:
    using RecordListModel::RecordListModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// Button ids: "detail", "service", "component", "edit", "dispose", "delete",
// "confirmDelete", "cancelDelete", and "detail:<id>" for a component's schedule.
class AssetRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    // `changing`: the assets whose row offers no action meanwhile.
    AssetRowDelegate(const AssetListModel& model, const QSet<qint64>& confirming, const QSet<qint64>& changing,
                     QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    // Entrée opens the asset's schedule.
    QString openActionId(const QModelIndex&) const override { return QStringLiteral("detail"); }
    // The bin turns into the row's "Confirmer" and "Annuler"; the keyboard
    // asks the list's question instead, whose answer deletes outright.
    QString deleteActionId(const QModelIndex& index) const override;
    QString confirmedDeleteId(const QModelIndex&) const override { return QStringLiteral("confirmDelete"); }
    QString disarmActionId(const QModelIndex& index) const override;
    ConfirmationText deleteQuestion(const QModelIndex& index) const override;
    // "Confirmer" takes the row out: the next row's buttons slide under the
    // pointer. The bin gives way to "Confirmer" and "Annuler", "Annuler" at its place.
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

    static int rowHeightFor(const FixedAssetDto& asset);

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    struct Layout {
        QRect icon, texts, amounts, pill, bar;
        std::vector<RowButton> buttons;
        std::vector<QRect> components;
        int componentsTop = 0;
    };
    Layout layoutFor(const QRect& rect, const FixedAssetDto& asset) const;

    const AssetListModel& m_model;
    const QSet<qint64>& m_confirming;
    const QSet<qint64>& m_changing;
};

class AssetsListSection : public QWidget {
    Q_OBJECT

public:
    explicit AssetsListSection(FixedAssetsViewModel& vm, QWidget* parent = nullptr);
    ~AssetsListSection() override;

    void refresh();

    GlassRowList* list() const { return m_list; }
    AssetListModel* model() const { return m_model; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    QWidget* emptyState() const { return m_empty; }
    // The date entry of putting in service, while open.
    QFrame* serviceEntry() const { return m_serviceEntry; }
    QDateEdit* serviceDateEdit() const { return m_serviceDate; }
    bool isConfirmingRemoval(qint64 assetId) const { return m_confirming.contains(assetId); }

private:
    void runAction(const QModelIndex& index, const QString& id, const QPoint& globalPos);
    void openServiceEntry(const FixedAssetDto& asset, const QRect& anchor);
    void fitHeight();

    FixedAssetsViewModel& m_vm;
    QSet<qint64> m_confirming;
    QSet<qint64> m_changing;
    AssetListModel* m_model = nullptr;
    AssetRowDelegate* m_delegate = nullptr;
    GlassRowList* m_list = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QPointer<QFrame> m_serviceEntry;
    QPointer<QDateEdit> m_serviceDate;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
