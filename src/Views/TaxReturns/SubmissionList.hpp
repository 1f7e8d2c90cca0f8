#pragma once

// The declaration history as a list view: each row shows the period's label
// over its state, and a draft offers a trash button (or its row menu) that
// deletes it at once; Suppr asks first. Rows are painted by a delegate.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"

#include <QAbstractListModel>
#include <QPointer>

namespace vermix {

// "Brouillon", "Validée", … ; the raw value for others; "—" when absent.
QString submissionStatusLabel(const std::optional<std::string>& status);

class SubmissionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles { StatusLabelRole = Qt::UserRole + 1, IsDraftRole };
    using QAbstractListModel::QAbstractListModel;
    void setSubmissions(std::vector<EdiSubmissionSummaryDto> submissions);
    const EdiSubmissionSummaryDto& submission(int row) const { return m_rows.at(std::size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<EdiSubmissionSummaryDto> m_rows;
};

// Action id of a draft: "delete".
class SubmissionDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 44;
    explicit SubmissionDelegate(QObject* parent = nullptr);
    static QRect trashRect(const QRect& row);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString deleteActionId(const QModelIndex& index) const override;

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {} // paint() draws the whole row
};

class SubmissionList : public GlassRowList {
    Q_OBJECT

public:
    explicit SubmissionList(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
    void refresh();
    SubmissionListModel* listModel() const { return m_model; }
    // What a click on a row's trash does.
    void requestDelete(int row);

private:
    QPointer<TaxReturnsViewModel> m_vm;
    SubmissionListModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
